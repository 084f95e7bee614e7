// The attacks on the web server's places, each for --seconds (10 to 60)
// against two legitimate clients that come once a second on a new
// connection and ask for the login page, side by side: one from an address
// that logged in before (a returning user), one from a new address each
// time. The attacks: slow readers (80 connections from 5 IPv4 addresses,
// then from one IPv6 /64, each asking for a 34 KB picture over and over,
// pipelined, with a small receive window, reading a byte every 5 s and
// reopened every 22 s); wrong passwords for a listed user in the
// system-logon mode whose modules ask a 2 s delay after each failure (80
// posters, each try from a fresh address; pam_wrapper with pam_matrix and
// pam_faildelay); floods of 300 connections a second (200 too), silent or
// sending one byte (0x16, a TLS record's first) and no more, from rotating
// IPv4 addresses, from one IPv6 /64 and from one IPv6 /48 with a new /64 for
// each; and floods of connections that end a full TLS handshake and then
// send nothing, 100, 150 and 300 a second from rotating IPv4 addresses, 150
// and 300 from many /48s of one IPv6 /24 and from 800 link-local addresses
// of one LAN host. In the floods the clients send their requests 0.5 s after
// their TLS handshakes. For each: the share of each client's tries served,
// and the server's peak resident memory meanwhile; first the run without an
// attack.
//
// The IPv6 /64 is fd00:7e57:0:64::/64, the /48 fd00:7e57:48::/48 and the /24
// fd24::/24, made local on the loopback when the bench runs as root (the
// routes name no other host); the LAN host sits at the far end of a veth
// pair in a network namespace of its own, made as root. Without them those
// attacks are skipped, and so is the system logon without pam_wrapper.
#include "HandshakeFlood.h"
#include "LinkLocalLink.h"
#include "SourceAddress.h"
#include "SourceTls.h"
#include "WebBench.h"

#include "SCA_DupConfigUser.h"
#include "SCA_SppUserList.h"
#include "SPP_Config.h"

#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace web_bench {

namespace {

using pelmr_test::TestV6Address;

// A socket from source (IPv4 or IPv6) to the loopback of its family;
// blocking unless nonBlocking (then the connect may still be under way).
// -1 on failure.
int PlacesConnect(const std::string& source, int port, bool nonBlocking = false)
{
    return pelmr_test::ConnectFrom(source, port, [&](int fd) {
        if (nonBlocking)
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    });
}

// Whether a connection from the test /64 reaches the port; as root, makes
// the /64 local on the loopback first.
bool PlacesV6Usable(int port)
{
    if (!pelmr_test::TestV6Unavailable().empty())
        return false;
    int fd = PlacesConnect(TestV6Address(1), port);
    if (fd >= 0)
        close(fd);
    return fd >= 0;
}

// The same for the test /48.
bool PlacesSiteUsable(int port)
{
    if (!pelmr_test::TestV6SiteUnavailable().empty())
        return false;
    int fd = PlacesConnect(pelmr_test::TestV6SiteAddress(1), port);
    if (fd >= 0)
        close(fd);
    return fd >= 0;
}

// The same for the test /24.
bool PlacesBlockUsable(int port)
{
    int fd = PlacesConnect(pelmr_test::TestV6BlockAddress(1), port);
    if (fd >= 0)
        close(fd);
    return fd >= 0;
}

// One try of the client: a new connection, its request delayMs after the
// handshake; true when the login page came.
bool ClientTry(SSL_CTX* ctx, int port, const std::string& source, int delayMs)
{
    SourceTls link(ctx, port, source);
    if (!link.ssl)
        return false;
    if (delayMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    return link.Send("GET /login HTTP/1.1\r\nHost: x\r\n\r\n") && link.Status() == 200;
}

// Slow readers: count connections spread over sources, each asking for the
// picture 16 times, pipelined, and reading a byte every 5 s from its
// socket; reopened 22 s after their opening or once closed.
void SlowReaders(SSL_CTX* ctx, int port, const std::vector<std::string>& sources, const std::atomic<bool>* stop)
{
    std::string asks;
    for (int i = 0; i < 16; ++i)
        asks += "GET /resources/picture.gif HTTP/1.1\r\nHost: x\r\n\r\n";
    struct Reader {
        std::unique_ptr<SourceTls> link;
        Clock::time_point opened, lastRead;
    };
    std::vector<Reader> readers(80);
    while (!stop->load()) {
        auto now = Clock::now();
        for (std::size_t i = 0; i < readers.size() && !stop->load(); ++i) {
            Reader& r = readers[i];
            if (r.link && now - r.lastRead >= std::chrono::seconds(5)) {
                char c;
                r.lastRead = now;
                if (recv(r.link->fd, &c, 1, MSG_DONTWAIT) == 0)
                    r.link.reset();
            }
            if (!r.link || now - r.opened >= std::chrono::seconds(22)) {
                r.link = std::make_unique<SourceTls>(ctx, port, sources[i % sources.size()], true);
                r.opened = r.lastRead = Clock::now();
                if (!r.link->ssl || !r.link->Send(asks))
                    r.link.reset();
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// A flood of connections, perSecond of them from next(n) for the n-th, each
// silent or (oneByte) sending 0x16, the first byte of a TLS record, and
// nothing more; each kept until the server closes it (at most 1,024 kept).
void Flood(int port, int perSecond, bool oneByte, const std::function<std::string(unsigned)>& next,
           const std::atomic<bool>* stop)
{
    std::deque<int> open;
    std::vector<int> byteDue; // connections whose connect was under way when their byte was due
    auto start = Clock::now();
    for (unsigned n = 0; !stop->load(); ++n) {
        auto due = start + std::chrono::microseconds(1000000LL * n / perSecond);
        std::this_thread::sleep_until(due);
        int fd = PlacesConnect(next(n), port, true);
        if (fd >= 0) {
            open.push_back(fd);
            if (oneByte)
                byteDue.push_back(fd);
        }
        for (std::size_t i = 0; i < byteDue.size();) {
            ssize_t sent = send(byteDue[i], "\x16", 1, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (sent == 1 || (sent < 0 && errno != EAGAIN && errno != ENOTCONN)) {
                byteDue[i] = byteDue.back();
                byteDue.pop_back();
            } else {
                ++i;
            }
        }
        if (n % 16 == 0) {
            std::vector<pollfd> polls;
            for (int o : open)
                polls.push_back({o, POLLIN, 0});
            if (poll(polls.data(), polls.size(), 0) > 0) {
                open.clear();
                for (const pollfd& p : polls) {
                    if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
                        byteDue.erase(std::remove(byteDue.begin(), byteDue.end(), p.fd), byteDue.end());
                        close(p.fd);
                    } else {
                        open.push_back(p.fd);
                    }
                }
            }
        }
        while (open.size() > 1024) {
            byteDue.erase(std::remove(byteDue.begin(), byteDue.end(), open.front()), byteDue.end());
            close(open.front());
            open.pop_front();
        }
    }
    for (int o : open)
        close(o);
}

// Wrong passwords: one poster's tries once a second, each from a fresh
// address of its own range.
void WrongPasswords(SSL_CTX* ctx, int port, int poster, const std::atomic<bool>* stop)
{
    const std::string form = "username=alice&password=wrong";
    const std::string post = "POST /login HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                             "Content-Length: " +
                             std::to_string(form.size()) + "\r\n\r\n" + form;
    for (unsigned n = 0; !stop->load(); ++n) {
        auto start = Clock::now();
        std::string source = "127.6." + std::to_string(poster) + "." + std::to_string(n % 250 + 1);
        SourceTls link(ctx, port, source);
        if (link.ssl && link.Send(post))
            link.Status();
        std::this_thread::sleep_until(start + std::chrono::seconds(1));
    }
}

struct ClientFigures {
    int tries = 0;
    int served = 0;
};

struct AttackFigures {
    ClientFigures known; // from an address that logged in before
    ClientFigures fresh; // from a new address each try
    double peakMb = 0;
};

// One client's tries, about once a second for seconds, each from source(n)
// for the n-th. The tries start 0.5 to 1.5 s apart, at random: a client
// that came at a fixed pace could keep meeting the same moment of a
// flood's cycle.
ClientFigures TryEachSecond(SSL_CTX* ctx, int port, int seconds, const std::function<std::string(int)>& source,
                            int delayMs, unsigned seed)
{
    ClientFigures f;
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> pause(500, 1500);
    auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        auto start = Clock::now();
        f.served += ClientTry(ctx, port, source(f.tries), delayMs);
        ++f.tries;
        std::this_thread::sleep_until(start + std::chrono::milliseconds(pause(random)));
    }
    return f;
}

// Two clients' tries while the attack runs, side by side: one from the known
// address, one from a new address of the fresh /16 each time.
AttackFigures MeasureClients(SSL_CTX* ctx, const Daemon& daemon, int seconds, const std::string& known,
                             const std::string& freshNet, int delayMs)
{
    AttackFigures f;
    ResetPeak(daemon.pid);
    std::thread fresh([&] {
        f.fresh = TryEachSecond(
            ctx, daemon.webPort, seconds,
            [&](int n) { return freshNet + "." + std::to_string(n / 250) + "." + std::to_string(n % 250 + 1); },
            delayMs, 2);
    });
    f.known = TryEachSecond(
        ctx, daemon.webPort, seconds, [&](int) { return known; }, delayMs, 1);
    fresh.join();
    f.peakMb = StatusKb(daemon.pid, "VmHWM") / 1024.0;
    return f;
}

double Share(const ClientFigures& c)
{
    return c.tries ? 100.0 * c.served / c.tries : 0.0;
}

void PrintAttack(const char* attack, const AttackFigures& f, const std::string& more = "")
{
    std::printf("lock-out attack on the places: %s: a known address served %d of %d tries (%.0f%%), a fresh one %d "
                "of %d (%.0f%%); server memory peak %.1f MB%s; load average %.1f\n",
                attack, f.known.served, f.known.tries, Share(f.known), f.fresh.served, f.fresh.tries, Share(f.fresh),
                f.peakMb, more.c_str(), LoadAverage());
    std::fflush(stdout);
}

// A data root whose web files hold the picture, and (systemLogon) whose
// user configuration logs in through the system and lists "alice".
bool PreparePlacesHome(const fs::path& root, bool systemLogon, fs::path* home)
{
    if (!PrepareHome(root, 0, home))
        return false;
    std::string picture(33753, '\0');
    for (std::size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<char>(i * 131 + 7);
    fs::create_directories(root / "httpd");
    std::ofstream(root / "httpd" / "picture.gif", std::ios::binary) << picture;
    if (!systemLogon)
        return true;
    setenv("PELMR_HOME", home->c_str(), 1);
    SPP_Config config;
    if (!config.Init("pelmr", nullptr) || !config.LoadConfig(nullptr))
        return false;
    SCA_DupConfigUser user(&config, nullptr);
    if (!user.Init(&config, nullptr) || !user.LoadConfig(&config))
        return false;
    user.SetEnableOsLogon(1);
    user.SetServerLogonMode(1);
    SCA_SppUser* added = nullptr;
    if (!user.GetUserList()->AddUser("alice", "unused", 0, &added))
        return false;
    return user.SaveConfig(nullptr) != 0;
}

// The first of the paths that exists ("" for none).
std::string FirstExisting(std::initializer_list<const char*> paths)
{
    for (const char* p : paths)
        if (fs::exists(p))
            return p;
    return "";
}

void RunWrongSystemPasswords(const fs::path& root, SSL_CTX* ctx, int seconds)
{
    const char* attack = "wrong system passwords for a listed user, 80 posters from fresh addresses once a second "
                         "each (a 2 s failure delay asked by the system's modules)";
    std::string wrapper = FirstExisting({"/usr/lib/x86_64-linux-gnu/libpam_wrapper.so", "/usr/lib/libpam_wrapper.so"});
    std::string matrix = FirstExisting({"/usr/lib/x86_64-linux-gnu/pam_wrapper/pam_matrix.so"});
    std::string delay = FirstExisting(
        {"/lib/x86_64-linux-gnu/security/pam_faildelay.so", "/usr/lib/x86_64-linux-gnu/security/pam_faildelay.so"});
    if (wrapper.empty() || matrix.empty() || delay.empty()) {
        std::printf("lock-out attack on the places: %s: skipped, pam_wrapper, pam_matrix or pam_faildelay missing\n",
                    attack);
        return;
    }
    fs::path services = root / "pam";
    fs::create_directories(services);
    std::ofstream(services / "passdb") << "alice:wonderland:pelmrs\n";
    std::ofstream(services / "pelmrs") << "auth optional " << delay << " delay=2000000\n"
                                       << "auth required " << matrix << " passdb=" << (services / "passdb").string()
                                       << "\naccount required " << matrix
                                       << " passdb=" << (services / "passdb").string() << "\n";
    fs::path home;
    Daemon daemon;
    if (!PreparePlacesHome(root / "system-logon", true, &home)) {
        std::printf("lock-out attack on the places: %s: the data root could not be made\n", attack);
        return;
    }
    // The server alone runs under pam_wrapper: the variables are set for
    // its start and taken back at once.
    setenv("PAM_WRAPPER", "1", 1);
    setenv("PAM_WRAPPER_SERVICE_DIR", services.c_str(), 1);
    setenv("LD_PRELOAD", wrapper.c_str(), 1);
    bool started = daemon.Start(home, root / "system-logon.out");
    unsetenv("LD_PRELOAD");
    unsetenv("PAM_WRAPPER");
    unsetenv("PAM_WRAPPER_SERVICE_DIR");
    if (!started) {
        std::printf("lock-out attack on the places: %s: the server did not start\n", attack);
        return;
    }
    // The known client logs in before the wrong passwords start: they make
    // the account wait.
    const std::string known = "127.0.5.1";
    {
        Client login(daemon.webPort, known);
        if (!login.Login("alice", "wonderland"))
            std::printf("lock-out attack on the places: %s: the known client's login failed\n", attack);
    }
    std::atomic<bool> stop{false};
    std::vector<std::thread> posters;
    for (int i = 0; i < 80; ++i)
        posters.emplace_back(WrongPasswords, ctx, daemon.webPort, i + 1, &stop);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    AttackFigures f = MeasureClients(ctx, daemon, seconds, known, "127.99", 0);
    stop = true;
    for (auto& t : posters)
        t.join();
    PrintAttack(attack, f);
    daemon.Stop();
}

} // namespace

void RunPlaceAttacks(const fs::path& root, int seconds, const std::string& only)
{
    seconds = std::clamp(seconds, 10, 60);
    fs::path home;
    Daemon daemon;
    if (!PreparePlacesHome(root / "places", false, &home) || !daemon.Start(home, root / "places.out")) {
        std::printf("lock-out attacks on the places: the server did not start\n");
        return;
    }
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    const int port = daemon.webPort;
    // The known client's address logs in once before the attacks.
    const std::string known = "127.0.5.10";
    {
        Client login(port, known);
        if (!login.Login())
            std::printf("lock-out attacks on the places: the known client's login failed\n");
    }
    std::vector<std::string> fiveHosts, oneSlash64;
    for (int i = 1; i <= 5; ++i)
        fiveHosts.push_back("127.0.7." + std::to_string(i));
    for (unsigned i = 1; i <= 80; ++i)
        oneSlash64.push_back(TestV6Address(0x100 + i));

    // Where an attack's sources come from, and why they may be missing.
    enum class Sources { Any, Slash64, Site, Block, LinkLocal };
    std::unique_ptr<pelmr_test::LinkLocalLink> link;
    auto missing = [&](Sources s) -> std::string {
        switch (s) {
        case Sources::Any: return "";
        case Sources::Slash64:
            return PlacesV6Usable(port) ? "" : "no local route for " + std::string(pelmr_test::kTestV6Prefix) + "::/64";
        case Sources::Site:
            return PlacesSiteUsable(port) ? "" : "no local route for " + std::string(pelmr_test::kTestV6Site) + "::/48";
        case Sources::Block:
            return pelmr_test::TestV6BlockUnavailable().empty() && PlacesBlockUsable(port)
                       ? ""
                       : "no local route for " + std::string(pelmr_test::kTestV6Block);
        case Sources::LinkLocal:
            if (!link)
                link = std::make_unique<pelmr_test::LinkLocalLink>(800);
            return link->Unavailable();
        }
        return "";
    };

    struct Attack {
        std::string name;
        Sources sources;
        int delayMs; // the clients' requests after their handshakes
        // Runs until stop; what it says of itself ("" for nothing).
        std::function<std::string(const std::atomic<bool>*)> run;
    };
    std::vector<Attack> all = {
        {"none", Sources::Any, 500, [](const std::atomic<bool>*) { return std::string(); }},
        {"slow readers, 80 connections from 5 IPv4 addresses (a byte every 5 s, reopened every 22 s)", Sources::Any, 0,
         [&](const std::atomic<bool>* stop) {
             SlowReaders(ctx, port, fiveHosts, stop);
             return std::string();
         }},
        {"slow readers, 80 connections from one IPv6 /64 (a byte every 5 s, reopened every 22 s)", Sources::Slash64, 0,
         [&](const std::atomic<bool>* stop) {
             SlowReaders(ctx, port, oneSlash64, stop);
             return std::string();
         }},
    };
    // The floods, each with the clients' requests 0.5 s after their
    // handshakes.
    auto rotatingV4 = [](unsigned n) {
        return "127.8." + std::to_string(n / 250 % 250) + "." + std::to_string(n % 250 + 1);
    };
    auto slash64Source = [](unsigned n) { return TestV6Address(0x1000 + n % 60000); };
    auto oneSite = [](unsigned n) { return pelmr_test::TestV6SiteAddress(n % 60000 + 1); };
    auto manySites = [](unsigned n) { return pelmr_test::TestV6BlockAddress(n * 7919u % (1u << 24)); };
    struct FloodKind {
        const char* sources;
        Sources need;
        int perSecond;
        enum { Silent, OneByte, Handshake } shape;
        std::function<std::string(unsigned)> next; // the n-th source; none for link-local ones
    };
    const FloodKind floods[] = {
        {"rotating IPv4 addresses", Sources::Any, 300, FloodKind::Silent, rotatingV4},
        {"rotating IPv4 addresses", Sources::Any, 300, FloodKind::OneByte, rotatingV4},
        {"rotating IPv4 addresses", Sources::Any, 200, FloodKind::OneByte, rotatingV4},
        {"one IPv6 /64", Sources::Slash64, 300, FloodKind::Silent, slash64Source},
        {"one IPv6 /64", Sources::Slash64, 300, FloodKind::OneByte, slash64Source},
        {"one IPv6 /48, a new /64 each", Sources::Site, 300, FloodKind::Silent, oneSite},
        {"one IPv6 /48, a new /64 each", Sources::Site, 300, FloodKind::OneByte, oneSite},
        {"rotating IPv4 addresses", Sources::Any, 100, FloodKind::Handshake, rotatingV4},
        {"rotating IPv4 addresses", Sources::Any, 150, FloodKind::Handshake, rotatingV4},
        {"rotating IPv4 addresses", Sources::Any, 300, FloodKind::Handshake, rotatingV4},
        {"many /48s of one IPv6 /24", Sources::Block, 150, FloodKind::Handshake, manySites},
        {"many /48s of one IPv6 /24", Sources::Block, 300, FloodKind::Handshake, manySites},
        {"800 link-local addresses of one LAN host", Sources::LinkLocal, 150, FloodKind::Handshake, nullptr},
        {"800 link-local addresses of one LAN host", Sources::LinkLocal, 300, FloodKind::Handshake, nullptr},
    };
    for (const FloodKind& f : floods) {
        const char* shape = f.shape == FloodKind::Silent    ? " silent"
                            : f.shape == FloodKind::OneByte ? " one-byte"
                                                            : " idle-after-handshake";
        std::string name = std::to_string(f.perSecond) + shape + " connections a second from " + f.sources +
                           ", the clients' requests 0.5 s after their handshakes";
        all.push_back({name, f.need, 500, [&, f](const std::atomic<bool>* stop) {
                           if (f.shape != FloodKind::Handshake) {
                               Flood(port, f.perSecond, f.shape == FloodKind::OneByte, f.next, stop);
                               return std::string();
                           }
                           auto start = Clock::now();
                           pelmr_test::HandshakeFlood flood(f.perSecond, [&](unsigned n) {
                               return f.next ? PlacesConnect(f.next(n), port) : link->ConnectFrom(n % 800 + 1, port);
                           });
                           while (!stop->load())
                               std::this_thread::sleep_for(std::chrono::milliseconds(50));
                           flood.Stop();
                           double took = std::chrono::duration<double>(Clock::now() - start).count();
                           char text[160];
                           std::snprintf(text, sizeof(text), "; the flood ended %ld handshakes (%.0f a second)",
                                         flood.Shaken(), double(flood.Shaken()) / took);
                           return std::string(text);
                       }});
    }
    int index = 0;
    for (const Attack& a : all) {
        ++index;
        if (a.name != "none" && a.name.find(only) == std::string::npos)
            continue;
        std::string why = missing(a.sources);
        if (!why.empty()) {
            std::printf("lock-out attack on the places: %s: skipped, %s\n", a.name.c_str(), why.c_str());
            continue;
        }
        std::atomic<bool> stop{false};
        std::string said;
        std::thread attacker([&] { said = a.run(&stop); });
        // The attack settles, then the clients come.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        AttackFigures f = MeasureClients(ctx, daemon, seconds, known, "127." + std::to_string(100 + index), a.delayMs);
        stop = true;
        attacker.join();
        PrintAttack(a.name.c_str(), f, said);
        std::this_thread::sleep_for(std::chrono::seconds(2));
    }
    link.reset();
    daemon.Stop();
    if (std::string("wrong system passwords").find(only) != std::string::npos)
        RunWrongSystemPasswords(root, ctx, seconds);
    SSL_CTX_free(ctx);
}

} // namespace web_bench
