// The server's controller: the one object that owns every part of the
// running server. Agents, web pages and monitors reach the parts through it.
//
// Its life: Configure reads the command line into "Params" and loads both
// configurations; Run starts the parts (DoStartServer), polls every 100 ms
// for a stop, ESC in a console, and the restart and web-server requests that
// agents set, and at the end stops the parts (StopServer) and saves the user
// configuration. Run runs on the main thread in a console and on the
// controller's own thread (StartProcess) in service mode. Parts start and
// stop only on that thread, in the order of DoStartServer and its reverse in
// StopServer: a part joins the server by taking its place in both.
//
// The configuration lock guards the lists that connection threads and the
// task manager's thread both change: the user configuration's command list
// and periodic jobs, and the batch command list. It is held briefly, never
// while waiting for the task manager. It is recursive.
#pragma once

#include "SCA_BatchCommandList.h"
#include "SCA_ConfigObj.h"
#include "SCA_ConfigSaver.h"
#include "SCA_DebugLog.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupReportManager.h"
#include "SCA_DupReportViewTable.h"
#include "SCA_DupSpaceMonCtrl.h"
#include "SCA_DupTaskManager.h"
#include "SCA_LoginThrottle.h"
#include "SCA_NetShareCtrl.h"
#include "SCA_PelimorService.h"
#include "SCA_RepeatedReport.h"
#include "SCA_ServerParts.h"
#include "SCA_ServerRequests.h"
#include "SCA_Sync.h"
#include "SCA_SystemMonitor.h"
#include "SCA_ThreadObj.h"
#include "SCA_WebSessionTable.h"
#include "SPP_Config.h"
#include "SPP_UpdateManager.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class SCA_DupWebSrv;
class SCA_PelimorFact;
class SCA_PelimorServer;

// Exit codes of a failed start in service mode.
constexpr int SCA_PELIMOR_EXIT_EXISTS = 101;
constexpr int SCA_PELIMOR_EXIT_CREATE = 102;
constexpr int SCA_PELIMOR_EXIT_THREAD = 103;
constexpr int SCA_PELIMOR_EXIT_PARAMS = 104;
constexpr int SCA_PELIMOR_EXIT_PRODUCT_CONFIG = 105;
constexpr int SCA_PELIMOR_EXIT_PRODUCT_INVALID = 106;
constexpr int SCA_PELIMOR_EXIT_USER_CONFIG = 107;
constexpr int SCA_PELIMOR_EXIT_USER_RESET = 108;
// Sealed passwords of the data root that its key file does not open.
constexpr int SCA_PELIMOR_EXIT_SECRET_KEY = 109;

// Longest value a command-line option may take, joined words included.
constexpr std::size_t SCA_PELIMOR_PARAM_MAX = 1039;

class SCA_PelimorCtrl : public SCA_ThreadObj, public SCA_ServerRequests {
public:
    SCA_PelimorCtrl();
    ~SCA_PelimorCtrl() override;

    SCA_PelimorCtrl(const SCA_PelimorCtrl&) = delete;
    SCA_PelimorCtrl& operator=(const SCA_PelimorCtrl&) = delete;

    // Fills "Params" from the command line: "-name" selects (or adds) the
    // text field name, the words after it up to the next "-" word are its
    // value joined by single blanks. 1, or 0 for a word before any option or
    // a value longer than SCA_PELIMOR_PARAM_MAX bytes (reported).
    int ParseCommandLine(int argc, char** argv);
    // Parses the command line and loads both configurations. 1, or 0 with
    // one of the codes 104 to 108 in *exitCode.
    int Configure(int argc, char** argv, int* exitCode);

    // Starts and stops the controller's thread, which runs Run.
    int StartProcess();
    int StopProcess();
    SCA_ULONG ThreadFunc() override;
    // 10 idle, 11 running, 1 Run ended normally, 0 it failed.
    SCA_ULONG GetProcessStatus() const { return m_processState.load(); }

    // The server's whole life: 1 after a normal end, 0 when it failed to
    // start or to restart.
    int Run();
    int DoStartServer();
    int StopServer();
    // Starts the web interface (a running one is stopped first) on the user
    // configuration's web access port or -web_access_port, over HTTPS with
    // the control port's certificate unless "WebUseHttps" is 0. 1, or 0
    // after "Cannot start web server on port - %u" with no web server kept.
    int StartWebServer();
    // Stops and deletes the web interface. 1.
    int StopWebServer();
    // Asks the controller's loop to start the web interface and waits for
    // its answer (at most timeoutMs): StartWebServer's result, 0 on time-out.
    int RequestWebStartAndWait(SCA_ULONG timeoutMs) override;
    // The running web interface (null when stopped) and its port (0).
    // Controller thread only, except GetWebPort.
    SCA_DupWebSrv* GetWebServer() { return m_webServer; }
    SCA_USHORT GetWebPort() const { return m_webPort.load(); }

    // Requests of agents and of the process, carried out by Run within
    // about 100 ms.
    void RequestRestart() override { m_restartRequest.store(1); }
    void RequestWebStart() { m_webStartRequest.store(1); }
    void RequestWebStop() override { m_webStopRequest.store(1); }
    int GetRestartRequest() const { return m_restartRequest.load(); }
    void SetRestartRequest(int v) { m_restartRequest.store(v); }
    int GetWebStartRequest() const { return m_webStartRequest.load(); }
    void SetWebStartRequest(int v) { m_webStartRequest.store(v); }
    int GetWebStopRequest() const { return m_webStopRequest.load(); }
    void SetWebStopRequest(int v) { m_webStopRequest.store(v); }
    // Ends Run as ESC or a stop of the thread would (signals, any thread).
    void RequestStop();

    // --- The system monitor's figures: the running monitor installs its
    // source, and removes it (empty function) when it stops. 1 with the
    // figures while a monitor runs, else 0.
    void SetSystemFiguresSource(std::function<int(SCA_SystemFigures*)> source);
    int GetSystemFigures(SCA_SystemFigures* out) override;

    // Writes a start-up failure to the system log (syslog) under the
    // product's name and event id. 1 or 0.
    int LogSystemEvent(SCA_ULONG level, const char* format, ...) __attribute__((format(printf, 3, 4)));

    SPP_Config* GetConfig() { return &m_config; }
    SCA_DupConfigUser* GetUserConfig() { return &m_userConfig; }
    SCA_ConfigObj* GetParams() { return &m_params; }
    SCA_DebugLog* GetDebugLog() { return &m_debugLog; }
    SCA_DupReportManager* GetReportManager() { return &m_reportManager; }
    SCA_DupReportViewTable* GetReportViews() { return &m_reportViews; }
    SCA_BatchCommandList* GetBatchCommandList() { return &m_batchCommands; }
    SCA_DupTaskManager* GetTaskManager() { return &m_taskManager; }
    SPP_UpdateManager* GetUpdateManager() { return &m_updateManager; }
    SCA_Mutex* GetConfigLock() { return &m_configLock; }
    // The one writer of the user configuration and the operations both
    // doors (control connections, web pages) share.
    SCA_ConfigSaver* GetSaver() { return &m_saver; }
    SCA_PelimorService* GetService() { return &m_service; }
    // What the agents and the web pages work with (this controller answers
    // their requests of the whole server).
    SCA_ServerParts GetParts();
    // The web interface's logins; the controller keeps them so that they
    // outlive a restart of the web server.
    SCA_WebSessionTable* GetWebSessions() { return &m_webSessions; }
    // Null while the server is stopped.
    SCA_PelimorFact* GetFactory() { return m_factory.get(); }
    SCA_PelimorServer* GetNetServer() { return m_netServer.get(); }
    int IsConsole() const { return m_console; }
    const char* GetHostName() const { return m_hostName; }
    // The port the control server listens on; 0 while it is stopped.
    SCA_USHORT GetControlPort() const { return m_controlPort.load(); }

    // --- Monitoring parts: the system monitor, the network-share connector
    // and the disk-space monitors.
    SCA_SystemMonitor* GetSystemMonitor() { return &m_systemMonitor; }
    SCA_NetShareCtrl* GetNetShareCtrl() { return &m_netShareCtrl; }
    SCA_DupSpaceMonCtrl* GetSpaceMonCtrl() { return &m_spaceMonCtrl; }
    // The system monitor on the system disk; a failure is reported and the
    // server runs without system figures. 1 when it runs.
    int StartSystemMonitor();
    // Marks every share unconnected and connects those that connect
    // automatically (in the background). 1.
    int StartNetShares();
    // The disk-space monitors; after the other parts. 1 when they run.
    int StartSpaceMonitors();
    // Stops the disk-space monitors (first at the stop), the network-share
    // connector and the system monitor (last). Harmless when not started. 1.
    int StopSpaceMonitors();
    int StopNetShares();
    int StopSystemMonitor();
    // The system monitor's last figures, for the server status; 0 while
    // it does not run.
    int ReadSystemFigures(SCA_SystemFigures* out);

private:
    // Reports at level 5; outside a console the text also goes to the
    // system log.
    void ReportStartFailure(const char* text);
    // The options of the command line, each one the server takes, and the
    // values of those the start reads (ports, idle time-out): 0 with the
    // reason in m_parseError (reported) for an unknown option or a bad
    // value.
    int CheckOptionValues();
    int ReadPortParam(const char* name, SCA_USHORT* port);
    // "-idle_timeout <seconds>": how long a logged-in connection may stay
    // silent before the control port closes it (1 to 86400; the limits'
    // default without it), set when apply is given. 0 after reporting a bad
    // value.
    int ReadIdleTimeoutParam(bool apply);
    int EnsureLogsDirectory();
    // Clears the temporary files killed saves left in the data root and the
    // reports directory.
    void RemoveLeftoverTempFiles();
    int LoadBatchCommands();
    // Waits until no task's finisher is still saving its report.
    void WaitForTaskFinishers();
    // True when a login may name that account: a listed user or the server's
    // own account (under the configuration lock).
    bool IsAccountName(const std::string& name);

    SCA_ConfigObj m_params{"Params"};
    SPP_Config m_config{SPP_PRODUCT_SERVER};
    SCA_DupConfigUser m_userConfig{&m_config, &m_params};
    int m_console = 0;
    std::atomic<int> m_restartRequest{0};
    std::atomic<int> m_webStartRequest{0};
    std::atomic<int> m_webStopRequest{0};
    std::atomic<int> m_stopRequest{0};
    std::atomic<SCA_ULONG> m_processState{SCA_STATUS_IDLE};
    std::mutex m_systemLock; // guards m_systemFigures
    std::function<int(SCA_SystemFigures*)> m_systemFigures;
    SCA_Mutex m_configLock;
    SCA_ConfigSaver m_saver{&m_configLock, &m_userConfig};
    SCA_PelimorService m_service{&m_configLock, &m_userConfig, &m_taskManager, &m_reportManager, &m_saver};
    SCA_DebugLog m_debugLog{&m_userConfig, SCA_PELIMOR_DEBUG_MESSAGES};
    SCA_WebSessionTable m_webSessions;
    // Failed logins of both doors; only a listed user or the server's own
    // account has failures of its own.
    SCA_LoginThrottle m_loginThrottle{{}, {}, [this](const std::string& name) { return IsAccountName(name); }};
    SCA_RepeatedReport m_loginReports;
    SCA_DupReportManager m_reportManager{&m_config, &m_userConfig, &m_params};
    // Its views use the report manager: declared after it, so it goes first.
    SCA_DupReportViewTable m_reportViews{&m_reportManager};
    SCA_BatchCommandList m_batchCommands;
    SPP_UpdateManager m_updateManager{&m_config, &m_userConfig, &m_params};
    std::unique_ptr<SCA_PelimorFact> m_factory;
    std::unique_ptr<SCA_PelimorServer> m_netServer;
    std::atomic<SCA_USHORT> m_controlPort{0};
    SCA_DupWebSrv* m_webServer = nullptr;
    std::atomic<SCA_USHORT> m_webPort{0};
    // Answers of the loop to RequestWebStartAndWait: a count of finished
    // starts and the last one's result.
    std::atomic<unsigned> m_webStartsDone{0};
    std::atomic<int> m_webStartResult{0};
    char m_hostName[SCA_NAME_SIZE] = {};
    std::string m_parseError;
    // Declared last: its thread and finishers use the parts above, so it
    // goes first.
    SCA_DupTaskManager m_taskManager{&m_config,     &m_userConfig,    &m_params,
                                     &m_configLock, &m_reportManager, &m_batchCommands};
    // The monitoring parts: their workers call the task manager, so they go
    // before it.
    SCA_DupSpaceMonCtrl m_spaceMonCtrl{&m_config, &m_userConfig, &m_params, &m_configLock, &m_taskManager};
    SCA_NetShareCtrl m_netShareCtrl;
    SCA_SystemMonitor m_systemMonitor;
};
