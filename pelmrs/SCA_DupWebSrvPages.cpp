// The page table: every page of the web interface, in registration order,
// with its handler and whether it needs a session. A page whose handler is
// still null is registered (so its session rule holds) and answered 404.
#include "SCA_DupWebSrv.h"

#include "SCA_Owner.h"

#include <cstring>

namespace {

struct PageRow {
    const char* name;
    SCA_DupWebHandler handler;
    int needsSession;
};

} // namespace

int SCA_DupWebSrv::InitWebCommands()
{
    if (!SCA_GetHostName(m_hostName, sizeof(m_hostName)))
        m_hostName[0] = 0;
    if (!SCA_GetUserName(m_userName, sizeof(m_userName)))
        m_userName[0] = 0;
    m_systemAccount = std::strcmp(m_userName, "SYSTEM") == 0 ? 1 : 0;

    static const PageRow kPages[] = {
        {"status", &SCA_DupWebSrv::ShowStatus, 1},
        {"duplicates", nullptr, 1},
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
        {"command_results", nullptr, 1},
        {"report_details", nullptr, 1},
        {"save_report", nullptr, 1},
        {"add_command", nullptr, 1},
        {"edit_command", nullptr, 1},
        {"edit_command_options", nullptr, 1},
        {"command_add_dir", nullptr, 1},
        {"command_edit_dir", nullptr, 1},
        {"command_delete_dir", nullptr, 1},
        {"command_delete_dirs", nullptr, 1},
        {"command_edit_exclude_dirs", nullptr, 1},
        {"command_add_exclude_dir", nullptr, 1},
        {"command_edit_exclude_dir", nullptr, 1},
        {"command_delete_exclude_dir", nullptr, 1},
        {"command_delete_exclude_dirs", nullptr, 1},
        {"rename_command", nullptr, 1},
        {"delete_command", nullptr, 1},
        {"edit_command_rules", nullptr, 1},
        {"add_command_rule", nullptr, 1},
        {"edit_command_rule", nullptr, 1},
        {"delete_command_rule", nullptr, 1},
        {"rule_select_category", nullptr, 1},
        {"plugin_get_categories", nullptr, 0},
        {"rule_select_attributes", nullptr, 1},
        {"rule_select_exif_tag", nullptr, 1},
        {"edit_command_actions", nullptr, 1},
        {"add_command_action", nullptr, 1},
        {"edit_command_action", nullptr, 1},
        {"delete_command_action", nullptr, 1},
        {"edit_action_rules", nullptr, 1},
        {"add_action_rule", nullptr, 1},
        {"edit_action_rule", nullptr, 1},
        {"delete_action_rule", nullptr, 1},
        {"action_rule_select_category", nullptr, 1},
        {"action_rule_select_attributes", nullptr, 1},
        {"action_rule_select_exif_tag", nullptr, 1},
        {"periodic_jobs", nullptr, 1},
        {"get_jobs_status", nullptr, 0},
        {"add_job", nullptr, 1},
        {"edit_job", nullptr, 1},
        {"enable_job", nullptr, 1},
        {"disable_job", nullptr, 1},
        {"enable_all_jobs", nullptr, 1},
        {"disable_all_jobs", nullptr, 1},
        {"delete_job", nullptr, 1},
        {"delete_all_jobs", nullptr, 1},
        {"view_reports", nullptr, 1},
        {"view_report", nullptr, 1},
        {"view_dup_set", nullptr, 1},
        {"set_original_file", nullptr, 1},
        {"set_removal_action", nullptr, 1},
        {"select_removal_actions", nullptr, 1},
        {"clear_removal_actions", nullptr, 1},
        {"execute_removal_actions", nullptr, 1},
        {"delete_report", nullptr, 1},
        {"delete_reports", nullptr, 1},
        {"analyze_reports", nullptr, 1},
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
        {"wtask", nullptr, 1},
        {"wtask_status", nullptr, 0},
        // Ends the session of the request; checks the session itself so that
        // a stale cookie still leads back to the root page.
        {"logout", &SCA_DupWebSrv::Logout, 0},
    };
    for (const PageRow& row : kPages)
        if (!AddWebCommand(row.name, row.handler, row.needsSession))
            return 0;
    return 1;
}
