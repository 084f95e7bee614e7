/*
 * Carries out what a disk space monitor's action asks for: start a command by name, start a
 * default command that is created on first use, or send a mail. Both command paths find an id
 * under the configuration lock, release it and pass the id to StartCommand, which goes through the
 * task manager. The mail path builds its lines here and leaves the sending to the notification
 * thread.
 */
#include "SCA_DupSpaceMonCtrl.h"

#include "SCA_DupCommand.h"
#include "SCA_DupCommandList.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupTaskManager.h"
#include "SCA_Escape.h"
#include "SCA_Report.h"
#include "SCA_SearchRuleFactory.h"
#include "SCA_SearchRuleList.h"
#include "SCA_SearchRuleTime.h"
#include "SCA_StringList.h"

#include <cstdio>
#include <string>
#include <utility>

// A null user gives a null command list, and both execute functions then return 0.
SCA_DupSpaceMonCtrl::SCA_DupSpaceMonCtrl(SPP_Config* config, SCA_DupConfigUser* user, SCA_ConfigObj*,
                                         SCA_Mutex* configLock, SCA_DupTaskManager* taskManager)
    : SCA_SpaceMonCtrl(config, user, user ? user->GetSpaceMonitors() : nullptr), m_configLock(configLock),
      m_taskManager(taskManager), m_user(user), m_commands(user ? user->GetCommandList() : nullptr)
{
    m_status = 1;
}

SCA_DupSpaceMonCtrl::~SCA_DupSpaceMonCtrl()
{
    // The workers call the operations above: stop them while they exist.
    StopAll();
}

int SCA_DupSpaceMonCtrl::StartCommand(SCA_ULONG commandId, const char* name)
{
    SCA_DupTaskManager* tm = m_taskManager;
    SCA_DupTaskDataRef data;
    if (!tm || !tm->GetAgentTaskData(0, &data))
        return 0;
    data->SetStartMode(1);
    data->SetDebugLevel(0);
    if (!tm->StartScanTask(commandId, data)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot Start Command: %s", SCA_ShownName(name).c_str());
        return 0;
    }
    // A successful StartScanTask only hands the task over, so the real outcome is awaited here.
    // Any result other than 1 within m_startWaitMs counts as a failed start. The callers have
    // released the configuration lock by now, so this wait does not block others who need it.
    if (data->WaitForAnswer(m_startWaitMs) != 1) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot Start Command: %s", SCA_ShownName(name).c_str());
        return 0;
    }
    return 1;
}

int SCA_DupSpaceMonCtrl::ExecuteNamedCommand(SCA_SpaceMon*, SCA_SpaceMonAction* action)
{
    if (!action || !m_commands)
        return 0;
    SCA_ULONG id = SCA_NONE;
    {
        // Only the id leaves the locked block. The command pointer must not be used afterwards,
        // because the list may change once the lock is free.
        SCA_MutexLock lock(m_configLock);
        SCA_DupCommand* command = nullptr;
        if (m_commands->GetCommand(action->GetCommandName(), &command) && command)
            id = command->GetId();
    }
    if (id == SCA_NONE) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Invalid command name - %s", SCA_ShownName(action->GetCommandName()).c_str());
        return 0;
    }
    return StartCommand(id, action->GetCommandName());
}

int SCA_DupSpaceMonCtrl::ExecuteDefaultCommand(SCA_SpaceMon* monitor, SCA_SpaceMonAction* action)
{
    if (!monitor || !action || !m_commands)
        return 0;
    // The fixed prefix has 21 characters and the buffer 32 spare bytes, so a path of up to
    // SCA_PATH_SIZE characters is not cut. That matters because the name is the key by which the
    // command is found next time.
    char name[SCA_PATH_SIZE + 32];
    std::snprintf(name, sizeof(name), "Disk Space Monitor - %s", monitor->GetPath());
    SCA_ULONG id = SCA_NONE;
    {
        // Held from the lookup to the end of the creation, so two monitor threads cannot both miss
        // the name and add the command twice.
        SCA_MutexLock lock(m_configLock);
        SCA_DupCommand* existing = nullptr;
        if (m_commands->GetCommand(name, &existing) && existing) {
            // An existing command is started as it stands. The rules and the action's e-mail
            // settings below are applied only when the command is created.
            id = existing->GetId();
        } else {
            SCA_DupCommand command(m_user);
            command.SetName(name);
            char title[SCA_PATH_SIZE + 48];
            std::snprintf(title, sizeof(title), "Disk Space Monitor Report - %s", monitor->GetPath());
            command.SetReportTitle(title);
            // The command is still a local object here, so the early returns up to AddCommand
            // leave the command list unchanged.
            if (!command.AddInputDir(monitor->GetPath()))
                return 0;
            SCA_SearchRuleList* rules = command.GetSearchRules();
            rules->SetRuleLogic(0);
            SCA_SearchRuleFactory factory(m_user, 1);
            for (SCA_ULONG type : {SCA_ULONG{9}, SCA_ULONG{10}}) {
                SCA_SearchRule* rule = nullptr;
                if (!rules->AddRule(&factory, type, &rule, SCA_NONE, SCA_NONE) || !rule)
                    return 0;
                rule->SetOperator(14);
                // Only time rules have a value and units to set; a rule of another class just gets
                // the operator.
                if (auto* timeRule = dynamic_cast<SCA_SearchRuleTime*>(rule)) {
                    timeRule->SetValue1(0);
                    timeRule->SetUnits(0);
                }
            }
            if (action->GetSendEmail()) {
                command.SetSendReport(1);
                command.SetSendReportAddress(action->GetEmailAddress());
                command.SetSendReportFormat(action->GetEmailFormat());
            } else {
                command.SetSendReport(0);
            }
            SCA_ULONG added = SCA_NONE;
            if (!m_commands->AddCommand(&command, &added))
                return 0;
            SCA_DupCommand* made = nullptr;
            // The local command ends with this block, so the listed one is fetched by name to
            // learn its id. The id reported by AddCommand serves only when the listed command has
            // none.
            if (!m_commands->GetCommand(name, &made) || !made) {
                SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupSpaceMonCtrl::ExecuteDefaultCommand: cannot get command - %s",
                           SCA_ShownName(name).c_str());
                return 0;
            }
            id = made->GetId() != SCA_NONE ? made->GetId() : added;
        }
    }
    return StartCommand(id, name);
}

// Takes no configuration lock itself, since SendNotification locks it for its own check. The
// result is that call's result, so 1 may also mean that e-mail is switched off.
int SCA_DupSpaceMonCtrl::SendEmail(SCA_SpaceMon* monitor, SCA_SpaceMonAction* action)
{
    if (!monitor || !action || !m_taskManager)
        return 0;
    char subject[SCA_PATH_SIZE + 64];
    std::snprintf(subject, sizeof(subject), "Pelimor Disk Space Monitor: %s", monitor->GetPath());
    // The mail goes as HTML: each line is a paragraph of its own, its texts
    // escaped, so that the lines never run together and a path is shown as
    // it is.
    static const char* const kUnits[] = {"%", " bytes", " KB", " MB", " GB", " TB"};
    const SCA_ULONG units = action->GetCondUnits();
    char condition[96];
    // Value 10 with unit 0 gives "free disk space below 10%", and with unit 3 "below 10 MB". A
    // unit beyond the table prints the bare number, and any condition type other than above reads
    // as below.
    std::snprintf(condition, sizeof(condition), "free disk space %s " SCA_FMT_UL "%s",
                  action->GetCondType() == SCA_SPACEMON_COND_ABOVE ? "above" : "below", action->GetCondValue(),
                  units < sizeof(kUnits) / sizeof(kUnits[0]) ? kUnits[units] : "");
    char space[128];
    std::snprintf(space, sizeof(space), SCA_FMT_U64 " of " SCA_FMT_U64 " bytes (%.1f%%)", monitor->GetFreeDiskSpace(),
                  monitor->GetTotalDiskSpace(), monitor->GetFreeSpacePercent());
    const std::pair<const char*, std::string> rows[] = {
        {"Path", monitor->GetPath()},
        {"Condition met", condition},
        {"Status", monitor->GetStatusString()},
        {"Free space", space},
    };
    SCA_StringList lines;
    for (const auto& [caption, value] : rows) {
        std::string line = "<p>";
        line += caption;
        line += ": ";
        // Only the value is escaped, because the captions are literals from the table above. A
        // path holding "&" or "<" would otherwise be read as markup.
        SCA_AppendHtmlString(line, value);
        line += "</p>";
        lines.AddString(line.c_str());
    }
    // The lines are local to this function, which works because SendNotification exports them into
    // the alert before it returns. Without options the alert keeps its default ones.
    return m_taskManager->GetActionsCtrl()->SendNotification(action->GetEmailAddress(), subject, nullptr, &lines);
}
