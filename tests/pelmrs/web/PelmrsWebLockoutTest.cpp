// The web interface of a real pelmrs console under the ways outsiders try to
// lock its users out: requests whose bodies come slowly from several
// addresses, answers nobody reads, floods of silent connections and of
// connections that end their TLS handshake and idle, wrong system
// passwords, large uploads without a session, passwords guessed from
// several addresses; and what its TLS offers, and what a client's own TLS
// behaviour leaves in the log. Loopback addresses 127.0.0.2.. stand in for
// hosts, the addresses of one local IPv6 /64 for one IPv6 host, those of a
// veth pair's far end for the link-local addresses of one LAN host.
#include "HandshakeFlood.h"
#include "LinkLocalLink.h"
#include "RunTool.h"
#include "SCA_DupConfigUser.h"
#include "SCA_HttpServer.h"
#include "SCA_SppUserList.h"
#include "SPP_Product.h"
#include "ServerProcess.h"
#include "SourceAddress.h"
#include "TestCaseName.h"
#include "WebServerFixture.h"

#include <gtest/gtest.h>

#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <atomic>
#include <deque>
#include <fstream>
#include <regex>
#include <thread>

namespace pelmr_test {
namespace {

using namespace std::chrono_literals;

// A socket from the source address (127.0.0.x) to 127.0.0.1:port; -1 on
// failure.
int LockoutConnect(int port, const char* source = "127.0.0.1")
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in src{};
    src.sin_family = AF_INET;
    inet_pton(AF_INET, source, &src.sin_addr);
    sockaddr_in dst{};
    dst.sin_family = AF_INET;
    dst.sin_port = htons(static_cast<uint16_t>(port));
    dst.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&src), sizeof(src)) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&dst), sizeof(dst)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A TLS connection from a source address (127.0.0.x or one of the test
// /64), handshake done; beforeConnect as ConnectFrom takes it.
class LockoutTls {
public:
    LockoutTls(int port, const std::string& source, const std::function<void(int)>& beforeConnect = nullptr)
    {
        static SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
        m_fd = ConnectFrom(source, port, beforeConnect);
        if (m_fd < 0 || !ctx)
            return;
        m_ssl = SSL_new(ctx);
        SSL_set_fd(m_ssl, m_fd);
        if (SSL_connect(m_ssl) != 1) {
            SSL_free(m_ssl);
            m_ssl = nullptr;
        }
    }
    ~LockoutTls()
    {
        if (m_ssl)
            SSL_free(m_ssl);
        if (m_fd >= 0)
            close(m_fd);
    }
    LockoutTls(const LockoutTls&) = delete;
    LockoutTls& operator=(const LockoutTls&) = delete;

    bool Ok() const { return m_ssl != nullptr; }

    // True once some bytes of an answer are waiting, unread (false when none
    // came within limitMs).
    bool WaitForBytes(int limitMs)
    {
        pollfd p{m_fd, POLLIN, 0};
        return m_ssl && poll(&p, 1, limitMs) > 0 && (p.revents & POLLIN);
    }

    // Reads what arrives for ms; false once the server has closed the
    // connection.
    bool Drain(int ms)
    {
        char buf[4096];
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (auto now = std::chrono::steady_clock::now(); m_ssl && now < end; now = std::chrono::steady_clock::now()) {
            if (SSL_pending(m_ssl) == 0) {
                int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count());
                pollfd p{m_fd, POLLIN, 0};
                if (poll(&p, 1, std::max(left, 1)) <= 0)
                    continue;
            }
            if (SSL_read(m_ssl, buf, sizeof(buf)) <= 0)
                return false;
        }
        return m_ssl != nullptr;
    }

    // False once the server has closed the connection.
    bool Send(const std::string& data)
    {
        std::size_t done = 0;
        while (m_ssl && done < data.size()) {
            int n = SSL_write(m_ssl, data.data() + done,
                              static_cast<int>(std::min<std::size_t>(data.size() - done, 1 << 16)));
            if (n <= 0)
                return false;
            done += static_cast<std::size_t>(n);
        }
        return m_ssl != nullptr;
    }

    // The status of the answer (0 when the connection closed without one or
    // none came within limitMs); the whole answer into text.
    int ReadStatus(std::string* text = nullptr, int limitMs = 30000)
    {
        std::string got;
        char buf[4096];
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (m_ssl && std::chrono::steady_clock::now() < end) {
            if (SSL_pending(m_ssl) == 0) {
                pollfd p{m_fd, POLLIN, 0};
                if (poll(&p, 1, 100) <= 0)
                    continue;
            }
            int n = SSL_read(m_ssl, buf, sizeof(buf));
            if (n <= 0)
                break;
            got.append(buf, static_cast<std::size_t>(n));
            std::size_t head = got.find("\r\n\r\n");
            if (head != std::string::npos) {
                // One pattern for every client thread: compiling a pattern
                // fills the locale's shared narrowing cache.
                static const std::regex length("Content-Length: ([0-9]+)", std::regex::icase);
                std::smatch m;
                std::string h = got.substr(0, head);
                if (std::regex_search(h, m, length) && got.size() >= head + 4 + std::stoul(m[1]))
                    break;
            }
        }
        if (text)
            *text = got;
        return got.compare(0, 5, "HTTP/") == 0 ? std::atoi(got.c_str() + 9) : 0;
    }

private:
    int m_fd = -1;
    SSL* m_ssl = nullptr;
};

long LockoutStatusKb(pid_t pid, const char* field)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.compare(0, key.size(), key) == 0)
            return std::atol(line.c_str() + key.size());
    return -1;
}

std::size_t LockoutCount(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The source addresses of the attacks: four hosts.
const char* const kAttackers[] = {"127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.6"};

class WebLockoutTest : public WebServerTest {
protected:
    void SetUp() override
    {
        WebServerTest::SetUp();
        signal(SIGPIPE, SIG_IGN);
    }
    void TearDown() override
    {
        if (m_server)
            m_server->Stop();
        Sandbox::TearDown();
    }

    void StartServer() { ASSERT_NO_FATAL_FAILURE(StartConsole()); }

    // A login from the source address; the answer.
    HttpAnswer LoginFrom(const char* source, const std::string& user, const std::string& password) const
    {
        return Http("login", {"--interface", source, "--data-urlencode", "username=" + user, "--data-urlencode",
                              "password=" + password});
    }

    static std::string SessionOf(const HttpAnswer& a)
    {
        std::smatch m;
        std::string cookie = a.Header("Set-Cookie");
        return std::regex_search(cookie, m, std::regex("^sid=([0-9a-f]{32});")) ? std::string(m[1]) : "";
    }
};

// --- Slow bodies.

TEST_F(WebLockoutTest, SlowBodiesFromSeveralAddressesDoNotKeepAClientOut)
{
    StartServer();
    // Every request place taken by a POST whose head declares a large form
    // and whose body then trickles: each counts as unfinished, never as
    // served.
    std::vector<std::unique_ptr<LockoutTls>> slow;
    for (const char* source : kAttackers)
        for (std::size_t i = 0; i < SCA_HTTP_MAX_PER_PEER; ++i) {
            slow.push_back(std::make_unique<LockoutTls>(m_webPort, source));
            ASSERT_TRUE(slow.back()->Ok()) << source << " " << i;
            ASSERT_TRUE(slow.back()->Send("POST /login HTTP/1.1\r\nHost: x\r\nContent-Type: "
                                          "application/x-www-form-urlencoded\r\nContent-Length: 1000000\r\n\r\nu"));
        }
    ASSERT_EQ(slow.size(), SCA_HTTP_MAX_REQUESTS);
    std::atomic<bool> stop{false};
    std::thread trickle([&] {
        for (int round = 0; round < 300 && !stop.load(); ++round) {
            for (auto& link : slow)
                link->Send("u");
            std::this_thread::sleep_for(200ms);
        }
    });
    // A client from a fifth address is served each time it comes.
    int served = 0;
    for (int i = 0; i < 5; ++i)
        served += Http("login", {"--interface", "127.0.0.2"}).status == 200;
    stop = true;
    trickle.join();
    EXPECT_EQ(served, 5) << m_server->Output();
}

// --- Answers nobody reads.

// A receive buffer and segments so small that a few answers fill what the
// kernels on both ends hold for the connection.
void SmallWindow(int fd)
{
    int bytes = 4096;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof(bytes));
    int segment = 536;
    setsockopt(fd, IPPROTO_TCP, TCP_MAXSEG, &segment, sizeof(segment));
}

struct HostsCase {
    std::string name;
    bool v6; // the addresses of one IPv6 /64, else four IPv4 addresses
    friend void PrintTo(const HostsCase& c, std::ostream* os) { *os << c.name; }
};

// The i-th source of an attack: one of four IPv4 hosts, or an address of
// the test /64 of its own.
std::string AttackSource(const HostsCase& c, std::size_t i)
{
    return c.v6 ? TestV6Address(static_cast<unsigned>(0x100 + i)) : kAttackers[i / SCA_HTTP_MAX_PER_PEER % 4];
}

const HostsCase kHostsCases[] = {{"four IPv4 addresses", false}, {"one IPv6 /64", true}};

class WebLockoutReaderTest : public WebLockoutTest, public testing::WithParamInterface<HostsCase> {};

TEST_P(WebLockoutReaderTest, StalledReadersOfAnswersDoNotKeepAClientOut)
{
    const HostsCase& c = GetParam();
    if (c.v6 && !TestV6Unavailable().empty())
        GTEST_SKIP() << TestV6Unavailable();
    StartServer();
    // Every request place asks for a shipped picture eight times over,
    // pipelined, and reads none of it: each answer waits on its reader.
    std::string asks;
    for (int i = 0; i < 8; ++i)
        asks += "GET /resources/active_64px.gif HTTP/1.1\r\nHost: x\r\n\r\n";
    std::vector<std::unique_ptr<LockoutTls>> readers;
    for (std::size_t i = 0; i < SCA_HTTP_MAX_REQUESTS; ++i) {
        auto reader = std::make_unique<LockoutTls>(m_webPort, AttackSource(c, i), SmallWindow);
        if (reader->Ok() && reader->Send(asks))
            readers.push_back(std::move(reader));
    }
    // One /64 is one host: it holds no more places than one address.
    if (c.v6)
        EXPECT_EQ(readers.size(), SCA_HTTP_MAX_PER_PEER);
    else
        ASSERT_EQ(readers.size(), SCA_HTTP_MAX_REQUESTS);
    for (auto& reader : readers)
        ASSERT_TRUE(reader->WaitForBytes(30000));
    // A client from an address of its own is served each time it comes, as
    // soon as the readers' windows are full (within seconds; held places
    // would keep it out for the 30 s of the library's idle limit).
    int served = 0;
    for (int i = 0; i < 5; ++i) {
        bool answered = false;
        for (int attempt = 0; attempt < 20 && !answered; ++attempt) {
            answered = Http("login", {"--interface", "127.0.0.2", "--max-time", "10"}).status == 200;
            if (!answered)
                std::this_thread::sleep_for(250ms);
        }
        served += answered;
    }
    EXPECT_EQ(served, 5) << m_server->Output();
}

INSTANTIATE_TEST_SUITE_P(Cases, WebLockoutReaderTest, testing::ValuesIn(kHostsCases),
                         [](const testing::TestParamInfo<HostsCase>& info) { return CaseName(info.param.name); });

// --- Floods of new connections.

struct FloodCase {
    std::string name;
    enum Sources { RotatingIPv4, OneSlash64, OneSiteNewSlash64Each } sources;
    bool oneByte; // each connection sends 0x16, a TLS record's first byte, and stops
    friend void PrintTo(const FloodCase& c, std::ostream* os) { *os << c.name; }
};

// The n-th source of a flood.
std::string FloodSource(const FloodCase& c, unsigned n)
{
    switch (c.sources) {
    case FloodCase::OneSlash64: return TestV6Address(0x1000 + n % 50000);
    case FloodCase::OneSiteNewSlash64Each: return TestV6SiteAddress(n % 60000 + 1);
    case FloodCase::RotatingIPv4: break;
    }
    return "127.1." + std::to_string(n / 250 % 250) + "." + std::to_string(n % 250 + 1);
}

class WebLockoutFloodTest : public WebLockoutTest, public testing::WithParamInterface<FloodCase> {};

TEST_P(WebLockoutFloodTest, HalfBegunConnectionsGoBeforeAClientWhoseRequestComesLater)
{
    const FloodCase& c = GetParam();
    if (c.sources == FloodCase::OneSlash64 && !TestV6Unavailable().empty())
        GTEST_SKIP() << TestV6Unavailable();
    if (c.sources == FloodCase::OneSiteNewSlash64Each && !TestV6SiteUnavailable().empty())
        GTEST_SKIP() << TestV6SiteUnavailable();
    StartServer();
    // Some 300 connections a second from ever new addresses, each silent or
    // sending one byte, until the server closes it.
    std::atomic<bool> stop{false};
    std::atomic<int> closedByServer{0};
    std::thread flood([&] {
        std::deque<int> open;
        for (unsigned n = 0; !stop.load(); ++n) {
            int fd = ConnectFrom(FloodSource(c, n), m_webPort);
            if (fd >= 0) {
                if (c.oneByte)
                    send(fd, "\x16", 1, MSG_NOSIGNAL);
                open.push_back(fd);
            }
            std::vector<pollfd> polls;
            for (int o : open)
                polls.push_back({o, POLLIN, 0});
            if (poll(polls.data(), polls.size(), 0) > 0) {
                std::deque<int> still;
                for (const pollfd& p : polls) {
                    if (p.revents) {
                        close(p.fd);
                        ++closedByServer;
                    } else {
                        still.push_back(p.fd);
                    }
                }
                open.swap(still);
            }
            // More than the server has places: it must close them itself.
            while (open.size() > 4 * SCA_HTTP_MAX_CONNECTIONS) {
                close(open.front());
                open.pop_front();
            }
            std::this_thread::sleep_for(3ms);
        }
        for (int o : open)
            close(o);
    });
    // The flood has filled the places (or met its group's limits) once the
    // server closes its connections; it is at its height once it has had as
    // many closed as there are places (a server built for the sanitizers
    // may not get that far in the time given, but has begun).
    for (int i = 0; i < 3000 && closedByServer.load() < int(SCA_HTTP_MAX_CONNECTIONS); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_GT(closedByServer.load(), 0);
    // The client's TLS handshake is done at once, its request follows half a
    // second later, as a browser's may.
    int served = 0;
    for (int i = 0, connects = 0; i < 5 && connects < 50; ++connects) {
        LockoutTls client(m_webPort, "127.0.0.2");
        if (!client.Ok())
            continue; // a connection the loaded machine did not take in time: the client tries again
        std::this_thread::sleep_for(500ms);
        served += client.Send("GET /login HTTP/1.1\r\nHost: x\r\n\r\n") && client.ReadStatus() == 200;
        ++i;
    }
    stop = true;
    flood.join();
    EXPECT_EQ(served, 5) << m_server->Output();
}

INSTANTIATE_TEST_SUITE_P(Cases, WebLockoutFloodTest,
                         testing::Values(FloodCase{"rotating IPv4 addresses, silent", FloodCase::RotatingIPv4, false},
                                         FloodCase{"rotating IPv4 addresses, one byte each", FloodCase::RotatingIPv4,
                                                   true},
                                         FloodCase{"one IPv6 /64, silent", FloodCase::OneSlash64, false},
                                         FloodCase{"one IPv6 /64, one byte each", FloodCase::OneSlash64, true},
                                         FloodCase{"one IPv6 /48 with a new /64 each time, one byte each",
                                                   FloodCase::OneSiteNewSlash64Each, true}),
                         [](const testing::TestParamInfo<FloodCase>& info) { return CaseName(info.param.name); });

// --- Floods of connections that end their TLS handshake and then idle.

struct IdleFloodCase {
    std::string name;
    enum Sources { NoFlood, RotatingIPv4, ManySites, LinkLocal } sources;
    // The client's host logged in itself, or it sent a request with the
    // session of a login from another host (a browser that moved), or the
    // client comes from an address never seen before each time.
    enum Client { LoggedInHere, KnownBySession, NewAddress } client = LoggedInHere;
    friend void PrintTo(const IdleFloodCase& c, std::ostream* os) { *os << c.name; }
};

class WebLockoutIdleFloodTest : public WebLockoutTest, public testing::WithParamInterface<IdleFloodCase> {};

TEST_P(WebLockoutIdleFloodTest, ClientWhoseRequestComesLaterKeepsItsPlace)
{
    const IdleFloodCase& c = GetParam();
#ifdef PELMR_SANITIZED
    // A stranger has 0.6 s of grace after its handshake: a server built for
    // the sanitizers, sharing a busy machine with the suite's other shards,
    // falls that far behind a flood of 150 handshakes a second. The plain
    // build's run measures these rows.
    if (c.client == IdleFloodCase::NewAddress)
        GTEST_SKIP() << "measured by the plain build only";
#endif
    if (c.sources == IdleFloodCase::ManySites && !TestV6BlockUnavailable().empty())
        GTEST_SKIP() << TestV6BlockUnavailable();
    // One LAN host holding 800 link-local addresses, each a group of its own.
    std::unique_ptr<LinkLocalLink> link;
    if (c.sources == IdleFloodCase::LinkLocal) {
        link = std::make_unique<LinkLocalLink>(800);
        if (!link->Unavailable().empty())
            GTEST_SKIP() << link->Unavailable();
    }
    StartServer();
    // A returning client's host is known: it logged in, or asked a page
    // with a live session.
    if (c.client != IdleFloodCase::NewAddress) {
        const bool here = c.client == IdleFloodCase::LoggedInHere;
        std::string session =
            SessionOf(LoginFrom(here ? "127.0.0.2" : "127.0.0.3", SPP_BUILTIN_USER_NAME, SPP_BUILTIN_PASSWORD));
        ASSERT_EQ(session.size(), 32u);
        if (!here) {
            ASSERT_EQ(Http("status", {"--interface", "127.0.0.2", "-H", "Cookie: sid=" + session}).status, 200);
        }
    }
    // 150 connections a second from ever new addresses, each ending a full
    // TLS handshake and then sending nothing, until the server closes it.
    std::unique_ptr<HandshakeFlood> flood;
    if (c.sources != IdleFloodCase::NoFlood) {
        flood = std::make_unique<HandshakeFlood>(150, [&](unsigned n) {
            switch (c.sources) {
            case IdleFloodCase::ManySites: return ConnectFrom(TestV6BlockAddress(n * 7919u % (1u << 24)), m_webPort);
            case IdleFloodCase::LinkLocal: return link->ConnectFrom(n % link->Peers() + 1, m_webPort);
            default: break;
            }
            return ConnectFrom("127.2." + std::to_string(n / 250 % 250) + "." + std::to_string(n % 250 + 1), m_webPort);
        });
        // The flood has filled the places once the server closes its
        // connections.
        for (int i = 0; i < 3000 && flood->ClosedByServer() < long(SCA_HTTP_MAX_CONNECTIONS); ++i)
            std::this_thread::sleep_for(10ms);
        EXPECT_GE(flood->ClosedByServer(), long(SCA_HTTP_MAX_CONNECTIONS));
    }
    // The client's TLS handshake is done at once, its request follows half a
    // second later, as a browser's may.
    int served = 0;
    for (int i = 0, connects = 0; i < 5 && connects < 50; ++connects) {
        const std::string from =
            c.client == IdleFloodCase::NewAddress ? "127.0.9." + std::to_string(connects + 1) : "127.0.0.2";
        LockoutTls client(m_webPort, from);
        if (!client.Ok())
            continue; // a connection the loaded machine did not take in time: the client tries again
        std::this_thread::sleep_for(500ms);
        served += client.Send("GET /login HTTP/1.1\r\nHost: x\r\n\r\n") && client.ReadStatus() == 200;
        ++i;
    }
    if (flood)
        flood->Stop();
    EXPECT_EQ(served, 5) << m_server->Output();
}

INSTANTIATE_TEST_SUITE_P(Cases, WebLockoutIdleFloodTest,
                         testing::Values(IdleFloodCase{"no flood", IdleFloodCase::NoFlood},
                                         IdleFloodCase{"rotating IPv4 addresses", IdleFloodCase::RotatingIPv4},
                                         IdleFloodCase{"many IPv6 /48s of one /24", IdleFloodCase::ManySites},
                                         IdleFloodCase{"link-local addresses of one LAN host",
                                                       IdleFloodCase::LinkLocal},
                                         IdleFloodCase{"rotating IPv4 addresses, the client known by its session",
                                                       IdleFloodCase::RotatingIPv4, IdleFloodCase::KnownBySession},
                                         IdleFloodCase{"rotating IPv4 addresses, a new client address each time",
                                                       IdleFloodCase::RotatingIPv4, IdleFloodCase::NewAddress},
                                         IdleFloodCase{"many IPv6 /48s of one /24, a new client address each time",
                                                       IdleFloodCase::ManySites, IdleFloodCase::NewAddress},
                                         IdleFloodCase{"link-local addresses, a new client address each time",
                                                       IdleFloodCase::LinkLocal, IdleFloodCase::NewAddress}),
                         [](const testing::TestParamInfo<IdleFloodCase>& info) { return CaseName(info.param.name); });

// The groups of one IPv6 site count together for the rate of new
// connections: a burst of connections, each from a new /64 of one /48, is
// cut once more than SCA_HTTP_METERED_FROM are open, as a burst from one
// group would be.
TEST_F(WebLockoutTest, NewSlash64sOfOneSiteAreMeteredTogether)
{
    if (!TestV6SiteUnavailable().empty())
        GTEST_SKIP() << TestV6SiteUnavailable();
    StartServer();
    std::vector<int> burst;
    const auto start = std::chrono::steady_clock::now();
    for (unsigned n = 0; n < SCA_HTTP_MAX_CONNECTIONS; ++n) {
        int fd = ConnectFrom(TestV6SiteAddress(0x100 + n), m_webPort);
        ASSERT_GE(fd, 0) << n;
        burst.push_back(fd);
    }
    // Those past the site's share are closed as soon as the server takes
    // them, which on a busy machine may be a while; the rest stay open
    // until their handshake's time is up, 5 s after the connect, so the
    // count is read before then.
    auto countedAt = std::chrono::steady_clock::now();
    auto closedNow = [&burst, &countedAt] {
        countedAt = std::chrono::steady_clock::now();
        int closed = 0;
        for (int fd : burst) {
            pollfd p{fd, POLLIN, 0};
            closed += poll(&p, 1, 0) > 0;
        }
        return closed;
    };
    int closedByServer = closedNow();
    // A second at least, so that every cut one is counted on a quiet
    // machine; longer while the server has not yet cut as many as it must.
    auto waiting = [&] {
        const auto now = std::chrono::steady_clock::now();
        return (closedByServer < 8 || now < start + 1s) && now < start + 4500ms;
    };
    while (waiting()) {
        std::this_thread::sleep_for(20ms);
        closedByServer = closedNow();
    }
    for (int fd : burst)
        close(fd);
    EXPECT_GE(closedByServer, 8) << m_server->Output();
    if (countedAt < start + 5s) {
        EXPECT_LE(closedByServer, int(SCA_HTTP_MAX_CONNECTIONS - SCA_HTTP_SITE_BURST));
    }
}

// A connection whose TLS handshake does not end, silent or begun, is closed
// within seconds, long before the idle limit that a client past its
// handshake has before its first request.
TEST_F(WebLockoutTest, UnfinishedHandshakesAreClosedWithinSeconds)
{
    StartServer();
    const auto start = std::chrono::steady_clock::now();
    int silent = LockoutConnect(m_webPort, "127.0.0.3");
    int oneByte = LockoutConnect(m_webPort, "127.0.0.4");
    ASSERT_GE(silent, 0);
    ASSERT_GE(oneByte, 0);
    ASSERT_EQ(send(oneByte, "\x16\x03\x01", 3, MSG_NOSIGNAL), 3);
    LockoutTls idle(m_webPort, "127.0.0.5");
    ASSERT_TRUE(idle.Ok());
    auto closed = [](int fd) {
        pollfd p{fd, POLLIN, 0};
        char c;
        return poll(&p, 1, 0) > 0 && recv(fd, &c, 1, MSG_DONTWAIT) <= 0;
    };
    while ((!closed(silent) || !closed(oneByte)) && std::chrono::steady_clock::now() - start < 20s)
        std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(closed(silent));
    EXPECT_TRUE(closed(oneByte));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(SCA_HTTP_IDLE_SECONDS));
    // The client past its handshake still has its place and is served.
    EXPECT_TRUE(idle.Send("GET /login HTTP/1.1\r\nHost: x\r\n\r\n"));
    EXPECT_EQ(idle.ReadStatus(), 200);
    close(silent);
    close(oneByte);
}

// --- Wrong passwords in the system-logon mode.

// The system's modules ask a delay of seconds after each failure (the
// service pam_wrapper reads names pam_faildelay, see tests/CMakeLists.txt).
// Runs under pam_wrapper only.
TEST_F(WebLockoutTest, WrongSystemPasswordsHoldNoPlace)
{
    const char* passdb = std::getenv("PELMR_PAM_PASSDB");
    if (!std::getenv("PAM_WRAPPER") || !passdb)
        GTEST_SKIP() << "runs under pam_wrapper only";
    // Rounds of posters, each from a host of its own and for a listed
    // account of its own: every try is the first of its address and account.
    constexpr int kRounds = 3;
    auto account = [](int round, std::size_t i) { return "user" + std::to_string(round) + "x" + std::to_string(i); };
    {
        std::ofstream out(passdb, std::ios::trunc);
        for (int r = 0; r < kRounds; ++r)
            for (std::size_t i = 0; i < SCA_HTTP_MAX_REQUESTS; ++i)
                out << account(r, i) << ":right-password:pelmrs\n";
    }
    EditUser([&](SCA_DupConfigUser& user) {
        user.SetEnableOsLogon(1);
        user.SetServerLogonMode(1);
        for (int r = 0; r < kRounds; ++r)
            for (std::size_t i = 0; i < SCA_HTTP_MAX_REQUESTS; ++i) {
                SCA_SppUser* added = nullptr;
                ASSERT_TRUE(user.GetUserList()->AddUser(account(r, i).c_str(), "unused", 0, &added));
            }
    });
    StartServer();
    for (int round = 0; round < kRounds; ++round) {
        // Every request place takes a wrong password at once.
        std::atomic<int> sent{0}, answered{0}, refused{0};
        std::vector<std::thread> posters;
        for (std::size_t i = 0; i < SCA_HTTP_MAX_REQUESTS; ++i)
            posters.emplace_back([&, i] {
                const std::string form = "username=" + account(round, i) + "&password=wrong";
                LockoutTls link(m_webPort, "127.0." + std::to_string(10 + round) + "." + std::to_string(i + 1));
                bool ok = link.Ok() && link.Send("POST /login HTTP/1.1\r\nHost: x\r\nContent-Type: "
                                                 "application/x-www-form-urlencoded\r\nContent-Length: " +
                                                 std::to_string(form.size()) + "\r\n\r\n" + form);
                ++sent;
                std::string answer;
                int status = ok ? link.ReadStatus(&answer, 60000) : 0;
                answered += status != 0;
                refused += status == 200 &&
                           answer.find("The specified user name and/or password is incorrect.") != std::string::npos;
            });
        for (int i = 0; i < 3000 && sent.load() < int(SCA_HTTP_MAX_REQUESTS); ++i)
            std::this_thread::sleep_for(10ms);
        std::this_thread::sleep_for(200ms); // the last requests reach their handlers
        // Meanwhile a client from an address of its own comes and is served;
        // a place held through the system's delay would have kept it out for
        // seconds.
        bool served = false;
        for (int i = 0; i < 40 && !served; ++i) {
            served = Http("login", {"--interface", "127.0.0.2", "--max-time", "20"}).status == 200;
            if (!served)
                std::this_thread::sleep_for(250ms);
        }
        EXPECT_TRUE(served) << "round " << round;
        for (auto& t : posters)
            t.join();
        // Each password was checked and refused, but for the few posters
        // whose place the client took before their request came.
        EXPECT_EQ(refused.load(), answered.load()) << "round " << round;
        EXPECT_GE(refused.load(), int(SCA_HTTP_MAX_REQUESTS) / 2) << "round " << round;
    }
    // The right password still opens.
    HttpAnswer right = LoginFrom("127.0.0.2", account(0, 0), "right-password");
    EXPECT_EQ(SessionOf(right).size(), 32u) << right.head << right.body;
}

// --- Large uploads.

struct UploadCase {
    std::string name;
    std::string page;
    int cookie; // 0 none, 1 a live session's, 2 a made-up one
    friend void PrintTo(const UploadCase& c, std::ostream* os) { *os << c.name; }
};

class WebLockoutUploadTest : public WebLockoutTest, public testing::WithParamInterface<UploadCase> {};

TEST_P(WebLockoutUploadTest, LargeUploadWithoutTheRightIsRefusedBeforeItsBytesAreHeld)
{
    const UploadCase& c = GetParam();
    StartServer();
    std::string live = SessionOf(LoginFrom("127.0.0.2", SPP_BUILTIN_USER_NAME, SPP_BUILTIN_PASSWORD));
    ASSERT_EQ(live.size(), 32u);
    std::string cookie = c.cookie == 1   ? "Cookie: sid=" + live + "\r\n"
                         : c.cookie == 2 ? "Cookie: sid=" + std::string(32, 'a') + "\r\n"
                                         : "";
    const pid_t pid = m_server->Pid();
    long before = LockoutStatusKb(pid, "VmHWM");
    ASSERT_GT(before, 0);
    // Eight uploads of 32 MiB from two hosts at once, each sending its body
    // whether or not the server has answered.
    const std::string chunk(1 << 20, 'z');
    std::atomic<int> refused{0}, answered{0};
    std::vector<std::thread> senders;
    for (int i = 0; i < 8; ++i)
        senders.emplace_back([&, i] {
            LockoutTls link(m_webPort, kAttackers[i % 2]);
            if (!link.Ok())
                return;
            link.Send(
                "POST /" + c.page + " HTTP/1.1\r\nHost: x\r\n" + cookie +
                "Content-Type: multipart/form-data; boundary=XyZ\r\nContent-Length: " + std::to_string(32u << 20) +
                "\r\n\r\n--XyZ\r\nContent-Disposition: form-data; name=\"f\"; "
                "filename=\"b.bkx\"\r\n\r\n");
            for (int m = 0; m < 31 && link.Send(chunk); ++m) {}
            std::string text;
            int status = link.ReadStatus(&text, 60000);
            ++answered;
            refused += status == 413;
        });
    for (auto& t : senders)
        t.join();
    long after = LockoutStatusKb(pid, "VmHWM");
    EXPECT_EQ(answered.load(), 8);
    EXPECT_EQ(refused.load(), 8);
    // 256 MiB were sent; loosely bounded, the server held none of it.
    EXPECT_LT(after - before, 48L << 10) << before << " kB before, " << after << " kB after";
    // The server still serves the session.
    EXPECT_EQ(Http("status", {"-H", "Cookie: sid=" + live}).status, 200);
}

INSTANTIATE_TEST_SUITE_P(Cases, WebLockoutUploadTest,
                         testing::Values(UploadCase{"restore without a session", "restore_configuration", 0},
                                         UploadCase{"restore with a made-up session", "restore_configuration", 2},
                                         UploadCase{"another page with a live session", "settings", 1},
                                         UploadCase{"the login page", "login", 0}),
                         [](const testing::TestParamInfo<UploadCase>& info) { return CaseName(info.param.name); });

TEST_F(WebLockoutTest, RestoreUploadWithASessionGoesToAFileAsItArrives)
{
    StartServer();
    std::string live = SessionOf(LoginFrom("127.0.0.2", SPP_BUILTIN_USER_NAME, SPP_BUILTIN_PASSWORD));
    ASSERT_EQ(live.size(), 32u);
    const pid_t pid = m_server->Pid();
    const std::string head =
        "--XyZ\r\nContent-Disposition: form-data; name=\"backup_file\"; filename=\"b.bkx\"\r\n\r\n";
    const std::string tail = "\r\n--XyZ--\r\n";
    const std::size_t data = 24u << 20;
    LockoutTls link(m_webPort, "127.0.0.2");
    ASSERT_TRUE(link.Ok());
    long before = LockoutStatusKb(pid, "VmRSS");
    ASSERT_TRUE(link.Send("POST /restore_configuration HTTP/1.1\r\nHost: x\r\nCookie: sid=" + live +
                          "\r\nContent-Type: multipart/form-data; boundary=XyZ\r\nContent-Length: " +
                          std::to_string(head.size() + data + tail.size()) + "\r\n\r\n" + head));
    const std::string chunk(1 << 20, 'z');
    for (std::size_t sent = 0; sent + chunk.size() <= data - (1u << 20); sent += chunk.size())
        ASSERT_TRUE(link.Send(chunk));
    // 23 MiB are on their way (all but what the socket buffers hold have
    // reached the server): none of it is in the server's memory.
    long during = LockoutStatusKb(pid, "VmRSS");
#ifndef PELMR_SANITIZED
    // Under the address sanitizer every freed buffer waits in its quarantine,
    // so resident memory says nothing there; the plain build holds the bound.
    EXPECT_LT(during - before, 8L << 10) << before << " kB before, " << during << " kB while uploading";
#else
    (void)before;
    (void)during;
#endif
    ASSERT_TRUE(link.Send(chunk + tail));
    std::string answer;
    EXPECT_EQ(link.ReadStatus(&answer, 60000), 303);
    // Taken whole and then refused for want of its token: the message the
    // post is sent on to says so.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(answer, m, std::regex("\r\nLocation: (message\\?id=[0-9]+)\r\n")))
        << answer.substr(0, 2000);
    HttpAnswer message = Http(m[1], {"-H", "Cookie: sid=" + live});
    EXPECT_TRUE(message.Has("Cannot access the security token.")) << message.body;
}

// Forms as large as a form may be, from many connections at once: each is
// read whole and answered as a small one is, and the server serves its users
// after them (the heap they passed through is handed back meanwhile).
TEST_F(WebLockoutTest, FloodOfLargestFormsIsAnsweredAndLeavesTheServerServing)
{
    StartServer();
    auto post = [this](const char* source, const std::string& form) {
        LockoutTls link(m_webPort, source);
        if (!link.Send("POST /status HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                       "Content-Length: " +
                       std::to_string(form.size()) + "\r\n\r\n" + form))
            return 0;
        return link.ReadStatus(nullptr, 60000);
    };
    const int small = post(kAttackers[0], "f=a");
    ASSERT_NE(small, 0);
    const std::string largest = "f=" + std::string(SCA_HTTP_FORM_MAX - 2, 'a');
    std::vector<int> statuses(16 * 3, -1);
    std::vector<std::thread> senders;
    for (int s = 0; s < 16; ++s)
        senders.emplace_back([&, s] {
            for (int i = 0; i < 3; ++i)
                statuses[s * 3 + i] = post(kAttackers[s % 4], largest);
        });
    for (auto& t : senders)
        t.join();
    for (std::size_t i = 0; i < statuses.size(); ++i)
        EXPECT_EQ(statuses[i], small) << "form " << i;
    std::string live = SessionOf(LoginFrom("127.0.0.2", SPP_BUILTIN_USER_NAME, SPP_BUILTIN_PASSWORD));
    ASSERT_EQ(live.size(), 32u);
    EXPECT_EQ(Http("status", {"--interface", "127.0.0.2", "-H", "Cookie: sid=" + live}).status, 200);
}

// --- Guessed passwords.

TEST_F(WebLockoutTest, GuessingFromSeveralAddressesWhileARightLoginSucceeds)
{
    StartServer();
    // The owner's host has logged in before: its way in.
    ASSERT_EQ(SessionOf(LoginFrom("127.0.0.2", SPP_BUILTIN_USER_NAME, SPP_BUILTIN_PASSWORD)).size(), 32u);
    std::atomic<int> checked{0}, toldToWait{0}, other{0};
    std::vector<std::thread> guessers;
    for (const char* source : kAttackers)
        guessers.emplace_back([&, source] {
            for (int i = 0; i < 12; ++i) {
                HttpAnswer a = LoginFrom(source, SPP_BUILTIN_USER_NAME, "guess-" + std::to_string(i));
                if (a.Has("The specified user name and/or password is incorrect."))
                    ++checked;
                else if (a.status == 429 && a.Has("Too many failed logins. Try again in"))
                    ++toldToWait;
                else
                    ++other;
            }
        });
    // The owner comes in again from its host once the guesses have used up
    // the account's first tries.
    for (auto end = std::chrono::steady_clock::now() + 60s;
         checked.load() < 4 && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(20ms);
    HttpAnswer owner = LoginFrom("127.0.0.2", SPP_BUILTIN_USER_NAME, SPP_BUILTIN_PASSWORD);
    std::string id = SessionOf(owner);
    EXPECT_EQ(id.size(), 32u) << owner.head << owner.body;
    for (auto& t : guessers)
        t.join();
    EXPECT_EQ(Http("status", {"-H", "Cookie: sid=" + id}).status, 200);
    EXPECT_EQ(other.load(), 0);
    // 48 tries: the account's first few were checked, then the account and
    // each address waited longer each time; the tries within a wait were
    // refused unchecked.
    EXPECT_GE(checked.load(), 4);
    EXPECT_LE(checked.load(), 16);
    EXPECT_EQ(checked.load() + toldToWait.load(), 48);
    // Right after a further checked guess (which leaves a wait of at least
    // two seconds), the right password from that host is not checked.
    for (int i = 0; i < 3; ++i) {
        HttpAnswer guess = LoginFrom(kAttackers[0], SPP_BUILTIN_USER_NAME, "guess-last");
        if (guess.status != 429)
            break;
        std::this_thread::sleep_for(std::chrono::seconds(std::atoi(guess.Header("Retry-After").c_str())));
    }
    HttpAnswer early = LoginFrom(kAttackers[0], SPP_BUILTIN_USER_NAME, SPP_BUILTIN_PASSWORD);
    EXPECT_EQ(SessionOf(early), "");
    EXPECT_EQ(early.status, 429);
    // The log counts the tries rather than holding a line for each.
    std::string log = m_server->Output();
    EXPECT_LE(LockoutCount(log, "login failed for") + LockoutCount(log, "login refused for"), 2u) << log;
    EXPECT_EQ(LockoutCount(log, "Wrong") + LockoutCount(log, "guess-"), 0u);
}

// --- TLS.

struct SuiteCase {
    std::string name;
    int version; // the one TLS version the client offers
    std::string ciphers; // TLS 1.2 and below: the one suite offered ("" for the defaults)
    bool accepted;
    friend void PrintTo(const SuiteCase& c, std::ostream* os) { *os << c.name; }
};

class WebLockoutTlsTest : public WebLockoutTest, public testing::WithParamInterface<SuiteCase> {};

TEST_P(WebLockoutTlsTest, OffersAeadSuitesOnly)
{
    const SuiteCase& c = GetParam();
    StartServer();
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    ASSERT_NE(ctx, nullptr);
    SSL_CTX_set_security_level(ctx, 0);
    SSL_CTX_set_min_proto_version(ctx, c.version);
    SSL_CTX_set_max_proto_version(ctx, c.version);
    if (!c.ciphers.empty()) {
        ASSERT_EQ(SSL_CTX_set_cipher_list(ctx, c.ciphers.c_str()), 1) << c.ciphers;
    }
    int fd = LockoutConnect(m_webPort);
    ASSERT_GE(fd, 0);
    SSL* ssl = SSL_new(ctx);
    SSL_set_fd(ssl, fd);
    bool agreed = SSL_connect(ssl) == 1;
    if (agreed && !c.ciphers.empty()) {
        EXPECT_EQ(std::string(SSL_get_cipher_name(ssl)), c.ciphers);
    }
    EXPECT_EQ(agreed, c.accepted);
    SSL_free(ssl);
    close(fd);
    SSL_CTX_free(ctx);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WebLockoutTlsTest,
    testing::Values(SuiteCase{"TLS 1.3", TLS1_3_VERSION, "", true},
                    SuiteCase{"TLS 1.2 AES-128-GCM", TLS1_2_VERSION, "ECDHE-ECDSA-AES128-GCM-SHA256", true},
                    SuiteCase{"TLS 1.2 AES-256-GCM", TLS1_2_VERSION, "ECDHE-ECDSA-AES256-GCM-SHA384", true},
                    SuiteCase{"TLS 1.2 ChaCha20-Poly1305", TLS1_2_VERSION, "ECDHE-ECDSA-CHACHA20-POLY1305", true},
                    SuiteCase{"TLS 1.2 AES-256 CBC SHA-1", TLS1_2_VERSION, "ECDHE-ECDSA-AES256-SHA", false},
                    SuiteCase{"TLS 1.2 AES-128 CBC SHA-1", TLS1_2_VERSION, "ECDHE-ECDSA-AES128-SHA", false},
                    SuiteCase{"TLS 1.2 AES-128 CBC SHA-256", TLS1_2_VERSION, "ECDHE-ECDSA-AES128-SHA256", false},
                    SuiteCase{"TLS 1.1", TLS1_1_VERSION, "ALL", false}),
    [](const testing::TestParamInfo<SuiteCase>& info) { return CaseName(info.param.name); });

// Connections of n browsers that do not (yet) trust the server's own
// certificate, from the attackers' addresses in turn: each ends its handshake
// with an alert, as a browser does before its user accepts the certificate.
// How many ended so.
int UntrustingBrowsers(int port, int n)
{
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    if (!ctx)
        return -1;
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    int refused = 0;
    for (int i = 0; i < n; ++i) {
        int fd = LockoutConnect(port, kAttackers[i % 4]);
        if (fd < 0)
            continue;
        SSL* ssl = SSL_new(ctx);
        SSL_set_fd(ssl, fd);
        refused += SSL_connect(ssl) != 1;
        SSL_free(ssl);
        close(fd);
    }
    SSL_CTX_free(ctx);
    return refused;
}

TEST_F(WebLockoutTest, ClientsTlsBehaviourIsCountedNotLoggedAsErrors)
{
    // With debug logging on, where the notes are logged at all.
    EditUser([](SCA_DupConfigUser& user) { user.SetDebugLevel(1); });
    StartServer();
    // Twenty browsers that do not trust the certificate yet: the client's
    // own behaviour, not a fault here.
    EXPECT_EQ(UntrustingBrowsers(m_webPort, 20), 20);
    // The server still serves.
    EXPECT_EQ(Http("login").status, 200);
    std::string log = m_server->Output();
    EXPECT_EQ(LockoutCount(log, "handshake message out of context"), 1u) << log;
    EXPECT_EQ(LockoutCount(log, "Error: received handshake"), 0u) << log;
    EXPECT_EQ(LockoutCount(log, "\nERR "), 0u) << log;
}

// Without debug logging, the default, the notes on a browser's connections
// stay out of the console: a browser that does not yet trust the certificate
// makes none there, and the server serves.
TEST_F(WebLockoutTest, ClientsTlsNotesStayOutOfTheConsoleWithoutDebugLogging)
{
    StartServer();
    EXPECT_EQ(UntrustingBrowsers(m_webPort, 5), 5);
    EXPECT_EQ(Http("login").status, 200);
    std::string log = m_server->Output();
    EXPECT_EQ(LockoutCount(log, "a client's connection"), 0u) << log;
    EXPECT_EQ(LockoutCount(log, "\nERR "), 0u) << log;
}

} // namespace
} // namespace pelmr_test
