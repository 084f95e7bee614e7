// bench_server status [--clients N] [--seconds S] [--tree DIR]
//
// Logged-in clients polling the server status over TLS: round trip at one
// poll a second, then CPU per reply back to back, at 100 and at 1,000
// commands (with periodic jobs and disk-space monitors); with --tree, at
// 1,000 commands also the round trip while a search of DIR runs; then the
// polls at one a second with the clients spread over the second instead of
// in step. The server end runs in a child process ("status-server",
// status_server.cpp), so that its CPU is its own.
#include "ServerBench.h"

#include "SCA_PelimorInterface.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace server_bench {

namespace {

struct StatusFigures {
    double p50 = 0, p99 = 0, burstP99 = 0, buildMs = 0;
    // At one poll a second: each connection's first poll (its server thread's
    // first reply) apart, and the p99 of the polls after it.
    double firstPollP50 = 0, firstPollMax = 0, laterP99 = 0;
    // CPU per reply back to back: the server process's, the clients'
    // (this process), and the server's CPU a second at rest (its monitors).
    double serverCpuPerReply = 0, clientCpuPerReply = 0, serverIdleCpuMsPerSecond = 0;
    long replies = 0;
    // While a search runs: p99 of the polls, the fewest polls one client
    // took, the search's time, and whether it ended by itself.
    bool loaded = false, searchEnded = false;
    double loadedP99 = 0, searchSeconds = 0;
    long fewestLoadedPolls = 0;
};

// This process's CPU (the clients' threads).
double ProcessCpuMs()
{
    struct rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    return (double(ru.ru_utime.tv_sec) + double(ru.ru_stime.tv_sec)) * 1000.0 +
           (double(ru.ru_utime.tv_usec) + double(ru.ru_stime.tv_usec)) / 1000.0;
}

// The server end in a child process, spoken to over its standard input and
// output, one request line and one answer line at a time.
class StatusServerProcess {
public:
    bool Start(long commands)
    {
        int toChild[2], fromChild[2];
        if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0)
            return false;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(toChild[0], 0);
            dup2(fromChild[1], 1);
            std::string count = std::to_string(commands);
            execl("/proc/self/exe", "bench_server", "status-server", count.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(toChild[0]);
        close(fromChild[1]);
        if (m_pid < 0)
            return false;
        m_out = fdopen(toChild[1], "w");
        m_in = fdopen(fromChild[0], "r");
        std::string ready = Read();
        unsigned port = 0;
        return std::sscanf(ready.c_str(), "ready %u %lf", &port, &m_buildMs) == 2 && (m_port = int(port)) != 0;
    }

    std::string Ask(const std::string& request)
    {
        std::lock_guard<std::mutex> lk(m_lock);
        std::fprintf(m_out, "%s\n", request.c_str());
        std::fflush(m_out);
        return Read();
    }

    // CPU milliseconds the server process has used so far.
    double CpuMs() const { return ReadCounters(m_pid).cpuSeconds * 1000.0; }

    void Stop()
    {
        if (m_pid <= 0)
            return;
        if (m_out) {
            std::fprintf(m_out, "quit\n");
            std::fclose(m_out);
        }
        int status = 0;
        waitpid(m_pid, &status, 0);
        if (m_in)
            std::fclose(m_in);
        m_pid = -1;
    }

    ~StatusServerProcess() { Stop(); }

    int Port() const { return m_port; }
    double BuildMs() const { return m_buildMs; }

private:
    std::string Read()
    {
        char buffer[256];
        if (!m_in || !std::fgets(buffer, sizeof(buffer), m_in))
            return std::string();
        return buffer;
    }

    pid_t m_pid = -1;
    FILE* m_out = nullptr;
    FILE* m_in = nullptr;
    int m_port = 0;
    double m_buildMs = 0;
    std::mutex m_lock;
};

// The client end: clients polling the server of a child process. With a
// tree, a search of it runs between the polls at one a second and those back
// to back. The clients poll in step (all at the same moment of each second),
// or, with spread, each at its own moment: client i at i/clients of the
// second, as clients that connected independently do; a spread run measures
// only the polls at one a second.
StatusFigures RunStatusOnce(long commands, int clients, int seconds, const char* tree, bool spread = false)
{
    StatusFigures out;
    StatusServerProcess server;
    if (!server.Start(commands)) {
        std::fprintf(stderr, "the server process did not start\n");
        return out;
    }
    out.buildMs = server.BuildMs();
    std::vector<std::unique_ptr<SCA_PelimorInterface>> conns;
    SCA_ULONG err = 0;
    for (int i = 0; i < clients; ++i) {
        auto c = std::make_unique<SCA_PelimorInterface>();
        SCA_ULONG st = 0, uid = 0, perm = 0;
        if (!c->Connect("127.0.0.1", SCA_USHORT(server.Port()), 5000, &err) ||
            !c->Login("bench-account", "bench-password", &st, &uid, &perm) || st != 1) {
            std::fprintf(stderr, "client %d cannot log in\n", i);
            return out;
        }
        conns.push_back(std::move(c));
    }
    auto poll = [](SCA_PelimorInterface* c) {
        SCA_ConfigObj *a = nullptr, *b = nullptr, *m = nullptr;
        int ok = c->GetStatusEx(&a, &b, &m);
        delete a;
        delete b;
        delete m;
        return ok;
    };
    // Every client once a second, for the given seconds or until done()
    // holds; the fewest polls one client took.
    Samples firstPolls, laterPolls;
    auto pollEachSecond = [&](const std::function<bool()>& done, Samples* rt) {
        std::mutex lock;
        std::vector<long> counts(conns.size(), 0);
        std::vector<std::thread> threads;
        for (size_t i = 0; i < conns.size(); ++i)
            threads.emplace_back([&, i, client = conns[i].get()] {
                if (spread)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1000 * long(i) / long(conns.size())));
                auto end = Clock::now() + std::chrono::seconds(seconds);
                while (Clock::now() < end && !done()) {
                    auto t0 = Clock::now();
                    poll(client);
                    double ms = Ms(Clock::now() - t0);
                    {
                        std::lock_guard<std::mutex> lk(lock);
                        rt->ms.push_back(ms);
                        (counts[i] == 0 ? firstPolls : laterPolls).ms.push_back(ms);
                        ++counts[i];
                    }
                    std::this_thread::sleep_until(t0 + std::chrono::seconds(1));
                }
            });
        for (auto& t : threads)
            t.join();
        return counts.empty() ? 0L : *std::min_element(counts.begin(), counts.end());
    };
    // Phase 1: every client once a second.
    {
        Samples rt;
        pollEachSecond([] { return false; }, &rt);
        out.p50 = rt.Percentile(0.5);
        out.p99 = rt.Percentile(0.99);
        out.firstPollP50 = firstPolls.Percentile(0.5);
        out.firstPollMax = firstPolls.Max();
        out.laterP99 = laterPolls.Percentile(0.99);
    }
    if (spread) {
        conns.clear();
        server.Stop();
        return out;
    }
    // Phase 1 again while a search of the tree runs. A search still running
    // at the end is stopped, and its task and command go, so that the polls
    // back to back find the server as before.
    if (tree) {
        auto t0 = Clock::now();
        long task = std::atol(server.Ask(std::string("search ") + tree).c_str() + 5);
        if (task < 0) {
            std::fprintf(stderr, "cannot start the search of %s\n", tree);
        } else {
            std::atomic<bool> ended{false}, quit{false};
            std::thread watcher([&] {
                while (!quit && !ended) {
                    if (std::atoi(server.Ask("phase").c_str()) == 2)
                        ended = true;
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
            });
            Samples rt;
            out.fewestLoadedPolls = pollEachSecond([&] { return ended.load(); }, &rt);
            quit = true;
            watcher.join();
            out.searchEnded = ended;
            out.searchSeconds = Ms(Clock::now() - t0) / 1000;
            out.loadedP99 = rt.Percentile(0.99);
            out.loaded = true;
        }
        server.Ask("endsearch");
    }
    // The server at rest for a moment: what its monitors cost a second.
    {
        double cpu0 = server.CpuMs();
        auto t0 = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(3));
        out.serverIdleCpuMsPerSecond = (server.CpuMs() - cpu0) / (Ms(Clock::now() - t0) / 1000);
    }
    // Phase 2: back to back.
    {
        std::mutex lock;
        Samples rt;
        std::atomic<long> replies{0};
        double cpu0 = ProcessCpuMs();
        double serverCpu0 = server.CpuMs();
        std::vector<std::thread> threads;
        for (auto& c : conns)
            threads.emplace_back([&, client = c.get()] {
                auto end = Clock::now() + std::chrono::seconds(seconds);
                while (Clock::now() < end) {
                    auto t0 = Clock::now();
                    if (poll(client))
                        ++replies;
                    double ms = Ms(Clock::now() - t0);
                    std::lock_guard<std::mutex> lk(lock);
                    rt.ms.push_back(ms);
                }
            });
        for (auto& t : threads)
            t.join();
        double serverCpu = server.CpuMs() - serverCpu0;
        double cpu = ProcessCpuMs() - cpu0;
        out.replies = replies.load();
        out.serverCpuPerReply = out.replies ? serverCpu / double(out.replies) : 0;
        out.clientCpuPerReply = out.replies ? cpu / double(out.replies) : 0;
        out.burstP99 = rt.Percentile(0.99);
    }
    conns.clear();
    server.Stop();
    return out;
}

const char* Verdict(bool met)
{
    return met ? "met" : "NOT met";
}

} // namespace

int RunStatus(int clients, int seconds, const char* tree)
{
    // A server process that ended early must not end this one on a write.
    signal(SIGPIPE, SIG_IGN);
    std::printf("load average %.2f (the machine is shared)\n", LoadAverage());
    std::printf("%d clients, %d s a phase; each server also holds 5 periodic jobs and 10 disk-space monitors "
                "polled each second\n",
                clients, seconds);
    StatusFigures small =
        std::getenv("PELMR_BENCH_LARGE_ONLY") ? StatusFigures() : RunStatusOnce(100, clients, seconds, nullptr);
    StatusFigures large = RunStatusOnce(1000, clients, seconds, tree);
    StatusFigures spread = RunStatusOnce(1000, clients, seconds, nullptr, true);
    for (auto* f : {&small, &large}) {
        long commands = f == &small ? 100L : 1000L;
        std::printf("%5ld commands, %d clients polling in step: 1/s p50 %.2f ms p99 %.2f ms (target p99 at most "
                    "20 ms) -> %s\n",
                    commands, clients, f->p50, f->p99, Verdict(f->p99 <= 20));
        std::printf("%5ld commands, %d clients: of these, each connection's first poll p50 %.2f ms max %.2f ms; "
                    "the polls after it p99 %.2f ms\n",
                    commands, clients, f->firstPollP50, f->firstPollMax, f->laterP99);
        std::printf("%5ld commands, %d clients: back to back %ld replies, p99 %.2f ms; building the status lines "
                    "alone %.3f ms; server process CPU per reply %.3f ms (its monitors at rest take %.2f ms of CPU "
                    "a second; target at most 2 ms) -> %s; the clients' CPU per reply %.3f ms\n",
                    commands, clients, f->replies, f->burstP99, f->buildMs, f->serverCpuPerReply,
                    f->serverIdleCpuMsPerSecond, Verdict(f->serverCpuPerReply <= 2), f->clientCpuPerReply);
    }
    if (small.serverCpuPerReply > 0) {
        double ratio = large.serverCpuPerReply / small.serverCpuPerReply;
        std::printf("server CPU per reply at 1,000 / at 100 commands: %.2f (target at most 12) -> %s\n", ratio,
                    Verdict(ratio <= 12));
    }
    std::printf(" 1000 commands, %d clients, each polling at its own moment of the second (client i at i/%d s): "
                "1/s p50 %.2f ms p99 %.2f ms (target p99 at most 20 ms) -> %s; each connection's first poll p50 "
                "%.2f ms max %.2f ms; the polls after it p99 %.2f ms\n",
                clients, clients, spread.p50, spread.p99, Verdict(spread.p99 <= 20), spread.firstPollP50,
                spread.firstPollMax, spread.laterP99);
    std::printf("load average at the end %.2f\n", LoadAverage());
    if (large.loaded) {
        std::string few;
        if (large.fewestLoadedPolls < 5)
            few = (large.searchEnded ? "; the search ended after " : "; only ") +
                  std::to_string(large.fewestLoadedPolls) + " polls per client, too few for a p99";
        double ratio = large.p99 > 0 ? large.loadedP99 / large.p99 : 0;
        std::printf(" 1000 commands, %d clients, 1/s while a search of %s runs (%s after %.0f s): p99 %.2f ms, "
                    "idle p99 %.2f ms, ratio %.2f (target within twice the idle one) -> %s%s\n",
                    clients, tree, large.searchEnded ? "it ended" : "stopped", large.searchSeconds, large.loadedP99,
                    large.p99, ratio, Verdict(large.p99 > 0 && large.loadedP99 <= 2 * large.p99), few.c_str());
    }
    return 0;
}

} // namespace server_bench
