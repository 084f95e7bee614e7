// The page table: every page of the web interface, in registration order,
// with its handler, whether it needs a session, and the control-port
// operations whose rights it needs (see tagSCA_DUP_WEB_CMD). A page that
// changes something needs the right of the operation that makes the same
// change on the control port; a page that only shows needs what the
// matching read operation needs. The status feeds the pages poll need the
// session of the page that polls them.
#include "SCA_DupWebSrv.h"

#include "SCA_Owner.h"

#include <cstring>

namespace {

#define OP(name) SCA_PELIMOR_OP_##name
constexpr SCA_ULONG kNoOp = SCA_DUP_WEB_NO_OP;
#define TOKEN(when) SCA_DUP_WEB_TOKEN_##when
constexpr SCA_ULONG GET = SCA_DUP_WEB_GET;
constexpr SCA_ULONG POST = SCA_DUP_WEB_POST;
using Srv = SCA_DupWebSrv;

// The methods and token of the kinds of page:
//   - a page that only shows (and the feeds it polls): a get, no token;
//   - a form page: shows on a get, changes on a post that carries the token
//     (a confirmation page is one: the get asks, the post acts);
//   - a link that changes something: a get whose query carries the token;
//   - a page that acts on a link or a posted form alike (a download it
//     writes, a connection test): the token on either;
//   - a form's target that only ever receives the post.
// A page whose get changes something only for some parameters checks the
// link token itself (the rule form adding a rule from a link).
#define kShow .methods = GET, .token = TOKEN(NONE)
#define kForm .methods = GET | POST, .token = TOKEN(ON_POST)
#define kLink .methods = GET, .token = TOKEN(ALWAYS)
#define kAct .methods = GET | POST, .token = TOKEN(ALWAYS)
#define kPostOnly .methods = POST, .token = TOKEN(ON_POST)

// Removal choices made in a report feed the removal task: they need the
// right to run work besides the right to read the report. The server's own
// login and the debug log (which names the server's files and paths) need
// rights of their own beyond the operation that carries them.
// clang-format off
const tagSCA_DUP_WEB_CMD kPages[] = {
    {.name = "status", .handler = &Srv::ShowStatus, .needsSession = 1,
     .ops = {OP(GetStatusEx), kNoOp}, kShow},
    {.name = "duplicates", .handler = &Srv::SearchDuplicates, .needsSession = 1,
     .ops = {OP(AddCommand), OP(StartCommand)}, kForm},
    {.name = "commands", .handler = &Srv::GetCommandsXml, .needsSession = 1,
     .ops = {OP(GetCommandStatusList), kNoOp}, kShow},
    {.name = "login", .handler = &Srv::Login, .needsSession = 0,
     .ops = {kNoOp, kNoOp}, .access = SCA_PELIMOR_ANYONE, .methods = GET | POST, .token = TOKEN(NONE)},
    {.name = "command", .handler = &Srv::ShowCommandStatus, .needsSession = 1,
     .ops = {OP(GetCommandStatusFull), kNoOp}, kShow},
    {.name = "command_status", .handler = &Srv::GetCommandStatusXml, .needsSession = 1,
     .ops = {OP(GetCommandStatusFull), kNoOp}, kShow},
    {.name = "start_command", .handler = &Srv::StartCommand, .needsSession = 1,
     .ops = {OP(StartCommand), kNoOp}, kLink},
    {.name = "stop_command", .handler = &Srv::StopCommand, .needsSession = 1,
     .ops = {OP(StopCommand), kNoOp}, kForm},
    {.name = "start_all_commands", .handler = &Srv::StartAllCommands, .needsSession = 1,
     .ops = {OP(StartCommand), kNoOp}, kForm},
    {.name = "stop_all_commands", .handler = &Srv::StopAllCommands, .needsSession = 1,
     .ops = {OP(StopAllTasks), kNoOp}, kForm},
    {.name = "command_errors", .handler = &Srv::ShowCommandErrors, .needsSession = 1,
     .ops = {OP(GetCommandErrorsObj), kNoOp}, kShow},
    {.name = "save_command_errors", .handler = &Srv::SaveCommandErrors, .needsSession = 1,
     .ops = {OP(GetCommandErrorsObj), kNoOp}, kLink},
    {.name = "task", .handler = &Srv::ShowTaskStatus, .needsSession = 1,
     .ops = {OP(GetTaskStatusLabels), kNoOp}, kShow},
    {.name = "task_status", .handler = &Srv::GetTaskStatusXml, .needsSession = 1,
     .ops = {OP(GetTaskStatusLabels), kNoOp}, kShow},
    {.name = "stop_task", .handler = &Srv::StopTask, .needsSession = 1,
     .ops = {OP(StopTask), kNoOp}, kForm},
    {.name = "task_errors", .handler = &Srv::ShowTaskErrors, .needsSession = 1,
     .ops = {OP(GetTaskStatusLabels), kNoOp}, kShow},
    {.name = "save_task_errors", .handler = &Srv::SaveTaskErrors, .needsSession = 1,
     .ops = {OP(GetTaskStatusLabels), kNoOp}, kLink},
    {.name = "command_results", .handler = &Srv::CommandResults, .needsSession = 1,
     .ops = {OP(GetCommandReportObj), kNoOp}, kForm},
    {.name = "report_details", .handler = &Srv::ReportDetails, .needsSession = 1,
     .ops = {OP(GetReportInfoObj), kNoOp}, kForm},
    {.name = "save_report", .handler = &Srv::SaveReport, .needsSession = 1,
     .ops = {OP(GetReportObj), OP(AddReportObj)}, kForm},
    {.name = "add_command", .handler = &Srv::AddCommand, .needsSession = 1,
     .ops = {OP(AddCommand), kNoOp}, kForm},
    {.name = "edit_command", .handler = &Srv::EditCommand, .needsSession = 1,
     .ops = {OP(SetCommandObj), kNoOp}, kForm},
    {.name = "edit_command_options", .handler = &Srv::EditCommandOptions, .needsSession = 1,
     .ops = {OP(SetCommandObj), kNoOp}, kForm},
    {.name = "command_add_dir", .handler = &Srv::CommandAddDir, .needsSession = 1,
     .ops = {OP(SetCommandObj), kNoOp}, kForm},
    {.name = "command_edit_dir", .handler = &Srv::CommandEditDir, .needsSession = 1,
     .ops = {OP(SetCommandObj), kNoOp}, kForm},
    {.name = "command_delete_dir", .handler = &Srv::CommandDeleteDir, .needsSession = 1,
     .ops = {OP(SetCommandObj), kNoOp}, kForm},
    {.name = "command_delete_dirs", .handler = &Srv::CommandDeleteDirs, .needsSession = 1,
     .ops = {OP(SetCommandObj), kNoOp}, kForm},
    {.name = "command_edit_exclude_dirs", .handler = &Srv::CommandEditExcludeDirs, .needsSession = 1,
     .ops = {OP(SetCommandObj), kNoOp}, kForm},
    {.name = "command_add_exclude_dir", .handler = &Srv::CommandAddExcludeDir, .needsSession = 1,
     .ops = {OP(SetCommandObj), kNoOp}, kForm},
    {.name = "command_edit_exclude_dir", .handler = &Srv::CommandEditExcludeDir, .needsSession = 1,
     .ops = {OP(SetCommandObj), kNoOp}, kForm},
    {.name = "command_delete_exclude_dir", .handler = &Srv::CommandDeleteExcludeDir, .needsSession = 1,
     .ops = {OP(SetCommandObj), kNoOp}, kForm},
    {.name = "command_delete_exclude_dirs", .handler = &Srv::CommandDeleteExcludeDirs, .needsSession = 1,
     .ops = {OP(SetCommandObj), kNoOp}, kForm},
    {.name = "rename_command", .handler = &Srv::RenameCommand, .needsSession = 1,
     .ops = {OP(RenameCommand), kNoOp}, kForm},
    {.name = "delete_command", .handler = &Srv::DeleteCommand, .needsSession = 1,
     .ops = {OP(DeleteCommand), kNoOp}, kForm},
    {.name = "edit_command_rules", .handler = &Srv::EditCommandRules, .needsSession = 1,
     .ops = {OP(SetCommandObj), kNoOp}, kForm},
    {.name = "add_command_rule", .handler = &Srv::AddCommandRule, .needsSession = 1,
     .ops = {OP(SetCommandObj), kNoOp}, kForm},
    {.name = "edit_command_rule", .handler = &Srv::EditCommandRule, .needsSession = 1,
     .ops = {OP(SetCommandObj), kNoOp}, kForm},
    {.name = "delete_command_rule", .handler = &Srv::DeleteCommandRule, .needsSession = 1,
     .ops = {OP(SetCommandObj), kNoOp}, kLink},
    {.name = "rule_select_category", .handler = &Srv::RuleSelectCategory, .needsSession = 1,
     .ops = {OP(SetCommandObj), kNoOp}, kForm},
    {.name = "plugin_get_categories", .handler = &Srv::PluginGetCategories, .needsSession = 0,
     .ops = {kNoOp, kNoOp}, .access = SCA_PELIMOR_ANYONE, kShow},
    {.name = "rule_select_attributes", .handler = &Srv::RuleSelectAttributes, .needsSession = 1,
     .ops = {OP(SetCommandObj), kNoOp}, kForm},
    {.name = "rule_select_exif_tag", .handler = &Srv::RuleSelectExifTag, .needsSession = 1,
     .ops = {OP(SetCommandObj), kNoOp}, kForm},
    {.name = "edit_command_actions", .handler = &Srv::EditCommandActions, .needsSession = 1,
     .ops = {OP(SetCommandObj), kNoOp}, kForm},
    {.name = "add_command_action", .handler = &Srv::AddCommandAction, .needsSession = 1,
     .ops = {OP(SetCommandObj), kNoOp}, kForm},
    {.name = "edit_command_action", .handler = &Srv::EditCommandAction, .needsSession = 1,
     .ops = {OP(SetCommandObj), kNoOp}, kForm},
    {.name = "delete_command_action", .handler = &Srv::DeleteCommandAction, .needsSession = 1,
     .ops = {OP(SetCommandObj), kNoOp}, kForm},
    {.name = "edit_action_rules", .handler = &Srv::EditActionRules, .needsSession = 1,
     .ops = {OP(SetCommandObj), kNoOp}, kForm},
    {.name = "add_action_rule", .handler = &Srv::AddActionRule, .needsSession = 1,
     .ops = {OP(SetCommandObj), kNoOp}, kForm},
    {.name = "edit_action_rule", .handler = &Srv::EditActionRule, .needsSession = 1,
     .ops = {OP(SetCommandObj), kNoOp}, kForm},
    {.name = "delete_action_rule", .handler = &Srv::DeleteActionRule, .needsSession = 1,
     .ops = {OP(SetCommandObj), kNoOp}, kLink},
    {.name = "action_rule_select_category", .handler = &Srv::ActionRuleSelectCategory, .needsSession = 1,
     .ops = {OP(SetCommandObj), kNoOp}, kForm},
    {.name = "action_rule_select_attributes", .handler = &Srv::ActionRuleSelectAttributes, .needsSession = 1,
     .ops = {OP(SetCommandObj), kNoOp}, kForm},
    {.name = "action_rule_select_exif_tag", .handler = &Srv::ActionRuleSelectExifTag, .needsSession = 1,
     .ops = {OP(SetCommandObj), kNoOp}, kForm},
    {.name = "periodic_jobs", .handler = &Srv::ShowPeriodicJobs, .needsSession = 1,
     .ops = {OP(GetPeriodicJobsObj), kNoOp}, kShow},
    {.name = "get_jobs_status", .handler = &Srv::GetJobsStatusXml, .needsSession = 1,
     .ops = {OP(GetPeriodicJobsObj), kNoOp}, kShow},
    {.name = "add_job", .handler = &Srv::AddJob, .needsSession = 1,
     .ops = {OP(AddPeriodicJobObj), kNoOp}, kForm},
    {.name = "edit_job", .handler = &Srv::EditJob, .needsSession = 1,
     .ops = {OP(SetPeriodicJobObj), kNoOp}, kForm},
    {.name = "enable_job", .handler = &Srv::EnableJob, .needsSession = 1,
     .ops = {OP(SetPeriodicJobObj), kNoOp}, kLink},
    {.name = "disable_job", .handler = &Srv::DisableJob, .needsSession = 1,
     .ops = {OP(SetPeriodicJobObj), kNoOp}, kLink},
    {.name = "enable_all_jobs", .handler = &Srv::EnableAllJobs, .needsSession = 1,
     .ops = {OP(SetPeriodicJobObj), kNoOp}, kLink},
    {.name = "disable_all_jobs", .handler = &Srv::DisableAllJobs, .needsSession = 1,
     .ops = {OP(SetPeriodicJobObj), kNoOp}, kLink},
    {.name = "delete_job", .handler = &Srv::DeleteJob, .needsSession = 1,
     .ops = {OP(DeletePeriodicJob), kNoOp}, kForm},
    {.name = "delete_all_jobs", .handler = &Srv::DeleteAllJobs, .needsSession = 1,
     .ops = {OP(DeleteAllPeriodicJobs), kNoOp}, kForm},
    {.name = "view_reports", .handler = &Srv::ViewReports, .needsSession = 1,
     .ops = {OP(GetReportIndexObj), kNoOp}, kForm, .tokenScope = "reports"},
    {.name = "view_report", .handler = &Srv::ViewReport, .needsSession = 1,
     .ops = {OP(GetReportObj), kNoOp}, kForm},
    {.name = "view_dup_set", .handler = &Srv::ViewDupSet, .needsSession = 1,
     .ops = {OP(GetReportObj), kNoOp}, kShow},
    {.name = "set_original_file", .handler = &Srv::SetOriginalFile, .needsSession = 1,
     .ops = {OP(GetReportObj), OP(StartCommand)}, kLink},
    {.name = "set_removal_action", .handler = &Srv::SetRemovalAction, .needsSession = 1,
     .ops = {OP(GetReportObj), OP(StartCommand)}, kForm},
    {.name = "select_removal_actions", .handler = &Srv::SelectRemovalActions, .needsSession = 1,
     .ops = {OP(GetReportObj), OP(StartCommand)}, kForm},
    {.name = "clear_removal_actions", .handler = &Srv::ClearRemovalActions, .needsSession = 1,
     .ops = {OP(GetReportObj), OP(StartCommand)}, kLink},
    {.name = "execute_removal_actions", .handler = &Srv::ExecuteRemovalActions, .needsSession = 1,
     .ops = {OP(GetReportObj), OP(StartCommand)}, kForm},
    {.name = "delete_report", .handler = &Srv::DeleteReport, .needsSession = 1,
     .ops = {OP(DeleteReport), kNoOp}, kForm},
    {.name = "delete_reports", .handler = &Srv::DeleteReports, .needsSession = 1,
     .ops = {OP(DeleteReport), kNoOp}, kPostOnly},
    {.name = "analyze_reports", .handler = &Srv::AnalyzeReports, .needsSession = 1,
     .ops = {OP(AnalyzeReports), kNoOp}, kPostOnly, .tokenScope = "reports"},
    {.name = "backup_configuration", .handler = &Srv::BackupConfiguration, .needsSession = 1,
     .ops = {OP(GetUserConfig), kNoOp}, kAct},
    {.name = "restore_configuration", .handler = &Srv::RestoreConfiguration, .needsSession = 1,
     .ops = {OP(SetUserConfig), kNoOp}, kForm},
    {.name = "server_options", .handler = &Srv::ServerOptions, .needsSession = 1,
     .ops = {OP(SetUserConfig), kNoOp}, kForm},
    {.name = "setup_ports", .handler = &Srv::SetupPorts, .needsSession = 1,
     .ops = {OP(SetUserConfig), kNoOp}, kForm},
    {.name = "setup_login", .handler = &Srv::SetupLogin, .needsSession = 1,
     .ops = {OP(SetUserConfig), kNoOp}, .access = SCA_PERM_USERS, kForm},
    {.name = "setup_smtp", .handler = &Srv::SetupSmtp, .needsSession = 1,
     .ops = {OP(SetupSmtpServer), kNoOp}, kForm},
    {.name = "test_smtp", .handler = &Srv::TestSmtp, .needsSession = 1,
     .ops = {OP(TestSmtpServer), kNoOp}, kAct},
    {.name = "setup_odbc", .handler = &Srv::SetupOdbc, .needsSession = 1,
     .ops = {OP(SetUserConfig), kNoOp}, kForm},
    {.name = "test_odbc", .handler = &Srv::TestOdbc, .needsSession = 1,
     .ops = {OP(GetUserConfig), kNoOp}, kAct},
    {.name = "restart_server", .handler = &Srv::RestartServer, .needsSession = 1,
     .ops = {OP(RestartServer), kNoOp}, kForm},
    {.name = "message_console", .handler = &Srv::MessageConsole, .needsSession = 1,
     .ops = {OP(GetDebugLog), kNoOp}, .access = SCA_PERM_SERVER, kForm},
    {.name = "save_message_log", .handler = &Srv::SaveMessageLog, .needsSession = 1,
     .ops = {OP(GetDebugLog), kNoOp}, .access = SCA_PERM_SERVER, kAct},
    {.name = "clear_message_log", .handler = &Srv::ClearMessageLog, .needsSession = 1,
     .ops = {OP(ClearDebugLog), kNoOp}, kAct},
    {.name = "help", .handler = &Srv::Help, .needsSession = 1,
     .ops = {kNoOp, kNoOp}, .access = SCA_PELIMOR_ANY_USER, kShow},
    {.name = "settings", .handler = &Srv::ShowSettings, .needsSession = 1,
     .ops = {kNoOp, kNoOp}, .access = SCA_PELIMOR_ANY_USER, kShow},
    {.name = "about", .handler = &Srv::About, .needsSession = 1,
     .ops = {OP(GetServerInfo), kNoOp}, kShow},
    {.name = "set_oem_info", .handler = &Srv::SetOemInfo, .needsSession = 1,
     .ops = {OP(SetProductConfig), kNoOp}, kForm},
    {.name = "wtask", .handler = &Srv::ShowWebTask, .needsSession = 1,
     .ops = {OP(GetReportObj), kNoOp}, kShow},
    {.name = "wtask_status", .handler = &Srv::GetWebTaskStatus, .needsSession = 1,
     .ops = {OP(GetReportObj), kNoOp}, kShow},
    // A message that ended one of the session's own form posts.
    {.name = "message", .handler = &Srv::ShowMessage, .needsSession = 1,
     .ops = {kNoOp, kNoOp}, .access = SCA_PELIMOR_ANY_USER, kShow},
    // Ends the session of the request; checks the session itself so that
    // a stale cookie still leads back to the root page.
    {.name = "logout", .handler = &Srv::Logout, .needsSession = 0,
     .ops = {kNoOp, kNoOp}, .access = SCA_PELIMOR_ANYONE, kShow},
};
// clang-format on

#undef OP
#undef TOKEN
#undef kShow
#undef kForm
#undef kLink
#undef kAct
#undef kPostOnly

} // namespace

const tagSCA_DUP_WEB_CMD* SCA_DupWebSrv::GetPageTable(std::size_t* count)
{
    if (count)
        *count = sizeof(kPages) / sizeof(kPages[0]);
    return kPages;
}

int SCA_DupWebSrv::InitWebCommands()
{
    if (!SCA_GetHostName(m_hostName, sizeof(m_hostName)))
        m_hostName[0] = 0;
    if (!SCA_GetUserName(m_userName, sizeof(m_userName)))
        m_userName[0] = 0;
    m_systemAccount = std::strcmp(m_userName, "SYSTEM") == 0 ? 1 : 0;

    for (const tagSCA_DUP_WEB_CMD& row : kPages)
        if (!AddWebCommand(row))
            return 0;
    return 1;
}
