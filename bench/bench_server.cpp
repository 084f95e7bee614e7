// Server task manager benchmark.
//
//   bench_server report [--files N] [--tree DIR]
//                                          how the task manager answers while
//                                          the finish of a large search runs,
//                                          against the bare save of its report
//                                          (with --tree, the tree is written
//                                          there once and kept for later runs)
//   bench_server memory TREE [--runs N]    resident size of the idle server
//                                          before and after searches of TREE
//   bench_server start [--runs N]          the pelmrs program from exec to its
//                                          first TLS connection (and login,
//                                          where the server answers it): a
//                                          first start, and one over 1,000
//                                          commands and 1,000 indexed reports
//   bench_server stop [TREE]               SIGTERM to exit of the idle
//                                          program; the controller's stop
//                                          while a search of TREE runs
//   bench_server restart [--runs N]        a restart request until the port
//                                          answers TLS again
//   bench_server attack [--sockets N] [--files N]
//                                          the program's peak memory for
//                                          one request of N bytes (a large
//                                          value, entries of five bytes, a
//                                          real report of N files) against
//                                          its size; the time a login takes
//                                          alone and while N silent sockets
//                                          of another loopback address are
//                                          open (500 and 100,000 by default)
//   bench_server idle [--seconds N]        CPU and wakeups of the idle
//                                          program (60 s by default)
//   bench_server status [--clients N] [--seconds S] [--tree DIR]
//                                          logged-in clients polling the
//                                          server status over TLS: round trip
//                                          at one poll a second, then CPU per
//                                          reply back to back, at 100 and at
//                                          1,000 commands (with periodic jobs
//                                          and disk-space monitors); with
//                                          --tree, at 1,000 commands also the
//                                          round trip while a search of DIR
//                                          runs; then the polls at one a
//                                          second with the clients spread
//                                          over the second instead of in
//                                          step; the server end runs in a
//                                          child process ("status-server"),
//                                          so that its CPU is its own
//   bench_server mail [--runs N]           the notification thread against a
//                                          mail server that accepts and never
//                                          answers: how long 64 alerts take to
//                                          queue and the 65th to be refused,
//                                          and a search's time with error mail
//                                          on and off (run as root it drops to
//                                          uid 65534, so that a file can be
//                                          unreadable)
//   bench_server monitors [--seconds N]    CPU of 100 disk-space monitors
//                                          polled each second (target at
//                                          most 1 % of a core)
//
// Both run the real controller parts (configurations, report store, task
// manager) in a temporary data root. The machine is shared: the figures are
// printed with the load average they were taken under.
#include "AllocCounter.h"
#include "BenchReportShape.h"
#include "SCA_DupActionsCtrl.h"
#include "SCA_DupCommand.h"
#include "SCA_ConfigCodec.h"
#include "SCA_DupReport.h"
#include "SCA_NetLink.h"
#include "SCA_NetMessage.h"
#include "SCA_NetTransport.h"
#include "SCA_NetServerAgent.h"
#include "SCA_PelimorAgent.h"
#include "SCA_PelimorCtrl.h"
#include "SCA_PelimorFact.h"
#include "SCA_PelimorInterface.h"
#include "SCA_PelimorServer.h"
#include "SCA_PeriodicJobs.h"
#include "SCA_ProcessLog.h"
#include "SCA_Report.h"
#include "SPP_Product.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <poll.h>
#include <fstream>
#include <iostream>
#include <functional>
#include <future>
#include <grp.h>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Converts to a floating-point count of milliseconds, so nothing is cut off: 1,500 microseconds
// give 1.5.
double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Returns the first field of /proc/loadavg, the average over one minute. The value stays 0 when
// the file cannot be read, so a printed 0.0 can also mean that there was no figure.
double LoadAverage()
{
    double load = 0;
    std::ifstream in("/proc/loadavg");
    in >> load;
    return load;
}

// Measures the calling process itself, which is the server here, because the memory benchmark runs
// the controller parts in its own process. The second field of statm is the resident set in pages,
// and the first is read only to step over it.
double ResidentMb()
{
    long pages = 0, resident = 0;
    std::ifstream in("/proc/self/statm");
    in >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A set of measured times with no lock of its own. Threads that share one must hold a lock while
// they add to it, and the figures are taken once those threads have been joined. Percentile sorts
// the vector in place, so the order in which the times were taken is lost after the first call.
struct Samples {
    std::vector<double> ms;
    double Percentile(double p)
    {
        if (ms.empty())
            return 0;
        std::sort(ms.begin(), ms.end());
        // Picks the nearest rank without interpolating. With 10 samples the median is index 0.5 *
        // 9 + 0.5 = 5, the sixth smallest; with 200 samples the p99 is index 197. The min keeps
        // the index in range for p up to 1.
        size_t i = std::min(ms.size() - 1, size_t(p * double(ms.size() - 1) + 0.5));
        return ms[i];
    }
    // An empty set gives 0, as Percentile does, so the reports also print the number of samples
    // where it can be 0.
    double Max() { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

// The controller parts inside this process, without the network end. The pointer has no destructor
// behind it: a function that calls Open deletes ctrl itself, while RunStop only borrows a
// controller that belongs to an InProcessServer by setting ctrl directly. In that second use home
// stays empty and Open must not be called.
struct Server {
    fs::path home;
    SCA_PelimorCtrl* ctrl = nullptr;

    // Builds the parts in the order in which they depend on each other. PELMR_HOME is set before
    // the controller exists, so that its configuration lies in the temporary root and not in the
    // data of an installed server. The variable holds for the whole process from then on.
    bool Open(const fs::path& root)
    {
        home = root / "home";
        fs::create_directories(home);
        setenv("PELMR_HOME", home.c_str(), 1);
        ctrl = new SCA_PelimorCtrl();
        SCA_ULONG err = 0;
        // The chain stops at the first failure: the user configuration is initialized from the
        // program configuration, which must therefore be ready, and its defaults come last.
        if (!ctrl->GetConfig()->Init("pelmr", &err) || !ctrl->GetUserConfig()->Init(ctrl->GetConfig(), nullptr) ||
            !ctrl->GetUserConfig()->InitDefConfig(ctrl->GetConfig()))
            return false;
        // Reports go below the same root, so removing the root at the end of a benchmark takes
        // them along.
        ctrl->GetUserConfig()->SetReportsDirectory((home / "reports").c_str());
        return ctrl->GetReportManager()->Init() && ctrl->GetTaskManager()->StartProcess();
    }

    // Adds a command that searches one directory and returns its id, or SCA_NONE if the list did
    // not set one. The same number limits the sets of the search and the sets for display, so
    // callers pass one large enough that the limit does not cut the work they want to measure.
    SCA_ULONG AddCommand(const fs::path& dir, SCA_ULONG maxSets)
    {
        SCA_DupCommand command(ctrl->GetUserConfig());
        command.SetName("bench");
        command.AddInputDir(dir.c_str());
        command.SetMaxDupFileSet(maxSets);
        command.SetMaxDisplaySet(maxSets);
        SCA_ULONG id = SCA_NONE;
        // The command is filled in before the lock is taken, so the configuration lock covers only
        // the change to the list that the server's threads share.
        SCA_MutexLock cfg(ctrl->GetConfigLock());
        ctrl->GetUserConfig()->GetCommandList()->AddCommand(&command, &id);
        return id;
    }

    // Starts a search and waits up to 60 seconds for the task manager to answer with the id of the
    // task. The answer says that the task exists, not that it has ended; callers poll Phase for
    // that. A refusal and a timeout both give SCA_NONE.
    SCA_ULONG Start(SCA_ULONG commandId)
    {
        SCA_DupTaskDataRef data;
        SCA_DupTaskManager* tm = ctrl->GetTaskManager();
        tm->GetAgentTaskData(1, &data);
        data->SetStartMode(1);
        if (!tm->StartScanTask(commandId, data) || !data->WaitForAnswer(60000))
            return SCA_NONE;
        return data->GetTaskId();
    }

    // 0 running, 1 finishing, 2 done.
    int Phase(SCA_ULONG taskId)
    {
        // The value that stands when the visitor is not called, so a task that cannot be visited
        // counts as done and the loops waiting for phase 2 come to an end.
        int phase = 2;
        ctrl->GetTaskManager()->VisitTask(taskId, [&](const SCA_DupTask* t) {
            // Finishing is asked first, so a task that is still active while it finishes reads as
            // 1 and not as 0.
            phase = t->IsFinishing() ? 1 : (t->IsActive() ? 0 : 2);
        });
        return phase;
    }
};

// Writes files / 2 pairs of equal files, 500 pairs to a directory, and returns 0 when a file
// cannot be created. Pair 1234 becomes 2/1234a and 2/1234b. An odd number is rounded down: 4,001
// files give 2,000 pairs.
int MakePairs(const fs::path& tree, long files)
{
    long pairs = files / 2;
    char content[96];
    for (long i = 0; i < pairs; ++i) {
        fs::path dir = tree / std::to_string(i / 500);
        // The pairs come in ascending order, so the first pair of each 500 finds its directory
        // missing and makes it for the rest.
        if (i % 500 == 0)
            fs::create_directories(dir);
        // The number makes each pair differ from the others, and the dots vary the size, so that
        // the files do not all have one length. Pair 45 gets 5 dots after "pair 45 ", 13 bytes in
        // all. The longest text stays well below the 96 bytes of the buffer.
        int n = std::snprintf(content, sizeof(content), "pair %ld %.*s", i, int(i % 40), "........................................");
        for (int copy = 0; copy < 2; ++copy) {
            std::string name = (dir / (std::to_string(i) + (copy ? "b" : "a"))).string();
            FILE* f = std::fopen(name.c_str(), "wb");
            if (!f)
                return 0;
            std::fwrite(content, 1, size_t(n), f);
            std::fclose(f);
        }
    }
    return 1;
}

// Runs one large search while two threads keep asking the task manager questions, and keeps the
// answer times that fall into the finish. Then it loads the saved report and saves it again alone,
// which gives the measure for the length of the finish. A missed target is only printed; the
// return value is 1 when the benchmark could not be carried out.
int RunReport(long files, const char* keptTree)
{
    char tmpl[] = "/tmp/bench-server-XXXXXX";
    if (!mkdtemp(tmpl))
        return 1;
    fs::path root = tmpl;
    // A kept tree lies where the caller names it and not below root, so the removal of root at the
    // end leaves it for the next run.
    fs::path tree = keptTree ? fs::path(keptTree) : root / "tree";
    std::printf("bench_server report: %ld files in %ld duplicate pairs under %s\n", files, files / 2, tree.c_str());
    // A kept tree gets its mark (beside it, so that the search does not see
    // it) once it is written whole; a directory without the mark is never
    // written into.
    fs::path mark = tree.string() + ".written-" + std::to_string(files);
    // The mark carries the number of files. A tree /data/t written with 1,000 files has
    // /data/t.written-1000, so a later run with 2,000 files finds the directory without its own
    // mark and stops instead of measuring the wrong tree.
    if (!keptTree || !fs::exists(mark)) {
        if (keptTree && fs::exists(tree)) {
            std::printf("%s exists without %s: name a new directory\n", tree.c_str(), mark.c_str());
            return 1;
        }
        auto t0 = Clock::now();
        // The order of the tests matters: the mark is created only after MakePairs has succeeded.
        // A run broken off halfway leaves a directory without a mark, which later runs refuse.
        if (!MakePairs(tree, files) || (keptTree && !std::ofstream(mark))) {
            std::printf("cannot write the tree\n");
            return 1;
        }
        std::printf("tree written in %.1f s\n", Ms(Clock::now() - t0) / 1000);
    } else {
        std::printf("tree kept from an earlier run\n");
    }

    Server server;
    if (!server.Open(root)) {
        std::printf("cannot start the server parts\n");
        return 1;
    }
    SCA_DupTaskManager* tm = server.ctrl->GetTaskManager();
    // The tree holds at most files / 2 sets, so a limit of files never cuts the result: 1,000,000
    // files make 500,000 pairs.
    SCA_ULONG cmd = server.AddCommand(tree, SCA_ULONG(files));
    auto searchStart = Clock::now();
    SCA_ULONG taskId = server.Start(cmd);
    if (taskId == SCA_NONE) {
        std::printf("cannot start the search\n");
        return 1;
    }

    // What the main loop has seen of the task, written there and read by the two threads: 0 before
    // the finish, 1 during it, 2 after it. It only moves forward.
    std::atomic<int> phase{0};
    std::atomic<bool> quit{false};
    // Each set is filled by one thread alone, requests by requester and status by poller, and read
    // here after both are joined, which is why neither needs a lock.
    Samples requests, status;
    // Asks for the results of the task about every 20 ms, as a client would. The phase is read
    // before and after each request, and the time counts only if both readings are 1, so a request
    // that overlaps the start or the end of the finish is left out.
    std::thread requester([&] {
        while (!quit) {
            int before = phase.load();
            SCA_DupTaskDataRef data;
            tm->GetAgentTaskData(2, &data);
            data->SetOutput(new SCA_ConfigObj("DupResults"));
            auto t = Clock::now();
            // A request the task manager turns down at once counts with the time of the refusal.
            // The wait of 10 seconds is twice the target of 5, so an answer that comes too late
            // still shows up as a missed target.
            if (tm->GetTaskResults(taskId, data))
                data->WaitForAnswer(10000);
            double ms = Ms(Clock::now() - t);
            if (before == 1 && phase.load() == 1)
                requests.ms.push_back(ms);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    std::thread poller([&] {
        while (!quit) {
            int before = phase.load();
            auto t = Clock::now();
            // What the status of the server reads: counts and every task.
            SCA_ULONG states = 0;
            // The sum has no meaning of its own; it makes the visitor read something from each
            // task, as a status reply does.
            tm->VisitTasks([&](const SCA_DupTask* task) { states += task->GetState(); });
            states += tm->GetRunningTasks() + tm->GetPendingTasks() + tm->GetCompletedTasks();
            double ms = Ms(Clock::now() - t);
            if (before == 1 && phase.load() == 1)
                status.ms.push_back(ms);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    Clock::time_point finishStart{}, finishEnd{};
    for (;;) {
        int p = server.Phase(taskId);
        // The test is p >= 1 because a finish shorter than the 1 ms between two looks may be seen
        // first as phase 2. It then starts and ends in the same pass and counts as about 0 ms.
        if (p >= 1 && phase.load() == 0) {
            finishStart = Clock::now();
            phase = 1;
        }
        if (p == 2) {
            finishEnd = Clock::now();
            if (phase.load() == 0)
                finishStart = finishEnd;
            // Set before quit, so that a request or status read still under way when the task
            // ended sees 2 and drops its time.
            phase = 2;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Both threads must be joined before their samples are read and before the controller they use
    // is deleted.
    quit = true;
    requester.join();
    poller.join();

    SCA_ULONG reportId = SCA_NONE;
    tm->VisitTask(taskId, [&](const SCA_DupTask* t) { reportId = t->GetReportId(); });
    double finishMs = Ms(finishEnd - finishStart);
    std::printf("search %.1f s, of which the finish (sets, report saved and indexed) %.0f ms\n",
                Ms(finishEnd - searchStart) / 1000, finishMs);

    SCA_DupReport report(server.ctrl->GetConfig(), server.ctrl->GetUserConfig(), server.ctrl->GetParams());
    // Loading the report back shows that the finish really saved it, and gives the object for the
    // bare save.
    if (reportId == SCA_NONE || !server.ctrl->GetReportManager()->LoadReport(0, reportId, &report, nullptr)) {
        std::printf("no report was saved\n");
        return 1;
    }
    std::string bare = (root / "bare.bkr").string();
    SCA_ULONG err = 0;
    auto s0 = Clock::now();
    // The yardstick: the same report written to a file with no indexing and no other work of the
    // task around it. A bare save of 800 ms allows the finish 2 * 800 + 1000 = 2,600 ms.
    report.Save(bare.c_str(), nullptr, &err);
    double bareMs = Ms(Clock::now() - s0);
    std::printf("report: %lu sets; bare save %.0f ms; finish limit 2 x bare + 1 s = %.0f ms -> %s\n",
                (unsigned long)report.GetDupSetCount(), bareMs, 2 * bareMs + 1000,
                finishMs <= 2 * bareMs + 1000 ? "met" : "NOT met");
    std::printf("requests during the finish: %zu, p99 %.1f ms, max %.1f ms (target: every one within 5000 ms) -> %s\n",
                requests.ms.size(), requests.Percentile(0.99), requests.Max(),
                requests.Max() <= 5000 ? "met" : "NOT met");
    std::printf("status reads during the finish: %zu, p99 %.2f ms, max %.2f ms (target: p99 within 50 ms) -> %s\n",
                status.ms.size(), status.Percentile(0.99), status.Max(),
                status.Percentile(0.99) <= 50 ? "met" : "NOT met");
    std::printf("taken on a shared, loaded machine: load average %.1f\n", LoadAverage());
    // The controller goes before its data root, so nothing still uses the files that are removed
    // next. The error code keeps a failed removal from throwing, and the figures are already
    // printed by then.
    delete server.ctrl;
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}

// Searches the same tree again and again in one server and reads the resident size half a second
// after each search. It needs at least one run, because the first figure is judged on its own; the
// growth is judged only from ten runs on.
int RunMemory(const fs::path& tree, int runs)
{
    char tmpl[] = "/tmp/bench-server-XXXXXX";
    if (!mkdtemp(tmpl))
        return 1;
    fs::path root = tmpl;
    Server server;
    if (!server.Open(root)) {
        std::printf("cannot start the server parts\n");
        return 1;
    }
    SCA_ULONG cmd = server.AddCommand(tree, 1000);
    // Lets the threads started by Open come to rest, so that the baseline is that of an idle
    // server.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    double baseline = ResidentMb();
    std::printf("bench_server memory: %s, %d runs\nidle server before any search: %.1f MB resident\n", tree.c_str(),
                runs, baseline);
    std::vector<double> after;
    for (int run = 1; run <= runs; ++run) {
        auto t = Clock::now();
        SCA_ULONG taskId = server.Start(cmd);
        while (server.Phase(taskId) != 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        after.push_back(ResidentMb());
        std::printf("run %2d: search %.1f s, idle afterwards %.1f MB\n", run, Ms(Clock::now() - t) / 1000,
                    after.back());
    }
    // The larger of 20 MB and a tenth of the baseline is allowed on top: a server of 50 MB may
    // reach 70 MB, one of 300 MB may reach 330 MB.
    double limit = baseline + std::max(20.0, baseline * 0.10);
    std::printf("after the first search: %.1f MB (limit %.1f MB) -> %s\n", after[0], limit,
                after[0] <= limit ? "met" : "NOT met");
    if (after.size() >= 10) {
        // Index 1 is run 2 and index 9 is run 10. The first run is left out because it fills
        // buffers and caches that later searches use again; what still grows after it grows with
        // each search.
        double growth = after[9] - after[1];
        std::printf("growth from run 2 to run 10: %.1f MB (limit 5 MB) -> %s\n", growth,
                    growth <= 5 ? "met" : "NOT met");
    }
    std::printf("taken on a shared, loaded machine: load average %.1f\n", LoadAverage());
    delete server.ctrl;
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}

// --- The pelmrs program.

int FreePort()
{
    // Binding to port 0 lets the kernel choose a port, and getsockname tells which. The socket
    // never listened, so the port is free again as soon as it is closed. Nothing reserves it from
    // then on, so the server should be started on it at once.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    socklen_t len = sizeof(a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

// Tells only that something listens on the port. The kernel completes the connection before the
// program accepts it, so a true result does not yet mean that TLS works, which is why
// WaitForFirstContact goes on with the real client. On loopback a closed port is refused at once,
// so the probe is cheap.
bool PortAnswers(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
    close(fd);
    return ok;
}

// Service mode, as systemd starts it, in the data root home.
pid_t StartServer(const fs::path& home, int port)
{
    // The fork separates the environments: PELMR_HOME is set in the child and leaves the value of
    // this process alone. The caller gets the process id and has to end the server with
    // StopServerProcess, which also collects its exit status. A failed fork passes -1 on.
    pid_t pid = fork();
    if (pid == 0) {
        setenv("PELMR_HOME", home.c_str(), 1);
        std::string portText = std::to_string(port);
        // The argument list is variadic, so the null at its end has to be cast to a pointer type.
        execl(PELMRS_PATH, PELMRS_PATH, "-control_port", portText.c_str(), static_cast<char*>(nullptr));
        // Reached only when the exec failed. _exit leaves out the exit handlers and the flush of
        // the output buffers copied from the parent, which would otherwise print pending text
        // twice.
        _exit(127);
    }
    return pid;
}

// The time from the signal until the process can be collected. It waits without a limit and sends
// no stronger signal, so a server that does not react holds the benchmark here.
double StopServerProcess(pid_t pid)
{
    auto t0 = Clock::now();
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    return Ms(Clock::now() - t0);
}

// Connects with the real client (its own data root, so a new certificate is
// pinned each time) until the TLS handshake succeeds; then logs in. The time
// to the connection and to the login (negative when the server did not
// accept it).
struct FirstContact {
    // Stays -1 when no TLS connection came about within the 60 seconds that WaitForFirstContact
    // allows.
    double connectMs = -1;
    double loginMs = -1;
};

// The caller takes t0 before it starts the server, so both times include the exec and the whole
// start. The function changes PELMR_HOME of this process to the client's directory. A connection
// is tried until it succeeds, but the login only once, on the first connection that works.
FirstContact WaitForFirstContact(Clock::time_point t0, int port, const fs::path& clientHome)
{
    FirstContact result;
    fs::create_directories(clientHome);
    setenv("PELMR_HOME", clientHome.c_str(), 1);
    auto limit = t0 + std::chrono::seconds(60);
    while (Clock::now() < limit) {
        // The plain TCP probe comes first, so that no client object is built and no handshake is
        // tried while nothing listens yet. The pause of 2 ms is also about the precision of the
        // figure.
        if (!PortAnswers(port)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        // Each attempt gets a new client, so nothing of a failed handshake carries over into the
        // next one.
        SCA_PelimorInterface client;
        SCA_ULONG error = 0;
        if (!client.Connect("127.0.0.1", static_cast<SCA_USHORT>(port), 10000, &error)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        result.connectMs = Ms(Clock::now() - t0);
        SCA_ULONG status = 0, userId = 0, permissions = 0;
        // Both tests are needed: the call can succeed while the server answers with a status other
        // than 1, which is a login not accepted.
        if (client.Login(SPP_BUILTIN_USER_NAME, SPP_BUILTIN_PASSWORD, &status, &userId, &permissions) && status == 1)
            result.loginMs = Ms(Clock::now() - t0);
        break;
    }
    return result;
}

// A data root holding commands and indexed reports, made as the server
// would make them.
bool FillDataRoot(const fs::path& home, int commands, int reports)
{
    // Works through the configuration classes directly, without a running server, so it must be
    // done before a server is started on the same data root. PELMR_HOME is set first because the
    // configurations are found through it. Any step that fails ends the work with false, and what
    // was written until then stays.
    setenv("PELMR_HOME", home.c_str(), 1);
    SPP_Config config(SPP_PRODUCT_SERVER);
    SCA_ULONG err = 0;
    if (!config.Init("pelmr", &err) || !config.LoadConfig(&err))
        return false;
    SCA_DupConfigUser user(&config, nullptr);
    if (!user.Init(&config, nullptr) || !user.LoadOrCreateConfig(&config, &err))
        return false;
    for (int i = 0; i < commands; ++i) {
        SCA_DupCommand command(&user);
        command.SetName(("command " + std::to_string(i)).c_str());
        command.AddInputDir(("/srv/data/" + std::to_string(i)).c_str());
        SCA_ULONG id = SCA_NONE;
        if (!user.GetCommandList()->AddCommand(&command, &id))
            return false;
    }
    // Twice the number of reports about to be added, so that the limit on kept reports stays clear
    // of them. It is set before SaveConfig, so the server started later reads the same limit.
    user.SetMaxReportFiles(SCA_ULONG(reports) * 2);
    // Until here the commands exist only in memory; the server is another process and sees what
    // has been saved.
    if (!user.SaveConfig(&err))
        return false;
    SCA_DupReportManager manager(&config, &user, nullptr);
    if (!manager.Init())
        return false;
    for (int i = 0; i < reports; ++i) {
        std::size_t bytes = 0;
        // A small report of 10 files, as the number of reports counts here and not their size. The
        // report stays with this function and is deleted after AddReport whether it was added or
        // not.
        SCA_DupReport* report = BuildBenchReport(10, &bytes);
        SCA_ULONG id = SCA_NONE;
        bool ok = report && manager.AddReport(nullptr, report, &id, nullptr);
        delete report;
        if (!ok)
            return false;
    }
    return true;
}

// Measures two kinds of start in turn within each run, so that a change in the load of the machine
// touches both alike. A first start gets a data root that does not exist yet; the other kind
// reuses the one filled root in each run.
int RunStart(int runs)
{
    fs::path root = fs::temp_directory_path() / ("bench_server_start_" + std::to_string(getpid()));
    fs::create_directories(root);
    fs::path filled = root / "filled";
    auto prepStart = Clock::now();
    if (!FillDataRoot(filled, 1000, 1000)) {
        std::printf("cannot prepare the data root with 1,000 commands and reports\n");
        return 1;
    }
    std::printf("prepared 1,000 commands and 1,000 indexed reports in %.1f s\n", Ms(Clock::now() - prepStart) / 1000);
    Samples first, full, firstLogin, fullLogin;
    for (int run = 0; run < runs; ++run) {
        for (int kind = 0; kind < 2; ++kind) {
            fs::path home = kind == 0 ? root / ("first" + std::to_string(run)) : filled;
            int port = FreePort();
            auto t0 = Clock::now();
            pid_t pid = StartServer(home, port);
            // The number run * 2 + kind differs for each start (run 3 of the filled kind is
            // client7), so each client begins with an empty data root and pins the certificate
            // anew.
            FirstContact c = WaitForFirstContact(t0, port, root / ("client" + std::to_string(run * 2 + kind)));
            StopServerProcess(pid);
            (kind == 0 ? first : full).ms.push_back(c.connectMs);
            // A login that was not accepted has a negative time, which would pull the median down,
            // so it is left out. The two sets can therefore hold fewer values than there were
            // runs.
            if (c.loginMs >= 0)
                (kind == 0 ? firstLogin : fullLogin).ms.push_back(c.loginMs);
        }
    }
    std::printf("exec to first TLS connection, first start: median %.0f ms, max %.0f ms (target 1000 ms)\n",
                first.Percentile(0.5), first.Max());
    std::printf("exec to first TLS connection, 1,000 commands + 1,000 reports: median %.0f ms, max %.0f ms (target "
                "1500 ms)\n",
                full.Percentile(0.5), full.Max());
    if (firstLogin.ms.empty())
        std::printf("login: the server did not accept the login, so the figures end at the TLS connection\n");
    else
        std::printf("exec to first login: first start median %.0f ms; filled median %.0f ms\n",
                    firstLogin.Percentile(0.5), fullLogin.Percentile(0.5));
    std::printf("taken on a shared, loaded machine: load average %.1f\n", LoadAverage());
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}

// The controller's body on a thread of this process, as the console runs it.
struct InProcessServer {
    // Declared before run on purpose. Members are destroyed in reverse order, and the destructor
    // of a future from std::async waits for its thread, so the controller is still there while Run
    // comes to its end.
    SCA_PelimorCtrl ctrl;
    // Holds the result of Run. RequestStop must be called before get() or before this object goes
    // away, as both wait until Run returns.
    std::future<int> run;

    // Returns once the controller reports the port it listens on, or false after 60 seconds
    // without one. The control port 0 in the arguments leaves the choice of a free port to the
    // system, so callers ask GetControlPort for the real one.
    bool Start(const fs::path& home)
    {
        fs::create_directories(home);
        setenv("PELMR_HOME", home.c_str(), 1);
        std::vector<std::string> args{"pelmrs", "-console", "-control_port", "0"};
        // The pointers lead into the strings of args, which must not be changed or go away while
        // Configure reads them.
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        int code = 0;
        if (!ctrl.Configure(int(argv.size()), argv.data(), &code))
            return false;
        // The policy has to be launch::async. With the default policy Run could be put off until
        // get() is called, and the loop below would wait its 60 seconds for a port that nobody
        // opens.
        run = std::async(std::launch::async, [this] { return ctrl.Run(); });
        auto limit = Clock::now() + std::chrono::seconds(60);
        while (!ctrl.GetControlPort() && Clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return ctrl.GetControlPort() != 0;
    }
};

// Measures two kinds of stop. The idle program is a real process, ended by SIGTERM five times,
// each time with its own new data root. The stop during a search uses a controller in this
// process, because only there can the phase of the task be read at the moment of the stop.
int RunStop(const char* tree)
{
    fs::path root = fs::temp_directory_path() / ("bench_server_stop_" + std::to_string(getpid()));
    Samples idle;
    for (int run = 0; run < 5; ++run) {
        int port = FreePort();
        pid_t pid = StartServer(root / ("idle" + std::to_string(run)), port);
        auto limit = Clock::now() + std::chrono::seconds(60);
        // Waits until the server listens, so that the signal meets a program that is up and not
        // one still starting.
        while (!PortAnswers(port) && Clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        idle.ms.push_back(StopServerProcess(pid));
    }
    std::printf("SIGTERM to exit, idle program: median %.0f ms, max %.0f ms (target 500 ms)\n",
                idle.Percentile(0.5), idle.Max());
    if (tree) {
        InProcessServer server;
        if (!server.Start(root / "search")) {
            std::printf("the in-process server did not start\n");
            return 1;
        }
        // Borrows the running controller only to use the helpers AddCommand, Start and Phase. It
        // neither opens nor deletes it; the InProcessServer remains the owner.
        Server view;
        view.ctrl = &server.ctrl;
        SCA_ULONG commandId = view.AddCommand(tree, 1000000);
        SCA_ULONG taskId = view.Start(commandId);
        // Let the search get well under way.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        // Read directly before the stop, so that the figure can be told apart: on a small tree
        // three seconds may be enough for the search to be finishing already.
        int phase = view.Phase(taskId);
        auto t0 = Clock::now();
        server.ctrl.RequestStop();
        // Waits until Run has returned, so the time printed below covers the whole stop. A result
        // of 0 is reported as a failed run.
        int ok = server.run.get();
        std::printf("stop while a search of %s runs (%s): %.0f ms to the end of the run (target 3000 ms)%s\n", tree,
                    phase == 0 ? "scanning or hashing" : "already finishing", Ms(Clock::now() - t0),
                    ok ? "" : ", run failed");
        std::printf("  (the controller in this process, stopped as SIGTERM stops it; the process exit adds little)\n");
    }
    std::printf("taken on a shared, loaded machine: load average %.1f\n", LoadAverage());
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}

// Restarts one controller in this process several times. Each figure runs from the request to a
// completed TLS handshake with the new listener, so the deliberate pause of the restart is part of
// it, as the target says.
int RunRestart(int runs)
{
    fs::path root = fs::temp_directory_path() / ("bench_server_restart_" + std::to_string(getpid()));
    InProcessServer server;
    if (!server.Start(root / "home")) {
        std::printf("the in-process server did not start\n");
        return 1;
    }
    Samples answered;
    int port = server.ctrl.GetControlPort();
    for (int run = 0; run < runs; ++run) {
        auto t0 = Clock::now();
        server.ctrl.RequestRestart();
        // The old listener goes after the pause, then the new one answers.
        auto limit = t0 + std::chrono::seconds(60);
        // Waiting for the port to become 0 first is what tells the new listener from the old one.
        // Without this loop the old port would still be read, and the client could reach the old
        // listener and report far too short a time. Both loops share one limit of 60 seconds from
        // the request.
        while (server.ctrl.GetControlPort() != 0 && Clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        while (server.ctrl.GetControlPort() == 0 && Clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The port is asked for again after each restart, since the controller was configured with
        // port 0 and may listen on another one now.
        port = server.ctrl.GetControlPort();
        FirstContact c = WaitForFirstContact(t0, port, root / ("client" + std::to_string(run)));
        answered.ms.push_back(c.connectMs);
    }
    server.ctrl.RequestStop();
    server.run.get();
    std::printf("restart request to TLS answering again: median %.0f ms, max %.0f ms (target 1000 ms pause + 500 ms)\n",
                answered.Percentile(0.5), answered.Max());
    std::printf("taken on a shared, loaded machine: load average %.1f\n", LoadAverage());
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}

// CPU ticks and context switches (the thread's wake-ups) of a process.
struct ProcessCounters {
    double cpuSeconds = 0;
    // Voluntary and involuntary switches together, over the threads alive at the time of the
    // reading.
    long switches = 0;
};

// Reads a process's counters from /proc. They are totals since its start, so callers take two
// readings and use the difference. For a process that is gone the counters stay 0.
ProcessCounters ReadCounters(pid_t pid)
{
    ProcessCounters c;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The second field is the program's name in brackets, and the name may itself hold spaces or
    // brackets. The last closing bracket is the one sure place to count from; two characters after
    // it field 3 begins.
    size_t close = text.rfind(')');
    if (close != std::string::npos) {
        std::istringstream in(text.substr(close + 2));
        std::string field;
        long utime = 0, stime = 0;
        // The counter carries the field number of the proc format: 14 is the user time and 15 the
        // system time, both in clock ticks.
        for (int i = 3; i <= 15 && in >> field; ++i) {
            if (i == 14)
                utime = std::atol(field.c_str());
            if (i == 15)
                stime = std::atol(field.c_str());
        }
        // At 100 ticks a second 250 ticks are 2.5 seconds. One tick is then 10 ms, so a difference
        // between two readings needs a window long enough to hold many ticks.
        c.cpuSeconds = double(utime + stime) / double(sysconf(_SC_CLK_TCK));
    }
    std::error_code ec;
    // Each thread has its own status file. With the error code, a process that has ended gives an
    // empty walk and no exception.
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream status(task.path() / "status");
        std::string line;
        // rfind with position 0 tests for a prefix. The line of the involuntary switches begins
        // with "non", so the first test does not match it and both names have to be asked for.
        while (std::getline(status, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                c.switches += std::atol(line.substr(line.find(':') + 1).c_str());
    }
    return c;
}

// Takes two readings of the server's counters around a quiet window and divides their difference
// by the time that really passed. CPU time of 0.3 s over 60 s is 0.5 % of one core.
int RunIdle(int seconds)
{
    fs::path root = fs::temp_directory_path() / ("bench_server_idle_" + std::to_string(getpid()));
    int port = FreePort();
    pid_t pid = StartServer(root / "home", port);
    auto limit = Clock::now() + std::chrono::seconds(60);
    while (!PortAnswers(port) && Clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The start's own work is over before the window opens.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    ProcessCounters a = ReadCounters(pid);
    auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    ProcessCounters b = ReadCounters(pid);
    double elapsed = Ms(Clock::now() - t0) / 1000;
    StopServerProcess(pid);
    std::printf("idle over %.0f s, no client: CPU %.2f %% of a core (target 0.5 %%), %.1f wakeups a second (target "
                "40)\n",
                elapsed, 100.0 * (b.cpuSeconds - a.cpuSeconds) / elapsed, double(b.switches - a.switches) / elapsed);
    std::printf("  (counted over every thread of the process, the server's system monitor included)\n");
    std::printf("taken on a shared, loaded machine: load average %.1f\n", LoadAverage());
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}

// Adds count enabled monitors of new directories under root, read each
// second, whose one action never fires (free space below 0 bytes): only
// their readings cost.
void AddReadingMonitors(SCA_SpaceMonList* list, const fs::path& root, int count)
{
    // The monitors and their actions are made with new and not deleted here: each action goes to
    // its monitor and each monitor to the list. They do not run until the controller's
    // StartSpaceMonitors is called.
    for (int i = 0; i < count; ++i) {
        fs::path dir = root / ("watched" + std::to_string(i));
        fs::create_directories(dir);
        auto* m = new SCA_SpaceMon(dir.c_str());
        m->SetEnabled(1);
        m->SetFrequency(1);
        auto* a = new SCA_SpaceMonAction();
        a->SetCondType(SCA_SPACEMON_COND_BELOW);
        a->SetCondValue(0);
        a->SetCondUnits(SCA_SPACEMON_UNITS_BYTES);
        a->SetExecuteCommand(1);
        m->AddAction(a);
        // The monitor is complete before the list is locked, so another thread that walks the list
        // under the same lock does not meet one that is only half set up. The lock is taken anew
        // for each monitor.
        SCA_MutexLock lock(list->GetMutex());
        list->AddMonitor(m);
    }
}

// The figures of one run of RunStatusOnce. Parts that were not run keep their 0: a spread run ends
// before the polls back to back, and a run whose server did not start or whose clients could not
// log in returns what it had so far.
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

// The server end of the status benchmark, run as a process of its own
// ("bench_server status-server COMMANDS"), so that its CPU is read apart from
// the clients'. One server with the given number of commands (a tenth of them
// with a finished task), five periodic jobs on some of them and ten
// disk-space monitors; clients log in as the server's account. It prints
// "ready PORT BUILD_MS" and then answers one line per request line of its
// input: "search DIR" (a search of DIR starts: "task ID"), "phase" (0
// running, 1 finishing, 2 done), "endsearch" (a search still running is
// stopped; its task and command go: "done"), "quit".
int ServeStatus(long commands)
{
    // With the signal ignored, an answer written after the parent has gone fails as a plain error.
    // The next read then finds the end of the input, and the function still cleans up its
    // directory.
    signal(SIGPIPE, SIG_IGN);
    char tmpl[] = "/tmp/pelmr-bench-status-XXXXXX";
    if (!mkdtemp(tmpl))
        return 1;
    fs::path root = tmpl;
    Server s;
    if (!s.Open(root)) {
        std::fprintf(stderr, "cannot open the server\n");
        return 1;
    }
    SCA_DupConfigUser* user = s.ctrl->GetUserConfig();
    user->SetEnableOsLogon(0);
    user->SetServerUserName("bench-account");
    user->SetServerPassword("bench-password");
    fs::path tiny = root / "tiny";
    fs::create_directories(tiny);
    // Two equal files, so each search of this directory has one duplicate pair to find and is over
    // quickly.
    std::ofstream(tiny / "a") << "same content";
    std::ofstream(tiny / "b") << "same content";
    std::vector<SCA_ULONG> ids;
    for (long i = 0; i < commands; ++i) {
        SCA_DupCommand command(user);
        command.SetName(("command " + std::to_string(i)).c_str());
        command.AddInputDir(tiny.c_str());
        SCA_ULONG id = SCA_NONE;
        SCA_MutexLock cfg(s.ctrl->GetConfigLock());
        user->GetCommandList()->AddCommand(&command, &id);
        ids.push_back(id);
    }
    // The first tenth of the commands is run once, one after the other: with 1,000 commands those
    // are ids[0] to ids[99]. A search that did not start is passed over without waiting.
    for (long i = 0; i < commands / 10; ++i) {
        SCA_ULONG task = s.Start(ids[size_t(i)]);
        while (task != SCA_NONE && s.Phase(task) != 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    {
        // Each job starts a command with a finished task and one without,
        // a day from now: the status shows them scheduled, none fires.
        SCA_MutexLock cfg(s.ctrl->GetConfigLock());
        // Job j takes ids[j], which has a task, and ids[commands / 10 + j], which has none: with
        // 1,000 commands job 2 takes ids[2] and ids[102]. This holds from 50 commands up; with
        // fewer, not all five of the first kind have been run.
        for (long j = 0; j < 5; ++j) {
            SCA_PeriodicJob* job = nullptr;
            if (!user->GetPeriodicJobs()->AddJobA(("job " + std::to_string(j)).c_str(), &job) || !job) {
                std::fprintf(stderr, "cannot add the periodic jobs\n");
                return 1;
            }
            job->SetTimeUnits(SCA_JOB_UNITS_HOURS);
            job->SetTimeValue(24);
            job->AddCommand(ids[size_t(j)]);
            job->AddCommand(ids[size_t(commands / 10 + j)]);
            job->SetEnabled(1);
            job->Reset();
        }
    }
    SCA_SpaceMonList* monitors = user->GetSpaceMonitors();
    AddReadingMonitors(monitors, root, 10);
    if (!s.ctrl->StartSpaceMonitors()) {
        std::fprintf(stderr, "cannot start the disk-space monitors\n");
        return 1;
    }
    double buildMs = 0;
    {
        // The agent's own share: building the command status lines alone.
        SCA_NetServerAgent connection;
        // The agent gets a connection that is not connected to anything, so the time below is the
        // building of the lines alone, with no TLS, no network and no client in it.
        SCA_PelimorAgent agent(s.ctrl->GetConfig(), user, s.ctrl->GetParams(), s.ctrl->GetDebugLog(), nullptr,
                               nullptr, &connection, s.ctrl);
        const int rounds = 50;
        auto t0 = Clock::now();
        for (int i = 0; i < rounds; ++i) {
            // A new object for each round, so that each round builds the same lines from empty and
            // the result does not grow.
            SCA_ConfigObj obj("CommandsStatus");
            agent.BuildCommandsStatus(&obj);
        }
        buildMs = Ms(Clock::now() - t0) / rounds;
    }
    SCA_PelimorFact factory(s.ctrl->GetConfig(), user, s.ctrl->GetParams(), s.ctrl->GetDebugLog(), s.ctrl);
    SCA_ULONG err = 0;
    // Port 0 lets the system choose a free port; the line printed below tells the parent which one
    // it became.
    auto* server = new SCA_PelimorServer(&factory, 0, &err);
    factory.SetServer(server);
    // The format must agree with the sscanf in StatusServerProcess::Start. The line is printed
    // last, when the commands, tasks, jobs and monitors are in place, so the parent starts its
    // clients against a finished server.
    std::printf("ready %u %.4f\n", unsigned(server->GetPort()), buildMs);
    // Standard output is a pipe here and therefore fully buffered. Without the flush the line
    // would stay in the buffer while the parent waits for it, and both processes would stand
    // still.
    std::fflush(stdout);

    SCA_ULONG command = SCA_NONE, task = SCA_NONE;
    std::string line;
    // The parent waits for one line after each request, so a request added here has to print
    // exactly one; "quit" is the exception and prints none. The loop also ends when the parent
    // closes the pipe, so the server does not outlive it.
    while (std::getline(std::cin, line)) {
        if (line.rfind("search ", 0) == 0) {
            // The 7 characters of "search " are cut off, and the rest of the line is the
            // directory, spaces included.
            command = s.AddCommand(line.substr(7), 1000000);
            task = s.Start(command);
            std::printf("task %ld\n", task == SCA_NONE ? -1L : long(task));
        } else if (line == "phase") {
            // Without a task the answer is 2, so a parent that waits for the end of a search is
            // not held up by one that never started.
            std::printf("%d\n", task == SCA_NONE ? 2 : s.Phase(task));
        } else if (line == "endsearch") {
            SCA_DupTaskManager* tm = s.ctrl->GetTaskManager();
            if (task != SCA_NONE) {
                // Only a search that is still running needs a stop. The request is answered before
                // the task has ended, so the loop below waits for phase 2, for at most 120
                // seconds, before the task is deleted.
                if (s.Phase(task) != 2) {
                    SCA_DupTaskDataRef data;
                    tm->GetAgentTaskData(1, &data);
                    if (tm->StopTask(task, data))
                        data->WaitForAnswer(60000);
                }
                auto limit = Clock::now() + std::chrono::seconds(120);
                while (s.Phase(task) != 2 && Clock::now() < limit)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                SCA_DupTaskDataRef data;
                tm->GetAgentTaskData(1, &data);
                if (tm->DeleteTask(task, data))
                    data->WaitForAnswer(60000);
            }
            if (command != SCA_NONE) {
                SCA_MutexLock cfg(s.ctrl->GetConfigLock());
                // The command goes after its task, so no task is left that refers to a command
                // already deleted.
                user->GetCommandList()->DeleteCommand(command);
            }
            // Forgets both ids, so a second "endsearch" does nothing but answer.
            command = task = SCA_NONE;
            std::printf("done\n");
        } else if (line == "quit") {
            break;
        }
        std::fflush(stdout);
    }
    // The server and its connections go first because they use the controller, then the monitors
    // stop, then the controller goes, and at last the files they all worked on.
    delete server;
    s.ctrl->StopSpaceMonitors();
    delete s.ctrl;
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}

// This process's CPU (the clients' threads).
double ProcessCpuMs()
{
    // User and system time of all threads of this process since its start. The server runs in a
    // child process, so its time is not in this sum.
    struct rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    return (double(ru.ru_utime.tv_sec) + double(ru.ru_stime.tv_sec)) * 1000.0
           + (double(ru.ru_utime.tv_usec) + double(ru.ru_stime.tv_usec)) / 1000.0;
}

// The server end in a child process, spoken to over its standard input and
// output, one request line and one answer line at a time.
class StatusServerProcess {
public:
    // Starts this same program again as the server and returns when the server has reported its
    // port. Preparing the commands and tasks takes a while, and the call waits for it without a
    // limit. It returns false if the child ends early or its first line does not have the expected
    // form.
    bool Start(long commands)
    {
        int toChild[2], fromChild[2];
        // The close-on-exec flag makes the child's copies of all four pipe ends vanish at the
        // exec. Without it the child would itself hold the writing end of its own input and would
        // never see the end of the input when the parent closes its side.
        if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0)
            return false;
        m_pid = fork();
        if (m_pid == 0) {
            // Descriptors made by dup2 do not carry the close-on-exec flag, so the new standard
            // input and output are the two pipe ends that survive the exec.
            dup2(toChild[0], 0);
            dup2(fromChild[1], 1);
            std::string count = std::to_string(commands);
            // /proc/self/exe is the running program itself, so the child is the same build
            // wherever the program lies. The argument "status-server" leads main to ServeStatus.
            execl("/proc/self/exe", "bench_server", "status-server", count.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // The child's ends are closed here. If the parent kept the writing end of the answers
        // open, a read after the child's death would wait forever instead of finding the end of
        // the pipe.
        close(toChild[0]);
        close(fromChild[1]);
        if (m_pid < 0)
            return false;
        m_out = fdopen(toChild[1], "w");
        m_in = fdopen(fromChild[0], "r");
        std::string ready = Read();
        unsigned port = 0;
        // Both fields must be read and the port must not be 0. A child that ended without a word
        // gives an empty string, which fails the same test.
        return std::sscanf(ready.c_str(), "ready %u %lf", &port, &m_buildMs) == 2 && (m_port = int(port)) != 0;
    }

    // Sends one request and waits for its one answer line. The lock keeps the two together when
    // several threads ask, as otherwise one could read the answer to another's request. "quit" has
    // no answer and must go through Stop.
    std::string Ask(const std::string& request)
    {
        std::lock_guard<std::mutex> lk(m_lock);
        std::fprintf(m_out, "%s\n", request.c_str());
        std::fflush(m_out);
        return Read();
    }

    // CPU milliseconds the server process has used so far.
    double CpuMs() const { return ReadCounters(m_pid).cpuSeconds * 1000.0; }

    // Asks the server to quit and waits for its process. Setting m_pid to -1 makes a second call
    // return at once, so an explicit Stop and the one in the destructor do not get in each other's
    // way. It does not take the lock, so no thread may be inside Ask.
    void Stop()
    {
        if (m_pid <= 0)
            return;
        if (m_out) {
            std::fprintf(m_out, "quit\n");
            // Closing the pipe writes out the buffered request and at the same time gives the
            // child the end of its input, which ends its loop too.
            std::fclose(m_out);
        }
        int status = 0;
        // The reading end stays open until the child has ended, so whatever it still prints on its
        // way out finds a reader.
        waitpid(m_pid, &status, 0);
        if (m_in)
            std::fclose(m_in);
        m_pid = -1;
    }

    ~StatusServerProcess() { Stop(); }

    int Port() const { return m_port; }
    double BuildMs() const { return m_buildMs; }

private:
    // Returns the line with its newline, which does not disturb the callers since they only parse
    // numbers from it. An empty string means that the child is gone.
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
    // Holds zeros until a phase fills in its part, so it can be returned at any failure.
    StatusFigures out;
    // Declared before the connections, so on an early return the clients are closed first and the
    // server process is stopped after them.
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
        // Each client must be logged in before any polling starts. One that fails ends the whole
        // run, since figures with fewer clients could not be compared.
        if (!c->Connect("127.0.0.1", SCA_USHORT(server.Port()), 5000, &err)
            || !c->Login("bench-account", "bench-password", &st, &uid, &perm) || st != 1) {
            std::fprintf(stderr, "client %d cannot log in\n", i);
            return out;
        }
        conns.push_back(std::move(c));
    }
    // One status request. The three result objects belong to the caller and are deleted here; they
    // start as null, so the deletes also hold when the call fails without setting them.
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
    // Starts one thread for each connection and returns after all have ended. The counts begin at
    // 0 in each call, so the first poll of a call is the first of its connection only in phase 1;
    // that is why the first-poll figures are read directly after that phase. All threads share one
    // lock for the samples and the counts.
    auto pollEachSecond = [&](const std::function<bool()>& done, Samples* rt) {
        std::mutex lock;
        std::vector<long> counts(conns.size(), 0);
        std::vector<std::thread> threads;
        for (size_t i = 0; i < conns.size(); ++i)
            threads.emplace_back([&, i, client = conns[i].get()] {
                // Offsets the clients evenly: with 20 clients, client 5 starts 1000 * 5 / 20 = 250
                // ms after client 0. The end of the polling is set after this sleep, so each
                // client still polls for the full time.
                if (spread)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1000 * long(i) / long(conns.size())));
                auto end = Clock::now() + std::chrono::seconds(seconds);
                while (Clock::now() < end && !done()) {
                    auto t0 = Clock::now();
                    // The time is taken before the lock is asked for, so waiting for other clients
                    // to store their figures is not counted as round trip.
                    poll(client);
                    double ms = Ms(Clock::now() - t0);
                    {
                        std::lock_guard<std::mutex> lk(lock);
                        rt->ms.push_back(ms);
                        (counts[i] == 0 ? firstPolls : laterPolls).ms.push_back(ms);
                        ++counts[i];
                    }
                    // The second counts from the start of the poll and not from its end: after a
                    // poll of 30 ms the thread sleeps 970 ms. The clients thereby keep their rate
                    // and their place in the second. After a poll longer than a second the next
                    // one follows at once.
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
        // The clients close their connections before the server is told to quit.
        conns.clear();
        server.Stop();
        return out;
    }
    // Phase 1 again while a search of the tree runs. A search still running
    // at the end is stopped, and its task and command go, so that the polls
    // back to back find the server as before.
    if (tree) {
        auto t0 = Clock::now();
        // The + 5 steps over "task " in the answer: "task 7" gives 7, and "task -1" gives a
        // negative number for a search that did not start.
        long task = std::atol(server.Ask(std::string("search ") + tree).c_str() + 5);
        if (task < 0) {
            std::fprintf(stderr, "cannot start the search of %s\n", tree);
        } else {
            std::atomic<bool> ended{false}, quit{false};
            // Asks for the phase through the pipe every 100 ms, so it adds no load to the
            // connections that are being measured. It ends on its own when the search is done, or
            // through quit when the polling time is up first.
            std::thread watcher([&] {
                while (!quit && !ended) {
                    if (std::atoi(server.Ask("phase").c_str()) == 2)
                        ended = true;
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
            });
            Samples rt;
            // The polls stop at the end of the search or after the given seconds, whichever comes
            // first. A short search leaves few polls, and their number decides in RunStatus
            // whether a p99 is worth anything.
            out.fewestLoadedPolls = pollEachSecond([&] { return ended.load(); }, &rt);
            quit = true;
            watcher.join();
            // Tells a search that ended by itself from one that was cut off by the time limit; the
            // report words its line accordingly.
            out.searchEnded = ended;
            out.searchSeconds = Ms(Clock::now() - t0) / 1000;
            out.loadedP99 = rt.Percentile(0.99);
            out.loaded = true;
        }
        // Sent even if the search did not start, because its command was added before the start
        // was tried and has to go as well.
        server.Ask("endsearch");
    }
    // The server at rest for a moment: what its monitors cost a second.
    {
        // No client polls during these three seconds, so what the server uses is its own
        // background work. The figure is printed beside the CPU per reply, which contains that
        // work too.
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
        // Both CPU counters are read before the threads start and again after all have been
        // joined, so the polls of every client lie wholly inside the window.
        double cpu0 = ProcessCpuMs();
        double serverCpu0 = server.CpuMs();
        std::vector<std::thread> threads;
        for (auto& c : conns)
            threads.emplace_back([&, client = c.get()] {
                auto end = Clock::now() + std::chrono::seconds(seconds);
                while (Clock::now() < end) {
                    auto t0 = Clock::now();
                    // Only successful polls count as replies, while the time of each poll goes
                    // into the samples.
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
        // With no reply at all the figure stays 0 instead of dividing by zero. Server CPU of 4,000
        // ms for 10,000 replies is 0.4 ms each.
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

// Runs up to three servers one after the other: 100 commands, 1,000 commands (with the search, if
// a tree is given) and 1,000 commands with the clients spread over the second. The printing comes
// after all three, so it disturbs none of the measurements.
int RunStatus(int clients, int seconds, const char* tree)
{
    // A server process that ended early must not end this one on a write.
    signal(SIGPIPE, SIG_IGN);
    std::printf("load average %.2f (the machine is shared)\n", LoadAverage());
    std::printf("%d clients, %d s a phase; each server also holds 5 periodic jobs and 10 disk-space monitors "
                "polled each second\n",
                clients, seconds);
    // With PELMR_BENCH_LARGE_ONLY set the small run is left out. Its figures are then all 0, and
    // the comparison of the two sizes below is skipped because of that 0.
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
        // Ten times the commands may cost at most twelve times the CPU: 0.1 ms at 100 commands and
        // 0.9 ms at 1,000 give 9, which is within the target.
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
        // The fewest polls of any one client decide. With fewer than 5 the verdict is still
        // printed, but with a note that it rests on too little.
        if (large.fewestLoadedPolls < 5)
            few = (large.searchEnded ? "; the search ended after " : "; only ")
                  + std::to_string(large.fewestLoadedPolls) + " polls per client, too few for a p99";
        double ratio = large.p99 > 0 ? large.loadedP99 / large.p99 : 0;
        std::printf(" 1000 commands, %d clients, 1/s while a search of %s runs (%s after %.0f s): p99 %.2f ms, "
                    "idle p99 %.2f ms, ratio %.2f (target within twice the idle one) -> %s%s\n",
                    clients, tree, large.searchEnded ? "it ended" : "stopped", large.searchSeconds, large.loadedP99,
                    large.p99, ratio, Verdict(large.p99 > 0 && large.loadedP99 <= 2 * large.p99),
                    few.c_str());
    }
    return 0;
}

// A listening socket on 127.0.0.1 that never accepts: connections complete in
// the kernel's backlog and then hear nothing. Its port, or 0.
int SilentServer(int* fd)
{
    *fd = socket(AF_INET, SOCK_STREAM, 0);
    // The port is left at 0, so the kernel picks one at bind and getsockname reads it back. The
    // descriptor goes to the caller, who keeps it open for as long as connections are to hang and
    // then closes it.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(a);
    if (*fd < 0 || bind(*fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || listen(*fd, 128) != 0 ||
        getsockname(*fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return 0;
    return ntohs(a.sin_port);
}

// Points all mail at the given local port. Mail as such stays enabled in each case; errorMail
// alone decides whether a search with errors hands over an alert, and RunMail switches only that
// between its searches.
void SetMail(SCA_DupConfigUser* user, int port, int errorMail)
{
    user->SetEnableEmail(1);
    user->SetEmailServer("127.0.0.1");
    user->SetEmailServerPort(static_cast<SCA_USHORT>(port));
    user->SetEmailAddress("pelmrs@example.org");
    user->SetSendErrorNotifications(errorMail);
    user->SetErrorNotificationsAddress("admin@example.org");
    user->GetErrorNotificationsOptions()->SetFormat(0);
    user->GetErrorNotificationsOptions()->SetFlags(1 | 2);
}

// Has two parts. The first fills the queue of an actions controller of its own while its thread
// hangs on the silent server. The second compares whole searches with error mail on and off in the
// real task manager, to show whether the stalled mail holds up a search.
int RunMail(int runs)
{
    // Root may read any file, so the unreadable file of the second part needs an ordinary user.
    // The groups are dropped before the user id, because afterwards the process no longer has the
    // right to change them. It happens before the temporary directory is made, so that this
    // belongs to the new user.
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
                           setresuid(65534, 65534, 65534) != 0)) {
        std::fprintf(stderr, "cannot drop to uid 65534\n");
        return 1;
    }
    char tmpl[] = "/tmp/pelmr-bench-mail-XXXXXX";
    if (!mkdtemp(tmpl))
        return 1;
    fs::path root = tmpl;
    Server server;
    if (!server.Open(root))
        return 1;
    int listener = -1;
    int port = SilentServer(&listener);
    if (!port)
        return 1;
    SCA_DupConfigUser* user = server.ctrl->GetUserConfig();
    SetMail(user, port, 1);

    // --- The queue, with the thread held by the silent server.
    {
        SCA_DupActionsCtrl actions(server.ctrl->GetConfig(), user);
        SCA_ProcessLog log;
        log.AddError("/srv/a.dat", "Permission denied");
        SCA_EmailOptions options;
        options.SetFormat(0);
        options.SetFlags(1 | 2);
        auto notify = [&] {
            return actions.SendErrorNotification("bench", &log, "admin@example.org", "Pelimor Notification: bench",
                                                 "bench - Operation Completed With Errors",
                                                 "Operation Completed With Errors", &options);
        };
        actions.StartProcess();
        // The first alert is there to occupy the thread. The loop below waits up to 5,000 rounds
        // until it is being processed; from then on it no longer waits in the queue, and the next
        // 64 alerts have to stay there.
        notify();
        SCA_DupAlert* first = nullptr;
        actions.GetAlertList()->GetItem(SCA_ULONG(0), &first);
        for (int i = 0; i < 5000; ++i) {
            SCA_MutexLock lock(actions.GetAlertList()->GetMutex());
            if (first->GetProcessStatus() == SCA_STATUS_RUNNING)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        Samples each;
        auto start = Clock::now();
        int queued = 0;
        for (int i = 0; i < 64; ++i) {
            auto t = Clock::now();
            // Adds the result of the call, so queued reaches 64 only if each alert was taken.
            queued += notify();
            each.ms.push_back(Ms(Clock::now() - t));
        }
        double all = Ms(Clock::now() - start);
        auto t = Clock::now();
        // The queue is full at this point, so this call shows both that the alert is refused and
        // that the refusal comes at once, without waiting for a free place.
        int refused = !notify();
        double refusal = Ms(Clock::now() - t);
        std::printf("alert queue (thread held by a silent server):\n");
        std::printf("  %d of 64 alerts queued in %.3f ms in all (max %.3f ms each)\n", queued, all, each.Max());
        std::printf("  65th alert %s in %.3f ms\n", refused ? "refused" : "NOT refused", refusal);
        t = Clock::now();
        // Measured while the thread still hangs in its connection, so the time shows whether a
        // stop has to wait for the mail server.
        actions.StopAll();
        std::printf("  stop with a mail stalled: %.1f ms\n", Ms(Clock::now() - t));
    }

    // --- A search's time with error mail on and off; each search has one
    // unreadable file, so each finish with mail on hands over an alert.
    fs::path tree = root / "tree";
    if (!MakePairs(tree, 4000))
        return 1;
    // Has the same size and content as twin.dat, so the search cannot rule it out by its size and
    // has to read it, which fails. At 777 bytes it is longer than any file MakePairs writes, so
    // the two match only each other.
    std::ofstream(tree / "locked.dat") << std::string(777, 'L');
    std::ofstream(tree / "twin.dat") << std::string(777, 'L');
    // The rights are taken away only after the content has been written.
    fs::permissions(tree / "locked.dat", fs::perms::none);
    SCA_ULONG command = server.AddCommand(tree, 1000);
    Samples on, off;
    // Alternates between mail off (even runs) and mail on (odd runs), so that changes in the load
    // of the machine fall on both. With 10 runs it makes 22 searches: two to warm up and 10 of
    // each kind.
    for (int run = 0; run < 2 * runs + 2; ++run) {
        int mail = run % 2;
        user->SetSendErrorNotifications(mail);
        auto t = Clock::now();
        SCA_ULONG task = server.Start(command);
        while (server.Phase(task) != 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        double ms = Ms(Clock::now() - t);
        if (run >= 2)  // the first two warm the caches
            (mail ? on : off).ms.push_back(ms);
        SCA_DupTaskDataRef data;
        server.ctrl->GetTaskManager()->GetAgentTaskData(1, &data);
        // Deletes the finished task and waits for the answer, so that each search starts with the
        // same empty task list and the later ones are not slower for the tasks before them.
        server.ctrl->GetTaskManager()->DeleteTask(task, data);
        data->WaitForAnswer(60000);
    }
    double medOn = on.Percentile(0.5), medOff = off.Percentile(0.5);
    std::printf("search of 4000 files with one unreadable file, %d runs each:\n", runs);
    // The percentage is the change against the median without mail: 200 ms off and 204 ms on give
    // +2.0 %. It is 0 when there is no figure to compare with.
    std::printf("  error mail off: median %.1f ms\n  error mail on:  median %.1f ms (%+.1f %%), mails queued %lu\n",
                medOff, medOn, medOff > 0 ? 100.0 * (medOn - medOff) / medOff : 0.0,
                static_cast<unsigned long>(server.ctrl->GetTaskManager()->GetActionsCtrl()->GetSubmittedAlerts()));
    std::printf("taken on a shared, loaded machine: load average %.1f\n", LoadAverage());
    delete server.ctrl;
    close(listener);
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}


double ProcessCpuSeconds()
{
    struct rusage u = {};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU share of one core used by the process over a period.
double CpuPercent(double seconds)
{
    // The calling thread sleeps through the period, so the CPU time used is that of the other
    // threads of the process. 0.2 s of CPU over 20 s is 1 %.
    double cpu0 = ProcessCpuSeconds();
    auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    return 100.0 * (ProcessCpuSeconds() - cpu0) / (Ms(Clock::now() - t0) / 1000.0);
}

// Takes the CPU share twice in the same process, first with the monitors in the list but not
// started, then with them running. The difference is their cost, free of what the other server
// threads use.
int RunMonitors(double seconds)
{
    char tmpl[] = "/tmp/bench-server-XXXXXX";
    if (!mkdtemp(tmpl))
        return 1;
    fs::path root = tmpl;
    Server server;
    if (!server.Open(root)) {
        std::printf("cannot start the server parts\n");
        return 1;
    }
    SCA_SpaceMonList* list = server.ctrl->GetUserConfig()->GetSpaceMonitors();
    AddReadingMonitors(list, root, 100);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    double idle = CpuPercent(seconds);
    if (!server.ctrl->StartSpaceMonitors()) {
        std::printf("cannot start the monitors\n");
        return 1;
    }
    // The start of the monitors and their first readings fall into this pause and not into the
    // measured period.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    SCA_UINT64 readings0 = server.ctrl->GetSpaceMonCtrl()->GetReadingCount();
    double with = CpuPercent(seconds);
    SCA_UINT64 readings = server.ctrl->GetSpaceMonCtrl()->GetReadingCount() - readings0;
    server.ctrl->StopSpaceMonitors();

    // The system monitor's sample: time and heap allocations (process-wide,
    // while the other server threads idle) per sample of the real /proc.
    SCA_SystemMonitor sysmon;
    SCA_ULONG err = 0;
    // An interval of 3,600,000, an hour in milliseconds, keeps the monitor's own thread from
    // sampling during the loop, so the time and the allocations counted belong to the calls made
    // here.
    sysmon.SetInterval(3600 * 1000);
    // One sample is taken before the count starts, so that buffers allocated on first use are not
    // charged to the later ones. If either step fails, the loop does not run and its line is not
    // printed.
    bool sampled = sysmon.StartProcess(0, "/", &err) && sysmon.Sample();
    const int kSamples = 1000;
    // The counter covers the whole process, so the monitors are stopped before it is read;
    // allocations in other threads would be counted too.
    unsigned long long allocs0 = g_allocations.load();
    auto t0 = Clock::now();
    for (int i = 0; sampled && i < kSamples; ++i)
        sysmon.Sample();
    double perSample = Ms(Clock::now() - t0) / kSamples;
    unsigned long long allocs = g_allocations.load() - allocs0;
    sysmon.StopAll();
    // Two independent measurements are subtracted, so with a very small cost and a busy machine
    // the result can even be slightly negative.
    double cost = with - idle;
    std::printf("bench_server monitors: 100 monitors, frequency 1 s, %.0f s per figure\n", seconds);
    std::printf("readings: %.1f per second\n", double(readings) / seconds);
    std::printf("process CPU: idle server %.3f %%, with monitors %.3f %% of a core\n", idle, with);
    std::printf("monitors' cost: %.3f %% of a core (target at most 1 %%) -> %s\n", cost, cost <= 1.0 ? "met" : "NOT met");
    if (sampled)
        std::printf("system monitor sample: %.3f ms, %.2f heap allocations per sample (target 0)\n", perSample,
                    double(allocs) / kSamples);
    std::printf("taken on a shared, loaded machine: load average %.1f\n", LoadAverage());
    delete server.ctrl;
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}


} // namespace


// --- Hostile clients: memory per request and logins under a flood.

long long ProcBytes(pid_t pid, const char* key)
{
    // Walks the status file by its first words and returns the value of the given key in bytes, or
    // -1 if the process or the key is not there. The key includes the colon, as in "VmRSS:". The
    // file gives kB, so 2048 becomes 2,097,152.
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

// Returns a logged-in client whose connection stays open until the pointer goes away, or null when
// the connection or the login failed. The time is written only on success. Each call uses the
// given client directory again, so after the first contact the server's certificate is already
// known there.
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
    // The login comes before the first reading, so the memory of the connection and its session is
    // already in the base and only the request itself is measured.
    auto client = AttackLogIn(port, clientHome);
    if (!client)
        return -1;
    SCA_NetLink* link = client->GetNetTransport()->GetLink();
    long long before = ProcBytes(pid, "VmRSS:");
    // Writing 5 to clear_refs sets the peak value VmHWM back to the present resident size. Without
    // it the largest request so far would hide the peak of each later one.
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
    // A message with no arguments ends in the four bytes of its entry count. They are cut off
    // because the given tree begins with a count of its own, so its content takes the place of the
    // empty one.
    wire.resize(wire.size() - 4);
    return wire + tree;
}

// Appends the low 32 bits with the lowest byte first: 258 becomes the bytes 2, 1, 0, 0.
void PutLe32(std::string* out, std::size_t v)
{
    for (int i = 0; i < 4; ++i)
        out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Runs the real program and measures it from outside through /proc. First come requests of
// different shapes, each set against its own size, then the time of a login alone and with many
// idle sockets open from another address.
int RunAttack(int sockets, long files)
{
    char tmpl[] = "/tmp/pelmr-bench-attack-XXXXXX";
    if (!mkdtemp(tmpl))
        return 1;
    fs::path home = tmpl;
    int port = FreePort();
    pid_t pid = StartServer(home, port);
    fs::path clientHome = home / "client";
    // The time does not matter here; the call waits until the server is up and prepares the client
    // directory that all later logins use.
    FirstContact first = WaitForFirstContact(Clock::now(), port, clientHome);
    if (first.loginMs < 0) {
        std::fprintf(stderr, "the server did not take a login\n");
        StopServerProcess(pid);
        return 1;
    }
    std::printf("Server peak memory for one request (above its resident size before it):\n");
    std::printf("  %-34s %12s %12s %7s %s\n", "request", "bytes", "peak", "ratio", "answered");
    // Sends one request and prints one line. The ratio is the peak divided by the request's size:
    // 3 means that the server needed three times the bytes it was sent.
    auto show = [&](const char* what, const std::string& wire) {
        bool answered = false;
        long long peak = RequestPeak(pid, port, clientHome, wire, &answered);
        std::printf("  %-34s %12zu %12lld %7.2f %s\n", what, wire.size(), peak,
                    static_cast<double>(peak) / static_cast<double>(wire.size()), answered ? "yes" : "no (closed)");
    };
    // One entry with a long value: the count 1, a byte 1, the name's length and the name, then the
    // value's length and the value. For 1 MiB that makes 4 + 1 + 4 + 4 + 4 + 1,048,576 bytes of
    // tree.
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
        // The opposite shape: many entries and hardly any content. Each takes a byte 0 and a name
        // length of 0, 5 bytes in all, so 1 MiB holds 209,715 of them, and the cost of an entry in
        // memory shows against its few bytes on the wire.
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
            // One byte, four bytes of length and a name of 11 characters make exactly 16 bytes.
            PutLe32(&tree, 11);
            tree += "EntryOf16By";
        }
        show("16 MiB of 16-byte entries", RequestWire("GetCommandCount", tree));
    }
    {
        std::size_t nameBytes = 0;
        // A real report for comparison with the made-up shapes. It goes through the client's own
        // call and not through RequestPeak, so the two memory readings are repeated here in the
        // same order: base, reset of the peak, request, peak.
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
        // Ten logins one after the other. The returned client is dropped at once, so each
        // connection is closed before the next begins, and the logins do not compete with each
        // other.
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
    // Raises the soft limit on open files to the hard one, as each socket needs a descriptor. If
    // the limit is still too low the loop below ends early, and the line printed later names the
    // number really opened.
    lim.rlim_cur = lim.rlim_max;
    setrlimit(RLIMIT_NOFILE, &lim);
    std::vector<int> fds;
    for (int i = 0; i < sockets; ++i) {
        // Non-blocking, so connect returns at once and the loop does not wait for one handshake
        // after another. Its result is therefore not looked at; the poll below finds out which
        // sockets are connected.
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
    // Takes every second socket, so of 500 sockets 250 send the start of a record and the other
    // 250 stay wholly silent. The poll waits up to a second for each connection to be complete
    // before anything is sent.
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

// Chooses the benchmark by the first argument and returns its result; an unknown name, or one that
// lacks a required argument, prints the usage and returns 2. The callback is set before any of
// them runs, so errors from the server parts in this process reach the terminal.
int main(int argc, char** argv)
{
    // The heap policy every program of the system starts with.
    if (!SCA_InitSystem(SCA_NONE))
        return 1;
    // The probes ask for results of a running task on purpose; only errors
    // other than that refusal are shown.
    SCA_SetErrorCallback(
        [](tagSCA_ERROR_DESCR* d, void*) {
            // The text is tested for null before it is searched. Messages below the error level
            // are dropped, so they do not mix with the figures.
            if (d->level >= SCA_LEVEL_ERROR && d->text && !std::strstr(d->text, "is not ready"))
                std::fprintf(stderr, "ERR %s\n", d->text);
            return 1;
        },
        nullptr);
    if (argc >= 2 && std::strcmp(argv[1], "report") == 0) {
        long files = 1000000;
        const char* tree = nullptr;
        // The condition i + 1 < argc makes sure that an option has a value after it; an option at
        // the very end is ignored. If one is given twice the last counts here, while the option
        // helper further down takes the first.
        for (int i = 2; i + 1 < argc; ++i) {
            if (std::strcmp(argv[i], "--files") == 0)
                files = std::atol(argv[i + 1]);
            if (std::strcmp(argv[i], "--tree") == 0)
                tree = argv[i + 1];
        }
        return RunReport(files, tree);
    }
    if (argc >= 3 && std::strcmp(argv[1], "memory") == 0) {
        int runs = 10;
        for (int i = 3; i + 1 < argc; ++i)
            if (std::strcmp(argv[i], "--runs") == 0)
                runs = std::atoi(argv[i + 1]);
        return RunMemory(argv[2], runs);
    }
    // Returns the value of a numeric option or the fallback if it is missing. It is used by the
    // modes whose options are all whole numbers.
    auto option = [&](const char* name, int fallback) {
        for (int i = 2; i + 1 < argc; ++i)
            if (std::strcmp(argv[i], name) == 0)
                return std::atoi(argv[i + 1]);
        return fallback;
    };
    if (argc >= 2 && std::strcmp(argv[1], "start") == 0)
        return RunStart(option("--runs", 5));
    if (argc >= 2 && std::strcmp(argv[1], "stop") == 0)
        return RunStop(argc >= 3 ? argv[2] : nullptr);
    if (argc >= 2 && std::strcmp(argv[1], "restart") == 0)
        return RunRestart(option("--runs", 3));
    if (argc >= 2 && std::strcmp(argv[1], "attack") == 0)
        return RunAttack(option("--sockets", 500), option("--files", 100000));
    if (argc >= 2 && std::strcmp(argv[1], "idle") == 0)
        return RunIdle(option("--seconds", 60));
    if (argc >= 2 && std::strcmp(argv[1], "status") == 0) {
        int clients = 20, seconds = 60;
        const char* tree = nullptr;
        for (int i = 2; i + 1 < argc; ++i) {
            if (std::strcmp(argv[i], "--clients") == 0)
                clients = std::atoi(argv[i + 1]);
            if (std::strcmp(argv[i], "--seconds") == 0)
                seconds = std::atoi(argv[i + 1]);
            if (std::strcmp(argv[i], "--tree") == 0)
                tree = argv[i + 1];
        }
        return RunStatus(clients, seconds, tree);
    }
    // Started by StatusServerProcess for the status benchmark and not meant to be called by hand:
    // it expects its requests on standard input.
    if (argc >= 3 && std::strcmp(argv[1], "status-server") == 0)
        return ServeStatus(std::atol(argv[2]));
    if (argc >= 2 && std::strcmp(argv[1], "mail") == 0) {
        int runs = 10;
        for (int i = 2; i + 1 < argc; ++i)
            if (std::strcmp(argv[i], "--runs") == 0)
                runs = std::atoi(argv[i + 1]);
        return RunMail(runs);
    }
    if (argc >= 2 && std::strcmp(argv[1], "monitors") == 0) {
        double seconds = 20;
        for (int i = 2; i + 1 < argc; ++i)
            if (std::strcmp(argv[i], "--seconds") == 0)
                seconds = std::atof(argv[i + 1]);
        return RunMonitors(seconds);
    }
    std::fprintf(stderr,
                 "usage: bench_server report [--files N] [--tree DIR]\n       bench_server memory TREE [--runs N]\n"
                 "       bench_server start [--runs N]\n       bench_server stop [TREE]\n"
                 "       bench_server restart [--runs N]\n       bench_server idle [--seconds N]\n"
                 "       bench_server status [--clients N] [--seconds S] [--tree DIR]\n"
                 "       bench_server mail [--runs N]\n       bench_server monitors [--seconds N]\n");
    return 2;
}
