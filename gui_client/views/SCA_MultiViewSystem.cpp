/*
 * Shows processor load as the main value and memory figures below it. UpdateStatus replaces both
 * texts on each call, and SetDisconnected overwrites them until the next status arrives.
 */
#include "SCA_MultiViewSystem.h"

#include "SCA_ConfigObj.h"
#include "SCA_DataLabelStats.h"
#include "SCA_SystemStatusLabel.h"

SCA_MultiViewSystem::SCA_MultiViewSystem(SCA_MultiView* view) : SCA_MultiViewTool(view)
{
    m_label = new SCA_SystemStatusLabel(this, "System Status", this);
    SetDisplay(m_label);
}

int SCA_MultiViewSystem::SetDisconnected()
{
    m_label->SetValueString(7, "---");
    m_label->GetStatsLabel()->SetStatsString("Disconnected");
    return 1;
}

int SCA_MultiViewSystem::UpdateStatus(SCA_ConfigObj* serverStatus)
{
    SCA_ULONG sysStatus = 0;
    // "SysStatus" decides whether the status is usable at all: without it the panel shows the
    // loading text, even if the load fields are present.
    if (!serverStatus || !serverStatus->GetField("SysStatus", &sysStatus)) {
        m_label->SetValueString(7, "---");
        m_label->GetStatsLabel()->SetStatsString("Loading, Please Wait ...");
        return 1;
    }
    // The server's own status number is passed on as the label's status. A CpuUsage of 12.34 shows
    // as "12.3 %".
    m_label->SetValueString(sysStatus, "CPU  %.1f %c", SCA_StatusDouble(serverStatus, "CpuUsage"), '%');
    m_label->GetStatsLabel()->SetStatsString("Memory Usage: %.1f %c   Free: %.1f MB",
                                             SCA_StatusDouble(serverStatus, "MemUsage"), '%',
                                             SCA_StatusDouble(serverStatus, "MemFree"));
    return 1;
}
