// Task manager: the command ring and thread, request records, and the
// search and removal tasks from start to their stop (their finish is in
// SCA_DupTaskManagerFinish.cpp).
#include "SCA_DupTaskManager.h"

#include "SCA_BatchCommandList.h"
#include "SCA_DupActionProc.h"
#include "SCA_DupCommand.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupManager.h"
#include "SCA_DupReport.h"
#include "SCA_DupReportManager.h"
#include "SCA_Escape.h"
#include "SCA_ProcessLog.h"
#include "SCA_Report.h"
#include "SCA_System.h"

#include <memory>
#include <new>
#include <string>

SCA_DupTaskManager::SCA_DupTaskManager(SPP_Config* config, SCA_DupConfigUser* user, SCA_ConfigObj* params,
                                       SCA_Mutex* configLock, SCA_DupReportManager* reports,
                                       SCA_BatchCommandList* batchCommands)
    : m_config(config), m_user(user), m_params(params), m_configLock(configLock), m_reports(reports),
      m_batchCommands(batchCommands), m_actionsCtrl(config, user)
{
    m_status = 1;
}

SCA_DupTaskManager::~SCA_DupTaskManager()
{
    ClearAll();
}

SCA_VirtualMutex* SCA_DupTaskManager::ConfigLock()
{
    // Falls back to a lock of the manager's own when none was handed in, so callers can lock the
    // result without a null check.
    return m_configLock ? static_cast<SCA_VirtualMutex*>(m_configLock) : &m_ownConfigLock;
}

SCA_DupReportManager* SCA_DupTaskManager::ReportManager()
{
    return m_reports;
}

SCA_BatchCommandList* SCA_DupTaskManager::BatchCommands()
{
    return m_batchCommands;
}

// ---------------------------------------------------------------------------
// Control.

int SCA_DupTaskManager::StartProcess()
{
    // A second start is refused while the state says running, before the actions controller or the
    // job flags are touched.
    if (m_processState.load() == SCA_STATUS_RUNNING) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupTaskManager::Start: already running");
        return 0;
    }
    m_processState = SCA_STATUS_RUNNING;
    m_actionsCtrl.SetConfigLock(ConfigLock());
    m_actionsCtrl.StartProcess();
    {
        // Jobs are held only by commands this run started.
        SCA_MutexLock cfg(ConfigLock());
        // This runs before the thread exists, so the thread cannot work on the jobs or m_jobTasks
        // while they are being cleared.
        for (auto& item : *m_user->GetPeriodicJobs())
            if (item.element)
                item.element->SetRunning(0);
        m_jobTasks.clear();
    }
    SCA_ULONG error = 0;
    // Lock starts the manager's thread here; it is not a mutex call. If it fails, the state goes
    // to failed, so SendCommand refuses requests and a later StartProcess is let through.
    if (!Lock(&error)) {
        SCA_REPORT(SCA_LEVEL_ERROR,
                   "SCA_DupTaskManager::StartProcess: cannot start process thread (ERR:" SCA_FMT_UL ")", error);
        m_processState = SCA_STATUS_FAILED;
        return 0;
    }
    return 1;
}

int SCA_DupTaskManager::StopAll()
{
    // Both conditions count: the state may have left running while the thread still exists, and
    // then the thread must still be ended.
    if (m_processState.load() != SCA_STATUS_RUNNING && !IsRunning())
        return 1;
    // The thread is ended before the ring is drained, so that no command is being handled while
    // DrainRing deletes the rest.
    Unlock("SCA_DupTaskManager");
    SCA_ULONG expected = SCA_STATUS_RUNNING;
    // Changes the state to idle only if it still says running. A thread that left its loop has
    // already written completed, and that value stays.
    m_processState.compare_exchange_strong(expected, SCA_STATUS_IDLE);
    DrainRing(0);
    m_actionsCtrl.StopAll();
    return 1;
}

void SCA_DupTaskManager::WakeThread()
{
    // A unit without a record: the thread's wait ends and the pass finds the
    // ring empty.
    if (SCA_VirtualSemaphore* sem = m_ring.GetSemaphore())
        sem->Release();
}

int SCA_DupTaskManager::DrainRing(int)
{
    // Drained records are neither handled nor answered; their callers time
    // out, and the records free themselves with the callers' shares.
    SCA_VirtualSemaphore* sem = m_ring.GetSemaphore();
    // Takes one unit per turn without waiting. A unit released by WakeThread has no record behind
    // it; cmd then stays null and the delete does nothing.
    while (sem && sem->Wait(0) == SCA_WAIT_OK) {
        tagSCA_DUP_TASK_CMD* cmd = nullptr;
        m_ring.GetMutex()->Lock(SCA_INFINITE);
        m_ring.GetQueue()->Get(&cmd);
        m_ring.GetMutex()->Unlock();
        delete cmd;
    }
    return 1;
}

int SCA_DupTaskManager::ClearAll()
{
    // The thread has to be gone before the lists are emptied, because it reads m_tasks without the
    // lock.
    if (m_processState.load() == SCA_STATUS_RUNNING || IsRunning())
        StopAll();
    std::vector<SCA_DupTask*> tasks;
    {
        // The tasks leave both lists under the lock, so a VisitTask caller can no longer reach one
        // that is about to be deleted. The deletions come after the lock is released, since each
        // may wait for a finisher and would otherwise block the readers for that time.
        std::lock_guard<std::mutex> guard(m_taskLock);
        for (auto& item : m_tasks)
            if (item.element)
                tasks.push_back(item.element);
        m_tasks.Clear();
        tasks.insert(tasks.end(), m_discarded.begin(), m_discarded.end());
        m_discarded.clear();
    }
    // A task's deletion waits for its finisher and stops a running engine.
    for (SCA_DupTask* task : tasks)
        delete task;
    // With every task gone, the batch lists and both counters start again from nothing; a leftover
    // running count would hold back waiting tasks after the next start.
    m_pendingBatch.clear();
    m_activeBatch.clear();
    m_pendingTasks = 0;
    m_runningTasks = 0;
    return 1;
}

int SCA_DupTaskManager::GetTaskCounters(SCA_ULONG* totalErrors, SCA_ULONG* totalFiles, SCA_UINT64* totalSpace)
{
    // A null pointer skips its value. The three totals are read one after another, so they may
    // come from slightly different moments while a task is ending.
    if (totalErrors)
        *totalErrors = m_totalErrors.load();
    if (totalFiles)
        *totalFiles = m_totalFiles.load();
    if (totalSpace)
        *totalSpace = m_totalSpace.load();
    return 1;
}

// ---------------------------------------------------------------------------
// Request records and sending.

int SCA_DupTaskManager::GetAgentTaskData(SCA_ULONG agentId, SCA_DupTaskDataRef* data)
{
    if (!data)
        return 0;
    // Each call makes a new record, even for an agent that still has one outstanding. On failure
    // the caller's reference is left as it was.
    try {
        *data = std::make_shared<SCA_DupTaskData>(agentId);
    } catch (const std::bad_alloc&) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot create task data object for agent - " SCA_FMT_L,
                   static_cast<SCA_LONG>(agentId));
        return 0;
    }
    return 1;
}

int SCA_DupTaskManager::ReleaseAgentTaskData(SCA_ULONG)
{
    // There is nothing to give back: the record is freed when the caller and the queued command
    // have both dropped their shares.
    return 1;
}

int SCA_DupTaskManager::SendCommand(SCA_ULONG code, SCA_ULONG argument, const SCA_DupTaskDataRef& data)
{
    // Both checks are needed: the thread may still exist while the state has already changed, or
    // the state may say running before the thread does. A command queued in either case could wait
    // in the ring without an answer.
    if (GetThreadStatus() != SCA_STATUS_RUNNING || m_processState.load() != SCA_STATUS_RUNNING) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupTaskManager::SendCommand: Task manager is not running.");
        return 0;
    }
    // The command holds its own share of the record, so the record outlives a caller that stops
    // waiting.
    std::unique_ptr<tagSCA_DUP_TASK_CMD> cmd(new (std::nothrow) tagSCA_DUP_TASK_CMD{code, argument, data});
    if (!cmd) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupTaskManager::SendCommand: Cannot alloc command object");
        return 0;
    }
    // On success the ring's reader owns the command: ThreadFunc deletes it after handling,
    // DrainRing when the manager stops. On overflow cmd still owns it and frees it on return.
    if (!m_ring.Put(cmd.get())) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupTaskManager::SendCommand: command queue overflow");
        return 0;
    }
    // The thread may have handled and deleted the command by now. release() only forgets the
    // pointer and does not touch the object, so this order holds; nothing below may read cmd.
    cmd.release();
    return 1;
}

int SCA_DupTaskManager::StopTask(SCA_ULONG taskId, const SCA_DupTaskDataRef& data)
{
    // Like the senders that follow, this only queues the request. A result of 1 means it was
    // accepted into the ring; whether the stop worked is told by the record once its event is set.
    // The argument's meaning depends on the code: a task, command, report or batch command id.
    return SendCommand(SCA_DUP_CMD_STOP_TASK, taskId, data);
}

int SCA_DupTaskManager::StartScanTask(SCA_ULONG commandId, const SCA_DupTaskDataRef& data)
{
    return SendCommand(SCA_DUP_CMD_START_SCAN, commandId, data);
}

int SCA_DupTaskManager::CreateProcTask(SCA_ULONG reportId, const SCA_DupTaskDataRef& data)
{
    return SendCommand(SCA_DUP_CMD_CREATE_PROC, reportId, data);
}

int SCA_DupTaskManager::PauseTask(SCA_ULONG taskId, const SCA_DupTaskDataRef& data)
{
    return SendCommand(SCA_DUP_CMD_PAUSE_TASK, taskId, data);
}

int SCA_DupTaskManager::ResumeTask(SCA_ULONG taskId, const SCA_DupTaskDataRef& data)
{
    return SendCommand(SCA_DUP_CMD_RESUME_TASK, taskId, data);
}

int SCA_DupTaskManager::GetTaskResults(SCA_ULONG taskId, const SCA_DupTaskDataRef& data)
{
    return SendCommand(SCA_DUP_CMD_GET_RESULTS, taskId, data);
}

int SCA_DupTaskManager::DeleteTask(SCA_ULONG taskId, const SCA_DupTaskDataRef& data)
{
    return SendCommand(SCA_DUP_CMD_DELETE_TASK, taskId, data);
}

int SCA_DupTaskManager::StopAllTasks(const SCA_DupTaskDataRef& data)
{
    // The request covers all active tasks, so SCA_NONE fills the argument that HandleCommand does
    // not read for this code.
    return SendCommand(SCA_DUP_CMD_STOP_ALL, SCA_NONE, data);
}

int SCA_DupTaskManager::GetProcessLog(SCA_ULONG taskId, const SCA_DupTaskDataRef& data)
{
    return SendCommand(SCA_DUP_CMD_GET_PROCESS_LOG, taskId, data);
}

int SCA_DupTaskManager::StartBatchCommand(SCA_ULONG batchCommandId, const SCA_DupTaskDataRef& data)
{
    return SendCommand(SCA_DUP_CMD_START_BATCH, batchCommandId, data);
}

int SCA_DupTaskManager::StopBatchCommand(SCA_ULONG batchCommandId, const SCA_DupTaskDataRef& data)
{
    return SendCommand(SCA_DUP_CMD_STOP_BATCH, batchCommandId, data);
}

// ---------------------------------------------------------------------------
// Reading tasks.

int SCA_DupTaskManager::VisitTask(SCA_ULONG taskId, const std::function<void(const SCA_DupTask*)>& visit)
{
    // The lock is held while visit runs. The callback must not call VisitTask, VisitTasks or
    // GetTaskCount, since a std::mutex cannot be locked twice by one thread, and it must not keep
    // the pointer, because the task can be deleted once the lock is released.
    std::lock_guard<std::mutex> guard(m_taskLock);
    SCA_DupTask* task = nullptr;
    if (!m_tasks.GetItem(taskId, &task) || !task)
        return 0;
    visit(task);
    return 1;
}

void SCA_DupTaskManager::VisitTasks(const std::function<void(const SCA_DupTask*)>& visit)
{
    // The same rules hold for visit as in VisitTask. A slow callback also holds up the manager's
    // thread whenever that wants to add or discard a task.
    std::lock_guard<std::mutex> guard(m_taskLock);
    for (auto& item : m_tasks)
        if (item.element)
            visit(item.element);
}

SCA_ULONG SCA_DupTaskManager::GetTaskCount()
{
    std::lock_guard<std::mutex> guard(m_taskLock);
    return m_tasks.Count();
}

const char* SCA_DupTaskManager::GetTaskStatusName(SCA_ULONG state)
{
    switch (state) {
    case SCA_STATUS_IDLE: return "Idle";
    case SCA_STATUS_PENDING: return "Pending";
    case SCA_STATUS_RUNNING: return "Running";
    case SCA_STATUS_FAILED: return "Error";
    case SCA_STATUS_COMPLETED: return "Completed";
    case SCA_STATUS_CANCELED: return "Canceled";
    case SCA_STATUS_COMPLETED_ERRORS: return "Completed With Errors";
    case SCA_STATUS_COMPLETED_CHANGES: return "Completed With Changes";
    case SCA_STATUS_ABORTED: return "Aborted";
    default: return "INV";
    }
}

// ---------------------------------------------------------------------------
// The thread.

SCA_ULONG SCA_DupTaskManager::ThreadFunc()
{
    // Counts the passes so that the dearer checks run on every tenth one. With an empty ring each
    // pass waits up to 100 ms, so ten passes take about a second; incoming commands end the wait
    // early and make the passes quicker.
    SCA_ULONG pass = 0;
    SCA_Event* stop = GetStopEvent();
    // Tested without waiting at the top of each pass, so a stop is noticed after the current
    // command and checks, at the latest after one more 100 ms wait when the ring is quiet.
    while (stop->Wait(0) == SCA_WAIT_TIMEOUT) {
        if (m_passHook)
            m_passHook();

        // The ring is looked at after every wait: a unit may stand for a
        // finisher's wake-up rather than a record, and a record whose unit
        // did not fit must not wait for the next one.
        tagSCA_DUP_TASK_CMD* cmd = nullptr;
        m_ring.GetSemaphore()->Wait(100);
        // The ring's mutex covers just the removal. Handling a command can take long, and senders
        // must be able to put new ones in meanwhile.
        m_ring.GetMutex()->Lock(SCA_INFINITE);
        m_ring.GetQueue()->Get(&cmd);
        m_ring.GetMutex()->Unlock();
        if (cmd) {
            int result = HandleCommand(cmd);
            if (cmd->taskData) {
                // The result goes in before the event is set: the caller wakes on the event and
                // reads the result at once, and in the other order could still find -1 and take a
                // success for a failure.
                cmd->taskData->SetResult(result ? 1 : 0);
                cmd->taskData->GetEvent()->Set();
            }
            // This also drops the command's share of the record; if the caller has given up, the
            // record is freed here.
            delete cmd;
        }

        if (m_runningTasks.load() != 0) {
            // Ended runs are dealt with before a pending task is looked for, so a place freed here
            // can be filled in the same pass.
            CheckActiveTasks();
            if (pass % 10 == 0)
                CheckMemory();
        }
        ReapDiscardedTasks();
        // At most one waiting task is started per pass. With a limit of 3, one task running and
        // two waiting, the two places are filled over two passes.
        if (m_pendingTasks.load() != 0 && m_runningTasks.load() < MaxActiveTasks())
            StartPendingTask();
        CheckPeriodicJobs();
        if (pass % 10 == 0)
            ManageBatchTasks();
        ++pass;
    }
    // From here SendCommand refuses new requests, because the state no longer says running.
    m_processState = SCA_STATUS_COMPLETED;
    return 1;
}

SCA_ULONG SCA_DupTaskManager::MaxActiveTasks()
{
    // Asked anew on each use, under the configuration lock, so a changed limit counts from the
    // next pass without a restart.
    SCA_MutexLock cfg(ConfigLock());
    return m_user->GetMaxActiveTasks();
}

void SCA_DupTaskManager::CheckMemory()
{
    SCA_ULONG minimumMb = 0;
    {
        // The lock covers the reading of the two settings and is released before any task is
        // stopped.
        SCA_MutexLock cfg(ConfigLock());
        if (!m_user->GetCheckFreeMemory())
            return;
        minimumMb = m_user->GetMinFreeMemory();
    }
    SCA_UINT64 total = 0, available = 0;
    SCA_ULONG load = 0;
    // If the memory figures cannot be read, no task is stopped; a failed query does not count as
    // low memory.
    if (!SCA_GetMemoryStatus(&total, &available, &load))
        return;
    // Worked out in 64 bits: a minimum of 4096 MB gives 4294967296 bytes, one more than 32 bits
    // can hold.
    SCA_UINT64 minimum = static_cast<SCA_UINT64>(minimumMb) * 1048576ull;
    if (available < minimum) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Not enough system memory (less than " SCA_FMT_UL " MB)", minimumMb);
        SCA_REPORT(SCA_LEVEL_ERROR, "Canceling all running tasks ...");
        // There is no request behind this stop, so no record is passed; runs that are saving their
        // report are named in the log only.
        DoStopAllTasks(nullptr);
    }
}

int SCA_DupTaskManager::HandleCommand(tagSCA_DUP_TASK_CMD* cmd)
{
    // May be null for a command sent without a record. Each branch that uses the record allows for
    // that, and the command is still carried out, though nobody learns the outcome.
    SCA_DupTaskData* data = cmd->taskData.get();
    switch (cmd->code) {
    case SCA_DUP_CMD_STOP_TASK: return DoStopRequest(cmd->argument, data);
    case SCA_DUP_CMD_START_SCAN:
    case SCA_DUP_CMD_CREATE_PROC: {
        SCA_ULONG taskId = 0;
        SCA_ULONG startMode = data ? data->GetStartMode() : 0;
        SCA_ULONG debugLevel = data ? data->GetDebugLevel() : 0;
        // A start that fails answers with its first error (an input
        // directory that is gone, a report that cannot be read): the
        // caller's words then carry the reason.
        SCA_ThreadErrors errors;
        // errors is constructed before this call so that it covers the whole start. Its first
        // error is handed over as the refusal when the start fails; on success the new or reused
        // task id goes into the record instead.
        int ok = cmd->code == SCA_DUP_CMD_START_SCAN ? DoStartScanTask(cmd->argument, startMode, debugLevel, &taskId)
                                                     : DoCreateProcTask(cmd->argument, startMode, debugLevel, &taskId);
        if (ok && data)
            data->SetTaskId(taskId);
        else if (data)
            data->SetRefusal(errors.First());
        return ok;
    }
    case SCA_DUP_CMD_PAUSE_TASK: return DoPauseTask(cmd->argument, data);
    case SCA_DUP_CMD_RESUME_TASK: return DoResumeTask(cmd->argument, data);
    // Both codes share one method: the first asks for the engine's summary of results, the second
    // for the whole report.
    case SCA_DUP_CMD_GET_RESULTS:
    case SCA_DUP_CMD_GET_REPORT:
        return DoGetReport(cmd->argument, data ? data->GetOutput() : nullptr, cmd->code == SCA_DUP_CMD_GET_REPORT);
    case SCA_DUP_CMD_DELETE_TASK: return DoDeleteTask(cmd->argument);
    case SCA_DUP_CMD_STOP_ALL: return DoStopAllTasks(data);
    case SCA_DUP_CMD_GET_PROCESS_LOG: return DoGetProcessLog(cmd->argument, data ? data->GetOutput() : nullptr);
    case SCA_DUP_CMD_START_BATCH: return DoStartBatchCommand(cmd->argument, data ? data->GetTaskList() : nullptr);
    case SCA_DUP_CMD_STOP_BATCH: return DoStopBatchCommand(cmd->argument);
    default:
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupTaskManager::ThreadFunc: Unsupported command code - " SCA_FMT_L,
                   static_cast<SCA_LONG>(cmd->code));
        return 0;
    }
}

// ---------------------------------------------------------------------------
// Task list.

SCA_DupTask* SCA_DupTaskManager::FindTask(SCA_ULONG taskId)
{
    // Only this thread changes the list, so it reads it without the lock.
    SCA_DupTask* task = nullptr;
    return m_tasks.GetItem(taskId, &task) ? task : nullptr;
}

SCA_DupTask* SCA_DupTaskManager::WorkingTask(SCA_DupTask* task)
{
    // A search that has ended but started a removal stands for that removal while it is active. If
    // search 5 has ended and its removal 8 is running, a pause of 5 acts on 8; once 8 has ended, 5
    // is returned again. A null task is passed through, so a FindTask result can go straight in.
    if (!task || task->IsActive() || task->GetRemovalTaskId() == SCA_NONE)
        return task;
    SCA_DupTask* removal = FindTask(task->GetRemovalTaskId());
    return removal && removal->IsActive() ? removal : task;
}

int SCA_DupTaskManager::AppendTask(SCA_DupTask* task, SCA_ULONG* taskId)
{
    // The id is set under the same lock as the insertion, so a reader never finds a listed task
    // that still lacks its id. On failure the caller keeps ownership; on success the list has it.
    std::lock_guard<std::mutex> guard(m_taskLock);
    SCA_ULONG id = SCA_NONE;
    if (!m_tasks.AddItemToTail(task, &id))
        return 0;
    task->SetTaskId(id);
    *taskId = id;
    return 1;
}

void SCA_DupTaskManager::DiscardTask(SCA_DupTask* task)
{
    {
        // The task moves from one list to the other in one locked step. It can no longer be found
        // by id, yet stays owned by m_discarded until ReapDiscardedTasks deletes it. The counters
        // are not touched here; the caller adjusts them first.
        std::lock_guard<std::mutex> guard(m_taskLock);
        for (auto* it = m_tasks.GetHead(); it; it = it->next) {
            if (it->element == task) {
                m_tasks.DeleteListItem(it);
                break;
            }
        }
        m_discarded.push_back(task);
    }
    // Stopping an engine may take a while (a search builds its sets first):
    // its finisher does it.
    SPP_ProcManager* engine = task->GetEngine();
    if (!engine)
        return;
    SCA_ULONG status = engine->GetProcessStatus();
    // If the finisher thread cannot be made, the task does not count as finishing. The next
    // reaping then deletes it, and its destructor stops the engine on this thread instead.
    if (status == SCA_STATUS_RUNNING || status == SCA_STATUS_PAUSED)
        task->StartFinish([engine](SCA_DupTaskFinish*) { engine->StopProcess(1); }, 1);
}

void SCA_DupTaskManager::ReapDiscardedTasks()
{
    if (m_discarded.empty())
        return;
    std::vector<SCA_DupTask*> done;
    {
        std::lock_guard<std::mutex> guard(m_taskLock);
        for (auto it = m_discarded.begin(); it != m_discarded.end();) {
            // Ready when no finisher was started or its work has returned. The others stay for a
            // later pass, so the thread is not held up by an engine that is slow to stop.
            if (!(*it)->IsFinishing() || (*it)->IsFinishDone()) {
                done.push_back(*it);
                it = m_discarded.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Deleted outside the lock, as the destructor joins the finisher and destroys the engine while
    // readers may want the task list.
    for (SCA_DupTask* task : done)
        delete task;
}

void SCA_DupTaskManager::DecrementPending()
{
    // Stays at 0 instead of wrapping. A wrapped count would be nonzero for good and make
    // ThreadFunc look for a pending task on each pass.
    SCA_ULONG v = m_pendingTasks.load();
    if (v)
        m_pendingTasks = v - 1;
}

void SCA_DupTaskManager::DecrementRunning()
{
    // Stays at 0 as well: an unsigned count that wrapped would be huge, fail the comparison with
    // MaxActiveTasks, and keep every waiting task from being started by the thread.
    SCA_ULONG v = m_runningTasks.load();
    if (v)
        m_runningTasks = v - 1;
}

// ---------------------------------------------------------------------------
// Creation and start.

int SCA_DupTaskManager::DoStartScanTask(SCA_ULONG commandId, SCA_ULONG startMode, SCA_ULONG debugLevel,
                                        SCA_ULONG* taskId)
{
    // Held to the end of the method, because command belongs to the user's command list and is
    // still read by Init and by the final message.
    SCA_MutexLock cfg(ConfigLock());
    SCA_DupCommand* command = nullptr;
    if (!m_user->GetCommandList()->GetCommand(commandId, &command) || !command) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupTaskManager::DoStartScanTask: Invalid command ID - " SCA_FMT_L,
                   static_cast<SCA_LONG>(commandId));
        return 0;
    }
    // The command remembers its latest task. That task may have been deleted since, in which case
    // FindTask gives null and the start goes on as if there had been none.
    SCA_ULONG currentId = command->GetLastTaskId();
    SCA_DupTask* current = currentId != SCA_NONE ? FindTask(currentId) : nullptr;
    if (current) {
        // A repeated start answers with the task that already serves the
        // command, the removal its search started included.
        SCA_DupTask* working = WorkingTask(current);
        SCA_ULONG state = working->GetState();
        if (state == SCA_STATUS_PENDING || state == SCA_STATUS_IDLE) {
            // A waiting task is started straight away here, without regard to the limit on running
            // tasks or to startMode. The id handed back is that of the search, even when its
            // removal is the one at work, since requests by that id reach the removal through
            // WorkingTask.
            if (!StartTask(working))
                return 0;
            *taskId = currentId;
            return 1;
        }
        // Starting a paused command resumes it rather than beginning a second run.
        if (state == SCA_STATUS_PAUSED) {
            ContinueTask(working);
            *taskId = currentId;
            return 1;
        }
        // Already running, so nothing is done but to answer with its id; the debug level of the
        // repeated request is not applied.
        if (state == SCA_STATUS_RUNNING) {
            *taskId = currentId;
            return 1;
        }
    }

    // Reached when the command has no task or its last one has ended. Until AppendTask succeeds
    // the unique_ptr owns the new task, so the early returns free it.
    std::unique_ptr<SCA_DupTask> created(new (std::nothrow) SCA_DupTask(m_config, m_user, m_params, SCA_DUP_TASK_SCAN));
    if (!created || !created->GetStatus()) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupTaskManager::DoStartScanTask: Cannot create task object");
        return 0;
    }
    SCA_DupTask* task = created.get();
    // Name, command id and state are set before the task is listed, because other threads can read
    // it from that moment on.
    task->SetName(command->GetName());
    task->SetCommandId(commandId);
    task->SetState(SCA_STATUS_PENDING);
    SCA_ULONG newId = SCA_NONE;
    if (!AppendTask(task, &newId)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupTaskManager::DoStartScanTask: Cannot create task object");
        return 0;
    }
    // The list owns the task now. The failures below therefore leave it listed as failed, where
    // its state can still be read, instead of deleting it.
    created.release();
    // The ended task is dropped only once its successor is listed; had that failed, the old task
    // and its results would still be there.
    if (current)
        DoDeleteTask(currentId);
    command->UpdateScanTaskData(newId);

    SCA_DupManager* engine = task->GetScanManager();
    engine->SetDebugLevel(debugLevel);
    engine->GetDupCommand()->SetId(commandId);
    // A failure here comes before the task is counted as pending, so no counter has to be taken
    // back.
    if (!engine->Init(command)) {
        task->SetState(SCA_STATUS_FAILED);
        return 0;
    }
    // Counted as pending even if it is started at once, because StartTask takes one off that
    // count.
    ++m_pendingTasks;
    // Started here when nothing else runs or when mode 1 asks for it, whatever the limit.
    // Otherwise the task stays pending for ThreadFunc: with a limit of 3 and one task running, the
    // check 1 < 3 further down the same pass already lets a waiting task start.
    if (m_runningTasks.load() == 0 || startMode == 1) {
        if (!StartTask(task))
            return 0;
    }
    SCA_REPORT(SCA_LEVEL_INFO, "%s - start command", SCA_ShownName(command->GetName()).c_str());
    *taskId = newId;
    return 1;
}

int SCA_DupTaskManager::DoCreateProcTask(SCA_ULONG reportId, SCA_ULONG startMode, SCA_ULONG debugLevel,
                                         SCA_ULONG* taskId)
{
    SCA_DupReportManager* reports = ReportManager();
    // The removal works on a copy of its own: the store's loaded reports are
    // shared with readers on other threads.
    std::unique_ptr<SCA_DupReport> loaded(new (std::nothrow) SCA_DupReport(m_config, m_user, m_params));
    // Read from the store before a task exists, so an unknown or unreadable report id fails
    // without leaving a task in the list.
    if (!loaded || !reports || !reports->LoadReport(0, reportId, loaded.get(), nullptr)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupTaskManager::DoCreateProcTask: cannot access report - " SCA_FMT_UL,
                   reportId);
        return 0;
    }
    // Marked before any file is touched: a stop or kill before its rewrite
    // is written leaves the store a way to mend it from the disk.
    reports->BeginRewrite(reportId, loaded.get());
    std::unique_ptr<SCA_DupTask> created(new (std::nothrow) SCA_DupTask(m_config, m_user, m_params, SCA_DUP_TASK_PROC));
    if (!created || !created->GetStatus()) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot create task object");
        return 0;
    }
    SCA_DupTask* task = created.get();
    // The plain pointer is taken before release() hands the report to the task. It stays usable
    // below because the task owns the report and is itself owned by the list after AppendTask.
    SCA_DupReport* report = loaded.get();
    task->SetReport(loaded.release());
    task->SetReportId(reportId);
    task->SetName(report->GetLabel());
    task->SetState(SCA_STATUS_PENDING);
    SCA_ULONG newId = SCA_NONE;
    if (!AppendTask(task, &newId)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot create task object");
        return 0;
    }
    // From here the list owns the task, as with a search: a failing Init leaves it listed as
    // failed and not counted as pending.
    created.release();
    SCA_DupActionProc* proc = task->GetActionProc();
    proc->SetDebugLevel(debugLevel);
    if (!proc->Init(report, m_params, 1)) {
        task->SetState(SCA_STATUS_FAILED);
        return 0;
    }
    // The removal's log lines name the command whose report it works on.
    proc->GetDupCommand()->SetName(report->GetLabel());
    // The stored report keeps every set until its finish: only the sets
    // whose actions all succeed leave it then.
    ++m_pendingTasks;
    // The same rule as for a search: at once when nothing runs or in mode 1, otherwise left
    // pending for the thread.
    if (m_runningTasks.load() == 0 || startMode == 1) {
        if (!StartTask(task))
            return 0;
    }
    *taskId = newId;
    return 1;
}

int SCA_DupTaskManager::StartTask(SCA_DupTask* task)
{
    // The task must already be counted as pending. Whether the engine starts or not, it leaves
    // that count, and a task that failed is not tried again by the thread.
    if (!task->GetEngine()->StartProcess()) {
        task->SetState(SCA_STATUS_FAILED);
        DecrementPending();
        return 0;
    }
    task->SetState(SCA_STATUS_RUNNING);
    DecrementPending();
    ++m_runningTasks;
    return 1;
}

int SCA_DupTaskManager::ContinueTask(SCA_DupTask* task)
{
    // No counter changes: a paused task keeps its place among the running ones, so resuming cannot
    // exceed the limit any further.
    task->GetEngine()->Continue();
    task->SetState(SCA_STATUS_RUNNING);
    return 1;
}

// ---------------------------------------------------------------------------
// Requests by task id.

SCA_DupTask* SCA_DupTaskManager::FindRunningTask(SCA_ULONG taskId)
{
    // The id may be that of an ended search whose removal is at work; the removal is then what the
    // caller gets. Only running and paused tasks pass, so a pending one is reported as not active.
    SCA_DupTask* task = WorkingTask(FindTask(taskId));
    if (!task) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Invalid task id - " SCA_FMT_L, static_cast<SCA_LONG>(taskId));
        return nullptr;
    }
    SCA_ULONG state = task->GetState();
    if (state != SCA_STATUS_RUNNING && state != SCA_STATUS_PAUSED) {
        SCA_REPORT(SCA_LEVEL_ERROR, SCA_FMT_L " - Task is not active.", static_cast<SCA_LONG>(taskId));
        return nullptr;
    }
    return task;
}

int SCA_DupTaskManager::DoPauseTask(SCA_ULONG taskId, SCA_DupTaskData* data)
{
    SCA_DupTask* task = FindRunningTask(taskId);
    if (!task)
        return 0;
    // A task whose finish is under way has nothing left to pause: its
    // engine has ended and its save does not wait for a pause.
    if (task->IsFinishing()) {
        // The name comes from the task that was asked for, which may be the search while task is
        // its removal. FindTask cannot give null here, because a null would already have ended in
        // FindRunningTask.
        if (data)
            data->SetRefusal(SCA_ShownName(FindTask(taskId)->GetName()) + " - not paused: finishing its report save");
        return 0;
    }
    task->GetEngine()->Pause();
    // m_runningTasks is left alone, so a paused task goes on using one of the allowed places, and
    // waiting tasks do not move up because of it.
    task->SetState(SCA_STATUS_PAUSED);
    return 1;
}

int SCA_DupTaskManager::DoResumeTask(SCA_ULONG taskId, SCA_DupTaskData* data)
{
    SCA_DupTask* task = FindRunningTask(taskId);
    if (!task)
        return 0;
    const char* name = FindTask(taskId)->GetName();
    if (task->IsFinishing()) {
        if (data)
            data->SetRefusal(SCA_ShownName(name) + " - not resumed: finishing its report save");
        return 0;
    }
    // FindRunningTask also lets running tasks through, so one that is not paused is refused here
    // with a reason for the caller.
    if (task->GetState() != SCA_STATUS_PAUSED) {
        if (data)
            data->SetRefusal(SCA_ShownName(name) + " - not resumed: the command is not paused");
        return 0;
    }
    return ContinueTask(task);
}

int SCA_DupTaskManager::DoGetReport(SCA_ULONG taskId, SCA_ConfigObj* output, int wholeReport)
{
    SCA_DupTask* task = FindTask(taskId);
    // The id is taken literally, without WorkingTask: results belong to the task named, not to the
    // removal it started.
    if (!task) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Invalid task id - " SCA_FMT_L, static_cast<SCA_LONG>(taskId));
        return 0;
    }
    // A search that ended with some unreadable files (22) still has its
    // results and report.
    SCA_ULONG state = task->GetState();
    if (state != SCA_STATUS_COMPLETED && state != SCA_STATUS_COMPLETED_ERRORS &&
        state != SCA_STATUS_COMPLETED_CHANGES) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupTaskManager::DoGetReport: task " SCA_FMT_UL " is not ready", taskId);
        return 0;
    }
    if (!output) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupTaskManager::DoGetReport: Invalid task output config object - " SCA_FMT_L,
                   static_cast<SCA_LONG>(taskId));
        return 0;
    }
    if (!wholeReport) {
        // The engine's results are copied into output, and the removal's errors are added as a
        // field of their own when there are any; with a count of 0 the field is left out.
        SCA_ConfigObj* results = task->GetEngine()->GetResults();
        // A search's results tell the errors of the removal it started,
        // which its own engine never saw.
        if (!results || !output->SetContent(results) ||
            (task->GetRemovalErrors() && !output->AddField("Removal Errors", task->GetRemovalErrors()))) {
            SCA_REPORT(SCA_LEVEL_ERROR,
                       "SCA_DupTaskManager::DoGetReport: Cannot serialize task results object - " SCA_FMT_L,
                       static_cast<SCA_LONG>(taskId));
            return 0;
        }
        return 1;
    }
    // A removal answers with its own copy of the report. A search starts from its engine's report,
    // which is what is used if no report id was set or there is no store.
    SCA_DupReport* report =
        task->GetType() == SCA_DUP_TASK_SCAN ? task->GetScanManager()->GetDupReport() : task->GetReport();
    // A search's finish hands its sets to the report store and clears them
    // from the engine: the whole report comes back from the store.
    std::unique_ptr<SCA_DupReport> stored;
    SCA_DupReportManager* reports = ReportManager();
    if (task->GetType() == SCA_DUP_TASK_SCAN && task->GetReportId() != SCA_NONE && reports) {
        // Loaded into a temporary report that lives until the end of the method, long enough for
        // the Save below.
        stored.reset(new (std::nothrow) SCA_DupReport(m_config, m_user, m_params));
        if (!stored || !reports->LoadReport(0, task->GetReportId(), stored.get(), nullptr)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupTaskManager::DoGetReport: cannot access report - " SCA_FMT_UL,
                       task->GetReportId());
            return 0;
        }
        report = stored.get();
    }
    if (!report || !report->Save(output, nullptr)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupTaskManager::DoGetReport: Cannot serialize task report object - " SCA_FMT_L,
                   static_cast<SCA_LONG>(taskId));
        return 0;
    }
    return 1;
}

int SCA_DupTaskManager::DoGetProcessLog(SCA_ULONG taskId, SCA_ConfigObj* output)
{
    SCA_DupTask* task = FindTask(taskId);
    if (!task) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Invalid task id - " SCA_FMT_L, static_cast<SCA_LONG>(taskId));
        return 0;
    }
    // Refused while the task waits, runs or is paused, since the engine may still be adding to its
    // log.
    if (task->IsActive()) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupTaskManager::DoGetProcessLog: task " SCA_FMT_UL " is not ready", taskId);
        return 0;
    }
    if (!output) {
        SCA_REPORT(SCA_LEVEL_ERROR,
                   "SCA_DupTaskManager::DoGetProcessLog: Invalid task output config object - " SCA_FMT_L,
                   static_cast<SCA_LONG>(taskId));
        return 0;
    }
    // The search's own log is written first and on its own, so output already holds a full answer
    // before the removal's part is tried.
    if (!task->GetEngine()->GetProcessLog()->Serialize(output)) {
        SCA_REPORT(SCA_LEVEL_ERROR,
                   "SCA_DupTaskManager::DoGetProcessLog: Cannot serialize process log object - " SCA_FMT_L,
                   static_cast<SCA_LONG>(taskId));
        return 0;
    }
    // A search's log goes on with the errors of the removal it started.
    SCA_DupTask* removal = task->GetRemovalErrors() ? FindTask(task->GetRemovalTaskId()) : nullptr;
    // The joined log is built in a separate object and copied over only if that worked. If it
    // fails, or the removal has gone from the list, output keeps the search's own log and the
    // answer is still 1.
    if (removal && !removal->IsActive()) {
        SCA_ConfigObj whole("ProcessLog");
        if (SerializeRunLog(task->GetEngine()->GetProcessLog(), removal->GetEngine()->GetProcessLog(), &whole))
            output->SetContent(&whole);
    }
    return 1;
}

int SCA_DupTaskManager::SerializeRunLog(SCA_ProcessLog* search, SCA_ProcessLog* removal, SCA_ConfigObj* output)
{
    if (!search->Serialize(output))
        return 0;
    // Without a removal the search's log alone is the whole result.
    if (!removal)
        return 1;
    SCA_ConfigObj more("ProcessLog");
    SCA_ULONG own = 0, added = 0;
    // The two counts are added so that the total matches the joined list: 2 errors of the search
    // and 3 of its removal give an ErrorCount of 5.
    if (!removal->Serialize(&more) || !output->GetField("ErrorCount", &own) || !more.GetField("ErrorCount", &added) ||
        !output->SetField("ErrorCount", own + added))
        return 0;
    for (SCA_Field* f = more.GetHead(); f; f = f->GetNext()) {
        // Just the Operation objects are carried over. The removal's other fields, its ErrorCount
        // among them, would repeat those the search has already written.
        if (!f->IsConfigObj() || std::strcmp(f->GetName(), "Operation") != 0)
            continue;
        SCA_ConfigObj* copy = output->AddConfigObj("Operation");
        // A failure here leaves output partly filled, so a caller has to discard it when the
        // result is 0.
        if (!copy || !copy->SetContent(static_cast<SCA_ConfigObj*>(f)))
            return 0;
    }
    return 1;
}

int SCA_DupTaskManager::DoDeleteTask(SCA_ULONG taskId)
{
    SCA_DupTask* task = FindTask(taskId);
    if (!task)
        return 0;
    // The answer is 1 although the task still exists; it has merely been marked. A delete must not
    // break off a save that is under way.
    if (task->IsFinishing()) {
        // The finish saves the report first; the task goes once it is done,
        // and what would follow the save (its removal) goes with it.
        task->CancelFollowUp();
        task->SetDeleteRequested(1);
        return 1;
    }
    SCA_ULONG state = task->GetState();
    // A task that leaves while it runs or waits frees its place, so that the
    // tasks waiting behind it can start.
    if (state == SCA_STATUS_RUNNING || state == SCA_STATUS_PAUSED)
        DecrementRunning();
    else if (state == SCA_STATUS_PENDING)
        DecrementPending();
    // Set before the task leaves the list: SetState also passes the state on to a search that
    // follows this removal, which would otherwise keep showing it as active.
    task->SetState(SCA_STATUS_CANCELED);
    DiscardTask(task);
    return 1;
}

int SCA_DupTaskManager::DoStopTaskById(SCA_ULONG taskId, int stopFlag)
{
    SCA_DupTask* task = WorkingTask(FindTask(taskId));
    if (!task)
        return 0;
    // A task that has already ended needs no stop and counts as a success; 0 from this method
    // means an unknown id or a stop that failed.
    if (task->IsActive())
        return DoStopTask(task, stopFlag);
    return 1;
}

std::string SCA_DupTaskManager::CancelAfterSave(SCA_DupTask* named, SCA_DupTask* task)
{
    // An empty text tells the caller to go on with an ordinary stop. That covers a task that is
    // not finishing and one whose finish already comes from a stop.
    if (!task || !task->IsFinishing() || task->IsFinishStopped())
        return {};
    // Its work is done: what runs is the store and save of its report,
    // which a stop would not shorten and must not break off. What would
    // follow the save (the removal of an Execute Actions command) is what
    // the stop can still spare, and it does.
    task->CancelFollowUp();
    // The reason names the command as every message does.
    std::string text = SCA_ShownName(named ? named->GetName() : task->GetName()) +
                       " - the report is being saved; the actions after it will not run";
    SCA_REPORT(SCA_LEVEL_INFO, "%s", SCA_ShownText(text).c_str());
    return text;
}

int SCA_DupTaskManager::DoStopRequest(SCA_ULONG taskId, SCA_DupTaskData* data)
{
    SCA_DupTask* named = FindTask(taskId);
    // Tried before the ordinary stop, and on the working task, so that a stop of a search whose
    // removal is saving its report is caught too. The name in the reason is that of the task asked
    // for.
    std::string text = CancelAfterSave(named, WorkingTask(named));
    if (!text.empty()) {
        if (data)
            data->SetRefusal(text);
        // Answers 0 although the follow-up was canceled, because the run itself was not stopped;
        // the refusal text tells the caller what did happen.
        return 0;
    }
    return DoStopTaskById(taskId, 1);
}

int SCA_DupTaskManager::DoStopAllTasks(SCA_DupTaskData* data)
{
    // The active tasks are gathered first, so that the walk over m_tasks does not depend on what a
    // stop does to the list. Pending tasks count as active and are stopped too.
    std::vector<SCA_DupTask*> active;
    for (auto& item : m_tasks)
        if (item.element && item.element->IsActive())
            active.push_back(item.element);
    std::string notStopped;
    for (SCA_DupTask* task : active) {
        std::string text = CancelAfterSave(task, task);
        if (text.empty()) {
            DoStopTask(task, 1);
            continue;
        }
        // The separator goes in before each text but the first, so two runs that are saving give
        // two reasons with one \". \" between them.
        if (!notStopped.empty())
            notStopped += ". ";
        notStopped += text;
    }
    if (data)
        data->SetNotStopped(notStopped);
    // The answer is 1 even when some runs are still saving; the caller has to read GetNotStopped
    // to learn of them.
    return 1;
}

int SCA_DupTaskManager::DoStopTask(SCA_DupTask* task, int stopFlag)
{
    // stopFlag is passed on unchanged: 1 for a stop that was asked for, 0 for a run that
    // CheckActiveTasks found to have ended by itself.
    switch (task->GetType()) {
    case SCA_DUP_TASK_SCAN: return DoStopScanTask(task, stopFlag);
    case SCA_DUP_TASK_PROC: return DoStopProcTask(task, stopFlag);
    default:
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupTaskManager::DoStopTask: invalid task type - " SCA_FMT_UL, task->GetType());
        return 0;
    }
}

int SCA_DupTaskManager::CheckActiveTasks()
{
    // Two lists are filled before anything is acted on, because stopping or completing a task may
    // change m_tasks while it is being walked.
    std::vector<SCA_DupTask*> ended;
    std::vector<SCA_DupTask*> finished;
    for (auto& item : m_tasks) {
        SCA_DupTask* task = item.element;
        if (!task)
            continue;
        // A finishing task still shows as running although its engine has ended. Without this
        // branch it would be taken for newly ended and stopped again on each pass.
        if (task->IsFinishing()) {
            if (task->IsFinishDone())
                finished.push_back(task);
            continue;
        }
        // Pending and paused tasks are passed over; a paused one is looked at again once it has
        // been resumed.
        if (task->GetState() != SCA_STATUS_RUNNING)
            continue;
        SCA_ULONG status = task->GetEngine()->GetProcessStatus();
        // An engine whose thread gave up without a final status has ended
        // too: its task must not stay running for ever.
        auto* thread = dynamic_cast<SCA_ThreadObj*>(task->GetEngine());
        // Either sign is enough: a status other than running or paused, or an engine thread that
        // is gone. The cast gives null for an engine that is not a thread object, and then the
        // status alone decides.
        if ((status != SCA_STATUS_RUNNING && status != SCA_STATUS_PAUSED) || (thread && !thread->IsRunning()))
            ended.push_back(task);
    }
    // A task stopped here is not in finished, which was filled before, so its finish is completed
    // in a later pass at the earliest.
    for (SCA_DupTask* task : ended)
        DoStopTask(task, 0);
    for (SCA_DupTask* task : finished) {
        if (task->GetType() == SCA_DUP_TASK_SCAN)
            CompleteScanFinish(task);
        else
            CompleteProcFinish(task);
        // Comes last for each task, after its finish has been taken over. The task is not used
        // again in this loop afterwards, and nothing should be added below that does.
        AfterFinish(task);
    }
    return 1;
}
