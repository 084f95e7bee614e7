// The agent's operations on periodic jobs, batch commands, network drives
// and shares, disk-space monitors and the server's users.
//
// Every change holds the configuration lock briefly and is saved at once
// (the user configuration, or the batch command file), so that nothing is
// lost when the server does not stop cleanly. Secrets leave the server only
// as the placeholder; a setter given the placeholder or an empty password
// keeps the stored one. A record that is set keeps the id its list gave it.
#include "SCA_PelimorAgent.h"

#include "SCA_BatchCommand.h"
#include "SCA_BatchCommandList.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupTaskManager.h"
#include "SCA_NetDrive.h"
#include "SCA_NetShareCtrl.h"
#include "SCA_NetShareList.h"
#include "SCA_PelimorCtrl.h"
#include "SCA_PeriodicJobs.h"
#include "SCA_Report.h"
#include "SCA_SpaceMon.h"
#include "SCA_SpaceMonList.h"
#include "SCA_SppUserList.h"
#include "SPP_CfgFields.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

// The answer of a change to the user configuration: its save, reported when
// it failed (the change then stays in memory).
int Saved(int ok)
{
    // The save has already run when this is called; only its result arrives here, and it is passed
    // on unchanged so that a caller can return it or drop it.
    if (!ok)
        SCA_REPORT(SCA_LEVEL_ERROR, "Error saving user configuration file.");
    return ok;
}

// The counterpart of Saved for the batch command list, except that it performs the save itself. A
// failed save gives 0 but does not undo the change in the list.
int SaveBatch(SCA_BatchCommandList* list)
{
    if (!list->Save()) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Error saving batch commands file.");
        return 0;
    }
    return 1;
}

// A copy of a client's object in which an empty "Password" (at any depth)
// reads as the placeholder, so that the stored secret stays.
std::unique_ptr<SCA_ConfigObj> KeepStoredSecrets(SCA_ConfigObj* from)
{
    // A null object gives a null copy, which callers must test before use. Working on a clone
    // leaves the client's own object as it was sent.
    std::unique_ptr<SCA_ConfigObj> copy(from ? from->CloneObj() : nullptr);
    // A local struct with a static function is used because the walk has to call itself by name
    // for nested objects.
    struct Walk {
        static void Run(SCA_ConfigObj* obj)
        {
            // Nested objects are walked, not tested by name, so only a plain field can be
            // replaced. The name match is exact and case-sensitive: "Password" of length 0 becomes
            // the placeholder, while "password" or a "Password" that holds text stays as it is.
            for (SCA_Field* f = obj->GetHead(); f; f = f->GetNext()) {
                if (f->IsConfigObj())
                    Run(static_cast<SCA_ConfigObj*>(f));
                else if (std::strcmp(f->GetName(), "Password") == 0 && f->GetValueLength() == 0)
                    f->SetValue(SPP_SECRET_PLACEHOLDER_TEXT);
            }
        }
    };
    if (copy)
        Walk::Run(copy.get());
    return copy;
}

// After a record of a named list was set: the record keeps its list name
// unless the new one is free, in which case the list item follows it.
template <class L>
void FollowName(L* list, SCA_ULONG id, const std::string& oldName, const char* newName,
                const std::function<void(const char*)>& setName)
{
    // An unchanged name has to stop here, since looking it up below would find the record's own
    // list entry and take it for a clash.
    if (!newName || !*newName || oldName == newName)
        return;
    // The record already carries the new name at this point and the list still has the old one.
    // With "a" renamed to "b", a taken "b" or a failed SetItemName puts "a" back into the record,
    // so both sides agree again. The short circuit keeps SetItemName from being tried on a taken
    // name.
    if (list->GetListItem(newName) || !list->SetItemName(id, newName))
        setName(oldName.c_str());
}

} // namespace

// --- Periodic jobs.

int SCA_PelimorAgent::IsPeriodicJobExists(const char* JobName, SCA_ULONG* Status)
{
    SCA_MutexLock lock(m_ctrl->GetConfigLock());
    *Status = m_userConfig->GetPeriodicJobs()->IsJobExists(JobName);
    // An unknown name is an answer and not an error, so the call succeeds either way and Status
    // carries the result.
    return 1;
}

int SCA_PelimorAgent::GetPeriodicJobsObj(SCA_ConfigObj** PeriodicJobs)
{
    // The object is built before the lock is taken, to keep the hold short. The unique_ptr frees
    // it on the failure path, and release() passes ownership to the caller only once it is
    // complete.
    auto obj = std::make_unique<SCA_ConfigObj>("PeriodicJobs");
    SCA_MutexLock lock(m_ctrl->GetConfigLock());
    if (!m_userConfig->GetPeriodicJobs()->Serialize(obj.get(), SPP_SECRET_PLACEHOLDER)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::GetPeriodicJobsObj: cannot serialize periodic jobs");
        return 0;
    }
    *PeriodicJobs = obj.release();
    return 1;
}

// The job is first created in the list under JobName and then filled from the client's object. If
// the filling fails, the new entry is deleted again, so a rejected object leaves no half-made job
// behind and nothing is saved.
int SCA_PelimorAgent::AddPeriodicJobObj(const char* JobName, SCA_ConfigObj* PeriodicJob)
{
    SCA_MutexLock lock(m_ctrl->GetConfigLock());
    SCA_PeriodicJobs* jobs = m_userConfig->GetPeriodicJobs();
    SCA_PeriodicJob* job = nullptr;
    if (!jobs->AddJobA(JobName, &job) || !job) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::AddPeriodicJobObj: cannot add periodic job - %s", JobName);
        return 0;
    }
    // The id is noted now because copying the read record back may bring in an id from the
    // client's object; it is put back after the copy.
    SCA_ULONG id = job->GetJobId();
    SCA_PeriodicJob read;
    // The steps depend on their order: the scratch record starts as the new job, a null object is
    // caught before Deserialize would use it, and the live job is overwritten only when reading
    // succeeded.
    if (!read.SetContent(job) || !PeriodicJob || !read.Deserialize(PeriodicJob) || !job->SetContent(&read)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::AddPeriodicJobObj: cannot update periodic job - %s", JobName);
        jobs->DeleteJob(id);
        return 0;
    }
    job->SetJobId(id);
    // The name passed as an argument wins over any name inside the object. The list entry was made
    // under it, so no FollowName step is needed.
    job->SetJobName(JobName);
    // A failed save returns 0 although the job exists in memory, so a caller repeating the call
    // may meet its own first attempt.
    return Saved(SaveUserConfig());
}

int SCA_PelimorAgent::GetPeriodicJobObj(SCA_ULONG JobId, SCA_ConfigObj** PeriodicJob)
{
    // The lock covers the lookup and the serializing together, because job points at the list's
    // live record and a delete from another thread between the two would leave the pointer
    // dangling.
    SCA_MutexLock lock(m_ctrl->GetConfigLock());
    SCA_PeriodicJob* job = nullptr;
    if (!m_userConfig->GetPeriodicJobs()->GetJobA(JobId, &job) || !job) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::GetPeriodicJobObj: invalid periodic job ID - " SCA_FMT_UL, JobId);
        return 0;
    }
    auto obj = std::make_unique<SCA_ConfigObj>("PeriodicJob");
    if (!job->Serialize(obj.get(), SPP_SECRET_PLACEHOLDER)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::GetPeriodicJobObj: cannot serialize periodic job - " SCA_FMT_UL,
                   JobId);
        return 0;
    }
    *PeriodicJob = obj.release();
    return 1;
}

int SCA_PelimorAgent::SetPeriodicJobObj(SCA_ULONG JobId, SCA_ConfigObj* PeriodicJob)
{
    SCA_MutexLock lock(m_ctrl->GetConfigLock());
    SCA_PeriodicJobs* jobs = m_userConfig->GetPeriodicJobs();
    SCA_PeriodicJob* job = nullptr;
    if (!jobs->GetJobA(JobId, &job) || !job) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::SetPeriodicJobObj: invalid periodic job ID - " SCA_FMT_UL, JobId);
        return 0;
    }
    // Read into a copy first: a bad object leaves the job as it was.
    std::string oldName = job->GetJobName();
    // The flag is read before SetContent overwrites the job, as afterwards the value could be the
    // client's.
    int running = job->IsRunning();
    SCA_PeriodicJob read;
    // Starting the scratch record from the stored job means a placeholder in the client's object
    // has a stored secret to stand for. The live job changes only in the last step of the chain.
    if (!read.SetContent(job) || !PeriodicJob || !read.Deserialize(PeriodicJob) || !job->SetContent(&read)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::SetPeriodicJobObj: cannot deserialize periodic job - " SCA_FMT_UL,
                   JobId);
        return 0;
    }
    // The hold flag belongs to the task manager, not to the client's copy.
    job->SetJobId(JobId);
    job->SetRunning(running);
    // This runs after SetContent because the new name is taken from the job itself. oldName is a
    // std::string copy made earlier, so it survives the overwrite.
    FollowName(jobs, JobId, oldName, job->GetJobName(), [job](const char* n) { job->SetJobName(n); });
    return Saved(SaveUserConfig());
}

int SCA_PelimorAgent::DeletePeriodicJob(SCA_ULONG JobId)
{
    SCA_MutexLock lock(m_ctrl->GetConfigLock());
    SCA_PeriodicJobs* jobs = m_userConfig->GetPeriodicJobs();
    SCA_PeriodicJob* job = nullptr;
    // The lookup serves to report an unknown id and to skip a needless save. The pointer it yields
    // must not be used once DeleteJob has run.
    if (!jobs->GetJobA(JobId, &job) || !job) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::DeletePeriodicJob: invalid periodic job ID - " SCA_FMT_UL, JobId);
        return 0;
    }
    jobs->DeleteJob(JobId);
    return Saved(SaveUserConfig());
}

int SCA_PelimorAgent::DeleteAllPeriodicJobs()
{
    SCA_MutexLock lock(m_ctrl->GetConfigLock());
    // The save follows even when the list was already empty, so the returned value depends on the
    // save alone.
    m_userConfig->GetPeriodicJobs()->ClearAll();
    return Saved(SaveUserConfig());
}

// --- Batch commands.

int SCA_PelimorAgent::GetBatchCommandsIndex(SCA_ConfigObj** BatchCommandsIndex)
{
    auto obj = std::make_unique<SCA_ConfigObj>("BatchCommands");
    // Batch commands have a file of their own but share the configuration lock with the user
    // configuration, so one lock guards both.
    SCA_MutexLock lock(m_ctrl->GetConfigLock());
    if (!m_batchCommands->GetCommandsInfo(obj.get())) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::GetBatchCommandsIndex: cannot create batch commands index object");
        return 0;
    }
    *BatchCommandsIndex = obj.release();
    return 1;
}

int SCA_PelimorAgent::IsBatchCommandExists(const char* CommandName, SCA_ULONG* Status)
{
    SCA_MutexLock lock(m_ctrl->GetConfigLock());
    *Status = m_batchCommands->IsCommandExists(CommandName);
    return 1;
}

// This follows the same create, fill and roll back order as AddPeriodicJobObj, but ends in
// SaveBatch, since these records are written to the batch command file.
int SCA_PelimorAgent::AddBatchCommandObj(const char* CommandName, SCA_ConfigObj* BatchCommand)
{
    SCA_MutexLock lock(m_ctrl->GetConfigLock());
    SCA_BatchCommand* command = nullptr;
    if (!m_batchCommands->AddCommand(CommandName, &command) || !command) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::AddBatchCommandObj: cannot add batch command - %s", CommandName);
        return 0;
    }
    SCA_ULONG id = command->GetCommandId();
    SCA_BatchCommand read;
    if (!read.SetContent(command) || !BatchCommand || !read.Deserialize(BatchCommand) || !command->SetContent(&read)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::AddBatchCommandObj: cannot update batch command - %s",
                   CommandName);
        // The rollback goes by the id noted above, which does not depend on what the failed copy
        // may have done to the command's name.
        m_batchCommands->DeleteCommand(id);
        return 0;
    }
    command->SetCommandId(id);
    command->SetCommandName(CommandName);
    return SaveBatch(m_batchCommands);
}

int SCA_PelimorAgent::GetBatchCommandObj(const char* CommandName, SCA_ConfigObj** BatchCommand)
{
    SCA_MutexLock lock(m_ctrl->GetConfigLock());
    SCA_BatchCommand* command = nullptr;
    if (!m_batchCommands->GetCommand(CommandName, &command) || !command) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::GetBatchCommandObj: invalid batch command name - %s", CommandName);
        return 0;
    }
    auto obj = std::make_unique<SCA_ConfigObj>("BatchCommand");
    // The secret mode is chosen here, at the point where the record leaves the server. Any new
    // getter has to pass the placeholder mode in the same way.
    if (!command->Serialize(obj.get(), SPP_SECRET_PLACEHOLDER)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::GetBatchCommandObj: cannot serialize batch command - %s",
                   CommandName);
        return 0;
    }
    *BatchCommand = obj.release();
    return 1;
}

int SCA_PelimorAgent::SetBatchCommandObj(const char* CommandName, SCA_ConfigObj* BatchCommand)
{
    SCA_MutexLock lock(m_ctrl->GetConfigLock());
    SCA_BatchCommand* command = nullptr;
    if (!m_batchCommands->GetCommand(CommandName, &command) || !command) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::SetBatchCommandObj: invalid batch command name - %s", CommandName);
        return 0;
    }
    SCA_ULONG id = command->GetCommandId();
    std::string oldName = command->GetCommandName();
    // The run state (run number, states, counts and tasks) belongs to the
    // task manager: the client's copy sets only the settings.
    SCA_BatchCommand runState;
    // Two copies are made of the live command: runState is never given to Deserialize, so it still
    // holds the server's values after the client's object was read into the other.
    SCA_BatchCommand read;
    if (!runState.SetContent(command) || !read.SetContent(command) || !BatchCommand ||
        !read.Deserialize(BatchCommand)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::SetBatchCommandObj: cannot deserialize batch command - %s",
                   CommandName);
        return 0;
    }
    // The six run values go back over whatever the client sent. If the command stands at 3
    // completed of 5 submitted tasks and an older client copy says 0 of 0, the record written back
    // still says 3 of 5.
    read.SetSessionId(runState.GetSessionId());
    read.SetProcessStatus(runState.GetProcessStatus());
    read.SetTasksStatus(runState.GetTasksStatus());
    read.SetSubmittedTasks(runState.GetSubmittedTasks());
    read.SetCompletedTasks(runState.GetCompletedTasks());
    read.SetErrorTasks(runState.GetErrorTasks());
    // The task list is carried over through a temporary object, written from runState and read
    // into the new record. This comes before SetContent, the only step that touches the stored
    // command, so a failure on the way leaves that command as it was.
    SCA_ConfigObj tasks("TaskList");
    if (!runState.GetTaskList()->Serialize(&tasks, 0) || !read.GetTaskList()->Deserialize(&tasks) ||
        !command->SetContent(&read)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::SetBatchCommandObj: cannot deserialize batch command - %s",
                   CommandName);
        return 0;
    }
    command->SetCommandId(id);
    // The id is restored on the line before, so the list is searched with the id it gave out
    // itself when the rename is carried over.
    FollowName(m_batchCommands, id, oldName, command->GetCommandName(),
               [command](const char* n) { command->SetCommandName(n); });
    return SaveBatch(m_batchCommands);
}

int SCA_PelimorAgent::StartBatchCommand(const char* CommandName, SCA_ConfigObj** TaskListObj)
{
    // SCA_NONE stands for "not found" here, so the check can be made after the lock is released.
    SCA_ULONG id = SCA_NONE;
    {
        // The inner block ends the lock before the wait below; held through it, the lock would
        // stall the other methods that need the configuration. Only the id is carried out of the
        // block, because the command may be deleted by another thread once the lock is gone.
        SCA_MutexLock lock(m_ctrl->GetConfigLock());
        SCA_BatchCommand* command = nullptr;
        if (m_batchCommands->GetCommand(CommandName, &command) && command)
            id = command->GetCommandId();
    }
    if (id == SCA_NONE) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::StartBatchCommand: Invalid batch command name - %s", CommandName);
        return 0;
    }
    SCA_DupTaskDataRef data;
    if (!GetTaskData(&data))
        return 0;
    // The empty list is attached before the request is made, so it is in place for the answer. On
    // success DetachTaskList hands it to the caller.
    data->SetTaskList(new SCA_ConfigObj("TaskList"));
    // Two failures share this branch: the task manager did not accept the request, or the wait for
    // its answer did not succeed. In both cases the caller's pointer is left unset.
    if (!m_taskManager->StartBatchCommand(id, data) || !data->WaitForAnswer(SCA_DUP_TASK_WAIT_LONG)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::StartBatchCommand: Cannot start batch command - %s", CommandName);
        return 0;
    }
    *TaskListObj = data->DetachTaskList();
    return 1;
}

// The path is that of StartBatchCommand: the name becomes an id under the lock, and the request
// and the wait happen outside it. No task list is attached, since only success or failure is
// returned.
int SCA_PelimorAgent::StopBatchCommand(const char* CommandName)
{
    SCA_ULONG id = SCA_NONE;
    {
        SCA_MutexLock lock(m_ctrl->GetConfigLock());
        SCA_BatchCommand* command = nullptr;
        if (m_batchCommands->GetCommand(CommandName, &command) && command)
            id = command->GetCommandId();
    }
    if (id == SCA_NONE) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::StopBatchCommand: Invalid batch command name - %s", CommandName);
        return 0;
    }
    SCA_DupTaskDataRef data;
    if (!GetTaskData(&data)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::StopBatchCommand: Cannot get task data");
        return 0;
    }
    if (!m_taskManager->StopBatchCommand(id, data) || !data->WaitForAnswer(SCA_DUP_TASK_WAIT_LONG)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::StopBatchCommand: Cannot stop batch command - %s", CommandName);
        return 0;
    }
    return 1;
}

int SCA_PelimorAgent::GetBatchCommandTasks(const char* CommandName, SCA_ConfigObj** TaskListObj)
{
    // The list is read straight from the stored command under the lock, with no request to the
    // task manager, so this call does not wait for an answer as starting and stopping do.
    SCA_MutexLock lock(m_ctrl->GetConfigLock());
    SCA_BatchCommand* command = nullptr;
    if (!m_batchCommands->GetCommand(CommandName, &command) || !command) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::GetBatchCommandTasks: Invalid batch command name - %s",
                   CommandName);
        return 0;
    }
    auto obj = std::make_unique<SCA_ConfigObj>("TaskList");
    if (!command->GetTaskList()->Serialize(obj.get(), 0)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::GetBatchCommandTasks: cannot serialize batch command tasks for - %s",
                   CommandName);
        return 0;
    }
    *TaskListObj = obj.release();
    return 1;
}

int SCA_PelimorAgent::GetBatchCommandStatus(const char* CommandName, SCA_ULONG* SessionId, SCA_ULONG* ProcessStatus,
                                            SCA_ULONG* TasksStatus, SCA_ULONG* SubmittedTasks,
                                            SCA_ULONG* CompletedTasks, SCA_ULONG* ErrorTasks)
{
    // The six values are read within one hold of the lock, so no other method here that changes
    // the command under it can slip in between two of them.
    SCA_MutexLock lock(m_ctrl->GetConfigLock());
    SCA_BatchCommand* command = nullptr;
    if (!m_batchCommands->GetCommand(CommandName, &command) || !command) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::GetBatchCommandTasks: Invalid batch command name - %s",
                   CommandName);
        return 0;
    }
    *SessionId = command->GetSessionId();
    *ProcessStatus = command->GetProcessStatus();
    *TasksStatus = command->GetTasksStatus();
    *SubmittedTasks = command->GetSubmittedTasks();
    *CompletedTasks = command->GetCompletedTasks();
    *ErrorTasks = command->GetErrorTasks();
    return 1;
}

int SCA_PelimorAgent::DeleteBatchCommand(const char* CommandName)
{
    SCA_MutexLock lock(m_ctrl->GetConfigLock());
    // The existence test is what tells an unknown name apart, because the result of DeleteCommand
    // is not looked at.
    if (!m_batchCommands->IsCommandExists(CommandName)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::DeleteBatchCommand: Invalid batch command name - %s", CommandName);
        return 0;
    }
    m_batchCommands->DeleteCommand(CommandName);
    return SaveBatch(m_batchCommands);
}

int SCA_PelimorAgent::DeleteAllBatchCommands()
{
    SCA_MutexLock lock(m_ctrl->GetConfigLock());
    m_batchCommands->ClearAll();
    return SaveBatch(m_batchCommands);
}

// --- Network drives and shares.

int SCA_PelimorAgent::ConnectNetworkDrive(const char* LocalName, const char* RemoteName, const char* UserName,
                                          const char* Password, SCA_ULONG* Status, SCA_ULONG* ErrorCode)
{
    // Null and "" both become nullptr, so the call below sees a single form of "not given".
    // RemoteName is passed as it came.
    auto noneIfEmpty = [](const char* t) { return t && *t ? t : nullptr; };
    SCA_ULONG error = 0;
    // A failed connection still makes the method return 1: the request was carried out, and its
    // outcome is in the outputs. An error of 5, for example, gives Status 0 and ErrorCode 5.
    if (SCA_ConnectNetworkDrive(noneIfEmpty(LocalName), RemoteName, noneIfEmpty(UserName), noneIfEmpty(Password),
                                &error)) {
        *Status = 1;
        *ErrorCode = 0;
    } else {
        *Status = 0;
        *ErrorCode = error;
    }
    return 1;
}

int SCA_PelimorAgent::DisconnectNetworkDrive(const char* ResourceName, SCA_ULONG Force, SCA_ULONG* Status,
                                             SCA_ULONG* ErrorCode)
{
    SCA_ULONG error = 0;
    // Force is folded to 0 or 1, so a client's 2 counts as 1. The outcome is reported through the
    // outputs in the same way as in ConnectNetworkDrive.
    if (SCA_DisconnectNetworkDrive(ResourceName, Force ? 1 : 0, &error)) {
        *Status = 1;
        *ErrorCode = 0;
    } else {
        *Status = 0;
        *ErrorCode = error;
    }
    return 1;
}

int SCA_PelimorAgent::GetAvailableDiskLetters(SCA_ConfigObj** Letters)
{
    auto obj = std::make_unique<SCA_ConfigObj>("DiskLetters");
    // No configuration lock is needed, as nothing in the user configuration is read here.
    if (!SCA_GetAvailableDiskLetters(obj.get())) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot get available disk letters.");
        return 0;
    }
    *Letters = obj.release();
    return 1;
}

int SCA_PelimorAgent::GetNetShareList(SCA_ConfigObj** NetShareListObj)
{
    auto obj = std::make_unique<SCA_ConfigObj>("NetShares");
    SCA_MutexLock lock(m_ctrl->GetConfigLock());
    if (!m_userConfig->GetNetShares()->Serialize(obj.get(), SPP_SECRET_PLACEHOLDER)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::GetNetShareList: cannot serialize network shares");
        return 0;
    }
    *NetShareListObj = obj.release();
    return 1;
}

int SCA_PelimorAgent::SetNetShareList(SCA_ConfigObj* NetShareListObj)
{
    // The copy is prepared before the lock because it involves only the client's object.
    std::unique_ptr<SCA_ConfigObj> given = KeepStoredSecrets(NetShareListObj);
    SCA_MutexLock lock(m_ctrl->GetConfigLock());
    SCA_NetShareList* shares = m_userConfig->GetNetShares();
    // A list that cannot be read must not leave the shares half replaced:
    // the stored ones come back from a copy kept in memory.
    SCA_ConfigObj kept("NetShares");
    // The backup needs the real secrets, not placeholders, because Deserialize may already have
    // replaced the records a placeholder would refer to.
    int ok = shares->Serialize(&kept, SPP_SECRET_CLEAR);
    // If the backup failed, the short circuit keeps the shares from being touched at all, which is
    // why the restore below runs only when ok is set.
    if (!ok || !given || !shares->Deserialize(given.get())) {
        if (ok)
            shares->Deserialize(&kept);
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::SetNetShareList: cannot deserialize net share list");
        return 0;
    }
    return Saved(SaveUserConfig());
}

// --- Disk-space monitors.

int SCA_PelimorAgent::GetSpaceMonitorListObj(SCA_ConfigObj** SpaceMonListObj, SCA_ULONG AddRuntimeData)
{
    auto obj = std::make_unique<SCA_ConfigObj>("SpaceMonList");
    SCA_MutexLock lock(m_ctrl->GetConfigLock());
    // The second argument is the runtime data switch, not a secret mode as in the job, share and
    // user lists, so the placeholder constant must not be passed here. Any nonzero client value
    // becomes 1.
    if (!m_userConfig->GetSpaceMonitors()->Serialize(obj.get(), AddRuntimeData ? 1 : 0)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::GetSpaceMonListObj: cannot serialize space monitor list");
        return 0;
    }
    *SpaceMonListObj = obj.release();
    return 1;
}

int SCA_PelimorAgent::GetSpaceMonitorsStatusObj(SCA_ConfigObj** MonitorsStatus)
{
    auto obj = std::make_unique<SCA_ConfigObj>("MonitorsStatus");
    SCA_MutexLock lock(m_ctrl->GetConfigLock());
    // A failure gives 0 without a report from this method, and the unique_ptr frees the partly
    // built object.
    if (!m_userConfig->GetSpaceMonitors()->BuildStatusList(obj.get()))
        return 0;
    *MonitorsStatus = obj.release();
    return 1;
}

int SCA_PelimorAgent::AddSpaceMonitorObj(SCA_ConfigObj* SpaceMonObj)
{
    SCA_MutexLock lock(m_ctrl->GetConfigLock());
    // The list builds the monitor from the client's object itself, so there is no scratch record
    // or rollback here. When it refuses, the method returns before saving.
    if (!m_userConfig->GetSpaceMonitors()->AddMonitorA(SpaceMonObj))
        return 0;
    return Saved(SaveUserConfig());
}

int SCA_PelimorAgent::SetSpaceMonitorObj(SCA_ULONG MonitorId, SCA_ConfigObj* SpaceMonObj)
{
    SCA_MutexLock lock(m_ctrl->GetConfigLock());
    SCA_SpaceMonList* monitors = m_userConfig->GetSpaceMonitors();
    SCA_SpaceMon* mon = nullptr;
    // The lookup is there to report an unknown id; the change itself goes through SetMonitor by id
    // and does not use the pointer.
    if (!monitors->GetMonitor(MonitorId, &mon) || !mon) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::SetSpaceMonitorObj: invalid monitor id - " SCA_FMT_UL, MonitorId);
        return 0;
    }
    if (!monitors->SetMonitor(MonitorId, SpaceMonObj))
        return 0;
    return Saved(SaveUserConfig());
}

int SCA_PelimorAgent::GetSpaceMonitorObj(SCA_ULONG MonitorId, SCA_ULONG AddRuntimeData, SCA_ConfigObj** SpaceMonObj)
{
    SCA_MutexLock lock(m_ctrl->GetConfigLock());
    SCA_SpaceMon* mon = nullptr;
    if (!m_userConfig->GetSpaceMonitors()->GetMonitor(MonitorId, &mon) || !mon) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::GetSpaceMonitorObj: invalid monitor id - " SCA_FMT_UL, MonitorId);
        return 0;
    }
    auto obj = std::make_unique<SCA_ConfigObj>("SpaceMon");
    if (!mon->Serialize(obj.get(), AddRuntimeData ? 1 : 0)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::GetSpaceMonitorObj: cannot serialize space monitor - " SCA_FMT_UL,
                   MonitorId);
        return 0;
    }
    *SpaceMonObj = obj.release();
    return 1;
}

namespace {

// The caller must hold the configuration lock and call UpdateMonitorsStatus afterwards, as both
// methods below do. Doing that outside lets a loop over many monitors update once at the end.
void EnableMonitor(SCA_SpaceMon* mon, SCA_ULONG status)
{
    if (status) {
        mon->SetEnabled(1);
    } else {
        mon->SetEnabled(0);
        // A monitor that is switched off is set to idle so that it does not keep the status it
        // last had. Switching on leaves the status alone.
        mon->SetStatus(SCA_STATUS_IDLE);
    }
}

} // namespace

int SCA_PelimorAgent::EnableSpaceMonitor(SCA_ULONG MonitorId, SCA_ULONG Status)
{
    SCA_MutexLock lock(m_ctrl->GetConfigLock());
    SCA_SpaceMonList* monitors = m_userConfig->GetSpaceMonitors();
    SCA_SpaceMon* mon = nullptr;
    if (!monitors->GetMonitor(MonitorId, &mon) || !mon)
        return 1;  // no such monitor: nothing changes
    EnableMonitor(mon, Status);
    monitors->UpdateMonitorsStatus();
    // The save result is dropped on purpose of the return value: the monitor has already changed
    // in memory, so 1 is returned, and a failed save shows only in the report.
    Saved(SaveUserConfig());
    return 1;
}

int SCA_PelimorAgent::EnableAllSpaceMonitors(SCA_ULONG Status, SCA_ULONG* MonitorCount)
{
    SCA_MutexLock lock(m_ctrl->GetConfigLock());
    SCA_SpaceMonList* monitors = m_userConfig->GetSpaceMonitors();
    SCA_ULONG count = 0;
    // Items without an element are skipped and not counted: three items, one of them empty, give
    // 2. Monitors that already had the wanted state are counted too.
    for (auto* it = monitors->GetHead(); it; it = it->next) {
        if (!it->element)
            continue;
        EnableMonitor(it->element, Status);
        ++count;
    }
    monitors->UpdateMonitorsStatus();
    *MonitorCount = count;
    // MonitorCount is set before the save, so it is valid even when a failed save makes this
    // return 0. EnableSpaceMonitor, by contrast, returns 1 in that case.
    return Saved(SaveUserConfig());
}

int SCA_PelimorAgent::MoveSpaceMonitorUp(SCA_ULONG MonitorId)
{
    SCA_MutexLock lock(m_ctrl->GetConfigLock());
    SCA_SpaceMonList* monitors = m_userConfig->GetSpaceMonitors();
    {
        // The list's own mutex is taken inside the configuration lock and released before the file
        // is written. Code that needs both must take them in this order, or two threads could
        // block each other.
        SCA_MutexLock listLock(monitors->GetMutex());
        monitors->MoveItemUp(MonitorId);
    }
    // The result of the move is not looked at, so the configuration is saved and 1 returned even
    // if the order did not change.
    Saved(SaveUserConfig());
    return 1;
}

int SCA_PelimorAgent::MoveSpaceMonitorDown(SCA_ULONG MonitorId)
{
    SCA_MutexLock lock(m_ctrl->GetConfigLock());
    SCA_SpaceMonList* monitors = m_userConfig->GetSpaceMonitors();
    {
        SCA_MutexLock listLock(monitors->GetMutex());
        monitors->MoveItemDown(MonitorId);
    }
    Saved(SaveUserConfig());
    return 1;
}

int SCA_PelimorAgent::DeleteSpaceMonitor(SCA_ULONG MonitorId)
{
    SCA_MutexLock lock(m_ctrl->GetConfigLock());
    SCA_SpaceMonList* monitors = m_userConfig->GetSpaceMonitors();
    SCA_SpaceMon* mon = nullptr;
    // Unlike the move and enable calls, an unknown id is an error here and returns 0 before
    // anything is saved.
    if (!monitors->GetMonitor(MonitorId, &mon) || !mon) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::DeleteSpaceMonitor: invalid monitor id - " SCA_FMT_UL, MonitorId);
        return 0;
    }
    monitors->DeleteMonitorA(MonitorId);
    return Saved(SaveUserConfig());
}

int SCA_PelimorAgent::DeleteAllSpaceMonitors()
{
    SCA_MutexLock lock(m_ctrl->GetConfigLock());
    m_userConfig->GetSpaceMonitors()->ClearAll();
    return Saved(SaveUserConfig());
}

// --- The server's users.

int SCA_PelimorAgent::GetUserListObj(SCA_ConfigObj** UserListObj)
{
    auto obj = std::make_unique<SCA_ConfigObj>("UserList");
    SCA_MutexLock lock(m_ctrl->GetConfigLock());
    // The placeholder mode keeps the users' passwords out of the object sent to the client;
    // SetUserObj accepts the same placeholder back.
    if (!m_userConfig->GetUserList()->Serialize(obj.get(), SPP_SECRET_PLACEHOLDER)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::GetUserListObj: cannot serialize user list");
        return 0;
    }
    *UserListObj = obj.release();
    return 1;
}

int SCA_PelimorAgent::IsUserExists(const char* UserName, SCA_ULONG* Status)
{
    SCA_MutexLock lock(m_ctrl->GetConfigLock());
    *Status = m_userConfig->GetUserList()->IsUserExists(UserName);
    return 1;
}

int SCA_PelimorAgent::AddUser(const char* UserName, const char* Password, SCA_ULONG Permissions, SCA_ULONG* UserId)
{
    SCA_MutexLock lock(m_ctrl->GetConfigLock());
    SCA_SppUser* user = nullptr;
    // The list decides whether the name can be added, and its refusal ends the call with UserId
    // unset. After success the id is written before the save, so a 0 caused by a failed save still
    // comes with a valid id.
    if (!m_userConfig->GetUserList()->AddUser(UserName, Password, Permissions, &user) || !user) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::AddUser: cannot add user - %s", UserName);
        return 0;
    }
    *UserId = user->GetUserId();
    return Saved(SaveUserConfig());
}

int SCA_PelimorAgent::GetUserObj(const char* UserName, SCA_ConfigObj** UserObj)
{
    SCA_MutexLock lock(m_ctrl->GetConfigLock());
    SCA_SppUser* user = nullptr;
    if (!m_userConfig->GetUserList()->GetUser(UserName, &user) || !user) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::GetUserObj: invalid user name - %s", UserName);
        return 0;
    }
    auto obj = std::make_unique<SCA_ConfigObj>("User");
    if (!user->Serialize(obj.get(), SPP_SECRET_PLACEHOLDER)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::GetUserObj: cannot serialize user - %s", UserName);
        return 0;
    }
    *UserObj = obj.release();
    return 1;
}

int SCA_PelimorAgent::SetUserObj(const char* UserName, SCA_ConfigObj* UserObj)
{
    // A client that read the user got the placeholder, and one that leaves the field empty sends
    // "". Both end up as the placeholder here, so the stored password stays, and this call cannot
    // set an empty one.
    std::unique_ptr<SCA_ConfigObj> given = KeepStoredSecrets(UserObj);
    SCA_MutexLock lock(m_ctrl->GetConfigLock());
    SCA_SppUserList* users = m_userConfig->GetUserList();
    SCA_SppUser* user = nullptr;
    if (!users->GetUser(UserName, &user) || !user) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::GetUserObj: invalid user name - %s", UserName);
        return 0;
    }
    SCA_ULONG id = user->GetUserId();
    std::string oldName = user->GetUserNameA();
    SCA_SppUser read;
    // The scratch user starts from the stored one so that the placeholder has a password to
    // resolve to. The live user is overwritten only after the client's object was read in full.
    if (!read.SetContent(user) || !given || !read.Deserialize(given.get()) || !user->SetContent(&read)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::GetUserObj: cannot deserialize user - %s", UserName);
        return 0;
    }
    user->SetUserId(id);
    // UserName found the record, but the name inside the object may differ and then acts as a
    // rename, which is dropped if another user already has it.
    FollowName(users, id, oldName, user->GetUserNameA(), [user](const char* n) { user->SetUserName(n); });
    return Saved(SaveUserConfig());
}

int SCA_PelimorAgent::MoveUserUp(const char* UserName)
{
    SCA_MutexLock lock(m_ctrl->GetConfigLock());
    // The file is written only when the list reports a move. Otherwise nothing is saved and the
    // call still returns 1, so a caller cannot tell the two cases apart.
    if (m_userConfig->GetUserList()->MoveItemUp(UserName))
        Saved(SaveUserConfig());
    return 1;
}

int SCA_PelimorAgent::MoveUserDown(const char* UserName)
{
    SCA_MutexLock lock(m_ctrl->GetConfigLock());
    if (m_userConfig->GetUserList()->MoveItemDown(UserName))
        Saved(SaveUserConfig());
    return 1;
}

int SCA_PelimorAgent::DeleteUser(const char* UserName)
{
    SCA_MutexLock lock(m_ctrl->GetConfigLock());
    SCA_SppUserList* users = m_userConfig->GetUserList();
    // The name is tested first because DeleteUser's result is ignored, and an unknown name should
    // be reported without rewriting the configuration.
    if (!users->IsUserExists(UserName)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::DeleteUser: invalid user name - %s", UserName);
        return 0;
    }
    users->DeleteUser(UserName);
    return Saved(SaveUserConfig());
}

int SCA_PelimorAgent::DeleteAllUsers()
{
    SCA_MutexLock lock(m_ctrl->GetConfigLock());
    // The list is emptied in memory before the save, so a returned 0 means the file may still hold
    // the users while the running server no longer does.
    m_userConfig->GetUserList()->ClearAll();
    return Saved(SaveUserConfig());
}
