#include "HostileTrees.h"
#include "NetTestServer.h"
#include "SCA_ConfigObj.h"
#include "SCA_NetIdentity.h"
#include "SCA_NetPeer.h"
#include "SCA_System.h"
#include "SourceRelay.h"
#include "TestPrivileges.h"
#include "TestSandbox.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using pelmr_test::NetTestServer;
using pelmr_test::WaitFor;

class NetTransport : public pelmr_test::Sandbox {
protected:
    void TearDown() override
    {
        SCA_ResetNetLimits();
        Sandbox::TearDown();
    }
};

int RawConnect(SCA_USHORT port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// 1 when the peer closed the socket within ms (reads whatever comes first).
bool ClosedWithin(int fd, int ms)
{
    SCA_UINT64 end = SCA_NetNowMs() + static_cast<SCA_UINT64>(ms);
    char buf[4096];
    while (SCA_NetNowMs() < end) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) > 0) {
            ssize_t n = recv(fd, buf, sizeof(buf), MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN))
                return true;
        }
    }
    return false;
}

// Polls cond until it holds, at most 20 s; whether it did.
bool WaitUntil(const std::function<bool()>& cond)
{
    SCA_UINT64 end = SCA_NetNowMs() + 20000;
    while (!cond()) {
        if (SCA_NetNowMs() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The peak resident memory of this process, in bytes.
SCA_UINT64 PeakRss()
{
    std::ifstream in("/proc/self/status");
    std::string key;
    while (in >> key) {
        if (key == "VmHWM:") {
            SCA_UINT64 kb = 0;
            in >> kb;
            return kb * 1024;
        }
        std::getline(in, key);
    }
    return 0;
}

// How far the peak rose above an earlier reading. The kernel keeps the high
// mark lazily (it is the larger of a mark taken at some unmaps and the
// present size), so a later reading can be lower once an allocator gave
// memory back: that counts as no growth.
SCA_UINT64 PeakGrowthSince(SCA_UINT64 before)
{
    SCA_UINT64 now = PeakRss();
    return now > before ? now - before : 0;
}

// A plain TCP relay that records every byte it passes; it may first hold the
// accepted connection for a while before it connects on (a busy server).
class Relay {
public:
    explicit Relay(SCA_USHORT target, int holdMs = 0) : m_target(target), m_holdMs(holdMs)
    {
        m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        listen(m_listen, 1);
        socklen_t len = sizeof(a);
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { Run(); });
    }
    ~Relay()
    {
        shutdown(m_listen, SHUT_RDWR);
        m_thread.join();
        close(m_listen);
    }
    SCA_USHORT Port() const { return m_port; }
    std::string Seen()
    {
        std::lock_guard<std::mutex> lk(m_lock);
        return m_seen;
    }

private:
    void Run()
    {
        int a = accept(m_listen, nullptr, nullptr);
        if (a < 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(m_holdMs));
        int b = RawConnect(m_target);
        pollfd p[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
        char buf[65536];
        for (;;) {
            if (poll(p, 2, 5000) <= 0)
                break;
            int from = (p[0].revents & (POLLIN | POLLHUP)) ? 0 : 1;
            ssize_t n = read(p[from].fd, buf, sizeof(buf));
            if (n <= 0)
                break;
            {
                std::lock_guard<std::mutex> lk(m_lock);
                m_seen.append(buf, static_cast<std::size_t>(n));
            }
            if (write(p[1 - from].fd, buf, static_cast<std::size_t>(n)) != n)
                break;
        }
        close(a);
        close(b);
    }

    SCA_USHORT m_target;
    int m_holdMs;
    SCA_USHORT m_port = 0;
    int m_listen;
    std::thread m_thread;
    std::mutex m_lock;
    std::string m_seen;
};

// The connect time-out bounds the TCP connect and the TLS handshake: a peer
// that takes the connection and never answers TLS is given up at the
// time-out, whatever the stall limit (here far longer than any test may
// run); a server that answers within it is reached.
TEST_F(NetTransport, TheConnectTimeOutBoundsTheTlsHandshake)
{
    SCA_NetLimits limits;
    limits.stallTimeoutMs = 24u * 3600u * 1000u;
    SCA_SetNetLimits(limits);

    // Listening, so the kernel completes the TCP connect; never accepted,
    // so no byte of TLS ever comes back.
    int mute = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(mute, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(mute, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    ASSERT_EQ(listen(mute, 4), 0);
    socklen_t len = sizeof(a);
    ASSERT_EQ(getsockname(mute, reinterpret_cast<sockaddr*>(&a), &len), 0);
    {
        SCA_NetTransport t;
        SCA_ULONG error = 0;
        EXPECT_FALSE(t.Connect("127.0.0.1", ntohs(a.sin_port), 300, &error));
        EXPECT_EQ(error, SCA_NET_ERR_TIMEOUT);
        EXPECT_FALSE(t.IsConnected());
    }
    close(mute);

    SCA_ULONG error = 0;
    NetTestServer server(0, &error);
    {
        Relay late(server.GetPort(), 400);
        SCA_NetTransport t;
        EXPECT_FALSE(t.Connect("127.0.0.1", late.Port(), 100, &error));
        EXPECT_EQ(error, SCA_NET_ERR_TIMEOUT);
    }
    {
        Relay slow(server.GetPort(), 200);
        SCA_NetTransport t;
        ASSERT_TRUE(t.Connect("127.0.0.1", slow.Port(), 10000, &error)) << error;
        SCA_NetMessage reply;
        EXPECT_TRUE(pelmr_test::CallNamed(&t, "Login", &reply));
    }
}

TEST_F(NetTransport, ARelayNeverSeesWhatAFieldCarries)
{
    SCA_ULONG error = 0;
    NetTestServer server(0, &error);
    Relay relay(server.GetPort());
    SCA_NetTransport t;
    ASSERT_TRUE(t.Connect("127.0.0.1", relay.Port(), 5000, &error)) << error;
    const std::string marker = "MARKER-7f3a9c-secret";
    SCA_NetMessage request, reply;
    request.Init("Echo");
    request.GetData()->AddField("Password", marker.c_str());
    ASSERT_TRUE(pelmr_test::Call(&t, &request, &reply, &error));
    std::string echoed;
    ASSERT_TRUE(reply.GetData()->GetField("Password", &echoed));
    EXPECT_EQ(echoed, marker);
    std::string seen = relay.Seen();
    EXPECT_GT(seen.size(), 100u);
    EXPECT_EQ(seen.find(marker), std::string::npos);
    EXPECT_EQ(seen.find("Echo"), std::string::npos);
}

TEST_F(NetTransport, AChangedCertificateIsRefusedUntilItsLineIsDeleted)
{
    // Outlives every server: their threads may report until they are gone.
    pelmr_test::LockedCatcher catcher;
    SCA_ULONG error = 0;
    SCA_USHORT port;
    {
        NetTestServer first(0, &error);
        port = first.GetPort();
        SCA_NetTransport t;
        ASSERT_TRUE(t.Connect("127.0.0.1", port, 5000, &error)) << error;
    }
    fs::path pins = Home() / SCA_NET_PIN_FILE;
    ASSERT_TRUE(fs::exists(pins));
    EXPECT_EQ(fs::status(pins).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    std::string pinned = ReadFile(pins);
    ASSERT_EQ(pinned.rfind("127.0.0.1 " + std::to_string(port) + " ", 0), 0u) << pinned;

    // The same identity is taken again at the next start: still accepted.
    {
        NetTestServer again(port, &error);
        ASSERT_EQ(again.GetStatus(), 1u);
        SCA_NetTransport t;
        EXPECT_TRUE(t.Connect("127.0.0.1", port, 5000, &error)) << error;
    }
    fs::remove(Home() / SCA_NET_KEY_FILE);
    fs::remove(Home() / SCA_NET_CERT_FILE);
    NetTestServer renewed(port, &error);
    ASSERT_EQ(renewed.GetStatus(), 1u);
    {
        SCA_NetTransport t;
        EXPECT_FALSE(t.Connect("127.0.0.1", port, 5000, &error));
        EXPECT_EQ(error, SCA_NET_ERR_CERT_CHANGED);
        std::string oldPrint = pinned.substr(pinned.rfind(' ') + 1, 64);
        EXPECT_TRUE(catcher.HasText(oldPrint));
        EXPECT_TRUE(catcher.HasText("offered fingerprint "));
        EXPECT_TRUE(catcher.HasText("delete line 1 of " + pins.string()));
        EXPECT_EQ(ReadFile(pins), pinned);
        EXPECT_TRUE(WaitFor([&] { return renewed.GetAgentCount() == 0; }));
        EXPECT_TRUE(renewed.Events().empty());
    }
    // Deleting the line accepts the new certificate at the next connect.
    {
        std::ofstream out(pins, std::ios::trunc);
    }
    SCA_NetTransport t;
    EXPECT_TRUE(t.Connect("127.0.0.1", port, 5000, &error)) << error;
    EXPECT_NE(ReadFile(pins), pinned);
}

TEST_F(NetTransport, ADamagedPinFileIsNeverTakenAsEmpty)
{
    SCA_ULONG error = 0;
    NetTestServer server(0, &error);
    fs::path pins = Home() / SCA_NET_PIN_FILE;
    const std::string damaged = "127.0.0.1 80 NOTAFINGERPRINT\n";
    {
        std::ofstream out(pins);
        out << damaged;
    }
    SCA_NetTransport t;
    EXPECT_FALSE(t.Connect("127.0.0.1", server.GetPort(), 5000, &error));
    EXPECT_EQ(error, SCA_NET_ERR_PIN_FILE);
    EXPECT_EQ(ReadFile(pins), damaged);
}

TEST_F(NetTransport, ALateReplyIsNotTakenForTheNextCall)
{
    SCA_ULONG error = 0;
    NetTestServer server(0, &error);
    SCA_NetTransport t;
    ASSERT_TRUE(t.Connect("127.0.0.1", server.GetPort(), 5000, &error));
    SCA_NetMessage slow, reply;
    slow.Init("Sleep");
    slow.GetData()->AddField("Ms", SCA_ULONG(300));
    ASSERT_TRUE(t.SendMessage(0, &slow, &error));
    EXPECT_FALSE(t.WaitForMessage(50, &reply, &error));
    EXPECT_EQ(error, SCA_NET_ERR_TIMEOUT);

    SCA_NetMessage next;
    next.Init("Echo");
    next.GetData()->AddField("Call", "second");
    ASSERT_TRUE(pelmr_test::Call(&t, &next, &reply, &error));
    EXPECT_FALSE(reply.GetData()->IsFieldExists("Slept"));
    std::string call;
    ASSERT_TRUE(reply.GetData()->GetField("Call", &call));
    EXPECT_EQ(call, "second");
}

// An interrupt ends the wait on a server that does not answer yet, at once
// and with the connection closed; the next connect starts clean. An
// interrupt taken back before any wait met it leaves the connection as it
// was.
TEST_F(NetTransport, AnInterruptEndsTheWaitOnASilentServer)
{
    SCA_ULONG error = 0;
    NetTestServer server(0, &error);
    SCA_NetTransport t;
    ASSERT_TRUE(t.Connect("127.0.0.1", server.GetPort(), 5000, &error)) << error;
    SCA_NetMessage slow, reply;
    slow.Init("Sleep");
    slow.GetData()->AddField("Ms", SCA_ULONG(2000));
    ASSERT_TRUE(t.SendMessage(0, &slow, &error));
    ASSERT_TRUE(WaitUntil([&] { return server.handlerEntered.load(); }));
    t.Interrupt();
    EXPECT_FALSE(t.WaitForMessage(60000, &reply, &error));
    EXPECT_EQ(error, SCA_NET_ERR_STOPPED);
    EXPECT_FALSE(t.IsConnected());

    ASSERT_TRUE(t.Connect("127.0.0.1", server.GetPort(), 5000, &error)) << error;
    EXPECT_TRUE(pelmr_test::CallNamed(&t, "Echo", &reply, &error)) << error;
    t.Interrupt();
    t.ClearInterrupt();
    EXPECT_TRUE(pelmr_test::CallNamed(&t, "Echo", &reply, &error)) << error;
    EXPECT_TRUE(t.IsConnected());
}

// A connection the server closed for its silence is known as closed before
// the next exchange fails on it.
TEST_F(NetTransport, AConnectionTheServerClosedIsSeenBeforeItsNextCall)
{
    SCA_NetLimits limits;
    limits.idleTimeoutMs = 1000;
    SCA_SetNetLimits(limits);
    SCA_ULONG error = 0;
    NetTestServer server(0, &error);
    SCA_NetTransport t;
    ASSERT_TRUE(t.Connect("127.0.0.1", server.GetPort(), 5000, &error)) << error;
    SCA_NetMessage reply;
    ASSERT_TRUE(pelmr_test::CallNamed(&t, "Login", &reply));
    EXPECT_FALSE(t.IsClosedByPeer());
    EXPECT_TRUE(WaitUntil([&] { return t.IsClosedByPeer() != 0; }));
    EXPECT_TRUE(t.IsConnected());
    EXPECT_FALSE(pelmr_test::CallNamed(&t, "Echo", &reply, &error));
}

TEST_F(NetTransport, CallsBeforeConnectFail)
{
    SCA_NetTransport t;
    SCA_NetMessage m;
    m.Init("Echo");
    SCA_ULONG error = 0;
    EXPECT_FALSE(t.SendMessage(0, &m, &error));
    EXPECT_EQ(error, SCA_NET_ERR_NOT_CONNECTED);
    EXPECT_FALSE(t.WaitForMessage(10, &m, &error));
    char text[256];
    SCA_GetErrorDescr(error, text, sizeof(text));
    EXPECT_STREQ(text, "Not connected to the server");
}

TEST_F(NetTransport, ConnectionsOverTheCapAreToldBusy)
{
    SCA_NetLimits limits;
    limits.maxConnections = 3;
    limits.reservedConnections = 0;
    limits.keptConnections = 0;
    SCA_SetNetLimits(limits);
    SCA_ULONG error = 0;
    NetTestServer server(0, &error);
    std::vector<std::unique_ptr<SCA_NetTransport>> held;
    SCA_NetMessage reply;
    for (int i = 0; i < 3; ++i) {
        held.push_back(std::make_unique<SCA_NetTransport>());
        ASSERT_TRUE(held.back()->Connect("127.0.0.1", server.GetPort(), 5000, &error)) << error;
        ASSERT_TRUE(pelmr_test::CallNamed(held.back().get(), "Login", &reply));
    }
    SCA_NetTransport extra;
    EXPECT_FALSE(extra.Connect("127.0.0.1", server.GetPort(), 5000, &error));
    EXPECT_EQ(error, SCA_NET_ERR_BUSY);
    // The ones held are still served; a freed place is taken again.
    EXPECT_TRUE(pelmr_test::CallNamed(held[0].get(), "Echo", &reply));
    held[1]->Close();
    ASSERT_TRUE(WaitFor([&] { return server.GetAgentCount() == 2; }));
    EXPECT_TRUE(WaitFor([&] { return extra.Connect("127.0.0.1", server.GetPort(), 5000, &error) == 1; }));
}

// A client past its greeting, of an address group that logged in before, is
// not closed for a newcomer within its grace (here longer than the test): a
// newcomer that finds every place held by such connections is told the
// server is busy, and one that finds a socket still in its handshake closes
// that one. Logged-in connections never give way; a login gives its place
// before login back at once.
TEST_F(NetTransport, AGreetedConnectionIsNotClosedForANewcomerWithinItsGrace)
{
    SCA_NetLimits limits;
    limits.maxConnections = 4;
    limits.reservedConnections = 2;
    limits.keptConnections = 0;
    limits.trustedGreetedGraceMs = 600000;
    SCA_SetNetLimits(limits);
    SCA_ULONG error = 0;
    NetTestServer server(0, &error);
    SCA_NetTransport first, second, third, fourth;
    SCA_NetMessage reply;
    {
        SCA_NetTransport before;
        ASSERT_TRUE(before.Connect("127.0.0.1", server.GetPort(), 5000, &error)) << error;
        ASSERT_TRUE(pelmr_test::CallNamed(&before, "Login", &reply));
    }
    ASSERT_TRUE(WaitFor([&] { return server.GetAgentCount() == 0; }));
    ASSERT_TRUE(first.Connect("127.0.0.1", server.GetPort(), 5000, &error)) << error;
    ASSERT_TRUE(second.Connect("127.0.0.1", server.GetPort(), 5000, &error)) << error;
    EXPECT_FALSE(third.Connect("127.0.0.1", server.GetPort(), 5000, &error));
    EXPECT_EQ(error, SCA_NET_ERR_BUSY);
    EXPECT_TRUE(pelmr_test::CallNamed(&first, "Echo", &reply)) << "a greeted connection was closed";
    ASSERT_TRUE(pelmr_test::CallNamed(&second, "Login", &reply));
    // The place second left is taken by a socket that never begins TLS; the
    // next client closes it, not first.
    int silent = RawConnect(server.GetPort());
    ASSERT_GE(silent, 0);
    ASSERT_TRUE(fourth.Connect("127.0.0.1", server.GetPort(), 5000, &error)) << error;
    EXPECT_TRUE(ClosedWithin(silent, 20000));
    close(silent);
    EXPECT_TRUE(pelmr_test::CallNamed(&first, "Echo", &reply));
    EXPECT_TRUE(pelmr_test::CallNamed(&second, "Echo", &reply));
    EXPECT_TRUE(pelmr_test::CallNamed(&fourth, "Echo", &reply));
}

// A client of the test server from a source address of its own, through a
// relay that lives as long as it.
struct SourcedClient {
    SourcedClient(const std::string& source, SCA_USHORT port)
        : relay(std::make_unique<pelmr_test::SourceRelay>(source, port))
    {
    }
    bool Connect(SCA_ULONG* error)
    {
        return relay->Port() > 0 && t.Connect("127.0.0.1", static_cast<SCA_USHORT>(relay->Port()), 5000, error);
    }
    std::unique_ptr<pelmr_test::SourceRelay> relay;
    SCA_NetTransport t;
};

// Of the places before login, the kept ones go to address groups not seen
// in a flood, one each while they hold no other: a group whose connection
// logged in before, and, up to a part of them, one never seen (another such
// takes the newest one's place while both are within their grace). A group
// that holds places of the general share, or whose connection lately ended
// without logging in, is told the server is busy while the general share is
// held by greeted connections of a group that logged in, within their grace
// (here longer than the test).
TEST_F(NetTransport, KeptPlacesOpenOnlyToGroupsNotSeenInAFlood)
{
    SCA_NetLimits limits;
    limits.maxConnections = 6;
    limits.reservedConnections = 0;
    limits.keptConnections = 2;
    limits.unknownKeptConnections = 1;
    limits.trustedGreetedGraceMs = 600000;
    SCA_SetNetLimits(limits);
    SCA_ULONG error = 0;
    NetTestServer server(0, &error);
    SCA_NetMessage reply;
    {
        SourcedClient before("127.0.0.3", server.GetPort());
        ASSERT_TRUE(before.Connect(&error)) << error;
        ASSERT_TRUE(pelmr_test::CallNamed(&before.t, "Login", &reply));
        SourcedClient stray("127.0.0.6", server.GetPort());
        ASSERT_TRUE(stray.Connect(&error)) << error;
        SourcedClient flooder("127.0.0.2", server.GetPort());
        ASSERT_TRUE(flooder.Connect(&error)) << error;
        ASSERT_TRUE(pelmr_test::CallNamed(&flooder.t, "Login", &reply));
    }
    ASSERT_TRUE(WaitFor([&] { return server.GetAgentCount() == 0; }));

    std::vector<std::unique_ptr<SourcedClient>> flood;
    for (int i = 0; i < 4; ++i) {
        flood.push_back(std::make_unique<SourcedClient>("127.0.0.2", server.GetPort()));
        ASSERT_TRUE(flood.back()->Connect(&error)) << i << ": " << error;
    }
    auto busy = [&](const char* source) {
        SourcedClient c(source, server.GetPort());
        return !c.Connect(&error) && error == SCA_NET_ERR_BUSY;
    };
    EXPECT_TRUE(busy("127.0.0.6")) << "a group seen in a flood took a place";
    SourcedClient older("127.0.0.4", server.GetPort());
    ASSERT_TRUE(older.Connect(&error)) << error;
    SourcedClient fresh("127.0.0.5", server.GetPort());
    ASSERT_TRUE(fresh.Connect(&error)) << error;
    EXPECT_FALSE(pelmr_test::CallNamed(&older.t, "Echo", &reply)) << "groups never seen took more than their part";
    SourcedClient known("127.0.0.3", server.GetPort());
    ASSERT_TRUE(known.Connect(&error)) << error;
    EXPECT_TRUE(busy("127.0.0.3")) << "a group took a second kept place";
    EXPECT_TRUE(busy("127.0.0.2")) << "a group of the general share took a kept place";
    EXPECT_TRUE(pelmr_test::CallNamed(&fresh.t, "Login", &reply));
    EXPECT_TRUE(pelmr_test::CallNamed(&known.t, "Echo", &reply));
}

// A client of a group not seen in a flood whose handshake goes slowly (here
// it has not begun) takes a kept place once the general share is full,
// pushing out a newcomer of its kind: the flood's newcomers, which push out
// the oldest handshakes of the general share, never reach it there.
TEST_F(NetTransport, SlowHandshakeOfAGroupNotSeenInAFloodKeepsItsPlace)
{
    SCA_NetLimits limits;
    limits.maxConnections = 6;
    limits.reservedConnections = 0;
    limits.keptConnections = 2;
    limits.unknownKeptConnections = 1;
    limits.handshakeTimeoutMs = 60000;
    limits.peerConnectBurst = 20;
    SCA_SetNetLimits(limits);
    SCA_ULONG error = 0;
    NetTestServer server(0, &error);
    std::vector<int> sockets;
    auto silent = [&](const char* source) {
        int fd = pelmr_test::ConnectFrom(source, server.GetPort());
        EXPECT_GE(fd, 0) << source;
        sockets.push_back(fd);
        return fd;
    };
    // The flood fills the general share; a socket of another group never
    // seen takes the one kept place such groups may hold.
    for (int i = 0; i < 4; ++i)
        silent("127.0.0.2");
    silent("127.0.0.5");
    // The client, then the flood goes on past the whole general share.
    int client = silent("127.0.0.4");
    for (int i = 0; i < 4; ++i)
        silent("127.0.0.2");
    // Every socket above was placed (or closed) once a later one of the
    // flood has been answered: the server takes them in the order they came.
    SourcedClient after("127.0.0.2", server.GetPort());
    EXPECT_TRUE(after.Connect(&error)) << error;
    EXPECT_FALSE(ClosedWithin(client, 2000)) << "the client's place went to the flood";
    for (int fd : sockets)
        if (fd >= 0)
            close(fd);
}

// A group opens new connections at a bounded rate: past its burst, a new one
// is closed at once, before any handshake; a connection that logs in gives
// its share back, and other groups are not held by it.
TEST_F(NetTransport, AGroupOverItsRateIsClosedAtOnce)
{
    SCA_NetLimits limits;
    limits.peerConnectBurst = 3;
    limits.peerConnectsPerSecond = 0;
    SCA_SetNetLimits(limits);
    pelmr_test::LockedCatcher catcher;
    SCA_ULONG error = 0;
    NetTestServer server(0, &error);
    SCA_NetMessage reply;
    SCA_NetTransport loggedIn, a, b, c, over;
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(loggedIn.Connect("127.0.0.1", server.GetPort(), 5000, &error)) << i << ": " << error;
        ASSERT_TRUE(pelmr_test::CallNamed(&loggedIn, "Login", &reply));
        loggedIn.Close();
    }
    for (SCA_NetTransport* t : {&a, &b, &c})
        ASSERT_TRUE(t->Connect("127.0.0.1", server.GetPort(), 5000, &error)) << error;
    EXPECT_FALSE(over.Connect("127.0.0.1", server.GetPort(), 5000, &error));
    EXPECT_NE(error, SCA_NET_ERR_BUSY) << "it was given a handshake";
    EXPECT_TRUE(WaitFor([&] { return catcher.HasText("refused: too many new connections from 127.0.0.1"); }));
    SourcedClient other("127.0.0.2", server.GetPort());
    EXPECT_TRUE(other.Connect(&error)) << error;
}

// A login through the test server's handler, as account; 1 when taken.
bool LoginAs(SCA_NetTransport* t, const char* account, SCA_ULONG privileged)
{
    SCA_NetMessage request, reply;
    request.Init("Login");
    request.GetData()->AddField("Account", account);
    request.GetData()->AddField("Privileged", privileged);
    SCA_ULONG error = 0;
    return pelmr_test::Call(t, &request, &reply, &error) && std::strcmp(reply.GetCommandName(), "OK") == 0;
}

// Logins are capped per account and, for users who may not manage users,
// per address group; the privileged are held only to their account's cap.
TEST_F(NetTransport, LoginsAreCappedPerAccountAndAddressGroup)
{
    SCA_NetLimits limits;
    limits.maxUserConnections = 2;
    limits.maxPeerUserConnections = 3;
    SCA_SetNetLimits(limits);
    SCA_ULONG error = 0;
    NetTestServer server(0, &error);
    std::vector<std::unique_ptr<SCA_NetTransport>> held;
    auto fresh = [&](const char* account, SCA_ULONG privileged) {
        held.push_back(std::make_unique<SCA_NetTransport>());
        return held.back()->Connect("127.0.0.1", server.GetPort(), 5000, &error) &&
               LoginAs(held.back().get(), account, privileged);
    };
    EXPECT_TRUE(fresh("alice", 0));
    EXPECT_TRUE(fresh("alice", 0));
    EXPECT_FALSE(fresh("alice", 0)) << "a third connection of one account";
    EXPECT_TRUE(fresh("bob", 0));
    EXPECT_FALSE(fresh("carol", 0)) << "a fourth user's connection from one address";
    EXPECT_TRUE(fresh("root", 1)) << "the privileged were held to the address's cap";
    EXPECT_TRUE(fresh("root", 1));
    EXPECT_FALSE(fresh("root", 1)) << "a third connection of one privileged account";
    SourcedClient elsewhere("127.0.0.2", server.GetPort());
    ASSERT_TRUE(elsewhere.Connect(&error)) << error;
    EXPECT_TRUE(LoginAs(&elsewhere.t, "carol", 0));
    // A refused login leaves its connection as it was: once alice has one
    // connection less, it logs in there.
    held[0]->Close();
    EXPECT_TRUE(WaitFor([&] { return LoginAs(held[2].get(), "alice", 0); }));
}

// Users who may not manage users never take the kept places: with the others
// all held, such a login is refused, a privileged one taken.
TEST_F(NetTransport, KeptPlacesStayFreeOfUsersWhoMayNotManageUsers)
{
    SCA_NetLimits limits;
    limits.maxConnections = 4;
    limits.reservedConnections = 0;
    limits.keptConnections = 1;
    SCA_SetNetLimits(limits);
    SCA_ULONG error = 0;
    NetTestServer server(0, &error);
    SCA_NetTransport users[3], last;
    for (SCA_NetTransport& t : users) {
        ASSERT_TRUE(t.Connect("127.0.0.1", server.GetPort(), 5000, &error)) << error;
        ASSERT_TRUE(LoginAs(&t, "", 0));
    }
    ASSERT_TRUE(last.Connect("127.0.0.1", server.GetPort(), 5000, &error)) << error;
    EXPECT_FALSE(LoginAs(&last, "", 0)) << "a user took the kept place";
    EXPECT_TRUE(LoginAs(&last, "", 1));
}

// The same address holds only a few of the slots of connections that have
// not logged in.
TEST_F(NetTransport, OneAddressHoldsAFewSlotsBeforeLogin)
{
    SCA_NetLimits limits;
    limits.maxPeerConnections = 2;
    SCA_SetNetLimits(limits);
    SCA_ULONG error = 0;
    NetTestServer server(0, &error);
    SCA_NetTransport a, b, c;
    ASSERT_TRUE(a.Connect("127.0.0.1", server.GetPort(), 5000, &error)) << error;
    ASSERT_TRUE(b.Connect("127.0.0.1", server.GetPort(), 5000, &error)) << error;
    EXPECT_FALSE(c.Connect("127.0.0.1", server.GetPort(), 5000, &error));
    EXPECT_EQ(error, SCA_NET_ERR_BUSY);
    SCA_NetMessage reply;
    ASSERT_TRUE(pelmr_test::CallNamed(&a, "Login", &reply));
    EXPECT_TRUE(c.Connect("127.0.0.1", server.GetPort(), 5000, &error)) << error;
}

// A socket that never begins its handshake has seconds, not the login's
// whole minute; a logged-in connection that stays silent past the idle
// limit is closed.
TEST_F(NetTransport, HandshakeDeadlineAndIdleLimit)
{
    SCA_NetLimits limits;
    // Short against the login's minute, long enough for a real client's
    // handshake and login on a loaded machine under the sanitizers.
    limits.handshakeTimeoutMs = 1000;
    limits.idleTimeoutMs = 1000;
    SCA_SetNetLimits(limits);
    SCA_ULONG error = 0;
    NetTestServer server(0, &error);
    int silent = RawConnect(server.GetPort());
    ASSERT_GE(silent, 0);
    EXPECT_TRUE(ClosedWithin(silent, 20000));
    close(silent);

    SCA_NetTransport idle;
    ASSERT_TRUE(idle.Connect("127.0.0.1", server.GetPort(), 5000, &error)) << error;
    SCA_NetMessage reply;
    ASSERT_TRUE(pelmr_test::CallNamed(&idle, "Login", &reply));
    EXPECT_FALSE(idle.WaitForMessage(20000, &reply, &error));
    EXPECT_EQ(error, SCA_NET_ERR_CLOSED);
}

// One kind of abuse: what the attacker does on its own connection.
struct Abuse {
    const char* name;
    std::function<void(SCA_USHORT port, int* keepFd, std::unique_ptr<SCA_NetTransport>* keep)> act;
};

std::string Header(unsigned char kind, SCA_UINT64 length)
{
    std::string h = "PLM1";
    h += static_cast<char>(kind);
    h.append(3, '\0');
    h.append(4, '\1');
    for (int i = 0; i < 8; ++i)
        h += static_cast<char>(length >> (8 * i));
    return h;
}

// Sends bytes over a connection that has been welcomed.
void OverTls(SCA_USHORT port, std::unique_ptr<SCA_NetTransport>* keep, const std::string& bytes)
{
    *keep = std::make_unique<SCA_NetTransport>();
    SCA_ULONG error = 0;
    ASSERT_TRUE((*keep)->Connect("127.0.0.1", port, 5000, &error)) << error;
    if (!bytes.empty()) {
        ASSERT_TRUE((*keep)->GetLink()->WriteRaw(bytes.data(), bytes.size(), 5000, &error));
    }
}

std::string MessagePayload(const std::string& tree)
{
    std::string p;
    SCA_NetPutText(&p, "Echo");
    SCA_NetPutU32(&p, 0);
    SCA_NetPutU32(&p, 0);
    return p + tree;
}

std::string DepthBomb(int levels)
{
    std::string t;
    for (int i = 1; i < levels; ++i) {
        SCA_NetPutU32(&t, 1);
        t += '\2';
        SCA_NetPutText(&t, "c");
    }
    SCA_NetPutU32(&t, 0);
    return t;
}

class NetAbuse : public NetTransport, public testing::WithParamInterface<Abuse> {};

TEST_P(NetAbuse, ClosesOnlyThatConnection)
{
    SCA_NetLimits limits;
    limits.preLoginFrameBytes = 4096;
    limits.stallTimeoutMs = 300;
    limits.loginTimeoutMs = 400;
    SCA_SetNetLimits(limits);
    SCA_ULONG error = 0;
    NetTestServer server(0, &error);
    SCA_NetTransport bystander;
    ASSERT_TRUE(bystander.Connect("127.0.0.1", server.GetPort(), 5000, &error));
    SCA_NetMessage reply;
    ASSERT_TRUE(pelmr_test::CallNamed(&bystander, "Login", &reply));

    SCA_UINT64 peakBefore = PeakRss();
    int rawFd = -1;
    std::unique_ptr<SCA_NetTransport> tls;
    GetParam().act(server.GetPort(), &rawFd, &tls);
    if (rawFd >= 0) {
        EXPECT_TRUE(ClosedWithin(rawFd, 3000));
        close(rawFd);
    } else {
        ASSERT_TRUE(tls);
        SCA_NetMessage m;
        EXPECT_FALSE(tls->WaitForMessage(3000, &m, &error));
        EXPECT_NE(error, SCA_NET_ERR_TIMEOUT);
    }
    // Memory does not follow what a header claims.
    EXPECT_LT(PeakGrowthSince(peakBefore), 64ull * 1024 * 1024);
    // The logged-in bystander is still served, and so is a new client.
    EXPECT_TRUE(pelmr_test::CallNamed(&bystander, "Echo", &reply));
    SCA_NetTransport fresh;
    ASSERT_TRUE(fresh.Connect("127.0.0.1", server.GetPort(), 5000, &error));
    EXPECT_TRUE(pelmr_test::CallNamed(&fresh, "Echo", &reply));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NetAbuse,
    testing::Values(Abuse{"RandomBytes",
                          [](SCA_USHORT port, int* fd, std::unique_ptr<SCA_NetTransport>*) {
                              *fd = RawConnect(port);
                              std::mt19937 rng(7);
                              std::string junk(8192, '\0');
                              for (char& c : junk)
                                  c = static_cast<char>(rng());
                              ASSERT_EQ(send(*fd, junk.data(), junk.size(), MSG_NOSIGNAL),
                                        static_cast<ssize_t>(junk.size()));
                          }},
                    Abuse{"PlainTextToTheTlsPort",
                          [](SCA_USHORT port, int* fd, std::unique_ptr<SCA_NetTransport>*) {
                              *fd = RawConnect(port);
                              const char req[] = "GetStatus\r\nGET / HTTP/1.0\r\n\r\n";
                              ASSERT_GT(send(*fd, req, sizeof(req) - 1, MSG_NOSIGNAL), 0);
                          }},
                    Abuse{"SilentTcpConnection",
                          [](SCA_USHORT port, int* fd, std::unique_ptr<SCA_NetTransport>*) { *fd = RawConnect(port); }},
                    Abuse{"HeaderClaiming4GiB",
                          [](SCA_USHORT port, int*, std::unique_ptr<SCA_NetTransport>* keep) {
                              OverTls(port, keep, Header(SCA_NET_MESSAGE, 4ull << 30));
                          }},
                    Abuse{"FrameOverThePreLoginLimit",
                          [](SCA_USHORT port, int*, std::unique_ptr<SCA_NetTransport>* keep) {
                              std::string payload = MessagePayload("");
                              SCA_NetPutU32(&payload, 1);
                              payload += '\1';
                              SCA_NetPutText(&payload, "F");
                              SCA_NetPutText(&payload, std::string(5000, 'v'));
                              OverTls(port, keep, Header(SCA_NET_MESSAGE, payload.size()) + payload);
                          }},
                    Abuse{"DepthBomb",
                          [](SCA_USHORT port, int*, std::unique_ptr<SCA_NetTransport>* keep) {
                              std::string payload = MessagePayload(DepthBomb(65));
                              OverTls(port, keep, Header(SCA_NET_MESSAGE, payload.size()) + payload);
                          }},
                    Abuse{"HugeCount",
                          [](SCA_USHORT port, int*, std::unique_ptr<SCA_NetTransport>* keep) {
                              std::string tree;
                              SCA_NetPutU32(&tree, 0xFFFFFFF0u);
                              tree.append(32, '\0');
                              std::string payload = MessagePayload(tree);
                              OverTls(port, keep, Header(SCA_NET_MESSAGE, payload.size()) + payload);
                          }},
                    Abuse{"StalledHalfFrame",
                          [](SCA_USHORT port, int*, std::unique_ptr<SCA_NetTransport>* keep) {
                              OverTls(port, keep, Header(SCA_NET_MESSAGE, 1000) + std::string(10, 'x'));
                          }},
                    Abuse{"SilentTlsConnection",
                          [](SCA_USHORT port, int*, std::unique_ptr<SCA_NetTransport>* keep) {
                              OverTls(port, keep, "");
                          }},
                    Abuse{"UnknownFrameKind",
                          [](SCA_USHORT port, int*, std::unique_ptr<SCA_NetTransport>* keep) {
                              std::string h = Header(SCA_NET_MESSAGE, 0);
                              h[4] = 99;
                              OverTls(port, keep, h);
                          }}),
    [](const testing::TestParamInfo<Abuse>& i) { return std::string(i.param.name); });

TEST_F(NetTransport, ALoggedInClaimOfTheLargestRequestTakesMemoryOnlyAsBytesCome)
{
    SCA_NetLimits limits;
    limits.stallTimeoutMs = 300;
    SCA_SetNetLimits(limits);
    SCA_ULONG error = 0;
    NetTestServer server(0, &error);
    SCA_NetTransport t;
    ASSERT_TRUE(t.Connect("127.0.0.1", server.GetPort(), 5000, &error));
    SCA_NetMessage reply;
    ASSERT_TRUE(pelmr_test::CallNamed(&t, "Login", &reply));
    SCA_UINT64 peakBefore = PeakRss();
    std::string bytes = Header(SCA_NET_MESSAGE, limits.requestFrameBytes) + std::string(1 << 20, 'x');
    ASSERT_TRUE(t.GetLink()->WriteRaw(bytes.data(), bytes.size(), 5000, &error));
    EXPECT_FALSE(t.WaitForMessage(3000, &reply, &error));
    EXPECT_EQ(error, SCA_NET_ERR_CLOSED);
    EXPECT_LT(PeakGrowthSince(peakBefore), 32ull * 1024 * 1024);
}

// The header of a request frame that answers to the client's last call
// (sequence number 1, its first).
std::string FirstCallHeader(SCA_UINT64 length)
{
    unsigned char h[SCA_NET_HEADER_SIZE];
    SCA_NetPutFrameHeader(h, SCA_NET_MESSAGE, 1, length);
    return std::string(reinterpret_cast<char*>(h), sizeof(h));
}

// A request tree of one value of `bytes` bytes.
std::string BlobTree(std::size_t bytes)
{
    std::string t;
    SCA_NetPutU32(&t, 1);
    t += '\1';
    SCA_NetPutText(&t, "Blob");
    SCA_NetPutU32(&t, static_cast<SCA_ULONG>(bytes));
    t.append(bytes, 'b');
    return t;
}

// The requests of all connections share one budget: a large frame's bytes
// are charged from its header, the tree it decodes into before it is built.
// While one request is still arriving, another whose tree would pass the
// budget is refused once its bytes are in, and one whose bytes alone would
// pass it at its header; both close their connection. The first is
// answered, and its share is free to the next once it was.
TEST_F(NetTransport, LargeRequestsShareOneBudget)
{
    SCA_NetLimits limits;
    limits.requestBudgetBytes = 64u << 20;
    SCA_SetNetLimits(limits);
    pelmr_test::LockedCatcher catcher;
    SCA_ULONG error = 0;
    NetTestServer server(0, &error);
    SCA_NetTransport first, second, third, fourth;
    SCA_NetMessage reply;
    for (SCA_NetTransport* t : {&first, &second, &third, &fourth}) {
        ASSERT_TRUE(t->Connect("127.0.0.1", server.GetPort(), 5000, &error)) << error;
        ASSERT_TRUE(pelmr_test::CallNamed(t, "Login", &reply));
    }
    const std::string payload = MessagePayload(BlobTree(30u << 20));
    const std::string frame = FirstCallHeader(payload.size()) + payload;
    // All but the last byte: far more than the socket buffers hold, so the
    // server has read the header and holds the request's share.
    ASSERT_TRUE(first.GetLink()->WriteRaw(frame.data(), frame.size() - 1, 10000, &error)) << error;
    // 30 + 30 MiB of bytes fit, the second tree's 30 more do not.
    second.GetLink()->WriteRaw(frame.data(), frame.size(), 10000, &error);
    EXPECT_FALSE(second.WaitForMessage(20000, &reply, &error));
    EXPECT_TRUE(WaitFor([&] { return catcher.HasText("once decoded, past the 67108864 bytes"); }, 20000));
    // 30 + 40 MiB of bytes do not: closed at the header (the write itself
    // may fail already).
    const std::string larger = FirstCallHeader((40u << 20) + 64) + std::string(1u << 20, 'x');
    third.GetLink()->WriteRaw(larger.data(), larger.size(), 10000, &error);
    EXPECT_FALSE(third.WaitForMessage(20000, &reply, &error));
    EXPECT_TRUE(WaitFor([&] { return catcher.HasText("frame over the 67108864 bytes"); }, 20000));
    ASSERT_TRUE(first.GetLink()->WriteRaw(frame.data() + frame.size() - 1, 1, 10000, &error)) << error;
    EXPECT_TRUE(first.WaitForMessage(20000, &reply, &error)) << error;
    ASSERT_TRUE(fourth.GetLink()->WriteRaw(frame.data(), frame.size(), 10000, &error)) << error;
    EXPECT_TRUE(fourth.WaitForMessage(20000, &reply, &error)) << error;
}

// A request of the densest entries of about `treeBytes` once decoded.
std::string DenseRequest(const char* name, std::size_t treeBytes)
{
    std::string p;
    SCA_NetPutText(&p, name);
    SCA_NetPutU32(&p, 0);
    SCA_NetPutU32(&p, 0);
    return p + pelmr_test::DenseTreeBytes(treeBytes / SCA_ConfigObj::EntryHeapBytes(0, 11, 0, 0));
}

// A request whose frame is small but whose tree holds much is charged what
// the tree holds, until it has been answered; one whose tree is small is
// served whatever the others hold.
TEST_F(NetTransport, TheBudgetCountsWhatATreeHoldsAndLeavesSmallRequestsFree)
{
    SCA_NetLimits limits;
    limits.requestBudgetBytes = 12u << 20;
    limits.freeRequestBytes = 4u << 20;
    SCA_SetNetLimits(limits);
    pelmr_test::LockedCatcher catcher;
    SCA_ULONG error = 0;
    NetTestServer server(0, &error);
    SCA_NetTransport holder, small, dense, later;
    SCA_NetMessage reply;
    for (SCA_NetTransport* t : {&holder, &small, &dense, &later}) {
        ASSERT_TRUE(t->Connect("127.0.0.1", server.GetPort(), 5000, &error)) << error;
        ASSERT_TRUE(pelmr_test::CallNamed(t, "Login", &reply));
    }
    // A tree of 9 MiB held by a handler that waits.
    const std::string held = DenseRequest("Block", 9u << 20);
    ASSERT_TRUE(holder.GetLink()->WriteFrame(SCA_NET_MESSAGE, 1, held.data(), held.size(), 10000, &error));
    ASSERT_TRUE(WaitFor([&] { return server.handlerEntered.load(); }, 20000));
    // 3.5 MiB of tree: more than the budget has left, within what is never
    // charged.
    const std::string smallRequest = DenseRequest("Echo", (7u << 20) / 2);
    ASSERT_TRUE(
        small.GetLink()->WriteFrame(SCA_NET_MESSAGE, 1, smallRequest.data(), smallRequest.size(), 10000, &error));
    EXPECT_TRUE(small.WaitForMessage(20000, &reply, &error)) << error;
    // 5 MiB of tree from a frame of about half a MiB: charged, and past the
    // budget while the first is held.
    const std::string denseRequest = DenseRequest("Echo", 5u << 20);
    dense.GetLink()->WriteFrame(SCA_NET_MESSAGE, 1, denseRequest.data(), denseRequest.size(), 10000, &error);
    EXPECT_FALSE(dense.WaitForMessage(20000, &reply, &error));
    EXPECT_TRUE(WaitFor([&] { return catcher.HasText("once decoded, past the 12582912 bytes"); }, 20000));
    server.release = true;
    EXPECT_TRUE(holder.WaitForMessage(20000, &reply, &error)) << error;
    ASSERT_TRUE(
        later.GetLink()->WriteFrame(SCA_NET_MESSAGE, 1, denseRequest.data(), denseRequest.size(), 10000, &error));
    EXPECT_TRUE(later.WaitForMessage(20000, &reply, &error)) << error;
}

// A logged-in connection without the right to the largest requests is held
// to the smaller limit, refused at the header.
TEST_F(NetTransport, TheLargestRequestsNeedTheirRight)
{
    SCA_ULONG error = 0;
    NetTestServer server(0, &error);
    const std::string payload = MessagePayload(BlobTree((16u << 20) + 1));
    for (SCA_ULONG large : {0u, 1u}) {
        SCOPED_TRACE(large);
        SCA_NetTransport t;
        ASSERT_TRUE(t.Connect("127.0.0.1", server.GetPort(), 5000, &error)) << error;
        SCA_NetMessage login;
        login.Init("Login");
        login.GetData()->AddField("LargeRequests", large);
        ASSERT_TRUE(t.SendMessage(0, &login, &error) && t.WaitForMessage(5000, &login, &error)) << error;
        SCA_NetMessage reply;
        ASSERT_TRUE(t.GetLink()->WriteRaw(FirstCallHeader(payload.size()).data(), SCA_NET_HEADER_SIZE, 10000, &error));
        if (!large) {
            EXPECT_FALSE(t.WaitForMessage(20000, &reply, &error));
            EXPECT_EQ(error, SCA_NET_ERR_CLOSED);
            continue;
        }
        ASSERT_TRUE(t.GetLink()->WriteRaw(payload.data(), payload.size(), 10000, &error)) << error;
        EXPECT_TRUE(t.WaitForMessage(20000, &reply, &error)) << error;
    }
}

// The peer uid of a loopback connection, also from a client of another user.
struct PeerCase {
    const char* name;
    int family;
    bool otherUser;
};

class NetPeerUid : public testing::TestWithParam<PeerCase> {};

TEST_P(NetPeerUid, NamesTheClientsUser)
{
    if (GetParam().otherUser && geteuid() != 0)
        GTEST_SKIP() << "needs root to run a client as another user";
    int family = GetParam().family;
    int l = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(l, 0);
    sockaddr_storage ss{};
    socklen_t len;
    if (family == AF_INET) {
        auto* a = reinterpret_cast<sockaddr_in*>(&ss);
        a->sin_family = AF_INET;
        a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        len = sizeof(*a);
    } else {
        auto* a = reinterpret_cast<sockaddr_in6*>(&ss);
        a->sin6_family = AF_INET6;
        a->sin6_addr = in6addr_loopback;
        len = sizeof(*a);
    }
    if (bind(l, reinterpret_cast<sockaddr*>(&ss), len) != 0) {
        close(l);
        GTEST_SKIP() << "no loopback address of this family";
    }
    listen(l, 1);
    getsockname(l, reinterpret_cast<sockaddr*>(&ss), &len);
    fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The client, as `setpriv --reuid=65534 --regid=65534 --clear-groups` would run it.
        if (GetParam().otherUser &&
            (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0))
            _exit(2);
        int c = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (connect(c, reinterpret_cast<sockaddr*>(&ss), len) != 0)
            _exit(3);
        char b;
        ssize_t n = read(c, &b, 1);
        (void)n;
        _exit(0);
    }
    int s = accept(l, nullptr, nullptr);
    ASSERT_GE(s, 0);
    EXPECT_EQ(SCA_IsLoopbackPeer(s), 1);
    EXPECT_EQ(SCA_GetLoopbackPeerUid(s), GetParam().otherUser ? 65534u : static_cast<SCA_ULONG>(geteuid()));
    close(s);
    close(l);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, NetPeerUid,
                         testing::Values(PeerCase{"Ipv4Self", AF_INET, false}, PeerCase{"Ipv6Self", AF_INET6, false},
                                         PeerCase{"Ipv4OtherUser", AF_INET, true},
                                         PeerCase{"Ipv6OtherUser", AF_INET6, true}),
                         [](const testing::TestParamInfo<PeerCase>& i) { return std::string(i.param.name); });

} // namespace
