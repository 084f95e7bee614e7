#include "SCA_PelimorCtrl.h"

SCA_PelimorCtrl::SCA_PelimorCtrl()
{
    m_status = 1;
}

SCA_PelimorCtrl::~SCA_PelimorCtrl()
{
    m_taskManager.ClearAll();
    Unlock("SCA_PelimorCtrl");
}

int SCA_PelimorCtrl::ReleaseAgentTaskData(SCA_ULONG agentId)
{
    m_taskManager.ReleaseAgentTaskData(agentId);
    return 1;
}
