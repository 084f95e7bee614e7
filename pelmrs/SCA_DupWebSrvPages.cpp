// The page table: every page of the web interface, in registration order,
// with its handler and whether it needs a session. A page whose handler is
// still null is registered (so its session rule holds) and answered 404.
#include "SCA_DupWebSrv.h"

#include "SCA_Owner.h"

#include <cstring>

namespace {

// One row of the table in InitWebCommands. Rows are filled by position, so the order of the fields
// is part of the table's format: swapping two fields or inserting one changes what the values in
// each row mean.
struct PageRow {
    // Points at a string literal, which lives as long as the process, so the pointer stays good
    // after InitWebCommands has returned.
    const char* name;
    // The type fixes the signature of a handler: a function that does not convert to it fails to
    // build right at its row.
    SCA_DupWebHandler handler;
    // 1 makes the page need a session, 0 registers it without that need. A row that leaves out
    // this last value still builds and gets 0, so write it out in each row. Login has to be 0,
    // because it is requested before a session exists.
    int needsSession;
};

} // namespace

// Fills in the host and account names first, then hands the table to AddWebCommand row by row. A
// failed name lookup does not change the result; only a refused row makes it 0.
int SCA_DupWebSrv::InitWebCommands()
{
    // The buffer is not relied on after a failed lookup: it is cut to an empty string, so
    // m_hostName can be read as a string either way and registration goes on.
    if (!SCA_GetHostName(m_hostName, sizeof(m_hostName)))
        m_hostName[0] = 0;
    // The same fallback matters at once here, because the strcmp below reads m_userName up to its
    // terminator.
    if (!SCA_GetUserName(m_userName, sizeof(m_userName)))
        m_userName[0] = 0;
    // Exact, case-sensitive match with the name of the Windows local system account: SYSTEM gives
    // 1, while System, or the empty string left by a failed lookup, gives 0.
    m_systemAccount = std::strcmp(m_userName, "SYSTEM") == 0 ? 1 : 0;

    // Static, so the rows are set up once and outlive the call. Adding a page takes one row and a
    // handler. Each name appears once; keep it so, because a request can only mean one handler.
    // Page and handler names do not always match, as with task_status and GetTaskStatusXml, so
    // find a page's handler through its row.
    static const PageRow kPages[] = {
        {"status", &SCA_DupWebSrv::ShowStatus, 1},
        {"duplicates", &SCA_DupWebSrv::SearchDuplicates, 1},
        {"commands", &SCA_DupWebSrv::GetCommandsXml, 0},
        {"login", &SCA_DupWebSrv::Login, 0},
        {"command", &SCA_DupWebSrv::ShowCommandStatus, 1},
        {"command_status", &SCA_DupWebSrv::GetCommandStatusXml, 0},
        {"start_command", &SCA_DupWebSrv::StartCommand, 1},
        {"stop_command", &SCA_DupWebSrv::StopCommand, 1},
        {"start_all_commands", &SCA_DupWebSrv::StartAllCommands, 1},
        {"stop_all_commands", &SCA_DupWebSrv::StopAllCommands, 1},
        {"command_errors", &SCA_DupWebSrv::ShowCommandErrors, 1},
        {"save_command_errors", &SCA_DupWebSrv::SaveCommandErrors, 1},
        {"task", &SCA_DupWebSrv::ShowTaskStatus, 1},
        {"task_status", &SCA_DupWebSrv::GetTaskStatusXml, 0},
        {"stop_task", &SCA_DupWebSrv::StopTask, 1},
        {"task_errors", &SCA_DupWebSrv::ShowTaskErrors, 1},
        {"save_task_errors", &SCA_DupWebSrv::SaveTaskErrors, 1},
        {"command_results", &SCA_DupWebSrv::CommandResults, 1},
        {"report_details", &SCA_DupWebSrv::ReportDetails, 1},
        {"save_report", &SCA_DupWebSrv::SaveReport, 1},
        {"add_command", &SCA_DupWebSrv::AddCommand, 1},
        {"edit_command", &SCA_DupWebSrv::EditCommand, 1},
        {"edit_command_options", &SCA_DupWebSrv::EditCommandOptions, 1},
        {"command_add_dir", &SCA_DupWebSrv::CommandAddDir, 1},
        {"command_edit_dir", &SCA_DupWebSrv::CommandEditDir, 1},
        {"command_delete_dir", &SCA_DupWebSrv::CommandDeleteDir, 1},
        {"command_delete_dirs", &SCA_DupWebSrv::CommandDeleteDirs, 1},
        {"command_edit_exclude_dirs", &SCA_DupWebSrv::CommandEditExcludeDirs, 1},
        {"command_add_exclude_dir", &SCA_DupWebSrv::CommandAddExcludeDir, 1},
        {"command_edit_exclude_dir", &SCA_DupWebSrv::CommandEditExcludeDir, 1},
        {"command_delete_exclude_dir", &SCA_DupWebSrv::CommandDeleteExcludeDir, 1},
        {"command_delete_exclude_dirs", &SCA_DupWebSrv::CommandDeleteExcludeDirs, 1},
        {"rename_command", &SCA_DupWebSrv::RenameCommand, 1},
        {"delete_command", &SCA_DupWebSrv::DeleteCommand, 1},
        {"edit_command_rules", &SCA_DupWebSrv::EditCommandRules, 1},
        {"add_command_rule", &SCA_DupWebSrv::AddCommandRule, 1},
        {"edit_command_rule", &SCA_DupWebSrv::EditCommandRule, 1},
        {"delete_command_rule", &SCA_DupWebSrv::DeleteCommandRule, 1},
        {"rule_select_category", &SCA_DupWebSrv::RuleSelectCategory, 1},
        {"plugin_get_categories", &SCA_DupWebSrv::PluginGetCategories, 0},
        {"rule_select_attributes", &SCA_DupWebSrv::RuleSelectAttributes, 1},
        {"rule_select_exif_tag", &SCA_DupWebSrv::RuleSelectExifTag, 1},
        {"edit_command_actions", &SCA_DupWebSrv::EditCommandActions, 1},
        {"add_command_action", &SCA_DupWebSrv::AddCommandAction, 1},
        {"edit_command_action", &SCA_DupWebSrv::EditCommandAction, 1},
        {"delete_command_action", &SCA_DupWebSrv::DeleteCommandAction, 1},
        {"edit_action_rules", &SCA_DupWebSrv::EditActionRules, 1},
        {"add_action_rule", &SCA_DupWebSrv::AddActionRule, 1},
        {"edit_action_rule", &SCA_DupWebSrv::EditActionRule, 1},
        {"delete_action_rule", &SCA_DupWebSrv::DeleteActionRule, 1},
        {"action_rule_select_category", &SCA_DupWebSrv::ActionRuleSelectCategory, 1},
        {"action_rule_select_attributes", &SCA_DupWebSrv::ActionRuleSelectAttributes, 1},
        {"action_rule_select_exif_tag", &SCA_DupWebSrv::ActionRuleSelectExifTag, 1},
        {"periodic_jobs", &SCA_DupWebSrv::ShowPeriodicJobs, 1},
        {"get_jobs_status", &SCA_DupWebSrv::GetJobsStatusXml, 0},
        {"add_job", &SCA_DupWebSrv::AddJob, 1},
        {"edit_job", &SCA_DupWebSrv::EditJob, 1},
        {"enable_job", &SCA_DupWebSrv::EnableJob, 1},
        {"disable_job", &SCA_DupWebSrv::DisableJob, 1},
        {"enable_all_jobs", &SCA_DupWebSrv::EnableAllJobs, 1},
        {"disable_all_jobs", &SCA_DupWebSrv::DisableAllJobs, 1},
        {"delete_job", &SCA_DupWebSrv::DeleteJob, 1},
        {"delete_all_jobs", &SCA_DupWebSrv::DeleteAllJobs, 1},
        {"view_reports", &SCA_DupWebSrv::ViewReports, 1},
        {"view_report", &SCA_DupWebSrv::ViewReport, 1},
        {"view_dup_set", &SCA_DupWebSrv::ViewDupSet, 1},
        {"set_original_file", &SCA_DupWebSrv::SetOriginalFile, 1},
        {"set_removal_action", &SCA_DupWebSrv::SetRemovalAction, 1},
        {"select_removal_actions", &SCA_DupWebSrv::SelectRemovalActions, 1},
        {"clear_removal_actions", &SCA_DupWebSrv::ClearRemovalActions, 1},
        {"execute_removal_actions", &SCA_DupWebSrv::ExecuteRemovalActions, 1},
        {"delete_report", &SCA_DupWebSrv::DeleteReport, 1},
        {"delete_reports", &SCA_DupWebSrv::DeleteReports, 1},
        {"analyze_reports", &SCA_DupWebSrv::AnalyzeReports, 1},
        {"backup_configuration", &SCA_DupWebSrv::BackupConfiguration, 1},
        {"restore_configuration", &SCA_DupWebSrv::RestoreConfiguration, 1},
        {"server_options", &SCA_DupWebSrv::ServerOptions, 1},
        {"setup_ports", &SCA_DupWebSrv::SetupPorts, 1},
        {"setup_login", &SCA_DupWebSrv::SetupLogin, 1},
        {"setup_smtp", &SCA_DupWebSrv::SetupSmtp, 1},
        {"test_smtp", &SCA_DupWebSrv::TestSmtp, 1},
        {"setup_odbc", &SCA_DupWebSrv::SetupOdbc, 1},
        {"test_odbc", &SCA_DupWebSrv::TestOdbc, 1},
        {"restart_server", &SCA_DupWebSrv::RestartServer, 1},
        {"message_console", &SCA_DupWebSrv::MessageConsole, 1},
        {"save_message_log", &SCA_DupWebSrv::SaveMessageLog, 1},
        {"clear_message_log", &SCA_DupWebSrv::ClearMessageLog, 1},
        {"help", &SCA_DupWebSrv::Help, 1},
        {"settings", &SCA_DupWebSrv::ShowSettings, 1},
        {"about", &SCA_DupWebSrv::About, 1},
        {"set_oem_info", &SCA_DupWebSrv::SetOemInfo, 1},
        {"wtask", &SCA_DupWebSrv::ShowWebTask, 1},
        {"wtask_status", &SCA_DupWebSrv::GetWebTaskStatus, 0},
        {"message", &SCA_DupWebSrv::ShowMessage, 1},
        // Ends the session of the request; checks the session itself so that
        // a stale cookie still leads back to the root page.
        {"logout", &SCA_DupWebSrv::Logout, 0},
    };
    // The loop takes its length from the array, so there is no count to keep in step. It stops at
    // the first refused row and does not undo the earlier ones: if login, the fourth row, were
    // refused, status, duplicates and commands would already be registered and the result would be
    // 0.
    for (const PageRow& row : kPages)
        if (!AddWebCommand(row.name, row.handler, row.needsSession))
            return 0;
    // Reached only after AddWebCommand has accepted each row, so 1 means the whole table is
    // registered.
    return 1;
}
