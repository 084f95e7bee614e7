// Directory scanner throughput: files delivered per second through the 64
// task records of a search, with 1, 2, 4 and 8 scanner threads, the consumer
// handing every record straight back (the engine's thread at its fastest).
//
//     bench_scanner [DIR [THREADS...]]
//
// Without DIR a tree of 40,000 small files in 400 directories is made in a
// temporary directory and removed afterwards. Run twice for warm-cache figures.
#include "SCA_FileScanner.h"
#include "SCA_FileTask.h"
#include "SCA_PerfCounter.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string MakeTree()
{
    std::string tmpl = (fs::temp_directory_path() / "bench-scanner-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        return {};
    char name[64];
    for (int d = 0; d < 400; ++d) {
        std::snprintf(name, sizeof(name), "d%d/s%d", d % 20, d);
        fs::path dir = fs::path(tmpl) / name;
        fs::create_directories(dir);
        for (int f = 0; f < 100; ++f) {
            std::snprintf(name, sizeof(name), "f%d.dat", f);
            std::ofstream(dir / name) << d << ':' << f;
        }
    }
    return tmpl;
}

struct Result {
    SCA_ULONG files;
    SCA_ULONG dirs;
    double ms;
};

Result Scan(const std::string& root, SCA_ULONG threads)
{
    SCA_FastDataQueue<SCA_FileTask*> freeRing(64), output(64);
    std::vector<std::unique_ptr<SCA_FileTask>> records;
    for (int i = 0; i < 64; ++i) {
        records.emplace_back(new SCA_FileTask(SCA_TASK_SCAN));
        freeRing.Put(records.back().get());
    }
    SCA_FileScanner scanner;
    scanner.SetInputQueue(&freeRing);
    scanner.SetOutputQueue(&output);
    scanner.SetDirScanThreads(threads);
    scanner.AddInput(root.c_str(), 0);
    SCA_PerfCounter counter;
    scanner.StartProcess();
    SCA_ULONG files = 0;
    for (;;) {
        SCA_FileTask* task = nullptr;
        bool got = false;
        // The consumer polls a little before it sleeps, as a busy engine does.
        for (int spin = 0; spin < 256 && !got; ++spin) {
            got = output.Get(&task, 0);
            if (!got)
                std::this_thread::yield();
        }
        if (got || (output.Get(&task, 100) && task)) {
            ++files;
            freeRing.Put(task);
            continue;
        }
        if (scanner.GetProcessStatus() != SCA_STATUS_RUNNING && output.Count() == 0 && freeRing.Count() == 64)
            break;
    }
    double ms = counter.GetTime();
    scanner.StopAll();
    return {files, scanner.GetTotalDirs(), ms};
}

} // namespace

int main(int argc, char** argv)
{
    std::string root = argc > 1 ? argv[1] : MakeTree();
    if (root.empty()) {
        std::fprintf(stderr, "cannot make the tree\n");
        return 1;
    }
    Scan(root, 4); // warms the cache
    std::printf("%-8s %10s %8s %10s %12s\n", "threads", "files", "dirs", "ms", "files/s");
    std::vector<SCA_ULONG> counts = {1u, 2u, 4u, 8u};
    if (argc > 2) {
        counts.clear();
        for (int i = 2; i < argc; ++i)
            counts.push_back(static_cast<SCA_ULONG>(std::atoi(argv[i])));
    }
    for (SCA_ULONG threads : counts) {
        Result r = Scan(root, threads);
        std::printf("%-8u %10u %8u %10.1f %12.0f\n", threads, r.files, r.dirs, r.ms, r.files / (r.ms / 1000.0));
    }
    if (argc <= 1)
        fs::remove_all(root);
    return 0;
}
