// Server task manager benchmark.
//
//   bench_server report [--files N]        how the task manager answers while
//                                          the finish of a large search runs,
//                                          against the bare save of its report
//   bench_server memory TREE [--runs N]    resident size of the idle server
//                                          before and after searches of TREE
//   bench_server mail [--runs N]           the notification thread against a
//                                          mail server that accepts and never
//                                          answers: how long 64 alerts take to
//                                          queue and the 65th to be refused,
//                                          and a search's time with error mail
//                                          on and off (run as root it drops to
//                                          uid 65534, so that a file can be
//                                          unreadable)
//
// Both run the real controller parts (configurations, report store, task
// manager) in a temporary data root. The machine is shared: the figures are
// printed with the load average they were taken under.
#include "SCA_DupActionsCtrl.h"
#include "SCA_DupCommand.h"
#include "SCA_DupReport.h"
#include "SCA_PelimorCtrl.h"
#include "SCA_ProcessLog.h"
#include "SCA_Report.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <grp.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double LoadAverage()
{
    double load = 0;
    std::ifstream in("/proc/loadavg");
    in >> load;
    return load;
}

double ResidentMb()
{
    long pages = 0, resident = 0;
    std::ifstream in("/proc/self/statm");
    in >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

struct Samples {
    std::vector<double> ms;
    double Percentile(double p)
    {
        if (ms.empty())
            return 0;
        std::sort(ms.begin(), ms.end());
        size_t i = std::min(ms.size() - 1, size_t(p * double(ms.size() - 1) + 0.5));
        return ms[i];
    }
    double Max() { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

struct Server {
    fs::path home;
    SCA_PelimorCtrl* ctrl = nullptr;

    bool Open(const fs::path& root)
    {
        home = root / "home";
        fs::create_directories(home);
        setenv("PELMR_HOME", home.c_str(), 1);
        ctrl = new SCA_PelimorCtrl();
        SCA_ULONG err = 0;
        if (!ctrl->GetConfig()->Init("pelmr", &err) || !ctrl->GetUserConfig()->Init(ctrl->GetConfig(), nullptr) ||
            !ctrl->GetUserConfig()->InitDefConfig(ctrl->GetConfig()))
            return false;
        ctrl->GetUserConfig()->SetReportsDirectory((home / "reports").c_str());
        return ctrl->GetReportManager()->Init() && ctrl->GetTaskManager()->StartProcess();
    }

    SCA_ULONG AddCommand(const fs::path& dir, SCA_ULONG maxSets)
    {
        SCA_DupCommand command(ctrl->GetUserConfig());
        command.SetName("bench");
        command.AddInputDir(dir.c_str());
        command.SetMaxDupFileSet(maxSets);
        command.SetMaxDisplaySet(maxSets);
        SCA_ULONG id = SCA_NONE;
        SCA_MutexLock cfg(ctrl->GetConfigLock());
        ctrl->GetUserConfig()->GetCommandList()->AddCommand(&command, &id);
        return id;
    }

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
        int phase = 2;
        ctrl->GetTaskManager()->VisitTask(taskId, [&](const SCA_DupTask* t) {
            phase = t->IsFinishing() ? 1 : (t->IsActive() ? 0 : 2);
        });
        return phase;
    }
};

int MakePairs(const fs::path& tree, long files)
{
    long pairs = files / 2;
    char content[96];
    for (long i = 0; i < pairs; ++i) {
        fs::path dir = tree / std::to_string(i / 500);
        if (i % 500 == 0)
            fs::create_directories(dir);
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

int RunReport(long files)
{
    char tmpl[] = "/tmp/bench-server-XXXXXX";
    if (!mkdtemp(tmpl))
        return 1;
    fs::path root = tmpl;
    std::printf("bench_server report: %ld files in %ld duplicate pairs under %s\n", files, files / 2, root.c_str());
    auto t0 = Clock::now();
    if (!MakePairs(root / "tree", files)) {
        std::printf("cannot write the tree\n");
        return 1;
    }
    std::printf("tree written in %.1f s\n", Ms(Clock::now() - t0) / 1000);

    Server server;
    if (!server.Open(root)) {
        std::printf("cannot start the server parts\n");
        return 1;
    }
    SCA_DupTaskManager* tm = server.ctrl->GetTaskManager();
    SCA_ULONG cmd = server.AddCommand(root / "tree", SCA_ULONG(files));
    auto searchStart = Clock::now();
    SCA_ULONG taskId = server.Start(cmd);
    if (taskId == SCA_NONE) {
        std::printf("cannot start the search\n");
        return 1;
    }

    std::atomic<int> phase{0};
    std::atomic<bool> quit{false};
    Samples requests, status;
    std::thread requester([&] {
        while (!quit) {
            int before = phase.load();
            SCA_DupTaskDataRef data;
            tm->GetAgentTaskData(2, &data);
            data->SetOutput(new SCA_ConfigObj("DupResults"));
            auto t = Clock::now();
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
        if (p >= 1 && phase.load() == 0) {
            finishStart = Clock::now();
            phase = 1;
        }
        if (p == 2) {
            finishEnd = Clock::now();
            if (phase.load() == 0)
                finishStart = finishEnd;
            phase = 2;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    quit = true;
    requester.join();
    poller.join();

    SCA_ULONG reportId = SCA_NONE;
    tm->VisitTask(taskId, [&](const SCA_DupTask* t) { reportId = t->GetReportId(); });
    double finishMs = Ms(finishEnd - finishStart);
    std::printf("search %.1f s, of which the finish (sets, report saved and indexed) %.0f ms\n",
                Ms(finishEnd - searchStart) / 1000, finishMs);

    SCA_DupReport report(server.ctrl->GetConfig(), server.ctrl->GetUserConfig(), server.ctrl->GetParams());
    if (reportId == SCA_NONE || !server.ctrl->GetReportManager()->LoadReport(0, reportId, &report, nullptr)) {
        std::printf("no report was saved\n");
        return 1;
    }
    std::string bare = (root / "bare.bkr").string();
    SCA_ULONG err = 0;
    auto s0 = Clock::now();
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
    delete server.ctrl;
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}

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
    double limit = baseline + std::max(20.0, baseline * 0.10);
    std::printf("after the first search: %.1f MB (limit %.1f MB) -> %s\n", after[0], limit,
                after[0] <= limit ? "met" : "NOT met");
    if (after.size() >= 10) {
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


// A listening socket on 127.0.0.1 that never accepts: connections complete in
// the kernel's backlog and then hear nothing. Its port, or 0.
int SilentServer(int* fd)
{
    *fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(a);
    if (*fd < 0 || bind(*fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || listen(*fd, 128) != 0 ||
        getsockname(*fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return 0;
    return ntohs(a.sin_port);
}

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

int RunMail(int runs)
{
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
            queued += notify();
            each.ms.push_back(Ms(Clock::now() - t));
        }
        double all = Ms(Clock::now() - start);
        auto t = Clock::now();
        int refused = !notify();
        double refusal = Ms(Clock::now() - t);
        std::printf("alert queue (thread held by a silent server):\n");
        std::printf("  %d of 64 alerts queued in %.3f ms in all (max %.3f ms each)\n", queued, all, each.Max());
        std::printf("  65th alert %s in %.3f ms\n", refused ? "refused" : "NOT refused", refusal);
        t = Clock::now();
        actions.StopAll();
        std::printf("  stop with a mail stalled: %.1f ms\n", Ms(Clock::now() - t));
    }

    // --- A search's time with error mail on and off; each search has one
    // unreadable file, so each finish with mail on hands over an alert.
    fs::path tree = root / "tree";
    if (!MakePairs(tree, 4000))
        return 1;
    std::ofstream(tree / "locked.dat") << std::string(777, 'L');
    std::ofstream(tree / "twin.dat") << std::string(777, 'L');
    fs::permissions(tree / "locked.dat", fs::perms::none);
    SCA_ULONG command = server.AddCommand(tree, 1000);
    Samples on, off;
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
        server.ctrl->GetTaskManager()->DeleteTask(task, data);
        data->WaitForAnswer(60000);
    }
    double medOn = on.Percentile(0.5), medOff = off.Percentile(0.5);
    std::printf("search of 4000 files with one unreadable file, %d runs each:\n", runs);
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

} // namespace

int main(int argc, char** argv)
{
    // The probes ask for results of a running task on purpose; only errors
    // other than that refusal are shown.
    SCA_SetErrorCallback(
        [](tagSCA_ERROR_DESCR* d, void*) {
            if (d->level >= SCA_LEVEL_ERROR && d->text && !std::strstr(d->text, "is not ready"))
                std::fprintf(stderr, "ERR %s\n", d->text);
            return 1;
        },
        nullptr);
    if (argc >= 2 && std::strcmp(argv[1], "report") == 0) {
        long files = 1000000;
        for (int i = 2; i + 1 < argc; ++i)
            if (std::strcmp(argv[i], "--files") == 0)
                files = std::atol(argv[i + 1]);
        return RunReport(files);
    }
    if (argc >= 3 && std::strcmp(argv[1], "memory") == 0) {
        int runs = 10;
        for (int i = 3; i + 1 < argc; ++i)
            if (std::strcmp(argv[i], "--runs") == 0)
                runs = std::atoi(argv[i + 1]);
        return RunMemory(argv[2], runs);
    }
    if (argc >= 2 && std::strcmp(argv[1], "mail") == 0) {
        int runs = 10;
        for (int i = 2; i + 1 < argc; ++i)
            if (std::strcmp(argv[i], "--runs") == 0)
                runs = std::atoi(argv[i + 1]);
        return RunMail(runs);
    }
    std::fprintf(stderr, "usage: bench_server report [--files N]\n       bench_server memory TREE [--runs N]\n"
                         "       bench_server mail [--runs N]\n");
    return 2;
}
