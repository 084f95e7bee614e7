/*
 * Keeps the process state of the notification thread in one atomic value and gates both send
 * methods on it. StartProcess sets it to running and StopAll to idle; a send made in any state
 * other than running returns 0 before it reports anything.
 */
#include "SCA_DupActionsCtrl.h"

#include "SCA_Report.h"

SCA_DupActionsCtrl::SCA_DupActionsCtrl(SPP_Config* config, SCA_DupConfigUser* user)
    : m_config(config)
    , m_user(user)
{
    m_status = 1;
}

SCA_DupActionsCtrl::~SCA_DupActionsCtrl()
{
    Unlock("SCA_DupActionsCtrl");
}

int SCA_DupActionsCtrl::StartProcess()
{
    m_processStatus = SCA_STATUS_RUNNING;
    return 1;
}

int SCA_DupActionsCtrl::StopAll()
{
    m_processStatus = SCA_STATUS_IDLE;
    return 1;
}

int SCA_DupActionsCtrl::SendErrorNotification(const char* commandName, SCA_ProcessLog*, const char*, const char*,
                                              const char*, const char*, SCA_EmailOptions*)
{
    if (m_processStatus.load() != SCA_STATUS_RUNNING)
        return 0;
    // A null name becomes an empty string here, because printing a null pointer through %s is
    // undefined.
    SCA_REPORT(SCA_LEVEL_WARNING, "SCA_DupAlertsCtrl::SendErrorNotification: e-mail notifications are not sent yet - %s",
               commandName ? commandName : "");
    return 0;
}

int SCA_DupActionsCtrl::SendNotification(const char* address, const char*, SCA_EmailOptions*, SCA_StringList*)
{
    if (m_processStatus.load() != SCA_STATUS_RUNNING)
        return 0;
    SCA_REPORT(SCA_LEVEL_WARNING, "SCA_DupAlertsCtrl::SendNotification: e-mail notifications are not sent yet - %s",
               address ? address : "");
    return 0;
}
