#include "SCA_PelimorService.h"

#include "SCA_ConfigObj.h"
#include "SCA_ConfigSaver.h"
#include "SCA_DupCommandList.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupReportManager.h"
#include "SCA_DupTask.h"
#include "SCA_DupTaskManager.h"
#include "SCA_PeriodicJobs.h"
#include "SCA_Report.h"
#include "SCA_Sync.h"
#include "tagSCA_DUP_TASK_CMD.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

void SCA_PelimorService::CopyCommand(SCA_DupCommand* c, SCA_PelimorCommandRef* out)
{
    out->id = c->GetId();
    out->name = c->GetName();
    out->lastTaskId = c->GetLastTaskId();
    out->lastReportId = c->GetLastReportId();
    out->dupFiles = c->GetDupFiles();
}

SCA_PelimorService::SCA_PelimorService(SCA_VirtualMutex* configLock, SCA_DupConfigUser* user,
                                       SCA_DupTaskManager* taskManager, SCA_DupReportManager* reports,
                                       SCA_ConfigSaver* saver)
    : m_configLock(configLock), m_user(user), m_taskManager(taskManager), m_reports(reports), m_saver(saver)
{
}

int SCA_PelimorService::FindCommand(SCA_ULONG commandId, SCA_PelimorCommandRef* out)
{
    SCA_MutexLock lock(m_configLock);
    SCA_DupCommand* c = nullptr;
    if (!m_user->GetCommandList()->GetCommand(commandId, &c) || !c)
        return 0;
    CopyCommand(c, out);
    return 1;
}

int SCA_PelimorService::FindCommandByName(const char* name, SCA_PelimorCommandRef* out)
{
    SCA_MutexLock lock(m_configLock);
    SCA_DupCommand* c = nullptr;
    if (!name || !m_user->GetCommandList()->GetCommand(name, &c) || !c)
        return 0;
    CopyCommand(c, out);
    return 1;
}

int SCA_PelimorService::GetTaskStatus(SCA_ULONG taskId, SCA_ULONG* status)
{
    if (taskId == SCA_NONE)
        return 0;
    return m_taskManager->VisitTask(taskId, [&](const SCA_DupTask* t) { *status = t->GetState(); });
}

int SCA_PelimorService::Change(const std::function<int()>& change, const char* failText)
{
    {
        SCA_MutexLock lock(m_configLock);
        if (!change())
            return 0;
    }
    return Save(failText);
}

int SCA_PelimorService::Save(const char* failText)
{
    if (m_saver->Save())
        return 1;
    SCA_REPORT(SCA_LEVEL_ERROR, "%s", failText);
    return 0;
}

int SCA_PelimorService::KeepReplacedConfig(std::string* aside)
{
    aside->clear();
    const char* current = m_user->GetConfigFileName();
    if (!current[0] || access(current, F_OK) != 0)
        return 1;
    if (SCA_ConfigObj::KeepAside(current, 0, aside))
        return 1;
    SCA_REPORT(SCA_LEVEL_ERROR, "Cannot keep a copy of the current configuration %s: %s; nothing is restored.", current,
               std::strerror(errno));
    return 0;
}

int SCA_PelimorService::Ask(SCA_ULONG agentId, SCA_ULONG code, SCA_ULONG argument, SCA_ULONG timeoutMs,
                            const std::function<void(SCA_DupTaskData*)>& prepare, SCA_DupTaskDataRef* out,
                            const Waiter& wait)
{
    SCA_DupTaskDataRef data;
    if (!m_taskManager->GetAgentTaskData(agentId, &data) || !data)
        return 0;
    if (prepare)
        prepare(data.get());
    if (out)
        *out = data;
    if (!m_taskManager->SendCommand(code, argument, data))
        return 0;
    if (!wait)
        return data->WaitForAnswer(timeoutMs);
    return wait(data->GetEvent(), timeoutMs) == SCA_WAIT_OK && data->GetResult() == 1;
}

int SCA_PelimorService::AddCommand(const char* name, SCA_ULONG* newId)
{
    if (!name || !*name) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Invalid command name - %s", name ? name : "");
        return 0;
    }
    SCA_ULONG id = SCA_NONE;
    int ok = Change(
        [&] {
            SCA_DupCommandList* list = m_user->GetCommandList();
            if (list->IsCommandExists(name)) {
                SCA_REPORT(SCA_LEVEL_ERROR, "Duplicate command name - %s", name);
                return 0;
            }
            SCA_DupCommand command(m_user);
            command.SetName(name);
            return list->AddCommand(&command, &id);
        },
        "Error saving user configuration file.");
    if (!ok)
        return 0;
    SCA_REPORT(SCA_LEVEL_INFO, "%s - add command", name);
    *newId = id;
    return 1;
}

int SCA_PelimorService::RenameCommand(SCA_ULONG commandId, const char* newName)
{
    int ok = Change(
        [&] {
            if (m_user->GetCommandList()->RenameCommand(commandId, newName))
                return 1;
            SCA_REPORT(SCA_LEVEL_ERROR, "Invalid command ID - " SCA_FMT_UL, commandId);
            return 0;
        },
        "Cannot save user configuration file.");
    if (!ok)
        return 0;
    SCA_REPORT(SCA_LEVEL_INFO, "Rename command " SCA_FMT_UL " to - %s", commandId, newName);
    return 1;
}

int SCA_PelimorService::DeleteCommand(SCA_ULONG commandId, SCA_ULONG agentId, const Waiter& wait)
{
    SCA_PelimorCommandRef cmd;
    if (!FindCommand(commandId, &cmd)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Invalid command ID - " SCA_FMT_UL, commandId);
        return 0;
    }
    SCA_ULONG status = 0;
    if (GetTaskStatus(cmd.lastTaskId, &status)) {
        if (status == SCA_STATUS_RUNNING || status == SCA_STATUS_PAUSED) {
            SCA_REPORT(SCA_LEVEL_ERROR, "Cannot delete active command - %s", cmd.name.c_str());
            return 0;
        }
        if (!Ask(agentId, SCA_DUP_CMD_DELETE_TASK, cmd.lastTaskId, SCA_DUP_TASK_WAIT_SHORT, {}, nullptr, wait)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "Cannot Delete Task - %ld", static_cast<long>(cmd.lastTaskId));
            return 0;
        }
    }
    // Found again by its id: it may have changed or gone during the wait,
    // and a command that started a new task meanwhile is not deleted.
    return Change(
        [&] {
            SCA_DupCommand* c = nullptr;
            if (!m_user->GetCommandList()->GetCommand(commandId, &c) || !c) {
                SCA_REPORT(SCA_LEVEL_ERROR, "Invalid command ID - " SCA_FMT_UL, commandId);
                return 0;
            }
            if (c->GetLastTaskId() != cmd.lastTaskId) {
                SCA_REPORT(SCA_LEVEL_ERROR, "Cannot delete active command - %s", cmd.name.c_str());
                return 0;
            }
            SCA_REPORT(SCA_LEVEL_INFO, "%s - delete command", cmd.name.c_str());
            if (!m_user->GetCommandList()->DeleteCommand(commandId)) {
                SCA_REPORT(SCA_LEVEL_ERROR, "Invalid command ID - " SCA_FMT_UL, commandId);
                return 0;
            }
            return 1;
        },
        "Cannot save product configuration file.");
}

int SCA_PelimorService::StartCommand(SCA_ULONG commandId, SCA_ULONG startMode, SCA_ULONG debugLevel, SCA_ULONG agentId,
                                     SCA_ULONG* taskId, const Waiter& wait)
{
    SCA_PelimorCommandRef cmd;
    if (!FindCommand(commandId, &cmd)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Invalid command ID - " SCA_FMT_UL, commandId);
        return 0;
    }
    SCA_DupTaskDataRef data;
    auto prepare = [&](SCA_DupTaskData* d) {
        d->SetStartMode(startMode);
        d->SetDebugLevel(debugLevel);
    };
    if (!Ask(agentId, SCA_DUP_CMD_START_SCAN, commandId, SCA_DUP_TASK_WAIT_LONG, prepare, &data, wait)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot start command - %s", cmd.name.c_str());
        return 0;
    }
    *taskId = data->GetTaskId();
    SCA_REPORT(SCA_LEVEL_INFO, "%s - Start Command (TaskId=" SCA_FMT_UL ")", cmd.name.c_str(), *taskId);
    return 1;
}

int SCA_PelimorService::StopAllTasks(SCA_ULONG debugLevel, const Waiter& wait)
{
    if (!Ask(
            0, SCA_DUP_CMD_STOP_ALL, SCA_NONE, SCA_DUP_TASK_WAIT_SHORT,
            [&](SCA_DupTaskData* d) { d->SetDebugLevel(debugLevel); }, nullptr, wait)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::StopAllTasks: Cannot Stop Running Tasks");
        return 0;
    }
    return 1;
}

int SCA_PelimorService::DeletePeriodicJob(SCA_ULONG jobId)
{
    return Change(
        [&] {
            SCA_PeriodicJobs* jobs = m_user->GetPeriodicJobs();
            auto* item = jobs->GetListItem(jobId);
            if (!item || !item->element) {
                SCA_REPORT(SCA_LEVEL_ERROR,
                           "SCA_PelimorAgent::DeletePeriodicJob: invalid periodic job ID - " SCA_FMT_UL, jobId);
                return 0;
            }
            jobs->DeleteJob(jobId);
            return 1;
        },
        "Error saving user configuration file.");
}

int SCA_PelimorService::DeleteAllPeriodicJobs()
{
    return Change(
        [&] {
            m_user->GetPeriodicJobs()->ClearAll();
            return 1;
        },
        "Error saving user configuration file.");
}

int SCA_PelimorService::DeleteReport(SCA_ULONG reportsMode, SCA_ULONG reportId)
{
    if (!m_reports->IsReportExists(reportsMode, reportId)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::DeleteReport: invalid report ID - " SCA_FMT_UL, reportId);
        return 0;
    }
    if (!m_reports->DeleteReport(reportsMode, reportId, 1))
        return 0;
    if (reportsMode == 0)
        ForgetLastReports({reportId});
    return 1;
}

int SCA_PelimorService::ForgetLastReports(const std::set<SCA_ULONG>& reportIds)
{
    int changed = 0;
    {
        SCA_MutexLock lock(m_configLock);
        SCA_DupCommandList* list = m_user->GetCommandList();
        for (SCA_ListItem<SCA_DupCommand*>& item : *list) {
            SCA_DupCommand* c = item.element;
            if (c && c->GetLastReportId() != SCA_NONE && reportIds.count(c->GetLastReportId())) {
                c->SetLastReportId(SCA_NONE);
                m_saver->Changed(c);
                changed = 1;
            }
        }
    }
    return changed ? Save("Error saving user configuration file.") : 1;
}
