// The openers of the server's batch search commands, periodic jobs and disk
// space monitors: each holds the update lock while its dialog runs, so the
// window's own poll pauses, and needs a connection and a fresh copy of the
// server's configuration first.
#include "SCA_BatchCommandsDlg.h"
#include "SCA_ClientUpdateLock.h"
#include "SCA_PelimorCln.h"
#include "SCA_PeriodicJobsDlg.h"
#include "SCA_SpaceMonitorsDlg.h"

void SCA_PelimorCln::ManageBatchCommands()
{
    SCA_ClientUpdateLock lock(&m_session);
    if (!CheckConnected(1) || !LoadServerConfig())
        return;
    SCA_BatchCommandsDlg dlg(this, &m_serverConfig, &m_serverUser, &m_session);
    if (dlg.UpdateCommandsView() == 1)
        dlg.exec();
}

void SCA_PelimorCln::SchedulePeriodicJobs()
{
    SCA_ClientUpdateLock lock(&m_session);
    if (!CheckConnected(1) || !LoadServerConfig())
        return;
    SCA_PeriodicJobsDlg dlg(this, &m_serverUser, &m_session);
    if (dlg.FillDialog() == 1)
        dlg.exec();
}

void SCA_PelimorCln::ManageSpaceMonitors()
{
    SCA_ClientUpdateLock lock(&m_session);
    if (!CheckConnected(1) || !LoadServerConfig())
        return;
    SCA_ConfigObj* params = GetParams();
    SCA_SpaceMonitorsDlg dlg(this, &m_serverConfig, &m_serverUser, params, m_configName, &m_session, m_serverHostName);
    dlg.FillDialog();
    dlg.exec();
}
