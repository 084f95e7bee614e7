// Executes the file actions of a duplicate report: replaces selected
// duplicates by symbolic links or hard links to their set's original, deletes
// them, moves them to a directory, or compresses them into ZIP archives.
//
// A process object like the search engine: Init from a report, StartProcess,
// poll GetProcessStatus while it is 11 (Pause and Continue at any time),
// StopProcess, then read the results and the process log. The processor's
// thread hands the actions in list order to worker threads through a ring;
// a single free-slot token keeps one file operation in flight at a time.
//
// No action loses data: before each destructive step the worker checks that
// the duplicate and the original still exist, are two different files, still
// have the size and modification time the report holds, and are still the
// files whose bytes the search compared: the same device, inode and ctime as
// the search read (a size and modification time can be put back, a ctime
// cannot). Where the search's reading is not known (a report read from a
// file) the two files' bytes are compared first, and that comparison's
// reading stands in for it. A failed action leaves the duplicate as it was. Failures are logged in the process
// log and end the run "Completed With Errors" (22); a fatal one (a target that
// cannot be written, a broken archive) ends it aborted (24).
#pragma once

#include "SCA_ConfigObj.h"
#include "SCA_DupCommand.h"
#include "SCA_DupFileStamp.h"
#include "SCA_FastDataQueue.h"
#include "SCA_List.h"
#include "SCA_MemPool1.h"
#include "SCA_ProcessLog.h"
#include "SCA_Sync.h"
#include "SCA_ThreadObj.h"
#include "SPP_PathHash.h"
#include "SPP_ProcManager.h"
#include "tagSCA_DUP_ACTION.h"

#include <atomic>
#include <deque>
#include <unordered_map>

class SCA_DupActionProcW;
class SCA_DupReport;
class SPP_Config;
class SPP_ConfigUser;

// Outcome of an action record (its state): 1 to be done, then done or failed.
constexpr SCA_ULONG SCA_DUP_ACTION_STATE_TODO = 1;
constexpr SCA_ULONG SCA_DUP_ACTION_STATE_DONE = 2;
constexpr SCA_ULONG SCA_DUP_ACTION_STATE_FAILED = 3;

// Error code of the failures that have no system error (a file that changed
// since the search, a path that cannot be built).
constexpr SCA_ULONG SCA_DUP_ACTION_ERR_FILE = 100101;
constexpr SCA_ULONG SCA_DUP_ACTION_ERR_NAME = 100144;

// Status items of the processor.
constexpr SCA_ULONG SCA_DUP_ACTION_STATUSES = 0x30C6C;

// What the report knew of an action's two files when the list was built: the
// state the files must still be in for the action to go ahead.
struct SCA_DupActionExpect {
    SCA_UINT64 dupModificationTime;
    SCA_UINT64 orgModificationTime;
    SCA_UINT64 orgFileSize;
    // The step of the report's times (SCA_DupReport::GetTimeResolution).
    SCA_UINT64 timeResolution;
    // What the search read of the duplicate, and of the set's original (one
    // stamp shared by the set's actions: a hard link moves the original's
    // ctime, and the processor's own change must not refuse the next file).
    // Either unknown: the action compares the files' bytes.
    SCA_DupFileStamp dupStamp;
    SCA_DupFileStamp* orgStamp;
};

class SCA_DupActionProc : public SPP_ProcManager, public SCA_ThreadObj {
public:
    SCA_DupActionProc(SPP_Config* config, SPP_ConfigUser* configUser);
    ~SCA_DupActionProc() override;

    // --- Process interface.
    int StartProcess() override;
    int Pause() override;
    int Continue() override;
    int StopProcess(int cancel) override;
    int IsProgressReported() override { return 1; }
    SCA_ULONG GetProgress() override { return m_progress.load(std::memory_order_relaxed); }
    SCA_ULONG GetProcessStatus() override { return m_processStatus.load(std::memory_order_acquire); }
    const char* GetStatusString() override { return m_statusText; }
    int UpdateStatusString() override;
    SCA_ProcessLog* GetProcessLog() override { return &m_processLog; }
    SPP_Command* GetCommand() override { return &m_command; }
    SCA_ConfigObj* GetResults() override { return &m_results; }
    SCA_ULONG GetTotalFiles() override { return m_totalFiles.load(std::memory_order_relaxed); }
    SCA_UINT64 GetTotalSpace() override { return m_totalSpace; }
    SCA_ULONG GetSupportedStatuses() override { return SCA_DUP_ACTION_STATUSES; }
    SCA_ULONG GetDefaultStatusList(SCA_ULONG* list, SCA_ULONG size) override;
    const char* GetStatusName(SCA_ULONG item) override;
    const char* GetStatusIcon(SCA_ULONG item) override;
    int GetStatusValue(SCA_ULONG item, char* buffer, SCA_ULONG size) override;
    void Destroy() override { delete this; }

    // --- Thread.
    SCA_ULONG ThreadFunc() override;

    // Prepares a run from the report's selected files and set actions; the
    // settings object is not used. 1, or 0 when there is nothing to do or
    // the work list cannot be built.
    int Init(SCA_DupReport* report, SCA_ConfigObj* settings, SCA_ULONG workerCount);
    int ResetAll();
    int BuildProgressString(char* buffer, SCA_ULONG size);
    int ShowResults();

    // Counters the workers raise.
    void AddCompletedTask();
    void AddFreedSpace(SCA_UINT64 bytes);
    void AddProcessedFile(SCA_UINT64 size);
    void AddErrorFile();
    // Gives a finished record back as the next free-slot token.
    int ReleaseAction(tagSCA_DUP_ACTION* action);
    // Records a fatal failure: its code becomes the abort code and every
    // worker and the submitting thread stop after their current action.
    void SetFatalError(SCA_ULONG code);

    // After the run: takes out of the report every set whose actions all
    // ended done; a set with an action that failed or never ran stays, with
    // its original and the files not acted on (those acted on go, and the
    // counts with them). The report must be the one Init built the run
    // from, unchanged since. The number of sets and files taken out.
    SCA_ULONG RemoveDoneSets(SCA_DupReport* report);
    // The same for a run whose records a preview ticked and unticked: a set
    // goes when at least one of its records was ticked and every ticked one
    // ended done; a set whose records were all unticked stays.
    SCA_ULONG RemoveActedSets(SCA_DupReport* report);

    // The state the action's files must be in; null for a record this run
    // does not know.
    const SCA_DupActionExpect* GetExpect(const tagSCA_DUP_ACTION* action) const;
    // The processor itself changed the action's original (linked it): its
    // new ctime is what the set's later actions expect.
    void NoteOriginalChanged(const tagSCA_DUP_ACTION* action, SCA_UINT64 changeTimeNs);

    tagSCA_DUP_ACTION_LIST* GetActionList() { return &m_actionList; }
    SPP_PathHash* GetPathHash() { return &m_paths; }
    SCA_Event* GetPauseEvent() { return &m_pauseEvent; }
    SCA_Event* GetStopAllEvent() { return &m_stopAllEvent; }
    SCA_DupCommand* GetDupCommand() { return &m_command; }
    void SetStatusString(const char* text);
    SCA_UINT64 GetFreedSpace() const { return m_freedSpace.load(std::memory_order_relaxed); }
    SCA_ULONG GetProcessedFiles() const { return m_processedFiles.load(std::memory_order_relaxed); }
    SCA_UINT64 GetProcessedSpace() const { return m_processedSpace.load(std::memory_order_relaxed); }
    SCA_ULONG GetErrorFiles() const { return m_errorFiles.load(std::memory_order_relaxed); }
    SCA_ULONG GetSubmittedActions() const { return m_submittedActions.load(std::memory_order_relaxed); }
    SCA_ULONG GetCompletedActions() const { return m_completedActions.load(std::memory_order_relaxed); }
    SCA_ULONG GetSelectedFiles() const { return m_selectedFiles; }
    void SetSelectedFiles(SCA_ULONG v) { m_selectedFiles = v; }
    SCA_UINT64 GetSelectedSpace() const { return m_selectedSpace; }
    void SetSelectedSpace(SCA_UINT64 v) { m_selectedSpace = v; }
    SCA_ULONG GetDebugLevel() const { return m_debugLevel; }
    void SetDebugLevel(SCA_ULONG v) { m_debugLevel = v; }
    int IsCanceled() const { return m_canceled; }
    void SetCanceled(int v) { m_canceled = v; }
    int IsAborted() const { return m_aborted.load(std::memory_order_relaxed); }
    SCA_ULONG GetAbortStatusCode() const { return m_abortCode.load(std::memory_order_relaxed); }
    void SetAbortStatusCode(SCA_ULONG code) { m_abortCode.store(code, std::memory_order_relaxed); }
    SCA_UINT64 GetProcessTime() const { return m_processTime.load(std::memory_order_relaxed); }
    double GetFilesPerSec() const { return m_filesPerSec.load(std::memory_order_relaxed); }
    SCA_ULONG GetRunNumber() const { return m_runNumber; }
    SCA_ULONG GetWorkerCount() const { return m_workerCount; }

protected:
    int ProcessActionList();
    // Puts count records with action type 0 into the slot ring.
    int FillOutputQueue(SCA_ULONG count);
    int StartWorkers();
    int StopWorkers();

private:
    SCA_DupActionProc(const SCA_DupActionProc&) = delete;
    SCA_DupActionProc& operator=(const SCA_DupActionProc&) = delete;

    // Rate and progress from the counters, after elapsedMs more of work.
    void UpdateRate(SCA_UINT64 elapsedMs);
    // Pairs each record of the work list with its files in the report.
    int BuildExpectations(SCA_DupReport* report);
    tagSCA_DUP_ACTION* NewMarker();

    SPP_Config* m_config;
    SPP_ConfigUser* m_configUser;

    std::atomic<SCA_ULONG> m_processStatus{SCA_STATUS_IDLE};
    char m_statusText[SCA_NAME_SIZE] = {};
    SCA_ConfigObj m_results;
    int m_canceled = 0;
    std::atomic<int> m_aborted{0};
    std::atomic<SCA_ULONG> m_abortCode{SCA_NONE};
    std::atomic<SCA_ULONG> m_progress{0};
    SCA_Mutex m_counterMutex;
    std::atomic<SCA_ULONG> m_totalFiles{0};
    SCA_UINT64 m_totalSpace = 0;
    std::atomic<SCA_ULONG> m_processedFiles{0};
    std::atomic<SCA_UINT64> m_processedSpace{0};
    SCA_ULONG m_selectedFiles = 0;
    SCA_UINT64 m_selectedSpace = 0;
    std::atomic<SCA_UINT64> m_freedSpace{0};
    std::atomic<SCA_ULONG> m_errorFiles{0};
    std::atomic<SCA_ULONG> m_submittedActions{0};
    std::atomic<SCA_ULONG> m_completedActions{0};
    std::atomic<SCA_UINT64> m_processTime{0};
    std::atomic<double> m_filesPerSec{0.0};
    SCA_ProcessLog m_processLog;
    SCA_ULONG m_runNumber = 0;
    SCA_ULONG m_debugLevel = 0;
    SCA_Event m_pauseEvent;
    SCA_Event m_stopAllEvent;
    SPP_PathHash m_paths;
    SCA_MemPool1 m_pool;
    tagSCA_DUP_ACTION_LIST m_actionList{};
    SCA_FastDataQueue<tagSCA_DUP_ACTION*> m_workRing;
    SCA_FastDataQueue<tagSCA_DUP_ACTION*> m_slotRing;
    SCA_List<SCA_DupActionProcW*> m_workers;
    SCA_ULONG m_workerCount = 1;
    SCA_DupCommand m_command;

    std::unordered_map<const tagSCA_DUP_ACTION*, SCA_DupActionExpect> m_expect;
    // One per set with actions; a deque, so that the expectations' pointers
    // stay valid while it grows.
    std::deque<SCA_DupFileStamp> m_orgStamps;
};
