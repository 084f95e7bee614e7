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
#include "SCA_FileSig.h"
#include "SCA_PerfCounter.h"
#include "SCA_RingTake.h"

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

// The process's I/O counters: bytes its read calls returned (page-cache hits
// included), bytes the device delivered for it, and its read calls.
struct IoCounters {
    unsigned long long rchar = 0, readBytes = 0, syscr = 0;
};

IoCounters ReadIoCounters()
{
    IoCounters io;
    FILE* f = std::fopen("/proc/self/io", "r");
    if (!f)
        return io;
    char key[64];
    unsigned long long value = 0;
    while (std::fscanf(f, "%63[^:]: %llu\n", key, &value) == 2) {
        if (std::strcmp(key, "rchar") == 0)
            io.rchar = value;
        else if (std::strcmp(key, "read_bytes") == 0)
            io.readBytes = value;
        else if (std::strcmp(key, "syscr") == 0)
            io.syscr = value;
    }
    std::fclose(f);
    return io;
}

double Seconds(const struct timeval& tv)
{
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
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

    const IoCounters ioBefore = ReadIoCounters();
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

    const IoCounters io = ReadIoCounters();
    SCA_DupReport* report = engine->GetDupReport();
    if (!quiet)
        PrintGroups(report);
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    std::fprintf(stderr,
                 "pelmr_bench: %u files, %u dirs, %u sets, %u duplicates, %u errors, status %u; "
                 "search %.0f ms, sets %.0f ms, %u workers, %u scanners, %u tasks, %llu MB hashed, peak %ld MB, "
                 "CPU %.2f s user %.2f s system\n",
                 report->GetTotalFiles(), report->GetTotalDirs(), report->GetDupSets(), report->GetDupFiles(),
                 engine->GetProcessLog()->GetErrorCount(), engine->GetProcessStatus(), searchMs, stopMs, workers,
                 scanners, submitted, static_cast<unsigned long long>(hashed >> 20), usage.ru_maxrss / 1024,
                 Seconds(usage.ru_utime), Seconds(usage.ru_stime));
    // What the search asked of its read calls against what the disk had to
    // deliver for it: far more delivered than asked is read-ahead wasted.
    std::fprintf(stderr,
                 "pelmr_bench: read calls %llu returned %.1f MB; the device delivered %.1f MB; "
                 "%llu files read through io_uring\n",
                 io.syscr - ioBefore.syscr, static_cast<double>(io.rchar - ioBefore.rchar) / 1048576.0,
                 static_cast<double>(io.readBytes - ioBefore.readBytes) / 1048576.0,
                 static_cast<unsigned long long>(SCA_FileSig::GetRingFiles()));
    // The hand-offs between the threads: a wait that polled and found a
    // record spared a wake-up; each sleep costs one at most.
    const SCA_RingWaitCounts waits = SCA_GetRingWaitCounts();
    std::fprintf(stderr, "pelmr_bench: hand-offs polled %llu times (%llu found a record), slept %llu times\n",
                 waits.polls, waits.hits, waits.sleeps);
    const int code = engine->GetProcessStatus() == SCA_STATUS_COMPLETED ? 0 : 3;
    // The search's threads have ended and the process ends here: freeing the
    // report's sets one by one would only delay the exit.
    static_cast<void>(engine.release());
    return code;
}
