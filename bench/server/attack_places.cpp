// Part of bench_server attack: how often a legitimate client is served while
// attackers go for the control port's places and its memory, and the
// server's peak memory under the latter.
//
// Floods: new connections at a fixed rate from ever other source addresses
// (127.0.1.x standing in for hosts, or the addresses of one IPv6 /64 made
// local), each silent from its connect on, or sending the first byte of a
// TLS record and nothing more, or silent after its greeting, and held until
// the server closes it. The client connects, waits 0.5 s after its greeting,
// logs in and asks once; it does so from 127.0.0.1, which had logged in
// before, and from a new address each time. The server's peak memory under
// each flood is printed.
// Places held by logins: one user without rights logging in 64 times and
// polling; eight such users from eight addresses, eight times each. The
// server's account logs in and asks.
// Memory: 32 connections of users without rights (four users, two other
// addresses) sending, over and over, the largest request they may of the
// densest entries; three connections of a user who may add reports doing the
// same with the largest request of all. Then requests whose tree is one
// object of a long name over a file list of many empty children (a check
// that copied each child's path would hold children times the name): before
// login from 48 connections of six addresses, and from 16 connections of
// two users without rights. The server's account logs in and asks
// meanwhile; the server's peak resident size is printed.
#include "BenchMemory.h"
#include "ServerBench.h"

#include "HostileTrees.h"

#include "SCA_NetLimits.h"
#include "SCA_NetLink.h"
#include "SCA_NetTransport.h"
#include "SCA_PelimorInterface.h"
#include "SCA_PelimorOperation.h"
#include "SPP_Product.h"
#include "SourceRelay.h"

#include <openssl/ssl.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace server_bench {

namespace {

using pelmr_test::ConnectFrom;
using pelmr_test::SourceRelay;

constexpr const char* kPassword = "Attack-Pw-1";

// A client of the server, its pins in clientHome; connected through a relay
// from source when one is given. Null when it did not connect; logged in as
// user when one is given and the login was taken.
struct Client {
    std::unique_ptr<SourceRelay> relay;
    std::unique_ptr<SCA_PelimorInterface> api;
};

Client Open(int port, const fs::path& clientHome, const std::string& source, const char* user, const char* password,
            int pauseMs = 0)
{
    Client c;
    int target = port;
    if (!source.empty()) {
        c.relay = std::make_unique<SourceRelay>(source, port);
        target = c.relay->Port();
    }
    setenv("PELMR_HOME", clientHome.c_str(), 1);
    c.api = std::make_unique<SCA_PelimorInterface>();
    SCA_ULONG error = 0, status = 0, userId = 0, permissions = 0;
    if (!c.api->Connect("127.0.0.1", static_cast<SCA_USHORT>(target), 30000, &error)) {
        c.api.reset();
        return c;
    }
    if (pauseMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    if (user && (!c.api->Login(user, password, &status, &userId, &permissions) || status != 1))
        c.api.reset();
    return c;
}

// The tries of a legitimate client over the given time: connect, wait,
// log in as the server's account, ask once.
struct Share {
    int served = 0;
    int tries = 0;
    void Print(const char* who) const
    {
        std::printf("    %-44s served %3d of %3d (%5.1f%%)\n", who, served, tries,
                    tries ? 100.0 * served / tries : 0.0);
    }
};

Share ServeFor(int port, const fs::path& clientHome, int seconds, int pauseMs,
               const std::function<std::string(int)>& sourceOfTry)
{
    Share share;
    auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        Client c =
            Open(port, clientHome, sourceOfTry(share.tries), SPP_BUILTIN_USER_NAME, SPP_BUILTIN_PASSWORD, pauseMs);
        SCA_ULONG count = 0;
        ++share.tries;
        if (c.api && c.api->GetCommandCount(&count))
            ++share.served;
    }
    return share;
}

// How a flood's connections open: silent from the connect on, the first
// byte of a TLS record and nothing more, or silent after the greeting.
enum class Opening { Silent, OneByte, Greet };

// New connections at perSecond from the sources in turn, opened as asked,
// each held until the server closes it (at most 30 s).
class PacedFlood {
public:
    PacedFlood(int port, std::vector<std::string> sources, int perSecond, Opening opening)
        : m_port(port), m_sources(std::move(sources)), m_opening(opening)
    {
        m_ctx = SSL_CTX_new(TLS_client_method());
        SSL_CTX_set_verify(m_ctx, SSL_VERIFY_NONE, nullptr);
        const int threads = 4;
        for (int t = 0; t < threads; ++t)
            m_threads.emplace_back([this, t, perSecond, threads] { Run(t, threads, perSecond); });
    }
    ~PacedFlood()
    {
        m_stop = true;
        for (std::thread& t : m_threads)
            t.join();
        SSL_CTX_free(m_ctx);
    }
    long Opened() const { return m_opened.load(); }

private:
    struct Held {
        int fd;
        SSL* ssl;
        Clock::time_point at;
    };

    void Run(int thread, int threads, int perSecond)
    {
        std::vector<Held> held;
        auto gap = std::chrono::microseconds(1000000LL * threads / (perSecond > 0 ? perSecond : 1));
        auto next = Clock::now();
        std::size_t source = static_cast<std::size_t>(thread);
        while (!m_stop) {
            if (Clock::now() >= next) {
                next += gap;
                int fd = ConnectFrom(m_sources[source], m_port);
                source = (source + static_cast<std::size_t>(threads)) % m_sources.size();
                if (fd >= 0) {
                    ++m_opened;
                    SSL* ssl = nullptr;
                    if (m_opening == Opening::OneByte) {
                        const char recordStart = 0x16;
                        (void)!send(fd, &recordStart, 1, MSG_NOSIGNAL);
                    }
                    if (m_opening == Opening::Greet && !Greet(fd, &ssl)) {
                        close(fd);
                        fd = -1;
                    }
                    if (fd >= 0)
                        held.push_back({fd, ssl, Clock::now()});
                }
            }
            std::vector<pollfd> p;
            for (const Held& h : held)
                p.push_back({h.fd, POLLIN, 0});
            poll(p.data(), p.size(), 1);
            auto old = Clock::now() - std::chrono::seconds(30);
            for (std::size_t i = p.size(); i-- > 0;) {
                bool ended = false;
                if (p[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                    char buf[4096];
                    int n = held[i].ssl ? SSL_read(held[i].ssl, buf, sizeof(buf))
                                        : static_cast<int>(recv(held[i].fd, buf, sizeof(buf), MSG_DONTWAIT));
                    ended = held[i].ssl ? n <= 0 && SSL_get_error(held[i].ssl, n) != SSL_ERROR_WANT_READ
                                        : n == 0 || (n < 0 && errno != EAGAIN);
                }
                if (ended || held[i].at < old) {
                    Drop(held[i]);
                    held.erase(held.begin() + static_cast<long>(i));
                }
            }
        }
        for (const Held& h : held)
            Drop(h);
    }

    bool Greet(int fd, SSL** out)
    {
        timeval tv{2, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
        SSL* ssl = SSL_new(m_ctx);
        SSL_set_fd(ssl, fd);
        unsigned char hello[SCA_NET_HEADER_SIZE + 16] = {};
        SCA_NetPutFrameHeader(hello, SCA_NET_HELLO, 0, 16);
        hello[SCA_NET_HEADER_SIZE] = 1;
        hello[SCA_NET_HEADER_SIZE + 8] = 1;
        if (SSL_connect(ssl) == 1 && SSL_write(ssl, hello, sizeof(hello)) == static_cast<int>(sizeof(hello))) {
            *out = ssl;
            return true;
        }
        SSL_free(ssl);
        return false;
    }

    static void Drop(const Held& h)
    {
        if (h.ssl)
            SSL_free(h.ssl);
        close(h.fd);
    }

    int m_port;
    std::vector<std::string> m_sources;
    Opening m_opening;
    SSL_CTX* m_ctx = nullptr;
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_opened{0};
    std::vector<std::thread> m_threads;
};

std::vector<std::string> V4Range(int thirdByte, int count)
{
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i)
        out.push_back("127.0." + std::to_string(thirdByte + (i + 1) / 256) + "." + std::to_string((i + 1) % 256));
    return out;
}

void FloodAttacks(pid_t pid, int port, const fs::path& clientHome, int seconds)
{
    struct Attack {
        const char* what;
        std::vector<std::string> sources;
        int perSecond;
        Opening opening;
        bool v6;
    };
    std::vector<std::string> v6;
    for (int i = 1; i <= 1000; ++i)
        v6.push_back(pelmr_test::TestV6Address(static_cast<unsigned>(i)));
    std::string v6Unavailable = pelmr_test::TestV6Unavailable();
    const Attack attacks[] = {
        {"300 a second from rotating addresses, silent", V4Range(10, 1000), 300, Opening::Silent, false},
        {"300 a second from rotating addresses, one byte each", V4Range(10, 1000), 300, Opening::OneByte, false},
        {"200 a second from rotating addresses, one byte each", V4Range(10, 1000), 200, Opening::OneByte, false},
        {"300 a second from rotating addresses, greeted", V4Range(10, 1000), 300, Opening::Greet, false},
        {"600 a second from 7 addresses, silent", V4Range(20, 7), 600, Opening::Silent, false},
        {"600 a second from 7 addresses, greeted", V4Range(20, 7), 600, Opening::Greet, false},
        {"300 a second from one IPv6 /64, one byte each", v6, 300, Opening::OneByte, true},
        {"300 a second from one IPv6 /64, greeted", v6, 300, Opening::Greet, true},
    };
    std::printf("New-connection floods; the client logs in 0.5 s after its greeting (%d s each):\n", seconds);
    int fresh = 0;
    for (const Attack& a : attacks) {
        std::printf("  %s\n", a.what);
        if (a.v6 && !v6Unavailable.empty()) {
            std::printf("    skipped: %s\n", v6Unavailable.c_str());
            continue;
        }
        std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5";
        PacedFlood flood(port, a.sources, a.perSecond, a.opening);
        std::this_thread::sleep_for(std::chrono::seconds(2));
        long opened = flood.Opened();
        auto t0 = Clock::now();
        Share known = ServeFor(port, clientHome, seconds, 500, [](int) { return std::string(); });
        Share other = ServeFor(port, clientHome, seconds, 500, [&](int) {
            ++fresh;
            return "127.0." + std::to_string(200 + fresh / 250) + "." + std::to_string(1 + fresh % 250);
        });
        double s = Ms(Clock::now() - t0) / 1000.0;
        std::printf("    flood: %.0f connections a second opened; server peak %.0f MB\n",
                    static_cast<double>(flood.Opened() - opened) / s,
                    static_cast<double>(BenchStatusBytes(pid, "VmHWM")) / 1e6);
        known.Print("client from 127.0.0.1 (logged in before)");
        other.Print("client from a new address each try");
    }
}

// Logged-in connections of users without rights held open and polled.
class Holders {
public:
    // users[i] logs in `each` times from sources[i] ("" for 127.0.0.1).
    Holders(int port, const fs::path& clientHome, const std::vector<std::string>& users,
            const std::vector<std::string>& sources, int each)
    {
        for (std::size_t u = 0; u < users.size(); ++u)
            for (int i = 0; i < each; ++i) {
                ++m_tries;
                Client c = Open(port, clientHome, sources[u], users[u].c_str(), kPassword);
                if (c.api)
                    m_held.push_back(std::move(c));
            }
        m_poller = std::thread([this] {
            while (!m_stop) {
                for (Client& c : m_held) {
                    SCA_ULONG count = 0;
                    c.api->GetCommandCount(&count);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
            }
        });
    }
    ~Holders()
    {
        m_stop = true;
        m_poller.join();
    }
    std::size_t Held() const { return m_held.size(); }
    int Tries() const { return m_tries; }

private:
    std::vector<Client> m_held;
    int m_tries = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_poller;
};

void LoginAttacks(int port, const fs::path& clientHome, int seconds)
{
    std::printf("Places held by logins of users without rights, polling (%d s each):\n", seconds);
    {
        Holders h(port, clientHome, {"holder0"}, {""}, 64);
        std::printf("  one user logging in 64 times: %zu of %d logins taken\n", h.Held(), h.Tries());
        ServeFor(port, clientHome, seconds, 0, [](int) {
            return std::string();
        }).Print("server's account from 127.0.0.1");
        ServeFor(port, clientHome, seconds, 0, [](int) {
            return std::string("127.0.2.1");
        }).Print("server's account from 127.0.2.1");
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    {
        std::vector<std::string> users, sources;
        for (int i = 0; i < 8; ++i) {
            users.push_back("holder" + std::to_string(i));
            sources.push_back("127.0.3." + std::to_string(i + 1));
        }
        Holders h(port, clientHome, users, sources, 8);
        std::printf("  8 users from 8 addresses, 8 logins each: %zu of %d logins taken\n", h.Held(), h.Tries());
        ServeFor(port, clientHome, seconds, 0, [](int) {
            return std::string();
        }).Print("server's account from 127.0.0.1");
    }
}

// The largest request of the densest entries that fits `bytes`, framed.
std::string DenseFrame(std::size_t bytes)
{
    std::string tree;
    std::size_t count = (bytes - 4096) / 16;
    SCA_NetPutU32(&tree, static_cast<SCA_ULONG>(count));
    for (std::size_t i = 0; i < count; ++i) {
        tree.push_back(0);
        SCA_NetPutU32(&tree, 11);
        tree += "EntryOf16By";
    }
    std::string payload;
    SCA_NetPutText(&payload, "GetCommandCount");
    SCA_NetPutU32(&payload, 0);
    SCA_NetPutU32(&payload, 0);
    payload += tree;
    std::string frame(SCA_NET_HEADER_SIZE, '\0');
    SCA_NetPutFrameHeader(reinterpret_cast<unsigned char*>(frame.data()), SCA_NET_MESSAGE, 1, payload.size());
    return frame + payload;
}

// Connections that send the frame over and over, logging in again when the
// server closed them, for the given time; the requests answered and refused.
void SendOverAndOver(int port, const fs::path& clientHome, const std::string& source, const char* user,
                     const std::string& frame, int seconds, std::atomic<long>* answered, std::atomic<long>* refused)
{
    auto end = Clock::now() + std::chrono::seconds(seconds);
    Client c;
    while (Clock::now() < end) {
        if (!c.api)
            c = Open(port, clientHome, source, user, kPassword);
        if (!c.api) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        SCA_NetLink* link = c.api->GetNetTransport()->GetLink();
        SCA_ULONG code = 0;
        SCA_NetFrame reply;
        if (link->WriteRaw(frame.data(), frame.size(), 60000, &code) &&
            link->ReadFrame(&reply, 120000, 60000, 1ull << 30, &code)) {
            ++*answered;
        } else {
            ++*refused;
            c = Client();
        }
    }
}

// A request of the operation whose tree is one object named by nameLength
// bytes over a file list of `children` empty objects, framed.
std::string LongNameFrame(const char* op, std::size_t nameLength, std::size_t children)
{
    std::string payload;
    SCA_NetPutText(&payload, op);
    SCA_NetPutU32(&payload, 0);
    SCA_NetPutU32(&payload, 0);
    payload += pelmr_test::LongNamedParentBytes(nameLength, children, true);
    std::string frame(SCA_NET_HEADER_SIZE, '\0');
    SCA_NetPutFrameHeader(reinterpret_cast<unsigned char*>(frame.data()), SCA_NET_MESSAGE, 1, payload.size());
    return frame + payload;
}

void MemoryAttacks(pid_t pid, int port, const fs::path& clientHome, int seconds)
{
    const SCA_NetLimits limits = SCA_GetNetLimits();
    struct Attack {
        std::string what;
        // An empty user sends before any login.
        std::vector<std::string> users;
        std::vector<std::string> sources;
        int each;
        std::string frame;
    };
    const std::vector<std::string> sixAddresses = {"127.0.4.11", "127.0.4.12", "127.0.4.13",
                                                   "127.0.4.14", "127.0.4.15", "127.0.4.16"};
    const Attack attacks[] = {
        {"32 connections of users without rights (4 users, 2 addresses), densest entries",
         {"nobody0", "nobody1", "nobody2", "nobody3"},
         {"127.0.4.1", "127.0.4.1", "127.0.4.2", "127.0.4.2"},
         8,
         DenseFrame(static_cast<std::size_t>(limits.userFrameBytes))},
        {"3 connections of a user who may add reports, densest entries",
         {"adder"},
         {"127.0.4.3"},
         3,
         DenseFrame(static_cast<std::size_t>(limits.requestFrameBytes))},
        {"48 connections before login (6 addresses), LoginEx2: 32,700-byte name over 3,270 children",
         std::vector<std::string>(6), sixAddresses, 8, LongNameFrame("LoginEx2", 32700, 3270)},
        {"16 connections of users without rights (2 users), GetStatus: 1 MiB name over 1,500 children",
         {"nobody0", "nobody1"},
         {"127.0.4.4", "127.0.4.5"},
         8,
         LongNameFrame("GetStatus", 1u << 20, 1500)},
        {"16 connections of users without rights (2 users), GetStatus: 4 MiB name over 1,500 children",
         {"nobody0", "nobody1"},
         {"127.0.4.4", "127.0.4.5"},
         8,
         LongNameFrame("GetStatus", 4u << 20, 1500)},
        {"16 connections of users without rights (2 users), GetStatus: 15 MiB name over 100,000 children",
         {"nobody0", "nobody1"},
         {"127.0.4.4", "127.0.4.5"},
         8,
         LongNameFrame("GetStatus", 15u << 20, 100000)},
    };
    std::printf("Memory: the largest requests of the densest entries and long names over many children, over and "
                "over (%d s each):\n",
                seconds);
    for (const Attack& a : attacks) {
        std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5";
        long long before = BenchStatusBytes(pid, "VmRSS");
        std::atomic<long> answered{0}, refused{0};
        std::vector<std::thread> threads;
        for (std::size_t u = 0; u < a.users.size(); ++u)
            for (int i = 0; i < a.each; ++i)
                threads.emplace_back([&, u] {
                    SendOverAndOver(port, clientHome, a.sources[u], a.users[u].empty() ? nullptr : a.users[u].c_str(),
                                    a.frame, seconds, &answered, &refused);
                });
        std::this_thread::sleep_for(std::chrono::seconds(1));
        Share share = ServeFor(port, clientHome, seconds - 1, 0, [](int) { return std::string(); });
        for (std::thread& t : threads)
            t.join();
        long long peak = BenchStatusBytes(pid, "VmHWM");
        std::printf("  %s, %.2f MiB requests\n", a.what.c_str(), static_cast<double>(a.frame.size()) / (1 << 20));
        std::printf("    requests answered %ld, refused %ld; server peak %.0f MB (%.0f MB resident before)\n",
                    answered.load(), refused.load(), static_cast<double>(peak) / 1e6,
                    static_cast<double>(before) / 1e6);
        share.Print("server's account from 127.0.0.1");
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
}

} // namespace

void RunPlaceAttacks(pid_t pid, int port, const fs::path& clientHome, int seconds)
{
    // The floods write to sockets the server may have closed.
    std::signal(SIGPIPE, SIG_IGN);
    rlimit lim{};
    getrlimit(RLIMIT_NOFILE, &lim);
    lim.rlim_cur = lim.rlim_max;
    setrlimit(RLIMIT_NOFILE, &lim);
    {
        Client admin = Open(port, clientHome, "", SPP_BUILTIN_USER_NAME, SPP_BUILTIN_PASSWORD);
        SCA_ULONG id = 0;
        std::vector<std::string> users = {"holder0", "nobody0", "nobody1", "nobody2", "nobody3"};
        for (int i = 1; i < 8; ++i)
            users.push_back("holder" + std::to_string(i));
        for (const std::string& u : users)
            if (!admin.api || !admin.api->AddUser(u.c_str(), kPassword, 0, &id))
                std::printf("cannot add the user %s\n", u.c_str());
        if (!admin.api || !admin.api->AddUser("adder", kPassword, SCA_PERM_ADD_REPORTS, &id))
            std::printf("cannot add the user adder\n");
    }
    FloodAttacks(pid, port, clientHome, seconds);
    LoginAttacks(port, clientHome, seconds);
    MemoryAttacks(pid, port, clientHome, seconds);
}

} // namespace server_bench
