// The agent factory of the control server: one SCA_PelimorAgent per
// connection, listed under the connection's id, and the login mode.
//
// The command server creates, finds and deletes agents from its connection
// threads at the same time; the agent list is guarded by its own mutex. A
// request on a connection runs on that connection's thread, and the server
// deletes the connection's agent only after its last request has ended, so an
// agent found by GetAgent stays alive for the request that asked for it.
#pragma once

#include "SCA_Object.h"
#include "SCA_PelimorVirtualFactory.h"
#include "SCA_ServerParts.h"
#include "SCA_Sync.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

class SCA_ConfigObj;
class SCA_DebugLog;
class SCA_DupConfigUser;
class SCA_PelimorAgent;
class SCA_PelimorServer;
class SPP_Config;

class SCA_PelimorFact : public SCA_PelimorVirtualFactory, public SCA_Object {
public:
    // Each agent is made with the parts; the task manager, when given,
    // releases an ended connection's request records.
    SCA_PelimorFact(SPP_Config* config, SCA_DupConfigUser* userConfig, SCA_ConfigObj* params, SCA_DebugLog* debugLog,
                    const SCA_ServerParts& parts);
    ~SCA_PelimorFact() override;

    SCA_PelimorFact(const SCA_PelimorFact&) = delete;
    SCA_PelimorFact& operator=(const SCA_PelimorFact&) = delete;

    void Destroy() override { delete this; }

    SCA_PelimorVirtual* CreateAgent(SCA_NetServerAgent* connection) override;
    SCA_PelimorVirtual* GetAgent(SCA_ULONG connectionId) override;
    int DeleteAgent(SCA_ULONG connectionId) override;
    SCA_ULONG GetLoginMode() override;

    // Set by "StopServer"; the controller's run loop waits on it.
    SCA_Event* GetStopEvent() { return &m_stopEvent; }
    // The server whose connections the agents serve (not owned); set by the
    // controller once the server exists, which is after the server has begun
    // to accept: a connection's thread may read it at any time.
    SCA_PelimorServer* GetServer() const { return m_server.load(); }
    void SetServer(SCA_PelimorServer* server) { m_server.store(server); }
    SCA_ULONG GetAgentCount();

private:
    SCA_Event m_stopEvent{0, 0};
    std::atomic<SCA_PelimorServer*> m_server{nullptr};
    std::mutex m_agentLock; // guards m_agents
    // Agents are deleted outside the lock: an ending agent takes locks of its own.
    std::map<SCA_ULONG, std::unique_ptr<SCA_PelimorAgent>> m_agents;
    SPP_Config* m_config;
    SCA_DupConfigUser* m_userConfig;
    SCA_ConfigObj* m_params;
    SCA_DebugLog* m_debugLog;
    SCA_ServerParts m_parts;
};
