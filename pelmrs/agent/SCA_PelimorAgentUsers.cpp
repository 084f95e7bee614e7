// The agent's operations on periodic jobs, batch commands, network drives
// and shares, disk-space monitors and the server's users.
//
// Every change holds the configuration lock briefly and is saved at once
// (the user configuration, or the batch command file), so that nothing is
// lost when the server does not stop cleanly. Secrets leave the server only
// as the placeholder; a setter given the placeholder or an empty password
// keeps the stored one. A record that is set keeps the id its list gave it.
#include "SCA_PelimorAgentLists.h"

#include "SCA_BatchCommand.h"
#include "SCA_ConfigObj.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupTaskManager.h"
#include "SCA_Escape.h"
#include "SCA_NetDrive.h"
#include "SCA_NetShareCtrl.h"
#include "SCA_NetShareList.h"
#include "SCA_PelimorService.h"
#include "SCA_PeriodicJobs.h"
#include "SCA_SpaceMon.h"
#include "SCA_SpaceMonList.h"
#include "SCA_SppUserList.h"
#include "SCA_UserConfigParts.h"
#include "SPP_CfgFields.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>

using sca_agent::AnswerObj;
using sca_agent::ReadInto;

namespace {

// A copy of a client's object in which an empty "Password" (at any depth)
// reads as the placeholder, so that the stored secret stays.
std::unique_ptr<SCA_ConfigObj> KeepStoredSecrets(SCA_ConfigObj* from)
{
    std::unique_ptr<SCA_ConfigObj> copy(from ? from->CloneObj() : nullptr);
    struct Walk {
        static void Run(SCA_ConfigObj* obj)
        {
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
    if (!newName || !*newName || oldName == newName)
        return;
    if (list->GetListItem(newName) || !list->SetItemName(id, newName))
        setName(oldName.c_str());
}

// The job as the client's object would leave it: refused, with the reason,
// when it is enabled and no start can be worked out for it (it would never
// run). A disabled job is kept as the user left it; a bad object passes
// here: reading it into the record refuses it.
int ScheduleAccepted(const char* where, SCA_PeriodicJob* base, SCA_ConfigObj* given, const char* name)
{
    SCA_PeriodicJob probe;
    if ((base && !probe.SetContent(base)) || !given || !probe.Deserialize(given))
        return 1;
    std::string reason;
    if (!probe.IsEnabled() || probe.CheckSchedule(&reason))
        return 1;
    SCA_REPORT(SCA_LEVEL_ERROR, "%s: periodic job %s cannot be scheduled: %s", where, SCA_ShownName(name).c_str(),
               reason.c_str());
    return 0;
}

// A change of the user list that would leave no login able to turn the
// system logon back off (the list sent whole is checked the same way) is
// taken back and refused with the reason; call inside the change, under the
// configuration lock.
int KeepsAWayIn(SCA_DupConfigUser* config, const char* where, const std::function<int()>& change)
{
    SCA_SppUserList* users = config->GetUserList();
    const int wayIn = SCA_PelimorService::HasAWayIn(config);
    SCA_ConfigObj before("UserList");
    if (wayIn && !users->Serialize(&before, SPP_SECRET_CLEAR))
        return 0;
    if (!change())
        return 0;
    if (!wayIn || SCA_PelimorService::HasAWayIn(config))
        return 1;
    users->Deserialize(&before);
    SCA_REPORT(SCA_LEVEL_ERROR, "%s: %s; nothing is changed.", where, SCA_UserConfigParts::LockedOutReason());
    return 0;
}

} // namespace

// --- Periodic jobs.

int SCA_PelimorAgent::IsPeriodicJobExists(const char* JobName, SCA_ULONG* Status)
{
    SCA_MutexLock lock(m_configLock);
    *Status = m_userConfig->GetPeriodicJobs()->IsJobExists(JobName);
    return 1;
}

int SCA_PelimorAgent::GetPeriodicJobsObj(SCA_ConfigObj** PeriodicJobs)
{
    return AnswerObj("PeriodicJobs", PeriodicJobs,
                     "SCA_PelimorAgent::GetPeriodicJobsObj: cannot serialize periodic jobs", [&](SCA_ConfigObj* obj) {
                         SCA_MutexLock lock(m_configLock);
                         return m_userConfig->GetPeriodicJobs()->Serialize(obj, SPP_SECRET_PLACEHOLDER);
                     });
}

int SCA_PelimorAgent::AddPeriodicJobObj(const char* JobName, SCA_ConfigObj* PeriodicJob)
{
    SCA_PeriodicJobs* jobs = m_userConfig->GetPeriodicJobs();
    return ChangeList(jobs, [&] {
        if (SCA_PelimorService::JobNameRefused(JobName))
            return 0;
        if (!ScheduleAccepted("SCA_PelimorAgent::AddPeriodicJobObj", nullptr, PeriodicJob, JobName))
            return 0;
        SCA_PeriodicJob* job = nullptr;
        if (!jobs->AddJobA(JobName, &job) || !job) {
            sca_agent::ReportFailure("SCA_PelimorAgent::AddPeriodicJobObj: cannot add periodic job", JobName);
            return 0;
        }
        SCA_ULONG id = job->GetJobId();
        if (!ReadInto(job, PeriodicJob)) {
            sca_agent::ReportFailure("SCA_PelimorAgent::AddPeriodicJobObj: cannot update periodic job", JobName);
            jobs->DeleteJob(id);
            return 0;
        }
        job->SetJobId(id);
        job->SetJobName(JobName);
        job->SetNextStart(0);
        job->Reset();
        return 1;
    });
}

int SCA_PelimorAgent::GetPeriodicJobObj(SCA_ULONG JobId, SCA_ConfigObj** PeriodicJob)
{
    return OnRecord(m_userConfig->GetPeriodicJobs(), JobId,
                    "SCA_PelimorAgent::GetPeriodicJobObj: invalid periodic job ID", [&](SCA_PeriodicJob* job) {
                        return AnswerObj(
                            "PeriodicJob", PeriodicJob,
                            "SCA_PelimorAgent::GetPeriodicJobObj: cannot serialize periodic job",
                            [&](SCA_ConfigObj* obj) { return job->Serialize(obj, SPP_SECRET_PLACEHOLDER); }, JobId);
                    });
}

int SCA_PelimorAgent::SetPeriodicJobObj(SCA_ULONG JobId, SCA_ConfigObj* PeriodicJob)
{
    SCA_PeriodicJobs* jobs = m_userConfig->GetPeriodicJobs();
    return ChangeRecord(
        jobs, JobId, "SCA_PelimorAgent::SetPeriodicJobObj: invalid periodic job ID", [&](SCA_PeriodicJob* job) {
            std::string oldName = job->GetJobName();
            int running = job->IsRunning();
            if (!ScheduleAccepted("SCA_PelimorAgent::SetPeriodicJobObj", job, PeriodicJob, oldName.c_str()))
                return 0;
            // A new name meets the rule of every door; the one it has stays.
            if (SCA_PeriodicJob probe; probe.SetContent(job) && PeriodicJob && probe.Deserialize(PeriodicJob) &&
                                       probe.GetJobName() && oldName != probe.GetJobName() &&
                                       SCA_PelimorService::JobNameRefused(probe.GetJobName()))
                return 0;
            if (!ReadInto(job, PeriodicJob)) {
                sca_agent::ReportFailure("SCA_PelimorAgent::SetPeriodicJobObj: cannot deserialize periodic job", JobId);
                return 0;
            }
            // The hold flag belongs to the task manager, not to the client's copy.
            job->SetJobId(JobId);
            job->SetRunning(running);
            // The schedule may have changed: its next start is worked out
            // here, never taken from the client.
            job->SetNextStart(0);
            job->Reset();
            FollowName(jobs, JobId, oldName, job->GetJobName(), [job](const char* n) { job->SetJobName(n); });
            return 1;
        });
}

int SCA_PelimorAgent::DeletePeriodicJob(SCA_ULONG JobId)
{
    return m_service->DeletePeriodicJob(JobId);
}

int SCA_PelimorAgent::DeleteAllPeriodicJobs()
{
    return m_service->DeleteAllPeriodicJobs();
}

// --- Batch commands.

int SCA_PelimorAgent::GetBatchCommandsIndex(SCA_ConfigObj** BatchCommandsIndex)
{
    return AnswerObj("BatchCommands", BatchCommandsIndex,
                     "SCA_PelimorAgent::GetBatchCommandsIndex: cannot create batch commands index object",
                     [&](SCA_ConfigObj* obj) {
                         SCA_MutexLock lock(m_configLock);
                         return m_batchCommands->GetCommandsInfo(obj);
                     });
}

int SCA_PelimorAgent::IsBatchCommandExists(const char* CommandName, SCA_ULONG* Status)
{
    SCA_MutexLock lock(m_configLock);
    *Status = m_batchCommands->IsCommandExists(CommandName);
    return 1;
}

int SCA_PelimorAgent::AddBatchCommandObj(const char* CommandName, SCA_ConfigObj* BatchCommand)
{
    return ChangeList(m_batchCommands, [&] {
        SCA_BatchCommand* command = nullptr;
        if (!m_batchCommands->AddCommand(CommandName, &command) || !command) {
            sca_agent::ReportFailure("SCA_PelimorAgent::AddBatchCommandObj: cannot add batch command", CommandName);
            return 0;
        }
        SCA_ULONG id = command->GetCommandId();
        if (!ReadInto(command, BatchCommand)) {
            sca_agent::ReportFailure("SCA_PelimorAgent::AddBatchCommandObj: cannot update batch command", CommandName);
            m_batchCommands->DeleteCommand(id);
            return 0;
        }
        command->SetCommandId(id);
        command->SetCommandName(CommandName);
        return 1;
    });
}

int SCA_PelimorAgent::GetBatchCommandObj(const char* CommandName, SCA_ConfigObj** BatchCommand)
{
    return OnRecord(
        m_batchCommands, CommandName, "SCA_PelimorAgent::GetBatchCommandObj: invalid batch command name",
        [&](SCA_BatchCommand* command) {
            return AnswerObj(
                "BatchCommand", BatchCommand, "SCA_PelimorAgent::GetBatchCommandObj: cannot serialize batch command",
                [&](SCA_ConfigObj* obj) { return command->Serialize(obj, SPP_SECRET_PLACEHOLDER); }, CommandName);
        });
}

int SCA_PelimorAgent::SetBatchCommandObj(const char* CommandName, SCA_ConfigObj* BatchCommand)
{
    return ChangeRecord(
        m_batchCommands, CommandName, "SCA_PelimorAgent::SetBatchCommandObj: invalid batch command name",
        [&](SCA_BatchCommand* command) {
            SCA_ULONG id = command->GetCommandId();
            std::string oldName = command->GetCommandName();
            // The run state (run number, states, counts and tasks) belongs to the
            // task manager: the client's copy sets only the settings.
            SCA_BatchCommand runState;
            SCA_BatchCommand read;
            const char* failed = "SCA_PelimorAgent::SetBatchCommandObj: cannot deserialize batch command";
            if (!runState.SetContent(command) || !read.SetContent(command) || !BatchCommand ||
                !read.Deserialize(BatchCommand)) {
                sca_agent::ReportFailure(failed, CommandName);
                return 0;
            }
            read.SetSessionId(runState.GetSessionId());
            read.SetProcessStatus(runState.GetProcessStatus());
            read.SetTasksStatus(runState.GetTasksStatus());
            read.SetSubmittedTasks(runState.GetSubmittedTasks());
            read.SetCompletedTasks(runState.GetCompletedTasks());
            read.SetErrorTasks(runState.GetErrorTasks());
            SCA_ConfigObj tasks("TaskList");
            if (!runState.GetTaskList()->Serialize(&tasks, 0) || !read.GetTaskList()->Deserialize(&tasks) ||
                !command->SetContent(&read)) {
                sca_agent::ReportFailure(failed, CommandName);
                return 0;
            }
            command->SetCommandId(id);
            FollowName(m_batchCommands, id, oldName, command->GetCommandName(),
                       [command](const char* n) { command->SetCommandName(n); });
            return 1;
        });
}

int SCA_PelimorAgent::StartBatchCommand(const char* CommandName, SCA_ConfigObj** TaskListObj)
{
    SCA_ULONG id = SCA_NONE;
    if (!OnRecord(m_batchCommands, CommandName, "SCA_PelimorAgent::StartBatchCommand: Invalid batch command name",
                  [&](SCA_BatchCommand* command) {
                      id = command->GetCommandId();
                      return 1;
                  }))
        return 0;
    SCA_DupTaskDataRef data;
    if (!m_service->Ask(
            m_agentId, SCA_DUP_CMD_START_BATCH, id, SCA_DUP_TASK_WAIT_LONG,
            [](SCA_DupTaskData* d) { d->SetTaskList(std::make_unique<SCA_ConfigObj>("TaskList")); }, &data)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::StartBatchCommand: Cannot start batch command - %s",
                   SCA_ShownName(CommandName ? CommandName : "").c_str());
        return 0;
    }
    *TaskListObj = data->DetachTaskList();
    return 1;
}

int SCA_PelimorAgent::StopBatchCommand(const char* CommandName)
{
    SCA_ULONG id = SCA_NONE;
    if (!OnRecord(m_batchCommands, CommandName, "SCA_PelimorAgent::StopBatchCommand: Invalid batch command name",
                  [&](SCA_BatchCommand* command) {
                      id = command->GetCommandId();
                      return 1;
                  }))
        return 0;
    if (!m_service->Ask(m_agentId, SCA_DUP_CMD_STOP_BATCH, id, SCA_DUP_TASK_WAIT_LONG)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::StopBatchCommand: Cannot stop batch command - %s",
                   SCA_ShownName(CommandName ? CommandName : "").c_str());
        return 0;
    }
    return 1;
}

int SCA_PelimorAgent::GetBatchCommandTasks(const char* CommandName, SCA_ConfigObj** TaskListObj)
{
    return OnRecord(m_batchCommands, CommandName, "SCA_PelimorAgent::GetBatchCommandTasks: Invalid batch command name",
                    [&](SCA_BatchCommand* command) {
                        return AnswerObj(
                            "TaskList", TaskListObj,
                            "SCA_PelimorAgent::GetBatchCommandTasks: cannot serialize batch command tasks for",
                            [&](SCA_ConfigObj* obj) { return command->GetTaskList()->Serialize(obj, 0); }, CommandName);
                    });
}

int SCA_PelimorAgent::GetBatchCommandStatus(const char* CommandName, SCA_ULONG* SessionId, SCA_ULONG* ProcessStatus,
                                            SCA_ULONG* TasksStatus, SCA_ULONG* SubmittedTasks,
                                            SCA_ULONG* CompletedTasks, SCA_ULONG* ErrorTasks)
{
    return OnRecord(m_batchCommands, CommandName, "SCA_PelimorAgent::GetBatchCommandTasks: Invalid batch command name",
                    [&](SCA_BatchCommand* command) {
                        *SessionId = command->GetSessionId();
                        *ProcessStatus = command->GetProcessStatus();
                        *TasksStatus = command->GetTasksStatus();
                        *SubmittedTasks = command->GetSubmittedTasks();
                        *CompletedTasks = command->GetCompletedTasks();
                        *ErrorTasks = command->GetErrorTasks();
                        return 1;
                    });
}

int SCA_PelimorAgent::DeleteBatchCommand(const char* CommandName)
{
    return ChangeRecord(m_batchCommands, CommandName,
                        "SCA_PelimorAgent::DeleteBatchCommand: Invalid batch command name", [&](SCA_BatchCommand*) {
                            m_batchCommands->DeleteCommand(CommandName);
                            return 1;
                        });
}

int SCA_PelimorAgent::DeleteAllBatchCommands()
{
    return ChangeList(m_batchCommands, [&] {
        m_batchCommands->ClearAll();
        return 1;
    });
}

// --- Network drives and shares.

int SCA_PelimorAgent::ConnectNetworkDrive(const char* LocalName, const char* RemoteName, const char* UserName,
                                          const char* Password, SCA_ULONG* Status, SCA_ULONG* ErrorCode)
{
    auto noneIfEmpty = [](const char* t) { return t && *t ? t : nullptr; };
    SCA_ULONG error = 0;
    std::string why;
    if (SCA_ConnectNetworkDrive(noneIfEmpty(LocalName), RemoteName, noneIfEmpty(UserName), noneIfEmpty(Password),
                                &error, &why)) {
        *Status = 1;
        *ErrorCode = 0;
    } else {
        // The log has the whole reason; the client tells the user the
        // reason behind the code.
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot map network share %s: %s",
                   SCA_ShownName(RemoteName ? RemoteName : "").c_str(), SCA_ShownText(why).c_str());
        *Status = 0;
        *ErrorCode = error;
    }
    return 1;
}

int SCA_PelimorAgent::DisconnectNetworkDrive(const char* ResourceName, SCA_ULONG Force, SCA_ULONG* Status,
                                             SCA_ULONG* ErrorCode)
{
    SCA_ULONG error = 0;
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
    if (!SCA_GetAvailableDiskLetters(obj.get())) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot get available disk letters.");
        return 0;
    }
    *Letters = obj.release();
    return 1;
}

int SCA_PelimorAgent::GetNetShareList(SCA_ConfigObj** NetShareListObj)
{
    return AnswerObj("NetShares", NetShareListObj, "SCA_PelimorAgent::GetNetShareList: cannot serialize network shares",
                     [&](SCA_ConfigObj* obj) {
                         SCA_MutexLock lock(m_configLock);
                         return m_userConfig->GetNetShares()->Serialize(obj, SPP_SECRET_PLACEHOLDER);
                     });
}

int SCA_PelimorAgent::SetNetShareList(SCA_ConfigObj* NetShareListObj)
{
    std::unique_ptr<SCA_ConfigObj> given(NetShareListObj ? NetShareListObj->CloneObj() : nullptr);
    SCA_NetShareList* shares = m_userConfig->GetNetShares();
    return ChangeList(shares, [&] {
        // A list that cannot be read must not leave the shares half replaced:
        // the stored ones come back from a copy kept in memory.
        SCA_ConfigObj kept("NetShares");
        int ok = shares->Serialize(&kept, SPP_SECRET_CLEAR);
        // A share's stored password stays only with its share and user name.
        std::vector<SCA_KeptSecrets::Lost> lost;
        if (ok && given)
            SCA_KeptSecrets::Resolve(given.get(), &kept, &lost);
        for (const SCA_KeptSecrets::Lost& l : lost) {
            if (!l.needed)
                continue;
            SCA_REPORT(SCA_LEVEL_ERROR,
                       "SCA_PelimorAgent::SetNetShareList: the stored %s is kept only for the same %s; give the "
                       "password again",
                       l.what, l.place);
            return 0;
        }
        // A text past the room a share keeps it in is refused, never cut.
        SPP_TextsCut cut;
        if (!ok || !given || !shares->Deserialize(given.get()) || !cut.Names().empty()) {
            if (ok)
                shares->Deserialize(&kept);
            if (!cut.Names().empty()) {
                std::string names;
                for (const std::string& n : cut.Names())
                    names += (names.empty() ? "" : ", ") + n;
                SCA_REPORT(SCA_LEVEL_ERROR,
                           "SCA_PelimorAgent::SetNetShareList: the shares are refused: %s longer than a share holds",
                           SCA_ShownText(names).c_str());
            } else {
                SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::SetNetShareList: cannot deserialize net share list");
            }
            return 0;
        }
        return 1;
    });
}

// --- Disk-space monitors.

int SCA_PelimorAgent::GetSpaceMonitorListObj(SCA_ConfigObj** SpaceMonListObj, SCA_ULONG AddRuntimeData)
{
    return AnswerObj("SpaceMonList", SpaceMonListObj,
                     "SCA_PelimorAgent::GetSpaceMonListObj: cannot serialize space monitor list",
                     [&](SCA_ConfigObj* obj) {
                         SCA_MutexLock lock(m_configLock);
                         return m_userConfig->GetSpaceMonitors()->Serialize(obj, AddRuntimeData ? 1 : 0);
                     });
}

int SCA_PelimorAgent::GetSpaceMonitorsStatusObj(SCA_ConfigObj** MonitorsStatus)
{
    return AnswerObj("MonitorsStatus", MonitorsStatus, nullptr, [&](SCA_ConfigObj* obj) {
        SCA_MutexLock lock(m_configLock);
        return m_userConfig->GetSpaceMonitors()->BuildStatusList(obj);
    });
}

namespace {

// 1 when the monitor as the request would leave it (the stored one, when
// given, with the request's fields over it) watches a full path; else
// reported in the operation's words.
int WatchesAFullPath(const char* op, SCA_SpaceMon* stored, SCA_ConfigObj* request)
{
    // A monitor holds a path of at most a name's size: a longer one would be
    // watched cut, another disk or directory than the one asked for.
    if (const char* asked = request ? request->GetFieldText("Path") : nullptr;
        asked && std::strlen(asked) >= SCA_NAME_SIZE) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::%s: the path to watch is longer than a monitor holds - %s", op,
                   SCA_ShownName(asked).c_str());
        return 0;
    }
    SCA_SpaceMon trial;
    if (!request || (stored && !trial.SetContent(stored)) || !trial.Deserialize(request))
        return 1; // the list's own reading refuses it
    if (SCA_SpaceMon::IsWatchablePath(trial.GetPath()))
        return 1;
    SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::%s: the path to watch is not a full path - %s", op,
               SCA_ShownName(trial.GetPath()).c_str());
    return 0;
}

} // namespace

int SCA_PelimorAgent::AddSpaceMonitorObj(SCA_ConfigObj* SpaceMonObj)
{
    SCA_SpaceMonList* monitors = m_userConfig->GetSpaceMonitors();
    return ChangeList(monitors, [&] {
        return WatchesAFullPath("AddSpaceMonitorObj", nullptr, SpaceMonObj) && monitors->AddMonitorA(SpaceMonObj);
    });
}

int SCA_PelimorAgent::SetSpaceMonitorObj(SCA_ULONG MonitorId, SCA_ConfigObj* SpaceMonObj)
{
    SCA_SpaceMonList* monitors = m_userConfig->GetSpaceMonitors();
    return ChangeRecord(monitors, MonitorId, "SCA_PelimorAgent::SetSpaceMonitorObj: invalid monitor id",
                        [&](SCA_SpaceMon* stored) {
                            // The monitoring thread writes the readings under
                            // the list's (recursive) lock.
                            SCA_MutexLock listLock(monitors->GetMutex());
                            return WatchesAFullPath("SetSpaceMonitorObj", stored, SpaceMonObj) &&
                                   monitors->SetMonitor(MonitorId, SpaceMonObj);
                        });
}

int SCA_PelimorAgent::GetSpaceMonitorObj(SCA_ULONG MonitorId, SCA_ULONG AddRuntimeData, SCA_ConfigObj** SpaceMonObj)
{
    return OnRecord(m_userConfig->GetSpaceMonitors(), MonitorId,
                    "SCA_PelimorAgent::GetSpaceMonitorObj: invalid monitor id", [&](SCA_SpaceMon* mon) {
                        // The monitoring thread writes the readings under the
                        // list's lock.
                        SCA_MutexLock listLock(m_userConfig->GetSpaceMonitors()->GetMutex());
                        return AnswerObj(
                            "SpaceMon", SpaceMonObj,
                            "SCA_PelimorAgent::GetSpaceMonitorObj: cannot serialize space monitor",
                            [&](SCA_ConfigObj* obj) { return mon->Serialize(obj, AddRuntimeData ? 1 : 0); }, MonitorId);
                    });
}

namespace {

void EnableMonitor(SCA_SpaceMon* mon, SCA_ULONG status)
{
    if (status) {
        mon->SetEnabled(1);
    } else {
        mon->SetEnabled(0);
        mon->SetStatus(SCA_STATUS_IDLE);
    }
}

// Moves the monitor one place up or down under the list's own lock. 1
// whether it moved or not: the list is saved either way, and the answer is 1
// even when that save fails (reported).
int MoveMonitor(SCA_SpaceMonList* monitors, SCA_ULONG id, int up)
{
    SCA_MutexLock listLock(monitors->GetMutex());
    if (up)
        monitors->MoveItemUp(id);
    else
        monitors->MoveItemDown(id);
    return 1;
}

} // namespace

int SCA_PelimorAgent::EnableSpaceMonitor(SCA_ULONG MonitorId, SCA_ULONG Status)
{
    // No such monitor: nothing changes. The answer is 1 either way, and
    // after a failed save (reported) too.
    SCA_SpaceMonList* monitors = m_userConfig->GetSpaceMonitors();
    ChangeList(monitors, [&] {
        // The monitoring thread reads and writes the monitors under the
        // list's lock.
        SCA_MutexLock listLock(monitors->GetMutex());
        SCA_SpaceMon* mon = sca_agent::FindRecord(monitors, MonitorId);
        if (!mon)
            return 0;
        EnableMonitor(mon, Status);
        monitors->UpdateMonitorsStatus();
        return 1;
    });
    return 1;
}

int SCA_PelimorAgent::EnableAllSpaceMonitors(SCA_ULONG Status, SCA_ULONG* MonitorCount)
{
    SCA_SpaceMonList* monitors = m_userConfig->GetSpaceMonitors();
    return ChangeList(monitors, [&] {
        SCA_MutexLock listLock(monitors->GetMutex());
        SCA_ULONG count = 0;
        for (auto& item : *monitors) {
            if (!item.element)
                continue;
            EnableMonitor(item.element, Status);
            ++count;
        }
        monitors->UpdateMonitorsStatus();
        *MonitorCount = count;
        return 1;
    });
}

int SCA_PelimorAgent::MoveSpaceMonitorUp(SCA_ULONG MonitorId)
{
    SCA_SpaceMonList* monitors = m_userConfig->GetSpaceMonitors();
    ChangeList(monitors, [&] { return MoveMonitor(monitors, MonitorId, 1); });
    return 1;
}

int SCA_PelimorAgent::MoveSpaceMonitorDown(SCA_ULONG MonitorId)
{
    SCA_SpaceMonList* monitors = m_userConfig->GetSpaceMonitors();
    ChangeList(monitors, [&] { return MoveMonitor(monitors, MonitorId, 0); });
    return 1;
}

int SCA_PelimorAgent::DeleteSpaceMonitor(SCA_ULONG MonitorId)
{
    SCA_SpaceMonList* monitors = m_userConfig->GetSpaceMonitors();
    return ChangeRecord(monitors, MonitorId, "SCA_PelimorAgent::DeleteSpaceMonitor: invalid monitor id",
                        [&](SCA_SpaceMon*) {
                            monitors->DeleteMonitorA(MonitorId);
                            return 1;
                        });
}

int SCA_PelimorAgent::DeleteAllSpaceMonitors()
{
    SCA_SpaceMonList* monitors = m_userConfig->GetSpaceMonitors();
    return ChangeList(monitors, [&] {
        monitors->ClearAll();
        return 1;
    });
}

// --- The server's users.

int SCA_PelimorAgent::GetUserListObj(SCA_ConfigObj** UserListObj)
{
    return AnswerObj("UserList", UserListObj, "SCA_PelimorAgent::GetUserListObj: cannot serialize user list",
                     [&](SCA_ConfigObj* obj) {
                         SCA_MutexLock lock(m_configLock);
                         return m_userConfig->GetUserList()->Serialize(obj, SPP_SECRET_PLACEHOLDER);
                     });
}

int SCA_PelimorAgent::IsUserExists(const char* UserName, SCA_ULONG* Status)
{
    SCA_MutexLock lock(m_configLock);
    *Status = m_userConfig->GetUserList()->IsUserExists(UserName);
    return 1;
}

int SCA_PelimorAgent::AddUser(const char* UserName, const char* Password, SCA_ULONG Permissions, SCA_ULONG* UserId)
{
    SCA_SppUserList* users = m_userConfig->GetUserList();
    return ChangeList(users, [&] {
        SCA_SppUser* user = nullptr;
        if (!users->AddUser(UserName, Password, Permissions, &user) || !user) {
            sca_agent::ReportFailure("SCA_PelimorAgent::AddUser: cannot add user", UserName);
            return 0;
        }
        *UserId = user->GetUserId();
        return 1;
    });
}

int SCA_PelimorAgent::GetUserObj(const char* UserName, SCA_ConfigObj** UserObj)
{
    return OnRecord(m_userConfig->GetUserList(), UserName, "SCA_PelimorAgent::GetUserObj: invalid user name",
                    [&](SCA_SppUser* user) {
                        return AnswerObj(
                            "User", UserObj, "SCA_PelimorAgent::GetUserObj: cannot serialize user",
                            [&](SCA_ConfigObj* obj) { return user->Serialize(obj, SPP_SECRET_PLACEHOLDER); }, UserName);
                    });
}

int SCA_PelimorAgent::SetUserObj(const char* UserName, SCA_ConfigObj* UserObj)
{
    std::unique_ptr<SCA_ConfigObj> given = KeepStoredSecrets(UserObj);
    SCA_SppUserList* users = m_userConfig->GetUserList();
    return ChangeRecord(users, UserName, "SCA_PelimorAgent::GetUserObj: invalid user name", [&](SCA_SppUser* user) {
        return KeepsAWayIn(m_userConfig, "SCA_PelimorAgent::SetUserObj", [&] {
            SCA_ULONG id = user->GetUserId();
            std::string oldName = user->GetUserNameA();
            if (!ReadInto(user, given.get())) {
                sca_agent::ReportFailure("SCA_PelimorAgent::GetUserObj: cannot deserialize user", UserName);
                return 0;
            }
            user->SetUserId(id);
            FollowName(users, id, oldName, user->GetUserNameA(), [user](const char* n) { user->SetUserName(n); });
            return 1;
        });
    });
}

int SCA_PelimorAgent::MoveUserUp(const char* UserName)
{
    // Saved when the user moved; the answer is 1 either way.
    SCA_SppUserList* users = m_userConfig->GetUserList();
    ChangeList(users, [&] { return users->MoveItemUp(UserName); });
    return 1;
}

int SCA_PelimorAgent::MoveUserDown(const char* UserName)
{
    SCA_SppUserList* users = m_userConfig->GetUserList();
    ChangeList(users, [&] { return users->MoveItemDown(UserName); });
    return 1;
}

int SCA_PelimorAgent::DeleteUser(const char* UserName)
{
    SCA_SppUserList* users = m_userConfig->GetUserList();
    return ChangeRecord(users, UserName, "SCA_PelimorAgent::DeleteUser: invalid user name", [&](SCA_SppUser*) {
        return KeepsAWayIn(m_userConfig, "SCA_PelimorAgent::DeleteUser", [&] {
            users->DeleteUser(UserName);
            return 1;
        });
    });
}

int SCA_PelimorAgent::DeleteAllUsers()
{
    SCA_SppUserList* users = m_userConfig->GetUserList();
    return ChangeList(users, [&] {
        return KeepsAWayIn(m_userConfig, "SCA_PelimorAgent::DeleteAllUsers", [&] {
            users->ClearAll();
            return 1;
        });
    });
}
