// bench_server idle [--seconds N]
//
// CPU and wakeups of the idle program (60 s by default).
#include "ServerBench.h"

#include <cstdio>
#include <thread>
#include <unistd.h>

namespace server_bench {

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
    return Finish(root);
}

} // namespace server_bench
