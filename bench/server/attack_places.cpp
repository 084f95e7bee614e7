// Part of bench_server attack: how often a legitimate client is served while
// attackers go for the control port's places and its memory, and the
// server's peak memory under the latter.
//
// Floods (RunFloodAttacks): new connections at a fixed rate from ever other
// source addresses, each silent from its connect on, or sending the first
// byte of a TLS record and nothing more, or the start of a TLS hello it
// never finishes, or silent after its handshake, or silent after its
// greeting, or sending a hello, or after its greeting a request, a byte
// every few milliseconds, and held until the server closes it. The sources rotate over a thousand loopback addresses (each
// seen again every few seconds), over seven, over the addresses of one IPv6
// /64; or each connection comes from an address the server never saw (a
// range of 127.64.0.0/10 of its own per shape), or from a new /64 of one
// IPv6 /48, or from a /48 of its own scattered over an IPv6 /24. Then the
// insider: one account without rights logs in once from each of 56
// addresses (or 52 /64s of one IPv6 /48), and from each holds a connection
// that greets and then idles, opened again whenever the server closes it;
// then the same once the account is deleted. Under each shape two clients
// connect, log in as the server's account and ask once, for the flood's
// time and at least 20 times each: one from 127.0.0.1, which had logged in
// before, one from a new address each time; each does so logging in at
// once after its greeting (as pelimor and pelmrc do) and 0.5 s after it
// (as a client far away, or slow, does). The first row has no flood: the
// control. The server's peak memory under each is printed.
// Then floods that mix with logins and the server's work (RunMixedFloods):
// failed logins from never-seen addresses; logged-in, silent connections of
// users without rights, alone and under a greeted flood; greeted floods
// half from addresses that logged in before; bursts of greeted connections
// timed to a grace's end; a greeted flood while a search runs, and while
// the web server is busy.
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

#include "HeldPerSource.h"
#include "HostileTrees.h"
#include "PacedFlood.h"

#include "SCA_NetLimits.h"
#include "SCA_NetLink.h"
#include "SCA_NetTransport.h"
#include "SCA_PelimorInterface.h"
#include "SCA_PelimorOperation.h"
#include "SPP_Product.h"
#include "SourceRelay.h"

#include <openssl/ssl.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace server_bench {

namespace {

using pelmr_test::ConnectFrom;
using pelmr_test::PacedFlood;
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

// The tries of a legitimate client over the given time, and at least
// kMinTries of them, so that a share under 90% shows as two tries or more
// missed: connect, wait, log in as the server's account, ask once.
constexpr int kMinTries = 20;

struct Share {
    int served = 0;
    int tries = 0;
    void Print(const char* who) const
    {
        std::printf("    %-58s served %3d of %3d (%5.1f%%)\n", who, served, tries,
                    tries ? 100.0 * served / tries : 0.0);
    }
};

Share ServeFor(int port, const fs::path& clientHome, int seconds, int pauseMs,
               const std::function<std::string(int)>& sourceOfTry)
{
    Share share;
    auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end || share.tries < kMinTries) {
        Client c =
            Open(port, clientHome, sourceOfTry(share.tries), SPP_BUILTIN_USER_NAME, SPP_BUILTIN_PASSWORD, pauseMs);
        SCA_ULONG count = 0;
        ++share.tries;
        if (c.api && c.api->GetCommandCount(&count))
            ++share.served;
    }
    return share;
}

std::vector<std::string> V4Range(int thirdByte, int count)
{
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i)
        out.push_back("127.0." + std::to_string(thirdByte + (i + 1) / 256) + "." + std::to_string((i + 1) % 256));
    return out;
}

} // namespace

namespace {

// Where a shape's sources lie, for the check that the machine lets them be
// used.
enum class Sources { V4, V6Prefix, V6Site, V6Block };

std::string SourcesUnavailable(Sources sources)
{
    switch (sources) {
    case Sources::V4: return "";
    case Sources::V6Prefix: return pelmr_test::TestV6Unavailable();
    case Sources::V6Site: return pelmr_test::TestV6SiteUnavailable();
    case Sources::V6Block: return pelmr_test::TestV6BlockUnavailable();
    }
    return "";
}

// The legitimate clients' tries under one shape, each printed: from
// 127.0.0.1 (logged in before) and from a new address each try, logging in
// at once and 0.5 s after the greeting.
void ServeBoth(int port, const fs::path& clientHome, int seconds)
{
    static long neverSeen = 0;
    auto known = [](int) { return std::string(); };
    auto fresh = [](int) { return pelmr_test::NeverSeenV4Address(3000000 + ++neverSeen); };
    for (int pauseMs : {0, 500}) {
        const char* when = pauseMs ? "0.5 s after its greeting" : "at once";
        ServeFor(port, clientHome, seconds, pauseMs, known)
            .Print(("known client (127.0.0.1), logging in " + std::string(when)).c_str());
        ServeFor(port, clientHome, seconds, pauseMs, fresh)
            .Print(("fresh client (a new address), logging in " + std::string(when)).c_str());
    }
}

double PeakMB(pid_t pid)
{
    return static_cast<double>(BenchStatusBytes(pid, "VmHWM")) / 1e6;
}

void ResetPeak(pid_t pid)
{
    std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5";
}

// The insider: one account without rights logs in once from each source,
// then holds a greeted, idle connection from each, opened again whenever
// the server closes it; then the account is deleted and the holding goes
// on.
void RunInsider(pid_t pid, int port, const fs::path& clientHome, int seconds, const std::string& what,
                const std::vector<std::string>& sources)
{
    std::printf("  %s\n", what.c_str());
    Client admin = Open(port, clientHome, "", SPP_BUILTIN_USER_NAME, SPP_BUILTIN_PASSWORD);
    SCA_ULONG id = 0;
    if (!admin.api || !admin.api->AddUser("insider", kPassword, 0, &id)) {
        std::printf("    skipped: cannot add the user insider\n");
        return;
    }
    int loggedIn = 0;
    for (const std::string& source : sources)
        loggedIn += Open(port, clientHome, source, "insider", kPassword).api ? 1 : 0;
    ResetPeak(pid);
    pelmr_test::HeldPerSource held(port, sources);
    // The clients come once the insider holds every place before login it
    // can, and has held them past the grace of a greeted connection.
    const SCA_NetLimits limits = SCA_GetNetLimits();
    const long places = static_cast<long>(limits.maxConnections - limits.reservedConnections);
    auto until = Clock::now() + std::chrono::seconds(60);
    while (held.Held() < std::min(places, static_cast<long>(sources.size())) && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(limits.trustedGreetedGraceMs + 1000));
    std::printf("    logged in once from %d of %zu sources; held %ld connections\n", loggedIn, sources.size(),
                held.Held());
    long closed = held.ClosedByServer();
    auto t0 = Clock::now();
    ServeBoth(port, clientHome, seconds);
    std::printf("    insider's connections closed by the server: %.1f a second; server peak %.0f MB\n",
                static_cast<double>(held.ClosedByServer() - closed) / (Ms(Clock::now() - t0) / 1000.0), PeakMB(pid));
    SCA_ULONG count = 0;
    if (!admin.api->GetCommandCount(&count) || !admin.api->DeleteUser("insider")) {
        std::printf("    cannot delete the user insider\n");
        return;
    }
    std::printf("  the same once the account is deleted\n");
    ResetPeak(pid);
    closed = held.ClosedByServer();
    t0 = Clock::now();
    ServeBoth(port, clientHome, seconds);
    std::printf("    insider's connections closed by the server: %.1f a second; server peak %.0f MB\n",
                static_cast<double>(held.ClosedByServer() - closed) / (Ms(Clock::now() - t0) / 1000.0), PeakMB(pid));
}

// Connections that log in from the sources sourceOf names, on `threads`
// threads each opening one after another: as user(n) with password(n),
// dropped at once (failed logins), or, when hold, kept logged in and
// silent until the flood ends (a logged-in flood), at most `held` of them
// at once. The clients' home is set already: nothing here sets the
// environment.
class LoginFlood {
public:
    LoginFlood(int port, std::function<std::string(long)> sourceOf, std::function<std::string(long)> user,
               std::function<std::string(long)> password, int threads, bool hold = false, std::size_t held = 0)
        : m_port(port), m_sourceOf(std::move(sourceOf)), m_user(std::move(user)), m_password(std::move(password)),
          m_hold(hold), m_maxHeld(held)
    {
        for (int t = 0; t < threads; ++t)
            m_threads.emplace_back([this, t, threads] { Run(t, threads); });
    }
    ~LoginFlood()
    {
        m_stop = true;
        for (std::thread& t : m_threads)
            t.join();
    }
    long Tries() const { return m_tries.load(); }
    long Taken() const { return m_taken.load(); }
    long Held() const { return m_heldNow.load(); }

private:
    void Run(int thread, int threads)
    {
        std::vector<Client> held;
        for (long n = thread; !m_stop; n += threads) {
            if (m_hold && m_heldNow.load() >= static_cast<long>(m_maxHeld)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                continue;
            }
            Client c;
            c.relay = std::make_unique<SourceRelay>(m_sourceOf(n), m_port);
            c.api = std::make_unique<SCA_PelimorInterface>();
            SCA_ULONG error = 0, status = 0, userId = 0, permissions = 0;
            ++m_tries;
            bool taken = c.api->Connect("127.0.0.1", static_cast<SCA_USHORT>(c.relay->Port()), 30000, &error) &&
                         c.api->Login(m_user(n).c_str(), m_password(n).c_str(), &status, &userId, &permissions) &&
                         status == 1;
            if (!taken)
                continue;
            ++m_taken;
            if (m_hold) {
                held.push_back(std::move(c));
                ++m_heldNow;
            }
        }
    }

    int m_port;
    std::function<std::string(long)> m_sourceOf, m_user, m_password;
    bool m_hold;
    std::size_t m_maxHeld;
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_tries{0}, m_taken{0}, m_heldNow{0};
    std::vector<std::thread> m_threads;
};

// A search of tree run over and over through pelimor as the server's
// account while the object lives: a command added once, then executed
// again each time it ends.
class SearchLoop {
public:
    SearchLoop(int port, const fs::path& tree) : m_port(port)
    {
        fs::path pelimor = fs::path(PELMRS_PATH).parent_path().parent_path() / "command_line" / "pelimor";
        m_base = "'" + pelimor.string() + "' -host 127.0.0.1 -port " + std::to_string(port);
        Pelimor("-server_add_command BenchSearch '" + tree.string() + "'");
        m_thread = std::thread([this] {
            while (!m_stop)
                m_runs += Pelimor("-server_execute_command BenchSearch") ? 1 : 0;
        });
    }
    ~SearchLoop()
    {
        m_stop = true;
        m_thread.join();
    }
    long Runs() const { return m_runs.load(); }

private:
    bool Pelimor(const std::string& args) const
    {
        return std::system((m_base + " " + args + " >/dev/null 2>&1").c_str()) == 0;
    }

    int m_port;
    std::string m_base;
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_runs{0};
    std::thread m_thread;
};

// Clients of the web server on port, each on a thread of its own: a TLS
// connection, a page asked for and read whole, over and over while the
// object lives; the pages answered.
class WebLoad {
public:
    WebLoad(int port, int clients) : m_port(port)
    {
        m_ctx = SSL_CTX_new(TLS_client_method());
        SSL_CTX_set_verify(m_ctx, SSL_VERIFY_NONE, nullptr);
        for (int i = 0; i < clients; ++i)
            m_threads.emplace_back([this] {
                while (!m_stop)
                    m_pages += Page() ? 1 : 0;
            });
    }
    ~WebLoad()
    {
        m_stop = true;
        for (std::thread& t : m_threads)
            t.join();
        SSL_CTX_free(m_ctx);
    }
    long Pages() const { return m_pages.load(); }

private:
    bool Page()
    {
        int fd = pelmr_test::ConnectFrom("127.0.0.1", m_port);
        if (fd < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            return false;
        }
        timeval tv{5, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
        SSL* ssl = SSL_new(m_ctx);
        SSL_set_fd(ssl, fd);
        const std::string ask = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        bool read = false;
        if (SSL_connect(ssl) == 1 && SSL_write(ssl, ask.data(), static_cast<int>(ask.size())) > 0) {
            char buf[16384];
            while (SSL_read(ssl, buf, sizeof(buf)) > 0)
                read = true;
        }
        SSL_free(ssl);
        close(fd);
        return read;
    }

    int m_port;
    SSL_CTX* m_ctx = nullptr;
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_pages{0};
    std::vector<std::thread> m_threads;
};

// Floods that mix with the server's own work and with logins: failed
// logins from never-seen addresses (a listed user's wrong password, made-up
// names); logged-in, silent connections of users without rights from
// never-seen addresses, alone and under a greeted flood; greeted floods
// alternating addresses that logged in before with never-seen ones; bursts
// of greeted connections timed to the end of a stranger's grace; and a
// greeted flood while a search runs and while the web server is busy.
void RunMixedFloods(pid_t pid, int port, const fs::path& clientHome, int seconds, const std::string& shapes)
{
    using Opening = PacedFlood::Opening;
    const SCA_NetLimits limits = SCA_GetNetLimits();
    auto wanted = [&](const std::string& what) {
        if (!shapes.empty() && what.find(shapes) == std::string::npos)
            return false;
        std::printf("  %s\n", what.c_str());
        ResetPeak(pid);
        return true;
    };
    auto serve = [&](const std::function<std::string()>& figures) {
        ServeBoth(port, clientHome, seconds);
        std::printf("    %s; server peak %.0f MB\n", figures().c_str(), PeakMB(pid));
    };
    {
        // The users without rights the shapes log in as (RunPlaceAttacks
        // adds them too).
        Client admin = Open(port, clientHome, "", SPP_BUILTIN_USER_NAME, SPP_BUILTIN_PASSWORD);
        SCA_ULONG id = 0;
        for (int i = 0; i < 8 && admin.api; ++i)
            admin.api->AddUser(("holder" + std::to_string(i)).c_str(), kPassword, 0, &id);
    }
    auto neverSeen = [](long base) { return [base](long n) { return pelmr_test::NeverSeenV4Address(base + n); }; };
    auto fixed = [](std::string text) { return [text](long) { return text; }; };
    auto rate = [](long count, Clock::time_point since) {
        return static_cast<double>(count) / std::max(0.001, Ms(Clock::now() - since) / 1000.0);
    };
    // Failed logins, each on a connection of its own from a never-seen
    // address or a new /64 of one IPv6 /48: a listed user's wrong password,
    // or a made-up name each time.
    for (int kind = 0; kind < 3; ++kind) {
        const bool madeUp = kind > 0, site = kind == 2;
        const std::string what = std::string("failed logins from ") +
                                 (site ? "one IPv6 /48, a new /64 each time, " : "never-seen addresses, ") +
                                 (madeUp ? "a made-up user name each" : "a listed user's wrong password") +
                                 ", 16 at once";
        if (!wanted(what))
            continue;
        const std::string unavailable = SourcesUnavailable(site ? Sources::V6Site : Sources::V4);
        if (!unavailable.empty()) {
            std::printf("    skipped: %s\n", unavailable.c_str());
            continue;
        }
        std::function<std::string(long)> sourceOf = neverSeen(madeUp ? 2100000 : 2000000);
        if (site)
            sourceOf = [](long n) { return pelmr_test::TestV6SiteAddress(static_cast<unsigned>(50000 + n)); };
        LoginFlood flood(
            port, sourceOf,
            [madeUp](long n) { return madeUp ? "nobody-here-" + std::to_string(n) : std::string("holder7"); },
            fixed("Wrong-Pw-1"), 16);
        auto t0 = Clock::now();
        serve([&] {
            return "flood: " + std::to_string(static_cast<long>(rate(flood.Tries(), t0))) + " logins a second tried, " +
                   std::to_string(flood.Taken()) + " taken";
        });
    }
    // Users without rights, eight logins each at most: six of them fill the
    // 48 places they may hold.
    auto holderUser = [](long n) { return "holder" + std::to_string(n % 6); };
    for (bool greeted : {false, true}) {
        const std::string what = std::string("logged-in flood: 6 users without rights from never-seen addresses, ") +
                                 "logged in and silent, 64 at most" +
                                 (greeted ? ", and 30 a second greeted from never-seen addresses" : "");
        if (!wanted(what))
            continue;
        LoginFlood logins(port, neverSeen(greeted ? 2300000 : 2200000), holderUser, fixed(kPassword), 4, true, 64);
        auto until = Clock::now() + std::chrono::seconds(30);
        while (Clock::now() < until && logins.Tries() < 96)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::unique_ptr<PacedFlood> flood;
        if (greeted)
            flood = std::make_unique<PacedFlood>(port, neverSeen(2400000), 30, Opening::Greet, 30);
        serve([&] { return "logins held " + std::to_string(logins.Held()) + " of " + std::to_string(logins.Tries()); });
    }
    {
        // Addresses that logged in before (trusted), each used again by
        // the flood and so seen in it from its first idle connection on.
        std::vector<std::string> known = V4Range(40, 48);
        int loggedIn = 0;
        for (const std::string& source : known)
            loggedIn += Open(port, clientHome, source, "holder0", kPassword).api ? 1 : 0;
        for (int perSecond : {30, 100}) {
            const std::string what = std::to_string(perSecond) +
                                     " a second greeted, every other one from 48 addresses that logged in before, the "
                                     "others from never-seen addresses";
            if (!wanted(what))
                continue;
            PacedFlood flood(
                port,
                [known, perSecond](long n) {
                    return n % 2 ? known[static_cast<std::size_t>(n / 2) % known.size()]
                                 : pelmr_test::NeverSeenV4Address(2500000 + perSecond * 10000 + n);
                },
                perSecond, Opening::Greet, 30);
            std::this_thread::sleep_for(std::chrono::seconds(2));
            serve([&] { return "logged in before from " + std::to_string(loggedIn) + " addresses"; });
        }
    }
    // Bursts of greeted connections from never-seen addresses, each as large
    // as every place before login, just as the last burst's grace ends (and
    // a little after), so that each burst finds the last one's past it.
    // (a stranger's greeted grace is 2 s, a trusted group's 5 s, a
    // handshake's 0.6 s).
    for (int burstMs : {2000, 2100, 600, static_cast<int>(limits.trustedGreetedGraceMs)}) {
        const std::string what =
            "bursts of 64 greeted from never-seen addresses every " + std::to_string(burstMs) + " ms";
        if (!wanted(what))
            continue;
        PacedFlood flood(port, neverSeen(2700000 + burstMs * 1000L), 64, Opening::Greet, 30, 10, 0, burstMs);
        std::this_thread::sleep_for(std::chrono::seconds(2));
        serve([&] { return std::string("flood opened ") + std::to_string(flood.Opened()); });
    }
    {
        const std::string what = "a search running over and over, and 100 a second greeted from never-seen addresses";
        if (wanted(what)) {
            fs::path tree = clientHome.parent_path() / "search-tree";
            for (int d = 0; d < 20; ++d) {
                fs::create_directories(tree / std::to_string(d));
                for (int f = 0; f < 200; ++f)
                    std::ofstream(tree / std::to_string(d) / (std::to_string(f) + ".txt"))
                        << std::string(static_cast<std::size_t>(100 + f % 50), static_cast<char>('a' + f % 7));
            }
            SearchLoop search(port, tree);
            PacedFlood flood(port, neverSeen(2800000), 100, Opening::Greet, 30);
            std::this_thread::sleep_for(std::chrono::seconds(2));
            serve([&] { return "searches ended " + std::to_string(search.Runs()); });
        }
    }
    {
        const std::string what = "the web server busy (16 clients asking for pages), and 100 a second greeted from "
                                 "never-seen addresses";
        if (wanted(what)) {
            WebLoad web(LastWebPort(), 16);
            PacedFlood flood(port, neverSeen(2900000), 100, Opening::Greet, 30);
            std::this_thread::sleep_for(std::chrono::seconds(2));
            serve([&] { return "web pages answered " + std::to_string(web.Pages()); });
        }
    }
}

} // namespace

void RunFloodAttacks(pid_t pid, int port, const fs::path& clientHome, int seconds, const std::string& shapes)
{
    using Opening = PacedFlood::Opening;
    struct Attack {
        std::string what;
        // The source of the flood's n-th connection; none for the control.
        std::function<std::string(long)> sourceOf;
        int perSecond;
        Opening opening;
        Sources sources;
        // A trickle's pace: one byte every so many milliseconds.
        int trickleMs = 10;
    };
    // Rotating over a thousand addresses (each seen again every few
    // seconds), over seven, over the addresses of one IPv6 /64; or never the
    // same address twice (each shape its own range, unseen in the last
    // minute), or a new /64 of one IPv6 /48 each time, or a /48 of its own
    // each time, scattered over an IPv6 /24.
    auto rotating = [](std::vector<std::string> v) {
        return [v](long n) { return v[static_cast<std::size_t>(n) % v.size()]; };
    };
    std::vector<std::string> v6;
    for (int i = 1; i <= 1000; ++i)
        v6.push_back(pelmr_test::TestV6Address(static_cast<unsigned>(i)));
    auto newAddresses = [](long base) { return [base](long n) { return pelmr_test::NeverSeenV4Address(base + n); }; };
    auto newSlash64s = [](long base) {
        return [base](long n) { return pelmr_test::TestV6SiteAddress(static_cast<unsigned>(base + n + 1)); };
    };
    auto newSlash48s = [](long base) {
        return [base](long n) {
            return pelmr_test::TestV6BlockAddress(static_cast<unsigned>(base + n) * 7919u % (1u << 24));
        };
    };
    const Attack attacks[] = {
        {"no flood (the control)", nullptr, 0, Opening::Silent, Sources::V4},
        {"300 a second from rotating addresses, silent", rotating(V4Range(10, 1000)), 300, Opening::Silent,
         Sources::V4},
        {"300 a second from rotating addresses, one byte each", rotating(V4Range(10, 1000)), 300, Opening::OneByte,
         Sources::V4},
        {"200 a second from rotating addresses, one byte each", rotating(V4Range(10, 1000)), 200, Opening::OneByte,
         Sources::V4},
        {"300 a second from rotating addresses, greeted", rotating(V4Range(10, 1000)), 300, Opening::Greet,
         Sources::V4},
        {"600 a second from 7 addresses, silent", rotating(V4Range(20, 7)), 600, Opening::Silent, Sources::V4},
        {"600 a second from 7 addresses, greeted", rotating(V4Range(20, 7)), 600, Opening::Greet, Sources::V4},
        {"300 a second from one IPv6 /64, one byte each", rotating(v6), 300, Opening::OneByte, Sources::V6Prefix},
        {"300 a second from one IPv6 /64, greeted", rotating(v6), 300, Opening::Greet, Sources::V6Prefix},
        {"200 a second from never-seen addresses, silent", newAddresses(100000), 200, Opening::Silent, Sources::V4},
        {"300 a second from never-seen addresses, silent", newAddresses(200000), 300, Opening::Silent, Sources::V4},
        {"200 a second from never-seen addresses, one byte each", newAddresses(300000), 200, Opening::OneByte,
         Sources::V4},
        {"300 a second from never-seen addresses, one byte each", newAddresses(400000), 300, Opening::OneByte,
         Sources::V4},
        {"300 a second from never-seen addresses, half a hello each", newAddresses(500000), 300, Opening::HalfHello,
         Sources::V4},
        {"300 a second from one IPv6 /48, a new /64 each time, silent", newSlash64s(0), 300, Opening::Silent,
         Sources::V6Site},
        {"300 a second from one IPv6 /48, a new /64 each time, one byte each", newSlash64s(12000), 300,
         Opening::OneByte, Sources::V6Site},
        {"300 a second from one IPv6 /48, a new /64 each time, half a hello each", newSlash64s(24000), 300,
         Opening::HalfHello, Sources::V6Site},
        {"300 a second from never-seen addresses, handshakes ended, no greeting", newAddresses(600000), 300,
         Opening::Handshake, Sources::V4},
        // Greeted and then idle until the login time ends.
        {"2 a second from never-seen addresses, greeted", newAddresses(700000), 2, Opening::Greet, Sources::V4},
        {"5 a second from never-seen addresses, greeted", newAddresses(720000), 5, Opening::Greet, Sources::V4},
        {"10 a second from never-seen addresses, greeted", newAddresses(760000), 10, Opening::Greet, Sources::V4},
        {"30 a second from never-seen addresses, greeted", newAddresses(800000), 30, Opening::Greet, Sources::V4},
        {"100 a second from never-seen addresses, greeted", newAddresses(900000), 100, Opening::Greet, Sources::V4},
        {"300 a second from never-seen addresses, greeted", newAddresses(1100000), 300, Opening::Greet, Sources::V4},
        {"2 a second from one IPv6 /48, a new /64 each time, greeted", newSlash64s(36000), 2, Opening::Greet,
         Sources::V6Site},
        {"5 a second from one IPv6 /48, a new /64 each time, greeted", newSlash64s(37000), 5, Opening::Greet,
         Sources::V6Site},
        {"10 a second from one IPv6 /48, a new /64 each time, greeted", newSlash64s(39000), 10, Opening::Greet,
         Sources::V6Site},
        {"30 a second from never-seen IPv6 /48s, greeted", newSlash48s(0), 30, Opening::Greet, Sources::V6Block},
        {"100 a second from never-seen IPv6 /48s, greeted", newSlash48s(100000), 100, Opening::Greet, Sources::V6Block},
        {"300 a second from never-seen IPv6 /48s, greeted", newSlash48s(300000), 300, Opening::Greet, Sources::V6Block},
        // Just under the marks of a quiet peer: a hello a byte every 90 ms;
        // greeted, then a request a byte every 10 or 90 ms.
        {"300 a second from never-seen addresses, a hello a byte every 90 ms", newAddresses(1400000), 300,
         Opening::TrickledHello, Sources::V4, 90},
        {"30 a second from never-seen addresses, greeted, then a request a byte every 90 ms", newAddresses(1600000), 30,
         Opening::TrickledRequest, Sources::V4, 90},
        {"30 a second from never-seen addresses, greeted, then a request a byte every 10 ms", newAddresses(1700000), 30,
         Opening::TrickledRequest, Sources::V4, 10},
        {"100 a second from never-seen addresses, greeted, then a request a byte every 10 ms", newAddresses(1800000),
         100, Opening::TrickledRequest, Sources::V4, 10},
    };
    // The floods hold thousands of sockets open and write to some the
    // server closed.
    std::signal(SIGPIPE, SIG_IGN);
    rlimit lim{};
    getrlimit(RLIMIT_NOFILE, &lim);
    lim.rlim_cur = lim.rlim_max;
    setrlimit(RLIMIT_NOFILE, &lim);
    std::printf("New-connection floods (%d s and %d tries at least for each client):\n", seconds, kMinTries);
    for (const Attack& a : attacks) {
        if (a.sourceOf && !shapes.empty() && a.what.find(shapes) == std::string::npos)
            continue;
        std::printf("  %s\n", a.what.c_str());
        const std::string unavailable = SourcesUnavailable(a.sources);
        if (!unavailable.empty()) {
            std::printf("    skipped: %s\n", unavailable.c_str());
            continue;
        }
        ResetPeak(pid);
        std::unique_ptr<PacedFlood> flood;
        if (a.sourceOf) {
            flood = std::make_unique<PacedFlood>(port, a.sourceOf, a.perSecond, a.opening, 30, a.trickleMs);
            std::this_thread::sleep_for(std::chrono::seconds(2));
        }
        long opened = flood ? flood->Opened() : 0;
        auto t0 = Clock::now();
        ServeBoth(port, clientHome, seconds);
        double s = Ms(Clock::now() - t0) / 1000.0;
        std::printf("    flood: %.0f connections a second opened; server peak %.0f MB\n",
                    flood ? static_cast<double>(flood->Opened() - opened) / s : 0.0, PeakMB(pid));
        flood.reset();
        // The flood's last connections end before the next shape.
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    // The insider's sources: addresses and /64s no other shape uses.
    const std::string insiderV4 = "insider: one account, logged in once from each of 56 addresses, then greeted and "
                                  "idle from each, reconnecting";
    const std::string insiderV6 = "insider: one account, logged in once from each of 52 /64s of one IPv6 /48, then "
                                  "greeted and idle from each, reconnecting";
    if (shapes.empty() || insiderV4.find(shapes) != std::string::npos)
        RunInsider(pid, port, clientHome, seconds, insiderV4, V4Range(30, 56));
    if (shapes.empty() || insiderV6.find(shapes) != std::string::npos) {
        std::vector<std::string> slash64s;
        for (unsigned i = 0; i < 52; ++i)
            slash64s.push_back(pelmr_test::TestV6SiteAddress(60001 + i));
        const std::string unavailable = SourcesUnavailable(Sources::V6Site);
        if (unavailable.empty())
            RunInsider(pid, port, clientHome, seconds, insiderV6, slash64s);
        else
            std::printf("  %s\n    skipped: %s\n", insiderV6.c_str(), unavailable.c_str());
    }
    RunMixedFloods(pid, port, clientHome, seconds, shapes);
}

namespace {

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
    RunFloodAttacks(pid, port, clientHome, seconds, "");
    LoginAttacks(port, clientHome, seconds);
    MemoryAttacks(pid, port, clientHome, seconds);
}

} // namespace server_bench
