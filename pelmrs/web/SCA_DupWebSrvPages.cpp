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
//   - a form's target that only ever receives the post.
// A page whose get changes something only for some parameters checks the
// link token itself (the rule form adding a rule from a link).
#define kShow GET, TOKEN(NONE)
#define kForm GET | POST, TOKEN(ON_POST)
#define kLink GET, TOKEN(ALWAYS)
#define kPostOnly POST, TOKEN(ON_POST)

// Removal choices made in a report feed the removal task: they need the
// right to run work besides the right to read the report. The server's own
// login and the debug log (which names the server's files and paths) need
// rights of their own beyond the operation that carries them.
const tagSCA_DUP_WEB_CMD kPages[] = {
    {"status", &Srv::ShowStatus, 1, {OP(GetStatusEx), kNoOp}, 0, kShow},
    {"duplicates", &Srv::SearchDuplicates, 1, {OP(AddCommand), OP(StartCommand)}, 0, kForm},
    {"commands", &Srv::GetCommandsXml, 1, {OP(GetCommandStatusList), kNoOp}, 0, kShow},
    {"login", &Srv::Login, 0, {kNoOp, kNoOp}, SCA_PELIMOR_ANYONE, GET | POST, TOKEN(NONE)},
    {"command", &Srv::ShowCommandStatus, 1, {OP(GetCommandStatusFull), kNoOp}, 0, kShow},
    {"command_status", &Srv::GetCommandStatusXml, 1, {OP(GetCommandStatusFull), kNoOp}, 0, kShow},
    {"start_command", &Srv::StartCommand, 1, {OP(StartCommand), kNoOp}, 0, kLink},
    {"stop_command", &Srv::StopCommand, 1, {OP(StopCommand), kNoOp}, 0, kForm},
    {"start_all_commands", &Srv::StartAllCommands, 1, {OP(StartCommand), kNoOp}, 0, kForm},
    {"stop_all_commands", &Srv::StopAllCommands, 1, {OP(StopAllTasks), kNoOp}, 0, kForm},
    {"command_errors", &Srv::ShowCommandErrors, 1, {OP(GetCommandErrorsObj), kNoOp}, 0, kShow},
    {"save_command_errors", &Srv::SaveCommandErrors, 1, {OP(GetCommandErrorsObj), kNoOp}, 0, kLink},
    {"task", &Srv::ShowTaskStatus, 1, {OP(GetTaskStatusLabels), kNoOp}, 0, kShow},
    {"task_status", &Srv::GetTaskStatusXml, 1, {OP(GetTaskStatusLabels), kNoOp}, 0, kShow},
    {"stop_task", &Srv::StopTask, 1, {OP(StopTask), kNoOp}, 0, kForm},
    {"task_errors", &Srv::ShowTaskErrors, 1, {OP(GetTaskStatusLabels), kNoOp}, 0, kShow},
    {"save_task_errors", &Srv::SaveTaskErrors, 1, {OP(GetTaskStatusLabels), kNoOp}, 0, kLink},
    {"command_results", &Srv::CommandResults, 1, {OP(GetCommandReportObj), kNoOp}, 0, kForm},
    {"report_details", &Srv::ReportDetails, 1, {OP(GetReportInfoObj), kNoOp}, 0, kForm},
    {"save_report", &Srv::SaveReport, 1, {OP(GetReportObj), OP(AddReportObj)}, 0, kForm},
    {"add_command", &Srv::AddCommand, 1, {OP(AddCommand), kNoOp}, 0, kForm},
    {"edit_command", &Srv::EditCommand, 1, {OP(SetCommandObj), kNoOp}, 0, kForm},
    {"edit_command_options", &Srv::EditCommandOptions, 1, {OP(SetCommandObj), kNoOp}, 0, kForm},
    {"command_add_dir", &Srv::CommandAddDir, 1, {OP(SetCommandObj), kNoOp}, 0, kForm},
    {"command_edit_dir", &Srv::CommandEditDir, 1, {OP(SetCommandObj), kNoOp}, 0, kForm},
    {"command_delete_dir", &Srv::CommandDeleteDir, 1, {OP(SetCommandObj), kNoOp}, 0, kForm},
    {"command_delete_dirs", &Srv::CommandDeleteDirs, 1, {OP(SetCommandObj), kNoOp}, 0, kForm},
    {"command_edit_exclude_dirs", &Srv::CommandEditExcludeDirs, 1, {OP(SetCommandObj), kNoOp}, 0, kForm},
    {"command_add_exclude_dir", &Srv::CommandAddExcludeDir, 1, {OP(SetCommandObj), kNoOp}, 0, kForm},
    {"command_edit_exclude_dir", &Srv::CommandEditExcludeDir, 1, {OP(SetCommandObj), kNoOp}, 0, kForm},
    {"command_delete_exclude_dir", &Srv::CommandDeleteExcludeDir, 1, {OP(SetCommandObj), kNoOp}, 0, kForm},
    {"command_delete_exclude_dirs", &Srv::CommandDeleteExcludeDirs, 1, {OP(SetCommandObj), kNoOp}, 0, kForm},
    {"rename_command", &Srv::RenameCommand, 1, {OP(RenameCommand), kNoOp}, 0, kForm},
    {"delete_command", &Srv::DeleteCommand, 1, {OP(DeleteCommand), kNoOp}, 0, kForm},
    {"edit_command_rules", &Srv::EditCommandRules, 1, {OP(SetCommandObj), kNoOp}, 0, kForm},
    {"add_command_rule", &Srv::AddCommandRule, 1, {OP(SetCommandObj), kNoOp}, 0, kForm},
    {"edit_command_rule", &Srv::EditCommandRule, 1, {OP(SetCommandObj), kNoOp}, 0, kForm},
    {"delete_command_rule", &Srv::DeleteCommandRule, 1, {OP(SetCommandObj), kNoOp}, 0, kLink},
    {"rule_select_category", &Srv::RuleSelectCategory, 1, {OP(SetCommandObj), kNoOp}, 0, kForm},
    {"plugin_get_categories", &Srv::PluginGetCategories, 0, {kNoOp, kNoOp}, SCA_PELIMOR_ANYONE, kShow},
    {"rule_select_attributes", &Srv::RuleSelectAttributes, 1, {OP(SetCommandObj), kNoOp}, 0, kForm},
    {"rule_select_exif_tag", &Srv::RuleSelectExifTag, 1, {OP(SetCommandObj), kNoOp}, 0, kForm},
    {"edit_command_actions", &Srv::EditCommandActions, 1, {OP(SetCommandObj), kNoOp}, 0, kForm},
    {"add_command_action", &Srv::AddCommandAction, 1, {OP(SetCommandObj), kNoOp}, 0, kForm},
    {"edit_command_action", &Srv::EditCommandAction, 1, {OP(SetCommandObj), kNoOp}, 0, kForm},
    {"delete_command_action", &Srv::DeleteCommandAction, 1, {OP(SetCommandObj), kNoOp}, 0, kForm},
    {"edit_action_rules", &Srv::EditActionRules, 1, {OP(SetCommandObj), kNoOp}, 0, kForm},
    {"add_action_rule", &Srv::AddActionRule, 1, {OP(SetCommandObj), kNoOp}, 0, kForm},
    {"edit_action_rule", &Srv::EditActionRule, 1, {OP(SetCommandObj), kNoOp}, 0, kForm},
    {"delete_action_rule", &Srv::DeleteActionRule, 1, {OP(SetCommandObj), kNoOp}, 0, kLink},
    {"action_rule_select_category", &Srv::ActionRuleSelectCategory, 1, {OP(SetCommandObj), kNoOp}, 0, kForm},
    {"action_rule_select_attributes", &Srv::ActionRuleSelectAttributes, 1, {OP(SetCommandObj), kNoOp}, 0, kForm},
    {"action_rule_select_exif_tag", &Srv::ActionRuleSelectExifTag, 1, {OP(SetCommandObj), kNoOp}, 0, kForm},
    {"periodic_jobs", &Srv::ShowPeriodicJobs, 1, {OP(GetPeriodicJobsObj), kNoOp}, 0, kShow},
    {"get_jobs_status", &Srv::GetJobsStatusXml, 1, {OP(GetPeriodicJobsObj), kNoOp}, 0, kShow},
    {"add_job", &Srv::AddJob, 1, {OP(AddPeriodicJobObj), kNoOp}, 0, kForm},
    {"edit_job", &Srv::EditJob, 1, {OP(SetPeriodicJobObj), kNoOp}, 0, kForm},
    {"enable_job", &Srv::EnableJob, 1, {OP(SetPeriodicJobObj), kNoOp}, 0, kLink},
    {"disable_job", &Srv::DisableJob, 1, {OP(SetPeriodicJobObj), kNoOp}, 0, kLink},
    {"enable_all_jobs", &Srv::EnableAllJobs, 1, {OP(SetPeriodicJobObj), kNoOp}, 0, kLink},
    {"disable_all_jobs", &Srv::DisableAllJobs, 1, {OP(SetPeriodicJobObj), kNoOp}, 0, kLink},
    {"delete_job", &Srv::DeleteJob, 1, {OP(DeletePeriodicJob), kNoOp}, 0, kForm},
    {"delete_all_jobs", &Srv::DeleteAllJobs, 1, {OP(DeleteAllPeriodicJobs), kNoOp}, 0, kForm},
    {"view_reports", &Srv::ViewReports, 1, {OP(GetReportIndexObj), kNoOp}, 0, kForm, "reports"},
    {"view_report", &Srv::ViewReport, 1, {OP(GetReportObj), kNoOp}, 0, kForm},
    {"view_dup_set", &Srv::ViewDupSet, 1, {OP(GetReportObj), kNoOp}, 0, kForm},
    {"set_original_file", &Srv::SetOriginalFile, 1, {OP(GetReportObj), OP(StartCommand)}, 0, kLink},
    {"set_removal_action", &Srv::SetRemovalAction, 1, {OP(GetReportObj), OP(StartCommand)}, 0, kForm},
    {"select_removal_actions", &Srv::SelectRemovalActions, 1, {OP(GetReportObj), OP(StartCommand)}, 0, kForm},
    {"clear_removal_actions", &Srv::ClearRemovalActions, 1, {OP(GetReportObj), OP(StartCommand)}, 0, kLink},
    {"execute_removal_actions", &Srv::ExecuteRemovalActions, 1, {OP(GetReportObj), OP(StartCommand)}, 0, kForm},
    {"delete_report", &Srv::DeleteReport, 1, {OP(DeleteReport), kNoOp}, 0, kForm},
    {"delete_reports", &Srv::DeleteReports, 1, {OP(DeleteReport), kNoOp}, 0, kPostOnly},
    {"analyze_reports", &Srv::AnalyzeReports, 1, {OP(AnalyzeReports), kNoOp}, 0, kPostOnly, "reports"},
    {"backup_configuration", &Srv::BackupConfiguration, 1, {OP(GetUserConfig), kNoOp}, 0, kForm},
    {"restore_configuration", &Srv::RestoreConfiguration, 1, {OP(SetUserConfig), kNoOp}, 0, kForm},
    {"server_options", &Srv::ServerOptions, 1, {OP(SetUserConfig), kNoOp}, 0, kForm},
    {"setup_ports", &Srv::SetupPorts, 1, {OP(SetUserConfig), kNoOp}, 0, kForm},
    {"setup_login", &Srv::SetupLogin, 1, {OP(SetUserConfig), kNoOp}, SCA_PERM_USERS, kForm},
    {"setup_smtp", &Srv::SetupSmtp, 1, {OP(SetupSmtpServer), kNoOp}, 0, kForm},
    {"test_smtp", &Srv::TestSmtp, 1, {OP(TestSmtpServer), kNoOp}, 0, kForm},
    {"setup_odbc", &Srv::SetupOdbc, 1, {OP(SetUserConfig), kNoOp}, 0, kForm},
    {"test_odbc", &Srv::TestOdbc, 1, {OP(GetUserConfig), kNoOp}, 0, kForm},
    {"restart_server", &Srv::RestartServer, 1, {OP(RestartServer), kNoOp}, 0, kForm},
    {"message_console", &Srv::MessageConsole, 1, {OP(GetDebugLog), kNoOp}, SCA_PERM_SERVER, kForm},
    {"save_message_log", &Srv::SaveMessageLog, 1, {OP(GetDebugLog), kNoOp}, SCA_PERM_SERVER, kForm},
    {"clear_message_log", &Srv::ClearMessageLog, 1, {OP(ClearDebugLog), kNoOp}, 0, kForm},
    {"help", &Srv::Help, 1, {kNoOp, kNoOp}, SCA_PELIMOR_ANY_USER, kShow},
    {"settings", &Srv::ShowSettings, 1, {kNoOp, kNoOp}, SCA_PELIMOR_ANY_USER, kShow},
    {"about", &Srv::About, 1, {OP(GetServerInfo), kNoOp}, 0, kShow},
    {"set_oem_info", &Srv::SetOemInfo, 1, {OP(SetProductConfig), kNoOp}, 0, kForm},
    {"wtask", &Srv::ShowWebTask, 1, {OP(GetReportObj), kNoOp}, 0, kShow},
    {"wtask_status", &Srv::GetWebTaskStatus, 0, {kNoOp, kNoOp}, SCA_PELIMOR_ANYONE, kShow},
    // A message that ended one of the session's own form posts.
    {"message", &Srv::ShowMessage, 1, {kNoOp, kNoOp}, SCA_PELIMOR_ANY_USER, kShow},
    // Ends the session of the request; checks the session itself so that
    // a stale cookie still leads back to the root page.
    {"logout", &Srv::Logout, 0, {kNoOp, kNoOp}, SCA_PELIMOR_ANYONE, kShow},
};

#undef OP
#undef TOKEN
#undef kShow
#undef kForm
#undef kLink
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
