// bench_server monitors [--seconds N]
//
// CPU of 100 disk-space monitors polled each second (target at most 1 % of a
// core), and the time and heap allocations of one sample of the system
// monitor.
#include "ServerBench.h"

#include "AllocCounter.h"
#include "SCA_SystemMonitor.h"

#include <cstdio>
#include <sys/resource.h>
#include <thread>

namespace server_bench {

namespace {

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

} // namespace

int RunMonitors(double seconds)
{
    Server server;
    fs::path root = OpenInTempRoot(&server);
    if (root.empty())
        return 1;
    SCA_SpaceMonList* list = server.ctrl->GetUserConfig()->GetSpaceMonitors();
    AddReadingMonitors(list, root, 100);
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
    std::printf("monitors' cost: %.3f %% of a core (target at most 1 %%) -> %s\n", cost,
                cost <= 1.0 ? "met" : "NOT met");
    if (sampled)
        std::printf("system monitor sample: %.3f ms, %.2f heap allocations per sample (target 0)\n", perSample,
                    double(allocs) / kSamples);
    return Finish(root, &server);
}

} // namespace server_bench
