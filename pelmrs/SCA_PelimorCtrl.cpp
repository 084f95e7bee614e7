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

void SCA_PelimorCtrl::SetSystemFiguresSource(std::function<int(SCA_SystemFigures*)> source)
{
    std::lock_guard<std::mutex> lk(m_systemLock);
    m_systemFigures = std::move(source);
}

int SCA_PelimorCtrl::GetSystemFigures(SCA_SystemFigures* out)
{
    std::lock_guard<std::mutex> lk(m_systemLock);
    return m_systemFigures && out && m_systemFigures(out);
}
