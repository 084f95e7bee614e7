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
        {"status", &SCA_DupWebSrv::ShowStatus, 1, {OP(GetStatusEx), kNoOp}, 0, kShow},
        {"duplicates", &SCA_DupWebSrv::SearchDuplicates, 1, {OP(AddCommand), OP(StartCommand)}, 0, kForm},
        {"commands", &SCA_DupWebSrv::GetCommandsXml, 1, {OP(GetCommandStatusList), kNoOp}, 0, kShow},
        {"login", &SCA_DupWebSrv::Login, 0, {kNoOp, kNoOp}, SCA_PELIMOR_ANYONE, GET | POST, TOKEN(NONE)},
        {"command", &SCA_DupWebSrv::ShowCommandStatus, 1, {OP(GetCommandStatusFull), kNoOp}, 0, kShow},
        {"command_status", &SCA_DupWebSrv::GetCommandStatusXml, 1, {OP(GetCommandStatusFull), kNoOp}, 0, kShow},
        {"start_command", &SCA_DupWebSrv::StartCommand, 1, {OP(StartCommand), kNoOp}, 0, kLink},
        {"stop_command", &SCA_DupWebSrv::StopCommand, 1, {OP(StopCommand), kNoOp}, 0, kForm},
        {"start_all_commands", &SCA_DupWebSrv::StartAllCommands, 1, {OP(StartCommand), kNoOp}, 0, kForm},
        {"stop_all_commands", &SCA_DupWebSrv::StopAllCommands, 1, {OP(StopAllTasks), kNoOp}, 0, kForm},
        {"command_errors", &SCA_DupWebSrv::ShowCommandErrors, 1, {OP(GetCommandErrorsObj), kNoOp}, 0, kShow},
        {"save_command_errors", &SCA_DupWebSrv::SaveCommandErrors, 1, {OP(GetCommandErrorsObj), kNoOp}, 0, kLink},
        {"task", &SCA_DupWebSrv::ShowTaskStatus, 1, {OP(GetTaskStatusLabels), kNoOp}, 0, kShow},
        {"task_status", &SCA_DupWebSrv::GetTaskStatusXml, 1, {OP(GetTaskStatusLabels), kNoOp}, 0, kShow},
        {"stop_task", &SCA_DupWebSrv::StopTask, 1, {OP(StopTask), kNoOp}, 0, kForm},
        {"task_errors", &SCA_DupWebSrv::ShowTaskErrors, 1, {OP(GetTaskStatusLabels), kNoOp}, 0, kShow},
        {"save_task_errors", &SCA_DupWebSrv::SaveTaskErrors, 1, {OP(GetTaskStatusLabels), kNoOp}, 0, kLink},
        {"command_results", &SCA_DupWebSrv::CommandResults, 1, {OP(GetCommandReportObj), kNoOp}, 0, kForm},
        {"report_details", &SCA_DupWebSrv::ReportDetails, 1, {OP(GetReportInfoObj), kNoOp}, 0, kForm},
        {"save_report", &SCA_DupWebSrv::SaveReport, 1, {OP(GetReportObj), OP(AddReportObj)}, 0, kForm},
        {"add_command", &SCA_DupWebSrv::AddCommand, 1, {OP(AddCommand), kNoOp}, 0, kForm},
        {"edit_command", &SCA_DupWebSrv::EditCommand, 1, {OP(SetCommandObj), kNoOp}, 0, kForm},
        {"edit_command_options", &SCA_DupWebSrv::EditCommandOptions, 1, {OP(SetCommandObj), kNoOp}, 0, kForm},
        {"command_add_dir", &SCA_DupWebSrv::CommandAddDir, 1, {OP(SetCommandObj), kNoOp}, 0, kForm},
        {"command_edit_dir", &SCA_DupWebSrv::CommandEditDir, 1, {OP(SetCommandObj), kNoOp}, 0, kForm},
        {"command_delete_dir", &SCA_DupWebSrv::CommandDeleteDir, 1, {OP(SetCommandObj), kNoOp}, 0, kForm},
        {"command_delete_dirs", &SCA_DupWebSrv::CommandDeleteDirs, 1, {OP(SetCommandObj), kNoOp}, 0, kForm},
        {"command_edit_exclude_dirs", &SCA_DupWebSrv::CommandEditExcludeDirs, 1, {OP(SetCommandObj), kNoOp}, 0, kForm},
        {"command_add_exclude_dir", &SCA_DupWebSrv::CommandAddExcludeDir, 1, {OP(SetCommandObj), kNoOp}, 0, kForm},
        {"command_edit_exclude_dir", &SCA_DupWebSrv::CommandEditExcludeDir, 1, {OP(SetCommandObj), kNoOp}, 0, kForm},
        {"command_delete_exclude_dir", &SCA_DupWebSrv::CommandDeleteExcludeDir, 1, {OP(SetCommandObj), kNoOp}, 0, kForm},
        {"command_delete_exclude_dirs", &SCA_DupWebSrv::CommandDeleteExcludeDirs, 1, {OP(SetCommandObj), kNoOp}, 0, kForm},
        {"rename_command", &SCA_DupWebSrv::RenameCommand, 1, {OP(RenameCommand), kNoOp}, 0, kForm},
        {"delete_command", &SCA_DupWebSrv::DeleteCommand, 1, {OP(DeleteCommand), kNoOp}, 0, kForm},
        {"edit_command_rules", &SCA_DupWebSrv::EditCommandRules, 1, {OP(SetCommandObj), kNoOp}, 0, kForm},
        {"add_command_rule", &SCA_DupWebSrv::AddCommandRule, 1, {OP(SetCommandObj), kNoOp}, 0, kForm},
        {"edit_command_rule", &SCA_DupWebSrv::EditCommandRule, 1, {OP(SetCommandObj), kNoOp}, 0, kForm},
        {"delete_command_rule", &SCA_DupWebSrv::DeleteCommandRule, 1, {OP(SetCommandObj), kNoOp}, 0, kLink},
        {"rule_select_category", &SCA_DupWebSrv::RuleSelectCategory, 1, {OP(SetCommandObj), kNoOp}, 0, kForm},
        {"plugin_get_categories", &SCA_DupWebSrv::PluginGetCategories, 0, {kNoOp, kNoOp}, SCA_PELIMOR_ANYONE, kShow},
        {"rule_select_attributes", &SCA_DupWebSrv::RuleSelectAttributes, 1, {OP(SetCommandObj), kNoOp}, 0, kForm},
        {"rule_select_exif_tag", &SCA_DupWebSrv::RuleSelectExifTag, 1, {OP(SetCommandObj), kNoOp}, 0, kForm},
        {"edit_command_actions", &SCA_DupWebSrv::EditCommandActions, 1, {OP(SetCommandObj), kNoOp}, 0, kForm},
        {"add_command_action", &SCA_DupWebSrv::AddCommandAction, 1, {OP(SetCommandObj), kNoOp}, 0, kForm},
        {"edit_command_action", &SCA_DupWebSrv::EditCommandAction, 1, {OP(SetCommandObj), kNoOp}, 0, kForm},
        {"delete_command_action", &SCA_DupWebSrv::DeleteCommandAction, 1, {OP(SetCommandObj), kNoOp}, 0, kForm},
        {"edit_action_rules", &SCA_DupWebSrv::EditActionRules, 1, {OP(SetCommandObj), kNoOp}, 0, kForm},
        {"add_action_rule", &SCA_DupWebSrv::AddActionRule, 1, {OP(SetCommandObj), kNoOp}, 0, kForm},
        {"edit_action_rule", &SCA_DupWebSrv::EditActionRule, 1, {OP(SetCommandObj), kNoOp}, 0, kForm},
        {"delete_action_rule", &SCA_DupWebSrv::DeleteActionRule, 1, {OP(SetCommandObj), kNoOp}, 0, kLink},
        {"action_rule_select_category", &SCA_DupWebSrv::ActionRuleSelectCategory, 1, {OP(SetCommandObj), kNoOp}, 0, kForm},
        {"action_rule_select_attributes", &SCA_DupWebSrv::ActionRuleSelectAttributes, 1, {OP(SetCommandObj), kNoOp}, 0, kForm},
        {"action_rule_select_exif_tag", &SCA_DupWebSrv::ActionRuleSelectExifTag, 1, {OP(SetCommandObj), kNoOp}, 0, kForm},
        {"periodic_jobs", &SCA_DupWebSrv::ShowPeriodicJobs, 1, {OP(GetPeriodicJobsObj), kNoOp}, 0, kShow},
        {"get_jobs_status", &SCA_DupWebSrv::GetJobsStatusXml, 1, {OP(GetPeriodicJobsObj), kNoOp}, 0, kShow},
        {"add_job", &SCA_DupWebSrv::AddJob, 1, {OP(AddPeriodicJobObj), kNoOp}, 0, kForm},
        {"edit_job", &SCA_DupWebSrv::EditJob, 1, {OP(SetPeriodicJobObj), kNoOp}, 0, kForm},
        {"enable_job", &SCA_DupWebSrv::EnableJob, 1, {OP(SetPeriodicJobObj), kNoOp}, 0, kLink},
        {"disable_job", &SCA_DupWebSrv::DisableJob, 1, {OP(SetPeriodicJobObj), kNoOp}, 0, kLink},
        {"enable_all_jobs", &SCA_DupWebSrv::EnableAllJobs, 1, {OP(SetPeriodicJobObj), kNoOp}, 0, kLink},
        {"disable_all_jobs", &SCA_DupWebSrv::DisableAllJobs, 1, {OP(SetPeriodicJobObj), kNoOp}, 0, kLink},
        {"delete_job", &SCA_DupWebSrv::DeleteJob, 1, {OP(DeletePeriodicJob), kNoOp}, 0, kForm},
        {"delete_all_jobs", &SCA_DupWebSrv::DeleteAllJobs, 1, {OP(DeleteAllPeriodicJobs), kNoOp}, 0, kForm},
        {"view_reports", &SCA_DupWebSrv::ViewReports, 1, {OP(GetReportIndexObj), kNoOp}, 0, kForm, "reports"},
        {"view_report", &SCA_DupWebSrv::ViewReport, 1, {OP(GetReportObj), kNoOp}, 0, kForm},
        {"view_dup_set", &SCA_DupWebSrv::ViewDupSet, 1, {OP(GetReportObj), kNoOp}, 0, kForm},
        {"set_original_file", &SCA_DupWebSrv::SetOriginalFile, 1, {OP(GetReportObj), OP(StartCommand)}, 0, kLink},
        {"set_removal_action", &SCA_DupWebSrv::SetRemovalAction, 1, {OP(GetReportObj), OP(StartCommand)}, 0, kForm},
        {"select_removal_actions", &SCA_DupWebSrv::SelectRemovalActions, 1, {OP(GetReportObj), OP(StartCommand)}, 0, kForm},
        {"clear_removal_actions", &SCA_DupWebSrv::ClearRemovalActions, 1, {OP(GetReportObj), OP(StartCommand)}, 0, kLink},
        {"execute_removal_actions", &SCA_DupWebSrv::ExecuteRemovalActions, 1, {OP(GetReportObj), OP(StartCommand)}, 0, kForm},
        {"delete_report", &SCA_DupWebSrv::DeleteReport, 1, {OP(DeleteReport), kNoOp}, 0, kForm},
        {"delete_reports", &SCA_DupWebSrv::DeleteReports, 1, {OP(DeleteReport), kNoOp}, 0, kPostOnly},
        {"analyze_reports", &SCA_DupWebSrv::AnalyzeReports, 1, {OP(AnalyzeReports), kNoOp}, 0, kPostOnly, "reports"},
        {"backup_configuration", &SCA_DupWebSrv::BackupConfiguration, 1, {OP(GetUserConfig), kNoOp}, 0, kForm},
        {"restore_configuration", &SCA_DupWebSrv::RestoreConfiguration, 1, {OP(SetUserConfig), kNoOp}, 0, kForm},
        {"server_options", &SCA_DupWebSrv::ServerOptions, 1, {OP(SetUserConfig), kNoOp}, 0, kForm},
        {"setup_ports", &SCA_DupWebSrv::SetupPorts, 1, {OP(SetUserConfig), kNoOp}, 0, kForm},
        {"setup_login", &SCA_DupWebSrv::SetupLogin, 1, {OP(SetUserConfig), kNoOp}, SCA_PERM_USERS, kForm},
        {"setup_smtp", &SCA_DupWebSrv::SetupSmtp, 1, {OP(SetupSmtpServer), kNoOp}, 0, kForm},
        {"test_smtp", &SCA_DupWebSrv::TestSmtp, 1, {OP(TestSmtpServer), kNoOp}, 0, kForm},
        {"setup_odbc", &SCA_DupWebSrv::SetupOdbc, 1, {OP(SetUserConfig), kNoOp}, 0, kForm},
        {"test_odbc", &SCA_DupWebSrv::TestOdbc, 1, {OP(GetUserConfig), kNoOp}, 0, kForm},
        {"restart_server", &SCA_DupWebSrv::RestartServer, 1, {OP(RestartServer), kNoOp}, 0, kForm},
        {"message_console", &SCA_DupWebSrv::MessageConsole, 1, {OP(GetDebugLog), kNoOp}, SCA_PERM_SERVER, kForm},
        {"save_message_log", &SCA_DupWebSrv::SaveMessageLog, 1, {OP(GetDebugLog), kNoOp}, SCA_PERM_SERVER, kForm},
        {"clear_message_log", &SCA_DupWebSrv::ClearMessageLog, 1, {OP(ClearDebugLog), kNoOp}, 0, kForm},
        {"help", &SCA_DupWebSrv::Help, 1, {kNoOp, kNoOp}, SCA_PELIMOR_ANY_USER, kShow},
        {"settings", &SCA_DupWebSrv::ShowSettings, 1, {kNoOp, kNoOp}, SCA_PELIMOR_ANY_USER, kShow},
        {"about", &SCA_DupWebSrv::About, 1, {OP(GetServerInfo), kNoOp}, 0, kShow},
        {"set_oem_info", &SCA_DupWebSrv::SetOemInfo, 1, {OP(SetProductConfig), kNoOp}, 0, kForm},
        {"wtask", &SCA_DupWebSrv::ShowWebTask, 1, {OP(GetReportObj), kNoOp}, 0, kShow},
        {"wtask_status", &SCA_DupWebSrv::GetWebTaskStatus, 0, {kNoOp, kNoOp}, SCA_PELIMOR_ANYONE, kShow},
        // A message that ended one of the session's own form posts.
        {"message", &SCA_DupWebSrv::ShowMessage, 1, {kNoOp, kNoOp}, SCA_PELIMOR_ANY_USER, kShow},
        // Ends the session of the request; checks the session itself so that
        // a stale cookie still leads back to the root page.
        {"logout", &SCA_DupWebSrv::Logout, 0, {kNoOp, kNoOp}, SCA_PELIMOR_ANYONE, kShow},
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
