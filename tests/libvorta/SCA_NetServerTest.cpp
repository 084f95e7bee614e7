/*
 * Exercises the server side of the network layer in two ways. Some tests hand messages straight to
 * DoCommand on a small local server class, which shows how names are looked up without a
 * connection. The others run a NetTestServer on the loopback address, connect client transports to
 * it, and compare the replies with the events the server logged. Since those events are recorded
 * on connection threads, a test waits for a condition before it reads them. The fixture restores
 * the network limits after each test, because some tests shorten them.
 */
#include "NetTestServer.h"
#include "SCA_NetIdentity.h"
#include "TestSandbox.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using pelmr_test::NetTestServer;
using pelmr_test::WaitFor;

class NetServer : public pelmr_test::Sandbox {
protected:
    void TearDown() override
    {
        // The limits are set through free functions and outlive a test's objects, so a 300 ms
        // stall limit left behind would carry over into the tests that follow.
        SCA_ResetNetLimits();
        Sandbox::TearDown();
    }
};

// Handlers that tell by a reply field which one ran.
class DispatchServer : public SCA_NetServer<DispatchServer> {
public:
    explicit DispatchServer(SCA_ULONG* error) : SCA_NetServer<DispatchServer>(this, "18.4.12", 0, error) {}
    // Stopping here, while the derived object still exists, keeps the event and handler methods
    // from being called on a partly destroyed server.
    ~DispatchServer() override { StopAll(); }
    int ConnectEvent(SCA_NetServerAgent*) override { return 1; }
    int DisconnectEvent(SCA_NetServerAgent*) override { return 1; }
    SCA_ULONG GetLoginMode() { return 0; }
    int H1(SCA_NetServerAgent*, SCA_NetMessage*, SCA_NetMessage* r) { return Mark(r, 1); }
    int H2(SCA_NetServerAgent*, SCA_NetMessage*, SCA_NetMessage* r) { return Mark(r, 2); }
    int H3(SCA_NetServerAgent*, SCA_NetMessage*, SCA_NetMessage* r) { return Mark(r, 3); }
    // The shared body of the three handlers: it renames the reply to OK and stores the handler's
    // number, which Dispatch reads back.
    int Mark(SCA_NetMessage* r, SCA_ULONG which)
    {
        r->Init("OK");
        r->GetData()->AddField("Handler", which);
        return 1;
    }
};

// Runs one command without a network and returns the number of the handler that ran, or 0 when
// DoCommand refuses the name. The reply is named "Untouched" first, so a caller can tell whether a
// refused command altered it.
SCA_ULONG Dispatch(DispatchServer* s, const char* name, SCA_NetMessage* reply)
{
    SCA_NetMessage request;
    request.Init(name);
    SCA_NetServerAgent agent;
    reply->Init("Untouched");
    if (!s->DoCommand(&agent, &request, reply))
        return 0;
    SCA_ULONG which = 0;
    reply->GetData()->GetField("Handler", &which);
    return which;
}

TEST_F(NetServer, DispatchFollowsTheByteSumBuckets)
{
    SCA_ULONG error = 0;
    DispatchServer s(&error);
    ASSERT_EQ(s.GetStatus(), 1u);
    ASSERT_TRUE(s.RegisterCommand("GetStatus", &DispatchServer::H1));
    ASSERT_TRUE(s.RegisterCommand("LoginEx2", &DispatchServer::H1));
    ASSERT_TRUE(s.RegisterCommand("GetCommandCount", &DispatchServer::H2));
    ASSERT_TRUE(s.RegisterCommand("SetBatchCommandObj", &DispatchServer::H3));

    const auto& table = s.GetCommandTable();
    // The bucket is the sum of the name's bytes modulo 256. "GetStatus" sums to 932, and 932 - 768
    // = 164.
    ASSERT_NE(table.GetBucket(164), nullptr);
    EXPECT_STREQ(table.GetBucket(164)->GetHead()->name, "GetStatus");
    SCA_List<DispatchServer::Handler>* b232 = table.GetBucket(232);
    ASSERT_NE(b232, nullptr);
    // Three different names collide here: their sums are 744, 1512 and 1768, and each leaves 232
    // modulo 256. The list keeps them in registration order.
    ASSERT_EQ(b232->Count(), 3u);
    EXPECT_STREQ(b232->GetHead()->name, "LoginEx2");
    EXPECT_STREQ(b232->GetHead()->next->next->name, "SetBatchCommandObj");
    EXPECT_EQ(b232->GetHead()->id, SCA_NONE);
    EXPECT_EQ(table.GetBucketCount(), 2u);

    SCA_NetMessage reply;
    // With a shared bucket the sum alone can't pick the handler, so these calls show that the full
    // name is compared as well.
    EXPECT_EQ(Dispatch(&s, "LoginEx2", &reply), 1u);
    EXPECT_EQ(Dispatch(&s, "GetCommandCount", &reply), 2u);
    EXPECT_EQ(Dispatch(&s, "SetBatchCommandObj", &reply), 3u);
    EXPECT_EQ(Dispatch(&s, "GetStatus", &reply), 1u);
}

// The label becomes part of the test's name, which can't be empty, while the command name under
// test may be.
struct Unknown {
    const char* label;
    const char* name;
};

class NetServerUnknown : public NetServer, public testing::WithParamInterface<Unknown> {};

TEST_P(NetServerUnknown, IsRefusedWithTheMessageAndTheReplyUntouched)
{
    SCA_ULONG error = 0;
    DispatchServer s(&error);
    // None of the three names reaches this command's bucket, 164: "getstatus" sums to 996 (bucket
    // 228), "GetStatusEx" to 1121 (bucket 97), and the empty name to 0.
    ASSERT_TRUE(s.RegisterCommand("GetStatus", &DispatchServer::H1));
    pelmr_test::LockedCatcher catcher;
    SCA_NetMessage reply;
    EXPECT_EQ(Dispatch(&s, GetParam().name, &reply), 0u);
    EXPECT_STREQ(reply.GetCommandName(), "Untouched");
    EXPECT_TRUE(
        catcher.Has(SCA_LEVEL_ERROR, std::string("SCA_NetServer::DoCommand: Invalid command - ") + GetParam().name));
}

INSTANTIATE_TEST_SUITE_P(Cases, NetServerUnknown,
                         testing::Values(Unknown{"WrongCase", "getstatus"}, Unknown{"Empty", ""},
                                         Unknown{"Unregistered", "GetStatusEx"}),
                         [](const testing::TestParamInfo<Unknown>& i) { return std::string(i.param.label); });

TEST_F(NetServer, RegistrationKeepsTheFirstAndRefusesANullHandler)
{
    SCA_ULONG error = 0;
    DispatchServer s(&error);
    ASSERT_TRUE(s.RegisterCommand("Twice", &DispatchServer::H1));
    ASSERT_TRUE(s.RegisterCommand("Twice", &DispatchServer::H2));
    SCA_NetMessage reply;
    EXPECT_EQ(Dispatch(&s, "Twice", &reply), 1u);
    // The second registration is stored too, but lookup stops at the first match, so H1 keeps
    // answering.
    EXPECT_EQ(s.GetCommandTable().GetBucket(SCA_NameHashTable<int>::GetBucketIndex("Twice"))->Count(), 2u);

    pelmr_test::LockedCatcher catcher;
    SCA_ULONG buckets = s.GetCommandTable().GetBucketCount();
    EXPECT_EQ(s.RegisterCommand("Other", nullptr), 0);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "Invalid callback function !!!"));
    // A null name reports success yet adds no bucket, unlike a null handler, which returns 0 and
    // logs an error.
    EXPECT_EQ(s.RegisterCommand(nullptr, &DispatchServer::H1), 1);
    EXPECT_EQ(s.GetCommandTable().GetBucketCount(), buckets);
    EXPECT_EQ(Dispatch(&s, "Other", &reply), 0u);
}

TEST_F(NetServer, APortInUseLeavesStatusZero)
{
    SCA_ULONG error = 0;
    NetTestServer first(0, &error);
    ASSERT_EQ(first.GetStatus(), 1u);
    // Port 0 lets the system choose. The real number is needed below, since a second server given
    // 0 would just get another free port.
    ASSERT_NE(first.GetPort(), 0);
    SCA_ULONG error2 = 0;
    NetTestServer second(first.GetPort(), &error2);
    EXPECT_EQ(second.GetStatus(), 0u);
    EXPECT_EQ(error2, static_cast<SCA_ULONG>(EADDRINUSE));
}

TEST_F(NetServer, EventsComeInOrderWithIdsAndNumbersBothEndsShare)
{
    SCA_ULONG error = 0;
    NetTestServer server(0, &error);
    ASSERT_EQ(server.GetStatus(), 1u);
    server.loginMode = 2;
    SCA_NetTransport a, b;
    ASSERT_TRUE(a.Connect("127.0.0.1", server.GetPort(), 5000, &error)) << error;
    EXPECT_EQ(a.GetServerLoginMode(), 2u);
    server.loginMode = 1;
    ASSERT_TRUE(b.Connect("127.0.0.1", server.GetPort(), 5000, &error)) << error;
    EXPECT_EQ(b.GetServerLoginMode(), 1u);
    // The mode is now 1, so this 2 is a count: the server asked for the mode once per connection,
    // which is how a and b saw different values.
    EXPECT_EQ(server.loginModeAsked.load(), 2);
    EXPECT_STREQ(a.GetServerVersion(), "18.4.12");

    SCA_NetMessage reply;
    ASSERT_TRUE(pelmr_test::CallNamed(&a, "Echo", &reply));
    ASSERT_TRUE(pelmr_test::CallNamed(&a, "Echo", &reply));
    EXPECT_STREQ(reply.GetCommandName(), "OK");
    a.Close();
    ASSERT_TRUE(WaitFor([&] { return server.GetAgentCount() == 1; }));

    // ConnectEvent runs on the connection's thread after the welcome went out.
    ASSERT_TRUE(WaitFor([&] { return server.Agents().size() == 2; }));
    // The list still holds both connections although a has closed, so it records those seen, not
    // those live.
    auto agents = server.Agents();
    EXPECT_NE(agents[0].id, agents[1].id);
    for (const auto& seen : agents) {
        EXPECT_NE(seen.id, 0u);
        EXPECT_NE(seen.id, SCA_NONE);
        // Client and server share this process, so the peer's user is our own.
        EXPECT_EQ(seen.peerUid, static_cast<SCA_ULONG>(getuid()));
    }
    EXPECT_EQ(agents[1].serverStart, b.GetServerStartTime());
    EXPECT_EQ(agents[1].serverConnect, b.GetServerConnectTime());
    EXPECT_EQ(agents[1].clientStart, b.GetClientStartTime());
    EXPECT_EQ(agents[1].clientConnect, b.GetClientConnectTime());
    // A login signature over these numbers serves one connection only.
    EXPECT_NE(agents[0].serverConnect, agents[1].serverConnect);

    std::string id = std::to_string(agents[0].id);
    std::vector<std::string> mine;
    // Picks the events that end in a space and a's id. The space keeps id 1 from matching "Echo
    // 11", and the size check keeps the index before the id from wrapping below zero.
    for (const std::string& e : server.Events())
        if (e.size() > id.size() && e.compare(e.size() - id.size(), id.size(), id) == 0 &&
            e[e.size() - id.size() - 1] == ' ')
            mine.push_back(e);
    EXPECT_EQ(mine, (std::vector<std::string>{"Connect " + id, "Echo " + id, "Echo " + id, "Disconnect " + id}));
}

// Replies of very different sizes, one after another on one connection, each
// come whole and exactly as the handler made them: none carries bytes of an
// earlier, longer one, and one over what a connection keeps goes as well.
TEST_F(NetServer, RepliesOfAnySizeFollowOneAnotherWhole)
{
    SCA_ULONG error = 0;
    NetTestServer server(0, &error);
    ASSERT_EQ(server.GetStatus(), 1u);
    SCA_NetTransport t;
    ASSERT_TRUE(t.Connect("127.0.0.1", server.GetPort(), 5000, &error)) << error;
    SCA_NetMessage reply;
    ASSERT_TRUE(pelmr_test::CallNamed(&t, "Login", &reply));
    // Large sizes come before small ones so that leftover bytes would show. The count of fields
    // rounds up: 40 and 100 both give one field, 200000 gives 2000, and 0 gives none.
    const std::size_t sizes[] = {1u << 20, 40, 3u << 20, 0, 200000, 100};
    for (std::size_t bytes : sizes) {
        SCOPED_TRACE(bytes);
        SCA_NetMessage request;
        request.Init("Echo");
        SCA_ConfigObj* data = request.GetData();
        // Values of 100 bytes, each beginning with its own number.
        for (std::size_t i = 0; i * 100 < bytes; ++i) {
            // The number makes each value distinct, so a lost, repeated or swapped field breaks
            // the comparison. Value 27, for example, is "27" followed by 98 letters b.
            std::string value = std::to_string(i);
            value.resize(100, static_cast<char>('a' + i % 26));
            ASSERT_EQ(data->AddField("E", value.c_str()), 1);
        }
        ASSERT_TRUE(pelmr_test::Call(&t, &request, &reply, &error)) << error;
        EXPECT_STREQ(reply.GetCommandName(), "OK");
        EXPECT_EQ(reply.GetData()->GetFieldCount(), data->GetFieldCount());
        EXPECT_EQ(reply.GetData()->IsEqualTree(data), 1);
    }
}

TEST_F(NetServer, FailedHandlerRepliesAnEmptyErr)
{
    SCA_ULONG error = 0;
    NetTestServer server(0, &error);
    SCA_NetTransport t;
    ASSERT_TRUE(t.Connect("127.0.0.1", server.GetPort(), 5000, &error));
    SCA_NetMessage reply;
    ASSERT_TRUE(pelmr_test::CallNamed(&t, "Fail", &reply));
    EXPECT_STREQ(reply.GetCommandName(), "ERR");
    EXPECT_EQ(reply.GetData()->GetFieldCount(), 0u);
    // An unregistered name gets the same ERR, and the call goes over the same connection, so the
    // failed handler before it did not close it.
    ASSERT_TRUE(pelmr_test::CallNamed(&t, "NoSuchCommand", &reply));
    EXPECT_STREQ(reply.GetCommandName(), "ERR");
}

TEST_F(NetServer, StopAllWaitsForARunningHandlerAndNothingFollows)
{
    // A connection the server never takes fails the client's handshake
    // once the stall limit passes.
    SCA_NetLimits limits;
    limits.stallTimeoutMs = 300;
    SCA_SetNetLimits(limits);
    SCA_ULONG error = 0;
    NetTestServer server(0, &error);
    SCA_NetTransport t;
    ASSERT_TRUE(t.Connect("127.0.0.1", server.GetPort(), 5000, &error));
    SCA_NetMessage request;
    request.Init("Sleep");
    request.GetData()->AddField("Ms", SCA_ULONG(300));
    // Only sends, without waiting for the reply, because this thread must call StopAll while the
    // handler is still sleeping.
    ASSERT_TRUE(t.SendMessage(0, &request, &error));
    // Without this wait StopAll could run before the handler starts, and the test would prove
    // nothing about waiting for it.
    ASSERT_TRUE(WaitFor([&] { return server.handlerEntered.load(); }));
    server.StopAll();
    EXPECT_TRUE(server.handlerLeft.load());
    auto events = server.Events();
    ASSERT_FALSE(events.empty());
    // Finding the text at position 0 means the last event starts with it; the id after it varies.
    EXPECT_EQ(events.back().rfind("Disconnect ", 0), 0u);
    // No connection is taken any more, and nothing more happens.
    SCA_NetTransport late;
    EXPECT_FALSE(late.Connect("127.0.0.1", server.GetPort(), 300, &error));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(server.Events(), events);
}

TEST_F(NetServer, NothingIsAcceptedBeforeTheOwnerIsBuilt)
{
    SCA_NetLimits limits;
    limits.stallTimeoutMs = 300;
    SCA_SetNetLimits(limits);
    SCA_ULONG error = 0;
    // The last argument holds back accepting: the server has status 1 and a port, but takes no
    // connection until StartAccepting.
    NetTestServer server(0, &error, false);
    ASSERT_EQ(server.GetStatus(), 1u);
    SCA_NetTransport t;
    EXPECT_FALSE(t.Connect("127.0.0.1", server.GetPort(), 300, &error));
    EXPECT_TRUE(server.Events().empty());
    server.StartAccepting();
    EXPECT_TRUE(t.Connect("127.0.0.1", server.GetPort(), 5000, &error)) << error;
}

TEST_F(NetServer, ADamagedKeyStopsTheServerNamingTheFile)
{
    {
        // The first server creates the key file, and the block ends its life before the file is
        // damaged.
        SCA_ULONG error = 0;
        NetTestServer first(0, &error);
        ASSERT_EQ(first.GetStatus(), 1u);
    }
    fs::path key = Home() / SCA_NET_KEY_FILE;
    ASSERT_TRUE(fs::exists(key));
    // Exactly read and write for the owner, with no bit for group or others.
    EXPECT_EQ(fs::status(key).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    std::string pem = ReadFile(key);
    {
        std::ofstream out(key, std::ios::binary | std::ios::trunc);
        // Half of the text leaves a key that is present but incomplete. The second server must
        // report it, not treat it as absent and make a new one.
        out << pem.substr(0, pem.size() / 2);
    }
    pelmr_test::LockedCatcher catcher;
    SCA_ULONG error = 0;
    NetTestServer second(0, &error);
    EXPECT_EQ(second.GetStatus(), 0u);
    EXPECT_EQ(error, SCA_NET_ERR_IDENTITY);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, key.string()));
}

} // namespace
