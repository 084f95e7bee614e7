#include "SPP_UpdateManager.h"

#include "SCA_RecordText.h"

SPP_UpdateManager::SPP_UpdateManager(SPP_Config* config, SPP_ConfigUser* configUser, SCA_ConfigObj* settings)
    : m_config(config), m_configUser(configUser), m_settings(settings)
{
    m_status = 1;
}

SPP_UpdateManager::~SPP_UpdateManager()
{
    Unlock("SPP_UpdateManager::~SPP_UpdateManager");
}

int SPP_UpdateManager::CheckUpdates(SCA_ULONG* error)
{
    m_readyEvent.Reset();
    m_progress.store(0);
    SetStatusString("Checking for updates ...");
    m_processStatus.store(SCA_STATUS_RUNNING);
    SCA_ULONG err = 0;
    if (!Lock(&err)) {
        m_processStatus.store(SCA_STATUS_FAILED);
        if (error)
            *error = err;
        return 0;
    }
    return 1;
}

int SPP_UpdateManager::StopAll()
{
    Unlock("SPP_UpdateManager::StopAll");
    return 1;
}

SCA_ULONG SPP_UpdateManager::ThreadFunc()
{
    // Nothing is asked of any server: updates come from the system's package
    // manager, and the answer says so rather than claim there are none.
    SetStatusString(kUpdateAnswer);
    m_progress.store(100);
    m_processStatus.store(SCA_STATUS_COMPLETED);
    m_readyEvent.Set();
    return 0;
}

void SPP_UpdateManager::SetStatusString(const char* text)
{
    sca_set_record_text(m_statusText, text ? text : "");
}
