// bench_server restart [--runs N]
//
// A restart request until the port answers TLS again.
#include "ServerBench.h"

#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>

namespace server_bench {

// Restarts one in-process server again and again, timing each round from the request to the first
// TLS connection of a new client.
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
        // A control port of 0 shows that the old listener is gone. Without this wait the next loop
        // would end at once on the old port, and the client could reach the listener about to
        // close. Both loops share one limit of 60 seconds from the request.
        while (server.ctrl.GetControlPort() != 0 && Clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        while (server.ctrl.GetControlPort() == 0 && Clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Read again after each restart, so the client follows the new listener even if its port
        // differs.
        port = server.ctrl.GetControlPort();
        FirstContact c = WaitForFirstContact(t0, port, root / ("client" + std::to_string(run)));
        answered.ms.push_back(c.connectMs);
    }
    server.ctrl.RequestStop();
    // Waits for the server's run to end, so the stop request has to come first.
    server.run.get();
    std::printf("restart request to TLS answering again: median %.0f ms, max %.0f ms (target 1000 ms pause + 500 ms)\n",
                answered.Percentile(0.5), answered.Max());
    return Finish(root);
}

} // namespace server_bench
