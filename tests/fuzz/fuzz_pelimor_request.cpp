// The server end's handling of one decoded request (any name, any fields)
// against the recording agent: the first byte says whether the connection has
// logged in (bit 0), the rest is a request's wire form (SCA_NetMessage).
// Whatever the request holds, the handler reads its fields by the operation
// table, refuses what does not fit, and answers; before login only the open
// operations may reach the agent.
#include "../libpelcore/PelimorTestAgent.h"
#include "FuzzSupport.h"
#include "SCA_NetLimits.h"
#include "SCA_NetMessage.h"
#include "SCA_NetServerAgent.h"
#include "SCA_PelimorServer.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// The recording agent, but a login never succeeds: the connection has no
// transport to take the login keys from.
class FuzzAgent : public pelmr_test::RecordingAgent {
public:
    using RecordingAgent::RecordingAgent;
    int LoginEx2(SCA_ConfigObj* loginData, SCA_ConfigObj** loginResults) override
    {
        pelmr_test::AgentCall call;
        call.op = "LoginEx2";
        if (loginData)
            call.inputs->AddField("LoginData", loginData->CloneObj(), 0);
        m_fuzzState->Record(call);
        *loginResults = nullptr;
        return 0;
    }
    pelmr_test::AgentState* m_fuzzState = nullptr;
};

class FuzzFactory : public SCA_PelimorVirtualFactory {
public:
    SCA_PelimorVirtual* CreateAgent(SCA_NetServerAgent* connection) override
    {
        agent = std::make_unique<FuzzAgent>(&state, connection);
        agent->m_fuzzState = &state;
        return agent.get();
    }
    SCA_PelimorVirtual* GetAgent(SCA_ULONG) override { return agent.get(); }
    int DeleteAgent(SCA_ULONG) override { return 1; }
    SCA_ULONG GetLoginMode() override { return 1; }

    pelmr_test::AgentState state;
    std::unique_ptr<FuzzAgent> agent;
};

struct Fixture {
    FuzzFactory factory;
    std::unique_ptr<SCA_PelimorServer> server;
    SCA_NetServerAgent connection;

    Fixture()
    {
        SCA_ULONG error = 0;
        server = std::make_unique<SCA_PelimorServer>(&factory, 0, &error);
        if (server->GetStatus() != 1)
            std::abort();
        connection.SetId(1);
        factory.CreateAgent(&connection);
    }
};

Fixture& Get()
{
    // Kept to the end of the process: the server's thread must not outlive it.
    static Fixture* fixture = new Fixture();
    return *fixture;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    Fixture& f = Get();
    SCA_NetMessage request;
    if (!request.Decode(data + 1, size - 1, SCA_NetLimits()))
        return 0;
    int loggedIn = data[0] & 1;
    f.connection.SetAuthenticated(loggedIn);
    f.factory.state.ClearCalls();

    SCA_NetMessage reply;
    reply.Init("ERR");
    const SCA_PelimorOperation* op = SCA_PelimorOperation::Find(request.GetCommandName());
    int ok = f.server->DoCommand(&f.connection, &request, &reply);
    std::string encoded;
    reply.Encode(&encoded);

    std::vector<pelmr_test::AgentCall> calls = f.factory.state.Calls();
    // Only a request of the table's names reaches the agent, at most once,
    // and a closed one only after login.
    if (!calls.empty() && (!op || calls.size() != 1 || calls[0].op != op->name || (!loggedIn && !op->openBeforeLogin)))
        std::abort();
    // A handler that answered "OK" has asked the agent (a logged-in caller's
    // refusal is answered too, as an "ERR" that carries its reason).
    if (ok && std::strcmp(reply.GetCommandName(), "OK") == 0 && calls.empty())
        std::abort();
    return 0;
}
