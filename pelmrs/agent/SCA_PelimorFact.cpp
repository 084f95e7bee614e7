/*
 * Makes one agent per connection, keeps it in a map under the connection's id, and finds or
 * deletes it on request. The map owns the agents and callers get bare pointers, so a pointer holds
 * only until DeleteAgent or the factory's end. Each access to the map takes m_agentLock, while
 * agents are built and destroyed with the lock released.
 */
#include "SCA_PelimorFact.h"

#include "SCA_DupConfigUser.h"
#include "SCA_DupTaskManager.h"
#include "SCA_NetServerAgent.h"
#include "SCA_PelimorAgent.h"
#include "SCA_Report.h"

#include <new>

SCA_PelimorFact::SCA_PelimorFact(SPP_Config* config, SCA_DupConfigUser* userConfig, SCA_ConfigObj* params,
                                 SCA_DebugLog* debugLog, const SCA_ServerParts& parts)
    : m_config(config), m_userConfig(userConfig), m_params(params), m_debugLog(debugLog), m_parts(parts)
{
    m_status = 1;
}

SCA_PelimorFact::~SCA_PelimorFact()
{
    // Declared before the locked block, so the agents swapped into it are destroyed at the end of
    // the function, after the unlock.
    std::map<SCA_ULONG, std::unique_ptr<SCA_PelimorAgent>> agents;
    {
        std::lock_guard<std::mutex> lk(m_agentLock);
        agents.swap(m_agents);
    }
}

SCA_PelimorVirtual* SCA_PelimorFact::CreateAgent(SCA_NetServerAgent* connection)
{
    if (!connection)
        return nullptr;
    std::unique_ptr<SCA_PelimorAgent> agent(new (std::nothrow) SCA_PelimorAgent(
        m_config, m_userConfig, m_params, m_debugLog, &m_stopEvent, m_server.load(), connection, m_parts));
    if (!agent || agent->GetStatus() == 0) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot create SCA_PelimorAgent");
        return nullptr;
    }
    SCA_ULONG id = connection->GetId();
    agent->SetAgentId(id);
    // Taken before the swap, after which agent holds the replaced agent or nothing.
    SCA_PelimorAgent* created = agent.get();
    {
        std::lock_guard<std::mutex> lk(m_agentLock);
        // A connection id is never given twice while listed; should it be,
        // the newer connection's agent wins (the older one leaves in agent).
        m_agents[id].swap(agent);
    }
    return created;
}

SCA_PelimorVirtual* SCA_PelimorFact::GetAgent(SCA_ULONG connectionId)
{
    {
        std::lock_guard<std::mutex> lk(m_agentLock);
        auto it = m_agents.find(connectionId);
        if (it != m_agents.end())
            return it->second.get();
    }
    SCA_REPORT(SCA_LEVEL_ERROR, "Invalid agent Id - %ld", static_cast<long>(connectionId));
    return nullptr;
}

int SCA_PelimorFact::DeleteAgent(SCA_ULONG connectionId)
{
    std::unique_ptr<SCA_PelimorAgent> agent;
    {
        std::lock_guard<std::mutex> lk(m_agentLock);
        auto it = m_agents.find(connectionId);
        if (it != m_agents.end()) {
            agent = std::move(it->second);
            m_agents.erase(it);
        }
    }
    if (!agent) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Invalid agent Id - %ld", static_cast<long>(connectionId));
        return 0;
    }
    // Destroyed here rather than at the return, so the agent is gone before the task data under
    // its id is released.
    agent.reset();
    if (m_parts.taskManager)
        m_parts.taskManager->ReleaseAgentTaskData(connectionId);
    return 1;
}

SCA_ULONG SCA_PelimorFact::GetLoginMode()
{
    // Mode 2 is the answer without a user configuration and also with OS logon off; the configured
    // mode counts only with OS logon on.
    if (!m_userConfig)
        return 2;
    return m_userConfig->GetEnableOsLogon() ? m_userConfig->GetServerLogonMode() : 2;
}

SCA_ULONG SCA_PelimorFact::GetAgentCount()
{
    std::lock_guard<std::mutex> lk(m_agentLock);
    return static_cast<SCA_ULONG>(m_agents.size());
}
