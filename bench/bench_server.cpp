// Server task manager benchmark.
//
//   bench_server report [--files N]        how the task manager answers while
//                                          the finish of a large search runs,
//                                          against the bare save of its report
//   bench_server memory TREE [--runs N]    resident size of the idle server
//                                          before and after searches of TREE
//   bench_server monitors [--seconds N]    CPU of 100 disk-space monitors
//                                          polled each second (target at
//                                          most 1 % of a core)
//
// Both run the real controller parts (configurations, report store, task
// manager) in a temporary data root. The machine is shared: the figures are
// printed with the load average they were taken under.
#include "AllocCounter.h"
#include "SCA_DupCommand.h"
#include "SCA_DupReport.h"
#include "SCA_PelimorCtrl.h"
#include "SCA_Report.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/resource.h>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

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

double ProcessCpuSeconds()
{
    struct rusage u = {};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU share of one core used by the process over a period.
double CpuPercent(double seconds)
{
    double cpu0 = ProcessCpuSeconds();
    auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    return 100.0 * (ProcessCpuSeconds() - cpu0) / (Ms(Clock::now() - t0) / 1000.0);
}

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
    for (int i = 0; i < 100; ++i) {
        fs::path dir = root / ("watched" + std::to_string(i));
        fs::create_directories(dir);
        auto* m = new SCA_SpaceMon(dir.c_str());
        m->SetEnabled(1);
        m->SetFrequency(1);
        auto* a = new SCA_SpaceMonAction();
        a->SetCondType(SCA_SPACEMON_COND_BELOW);  // never holds: only the polling is measured
        a->SetCondValue(0);
        a->SetCondUnits(SCA_SPACEMON_UNITS_BYTES);
        a->SetExecuteCommand(1);
        m->AddAction(a);
        SCA_MutexLock lock(list->GetMutex());
        list->AddMonitor(m);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    double idle = CpuPercent(seconds);
    if (!server.ctrl->StartSpaceMonitors()) {
        std::printf("cannot start the monitors\n");
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    SCA_UINT64 readings0 = server.ctrl->GetSpaceMonCtrl()->GetReadingCount();
    double with = CpuPercent(seconds);
    SCA_UINT64 readings = server.ctrl->GetSpaceMonCtrl()->GetReadingCount() - readings0;
    server.ctrl->StopSpaceMonitors();

    // The system monitor's sample: time and heap allocations (process-wide,
    // while the other server threads idle) per sample of the real /proc.
    SCA_SystemMonitor sysmon;
    SCA_ULONG err = 0;
    sysmon.SetInterval(3600 * 1000);
    bool sampled = sysmon.StartProcess(0, "/", &err) && sysmon.Sample();
    const int kSamples = 1000;
    unsigned long long allocs0 = g_allocations.load();
    auto t0 = Clock::now();
    for (int i = 0; sampled && i < kSamples; ++i)
        sysmon.Sample();
    double perSample = Ms(Clock::now() - t0) / kSamples;
    unsigned long long allocs = g_allocations.load() - allocs0;
    sysmon.StopAll();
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
    if (argc >= 2 && std::strcmp(argv[1], "monitors") == 0) {
        double seconds = 20;
        for (int i = 2; i + 1 < argc; ++i)
            if (std::strcmp(argv[i], "--seconds") == 0)
                seconds = std::atof(argv[i + 1]);
        return RunMonitors(seconds);
    }
    std::fprintf(stderr, "usage: bench_server report [--files N]\n       bench_server memory TREE [--runs N]\n"
                         "       bench_server monitors [--seconds N]\n");
    return 2;
}
