// bench_server memory TREE [--runs N]
//
// The resident size of the idle server before and after searches of TREE:
// after the first search, and its growth from the second run to the tenth.
#include "ServerBench.h"

#include <cstdio>
#include <fstream>
#include <thread>
#include <unistd.h>
#include <vector>

namespace server_bench {

namespace {

// The second number in /proc/self/statm is the count of resident pages, so the first is read only
// to get past it. The page size turns the count into megabytes: 25600 pages of 4096 bytes give
// 100.0. If the file cannot be read, the result is 0.
double ResidentMb()
{
    long pages = 0, resident = 0;
    std::ifstream in("/proc/self/statm");
    in >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

} // namespace

// Runs one command again and again on a single server, so that whatever a search leaves behind
// adds up in the later readings. Needs at least one run, as the first reading is always judged.
int RunMemory(const fs::path& tree, int runs)
{
    Server server;
    fs::path root = OpenInTempRoot(&server);
    if (root.empty())
        return 1;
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
    // The allowance is the larger of 20 MB and a tenth of the baseline: 100 MB idle gives a limit
    // of 120 MB, 300 MB gives 330 MB.
    double limit = baseline + std::max(20.0, baseline * 0.10);
    std::printf("after the first search: %.1f MB (limit %.1f MB) -> %s\n", after[0], limit,
                after[0] <= limit ? "met" : "NOT met");
    if (after.size() >= 10) {
        // Index 1 is run 2 and index 9 is run 10. Run 1 stays out because its growth is judged by
        // the limit above.
        double growth = after[9] - after[1];
        std::printf("growth from run 2 to run 10: %.1f MB (limit 5 MB) -> %s\n", growth,
                    growth <= 5 ? "met" : "NOT met");
    }
    return Finish(root, &server);
}

} // namespace server_bench
