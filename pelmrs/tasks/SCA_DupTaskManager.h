// The task manager: the one thread of the server that creates, starts,
// pauses, stops, finishes and deletes tasks (searches and removals), starts
// the commands of periodic jobs and moves batch commands forward.
//
// Work reaches it only as a command record in its ring of 32 slots
// (SendCommand and the senders named after the commands). The caller keeps
// a share of the request record it sent and waits on the record's event
// (SCA_DupTaskData::WaitForAnswer); the thread answers by setting the
// result and the event. A full ring refuses at once, and the thread wakes as
// soon as a record arrives (otherwise every 100 ms).
//
// Locks:
// - the ring's own mutex around the ring;
// - the task lock around the task list and task states: the thread changes
//   them under it, other threads read tasks only through VisitTask /
//   VisitTasks, under it; a task leaves the list under the lock before it is
//   freed, so a reader never sees a freed task;
// - the controller's configuration lock around the command list, periodic
//   jobs and the batch command list, held briefly by the thread; the agents
//   change the user's settings under it while the thread runs, so the
//   thread reads every setting (limits, log switches and directories,
//   notification options) under it too.
// No lock is held while a caller waits for an answer.
//
// Finishing a task (the engine's stop with its end-of-search saving, the
// report store's AddReport) runs on a finisher thread of the task while the
// task still shows 11, so that a large report never keeps the thread from
// answering; the states and counts change only on the thread, when it
// completes the finish.
#pragma once

#include "SCA_DupActionsCtrl.h"
#include "SCA_DupTask.h"
#include "SCA_DupTaskData.h"
#include "SCA_FastDataQueue.h"
#include "SCA_List.h"
#include "SCA_Sync.h"
#include "SCA_ThreadObj.h"
#include "tagSCA_DUP_TASK_CMD.h"

#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class SCA_BatchCommand;
class SCA_BatchCommandList;
class SCA_BatchTask;
class SCA_ConfigObj;
class SCA_DupActionProc;
class SCA_DupConfigUser;
class SCA_DupReport;
class SPP_ConfigUser;
class SCA_DupReportManager;
class SCA_PeriodicJob;
class SCA_ProcessLog;
class SPP_Config;

// Capacity of the command ring.
constexpr SCA_ULONG SCA_DUP_TASK_RING_SIZE = 32;

// Waits of the callers.
constexpr SCA_ULONG SCA_DUP_TASK_WAIT_LONG = 60000;
constexpr SCA_ULONG SCA_DUP_TASK_WAIT_SHORT = 10000;

class SCA_DupTaskManager : public SCA_ThreadObj {
public:
    // configLock, reports and batchCommands are the server's, which the
    // controller owns; without a configuration lock the manager uses one of
    // its own, and without the others it finds no report and no batch
    // command.
    SCA_DupTaskManager(SPP_Config* config, SCA_DupConfigUser* user, SCA_ConfigObj* params, SCA_Mutex* configLock,
                       SCA_DupReportManager* reports, SCA_BatchCommandList* batchCommands);
    ~SCA_DupTaskManager() override;

    SCA_DupTaskManager(const SCA_DupTaskManager&) = delete;
    SCA_DupTaskManager& operator=(const SCA_DupTaskManager&) = delete;

    // --- Control (the controller).
    int StartProcess();
    int StopAll();
    int ClearAll();
    SCA_ULONG ThreadFunc() override;
    SCA_ULONG GetProcessStatus() const { return m_processState.load(); }
    void SetProcessStatus(SCA_ULONG v) { m_processState.store(v); }
    SCA_DupActionsCtrl* GetActionsCtrl() { return &m_actionsCtrl; }

    // --- Counts.
    int GetTaskCounters(SCA_ULONG* totalErrors, SCA_ULONG* totalFiles, SCA_UINT64* totalSpace);
    // The server is stopping: every search's save and mail at the end of its
    // run that has not begun is left (SCA_DupManager::AbandonReportOutputs),
    // so that its finish ends within one database statement. The report is
    // in the server's store by then. Call after StopAll.
    void AbandonReportOutputs();
    SCA_ULONG GetPendingTasks() const { return m_pendingTasks.load(); }
    SCA_ULONG GetRunningTasks() const { return m_runningTasks.load(); }
    SCA_ULONG GetCompletedTasks() const { return m_completedTasks.load(); }
    SCA_ULONG GetErrorTasks() const { return m_errorTasks.load(); }

    // --- Request records (any thread). Every request gets a new record.
    int GetAgentTaskData(SCA_ULONG agentId, SCA_DupTaskDataRef* data);
    // Records are shared by their caller and the queued command and free
    // themselves with the last share; nothing is left to release. 1.
    int ReleaseAgentTaskData(SCA_ULONG agentId);

    // --- Sending (any thread). 0 when nothing was queued.
    int SendCommand(SCA_ULONG code, SCA_ULONG argument, const SCA_DupTaskDataRef& data);
    int StopTask(SCA_ULONG taskId, const SCA_DupTaskDataRef& data);
    int StartScanTask(SCA_ULONG commandId, const SCA_DupTaskDataRef& data);
    int CreateProcTask(SCA_ULONG reportId, const SCA_DupTaskDataRef& data);
    int PauseTask(SCA_ULONG taskId, const SCA_DupTaskDataRef& data);
    int ResumeTask(SCA_ULONG taskId, const SCA_DupTaskDataRef& data);
    int GetTaskResults(SCA_ULONG taskId, const SCA_DupTaskDataRef& data);
    int DeleteTask(SCA_ULONG taskId, const SCA_DupTaskDataRef& data);
    int StopAllTasks(const SCA_DupTaskDataRef& data);
    int GetProcessLog(SCA_ULONG taskId, const SCA_DupTaskDataRef& data);
    int StartBatchCommand(SCA_ULONG batchCommandId, const SCA_DupTaskDataRef& data);
    int StopBatchCommand(SCA_ULONG batchCommandId, const SCA_DupTaskDataRef& data);

    // --- Reading tasks (any thread), under the task lock. visit gets the
    // task; keep the call short. VisitTask: 0 when no task has the id.
    int VisitTask(SCA_ULONG taskId, const std::function<void(const SCA_DupTask*)>& visit);
    void VisitTasks(const std::function<void(const SCA_DupTask*)>& visit);
    SCA_ULONG GetTaskCount();

    // "Idle", "Pending", "Running", "Error", "Completed", "Canceled",
    // "Completed With Errors", "Completed With Changes", "Aborted"; "INV"
    // for any other state (paused included).
    static const char* GetTaskStatusName(SCA_ULONG state);

    // Called by the thread at the start of every pass (tests hold the thread
    // busy with it). Set before StartProcess.
    void SetPassHook(std::function<void()> hook) { m_passHook = std::move(hook); }

protected:
    // --- Handlers, on the thread.
    int HandleCommand(tagSCA_DUP_TASK_CMD* cmd);
    int DoStartScanTask(SCA_ULONG commandId, SCA_ULONG startMode, SCA_ULONG debugLevel, SCA_ULONG* taskId);
    int DoCreateProcTask(SCA_ULONG reportId, SCA_ULONG startMode, SCA_ULONG debugLevel, SCA_ULONG* taskId);
    // Saves the stored report of a finished removal without the sets whose
    // actions all succeeded.
    void ForgetDoneSets(SCA_DupActionProc* proc, SCA_DupReport* report, SCA_ULONG reportId,
                        SCA_DupReportManager* reports);
    int StartTask(SCA_DupTask* task);
    int ContinueTask(SCA_DupTask* task);
    // A run that is finishing its report save is neither paused nor
    // resumed: the answer says so (data's refusal). A resume of a run that
    // is not paused is refused too.
    int DoPauseTask(SCA_ULONG taskId, SCA_DupTaskData* data);
    int DoResumeTask(SCA_ULONG taskId, SCA_DupTaskData* data);
    int DoGetReport(SCA_ULONG taskId, SCA_ConfigObj* output, int wholeReport);
    int DoGetProcessLog(SCA_ULONG taskId, SCA_ConfigObj* output);
    int DoDeleteTask(SCA_ULONG taskId);
    int DoStopTaskById(SCA_ULONG taskId, int stopFlag);
    // A stop asked for by a caller (command 0): as DoStopTaskById, but a run
    // that has already ended by itself and is finishing its report save
    // goes on with the save, while nothing that would follow it runs
    // (CancelAfterSave); the answer says so (data's refusal) instead of
    // "stopped".
    int DoStopRequest(SCA_ULONG taskId, SCA_DupTaskData* data);
    // Stops every active run; one finishing its report save is dealt with
    // as DoStopRequest does, and named in data's list of runs not stopped.
    int DoStopAllTasks(SCA_DupTaskData* data);
    // The words a stop of a run that is finishing its save answers with,
    // after it has canceled what would follow the save. "" when the task
    // is not such a run (its stop is an ordinary one).
    std::string CancelAfterSave(SCA_DupTask* named, SCA_DupTask* task);
    int DoStopTask(SCA_DupTask* task, int stopFlag);
    int DoStopScanTask(SCA_DupTask* task, int stopFlag);
    int DoStopProcTask(SCA_DupTask* task, int stopFlag);
    int CheckActiveTasks();

    // --- Scheduling.
    int StartPendingTask();
    int CheckPeriodicJobs();
    int StartPeriodicJob(SCA_PeriodicJob* job);
    // Logs a job that cannot be scheduled, with its name and the reason.
    void NoteUnscheduledJob(SCA_PeriodicJob* job);
    int ManageBatchTasks();
    int ManageActiveTasks();
    int ManagePendingTasks();
    int DoStartBatchCommand(SCA_ULONG batchCommandId, SCA_ConfigObj* taskList);
    int DoStopBatchCommand(SCA_ULONG batchCommandId);

    // --- Logs and notifications of a finished task.
    // The records of a finished search as the user's settings ask for them
    // (the tasks log, the errors log and the error mail), with the run's
    // state and log: a search that went on to remove files has them once
    // its removal has ended, with the removal's errors.
    void WriteRunRecords(SCA_DupTask* task, SCA_ULONG state, SCA_ProcessLog* log);
    int WriteTaskLog(SCA_DupTask* task, SCA_ULONG state, SCA_ProcessLog* log);
    int WriteErrorLog(SCA_DupTask* task, SCA_ULONG state, SCA_ProcessLog* log);
    void WriteErrorReport(SCA_ProcessLog* log);
    int SendTaskErrorNotification(SCA_DupTask* task, SCA_ULONG state, SCA_ProcessLog* log);
    // Appends one block to the tasks log of that name (made when missing).
    int AppendTaskBlock(const char* name, SCA_DupTask* task, SCA_ULONG state, SCA_ProcessLog* log);
    // A search's log as it is sent: its own operations, then those of the
    // removal it started (when given), with both error counts. 1 or 0.
    static int SerializeRunLog(SCA_ProcessLog* search, SCA_ProcessLog* removal, SCA_ConfigObj* output);

private:
    // A batch task in the pending or active list, by its batch command and
    // its number: the batch command may be deleted meanwhile.
    struct BatchRef {
        SCA_ULONG batchCommandId;
        SCA_ULONG batchTaskId;
    };

    SCA_VirtualMutex* ConfigLock();
    SCA_DupReportManager* ReportManager();
    SCA_BatchCommandList* BatchCommands();
    SCA_DupTask* FindTask(SCA_ULONG taskId);
    // The task that does a command's work now: the removal a finished
    // search started while that removal is active, else the task itself.
    // Stop, pause, resume and a repeated start of a command act on it.
    SCA_DupTask* WorkingTask(SCA_DupTask* task);
    // The running or paused task of that id (its working task), or null
    // (reported).
    SCA_DupTask* FindRunningTask(SCA_ULONG taskId);
    int AppendTask(SCA_DupTask* task, SCA_ULONG* taskId);
    // Unlinks the task and hands it to a finisher that stops and deletes its
    // engine; the thread frees the task on a later pass.
    void DiscardTask(SCA_DupTask* task);
    void ReapDiscardedTasks();
    void CompleteScanFinish(SCA_DupTask* task);
    void CompleteProcFinish(SCA_DupTask* task);
    void AfterFinish(SCA_DupTask* task);
    void EndTask(SCA_DupTask* task, SCA_ULONG state);
    void CheckMemory();
    SCA_ULONG MaxActiveTasks();
    // A text setting of the user, copied under the configuration lock.
    std::string ConfiguredText(const char* (SPP_ConfigUser::*getter)() const);
    void DecrementPending();
    void DecrementRunning();
    SCA_BatchTask* FindBatchTask(const BatchRef& ref, SCA_BatchCommand** batch);
    void DeleteProcessCommand(SCA_BatchTask* task);
    void SaveBatchCommands();
    // The directory a batch share is searched in: a path as it stands, a
    // share ("//host/share", "\\host\share" or a share name of the host)
    // where it is mounted. 0 with a message for an unmounted share.
    int ResolveShare(const char* hostName, const char* share, std::string* directory, std::string* error);
    int DrainRing(int answer);
    // Ends the thread's wait for the next record at once (a finisher that
    // is done), so the finish completes without waiting for the next pass.
    void WakeThread();

    SPP_Config* m_config;
    SCA_DupConfigUser* m_user;
    SCA_ConfigObj* m_params;
    SCA_Mutex* m_configLock;
    SCA_DupReportManager* m_reports;
    SCA_BatchCommandList* m_batchCommands;
    SCA_DupActionsCtrl m_actionsCtrl;
    std::atomic<SCA_ULONG> m_processState{SCA_STATUS_IDLE};
    std::atomic<SCA_ULONG> m_pendingTasks{0};
    std::atomic<SCA_ULONG> m_runningTasks{0};
    std::atomic<SCA_ULONG> m_completedTasks{0};
    std::atomic<SCA_ULONG> m_errorTasks{0};
    SCA_ULONG m_debugLevel = 0;
    std::atomic<SCA_ULONG> m_totalErrors{0};
    std::atomic<SCA_ULONG> m_totalFiles{0};
    std::atomic<SCA_UINT64> m_totalSpace{0};
    SCA_FastDataQueue<tagSCA_DUP_TASK_CMD*> m_ring{SCA_DUP_TASK_RING_SIZE};
    std::mutex m_taskLock;
    SCA_List<SCA_DupTask*> m_tasks{0};
    std::vector<SCA_DupTask*> m_discarded;
    std::list<BatchRef> m_pendingBatch;
    std::list<BatchRef> m_activeBatch;
    SCA_ULONG m_batchTaskNumber = 0;
    // Task ids each running periodic job started; the job's hold flag
    // ("Running") stays set until they have all settled.
    std::map<SCA_ULONG, std::vector<SCA_ULONG>> m_jobTasks;
    SCA_Mutex m_ownConfigLock;
    std::function<void()> m_passHook;
};
