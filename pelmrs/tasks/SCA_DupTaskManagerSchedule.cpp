// Task manager: waiting tasks, periodic jobs and batch commands.
#include "SCA_DupTaskManager.h"

#include "SCA_BatchCommandList.h"
#include "SCA_DupCommand.h"
#include "SCA_DupConfigUser.h"
#include "SCA_Escape.h"
#include "SCA_MountTable.h"
#include "SCA_PeriodicJob.h"
#include "SCA_ProcessLog.h"
#include "SCA_Report.h"
#include "SPP_ProcManager.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The end of one batch task, however it ended: its state recorded, the batch
// told that its tasks changed and that one more completed (with an error when
// its search failed or was aborted), and the batch's own status settled once
// the last one is in.
void EndBatchTask(SCA_BatchCommand* batch, SCA_BatchTask* task, SCA_ULONG state)
{
    task->SetProcessStatus(state);
    batch->UpdateTasksStatus();
    batch->AddCompletedTask();
    if (state == SCA_STATUS_FAILED || state == SCA_STATUS_ABORTED)
        batch->AddErrorTask();
    batch->UpdateProcessStatus();
}

} // namespace

// Starts at most one task a call: the first in list order that is pending or idle and not
// finishing, with the result of StartTask passed on. With nothing waiting it returns 1, so an
// empty queue does not count as a failure.
int SCA_DupTaskManager::StartPendingTask()
{
    for (auto& item : m_tasks) {
        SCA_DupTask* task = item.element;
        if (task && !task->IsFinishing() &&
            (task->GetState() == SCA_STATUS_PENDING || task->GetState() == SCA_STATUS_IDLE))
            return StartTask(task);
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Periodic jobs.

int SCA_DupTaskManager::CheckPeriodicJobs()
{
    // The lock is held for the whole pass, and StartPeriodicJob takes it again from inside the
    // loop, so ConfigLock() must let the thread that holds it enter once more.
    SCA_MutexLock cfg(ConfigLock());
    for (auto& item : *m_user->GetPeriodicJobs()) {
        SCA_PeriodicJob* job = item.element;
        if (!job)
            continue;
        // The hold flag stays set while commands the job started are active.
        if (job->IsRunning()) {
            // The task ids recorded by StartPeriodicJob are polled here. An id that FindTask no
            // longer knows counts as ended, so a deleted task cannot hold its job forever. A task
            // still saving its report counts as active through IsFinishing.
            bool active = false;
            auto found = m_jobTasks.find(job->GetJobId());
            if (found != m_jobTasks.end())
                for (SCA_ULONG taskId : found->second) {
                    SCA_DupTask* task = FindTask(taskId);
                    if (task && (task->IsActive() || task->IsFinishing()))
                        active = true;
                }
            if (active)
                continue;
            // Once the hold is released the job goes on to the checks below, so it can start again
            // in this same pass if it is due.
            job->SetRunning(0);
            m_jobTasks.erase(job->GetJobId());
        }
        // Tested after the hold flag has been dealt with, so that a job disabled while its
        // commands ran still gets its flag and its task ids cleared.
        if (!job->IsEnabled())
            continue;
        // A job read from the configuration has no next start yet.
        if (!job->GetStartNow() && job->GetNextStart() == 0 && !job->Reset()) {
            // A job that has been disabled is passed over by the check above on later passes, so
            // this warning is logged once and not on every pass.
            NoteUnscheduledJob(job);
            job->SetEnabled(0);
            continue;
        }
        SCA_UINT64 left = 0;
        // A job starts when it was asked to start now, or when its time left can be worked out and
        // is 0. If CalcTimeLeft fails, the job is left as it is until the next pass.
        if (!job->GetStartNow() && !(job->CalcTimeLeft(&left) && left == 0))
            continue;
        // The request is cleared and the next start worked out before the commands start.
        // Otherwise the next pass could still see the old request or the old due time and start
        // the job again. A job for which Reset finds no next start is disabled here without being
        // run.
        job->SetStartNow(0);
        if (job->Reset()) {
            StartPeriodicJob(job);
        } else {
            NoteUnscheduledJob(job);
            job->SetEnabled(0);
        }
    }
    return 1;
}

void SCA_DupTaskManager::NoteUnscheduledJob(SCA_PeriodicJob* job)
{
    // A job read from a configuration (at start, or after an import) is
    // never refused there: it is disabled, and the log says which and why.
    std::string reason;
    // A nonzero result means that the schedule itself passed the check, so there is no reason to
    // quote and a general one is used. Otherwise the log shows the text that CheckSchedule was
    // given to fill.
    if (job->CheckSchedule(&reason))
        reason = "no next start can be worked out";
    SCA_REPORT(SCA_LEVEL_WARNING, "Periodic job %s cannot be scheduled and is disabled: %s",
               SCA_ShownName(job->GetJobName()).c_str(), reason.c_str());
}

// Works in two passes over the command ids: the first only checks that each one exists, the second
// starts them. An unknown id therefore disables the job before any of its commands has started.
int SCA_DupTaskManager::StartPeriodicJob(SCA_PeriodicJob* job)
{
    SCA_MutexLock cfg(ConfigLock());
    SCA_List<SCA_ULONG>* ids = job->GetScheduledCommands();
    if (ids->Count() == 0) {
        SCA_REPORT(SCA_LEVEL_ERROR, "No commands configured for periodic job - %s",
                   SCA_ShownName(job->GetJobName()).c_str());
        job->SetEnabled(0);
        return 0;
    }
    SCA_DupCommandList* commands = m_user->GetCommandList();
    for (auto& item : *ids) {
        SCA_DupCommand* command = nullptr;
        if (!commands->GetCommand(item.element, &command) || !command) {
            SCA_REPORT(SCA_LEVEL_ERROR, "Periodic Job: %s - invalid command ID - " SCA_FMT_UL,
                       SCA_ShownName(job->GetJobName()).c_str(), item.element);
            job->SetEnabled(0);
            return 0;
        }
    }
    SCA_ULONG startMode = job->GetStartMode() ? 1 : 0;
    // Creates the job's entry when there is none, and clear() drops the ids of an earlier run.
    // CheckPeriodicJobs reads this list to decide when the job has ended.
    std::vector<SCA_ULONG>& started = m_jobTasks[job->GetJobId()];
    started.clear();
    // Set before the first start. If a start below fails, the flag and the ids collected so far
    // stay, and CheckPeriodicJobs clears both once the tasks that did start have ended, or on its
    // next pass if none did.
    job->SetRunning(1);
    for (auto& item : *ids) {
        SCA_DupCommand* command = nullptr;
        if (!commands->GetCommand(item.element, &command) || !command) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupTaskManager::StartPeriodicJob: Invalid command ID - " SCA_FMT_UL,
                       item.element);
            return 0;
        }
        SCA_ULONG taskId = SCA_NONE;
        if (!DoStartScanTask(command->GetId(), startMode, m_debugLevel, &taskId)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupTaskManager::StartPeriodicJob: cannot start command - " SCA_FMT_UL,
                       item.element);
            return 0;
        }
        started.push_back(taskId);
    }
    SCA_REPORT(SCA_LEVEL_INFO, "%s - periodic job started", SCA_ShownName(job->GetJobName()).c_str());
    return 1;
}

// ---------------------------------------------------------------------------
// Batch commands.

void SCA_DupTaskManager::SaveBatchCommands()
{
    if (SCA_BatchCommandList* list = BatchCommands())
        list->Save();
}

// The queues hold pairs of ids, not pointers, so each use looks the task up again and a batch or
// task deleted meanwhile gives nullptr. *batch is written only on success; callers must not use it
// after a nullptr.
SCA_BatchTask* SCA_DupTaskManager::FindBatchTask(const BatchRef& ref, SCA_BatchCommand** batch)
{
    SCA_BatchCommandList* list = BatchCommands();
    SCA_BatchCommand* b = nullptr;
    SCA_BatchTask* task = nullptr;
    if (!list || !list->GetCommand(ref.batchCommandId, &b) || !b || !b->GetTaskList()->GetTask(ref.batchTaskId, &task))
        return nullptr;
    *batch = b;
    return task;
}

void SCA_DupTaskManager::DeleteProcessCommand(SCA_BatchTask* task)
{
    SCA_ULONG id = task->GetProcessCommandId();
    // Only the copy made for the batch task, never the search command itself.
    if (id != SCA_NONE && id != task->GetParentCommandId())
        m_user->GetCommandList()->DeleteCommand(id);
    // With the id reset, a second call for the same task finds nothing to delete.
    task->SetProcessCommandId(SCA_NONE);
}

// Finished searches are taken out of the active list first, so the slots they free can be used by
// a pending task in the same call. A pending task that fails to start does not change the result,
// because its failure is recorded in the task itself.
int SCA_DupTaskManager::ManageBatchTasks()
{
    if (ManageActiveTasks())
        ManagePendingTasks();
    return 1;
}

int SCA_DupTaskManager::ManageActiveTasks()
{
    SCA_MutexLock cfg(ConfigLock());
    bool changed = false;
    for (auto it = m_activeBatch.begin(); it != m_activeBatch.end();) {
        SCA_BatchCommand* batch = nullptr;
        SCA_BatchTask* bt = FindBatchTask(*it, &batch);
        if (!bt) {
            // Its batch command was deleted meanwhile.
            it = m_activeBatch.erase(it);
            continue;
        }
        // A task whose start failed in ManagePendingTasks is also in this list, without a search
        // to be found. It is closed here as failed, so that the batch still counts it and can
        // reach its end.
        SCA_ULONG searchId = bt->GetProcessTaskId();
        SCA_DupTask* task = searchId != SCA_NONE ? FindTask(searchId) : nullptr;
        if (!task) {
            // A task already marked failed had its reason logged when its start was tried; only
            // the unexpected loss of a search is reported here.
            if (bt->GetProcessStatus() != SCA_STATUS_FAILED)
                SCA_REPORT(SCA_LEVEL_ERROR,
                           "SCA_DupTaskManager::ManageActiveTasks: invalid search task id - " SCA_FMT_UL, searchId);
            DeleteProcessCommand(bt);
            EndBatchTask(batch, bt, SCA_STATUS_FAILED);
            it = m_activeBatch.erase(it);
            changed = true;
            continue;
        }
        if (task->IsActive() || task->IsFinishing()) {
            ++it;
            continue;
        }
        // The report id and the end state are read from the search task before DoDeleteTask below
        // removes it; the batch task's record is what keeps them afterwards.
        bt->SetReportId(task->GetReportId());
        // A search that failed or was aborted did not search its shares.
        EndBatchTask(batch, bt, task->GetState());
        it = m_activeBatch.erase(it);
        DeleteProcessCommand(bt);
        DoDeleteTask(searchId);
        changed = true;
    }
    if (changed)
        SaveBatchCommands();
    return 1;
}

// Turns a share into a local directory. "/data/docs" is taken as it stands, without a look at the
// disk; "docs" on host "nas1" becomes "//nas1/docs" and is then looked up among the mounts. The
// share must not be null. A null host name is treated as empty.
int SCA_DupTaskManager::ResolveShare(const char* hostName, const char* share, std::string* directory,
                                     std::string* error)
{
    if (share[0] == '/' && share[1] != '/') {
        *directory = share;
        return 1;
    }
    // A bare share name ("docs", "docs\\sub") is a share of the task's host.
    std::string path = share;
    if (!SCA_MountTable::SplitSharePath(share, nullptr, nullptr, nullptr))
        path = std::string("//") + (hostName ? hostName : "") + "/" + share;
    // The mount table is loaded anew for each lookup, so a share mounted since the last try is
    // found.
    SCA_MountTable mounts;
    mounts.Load();
    if (mounts.ResolveSharePath(path.c_str(), directory, error))
        return 1;
    // The caller's message needs something to name, so the full path stands in when the lookup
    // gave no text. This relies on the caller passing in an empty string.
    if (error->empty())
        *error = path;
    return 0;
}

int SCA_DupTaskManager::ManagePendingTasks()
{
    SCA_MutexLock cfg(ConfigLock());
    // Pending tasks whose batch command was deleted are dropped.
    for (auto it = m_pendingBatch.begin(); it != m_pendingBatch.end();) {
        SCA_BatchCommand* batch = nullptr;
        it = FindBatchTask(*it, &batch) ? std::next(it) : m_pendingBatch.erase(it);
    }
    // At most one task starts per call, and none while the active list is at the configured
    // maximum. A maximum of 0 therefore keeps all of them waiting.
    if (m_pendingBatch.empty() || m_activeBatch.size() >= m_user->GetMaxBatchTasks())
        return 1;
    BatchRef ref = m_pendingBatch.front();
    m_pendingBatch.pop_front();
    // The task enters the active list before anything is tried. Each failure below can then just
    // mark it failed and return: ManageActiveTasks finds it on its next pass, deletes its command
    // copy and counts it. Left out of the list, it would never be counted and the batch would not
    // end.
    m_activeBatch.push_front(ref);
    SCA_BatchCommand* batch = nullptr;
    SCA_BatchTask* bt = FindBatchTask(ref, &batch);
    if (!bt) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupTaskManager::ManagePendingTasks: cannot get next pending task");
        return 0;
    }
    SCA_DupCommandList* commands = m_user->GetCommandList();
    SCA_DupCommand* search = nullptr;
    if (!commands->GetCommand(bt->GetParentCommandId(), &search) || !search) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupTaskManager::ManagePendingTasks: invalid command id - " SCA_FMT_UL,
                   bt->GetParentCommandId());
        bt->SetProcessStatus(SCA_STATUS_FAILED);
        return 0;
    }
    // The task's own copy of the command: the host and the task's id make
    // its name unique, so the parent's name gives way (cut on a character
    // boundary) where the whole would not fit a command's name.
    char suffix[SCA_NAME_SIZE + 32];
    std::snprintf(suffix, sizeof(suffix), " - %s (" SCA_FMT_UL ")", bt->GetHostName(), bt->GetBatchTaskId());
    std::string name = search->GetName() ? search->GetName() : "";
    // The bytes left for the parent's name, with one kept for the terminator. The suffix " - nas1
    // (7)" has 11 bytes, so room is SCA_NAME_SIZE - 12. When the suffix alone fills the name, room
    // is 0 and the subtraction cannot wrap round.
    const std::size_t room = SCA_NAME_SIZE - 1 > std::strlen(suffix) ? SCA_NAME_SIZE - 1 - std::strlen(suffix) : 0;
    if (name.size() > room) {
        std::size_t cut = room;
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut moves back until it
        // stands at the start of one. If room falls on the second byte of "é" (C3 A9), the cut
        // moves to C3 and the whole character is dropped.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    name += suffix;
    SCA_ULONG copyId = SCA_NONE;
    if (!commands->CopyCommand(search->GetId(), name.c_str(), &copyId)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupTaskManager::ManagePendingTasks: cannot copy command - %s",
                   SCA_ShownName(search->GetName()).c_str());
        bt->SetProcessStatus(SCA_STATUS_FAILED);
        return 0;
    }
    // Recorded at once, so that if a later step fails, DeleteProcessCommand can still find the
    // copy and delete it.
    bt->SetProcessCommandId(copyId);
    SCA_DupCommand* copy = nullptr;
    if (!commands->GetCommand(copyId, &copy) || !copy) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupTaskManager::ManagePendingTasks: cannot get process command - %s",
                   SCA_ShownName(name).c_str());
        bt->SetProcessStatus(SCA_STATUS_FAILED);
        return 0;
    }
    SCA_List<SCA_ULONG> dirs;
    for (auto& item : *bt->GetShareList()) {
        // Both strings are new for each share: ResolveShare fills in its fallback text only when
        // the error string is empty.
        std::string directory, missing;
        // One share that cannot be resolved fails the whole task; it is never started on the
        // remaining shares alone.
        if (!item.name || !ResolveShare(bt->GetHostName(), item.name, &directory, &missing)) {
            const std::string why = "network share is not mounted - " + (item.name ? missing : std::string());
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupTaskManager::ManagePendingTasks: %s", why.c_str());
            // The task never gets a search of its own to tell why: its record
            // does, for the batch's progress window.
            bt->SetErrorText(why.c_str());
            bt->SetProcessStatus(SCA_STATUS_FAILED);
            return 0;
        }
        dirs.AddItemToTail(SCA_DUP_INPUT_DIR, directory.c_str());
    }
    // The directories are set on the copy, not on the parent command that the batch refers to.
    if (!copy->SetInputDirs(&dirs)) {
        SCA_REPORT(SCA_LEVEL_ERROR,
                   "SCA_DupTaskManager::ManagePendingTasks: cannot set input directories for command - %s",
                   SCA_ShownName(name).c_str());
        bt->SetProcessStatus(SCA_STATUS_FAILED);
        return 0;
    }
    SCA_ULONG taskId = SCA_NONE;
    if (!DoStartScanTask(copyId, 1, m_debugLevel, &taskId)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupTaskManager::ManagePendingTasks: Cannot Start Command: %s",
                   SCA_ShownName(name).c_str());
        // A task the failed start left behind goes with it, after its log
        // said why.
        SCA_ULONG leftId = copy->GetLastTaskId();
        SCA_DupTask* left = leftId != SCA_NONE ? FindTask(leftId) : nullptr;
        // Names shown as every message shows them.
        std::string why = "cannot start command - " + SCA_ShownName(name);
        // The first entry of the failed task's log gives the reason, as "name - description". It
        // is copied into the batch task before DoDeleteTask removes the task that owns the log.
        // Without such an entry the general text above stays.
        SCA_ListItem<SCA_ProcessOp*>* first =
            left ? left->GetEngine()->GetProcessLog()->GetOperationList()->GetHead() : nullptr;
        if (first && first->element)
            why = SCA_ShownName(first->element->GetName()) + " - " + first->element->GetDescription();
        bt->SetErrorText(why.c_str());
        if (left)
            DoDeleteTask(leftId);
        bt->SetProcessStatus(SCA_STATUS_FAILED);
        return 0;
    }
    bt->SetProcessStatus(SCA_STATUS_RUNNING);
    bt->SetProcessTaskId(taskId);
    // Needed on this path only: for a failed start, EndBatchTask makes this call when
    // ManageActiveTasks closes the task.
    batch->UpdateTasksStatus();
    return 1;
}

int SCA_DupTaskManager::DoStartBatchCommand(SCA_ULONG batchCommandId, SCA_ConfigObj* taskList)
{
    SCA_MutexLock cfg(ConfigLock());
    SCA_BatchCommandList* list = BatchCommands();
    SCA_BatchCommand* batch = nullptr;
    if (!list || !list->GetCommand(batchCommandId, &batch) || !batch) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupTaskManager::DoStartBatchCommand: invalid batch command id - " SCA_FMT_UL,
                   batchCommandId);
        return 0;
    }
    // Its tasks are still referenced by the lists of this run.
    if (batch->GetProcessStatus() == SCA_STATUS_RUNNING) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupTaskManager::DoStartBatchCommand: batch command is still running - %s",
                   SCA_ShownName(batch->GetCommandName()).c_str());
        return 0;
    }
    SCA_BatchTaskList* tasks = batch->GetTaskList();
    // The tasks of the previous run go, with their results. The check above keeps this from
    // happening while the queues still refer to them.
    tasks->ClearAll();
    SCA_DupCommandList* commands = m_user->GetCommandList();
    for (auto& c : *batch->GetCommandList()) {
        SCA_DupCommand* search = nullptr;
        // A batch lists a search command by name or, when the entry has no name, by id. An entry
        // that matches no command is logged and skipped, and the rest of the batch is still built.
        int found = c.name ? commands->GetCommand(c.name, &search) : commands->GetCommand(c.element, &search);
        if (!found || !search) {
            if (c.name)
                SCA_REPORT(SCA_LEVEL_ERROR, "%s - invalid search command name - %s",
                           SCA_ShownName(batch->GetCommandName()).c_str(), SCA_ShownName(c.name).c_str());
            else
                SCA_REPORT(SCA_LEVEL_ERROR, "%s - invalid search command id - " SCA_FMT_UL,
                           SCA_ShownName(batch->GetCommandName()).c_str(), c.element);
            continue;
        }
        for (auto& h : *batch->GetHostList()) {
            SCA_BatchHost* host = h.element;
            if (!host)
                continue;
            auto addTask = [&](SCA_BatchTask** out) {
                SCA_ULONG number = m_batchTaskNumber++;
                if (!tasks->AddTask(number, batch->GetCommandId(), search->GetId(), search->GetName(),
                                    host->GetHostId(), host->GetHostName(), out)) {
                    SCA_REPORT(SCA_LEVEL_ERROR,
                               "SCA_DupTaskManager::DoStartBatchCommand: cannot add batch task object");
                    return 0;
                }
                // No process command until the task starts.
                (*out)->SetProcessCommandId(SCA_NONE);
                return 1;
            };
            // Mode 0 makes one task per command and host, holding all the host's shares; mode 1
            // makes one per share. With two commands and two hosts of 3 and 1 shares, mode 0 gives
            // 2 x 2 = 4 tasks and mode 1 gives 2 x (3 + 1) = 8. A host without shares still gets a
            // task in mode 0, but none in mode 1.
            if (batch->GetProcessMode() == 0) {
                SCA_BatchTask* bt = nullptr;
                if (!addTask(&bt))
                    return 0;
                for (auto& s : *host->GetShareList())
                    if (!bt->AddShare(s.name))
                        return 0;
            } else if (batch->GetProcessMode() == 1) {
                for (auto& s : *host->GetShareList()) {
                    SCA_BatchTask* bt = nullptr;
                    if (!addTask(&bt) || !bt->AddShare(s.name))
                        return 0;
                }
            } else {
                SCA_REPORT(SCA_LEVEL_ERROR,
                           "SCA_DupTaskManager::DoStartBatchCommand: invalid batch command process mode - " SCA_FMT_UL,
                           batch->GetProcessMode());
                return 0;
            }
        }
    }
    // The caller may pass null when it does not want the list of tasks back.
    if (taskList && !tasks->Serialize(taskList, 0)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupTaskManager::DoStartBatchCommand: cannot serialize batch tasks for - %s",
                   SCA_ShownName(batch->GetCommandName()).c_str());
        return 0;
    }
    // Tasks are queued only after the whole list has been built and serialized, so a failure above
    // returns with nothing of this run in the pending queue.
    for (auto& t : *tasks)
        m_pendingBatch.push_back(BatchRef{batch->GetCommandId(), t.id});
    batch->SetSubmittedTasks(tasks->Count());
    // A new run counts its own tasks.
    batch->SetCompletedTasks(0);
    batch->SetErrorTasks(0);
    batch->UpdateSessionId();
    batch->UpdateTasksStatus();
    // A batch that produced no tasks goes to idle: with no task to end, nothing would later settle
    // a running status, and the batch could not be started again.
    batch->SetProcessStatus(tasks->Count() ? SCA_STATUS_RUNNING : SCA_STATUS_IDLE);
    SaveBatchCommands();
    return 1;
}

int SCA_DupTaskManager::DoStopBatchCommand(SCA_ULONG batchCommandId)
{
    SCA_MutexLock cfg(ConfigLock());
    SCA_BatchCommandList* list = BatchCommands();
    SCA_BatchCommand* batch = nullptr;
    if (!list || !list->GetCommand(batchCommandId, &batch) || !batch) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupTaskManager::DoStopBatchCommand: invalid batch command id - " SCA_FMT_UL,
                   batchCommandId);
        return 0;
    }
    // Stopping a batch that is not running succeeds and changes nothing.
    if (batch->GetProcessStatus() != SCA_STATUS_RUNNING)
        return 1;
    for (auto it = m_pendingBatch.begin(); it != m_pendingBatch.end();) {
        if (it->batchCommandId != batchCommandId) {
            ++it;
            continue;
        }
        SCA_BatchCommand* b = nullptr;
        // The ids match, so b is the same batch as the one found above and serves only as the
        // output FindBatchTask needs. A canceled task counts as completed, not as an error.
        if (SCA_BatchTask* bt = FindBatchTask(*it, &b)) {
            bt->SetProcessStatus(SCA_STATUS_CANCELED);
            batch->AddCompletedTask();
        }
        it = m_pendingBatch.erase(it);
    }
    for (auto it = m_activeBatch.begin(); it != m_activeBatch.end();) {
        if (it->batchCommandId != batchCommandId) {
            ++it;
            continue;
        }
        SCA_BatchCommand* b = nullptr;
        if (SCA_BatchTask* bt = FindBatchTask(*it, &b)) {
            SCA_ULONG searchId = bt->GetProcessTaskId();
            // There is no search to stop when the task's start failed and ManageActiveTasks has
            // not yet closed it.
            if (searchId != SCA_NONE) {
                DoStopTaskById(searchId, 1);
                DoDeleteTask(searchId);
            }
            // A search may still be finishing on its own thread when its command copy goes;
            // CompleteScanFinish looks the command up again by id and passes over one that is
            // gone.
            DeleteProcessCommand(bt);
            bt->SetProcessStatus(SCA_STATUS_CANCELED);
            batch->AddCompletedTask();
        }
        it = m_activeBatch.erase(it);
    }
    batch->UpdateTasksStatus();
    // Set outright, because the tasks ended here did not go through EndBatchTask, which would
    // settle the batch's status. With the status no longer running, the batch can be started
    // again.
    batch->SetProcessStatus(SCA_STATUS_CANCELED);
    SaveBatchCommands();
    return 1;
}
