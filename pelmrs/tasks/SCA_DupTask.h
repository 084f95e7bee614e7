// One task of the task manager: a duplicate search (type 0, driven by
// SCA_DupManager) or a duplicate removal (type 1, driven by
// SCA_DupActionProc), with its state (a process status code).
//
// Only the task manager's thread changes a task. Other threads read the
// task's id, type, state, report id and name through the task manager, under
// its task lock; the fields they read are atomic or changed under that lock.
//
// The end of a task (the engine's stop with its end-of-search saving, the
// report store's AddReport) can take long for a large report. It runs on a
// finisher thread of the task while the task still shows running; the task
// manager completes the finish on its own thread once the finisher is done.
#pragma once

#include "SCA_Object.h"
#include "SCA_Sync.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class SCA_ConfigObj;
class SCA_DupActionProc;
class SCA_DupConfigUser;
class SCA_DupManager;
class SCA_DupReport;
class SPP_Config;
class SPP_ProcManager;

constexpr SCA_ULONG SCA_DUP_TASK_SCAN = 0;
constexpr SCA_ULONG SCA_DUP_TASK_PROC = 1;

// What a finisher found, read by the task manager's thread once it is done.
struct SCA_DupTaskFinish {
    int stopFlag = 0;
    SCA_ULONG status = 0;
    SCA_ULONG totalFiles = 0;
    SCA_UINT64 totalSpace = 0;
    SCA_ULONG errorCount = 0;
    int reportSaved = 0;
    // The search found duplicates but its report could not be stored.
    int reportLost = 0;
    SCA_ULONG reportId = SCA_NONE;
    SCA_ULONG dupFiles = 0;
    SCA_UINT64 dupSpace = 0;
    SCA_ULONG selectedFiles = 0;
};

class SCA_DupTask : public SCA_Object {
public:
    SCA_DupTask(SPP_Config* config, SCA_DupConfigUser* user, SCA_ConfigObj* params, SCA_ULONG type);
    // Waits for a finisher, stops an engine that still runs and deletes it.
    ~SCA_DupTask() override;

    SCA_DupTask(const SCA_DupTask&) = delete;
    SCA_DupTask& operator=(const SCA_DupTask&) = delete;

    SCA_ULONG GetTaskId() const { return m_taskId.load(); }
    void SetTaskId(SCA_ULONG v) { m_taskId.store(v); }
    SCA_ULONG GetType() const { return m_type; }
    SCA_ULONG GetState() const { return m_state.load(); }
    void SetState(SCA_ULONG v)
    {
        m_state.store(v);
        if (m_followedBy)
            m_followedBy->store(v);
    }
    SCA_ULONG GetReportId() const { return m_reportId.load(); }
    void SetReportId(SCA_ULONG v) { m_reportId.store(v); }
    // The search command the task runs (SCA_NONE for a removal).
    SCA_ULONG GetCommandId() const { return m_commandId; }
    void SetCommandId(SCA_ULONG v) { m_commandId = v; }
    // The removal a search in Execute Actions mode started after it, and the
    // errors it ended with: the search's status and error count include
    // them, and its process log lists them after its own.
    SCA_ULONG GetRemovalTaskId() const { return m_removalTaskId.load(); }
    void SetRemovalTaskId(SCA_ULONG v) { m_removalTaskId.store(v); }
    SCA_ULONG GetRemovalErrors() const { return m_removalErrors.load(); }
    void SetRemovalErrors(SCA_ULONG v) { m_removalErrors.store(v); }
    // The state of the command's work: a search shows the state of the
    // removal it started while that removal is active, so that its command
    // counts as running until its duplicates are dealt with. Read it where
    // a command's state is asked for; the task's own state drives the task.
    SCA_ULONG GetWorkState() const;
    // From now on the removal's state is part of this search's work state.
    // Called on the task manager's thread under its task lock (readers
    // take the link under that lock).
    void FollowRemoval(SCA_DupTask* removal);
    // The search's errors and those of the removal it started.
    SCA_ULONG GetErrorCount() const;
    // Changed only before the task is listed.
    const char* GetName() const { return m_name; }
    void SetName(const char* text);

    // 1 while the state is 10, 11, 12 or 14.
    static int IsActiveState(SCA_ULONG state);
    int IsActive() const { return IsActiveState(GetState()); }

    SPP_ProcManager* GetEngine() const { return m_engine; }
    SCA_DupManager* GetScanManager() const;
    SCA_DupActionProc* GetActionProc() const;

    // The removal task's own copy of its report.
    SCA_DupReport* GetReport() const { return m_report.get(); }
    void SetReport(SCA_DupReport* report);

    // --- Finish on a thread of its own.
    // Runs work on the finisher thread; 0 when one was started already or
    // the thread cannot be made.
    int StartFinish(std::function<void(SCA_DupTaskFinish*)> work, int stopFlag);
    // 1 from StartFinish until CompleteFinish.
    int IsFinishing() const { return m_finishing.load(); }
    // 1 once the finisher's work has returned.
    int IsFinishDone() const { return m_finishDone.load(); }
    // 1 while finishing a stop that was asked for; 0 while finishing a run
    // that ended by itself.
    int IsFinishStopped() const { return m_finishStopped.load(); }
    // Waits for the finisher and hands over what it found; the task is no
    // longer finishing afterwards.
    SCA_DupTaskFinish CompleteFinish();
    const SCA_DupTaskFinish& GetFinish() const { return m_finish; }

    // Set when a stop came while the finish of a run that ended by itself
    // saves its report: the save goes on, nothing that would follow it
    // (the removal of an Execute Actions command) starts, and the run ends
    // canceled. Only the task manager's thread reads and writes it.
    int IsFollowUpCanceled() const { return m_followUpCanceled; }
    void CancelFollowUp() { m_followUpCanceled = 1; }

    // Set when the task is to be deleted as soon as its finish completes.
    int IsDeleteRequested() const { return m_deleteRequested; }
    void SetDeleteRequested(int v) { m_deleteRequested = v; }

private:
    void JoinFinisher();

    std::atomic<SCA_ULONG> m_taskId{SCA_NONE};
    SCA_ULONG m_type;
    std::atomic<SCA_ULONG> m_state{SCA_STATUS_IDLE};
    std::atomic<SCA_ULONG> m_reportId{SCA_NONE};
    std::atomic<SCA_ULONG> m_removalTaskId{SCA_NONE};
    std::atomic<SCA_ULONG> m_removalErrors{0};
    // The state of a followed removal, shared by the removal (which writes
    // it with its own) and the search that started it (which reads it).
    std::shared_ptr<std::atomic<SCA_ULONG>> m_removalState;
    std::shared_ptr<std::atomic<SCA_ULONG>> m_followedBy;
    char m_name[SCA_NAME_SIZE] = {};
    SCA_ULONG m_commandId = SCA_NONE;
    SPP_Config* m_config;
    SCA_DupConfigUser* m_user;
    SCA_ConfigObj* m_params;
    SCA_Event m_event{1, 1};
    SPP_ProcManager* m_engine = nullptr;
    std::unique_ptr<SCA_DupReport> m_report;

    std::thread m_finisher;
    std::atomic<int> m_finishing{0};
    std::atomic<int> m_finishDone{0};
    std::atomic<int> m_finishStopped{0};
    SCA_DupTaskFinish m_finish;
    int m_deleteRequested = 0;
    int m_followUpCanceled = 0;
};
