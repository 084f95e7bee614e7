/*
 * Ties one connection to the server objects it works with, and answers the operations that can be
 * called on it. The constructor collects the pointers and sets m_status to 1 only when the
 * required ones are there, so a caller has to look at the status before using the object. Each
 * operation goes through NotBuilt, which reports the operation's name and returns 0. Log lines
 * with variable text go through LogInfo, which the destructor uses to note the end of a named
 * connection.
 */
#include "SCA_PelimorAgent.h"

#include "SCA_BatchCommandList.h"
#include "SCA_DupCommandList.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupTaskManager.h"
#include "SCA_NetServerAgent.h"
#include "SCA_PelimorCtrl.h"
#include "SCA_Report.h"

#include <cstdarg>
#include <cstdio>

// The last three initialisers read the parameters ctrl and userConfig, not the members m_ctrl and
// m_userConfig. Members are initialised in the order of their declaration, so this keeps the
// result independent of that order. A null ctrl or userConfig gives null lists here instead of a
// call through a null pointer.
SCA_PelimorAgent::SCA_PelimorAgent(SPP_Config* config, SCA_DupConfigUser* userConfig, SCA_ConfigObj* params,
                                   SCA_DebugLog* debugLog, SCA_Event* stopEvent, SCA_PelimorServer* server,
                                   SCA_NetServerAgent* connection, SCA_PelimorCtrl* ctrl)
    : m_config(config),
      m_userConfig(userConfig),
      m_params(params),
      m_debugLog(debugLog),
      m_stopEvent(stopEvent),
      m_server(server),
      m_connection(connection),
      m_ctrl(ctrl),
      m_taskManager(ctrl ? ctrl->GetTaskManager() : nullptr),
      m_batchCommands(ctrl ? ctrl->GetBatchCommandList() : nullptr),
      m_commandList(userConfig ? userConfig->GetCommandList() : nullptr)
{
    // A constructor has no return value, so leaving early without setting m_status is how a
    // missing object is signalled. m_commandList is tested as well as m_userConfig, since
    // GetCommandList is asked for its result only here. The parameters, debug log, stop event,
    // server, task manager and batch list are not tested: they may be null even when m_status is
    // 1, so check them before use.
    if (!m_config || !m_userConfig || !m_connection || !m_ctrl || !m_commandList)
        return;
    m_status = 1;
}

// Logs only when both names are known, so a connection that never got them ends silently. With
// user admin and host host1 the line reads "admin@host1 - Disconnected".
SCA_PelimorAgent::~SCA_PelimorAgent()
{
    if (!m_userName.empty() && !m_hostName.empty())
        LogInfo("%s@%s - Disconnected", m_userName.c_str(), m_hostName.c_str());
}

// The arguments must match the format as with printf, so pass a std::string through c_str().
void SCA_PelimorAgent::LogInfo(const char* format, ...)
{
    // vsnprintf cuts the text to this size, terminator included: a message of 5000 characters is
    // logged as its first 4095.
    char text[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // The finished text is passed as an argument, not as the format. A user name holding a percent
    // sign would otherwise be read as a conversion a second time, with no argument behind it.
    SCA_REPORT(SCA_LEVEL_INFO, "%s", text);
}

// Returns 0 itself, so an operation can report and fail in one return statement. The name must not
// be null, as it is printed through %s. GetStatus, for example, reports
// "SCA_PelimorAgent::GetStatus: this operation is not available on this server".
int SCA_PelimorAgent::NotBuilt(const char* operation)
{
    SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorAgent::%s: this operation is not available on this server", operation);
    return 0;
}

// The parameters are unnamed, here and in the operations that follow, so the output pointers are
// never written. A caller must test the result for 0 before it reads an output, which still holds
// whatever it held before.
int SCA_PelimorAgent::GetDebugLog(SCA_ULONG, SCA_ULONG, SCA_ULONG*, SCA_ConfigObj**)
{
    return NotBuilt("GetDebugLog");
}

int SCA_PelimorAgent::ClearDebugLog()
{
    return NotBuilt("ClearDebugLog");
}

int SCA_PelimorAgent::LoginEx2(SCA_ConfigObj*, SCA_ConfigObj**)
{
    return NotBuilt("LoginEx2");
}

int SCA_PelimorAgent::GetStatus(SCA_ULONG*)
{
    return NotBuilt("GetStatus");
}

int SCA_PelimorAgent::GetStatusObj(SCA_ConfigObj**)
{
    return NotBuilt("GetStatusObj");
}

int SCA_PelimorAgent::GetStatusEx(SCA_ConfigObj**, SCA_ConfigObj**, SCA_ConfigObj**)
{
    return NotBuilt("GetStatusEx");
}

int SCA_PelimorAgent::GetServerInfo(SCA_ULONG*, char*, char*)
{
    return NotBuilt("GetServerInfo");
}

int SCA_PelimorAgent::GetServerInfoEx(SCA_ULONG*, char*, char*, SCA_ULONG*, SCA_ULONG*)
{
    return NotBuilt("GetServerInfoEx");
}

int SCA_PelimorAgent::GetServerCounters(SCA_ULONG*, SCA_ULONG*, SCA_UINT64*)
{
    return NotBuilt("GetServerCounters");
}

int SCA_PelimorAgent::GetServiceInfo(char*, char*)
{
    return NotBuilt("GetServiceInfo");
}

int SCA_PelimorAgent::ResetTasksStatistics()
{
    return NotBuilt("ResetTasksStatistics");
}

// No object is created on this path, so the caller gets nothing to release.
int SCA_PelimorAgent::GetProductConfig(SCA_ConfigObj**)
{
    return NotBuilt("GetProductConfig");
}

int SCA_PelimorAgent::SetProductConfig(SCA_ConfigObj*)
{
    return NotBuilt("SetProductConfig");
}

int SCA_PelimorAgent::GetUserConfig(SCA_ConfigObj**)
{
    return NotBuilt("GetUserConfig");
}

int SCA_PelimorAgent::SetUserConfig(SCA_ConfigObj*, SCA_ULONG)
{
    return NotBuilt("SetUserConfig");
}

int SCA_PelimorAgent::GetCustomRulesObj(SCA_ConfigObj**)
{
    return NotBuilt("GetCustomRulesObj");
}

int SCA_PelimorAgent::SetCustomRulesObj(SCA_ConfigObj*)
{
    return NotBuilt("SetCustomRulesObj");
}

int SCA_PelimorAgent::SetupSmtpServer(const char*, const char*, const char*, const char*, SCA_ULONG, SCA_ULONG, SCA_ULONG, SCA_ULONG, SCA_ULONG, SCA_ULONG*)
{
    return NotBuilt("SetupSmtpServer");
}

int SCA_PelimorAgent::GetSmtpServerSetup(SCA_ConfigObj**)
{
    return NotBuilt("GetSmtpServerSetup");
}

int SCA_PelimorAgent::TestSmtpServer(SCA_ULONG*)
{
    return NotBuilt("TestSmtpServer");
}

// The stop event is not signalled here: the call returns 0 and the server's state stays as it was.
int SCA_PelimorAgent::StopServer()
{
    return NotBuilt("StopServer");
}

int SCA_PelimorAgent::RestartServer()
{
    return NotBuilt("RestartServer");
}

int SCA_PelimorAgent::Suspend()
{
    return NotBuilt("Suspend");
}

int SCA_PelimorAgent::StartWebServer()
{
    return NotBuilt("StartWebServer");
}

int SCA_PelimorAgent::StopWebServer()
{
    return NotBuilt("StopWebServer");
}

int SCA_PelimorAgent::GetDiskVolumeList(SCA_ConfigObj**)
{
    return NotBuilt("GetDiskVolumeList");
}

int SCA_PelimorAgent::GetDirectory(const char*, const char*, SCA_ULONG, SCA_ULONG, SCA_ULONG, SCA_ULONG*, SCA_ConfigObj**)
{
    return NotBuilt("GetDirectory");
}

int SCA_PelimorAgent::GetCommandCount(SCA_ULONG*)
{
    return NotBuilt("GetCommandCount");
}

int SCA_PelimorAgent::GetCommandInfo(SCA_ULONG, SCA_ULONG*, char*, SCA_ULONG*)
{
    return NotBuilt("GetCommandInfo");
}

int SCA_PelimorAgent::GetCommandInfoByName(const char*, SCA_ULONG*, SCA_ULONG*)
{
    return NotBuilt("GetCommandInfoByName");
}

int SCA_PelimorAgent::GetCommandStatus(SCA_ULONG, SCA_ULONG*, SCA_ULONG*)
{
    return NotBuilt("GetCommandStatus");
}

int SCA_PelimorAgent::GetCommandStatusEx(SCA_ULONG, SCA_ULONG*, SCA_ULONG*, SCA_ULONG*, SCA_ULONG*, SCA_ULONG*)
{
    return NotBuilt("GetCommandStatusEx");
}

int SCA_PelimorAgent::GetCommandStatusFull(SCA_ULONG, SCA_ULONG*, SCA_ULONG*, SCA_ULONG*, SCA_ULONG*, SCA_ULONG*, SCA_ULONG*, SCA_ConfigObj**)
{
    return NotBuilt("GetCommandStatusFull");
}

int SCA_PelimorAgent::GetCommandDebugStatus(SCA_ULONG, SCA_ConfigObj**)
{
    return NotBuilt("GetCommandDebugStatus");
}

int SCA_PelimorAgent::IsCommandExists(const char*, SCA_ULONG*, SCA_ULONG*)
{
    return NotBuilt("IsCommandExists");
}

// The name in the string is typed by hand and the compiler does not compare it with the method, so
// change both together when renaming, or the report names the wrong operation.
int SCA_PelimorAgent::CopyCommand(SCA_ULONG, const char*, SCA_ULONG*)
{
    return NotBuilt("CopyCommand");
}

int SCA_PelimorAgent::RenameCommand(SCA_ULONG, const char*)
{
    return NotBuilt("RenameCommand");
}

int SCA_PelimorAgent::GetCommandList(SCA_ConfigObj**)
{
    return NotBuilt("GetCommandList");
}

int SCA_PelimorAgent::GetCommandInfoList(SCA_ConfigObj**)
{
    return NotBuilt("GetCommandInfoList");
}

int SCA_PelimorAgent::GetCommandStatusList(SCA_ULONG*, SCA_ConfigObj**)
{
    return NotBuilt("GetCommandStatusList");
}

int SCA_PelimorAgent::AddCommand(const char*, SCA_ULONG*)
{
    return NotBuilt("AddCommand");
}

int SCA_PelimorAgent::DeleteCommand(SCA_ULONG)
{
    return NotBuilt("DeleteCommand");
}

int SCA_PelimorAgent::MoveCommandUp(SCA_ULONG)
{
    return NotBuilt("MoveCommandUp");
}

int SCA_PelimorAgent::MoveCommandDown(SCA_ULONG)
{
    return NotBuilt("MoveCommandDown");
}

int SCA_PelimorAgent::GetCommandObj(SCA_ULONG, SCA_ConfigObj**)
{
    return NotBuilt("GetCommandObj");
}

int SCA_PelimorAgent::SetCommandObj(SCA_ULONG, SCA_ConfigObj*)
{
    return NotBuilt("SetCommandObj");
}

// With the result 0 no task has been started, and the last argument must not be taken for a task
// id.
int SCA_PelimorAgent::StartCommand(SCA_ULONG, SCA_ULONG, SCA_ULONG, SCA_ULONG*)
{
    return NotBuilt("StartCommand");
}

int SCA_PelimorAgent::PauseCommand(SCA_ULONG)
{
    return NotBuilt("PauseCommand");
}

int SCA_PelimorAgent::ResumeCommand(SCA_ULONG)
{
    return NotBuilt("ResumeCommand");
}

int SCA_PelimorAgent::StopCommand(SCA_ULONG)
{
    return NotBuilt("StopCommand");
}

int SCA_PelimorAgent::SetCommandPerfMode(SCA_ULONG, SCA_ULONG)
{
    return NotBuilt("SetCommandPerfMode");
}

int SCA_PelimorAgent::GetTaskStatusLabels(SCA_ULONG, SCA_ConfigObj**)
{
    return NotBuilt("GetTaskStatusLabels");
}

int SCA_PelimorAgent::GetTaskStatusLabelsEx(SCA_ULONG, SCA_ULONG, SCA_ConfigObj**)
{
    return NotBuilt("GetTaskStatusLabelsEx");
}

int SCA_PelimorAgent::PauseTask(SCA_ULONG)
{
    return NotBuilt("PauseTask");
}

int SCA_PelimorAgent::ResumeTask(SCA_ULONG)
{
    return NotBuilt("ResumeTask");
}

int SCA_PelimorAgent::StopTask(SCA_ULONG)
{
    return NotBuilt("StopTask");
}

// Does not reach m_taskManager, so running tasks are left as they are.
int SCA_PelimorAgent::StopAllTasks()
{
    return NotBuilt("StopAllTasks");
}

