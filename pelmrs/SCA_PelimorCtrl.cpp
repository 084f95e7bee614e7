#include "SCA_PelimorCtrl.h"

#include "SCA_NetShareList.h"
#include "SCA_Path.h"
#include "SCA_Report.h"

SCA_PelimorCtrl::SCA_PelimorCtrl()
{
    m_status = 1;
}

SCA_PelimorCtrl::~SCA_PelimorCtrl()
{
    StopSpaceMonitors();
    m_taskManager.ClearAll();
    Unlock("SCA_PelimorCtrl");
}

int SCA_PelimorCtrl::ReleaseAgentTaskData(SCA_ULONG agentId)
{
    m_taskManager.ReleaseAgentTaskData(agentId);
    return 1;
}

// --- Monitoring parts

int SCA_PelimorCtrl::StartSystemMonitor()
{
    char disk[SCA_PATH_SIZE] = "/";
    SCA_GetSystemDisk(disk, sizeof(disk));
    SCA_ULONG err = 0;
    if (!m_systemMonitor.StartProcess(0, disk, &err)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorCtrl::DoStartServer: cannot start the system monitor (ERR:" SCA_FMT_UL ")",
                   err);
        return 0;
    }
    return 1;
}

int SCA_PelimorCtrl::StartNetShares()
{
    SCA_NetShareList* shares = m_userConfig.GetNetShares();
    shares->SetSharesStatus(SCA_STATUS_IDLE);
    if (shares->GetAutoConnectShareCount() > 0)
        m_netShareCtrl.ConnectNetworkShares(shares, 0);
    return 1;
}

int SCA_PelimorCtrl::StartSpaceMonitors()
{
    return m_spaceMonCtrl.StartProcess(1, 1, 1);
}

int SCA_PelimorCtrl::StopSpaceMonitors()
{
    return m_spaceMonCtrl.StopAll();
}

int SCA_PelimorCtrl::StopNetShares()
{
    return m_netShareCtrl.StopAll();
}

int SCA_PelimorCtrl::StopSystemMonitor()
{
    return m_systemMonitor.StopAll();
}
