// The agent factory of the control server: one agent per connection, found
// by the connection's id, and the server's login mode. Its stop event ends
// the controller's run loop.
//
// This form of the factory makes no agents yet: a connection it gets is
// served by the protocol server's own answers only.
#pragma once

#include "SCA_Object.h"
#include "SCA_PelimorVirtualFactory.h"
#include "SCA_Sync.h"

class SCA_ConfigObj;
class SCA_DebugLog;
class SCA_DupConfigUser;
class SCA_PelimorCtrl;
class SCA_PelimorServer;
class SPP_Config;

class SCA_PelimorFact : public SCA_PelimorVirtualFactory, public SCA_Object {
public:
    SCA_PelimorFact(SPP_Config* config, SCA_DupConfigUser* user, SCA_ConfigObj* params, SCA_DebugLog* debugLog,
                    SCA_PelimorCtrl* ctrl);
    ~SCA_PelimorFact() override;

    SCA_PelimorFact(const SCA_PelimorFact&) = delete;
    SCA_PelimorFact& operator=(const SCA_PelimorFact&) = delete;

    void Destroy() override { delete this; }

    SCA_PelimorVirtual* CreateAgent(SCA_NetServerAgent* connection) override;
    SCA_PelimorVirtual* GetAgent(SCA_ULONG connectionId) override;
    int DeleteAgent(SCA_ULONG connectionId) override;
    SCA_ULONG GetLoginMode() override;

    SCA_Event* GetStopEvent() { return &m_stopEvent; }
    void SetNetServer(SCA_PelimorServer* server) { m_netServer = server; }

private:
    SCA_Event m_stopEvent{0, 0};
    SCA_PelimorServer* m_netServer = nullptr;
    SPP_Config* m_config;
    SCA_DupConfigUser* m_user;
    SCA_ConfigObj* m_params;
    SCA_DebugLog* m_debugLog;
    SCA_PelimorCtrl* m_ctrl;
};
