// The server's controller: the one object that owns every part of the
// running server. Agents, web pages and monitors reach the parts through it.
//
// What is here so far: the configurations, "Params", the report manager,
// the batch command list, the task manager and the configuration lock, with
// their accessors and the release of an agent's request records.
//
// The configuration lock guards the lists that connection threads and the
// task manager's thread both change: the user configuration's command list
// and periodic jobs, and the batch command list. It is held briefly, never
// while waiting for the task manager. It is recursive.
#pragma once

#include "SCA_BatchCommandList.h"
#include "SCA_DebugLog.h"
#include "SCA_ConfigObj.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupReportManager.h"
#include "SCA_DupTaskManager.h"
#include "SCA_Sync.h"
#include "SCA_ThreadObj.h"
#include "SPP_Config.h"

#include <atomic>
#include <functional>
#include <mutex>

// The latest figures of the system monitor, as the server status shows them.
struct SCA_SystemFigures {
    SCA_ULONG status = 0;
    // CpuUsage, MemUsage, MemFree, DiskAct, ReadAct, WriteAct, DiskRate,
    // ReadRate, WriteRate, DiskIops, ReadIops, WriteIops.
    double values[12] = {};
};

class SCA_PelimorCtrl : public SCA_ThreadObj {
public:
    SCA_PelimorCtrl();
    ~SCA_PelimorCtrl() override;

    SCA_PelimorCtrl(const SCA_PelimorCtrl&) = delete;
    SCA_PelimorCtrl& operator=(const SCA_PelimorCtrl&) = delete;

    SPP_Config* GetConfig() { return &m_config; }
    SCA_DupConfigUser* GetUserConfig() { return &m_userConfig; }
    SCA_ConfigObj* GetParams() { return &m_params; }
    SCA_DupReportManager* GetReportManager() { return &m_reportManager; }
    SCA_BatchCommandList* GetBatchCommandList() { return &m_batchCommands; }
    SCA_DupTaskManager* GetTaskManager() { return &m_taskManager; }
    SCA_Mutex* GetConfigLock() { return &m_configLock; }

    // --- The debug log and the requests the agents leave for the run loop
    // (restart, start and stop of the web server); the run loop reads and
    // clears them.
    SCA_DebugLog* GetDebugLog() { return &m_debugLog; }
    int GetRestartRequest() const { return m_restartRequest.load(); }
    void SetRestartRequest(int v) { m_restartRequest.store(v); }
    int GetWebStartRequest() const { return m_webStartRequest.load(); }
    void SetWebStartRequest(int v) { m_webStartRequest.store(v); }
    int GetWebStopRequest() const { return m_webStopRequest.load(); }
    void SetWebStopRequest(int v) { m_webStopRequest.store(v); }

    // --- The system monitor's figures: the running monitor installs its
    // source, and removes it (empty function) when it stops. 1 with the
    // figures while a monitor runs, else 0.
    void SetSystemFiguresSource(std::function<int(SCA_SystemFigures*)> source);
    int GetSystemFigures(SCA_SystemFigures* out);

    // Lets the task manager release the request records of a closed
    // connection's agent. 1.
    int ReleaseAgentTaskData(SCA_ULONG agentId);

private:
    SCA_ConfigObj m_params{"Params"};
    SPP_Config m_config{SPP_PRODUCT_SERVER};
    SCA_DupConfigUser m_userConfig{&m_config, &m_params};
    SCA_Mutex m_configLock;
    SCA_DupReportManager m_reportManager{&m_config, &m_userConfig, &m_params};
    SCA_BatchCommandList m_batchCommands;
    SCA_DebugLog m_debugLog;
    std::atomic<int> m_restartRequest{0};
    std::atomic<int> m_webStartRequest{0};
    std::atomic<int> m_webStopRequest{0};
    std::mutex m_systemLock;  // guards m_systemFigures
    std::function<int(SCA_SystemFigures*)> m_systemFigures;
    // Declared last: its thread and finishers use the parts above, so it
    // goes first.
    SCA_DupTaskManager m_taskManager{&m_config, &m_userConfig, &m_params, this};
};
