/*
 * Keeps the pointers it is given and answers every agent request as if there were none: null for
 * creation and lookup, 0 for deletion.
 */
#include "SCA_PelimorFact.h"

#include "SCA_DupConfigUser.h"

SCA_PelimorFact::SCA_PelimorFact(SPP_Config* config, SCA_DupConfigUser* user, SCA_ConfigObj* params,
                                 SCA_DebugLog* debugLog, SCA_PelimorCtrl* ctrl)
    : m_config(config), m_user(user), m_params(params), m_debugLog(debugLog), m_ctrl(ctrl)
{
    m_status = 1;
}

SCA_PelimorFact::~SCA_PelimorFact() = default;

SCA_PelimorVirtual* SCA_PelimorFact::CreateAgent(SCA_NetServerAgent*)
{
    return nullptr;
}

SCA_PelimorVirtual* SCA_PelimorFact::GetAgent(SCA_ULONG)
{
    return nullptr;
}

int SCA_PelimorFact::DeleteAgent(SCA_ULONG)
{
    return 0;
}

SCA_ULONG SCA_PelimorFact::GetLoginMode()
{
    // The user is asked for its mode only when it exists and has OS logon enabled; otherwise the
    // answer is 2.
    return m_user && m_user->GetEnableOsLogon() ? m_user->GetServerLogonMode() : 2;
}
