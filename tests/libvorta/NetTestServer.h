// A small command server for the network tests: a few handlers, the events
// it saw in order, and a file-transfer root that a test may open.
#pragma once

#include "SCA_NetErrors.h"
#include "SCA_NetLimits.h"
#include "SCA_NetLink.h"
#include "SCA_NetMessage.h"
#include "SCA_NetServer.h"
#include "SCA_NetServerAgent.h"
#include "SCA_NetTransport.h"
#include "SCA_Report.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pelmr_test {

// Passes its own type to the base so that member functions can be registered as command handlers.
// Handlers and events run on server threads while the test reads, so shared state is either atomic
// or guarded by the lock.
class NetTestServer : public SCA_NetServer<NetTestServer> {
public:
    // With start = false the server is set up but accepts no one until the test calls
    // StartAccepting itself.
    NetTestServer(SCA_USHORT port, SCA_ULONG* error, bool start = true)
        : SCA_NetServer<NetTestServer>(this, "18.4.12", port, error)
    {
        if (!GetStatus())
            return;
        // The status is 0 while the commands are registered and returns to 1 only when all five
        // are in place.
        SetStatus(0);
        RegisterCommand("Echo", &NetTestServer::Echo);
        RegisterCommand("Login", &NetTestServer::Login);
        RegisterCommand("Sleep", &NetTestServer::Sleep);
        RegisterCommand("Fail", &NetTestServer::Fail);
        RegisterCommand("Block", &NetTestServer::Block);
        SetStatus(1);
        // Comes last, so no client can connect before its commands exist.
        if (start)
            StartAccepting();
    }
    // Must happen in this class: by the time the base destructor runs, the lock and lists that the
    // handlers use are already destroyed.
    ~NetTestServer() override { StopAll(); }

    int ConnectEvent(SCA_NetServerAgent* agent) override
    {
        SCA_NetTransport* t = agent->GetTransport();
        std::lock_guard<std::mutex> lk(lock);
        events.push_back("Connect " + std::to_string(agent->GetId()));
        // Copies the values at connect time, so a test can compare them after the agent is gone.
        // The order must match the fields of AgentSeen.
        agents.push_back({agent->GetId(), agent->GetPeerUid(), t->GetServerStartTime(), t->GetServerConnectTime(),
                          t->GetClientStartTime(), t->GetClientConnectTime()});
        return 1;
    }
    int DisconnectEvent(SCA_NetServerAgent* agent) override
    {
        std::lock_guard<std::mutex> lk(lock);
        events.push_back("Disconnect " + std::to_string(agent->GetId()));
        return 1;
    }
    SCA_ULONG GetLoginMode()
    {
        // Counts the calls, so a test can tell whether and how often the mode was asked for.
        ++loginModeAsked;
        return loginMode.load();
    }
    int GetFileTransferRoot(SCA_NetServerAgent*, SCA_ULONG, const char*, std::string* root) override
    {
        // An empty root means file transfer is closed. It is read without the lock, which is why
        // it may not change once clients connect.
        if (filesRoot.empty())
            return 0;
        *root = filesRoot;
        return 1;
    }

    int Echo(SCA_NetServerAgent* agent, SCA_NetMessage* request, SCA_NetMessage* reply)
    {
        Note("Echo " + std::to_string(agent->GetId()));
        reply->Init("OK");
        reply->GetData()->SetContent(request->GetData());
        return 1;
    }
    // Logs in with the right to the largest requests unless the request
    // says "LargeRequests" = 0, as the account the request names in
    // "Account" (none by default), one who may manage users when it says
    // "Privileged" = 1; a login the server's caps refuse fails.
    int Login(SCA_NetServerAgent* agent, SCA_NetMessage* request, SCA_NetMessage* reply)
    {
        // The defaults are set first because the results of GetField are not looked at.
        SCA_ULONG large = 1, privileged = 0;
        std::string account, why;
        request->GetData()->GetField("LargeRequests", &large);
        request->GetData()->GetField("Account", &account);
        request->GetData()->GetField("Privileged", &privileged);
        // Asked before the agent is touched, so a refused login changes neither of its flags; the
        // reason goes into the events, as "Refused name: why".
        if (!AdmitLogin(agent, account.c_str(), privileged ? 1 : 0, &why)) {
            Note("Refused " + account + ": " + why);
            return 0;
        }
        agent->SetLargeRequests(large ? 1 : 0);
        agent->SetAuthenticated(1);
        reply->Init("OK");
        return 1;
    }
    int Sleep(SCA_NetServerAgent*, SCA_NetMessage* request, SCA_NetMessage* reply)
    {
        SCA_ULONG ms = 0;
        request->GetData()->GetField("Ms", &ms);
        // The two flags bracket the sleep, so a test can act while the handler is inside and see
        // whether it ran to its end.
        handlerEntered = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        // Set before the "Slept" event is noted, so a test that sees this flag may not find the
        // event yet.
        handlerLeft = true;
        Note("Slept");
        reply->Init("OK");
        reply->GetData()->AddField("Slept", ms);
        return 1;
    }
    // Holds its request until the test sets `release` (at most a minute).
    int Block(SCA_NetServerAgent*, SCA_NetMessage*, SCA_NetMessage* reply)
    {
        handlerEntered = true;
        // 12000 rounds of 5 ms make the minute. The reply is OK whether released or timed out, and
        // release stays set, so later Block requests return at once.
        for (int i = 0; i < 12000 && !release.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        reply->Init("OK");
        return 1;
    }
    int Fail(SCA_NetServerAgent*, SCA_NetMessage*, SCA_NetMessage* reply)
    {
        reply->Init("OK");
        // Fills the reply and then fails, so a test can check that a failed handler's data is not
        // sent.
        reply->GetData()->AddField("Leak", "must not reach the client");
        return 0;
    }

    // Takes the lock itself, so it must not be called with the lock held: std::mutex is not
    // recursive. That is why the connect events push directly.
    void Note(const std::string& e)
    {
        std::lock_guard<std::mutex> lk(lock);
        events.push_back(e);
    }
    // Returns a copy, since server threads may add events while the test goes through the result.
    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> lk(lock);
        return events;
    }

    struct AgentSeen {
        SCA_ULONG id;
        SCA_ULONG peerUid;
        SCA_UINT64 serverStart, serverConnect, clientStart, clientConnect;
    };
    std::vector<AgentSeen> Agents()
    {
        std::lock_guard<std::mutex> lk(lock);
        return agents;
    }

    std::atomic<SCA_ULONG> loginMode{1};
    std::atomic<int> loginModeAsked{0};
    std::atomic<bool> handlerEntered{false};
    std::atomic<bool> handlerLeft{false};
    std::atomic<bool> release{false};
    std::string filesRoot; // set before clients connect

private:
    // Guards events and agents.
    std::mutex lock;
    std::vector<std::string> events;
    std::vector<AgentSeen> agents;
};

// Records reports like ReportCatcher, but server threads may report while the
// test reads.
class LockedCatcher {
public:
    // Registers this object's address as the callback's context, so the object must not be copied
    // and must outlive the reports it receives.
    LockedCatcher() { SCA_SetErrorCallback(&LockedCatcher::Receive, this); }
    // Clears the callback and does not restore an earlier one.
    ~LockedCatcher() { SCA_SetErrorCallback(nullptr, nullptr); }
    LockedCatcher(const LockedCatcher&) = delete;
    LockedCatcher& operator=(const LockedCatcher&) = delete;

    // The level must match exactly, while the text may be any part of the report.
    bool Has(SCA_ULONG level, const std::string& text)
    {
        std::lock_guard<std::mutex> lk(m_lock);
        for (const auto& e : m_entries)
            if (e.first == level && e.second.find(text) != std::string::npos)
                return true;
        return false;
    }
    bool HasText(const std::string& text)
    {
        std::lock_guard<std::mutex> lk(m_lock);
        for (const auto& e : m_entries)
            if (e.second.find(text) != std::string::npos)
                return true;
        return false;
    }

private:
    static int Receive(tagSCA_ERROR_DESCR* d, void* ctx)
    {
        auto* self = static_cast<LockedCatcher*>(ctx);
        std::lock_guard<std::mutex> lk(self->m_lock);
        // Stores the text as a string of its own, so the entry does not depend on the descriptor
        // after the callback returns.
        self->m_entries.emplace_back(d->level, d->text);
        return 1;
    }
    std::mutex m_lock;
    std::vector<std::pair<SCA_ULONG, std::string>> m_entries;
};

// Waits up to ms for cond to hold.
template <class F>
bool WaitFor(F cond, int ms = 5000)
{
    // The default 5000 ms gives 1000 rounds; below 5 ms there are none and only the final check
    // runs. Time spent in cond is not counted.
    for (int i = 0; i < ms / 5; ++i) {
        if (cond())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Checks once more, as cond may have come true during the last sleep.
    return cond();
}

// One request and its reply; 1 or 0 as a client call.
inline int Call(SCA_NetTransport* t, SCA_NetMessage* request, SCA_NetMessage* reply, SCA_ULONG* error,
                SCA_ULONG timeoutMs = 5000)
{
    // If sending fails there is no wait for a reply, and error keeps the code from the send.
    return t->SendMessage(0, request, error) && t->WaitForMessage(timeoutMs, reply, error);
}

inline int CallNamed(SCA_NetTransport* t, const char* name, SCA_NetMessage* reply, SCA_ULONG* error = nullptr)
{
    SCA_NetMessage request;
    request.Init(name);
    SCA_ULONG code = 0;
    // A caller that passes no error pointer gets a local one, whose code is dropped.
    return Call(t, &request, reply, error ? error : &code);
}

} // namespace pelmr_test
