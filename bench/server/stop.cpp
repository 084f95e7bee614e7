// bench_server stop [TREE]
//
// SIGTERM to exit of the idle program; with TREE, the controller's stop while
// a search of TREE runs.
#include "ServerBench.h"

#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>

namespace server_bench {

int RunStop(const char* tree)
{
    // The process id in the name keeps two benches running at once out of each other's files.
    fs::path root = fs::temp_directory_path() / ("bench_server_stop_" + std::to_string(getpid()));
    Samples idle;
    for (int run = 0; run < 5; ++run) {
        int port = FreePort();
        // Each run gets a directory of its own, idle0 to idle4, and a newly picked port.
        pid_t pid = StartServer(root / ("idle" + std::to_string(run)), port);
        auto limit = Clock::now() + std::chrono::seconds(60);
        // The signal waits for the port to answer, for up to 60 s, so that start-up stays out of
        // the figure.
        while (!PortAnswers(port) && Clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        idle.ms.push_back(StopServerProcess(pid));
    }
    std::printf("SIGTERM to exit, idle program: median %.0f ms, max %.0f ms (target 500 ms)\n", idle.Percentile(0.5),
                idle.Max());
    if (tree) {
        InProcessServer server;
        if (!server.Start(root / "search")) {
            std::printf("the in-process server did not start\n");
            return 1;
        }
        // view only borrows the controller held inside server, to use the helpers AddCommand,
        // Start and Phase on it.
        Server view;
        view.ctrl = &server.ctrl;
        SCA_ULONG commandId = view.AddCommand(tree, 1000000);
        SCA_ULONG taskId = view.Start(commandId);
        // Let the search get well under way.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        // Read before the stop is requested, since the label must tell what the stop interrupted;
        // phase 0 is a running search.
        int phase = view.Phase(taskId);
        auto t0 = Clock::now();
        server.ctrl.RequestStop();
        // Blocks until the run has ended; the time is taken after it, in the printf arguments.
        int ok = server.run.get();
        std::printf("stop while a search of %s runs (%s): %.0f ms to the end of the run (target 3000 ms)%s\n", tree,
                    phase == 0 ? "scanning or hashing" : "already finishing", Ms(Clock::now() - t0),
                    ok ? "" : ", run failed");
        std::printf("  (the controller in this process, stopped as SIGTERM stops it; the process exit adds little)\n");
    }
    return Finish(root);
}

} // namespace server_bench
