// Control protocol figures, both ends over TLS on 127.0.0.1 (the server in a
// child process, so that the client's memory is its own):
// - a 100,000-file report by GetReport ("GetReportObj") against a Save into
//   an object plus a Load from it without network, time and client peak
//   memory, each the best of three runs;
// - the same report by GetLocalReport (file transfer) against a local Load
//   of the file;
// - 50 logged-in clients each calling "GetCommandStatusEx" 200 times at once.
//
// Usage: bench_protocol [files, default 100000]
#include "BenchProcess.h"
#include "BenchReportShape.h"
#include "SCA_ConfigObj.h"
#include "SCA_DupReport.h"
#include "SCA_NetServerAgent.h"
#include "SCA_NetTransport.h"
#include "SCA_PelimorInterface.h"
#include "SCA_PelimorLogin.h"
#include "SCA_PelimorServer.h"
#include "SCA_PelimorVirtualFactory.h"
#include "SCA_Report.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using bench::Clock;
using bench::ResetPeak;
using bench::Seconds;
using bench::Status;

double Mib(unsigned long long bytes)
{
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

// Answers nothing but what the benchmark asks.
class IdleAgent : public SCA_PelimorVirtual {
public:
#define BENCH_UNUSED(dir, kind, name) (void)name;
// Expands to an override whose body marks its parameters as used and returns 0. Because of the
// override keyword, a signature that no longer matches the base class is a compile error.
#define BENCH_REFUSE(number, name, access, ...)                                                                        \
    SCA_PELIMOR_DECLARE(number, name, access, __VA_ARGS__) override                                                    \
    {                                                                                                                  \
        SCA_PELIMOR_EACH(BENCH_UNUSED, __VA_ARGS__)                                                                    \
        return 0;                                                                                                      \
    }
    SCA_PELIMOR_OPERATIONS(BENCH_REFUSE)
#undef BENCH_REFUSE
#undef BENCH_UNUSED
};

// Adds working bodies on top of the refusals for the operations this benchmark calls. The
// connection and the report are borrowed pointers: the report belongs to Serve and is shared by
// the agents of all connections, so it must outlive them.
class BenchAgent : public IdleAgent {
public:
    BenchAgent(SCA_NetServerAgent* connection, SCA_DupReport* report, const std::string& file)
        : m_connection(connection), m_report(report), m_file(file)
    {
        m_status = 1;
    }
    int IsServerSide() override { return 1; }
    // Its one user holds every right.
    int CheckPermission(SCA_ULONG) override { return 1; }

    // Opens the login data with one key and seals the answer with another, both built from this
    // connection's transport. If the data can't be decrypted it returns 0 and leaves *results
    // untouched.
    int LoginEx2(SCA_ConfigObj* data, SCA_ConfigObj** results) override
    {
        char key[96];
        SCA_NetTransport* t = m_connection->GetTransport();
        SCA_PelimorLogin::BuildKeyText(t, SCA_LOGIN_KEY_DATA, key, sizeof(key));
        if (!data->Decrypt(key, 0, 0))
            return 0;
        // Nothing here deletes this object on success; it passes to the caller through *results.
        auto* r = new SCA_ConfigObj("LoginResults");
        r->AddField("LoginStatus", SCA_ULONG(1), 0);
        r->AddField("ClientUserId", SCA_ULONG(1), 0);
        r->AddField("Permissions", SCA_ULONG(0xFFFFFFFF), 0);
        SCA_PelimorLogin::BuildKeyText(t, SCA_LOGIN_KEY_RESULTS, key, sizeof(key));
        r->Encrypt(key, 0, 0);
        *results = r;
        // Reached only after Decrypt has succeeded, so a refused login leaves both connection
        // flags as they were.
        m_connection->SetLargeRequests(1);
        m_connection->SetAuthenticated(1);
        return 1;
    }
    // Ignores the ids and saves the one shared report into a fresh object per request, so the cost
    // of Save is part of what the client measures. On failure the object is freed here and *obj
    // stays unset; on success the caller receives it.
    int GetReportObj(SCA_ULONG, SCA_ULONG, SCA_ConfigObj** obj) override
    {
        auto* o = new SCA_ConfigObj("ReportObj");
        if (!m_report->Save(o, nullptr)) {
            delete o;
            return 0;
        }
        *obj = o;
        return 1;
    }
    int GetReportFileName(SCA_ULONG, char* name) override
    {
        // The caller's buffer must hold SCA_PATH_SIZE bytes; a longer path would be cut to fit,
        // with its terminator.
        std::snprintf(name, SCA_PATH_SIZE, "%s", m_file.c_str());
        return 1;
    }
    // Echoes the id as lastTask so that a client can tell its own answer from another's: call 7
    // must come back with task 7.
    int GetCommandStatusEx(SCA_ULONG id, SCA_ULONG* status, SCA_ULONG* lastTask, SCA_ULONG* lastReport,
                           SCA_ULONG* dupFiles, SCA_ULONG* errors) override
    {
        *status = 1;
        *lastTask = id;
        *lastReport = 1;
        *dupFiles = 0;
        *errors = 0;
        return 1;
    }

private:
    SCA_NetServerAgent* m_connection;
    SCA_DupReport* m_report;
    std::string m_file;
};

// Owns one agent per connection, keyed by the connection's id. The lock guards the map, not the
// agents: the raw pointers handed out stay valid while other entries come and go, but end with
// DeleteAgent or with a new agent for the same id.
class BenchFactory : public SCA_PelimorVirtualFactory {
public:
    BenchFactory(SCA_DupReport* report, std::string file) : m_report(report), m_file(std::move(file)) {}
    SCA_PelimorVirtual* CreateAgent(SCA_NetServerAgent* c) override
    {
        std::lock_guard<std::mutex> lk(m_lock);
        // Finds or creates the entry, so an id that is used again destroys the earlier agent at
        // the assignment below.
        auto& slot = m_agents[c->GetId()];
        slot = std::make_unique<BenchAgent>(c, m_report, m_file);
        return slot.get();
    }
    SCA_PelimorVirtual* GetAgent(SCA_ULONG id) override
    {
        std::lock_guard<std::mutex> lk(m_lock);
        auto it = m_agents.find(id);
        return it == m_agents.end() ? nullptr : it->second.get();
    }
    int DeleteAgent(SCA_ULONG id) override
    {
        std::lock_guard<std::mutex> lk(m_lock);
        return m_agents.erase(id) ? 1 : 0;
    }
    SCA_ULONG GetLoginMode() override { return 2; }

private:
    SCA_DupReport* m_report;
    std::string m_file;
    std::mutex m_lock;
    std::map<SCA_ULONG, std::unique_ptr<BenchAgent>> m_agents;
};

// The child: serves the report until it is told to stop.
int Serve(SCA_ULONG files, const std::string& dir, int portPipe)
{
    std::size_t nameBytes = 0;
    std::unique_ptr<SCA_DupReport> report(BuildBenchReport(files, &nameBytes));
    std::string file = dir + "/report_000001.bkr";
    SCA_ULONG error = 0;
    // The file has to be complete before the port is sent, since GetReportFileName hands out its
    // path and the parent loads it directly.
    if (!report || !report->Save(file.c_str(), nullptr, &error))
        return 1;
    BenchFactory factory(report.get(), file);
    SCA_PelimorServer server(&factory, 0, &error);
    // Port 0 stands for a server that did not start; the parent treats it like a missing answer.
    SCA_USHORT port = server.GetStatus() ? server.GetPort() : 0;
    if (write(portPipe, &port, sizeof(port)) != sizeof(port) || !port)
        return 1;
    // Keeps the report, factory and server in scope while clients are served. The parent ends the
    // wait with SIGTERM.
    pause();
    return 0;
}

// Runs work in a child process of its own, so that neither the other
// measurements nor the allocator's kept memory colour its figures: the
// seconds it took and its peak memory above where it started.
struct Figures {
    // These fields cross a pipe as raw bytes in Measure, so the struct must stay trivially
    // copyable: no strings or pointers. The defaults describe a failed run.
    double seconds = 0;
    unsigned long long peak = 0;
    int ok = 0;
};
// The forked child works on a copy of the parent's memory, so work can use the parent's report,
// but whatever it changes is lost. Figures is all that comes back.
template <class Work>
Figures Measure(Work work)
{
    int fds[2];
    Figures f;
    if (pipe(fds) != 0)
        return f;
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // Resident size is read first and the peak reset next, so that the later peak covers this
        // work alone. Starting at 300 MiB and peaking at 450 MiB gives 150 MiB.
        unsigned long long before = Status("VmRSS:");
        ResetPeak();
        auto t0 = Clock::now();
        f.ok = work();
        f.seconds = Seconds(t0);
        f.peak = Status("VmHWM:") - before;
        ssize_t n = write(fds[1], &f, sizeof(f));
        // Leaves without running destructors or flushing stdio, which would otherwise print the
        // parent's buffered output a second time.
        _exit(n == sizeof(f) ? 0 : 1);
    }
    // With the parent's write end closed, a child that dies before writing makes the read return 0
    // instead of blocking forever.
    close(fds[1]);
    if (read(fds[0], &f, sizeof(f)) != sizeof(f))
        f = Figures{};
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return f;
}

// The faster run's time and the lower peak; a failed run fails the figure.
Figures Best(const Figures& sofar, const Figures& run, int index)
{
    // The first run is taken whole, because the zeros in a default Figures would win both
    // minimums. Later the two are chosen separately: 2.0 s with 300 MiB and 1.8 s with 320 MiB
    // give 1.8 s and 300 MiB.
    if (index == 0)
        return run;
    Figures f;
    f.ok = sofar.ok && run.ok;
    f.seconds = run.seconds < sofar.seconds ? run.seconds : sofar.seconds;
    f.peak = run.peak < sofar.peak ? run.peak : sofar.peak;
    return f;
}

// Returns null if connecting or logging in fails, or if the status differs from the 1 that
// LoginEx2 reports, so callers must test the result.
std::unique_ptr<SCA_PelimorInterface> LoggedIn(SCA_USHORT port)
{
    auto client = std::make_unique<SCA_PelimorInterface>();
    SCA_ULONG error = 0, status = 0, id = 0, perms = 0;
    if (!client->Connect("127.0.0.1", port, 5000, &error) || !client->Login("bench", "bench", &status, &id, &perms) ||
        status != 1)
        return nullptr;
    return client;
}

} // namespace

int main(int argc, char** argv)
{
    // The heap policy of every program of the system, client and server.
    if (!SCA_InitSystem(SCA_NONE))
        return 1;
    SCA_ULONG files = argc > 1 ? static_cast<SCA_ULONG>(std::strtoul(argv[1], nullptr, 10)) : 100000;
    // A writable array, because mkdtemp replaces the X characters in place.
    char tmpl[] = "/tmp/pelmr-bench-protocol-XXXXXX";
    if (!mkdtemp(tmpl))
        return 1;
    std::string dir = tmpl;
    // Set before the forks so that the server and the measuring children inherit the same
    // directory.
    setenv("PELMR_HOME", dir.c_str(), 1);
    // A write to a closed connection or pipe now returns an error instead of ending the process;
    // forked children inherit this.
    signal(SIGPIPE, SIG_IGN);

    int fds[2];
    if (pipe(fds) != 0)
        return 1;
    pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        _exit(Serve(files, dir, fds[1]));
    }
    close(fds[1]);
    SCA_USHORT port = 0;
    // Blocks until the server has sent its port, so no client tries to connect too early.
    if (read(fds[0], &port, sizeof(port)) != sizeof(port) || !port) {
        std::fprintf(stderr, "the server did not start\n");
        return 1;
    }
    int rc = 0;
    {
        std::size_t nameBytes = 0;
        // The parent's own copy feeds the in-memory baseline and gives the set count that fetched
        // reports are checked against.
        std::unique_ptr<SCA_DupReport> local(BuildBenchReport(files, &nameBytes));
        std::string file = dir + "/report_000001.bkr";

        // Baseline: Save into an object and Load from it, no network. Each
        // figure is the best of three runs, the two kinds taken in turn.
        Figures base, net, firstBase, firstNet;
        for (int run = 0; run < 3; ++run) {
            Figures b = Measure([&] {
                SCA_ConfigObj obj("ReportObj");
                SCA_DupReport copy(nullptr, nullptr, nullptr);
                return local->Save(&obj, nullptr) && copy.Load(&obj, nullptr);
            });
            // Connecting and logging in happen inside the measured work, so their time counts
            // towards the network figure.
            Figures n = Measure([&] {
                auto client = LoggedIn(port);
                SCA_DupReport got(nullptr, nullptr, nullptr);
                return client && client->GetReport(0, 1, &got) && got.GetDupSetCount() == local->GetDupSetCount();
            });
            base = Best(base, b, run);
            net = Best(net, n, run);
            // Kept apart because Best would merge the first run into the later ones.
            if (run == 0) {
                firstBase = b;
                firstNet = n;
            }
        }
        std::printf("report of %u files by GetReport: %.3f s (%s), Save+Load in memory %.3f s (best of 3 each), "
                    "ratio %.2f (at most 2, and at most 3 s)\n",
                    files, net.seconds, net.ok ? "ok" : "FAILED", base.seconds, net.seconds / base.seconds);
        std::printf("  first run (the server's first request): %.3f s against %.3f s, ratio %.2f\n", firstNet.seconds,
                    firstBase.seconds, firstNet.seconds / firstBase.seconds);
        std::printf("  client peak memory %.1f MiB, baseline %.1f MiB, ratio %.2f (at most 1.5)\n", Mib(net.peak),
                    Mib(base.peak), static_cast<double>(net.peak) / static_cast<double>(base.peak));

        // Local load of the file against GetLocalReport, best of three each.
        Figures load, fetched;
        for (int run = 0; run < 3; ++run) {
            Figures l = Measure([&] {
                SCA_DupReport loaded(nullptr, nullptr, nullptr);
                SCA_ULONG error = 0;
                return loaded.Load(file.c_str(), nullptr, 1, &error);
            });
            Figures f = Measure([&] {
                auto client = LoggedIn(port);
                SCA_DupReport got(nullptr, nullptr, nullptr);
                return client && client->GetLocalReport(1, &got) && got.GetDupSetCount() == local->GetDupSetCount();
            });
            load = Best(load, l, run);
            fetched = Best(fetched, f, run);
        }
        std::printf("report by GetLocalReport: %.3f s (%s), local Load %.3f s, ratio %.2f (at most 2, and at "
                    "most 0.5 s)\n",
                    fetched.seconds, fetched.ok ? "ok" : "FAILED", load.seconds, fetched.seconds / load.seconds);
        rc = net.ok && fetched.ok ? 0 : 1;

        // 50 logged-in clients, 200 calls each, all at once.
        std::vector<std::unique_ptr<SCA_PelimorInterface>> clients;
        // Clients log in before the clock starts. One that fails stays in the list as null and
        // counts as 200 failed calls.
        for (int i = 0; i < 50; ++i)
            clients.push_back(LoggedIn(port));
        std::atomic<int> failures{0};
        auto t0 = Clock::now();
        std::vector<std::thread> threads;
        for (auto& c : clients) {
            // The client pointer is copied because c changes with the loop; failures is shared by
            // reference and outlives the threads, which are joined below.
            threads.emplace_back([&failures, raw = c.get()] {
                for (SCA_ULONG i = 0; i < 200; ++i) {
                    SCA_ULONG status, task = 0, report, dup, errors;
                    if (!raw || !raw->GetCommandStatusEx(i, &status, &task, &report, &dup, &errors) || task != i)
                        ++failures;
                }
            });
        }
        for (auto& t : threads)
            t.join();
        // Taken after the last join, so it spans the slowest client. With 50 x 200 = 10,000 calls,
        // 2.5 s would be 4,000 calls/s.
        double callsTime = Seconds(t0);
        std::printf("50 clients x 200 GetCommandStatusEx: %.3f s, %.1f calls/s, %d failed (none may fail)\n", callsTime,
                    10000.0 / callsTime, failures.load());
    }
    // The block above has ended, so the clients are destroyed while the server still runs. Waiting
    // for its exit comes before the directory is removed, so it can't be using files there.
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    std::filesystem::remove_all(dir);
    return rc;
}
