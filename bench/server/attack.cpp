// bench_server attack [--sockets N] [--files N]
//
// Hostile clients: the program's peak memory for one request of N bytes (a
// large value, entries of five bytes, a real report of N files) against its
// size; the time a login takes alone and while N silent sockets of another
// loopback address are open (500 and 100,000 by default).
#include "ServerBench.h"

#include "BenchReportShape.h"
#include "SCA_ConfigCodec.h"
#include "SCA_DupReport.h"
#include "SCA_NetLink.h"
#include "SCA_NetMessage.h"
#include "SCA_NetTransport.h"
#include "SCA_PelimorInterface.h"
#include "SPP_Product.h"

#include <arpa/inet.h>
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

long long ProcBytes(pid_t pid, const char* key)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string k;
    while (in >> k) {
        if (k == key) {
            long long kb = 0;
            in >> kb;
            return kb * 1024;
        }
        std::getline(in, k);
    }
    return -1;
}

std::unique_ptr<SCA_PelimorInterface> AttackLogIn(int port, const fs::path& clientHome, double* ms = nullptr)
{
    setenv("PELMR_HOME", clientHome.c_str(), 1);
    auto t0 = Clock::now();
    auto client = std::make_unique<SCA_PelimorInterface>();
    SCA_ULONG error = 0, status = 0, userId = 0, permissions = 0;
    if (!client->Connect("127.0.0.1", static_cast<SCA_USHORT>(port), 30000, &error) ||
        !client->Login(SPP_BUILTIN_USER_NAME, SPP_BUILTIN_PASSWORD, &status, &userId, &permissions) || status != 1)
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
    long long before = ProcBytes(pid, "VmRSS:");
    std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5";
    SCA_ULONG code = 0;
    SCA_NetFrame reply;
    *answered = link->WriteFrame(SCA_NET_MESSAGE, 1, wire.data(), wire.size(), 60000, &code) &&
                link->ReadFrame(&reply, 120000, 60000, 1ull << 30, &code);
    return ProcBytes(pid, "VmHWM:") - before;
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

} // namespace

int RunAttack(int sockets, long files)
{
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
            std::printf("  a report of %ld files takes %.1f MiB on the wire (%.0f bytes a file)\n", files,
                        static_cast<double>(bytes) / (1 << 20), static_cast<double>(bytes) / files);
            auto client = AttackLogIn(port, clientHome);
            long long before = ProcBytes(pid, "VmRSS:");
            std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5";
            SCA_ULONG status = 0, id = 0;
            bool answered = client && client->AddReportObj(0, &obj, &status, &id);
            long long peak = ProcBytes(pid, "VmHWM:") - before;
            std::printf("  %-34s %12zu %12lld %7.2f %s\n", ("AddReportObj, " + std::to_string(files) + " files").c_str(),
                        bytes, peak, static_cast<double>(peak) / static_cast<double>(bytes),
                        answered ? (status == 1 ? "yes, added" : "yes, not added") : "no");
        }
    }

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
    return 0;
}

} // namespace server_bench
