// bench_server attack [--sockets N] [--files N] [--flood-seconds N] [--report-mib N]
//                     [--floods-only 1] [--shapes TEXT]
//
// Hostile clients: the program's peak memory for one request of N bytes (a
// large value, entries of five bytes, a real report of N files) against its
// size; the peak and the memory still held after the largest request of the
// densest entries each kind of user may send (before login, logged in
// without the right to add reports, with it: the last --report-mib MiB,
// the frame limit by default); the time a login takes alone and while N
// silent sockets of another loopback address are open (500 and 100,000 by
// default); and the rate at which a client that logs in, asks and leaves is
// served while six other addresses keep every place before login taken with
// greeted, silent connections opened again as soon as they are closed
// (--flood-seconds, 10 by default); then, for as long each and at least 20
// tries, the share of a legitimate client's tries served under floods of
// new connections (silent, one byte each, greeted), under an insider's
// greeted connections from many addresses, places held by logins, the largest requests of
// the densest entries and requests of one long name over many children
// before and after login, with the server's peak memory under each
// (attack_places.cpp; --floods-only 1 runs the new-connection floods alone,
// --shapes TEXT only those whose description holds TEXT); then password guessing from many hosts and made-up
// user names by the thousand (attack_logins.cpp), --flood-seconds for each
// kind of host.
#include "BenchMemory.h"
#include "ServerBench.h"

#include "BenchReportShape.h"
#include "SCA_ConfigCodec.h"
#include "SCA_DupReport.h"
#include "SCA_NetLimits.h"
#include "SCA_NetLink.h"
#include "SCA_NetMessage.h"
#include "SCA_NetTransport.h"
#include "SCA_PelimorInterface.h"
#include "SCA_PelimorOperation.h"
#include "SPP_Product.h"

#include <openssl/ssl.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace server_bench {

namespace {

std::unique_ptr<SCA_PelimorInterface> AttackLogIn(int port, const fs::path& clientHome, double* ms = nullptr,
                                                  const char* user = SPP_BUILTIN_USER_NAME,
                                                  const char* password = SPP_BUILTIN_PASSWORD)
{
    setenv("PELMR_HOME", clientHome.c_str(), 1);
    auto t0 = Clock::now();
    auto client = std::make_unique<SCA_PelimorInterface>();
    SCA_ULONG error = 0, status = 0, userId = 0, permissions = 0;
    if (!client->Connect("127.0.0.1", static_cast<SCA_USHORT>(port), 30000, &error) ||
        (user && (!client->Login(user, password, &status, &userId, &permissions) || status != 1)))
        return nullptr;
    if (ms)
        *ms = Ms(Clock::now() - t0);
    return client;
}

// Sends one request's wire form on a new logged-in connection and waits for
// the answer or the end of the connection; the server's peak resident size
// over that time above what it held before, -1 on a failure.
long long RequestPeak(pid_t pid, int port, const fs::path& clientHome, const std::string& wire, bool* answered)
{
    auto client = AttackLogIn(port, clientHome);
    if (!client)
        return -1;
    SCA_NetLink* link = client->GetNetTransport()->GetLink();
    long long before = BenchStatusBytes(pid, "VmRSS");
    std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5";
    SCA_ULONG code = 0;
    SCA_NetFrame reply;
    *answered = link->WriteFrame(SCA_NET_MESSAGE, 1, wire.data(), wire.size(), 60000, &code) &&
                link->ReadFrame(&reply, 120000, 60000, 1ull << 30, &code);
    return BenchStatusBytes(pid, "VmHWM") - before;
}

std::string RequestWire(const char* name, const std::string& tree)
{
    SCA_NetMessage m;
    m.Init(name);
    std::string wire;
    m.Encode(&wire);
    wire.resize(wire.size() - 4);
    return wire + tree;
}

void PutLe32(std::string* out, std::size_t v)
{
    for (int i = 0; i < 4; ++i)
        out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A request of at most `bytes` on the wire made of the densest entries a
// server takes (sixteen bytes each).
std::string DenseRequest(const char* name, std::size_t bytes)
{
    std::string tree;
    std::size_t count = (bytes - 64) / 16;
    PutLe32(&tree, count);
    for (std::size_t i = 0; i < count; ++i) {
        tree.push_back(0);
        PutLe32(&tree, 11);
        tree += "EntryOf16By";
    }
    return RequestWire(name, tree);
}

// Connections from other loopback addresses that greet and stay silent,
// `perAddress` from each, each opened again as soon as the server closes it.
class Flood {
public:
    Flood(int port, int addresses, int perAddress) : m_port(port), m_perAddress(perAddress)
    {
        m_ctx = SSL_CTX_new(TLS_client_method());
        SSL_CTX_set_verify(m_ctx, SSL_VERIFY_NONE, nullptr);
        for (int i = 0; i < addresses; ++i)
            m_threads.emplace_back([this, i] { Run("127.0.0." + std::to_string(i + 2)); });
    }
    ~Flood()
    {
        m_stop = true;
        for (std::thread& t : m_threads)
            t.join();
        SSL_CTX_free(m_ctx);
    }
    long Greeted() const { return m_greeted.load(); }

private:
    void Run(const std::string& from)
    {
        std::vector<std::pair<int, SSL*>> held;
        while (!m_stop) {
            while (static_cast<int>(held.size()) < m_perAddress && !m_stop) {
                int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                timeval tv{2, 0};
                setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
                setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
                sockaddr_in a{};
                a.sin_family = AF_INET;
                inet_pton(AF_INET, from.c_str(), &a.sin_addr);
                SSL* ssl = nullptr;
                if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0) {
                    a.sin_port = htons(static_cast<uint16_t>(m_port));
                    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
                    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0) {
                        ssl = SSL_new(m_ctx);
                        SSL_set_fd(ssl, fd);
                        unsigned char hello[SCA_NET_HEADER_SIZE + 16] = {};
                        SCA_NetPutFrameHeader(hello, SCA_NET_HELLO, 0, 16);
                        hello[SCA_NET_HEADER_SIZE] = 1;
                        hello[SCA_NET_HEADER_SIZE + 8] = 1;
                        if (SSL_connect(ssl) != 1 ||
                            SSL_write(ssl, hello, sizeof(hello)) != static_cast<int>(sizeof(hello))) {
                            SSL_free(ssl);
                            ssl = nullptr;
                        }
                    }
                }
                if (!ssl) {
                    close(fd);
                    break;
                }
                ++m_greeted;
                held.emplace_back(fd, ssl);
            }
            std::vector<pollfd> p;
            for (const auto& h : held)
                p.push_back({h.first, POLLIN, 0});
            if (poll(p.data(), p.size(), 20) <= 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            for (std::size_t i = p.size(); i-- > 0;) {
                if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                char buf[4096];
                int n = SSL_read(held[i].second, buf, sizeof(buf));
                if (n <= 0 && SSL_get_error(held[i].second, n) != SSL_ERROR_WANT_READ) {
                    SSL_free(held[i].second);
                    close(held[i].first);
                    held.erase(held.begin() + static_cast<long>(i));
                }
            }
        }
        for (const auto& h : held) {
            SSL_free(h.second);
            close(h.first);
        }
    }

    int m_port;
    int m_perAddress;
    SSL_CTX* m_ctx = nullptr;
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_greeted{0};
    std::vector<std::thread> m_threads;
};

} // namespace

int RunAttack(int sockets, long files, int floodSeconds, int reportMiB, bool floodsOnly, const std::string& shapes)
{
    // The hostile clients write to sockets the server may have closed; the
    // figures are read as they come.
    std::signal(SIGPIPE, SIG_IGN);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    fs::path home = MakeTempRoot("/tmp/pelmr-bench-attack-");
    if (home.empty())
        return 1;
    int port = FreePort();
    pid_t pid = StartServer(home, port);
    fs::path clientHome = home / "client";
    FirstContact first = WaitForFirstContact(Clock::now(), port, clientHome);
    if (first.loginMs < 0) {
        std::fprintf(stderr, "the server did not take a login\n");
        StopServerProcess(pid);
        return 1;
    }
    if (floodsOnly) {
        RunFloodAttacks(pid, port, clientHome, floodSeconds, shapes);
        StopServerProcess(pid);
        std::error_code ec;
        fs::remove_all(home, ec);
        return 0;
    }
    std::printf("Server peak memory for one request (above its resident size before it):\n");
    std::printf("  %-34s %12s %12s %7s %s\n", "request", "bytes", "peak", "ratio", "answered");
    auto show = [&](const char* what, const std::string& wire) {
        bool answered = false;
        long long peak = RequestPeak(pid, port, clientHome, wire, &answered);
        std::printf("  %-34s %12zu %12lld %7.2f %s\n", what, wire.size(), peak,
                    static_cast<double>(peak) / static_cast<double>(wire.size()), answered ? "yes" : "no (closed)");
    };
    for (std::size_t mib : {1, 16, 64}) {
        std::string tree;
        PutLe32(&tree, 1);
        tree.push_back(1);
        PutLe32(&tree, 4);
        tree += "Blob";
        PutLe32(&tree, mib << 20);
        tree += std::string(mib << 20, 'v');
        show((std::to_string(mib) + " MiB value").c_str(), RequestWire("GetCommandCount", tree));
    }
    for (std::size_t mib : {1, 16}) {
        std::size_t count = (mib << 20) / 5;
        std::string tree;
        PutLe32(&tree, count);
        for (std::size_t i = 0; i < count; ++i) {
            tree.push_back(0);
            PutLe32(&tree, 0);
        }
        show((std::to_string(mib) + " MiB of 5-byte entries").c_str(), RequestWire("GetCommandCount", tree));
    }
    {
        // The densest tree the server takes: one entry per 16 bytes.
        std::size_t count = (16u << 20) / 16;
        std::string tree;
        PutLe32(&tree, count);
        for (std::size_t i = 0; i < count; ++i) {
            tree.push_back(0);
            PutLe32(&tree, 11);
            tree += "EntryOf16By";
        }
        show("16 MiB of 16-byte entries", RequestWire("GetCommandCount", tree));
    }
    {
        std::size_t nameBytes = 0;
        std::unique_ptr<SCA_DupReport> report(BuildBenchReport(static_cast<SCA_ULONG>(files), &nameBytes));
        SCA_ConfigObj obj("ReportObj");
        if (report && report->Save(&obj, nullptr)) {
            std::size_t bytes = SCA_EncodedConfigSize(&obj);
            std::string tree;
            SCA_EncodeConfigObj(&obj, &tree);
            std::size_t held = SCA_DecodedConfigBytes(tree.data(), tree.size(), 64);
            std::printf("  a report of %ld files takes %.1f MiB on the wire (%.0f bytes a file), %.1f MiB decoded\n",
                        files, static_cast<double>(bytes) / (1 << 20), static_cast<double>(bytes) / files,
                        static_cast<double>(held) / (1 << 20));
            auto client = AttackLogIn(port, clientHome);
            long long before = BenchStatusBytes(pid, "VmRSS");
            std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5";
            SCA_ULONG status = 0, id = 0;
            bool answered = client && client->AddReportObj(0, &obj, &status, &id);
            long long peak = BenchStatusBytes(pid, "VmHWM") - before;
            std::printf("  %-34s %12zu %12lld %7.2f %s\n",
                        ("AddReportObj, " + std::to_string(files) + " files").c_str(), bytes, peak,
                        static_cast<double>(peak) / static_cast<double>(bytes),
                        answered ? (status == 1 ? "yes, added" : "yes, not added") : "no");
        }
    }

    // The largest request of the densest entries each kind of user may send:
    // the server's peak over it and what it still holds once it answered.
    {
        const SCA_NetLimits limits = SCA_GetNetLimits();
        auto admin = AttackLogIn(port, clientHome);
        SCA_ULONG id = 0;
        if (!admin || !admin->AddUser("viewer", "Viewer-Pw-1", SCA_PERM_VIEW_REPORTS, &id))
            std::printf("  cannot add a user without the right to add reports\n");
        admin.reset();
        std::printf(
            "Largest request of each kind of user (entries of 16 bytes), server memory above its size before:\n");
        std::printf("  %-34s %12s %12s %12s %s\n", "sender", "bytes", "peak", "held after", "answered");
        struct Kind {
            const char* what;
            const char* user;
            const char* password;
            SCA_UINT64 bytes;
        };
        SCA_UINT64 reportBytes = reportMiB > 0 ? static_cast<SCA_UINT64>(reportMiB) << 20 : limits.requestFrameBytes;
        for (const Kind& k : {Kind{"before login", nullptr, nullptr, limits.preLoginFrameBytes},
                              Kind{"user without the report right", "viewer", "Viewer-Pw-1", limits.userFrameBytes},
                              Kind{"user with the report right", SPP_BUILTIN_USER_NAME, SPP_BUILTIN_PASSWORD,
                                   std::min(reportBytes, limits.requestFrameBytes)}}) {
            auto client = AttackLogIn(port, clientHome, nullptr, k.user, k.password);
            if (!client) {
                std::printf("  %-34s cannot connect\n", k.what);
                continue;
            }
            std::string wire =
                DenseRequest(k.user ? "GetCommandCount" : "GetStatus", static_cast<std::size_t>(k.bytes));
            SCA_NetLink* link = client->GetNetTransport()->GetLink();
            long long before = BenchStatusBytes(pid, "VmRSS");
            std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5";
            SCA_ULONG code = 0;
            SCA_NetFrame reply;
            bool answered = link->WriteFrame(SCA_NET_MESSAGE, 1, wire.data(), wire.size(), 60000, &code) &&
                            link->ReadFrame(&reply, 120000, 60000, 1ull << 30, &code);
            long long peak = BenchStatusBytes(pid, "VmHWM") - before;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            long long held = BenchStatusBytes(pid, "VmRSS") - before;
            std::printf("  %-34s %12zu %12lld %12lld %s\n", k.what, wire.size(), peak, held,
                        answered ? "yes" : "no (closed)");
        }
    }

    // A client that logs in, asks and leaves, over and over, while six other
    // addresses keep every place before login taken.
    {
        std::printf("Service of one client while 6 addresses hold 8 greeted, silent connections each (%d s):\n",
                    floodSeconds);
        Flood flood(port, 6, 8);
        auto start = Clock::now();
        while (flood.Greeted() < 48 && Clock::now() - start < std::chrono::seconds(30))
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::vector<double> ms;
        int failed = 0;
        auto t0 = Clock::now();
        while (Clock::now() - t0 < std::chrono::seconds(floodSeconds)) {
            double t = 0;
            auto client = AttackLogIn(port, clientHome, &t);
            SCA_ULONG count = 0;
            if (client && client->GetCommandCount(&count))
                ms.push_back(t);
            else
                ++failed;
        }
        double seconds = Ms(Clock::now() - t0) / 1000.0;
        std::sort(ms.begin(), ms.end());
        std::printf("  served %zu of %zu (%.1f a second); %ld flood connections greeted", ms.size(),
                    ms.size() + static_cast<std::size_t>(failed), static_cast<double>(ms.size()) / seconds,
                    flood.Greeted());
        if (!ms.empty())
            std::printf("; login median %.1f ms, max %.1f ms", ms[ms.size() / 2], ms.back());
        std::printf("\n");
    }

    RunPlaceAttacks(pid, port, clientHome, floodSeconds);

    // Logins alone, then with the silent sockets open.
    auto logins = [&](const char* what) {
        std::vector<double> ms;
        int failed = 0;
        for (int i = 0; i < 10; ++i) {
            double t = 0;
            if (AttackLogIn(port, clientHome, &t))
                ms.push_back(t);
            else
                ++failed;
        }
        std::sort(ms.begin(), ms.end());
        if (ms.empty())
            std::printf("  %-40s every login failed\n", what);
        else
            std::printf("  %-40s min %.1f ms, median %.1f ms, max %.1f ms, %d of 10 failed\n", what, ms.front(),
                        ms[ms.size() / 2], ms.back(), failed);
    };
    std::printf("Login (connect, TLS, login) from 127.0.0.1:\n");
    logins("alone");
    rlimit lim{};
    getrlimit(RLIMIT_NOFILE, &lim);
    lim.rlim_cur = lim.rlim_max;
    setrlimit(RLIMIT_NOFILE, &lim);
    std::vector<int> fds;
    for (int i = 0; i < sockets; ++i) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            break;
        fds.push_back(fd);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, "127.0.0.2", &a.sin_addr);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        a.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    }
    // Half of them begin a TLS record and stop.
    static const unsigned char kRecordStart[] = {0x16, 0x03, 0x01, 0x02, 0x00};
    for (std::size_t i = 1; i < fds.size(); i += 2) {
        pollfd p{fds[i], POLLOUT, 0};
        if (poll(&p, 1, 1000) == 1 && (p.revents & POLLOUT))
            (void)!send(fds[i], kRecordStart, sizeof(kRecordStart), MSG_NOSIGNAL);
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    logins((std::to_string(fds.size()) + " silent sockets of 127.0.0.2 open").c_str());
    for (int fd : fds)
        close(fd);
    StopServerProcess(pid);
    std::error_code ec;
    fs::remove_all(home, ec);
    RunLoginGuessing(floodSeconds);
    return 0;
}

} // namespace server_bench
