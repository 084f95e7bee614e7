// The duplicate search engine over directories, printing the groups it found
// as fdupes does: one path per line, a blank line after each group. Hard-link
// names of one file count once. Timings go to stderr.
//
//     pelmr_bench [-w WORKERS] [-s SCANNERS] [-t SIGTYPE] [-q] DIR...
//
// The threads are fitted to the processors the process may run on: two
// scanner threads (one with fewer than four processors), a hashing worker
// for each processor the scanners leave, at least three (they wait on file
// reads), and the engine's thread, the one extra, which waits whenever the
// others have nothing for it. -w and -s set the counts; -q prints nothing
// but the figures.
#include "PrintGroups.h"
#include "SCA_DupManager.h"
#include "SCA_PerfCounter.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

SCA_ULONG UsableCpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        int n = CPU_COUNT(&set);
        if (n > 0)
            return static_cast<SCA_ULONG>(n);
    }
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<SCA_ULONG>(n) : 1;
}

void Usage()
{
    std::fprintf(stderr, "usage: pelmr_bench [-w WORKERS] [-s SCANNERS] [-t SIGTYPE] [-q] DIR...\n");
}

} // namespace

int main(int argc, char** argv)
{
    SCA_ULONG cpus = UsableCpus();
    SCA_ULONG workers = 0;
    SCA_ULONG scanners = 0;
    SCA_ULONG sigType = 0;
    bool quiet = false;
    int opt;
    while ((opt = getopt(argc, argv, "w:s:t:q")) != -1) {
        switch (opt) {
        case 'w': workers = static_cast<SCA_ULONG>(std::atoi(optarg)); break;
        case 's': scanners = static_cast<SCA_ULONG>(std::atoi(optarg)); break;
        case 't': sigType = static_cast<SCA_ULONG>(std::atoi(optarg)); break;
        case 'q': quiet = true; break;
        default: Usage(); return 2;
        }
    }
    if (optind >= argc) {
        Usage();
        return 2;
    }
    if (scanners == 0)
        scanners = cpus >= 4 ? 2 : 1;
    if (workers == 0)
        workers = cpus > scanners + 4 ? cpus - scanners : 3;

    SCA_PerfCounter total;
    auto engine = std::make_unique<SCA_DupManager>(nullptr, nullptr, nullptr);
    if (!engine->GetStatus())
        return 1;
    SCA_DupCommand command(nullptr);
    command.SetName("pelmr_bench");
    command.SetMaxDupFileSet(0xFFFFFFFF);
    command.SetSignatureType(sigType);
    command.SetStreamCount(workers);
    command.SetDirScanThreads(scanners);
    for (int i = optind; i < argc; ++i)
        command.AddInput(SCA_DUP_INPUT_DIR, argv[i]);

    if (!engine->Init(&command) || !engine->StartProcess())
        return 1;
    // The run's thread ends when the scan and all hashing are done.
    while (engine->GetProcessStatus() == SCA_STATUS_RUNNING)
        engine->Wait(100);
    double searchMs = total.GetTime();
    SCA_ULONG submitted = engine->GetSubmittedTasks();
    SCA_UINT64 hashed = engine->GetProcessedSpace();
    engine->StopProcess(0);
    double stopMs = total.GetTime() - searchMs;

    SCA_DupReport* report = engine->GetDupReport();
    if (!quiet)
        PrintGroups(report);
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    std::fprintf(stderr,
                 "pelmr_bench: %u files, %u dirs, %u sets, %u duplicates, %u errors, status %u; "
                 "search %.0f ms, sets %.0f ms, %u workers, %u scanners, %u tasks, %llu MB hashed, peak %ld MB\n",
                 report->GetTotalFiles(), report->GetTotalDirs(), report->GetDupSets(), report->GetDupFiles(),
                 engine->GetProcessLog()->GetErrorCount(), engine->GetProcessStatus(), searchMs, stopMs, workers,
                 scanners, submitted, static_cast<unsigned long long>(hashed >> 20), usage.ru_maxrss / 1024);
    return engine->GetProcessStatus() == SCA_STATUS_COMPLETED ? 0 : 3;
}
