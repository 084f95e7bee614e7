// Task manager: the records a finished task leaves outside the server's
// memory. So far only the error e-mail is handed on; the tasks log, the
// errors log and the removal error report are not written yet.
#include "SCA_DupTaskManager.h"

#include "SCA_DupConfigUser.h"
#include "SCA_DupManager.h"
#include "SCA_EmailOptions.h"

#include <cstdio>

int SCA_DupTaskManager::WriteTaskLog(SCA_DupTask*, SCA_ULONG)
{
    return 1;
}

int SCA_DupTaskManager::WriteErrorLog(SCA_DupTask*, SCA_ULONG)
{
    return 1;
}

void SCA_DupTaskManager::WriteErrorReport(SCA_ProcessLog*)
{
}

int SCA_DupTaskManager::SendTaskErrorNotification(SCA_DupTask* task, SCA_ULONG)
{
    if (!m_user->GetEnableEmail() || !m_user->GetSendErrorNotifications())
        return 1;
    SPP_ProcManager* engine = task->GetEngine();
    const char* name = task->GetName();
    const char* status = engine->GetStatusString();
    char text[SCA_NAME_SIZE * 2 + 8];
    std::snprintf(text, sizeof(text), "%s - %s", name, status);
    SCA_EmailOptions* options = m_user->GetErrorNotificationsOptions();
    char subject[SCA_NAME_SIZE * 3];
    const char* custom = options->GetSubject();
    if (custom && *custom)
        std::snprintf(subject, sizeof(subject), "%s", custom);
    else
        std::snprintf(subject, sizeof(subject), "Pelimor Notification: %s", text);
    return m_actionsCtrl.SendErrorNotification(name, engine->GetProcessLog(), m_user->GetErrorNotificationsAddress(),
                                               subject, text, status, options)
               ? 1
               : 0;
}
