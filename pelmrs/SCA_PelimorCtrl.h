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
#include "SCA_ConfigObj.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupReportManager.h"
#include "SCA_DupSpaceMonCtrl.h"
#include "SCA_DupTaskManager.h"
#include "SCA_NetShareCtrl.h"
#include "SCA_Sync.h"
#include "SCA_SystemMonitor.h"
#include "SCA_ThreadObj.h"
#include "SPP_Config.h"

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

    // Lets the task manager release the request records of a closed
    // connection's agent. 1.
    int ReleaseAgentTaskData(SCA_ULONG agentId);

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

private:
    SCA_ConfigObj m_params{"Params"};
    SPP_Config m_config{SPP_PRODUCT_SERVER};
    SCA_DupConfigUser m_userConfig{&m_config, &m_params};
    SCA_Mutex m_configLock;
    SCA_DupReportManager m_reportManager{&m_config, &m_userConfig, &m_params};
    SCA_BatchCommandList m_batchCommands;
    // Declared last: its thread and finishers use the parts above, so it
    // goes first.
    SCA_DupTaskManager m_taskManager{&m_config, &m_userConfig, &m_params, this};
    // The monitoring parts: their workers call the task manager, so they go
    // before it.
    SCA_DupSpaceMonCtrl m_spaceMonCtrl{&m_config, &m_userConfig, &m_params, this};
    SCA_NetShareCtrl m_netShareCtrl;
    SCA_SystemMonitor m_systemMonitor;
};
