// The real pelmrs program against hostile clients on the loopback, from
// many source addresses (127.0.0.x, one IPv6 /64 where the machine allows):
// floods of new connections and the logins of one user must not lock a real
// user out, and no request, nor many at once, may make the server hold more
// memory than its bounds. Memory is the server process's own, read from
// /proc.
#include "HeldPerSource.h"
#include "HostileTrees.h"
#include "PacedFlood.h"
#include "SCA_DupReport.h"
#include "SCA_NetErrors.h"
#include "SCA_NetFrameReader.h"
#include "SCA_NetLimits.h"
#include "SCA_NetLink.h"
#include "SCA_NetMessage.h"
#include "SCA_NetTransport.h"
#include "SCA_PelimorInterface.h"
#include "SPP_Product.h"
#include "ServerProcess.h"
#include "SourceRelay.h"
#include "TestSandbox.h"

#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace pelmr_test {
namespace {

constexpr long kMiB = 1024 * 1024;

// A field of /proc/PID/status in bytes ("VmRSS", "VmHWM"), -1 when absent.
long StatusBytes(pid_t pid, const char* field)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.compare(0, key.size(), key) == 0)
            return std::stol(line.substr(key.size())) * 1024;
    return -1;
}

// Waits until count() reaches target, at most limit.
bool WaitForCount(const std::function<long()>& count, long target,
                  std::chrono::milliseconds limit = std::chrono::seconds(120))
{
    auto end = std::chrono::steady_clock::now() + limit;
    while (count() < target && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return count() >= target;
}

// The peak resident size starts again from the present one.
void ResetPeak(pid_t pid)
{
    std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5";
}

// New connections without end from many source addresses (loopback IPv4
// addresses standing in for hosts, or addresses of one IPv6 /64): each
// thread cycles through its share of the sources and keeps up to `held`
// connections open; one the server closes is replaced at once. A connection
// stays silent from its TCP connect on, or sends the first byte of a TLS
// record and stops, or finishes its TLS handshake, greets the server and then
// stays silent.
class ConnectionFlood {
public:
    enum class Opening { Silent, OneByte, Greet };
    struct Shape {
        std::vector<std::string> sources;
        int threads;
        int held;
        Opening opening;
    };

    ConnectionFlood(int port, Shape shape) : m_port(port), m_shape(std::move(shape))
    {
        m_ctx = SSL_CTX_new(TLS_client_method());
        SSL_CTX_set_verify(m_ctx, SSL_VERIFY_NONE, nullptr);
        for (int t = 0; t < m_shape.threads; ++t)
            m_threads.emplace_back([this, t] { Run(t); });
    }
    ~ConnectionFlood()
    {
        m_stop = true;
        for (std::thread& t : m_threads)
            t.join();
        SSL_CTX_free(m_ctx);
    }
    // TCP connections the server took so far.
    long Attempts() const { return m_attempts.load(); }
    // Of those, the ones past their TLS handshake: given a place or told the
    // server is busy, but not closed at once.
    long Handshakes() const { return m_handshakes.load(); }

private:
    struct Held {
        int fd;
        SSL* ssl;
    };

    Held Open(const std::string& from)
    {
        int fd = ConnectFrom(from, m_port);
        if (fd < 0)
            return {-1, nullptr};
        ++m_attempts;
        if (m_shape.opening == Opening::OneByte) {
            const char recordStart = 0x16;
            (void)!send(fd, &recordStart, 1, MSG_NOSIGNAL);
        }
        if (m_shape.opening != Opening::Greet)
            return {fd, nullptr};
        timeval tv{2, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
        SSL* ssl = SSL_new(m_ctx);
        SSL_set_fd(ssl, fd);
        unsigned char hello[SCA_NET_HEADER_SIZE + 16] = {};
        SCA_NetPutFrameHeader(hello, SCA_NET_HELLO, 0, 16);
        hello[SCA_NET_HEADER_SIZE] = 1;
        hello[SCA_NET_HEADER_SIZE + 8] = 1;
        bool shaken = SSL_connect(ssl) == 1;
        m_handshakes += shaken ? 1 : 0;
        if (shaken && SSL_write(ssl, hello, sizeof(hello)) == static_cast<int>(sizeof(hello)))
            return {fd, ssl};
        SSL_free(ssl);
        close(fd);
        return {-1, nullptr};
    }

    static void Drop(const Held& h)
    {
        if (h.ssl)
            SSL_free(h.ssl);
        close(h.fd);
    }

    void Run(int thread)
    {
        std::vector<Held> held;
        std::size_t next = static_cast<std::size_t>(thread);
        while (!m_stop) {
            while (static_cast<int>(held.size()) < m_shape.held && !m_stop) {
                Held h = Open(m_shape.sources[next]);
                next = (next + static_cast<std::size_t>(m_shape.threads)) % m_shape.sources.size();
                if (h.fd < 0)
                    break;
                held.push_back(h);
            }
            std::vector<pollfd> p;
            for (const Held& h : held)
                p.push_back({h.fd, POLLIN, 0});
            if (poll(p.data(), p.size(), 20) <= 0)
                continue;
            for (std::size_t i = p.size(); i-- > 0;) {
                if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                // What the server sends (a welcome, session tickets) is read
                // and dropped; an end frees the slot for a new connection.
                char buf[4096];
                int n = held[i].ssl ? SSL_read(held[i].ssl, buf, sizeof(buf))
                                    : static_cast<int>(recv(held[i].fd, buf, sizeof(buf), MSG_DONTWAIT));
                bool open = held[i].ssl ? n > 0 || SSL_get_error(held[i].ssl, n) == SSL_ERROR_WANT_READ
                                        : n > 0 || (n < 0 && errno == EAGAIN);
                if (!open) {
                    Drop(held[i]);
                    held.erase(held.begin() + static_cast<long>(i));
                }
            }
        }
        for (const Held& h : held)
            Drop(h);
    }

    int m_port;
    Shape m_shape;
    SSL_CTX* m_ctx = nullptr;
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_attempts{0};
    std::atomic<long> m_handshakes{0};
    std::vector<std::thread> m_threads;
};

class PelmrsHostileClientTest : public Sandbox {
protected:
    void SetUp() override
    {
        // The floods write to sockets the server may have closed.
        std::signal(SIGPIPE, SIG_IGN);
        Sandbox::SetUp();
        m_server = std::make_unique<ServerProcess>(Path("out.txt"),
                                                   std::vector<std::string>{"-console", "-control_port", "0"});
        ASSERT_TRUE(m_server->WaitForText("Pelimor Server Initialization Completed")) << m_server->Output();
        m_port = m_server->StartedPort();
        ASSERT_GT(m_port, 0);
        m_clientHome = Path("client");
        fs::create_directories(m_clientHome);
    }

    void TearDown() override
    {
        for (int fd : m_sockets)
            close(fd);
        m_server.reset();
        Sandbox::TearDown();
    }

    // A client of the built-in account, its pinned certificate in a data root
    // of its own; null when it could not connect or log in.
    std::unique_ptr<SCA_PelimorInterface> LogIn(const char* user = SPP_BUILTIN_USER_NAME,
                                                const char* password = SPP_BUILTIN_PASSWORD)
    {
        auto client = Connect(m_port);
        SCA_ULONG status = 0, userId = 0, permissions = 0;
        if (client && !(client->Login(user, password, &status, &userId, &permissions) && status == 1))
            client.reset();
        return client;
    }

    // The same from another source address.
    std::unique_ptr<SCA_PelimorInterface> LogInFrom(const std::string& source, const char* user, const char* password)
    {
        auto client = Connect(RelayFrom(source));
        SCA_ULONG status = 0, userId = 0, permissions = 0;
        if (client && !(client->Login(user, password, &status, &userId, &permissions) && status == 1))
            client.reset();
        return client;
    }

    // The port of a relay to the server from source, which lives as long as
    // the test.
    int RelayFrom(const std::string& source)
    {
        m_relays.push_back(std::make_unique<SourceRelay>(source, m_port));
        return m_relays.back()->Port();
    }

    // A client connected (TLS and greeting done), not logged in; null when
    // it could not connect.
    std::unique_ptr<SCA_PelimorInterface> Connect(int port)
    {
        setenv("PELMR_HOME", m_clientHome.c_str(), 1);
        auto client = std::make_unique<SCA_PelimorInterface>();
        SCA_ULONG error = 0;
        bool ok = client->Connect("127.0.0.1", static_cast<SCA_USHORT>(port), 30000, &error);
        setenv("PELMR_HOME", Home().c_str(), 1);
        if (!ok)
            client.reset();
        return client;
    }

    // Opens count TCP connections to the server from the loopback address
    // `from`; every second one, once connected, sends the first bytes of a
    // TLS record and nothing more.
    void OpenSilentSockets(const char* from, int count)
    {
        std::vector<int> fresh;
        for (int i = 0; i < count; ++i) {
            int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            ASSERT_GE(fd, 0) << std::strerror(errno);
            m_sockets.push_back(fd);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            inet_pton(AF_INET, from, &a.sin_addr);
            ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0) << std::strerror(errno);
            a.sin_port = htons(static_cast<uint16_t>(m_port));
            inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
            int rc = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
            ASSERT_TRUE(rc == 0 || errno == EINPROGRESS) << std::strerror(errno);
            if (i % 2)
                fresh.push_back(fd);
        }
        static const unsigned char kRecordStart[] = {0x16, 0x03, 0x01, 0x02, 0x00};
        for (int fd : fresh) {
            pollfd p{fd, POLLOUT, 0};
            if (poll(&p, 1, 5000) == 1 && (p.revents & POLLOUT))
                (void)!send(fd, kRecordStart, sizeof(kRecordStart), MSG_NOSIGNAL);
        }
    }

    // Sends raw bytes on a logged-in client's connection and waits until the
    // server ends it; the server's peak memory over that time, above what
    // it held before.
    long PeakGrowthWhile(SCA_PelimorInterface* client, const std::function<void(SCA_NetLink*)>& send)
    {
        SCA_NetLink* link = client->GetNetTransport()->GetLink();
        long before = StatusBytes(m_server->Pid(), "VmRSS");
        ResetPeak(m_server->Pid());
        send(link);
        SCA_NetFrame reply;
        SCA_ULONG code = 0;
        EXPECT_FALSE(link->ReadFrame(&reply, 60000, 60000, 1024 * kMiB, &code)) << "the server answered";
        return StatusBytes(m_server->Pid(), "VmHWM") - before;
    }

    // The server's resident size now.
    long Resident() const { return StatusBytes(m_server->Pid(), "VmRSS"); }

    std::unique_ptr<ServerProcess> m_server;
    int m_port = 0;
    fs::path m_clientHome;
    std::vector<int> m_sockets;
    std::vector<std::unique_ptr<SourceRelay>> m_relays;
};

// 500 sockets from one address that never finish (or never start) their TLS
// handshake: that address gets a few slots, and a user elsewhere logs in.
TEST_F(PelmrsHostileClientTest, SilentSocketsOfOneAddressLeaveRoomForALogin)
{
    ASSERT_NO_FATAL_FAILURE(OpenSilentSockets("127.0.0.2", 500));
    // Once a connection was turned away, the attack holds every slot it can.
    ASSERT_TRUE(m_server->WaitForText("refused: too many new connections from 127.0.0.2")) << m_server->Output();
    auto client = LogIn();
    ASSERT_TRUE(client) << m_server->Output();
    SCA_ULONG count = 0;
    EXPECT_TRUE(client->GetCommandCount(&count));
    EXPECT_TRUE(m_server->Output().find("from 127.0.0.1 refused") == std::string::npos) << m_server->Output();
}

// A header that announces a 1 GiB request, then its bytes: refused at the
// header, before the server holds any of them.
TEST_F(PelmrsHostileClientTest, AnnouncedHugeRequestIsRefusedBeforeItsBytesAreHeld)
{
    auto client = LogIn();
    ASSERT_TRUE(client);
    long growth = PeakGrowthWhile(client.get(), [](SCA_NetLink* link) {
        unsigned char header[SCA_NET_HEADER_SIZE];
        SCA_NetPutFrameHeader(header, SCA_NET_MESSAGE, 1, 1024ull * kMiB);
        SCA_ULONG code = 0;
        if (!link->WriteRaw(header, sizeof(header), 10000, &code))
            return;
        std::string chunk(kMiB, 'x');
        for (int i = 0; i < 64; ++i)
            if (!link->WriteRaw(chunk.data(), chunk.size(), 10000, &code))
                return;
    });
    EXPECT_LT(growth, 16 * kMiB) << "the server held the bytes of a request it cannot take";
    EXPECT_TRUE(m_server->WaitForText("frame over the limit")) << m_server->Output();
    EXPECT_TRUE(LogIn()) << "the server lives on";
}

// A request of 8 MiB made of entries of five bytes each: built as a tree it
// would take some hundred times its size. The server refuses it while it
// holds little more than the request's own bytes.
TEST_F(PelmrsHostileClientTest, DenseRequestCostsAtMostAFewTimesItsSize)
{
    auto client = LogIn();
    ASSERT_TRUE(client);
    std::string wire;
    SCA_NetMessage message;
    message.Init("GetCommandCount");
    ASSERT_TRUE(message.Encode(&wire));
    wire.resize(wire.size() - 4); // the empty tree's entry count
    wire += FlatTreeBytes(8 * kMiB / 5);
    long growth = PeakGrowthWhile(client.get(), [&](SCA_NetLink* link) {
        SCA_ULONG code = 0;
        EXPECT_TRUE(link->WriteFrame(SCA_NET_MESSAGE, 1, wire.data(), wire.size(), 30000, &code)) << code;
    });
    EXPECT_LT(growth, 4 * static_cast<long>(wire.size()))
        << "request of " << wire.size() << " bytes, peak growth " << growth;
    EXPECT_TRUE(m_server->WaitForText("invalid request")) << m_server->Output();
    EXPECT_TRUE(LogIn()) << "the server lives on";
}

// Requests whose tree is one object of a long name over many empty
// children: a check that copied the path of every child held children times
// the name, before any right was checked. A listed user without rights sends
// one as "GetStatus" (a 1 MiB name over a file list of 1,500 children, 1 MB
// on the wire); before any login, eight connections from each of two
// addresses send one as "LoginEx2" (a 32,700-byte name over a file list of
// 3,270 children, 62 KB), all at once. The server answers each, its memory grows by about
// the trees, and it serves others after.
struct TreeShapeCase {
    const char* name;
    const char* op;
    std::size_t nameLength;
    std::size_t children;
    bool inFileList;
    // Empty: one connection of a listed user without rights. Else eight
    // connections not logged in from each.
    std::vector<std::string> sources;
};

void PrintTo(const TreeShapeCase& c, std::ostream* os)
{
    *os << c.name;
}

class PelmrsTreeShape : public PelmrsHostileClientTest, public testing::WithParamInterface<TreeShapeCase> {};

TEST_P(PelmrsTreeShape, CostsAboutItsTreeBeforeItsOperation)
{
    const TreeShapeCase& c = GetParam();
    std::vector<std::unique_ptr<SCA_PelimorInterface>> clients;
    if (c.sources.empty()) {
        auto admin = LogIn();
        ASSERT_TRUE(admin);
        SCA_ULONG id = 0;
        ASSERT_TRUE(admin->AddUser("nobody", "Nobody-Pw-1", 0, &id));
        clients.push_back(LogIn("nobody", "Nobody-Pw-1"));
        ASSERT_TRUE(clients.back()) << m_server->Output();
    }
    for (const std::string& source : c.sources) {
        int port = RelayFrom(source);
        for (int i = 0; i < 8; ++i) {
            clients.push_back(Connect(port));
            ASSERT_TRUE(clients.back()) << source << " " << i << m_server->Output();
        }
    }
    std::string wire;
    SCA_NetMessage message;
    message.Init(c.op);
    ASSERT_TRUE(message.Encode(&wire));
    wire.resize(wire.size() - 4); // the empty tree's entry count
    wire += LongNamedParentBytes(c.nameLength, c.children, c.inFileList);
    long before = Resident();
    ResetPeak(m_server->Pid());
    for (auto& client : clients) {
        SCA_ULONG code = 0;
        ASSERT_TRUE(client->GetNetTransport()->GetLink()->WriteFrame(SCA_NET_MESSAGE, 5, wire.data(), wire.size(),
                                                                     30000, &code))
            << code;
    }
    int answered = 0;
    for (auto& client : clients) {
        SCA_NetFrame reply;
        SCA_ULONG code = 0;
        answered +=
            client->GetNetTransport()->GetLink()->ReadFrame(&reply, 60000, 60000, kMiB, &code) && reply.seq == 5;
    }
    long peak = StatusBytes(m_server->Pid(), "VmHWM") - before;
    EXPECT_EQ(answered, static_cast<int>(clients.size())) << m_server->Output();
#ifndef PELMR_SANITIZED
    const long bound = 64 * kMiB;
#else
    // The address sanitizer keeps freed blocks in its quarantine.
    const long bound = 512 * kMiB;
#endif
    EXPECT_LT(peak, bound) << clients.size() << " requests of " << wire.size() << " bytes";
    auto other = LogIn();
    SCA_ULONG count = 0;
    EXPECT_TRUE(other && other->GetCommandCount(&count)) << "the server lives on" << m_server->Output();
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, PelmrsTreeShape,
    testing::Values(TreeShapeCase{"GetStatusOfAUserWithoutRights", "GetStatus", 1u << 20, 1500, true, {}},
                    TreeShapeCase{"LoginEx2BeforeLogin", "LoginEx2", 32700, 3270, true, {"127.0.0.2", "127.0.0.3"}}),
    [](const testing::TestParamInfo<TreeShapeCase>& i) { return std::string(i.param.name); });

struct FloodCase {
    const char* name;
    ConnectionFlood::Shape shape;
    bool needsV6;
};

// Sources n .. n + count - 1 of 127.0.0.x, or of the test /64.
std::vector<std::string> V4Sources(unsigned first, unsigned count)
{
    std::vector<std::string> out;
    for (unsigned i = 0; i < count; ++i)
        out.push_back("127.0." + std::to_string((first + i) / 256) + "." + std::to_string((first + i) % 256));
    return out;
}

std::vector<std::string> V6Sources(unsigned count)
{
    std::vector<std::string> out;
    for (unsigned i = 1; i <= count; ++i)
        out.push_back(TestV6Address(i));
    return out;
}

void PrintTo(const FloodCase& c, std::ostream* os)
{
    *os << c.name;
}

class PelmrsFlood : public PelmrsHostileClientTest, public testing::WithParamInterface<FloodCase> {};

// A flood of new connections, each new one taking the place of another while
// it can. Two clients greet while it rages, one after the other: one from an
// address that never connected and is none of the flood's, then one whose
// address logged in before. Each logs in only after the flood has opened more
// connections than there are places, and still logs in: a client that greeted is never pushed
// out for a socket that has not, the flood's groups are held to their rate
// and their few places, and the places kept for groups not seen in the flood
// stay open to the clients.
TEST_P(PelmrsFlood, ClientsThatGreetedLogInWhateverTheFloodOpens)
{
    const FloodCase& flooding = GetParam();
    if (flooding.needsV6) {
        std::string reason = TestV6Unavailable();
        if (!reason.empty())
            GTEST_SKIP() << reason;
    }
    ASSERT_TRUE(LogIn()) << m_server->Output();
    // Outside 127.0.0.2-201 and the test /64.
    int freshPort = RelayFrom("127.0.3.1");
    const SCA_NetLimits limits = SCA_GetNetLimits();
    auto start = std::chrono::steady_clock::now();
    ConnectionFlood flood(m_port, flooding.shape);
    // Long enough for every source to have used its burst and to have been
    // turned away or closed once.
    long past = static_cast<long>(flooding.shape.sources.size() * limits.peerConnectBurst) + 400;
    ASSERT_TRUE(WaitForCount([&] { return flood.Attempts(); }, past)) << flood.Attempts() << m_server->Output();
    // A handshake may lose its place to the flood before it greets; a client
    // tries again, as a client does, at the pace its address may.
    std::ostringstream greets;
    auto greet = [&](int port, std::chrono::steady_clock::time_point* openedAt) {
        std::unique_ptr<SCA_PelimorInterface> client;
        for (int i = 0; i < 30 && !client; ++i) {
            auto t0 = std::chrono::steady_clock::now();
            client = Connect(port);
            greets
                << (client ? " greeted in " : " failed in ")
                << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count()
                << " ms;";
            if (client)
                *openedAt = t0;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(600));
        }
        return client;
    };
    // Each client, once greeted, waits while the flood opens more
    // connections than there are places before login (three times over, or
    // as far as the flood gets while the login still comes within its 20 s
    // of the connection; a loaded machine floods more slowly), then logs in.
    const long places = static_cast<long>(limits.maxConnections - limits.reservedConnections);
    auto outlastsTheFlood = [&](SCA_PelimorInterface* client, std::chrono::steady_clock::time_point openedAt,
                                const char* who) {
        long greetedAt = flood.Attempts();
        auto loginBy = openedAt + std::chrono::milliseconds(limits.loginTimeoutMs) - std::chrono::seconds(2);
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(loginBy - std::chrono::steady_clock::now());
        WaitForCount([&] { return flood.Attempts(); }, greetedAt + 150, std::max(left, std::chrono::milliseconds(0)));
        EXPECT_GE(flood.Attempts() - greetedAt, places)
            << who << ": the flood opened too few connections meanwhile;" << greets.str() << m_server->Output();
        SCA_ULONG status = 0, userId = 0, permissions = 0, count = 0;
        EXPECT_TRUE(client->Login(SPP_BUILTIN_USER_NAME, SPP_BUILTIN_PASSWORD, &status, &userId, &permissions))
            << who << m_server->Output();
        EXPECT_EQ(status, 1u) << who;
        EXPECT_TRUE(client->GetCommandCount(&count)) << who;
    };
    std::chrono::steady_clock::time_point openedAt;
    auto fresh = greet(freshPort, &openedAt);
    ASSERT_TRUE(fresh) << "the fresh address never got a place;" << greets.str() << m_server->Output();
    outlastsTheFlood(fresh.get(), openedAt, "fresh address");
    auto known = greet(m_port, &openedAt);
    ASSERT_TRUE(known) << "the address that logged in before never got a place;" << greets.str() << m_server->Output();
    outlastsTheFlood(known.get(), openedAt, "address that logged in before");
    // Handshakes (places and busy answers) come no faster than each address
    // group's rate gives: an IPv4 address, or the one /64.
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() + 1;
    double groups = flooding.needsV6 ? 1 : static_cast<double>(flooding.shape.sources.size());
    EXPECT_LE(flood.Handshakes(), groups * (limits.peerConnectBurst + limits.peerConnectsPerSecond * seconds))
        << "over " << seconds << " s";
}

INSTANTIATE_TEST_SUITE_P(
    Floods, PelmrsFlood,
    testing::Values(
        FloodCase{
            "RotatingAddressesThatNeverGreet", {V4Sources(2, 200), 4, 40, ConnectionFlood::Opening::Silent}, false},
        // One byte sent makes a socket no longer silent, but it has not
        // greeted: it still gives way to a client that has.
        FloodCase{
            "RotatingAddressesThatSendOneByte", {V4Sources(2, 100), 4, 40, ConnectionFlood::Opening::OneByte}, false},
        FloodCase{"SevenAddressesThatGreet", {V4Sources(2, 7), 7, 9, ConnectionFlood::Opening::Greet}, false},
        FloodCase{"OneIPv6PrefixThatGreets", {V6Sources(200), 4, 20, ConnectionFlood::Opening::Greet}, true}),
    [](const testing::TestParamInfo<FloodCase>& i) { return std::string(i.param.name); });

// New connections 300 a second (a third of it under the sanitizers, and
// never faster than the server takes them) from
// addresses the server never saw, each held until the server closes it,
// while two clients far away (what the server sends reaches each 300 ms
// later, so a handshake takes that long at least) log in: one from a new address each try, one from an address that
// logged in before. Each logs in at its first try before the flood (the
// control), and within a few tries, each from a new address, while the
// flood opens more connections than there are places: sockets that never
// begin a handshake (silent, or one byte) replace only each other, wherever
// they sit, and the /64s of one IPv6 site are metered together, so neither
// reaches a client whose hello came.
// Connections that end their handshake and greet, then idle until the
// login time ends, come a few a second: more than the places hold within a
// login time, each given way once past its short grace to log in. At 300 a
// second they replace each other, oldest first, before any handshake under
// way: clients nearby, which log in as soon as they greeted (as pelimor and
// pelmrc do), are not the ones closed, from new addresses as from scattered
// /48s; such a client logs in round after round, each within a few tries,
// while the flood opens three times as many connections as there are
// places. (A client far away from a new address is not served under such a
// flood: the places are turned over faster than its round trip, and nothing
// tells its connection from the flood's.)
struct NewAddressFloodCase {
    const char* name;
    PacedFlood::Opening opening;
    // Where the flood's connections come from: ever new 127.x.y.z, a new
    // /64 of one IPv6 /48 each time, or a /48 of its own each time.
    enum Sources { NewIPv4, NewSlash64s, NewSlash48s } sources;
    // New connections a second; 0 for 300 (a third of it under the
    // sanitizers).
    int perSecond = 0;
    // The clients are nearby rather than far away.
    bool near = false;
    // Each client logs in at its first try nine times in ten, over 20
    // rounds at least.
    bool firstTries = false;
};

void PrintTo(const NewAddressFloodCase& c, std::ostream* os)
{
    *os << c.name;
}

class PelmrsNewAddressFlood : public PelmrsHostileClientTest,
                              public testing::WithParamInterface<NewAddressFloodCase> {};

TEST_P(PelmrsNewAddressFlood, FarClientsLogInAsWithoutTheFlood)
{
    const NewAddressFloodCase& c = GetParam();
    std::string reason = c.sources == NewAddressFloodCase::NewSlash64s   ? TestV6SiteUnavailable()
                         : c.sources == NewAddressFloodCase::NewSlash48s ? TestV6BlockUnavailable()
                                                                         : "";
    if (!reason.empty())
        GTEST_SKIP() << reason;
    ASSERT_TRUE(LogIn()) << m_server->Output();
    SourceRelay fresh(NeverSeenV4Address(3000000), m_port);
    SourceRelay known("127.0.0.1", m_port);
    if (!c.near) {
        fresh.SetFarAway(300);
        known.SetFarAway(300);
    }
    long freshTries = 0;
    // Logs in through the relay; a client whose connection was closed on
    // its way tries again (from a new address when fresh), up to 5 times.
    // The tries it took, 0 when none logged in.
    auto logIn = [&](SourceRelay* relay, bool fromNew) {
        for (int attempt = 1; attempt <= 5; ++attempt) {
            if (fromNew)
                relay->SetSource(NeverSeenV4Address(3000000 + ++freshTries));
            setenv("PELMR_HOME", m_clientHome.c_str(), 1);
            SCA_PelimorInterface client;
            SCA_ULONG error = 0, status = 0, userId = 0, permissions = 0;
            bool in = client.Connect("127.0.0.1", static_cast<SCA_USHORT>(relay->Port()), 10000, &error) &&
                      client.Login(SPP_BUILTIN_USER_NAME, SPP_BUILTIN_PASSWORD, &status, &userId, &permissions) &&
                      status == 1;
            setenv("PELMR_HOME", Home().c_str(), 1);
            if (in)
                return attempt;
        }
        return 0;
    };
    EXPECT_EQ(logIn(&fresh, true), 1) << "control, from a new address" << m_server->Output();
    EXPECT_EQ(logIn(&known, false), 1) << "control, from an address that logged in before" << m_server->Output();

    const SCA_NetLimits limits = SCA_GetNetLimits();
    const long places = static_cast<long>(limits.maxConnections - limits.reservedConnections);
    std::function<std::string(long)> sourceOf = [](long n) { return NeverSeenV4Address(n); };
    if (c.sources == NewAddressFloodCase::NewSlash64s)
        sourceOf = [](long n) { return TestV6SiteAddress(static_cast<unsigned>(n + 1)); };
    if (c.sources == NewAddressFloodCase::NewSlash48s)
        sourceOf = [](long n) { return TestV6BlockAddress(static_cast<unsigned>(n) * 7919u % (1u << 24)); };
#ifndef PELMR_SANITIZED
    const int perSecond = c.perSecond ? c.perSecond : 300;
#else
    // The instrumented server takes several times as long over each
    // connection; a third of the rate still brings more connections than
    // there are places within each login.
    const int perSecond = c.perSecond ? c.perSecond : 100;
#endif
    // The flood runs no further ahead of the server than a few connections
    // it has not taken yet: a server slowed by a busy machine (or the
    // sanitizers) takes them more slowly than the rate, and the kernel's
    // queue of those not yet taken would grow without end, every client
    // waiting behind it whatever the places do. The places still turn over
    // as fast as the server takes connections.
    const long maxQueued = 16;
    PacedFlood flood(m_port, sourceOf, perSecond, c.opening, 30, 10, maxQueued);
    // A slow flood fills the places once; a fast one turns them over.
    ASSERT_TRUE(WaitForCount([&] { return flood.Opened(); }, c.perSecond ? places + 4 : 3 * places)) << flood.Opened();
    std::ostringstream tries;
    // A far client's login lasts while the flood turns the places over; a
    // client nearby logs in round after round until it has.
    const long start = flood.Opened();
    int rounds = 0, freshFirst = 0, knownFirst = 0;
    for (int round = 0;
         round < (c.firstTries ? 20 : 2) || (c.near && flood.Opened() - start < 3 * places && round < 200); ++round) {
        long before = flood.Opened();
        int freshTook = logIn(&fresh, true);
        int knownTook = logIn(&known, false);
        ++rounds;
        freshFirst += freshTook == 1 ? 1 : 0;
        knownFirst += knownTook == 1 ? 1 : 0;
        tries << " round " << round << ": new address " << freshTook << ", known " << knownTook << " tries, "
              << flood.Opened() - before << " flood connections meanwhile;";
        EXPECT_GT(freshTook, 0) << "from a new address";
        EXPECT_GT(knownTook, 0) << "from an address that logged in before";
        if (!c.perSecond && !c.near) {
            EXPECT_GE(flood.Opened() - before, places) << "the flood opened too few connections meanwhile";
        }
    }
    if (c.near) {
        EXPECT_GE(flood.Opened() - start, 3 * places) << "the flood opened too few connections meanwhile";
    }
    if (c.firstTries) {
        EXPECT_GE(freshFirst * 10, rounds * 9) << "from a new address, first tries served";
        EXPECT_GE(knownFirst * 10, rounds * 9) << "from an address that logged in before, first tries served";
    }
    RecordProperty("tries", tries.str());
    EXPECT_FALSE(HasFailure()) << tries.str() << m_server->Output();
}

INSTANTIATE_TEST_SUITE_P(
    NewAddresses, PelmrsNewAddressFlood,
    testing::Values(
        NewAddressFloodCase{"SilentFromNewIPv4Addresses", PacedFlood::Opening::Silent, NewAddressFloodCase::NewIPv4},
        NewAddressFloodCase{"OneByteFromNewIPv4Addresses", PacedFlood::Opening::OneByte, NewAddressFloodCase::NewIPv4},
        // Hellos begun and never finished: only the site's rate keeps these
        // from closing the client by age.
        NewAddressFloodCase{"HalfHellosFromNewSlash64sOfOneSite", PacedFlood::Opening::HalfHello,
                            NewAddressFloodCase::NewSlash64s},
        // Greeted and idle: past their grace to log in, the oldest gives
        // way.
        NewAddressFloodCase{"GreetedFromNewIPv4Addresses", PacedFlood::Opening::Greet, NewAddressFloodCase::NewIPv4,
                            20},
        NewAddressFloodCase{"GreetedFromNewSlash64sOfOneSite", PacedFlood::Opening::Greet,
                            NewAddressFloodCase::NewSlash64s, 10},
        // Greeted and idle, many times more than the places hold within
        // a grace: the idle ones replace each other, never a handshake
        // under way nor a client logging in.
        NewAddressFloodCase{"GreetedFromNewIPv4AddressesNearClients", PacedFlood::Opening::Greet,
                            NewAddressFloodCase::NewIPv4, 0, true},
        NewAddressFloodCase{"GreetedFromNewSlash48sNearClients", PacedFlood::Opening::Greet,
                            NewAddressFloodCase::NewSlash48s, 0, true},
        // Greeted, then a request a byte every 10 ms, never quiet long
        // enough to look idle: a request before login that has not come
        // whole within a moment is owed all the same.
        NewAddressFloodCase{"TrickledRequestsFromNewIPv4AddressesNearClients", PacedFlood::Opening::TrickledRequest,
                            NewAddressFloodCase::NewIPv4, 40, true, true}),
    [](const testing::TestParamInfo<NewAddressFloodCase>& i) { return std::string(i.param.name); });

// An insider: one account without rights logs in once from each of 56
// addresses (or 52 /64s of one IPv6 /48), then from each holds a connection
// that greets and never logs in, opened again whenever the server closes
// it: more than the places before login. A group that logged in before
// stands no higher than a stranger once one of its connections ended
// without logging in, and a greeted connection has only its grace to log in
// before it gives way, whatever its group. So a client whose address logged
// in before and one from a new address each log in beside the insider, while
// the account lives and once it is deleted.
struct InsiderCase {
    const char* name;
    bool site;
};

void PrintTo(const InsiderCase& c, std::ostream* os)
{
    *os << c.name;
}

class PelmrsInsider : public PelmrsHostileClientTest, public testing::WithParamInterface<InsiderCase> {};

TEST_P(PelmrsInsider, ClientsLogInBesideGreetedConnectionsOfAnAccount)
{
    const InsiderCase& c = GetParam();
    if (c.site) {
        std::string reason = TestV6SiteUnavailable();
        if (!reason.empty())
            GTEST_SKIP() << reason;
    }
    auto admin = LogIn();
    ASSERT_TRUE(admin) << m_server->Output();
    SCA_ULONG id = 0;
    ASSERT_TRUE(admin->AddUser("insider", "Insider-Pw-1", 0, &id));
    std::vector<std::string> sources;
    for (unsigned i = 0; i < (c.site ? 52u : 56u); ++i)
        sources.push_back(c.site ? TestV6SiteAddress(0x6000 + i) : "127.0.30." + std::to_string(i + 1));
    SourceRelay relay(sources.front(), m_port);
    auto logInThrough = [&](SourceRelay* through, const char* user, const char* password) {
        setenv("PELMR_HOME", m_clientHome.c_str(), 1);
        SCA_PelimorInterface client;
        SCA_ULONG error = 0, status = 0, userId = 0, permissions = 0, count = 0;
        bool in = client.Connect("127.0.0.1", static_cast<SCA_USHORT>(through->Port()), 10000, &error) &&
                  client.Login(user, password, &status, &userId, &permissions) && status == 1 &&
                  client.GetCommandCount(&count);
        setenv("PELMR_HOME", Home().c_str(), 1);
        return in;
    };
    for (const std::string& source : sources) {
        relay.SetSource(source);
        ASSERT_TRUE(logInThrough(&relay, "insider", "Insider-Pw-1")) << source << m_server->Output();
    }
    const SCA_NetLimits limits = SCA_GetNetLimits();
    const long places = static_cast<long>(limits.maxConnections - limits.reservedConnections);
    HeldPerSource held(m_port, sources);
    ASSERT_TRUE(WaitForCount([&] { return held.Held(); }, places)) << held.Held() << m_server->Output();
    // Every place before login is held by a greeted connection of a group
    // that logged in; past their grace they give way.
    std::this_thread::sleep_for(std::chrono::milliseconds(limits.trustedGreetedGraceMs + 500));

    SourceRelay fresh(NeverSeenV4Address(3100000), m_port);
    SourceRelay known("127.0.0.1", m_port);
    long freshTries = 0;
    // The tries a client took to log in, at most 5 (a client tries again
    // when its connection was closed on its way); 0 when none logged in.
    auto tries = [&](SourceRelay* through, bool fromNew) {
        for (int attempt = 1; attempt <= 5; ++attempt) {
            if (fromNew)
                through->SetSource(NeverSeenV4Address(3100000 + ++freshTries));
            if (logInThrough(through, SPP_BUILTIN_USER_NAME, SPP_BUILTIN_PASSWORD))
                return attempt;
        }
        return 0;
    };
    std::ostringstream seen;
    for (const char* phase : {"while the account lives", "once the account is deleted"}) {
        if (std::string(phase) != "while the account lives") {
            ASSERT_TRUE(admin->DeleteUser("insider")) << m_server->Output();
        }
        long closedBefore = held.ClosedByServer();
        for (int round = 0; round < 3; ++round) {
            int knownTook = tries(&known, false);
            int freshTook = tries(&fresh, true);
            seen << " " << phase << ", round " << round << ": known " << knownTook << ", new address " << freshTook
                 << " tries;";
            EXPECT_GT(knownTook, 0) << "from an address that logged in before, " << phase;
            EXPECT_GT(freshTook, 0) << "from a new address, " << phase;
        }
        seen << " the insider held " << held.Held() << ", " << held.ClosedByServer() - closedBefore
             << " closed meanwhile;";
    }
    EXPECT_GE(held.Greeted(), places) << seen.str();
    EXPECT_FALSE(HasFailure()) << seen.str() << m_server->Output();
}

INSTANTIATE_TEST_SUITE_P(Insiders, PelmrsInsider,
                         testing::Values(InsiderCase{"From56IPv4Addresses", false},
                                         InsiderCase{"From52Slash64sOfOneSite", true}),
                         [](const testing::TestParamInfo<InsiderCase>& i) { return std::string(i.param.name); });

// One listed user without rights logs in again and again: it holds the
// connections of one account, the users of one address hold those of an
// address group, and the server's account still logs in each time, from
// elsewhere as from the same address.
TEST_F(PelmrsHostileClientTest, OneUserCannotHoldEveryPlace)
{
    auto admin = LogIn();
    ASSERT_TRUE(admin);
    SCA_ULONG id = 0;
    for (const char* user : {"holder", "second", "third"})
        ASSERT_TRUE(admin->AddUser(user, "Holder-Pw-1", 0, &id));
    admin.reset();
    std::vector<std::unique_ptr<SCA_PelimorInterface>> held;
    auto logIns = [&](const char* user, int tries) {
        int in = 0;
        for (int i = 0; i < tries; ++i) {
            auto c = LogIn(user, "Holder-Pw-1");
            if (c) {
                ++in;
                held.push_back(std::move(c));
            }
        }
        return in;
    };
    EXPECT_EQ(logIns("holder", 10), 8) << m_server->Output();
    EXPECT_TRUE(m_server->WaitForText("login of holder@")) << m_server->Output();
    EXPECT_EQ(logIns("second", 8), 8) << m_server->Output();
    EXPECT_EQ(logIns("third", 2), 0) << "a third user of one address" << m_server->Output();
    for (SCA_PelimorInterface* c : {held.front().get(), held.back().get()}) {
        SCA_ULONG count = 0;
        EXPECT_TRUE(c->GetCommandCount(&count));
    }
    int served = 0;
    for (int i = 0; i < 5; ++i) {
        SCA_ULONG count = 0;
        auto same = LogIn();
        auto other = LogInFrom("127.0.0.9", SPP_BUILTIN_USER_NAME, SPP_BUILTIN_PASSWORD);
        served += same && same->GetCommandCount(&count) ? 1 : 0;
        served += other && other->GetCommandCount(&count) ? 1 : 0;
    }
    EXPECT_EQ(served, 10) << m_server->Output();
}

// A user without the right to add reports may not send a request of the
// report's size: refused at its header, before the server holds its bytes.
// A user with the right sends a large request, and once it is answered the
// server gives the memory of its tree back to the system.
TEST_F(PelmrsHostileClientTest, LargeRequestsFollowTheRightToAddReports)
{
    auto admin = LogIn();
    ASSERT_TRUE(admin);
    SCA_ULONG id = 0;
    ASSERT_TRUE(admin->AddUser("viewer", "Viewer-Pw-1", SCA_PERM_VIEW_REPORTS, &id));
    auto viewer = LogIn("viewer", "Viewer-Pw-1");
    ASSERT_TRUE(viewer) << m_server->Output();
    long growth = PeakGrowthWhile(viewer.get(), [](SCA_NetLink* link) {
        unsigned char header[SCA_NET_HEADER_SIZE];
        SCA_NetPutFrameHeader(header, SCA_NET_MESSAGE, 1, 200 * kMiB);
        SCA_ULONG code = 0;
        if (!link->WriteRaw(header, sizeof(header), 10000, &code))
            return;
        std::string chunk(kMiB, 'x');
        for (int i = 0; i < 32; ++i)
            if (!link->WriteRaw(chunk.data(), chunk.size(), 10000, &code))
                return;
    });
    EXPECT_LT(growth, 16 * kMiB) << "the server held the bytes of a request it cannot take";
    EXPECT_TRUE(m_server->WaitForText("frame over the limit of 16777216 bytes")) << m_server->Output();

    // 24 MiB of the densest entries: over what the viewer may send, within
    // what the administrator may.
    std::string wire;
    SCA_NetMessage message;
    message.Init("GetCommandCount");
    ASSERT_TRUE(message.Encode(&wire));
    wire.resize(wire.size() - 4); // the empty tree's entry count
    wire += DenseTreeBytes(24 * kMiB / 16);
    long before = Resident();
    ResetPeak(m_server->Pid());
    SCA_NetLink* link = admin->GetNetTransport()->GetLink();
    SCA_ULONG code = 0;
    ASSERT_TRUE(link->WriteFrame(SCA_NET_MESSAGE, 7, wire.data(), wire.size(), 30000, &code)) << code;
    SCA_NetFrame reply;
    // The reply comes once the tree is decoded, which an instrumented
    // server on a busy machine takes minutes over: the wait is the test's
    // own time, not a guess at the server's speed.
    constexpr SCA_ULONG kReplyWaitMs = 540000;
    ASSERT_TRUE(link->ReadFrame(&reply, kReplyWaitMs, kReplyWaitMs, kMiB, &code)) << code << m_server->Output();
    EXPECT_EQ(reply.seq, 7u);
    long peak = StatusBytes(m_server->Pid(), "VmHWM") - before;
    long kept = Resident() - before;
    EXPECT_GT(peak, static_cast<long>(wire.size())) << "the request was not decoded";
#ifndef PELMR_SANITIZED
    // Memory given back: the address sanitizer's quarantine keeps freed
    // blocks whatever the server does, so only the plain build can tell.
    EXPECT_LT(kept, 16 * kMiB) << "peak growth " << peak << ", still held after the answer " << kept;
#else
    (void)kept;
#endif
}

// A user without rights sends the largest requests it may, of the densest
// entries (each tree some nine times its bytes), on every connection it
// gets, all at once: the server never holds more for them than its budget
// for the requests in flight, whatever it would take to decode them all.
TEST_F(PelmrsHostileClientTest, LargeRequestsOfAUserWithoutRightsStayWithinTheBudget)
{
    auto admin = LogIn();
    ASSERT_TRUE(admin);
    SCA_ULONG id = 0;
    ASSERT_TRUE(admin->AddUser("nobody", "Nobody-Pw-1", 0, &id));
    admin.reset();
    std::vector<std::unique_ptr<SCA_PelimorInterface>> users;
    for (int i = 0; i < 32; ++i)
        if (auto c = LogIn("nobody", "Nobody-Pw-1"))
            users.push_back(std::move(c));
    ASSERT_GE(users.size(), 4u) << m_server->Output();
    const SCA_NetLimits limits;
    std::string wire;
    SCA_NetMessage message;
    message.Init("GetCommandCount");
    ASSERT_TRUE(message.Encode(&wire));
    wire.resize(wire.size() - 4); // the empty tree's entry count
    wire += DenseTreeBytes((limits.userFrameBytes - 4096) / 16);
    std::string frame(SCA_NET_HEADER_SIZE, '\0');
    SCA_NetPutFrameHeader(reinterpret_cast<unsigned char*>(frame.data()), SCA_NET_MESSAGE, 1, wire.size());
    frame += wire;
    long before = Resident();
    ResetPeak(m_server->Pid());
    // Every request but its last byte first, so that all of them are whole
    // at the same moment.
    for (auto& u : users) {
        SCA_ULONG code = 0;
        ASSERT_TRUE(u->GetNetTransport()->GetLink()->WriteRaw(frame.data(), frame.size() - 1, 30000, &code)) << code;
    }
    std::atomic<int> answered{0};
    std::vector<std::thread> last;
    for (auto& u : users)
        last.emplace_back([&, link = u->GetNetTransport()->GetLink()] {
            SCA_ULONG code = 0;
            SCA_NetFrame reply;
            if (link->WriteRaw(frame.data() + frame.size() - 1, 1, 30000, &code) &&
                link->ReadFrame(&reply, 120000, 60000, kMiB, &code))
                ++answered;
        });
    for (std::thread& t : last)
        t.join();
    long peak = StatusBytes(m_server->Pid(), "VmHWM") - before;
#ifndef PELMR_SANITIZED
    // The sanitizers' own memory grows with what the server allocates: only
    // the plain build can tell.
    EXPECT_LT(peak, static_cast<long>(limits.requestBudgetBytes) + 32 * kMiB)
        << users.size() << " requests of " << wire.size() << " bytes, " << answered.load() << " answered";
#else
    (void)peak;
#endif
    EXPECT_GE(answered.load(), 1);
    EXPECT_TRUE(m_server->WaitForText("once decoded, past the")) << m_server->Output();
    EXPECT_TRUE(LogIn()) << "the server lives on";
}

// A file that is no report, uploaded to a name handed out, is refused when
// its upload ends and leaves nothing; a report uploaded and not yet imported
// keeps its name from everyone else, whose own upload and import work.
TEST_F(PelmrsHostileClientTest, AnUploadPinsNoNameOfAnotherClient)
{
    auto first = LogIn();
    auto second = LogIn();
    ASSERT_TRUE(first && second);
    fs::path junk = WriteFile("junk.bkr", std::string(4096, 'j'));
    fs::path report = Path("report.bkr");
    {
        SCA_DupReport r(nullptr, nullptr, nullptr);
        ASSERT_TRUE(r.Save(report.c_str(), nullptr, nullptr));
    }
    char name[SCA_PATH_SIZE] = {};
    ASSERT_TRUE(first->GetNextReportFileName(name));
    SCA_ULONG error = 0;
    EXPECT_FALSE(first->GetNetTransport()->UploadFile(junk.c_str(), name, 1, &error, nullptr));
    EXPECT_FALSE(fs::exists(name)) << name;
    EXPECT_TRUE(m_server->WaitForText("refused: not a file of the kind asked for")) << m_server->Output();

    ASSERT_TRUE(first->GetNextReportFileName(name));
    ASSERT_TRUE(first->GetNetTransport()->UploadFile(report.c_str(), name, 1, &error, nullptr)) << error;
    ASSERT_TRUE(fs::exists(name));
    char other[SCA_PATH_SIZE] = {};
    ASSERT_TRUE(second->GetNextReportFileName(other));
    EXPECT_STRNE(other, name);
    ASSERT_TRUE(second->GetNetTransport()->UploadFile(report.c_str(), other, 1, &error, nullptr)) << error;
    SCA_ULONG status = 0, reportId = SCA_NONE;
    EXPECT_TRUE(second->ImportReport(0, other, &status, &reportId)) << m_server->Output();
    EXPECT_EQ(status, 0u);
}

} // namespace
} // namespace pelmr_test
