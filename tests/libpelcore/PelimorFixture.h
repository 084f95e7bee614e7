// The protocol's real server on a free port of 127.0.0.1 with the recording
// agent behind it, clients that connect to it, and a way to call any client
// operation with the distinct values of Expected.
#pragma once

#include "../libvorta/NetTestServer.h"
#include "PelimorTestAgent.h"
#include "SCA_NetLimits.h"
#include "SCA_PelimorInterface.h"
#include "TestSandbox.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pelmr_test {

// Arguments of one client call: the IN values of Expected and room for every
// out-parameter.
class ProxyValues {
public:
    // Slot i belongs to op.fields[i], so the vector gets its full size here and stays parallel to
    // the table. op is held by reference and must outlive this object.
    explicit ProxyValues(const SCA_PelimorOperation& op) : op(op), slots(op.fieldCount)
    {
        for (SCA_ULONG i = 0; i < op.fieldCount; ++i) {
            const SCA_PelimorField& f = op.fields[i];
            Slot& s = slots[i];
            if (f.direction == SCA_PELIMOR_IN) {
                // The number and the text are set for every IN field, whatever its kind; the
                // argument macros pick the one that fits. Field 0 of operation 12 gets 12 * 1000 +
                // 0 + 1 = 12001.
                s.u32 = Expected::U32(op, i);
                s.text = Expected::Text(op, i);
                if (f.kind == SCA_PELIMOR_OBJ)
                    s.in.reset(Expected::Obj(op, i));
            } else {
                // The non-zero filler makes a terminator found inside the buffer one that the call
                // wrote, not one left from initialisation.
                s.text.assign(SCA_PATH_SIZE, '\x7F');
            }
        }
    }
    // Objects received through out-parameters belong to the slots. A test that takes one over must
    // set out to null, or it is deleted twice.
    ~ProxyValues()
    {
        for (Slot& s : slots)
            delete s.out;
    }

    struct Slot {
        SCA_ULONG u32 = 0;
        SCA_UINT64 u64 = 0;
        std::string text;
        std::unique_ptr<SCA_ConfigObj> in;
        SCA_ConfigObj* out = nullptr;
    };
    // The direction is part of the key, so an IN and an OUT field may share a name.
    Slot& At(SCA_ULONG dir, const char* name)
    {
        for (SCA_ULONG i = 0; i < op.fieldCount; ++i)
            if (op.fields[i].direction == dir && std::strcmp(op.fields[i].name, name) == 0)
                return slots[i];
        return slots.at(op.fieldCount); // throws: a name not in the table
    }

    const SCA_PelimorOperation& op;
    std::vector<Slot> slots;
};

// Pastes direction and kind into the name of a macro below: IN and U32 select
// PELMR_PROXY_ARG_IN_U32. Each of those expands with a leading comma, so the arguments chain after
// one another and the first comma has to be dropped before the call.
#define PELMR_PROXY_ARG(dir, kind, name) PELMR_PROXY_ARG_##dir##_##kind(name)
#define PELMR_PROXY_ARG_IN_U32(name) , v.At(SCA_PELIMOR_IN, #name).u32
#define PELMR_PROXY_ARG_IN_STR(name) , v.At(SCA_PELIMOR_IN, #name).text.c_str()
#define PELMR_PROXY_ARG_IN_PATH(name) , v.At(SCA_PELIMOR_IN, #name).text.c_str()
#define PELMR_PROXY_ARG_IN_OBJ(name) , v.At(SCA_PELIMOR_IN, #name).in.get()
#define PELMR_PROXY_ARG_OUT_U32(name) , &v.At(SCA_PELIMOR_OUT, #name).u32
#define PELMR_PROXY_ARG_OUT_U64(name) , &v.At(SCA_PELIMOR_OUT, #name).u64
#define PELMR_PROXY_ARG_OUT_STR(name) , v.At(SCA_PELIMOR_OUT, #name).text.data()
#define PELMR_PROXY_ARG_OUT_PATH(name) , v.At(SCA_PELIMOR_OUT, #name).text.data()
#define PELMR_PROXY_ARG_OUT_OBJ(name) , &v.At(SCA_PELIMOR_OUT, #name).out
// Makes one map entry, the operation's name and a lambda calling the client method of that name. v
// stays unused when an operation has no fields.
#define PELMR_PROXY_CALL(number, name, access, ...)                                                                    \
    {#name, [](SCA_PelimorClient& c, [[maybe_unused]] ProxyValues& v) {                                                \
         return c.name(SCA_PELIMOR_DROP_FIRST(SCA_PELIMOR_EACH(PELMR_PROXY_ARG, __VA_ARGS__)));                        \
     }},

// Calls the client operation of that name through its own proxy.
inline int CallOperation(SCA_PelimorClient& client, const std::string& name, ProxyValues& values)
{
    // Built once, on the first call. An unknown name throws from at(), and values must be made for
    // the same operation, since its fields are looked up by name.
    static const std::map<std::string, std::function<int(SCA_PelimorClient&, ProxyValues&)>> proxies = {
        SCA_PELIMOR_OPERATIONS(PELMR_PROXY_CALL)};
    return proxies.at(name)(client, values);
}

class PelimorFixture : public Sandbox {
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        SCA_ULONG error = 0;
        server = std::make_unique<SCA_PelimorServer>(&factory, 0, &error);
        ASSERT_EQ(server->GetStatus(), 1u) << error;
    }
    void TearDown() override
    {
        // The server goes first, while the limits it ran under and the sandbox are still in place.
        server.reset();
        SCA_ResetNetLimits();
        Sandbox::TearDown();
    }

    std::unique_ptr<SCA_PelimorInterface> Connect()
    {
        auto client = std::make_unique<SCA_PelimorInterface>();
        SCA_ULONG error = 0;
        // A failed connection is recorded but does not stop the test; the unconnected client is
        // still returned.
        EXPECT_TRUE(client->Connect("127.0.0.1", server->GetPort(), 5000, &error)) << error;
        return client;
    }
    std::unique_ptr<SCA_PelimorInterface> LoggedIn()
    {
        auto client = Connect();
        SCA_ULONG status = 0, userId = 0, permissions = 0;
        EXPECT_TRUE(client->Login("tester", "secret", &status, &userId, &permissions));
        EXPECT_EQ(status, 1u);
        // Drops the recorded login, so the calls a test reads begin with its own.
        factory.state.ClearCalls();
        return client;
    }

    // Declared before the server, which keeps a pointer to it, so it is destroyed after the
    // server.
    TestFactory factory;
    std::unique_ptr<SCA_PelimorServer> server;
};

} // namespace pelmr_test
