// Duplicate report file: time to save and load a report of a million files
// (sets of 2 to 4 files, ten files per directory) and the memory it takes,
// as peak resident size per file beyond the bytes of the names.
#include "BenchReportShape.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Takes the second field of statm, the resident pages, and turns it into KB by the page size: with
// 4096-byte pages, 500 pages give 2000. If the file cannot be read, the result is 0.
long CurrentRssKb()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Linux gives ru_maxrss in KB. It is the high-water mark of the whole process and never falls, so
// each reading also covers all the phases before it.
long PeakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv)
{
    const SCA_ULONG files = argc > 1 ? static_cast<SCA_ULONG>(std::stoul(argv[1])) : 1000000;
    // The process id keeps runs that share a directory from writing the same file.
    std::string path =
        (argc > 2 ? std::string(argv[2]) : std::string("/tmp")) + "/bench_report_" + std::to_string(getpid()) + ".bkr";

    long baseKb = CurrentRssKb();
    std::size_t nameBytes = 0;
    auto t0 = std::chrono::steady_clock::now();
    SCA_DupReport* report = BuildBenchReport(files, &nameBytes);
    if (!report)
        return std::printf("cannot add set\n"), 1;
    double build = Seconds(t0);
    long builtKb = CurrentRssKb();
    SCA_ULONG sets = report->GetDupSetCount();
    SCA_ULONG dirs = report->GetPathHash()->GetPathCount();

    t0 = std::chrono::steady_clock::now();
    SCA_ULONG error = 0;
    if (!report->Save(path.c_str(), nullptr, &error))
        return std::printf("save failed (%u)\n", error), 1;
    double save = Seconds(t0);
    // Read before the load starts, because a later reading could no longer tell the peak of the
    // save from that of the load.
    long savePeakKb = PeakRssKb();
    delete report;
    // Hands the freed heap pages back to the kernel. Without this the load could reuse pages that
    // are still resident, and its growth over beforeLoadKb would come out too small.
    malloc_trim(0);

    long beforeLoadKb = CurrentRssKb();
    t0 = std::chrono::steady_clock::now();
    auto* loaded = new SCA_DupReport(nullptr, nullptr, nullptr);
    if (!loaded->Load(path.c_str(), nullptr, 1, &error))
        return std::printf("load failed (%u)\n", error), 1;
    double load = Seconds(t0);
    long loadedKb = CurrentRssKb();
    long peakKb = PeakRssKb();
    if (loaded->CalcCurrentDupFileCount() != files)
        return std::printf("loaded %u files, wanted %u\n", loaded->CalcCurrentDupFileCount(), files), 1;

    // Seeking to the end gives the file length; fileBytes stays 0 if the file cannot be opened.
    std::FILE* fp = std::fopen(path.c_str(), "rb");
    long fileBytes = 0;
    if (fp) {
        std::fseek(fp, 0, SEEK_END);
        fileBytes = std::ftell(fp);
        std::fclose(fp);
    }
    delete loaded;
    std::remove(path.c_str());

    double perName = static_cast<double>(nameBytes) / files;
    // Spreads a growth in KB over the files and takes off the average name length. With 1,000,000
    // files, 200,000 KB and 30-byte names: 204.8 - 30 = 174.8 bytes per file.
    auto perFile = [&](long kb) { return static_cast<double>(kb) * 1024.0 / files - perName; };
    std::printf("files: %u in %u sets, %u directories; names %.1f bytes each\n", files, sets, dirs, perName);
    std::printf("report file: %.1f MB\n", fileBytes / 1048576.0);
    std::printf("build: %.3f s  save: %.3f s  load: %.3f s\n", build, save, load);
    std::printf("resident after build:  %7.1f MB  (%.0f bytes/file beyond the name)\n", (builtKb - baseKb) / 1024.0,
                perFile(builtKb - baseKb));
    std::printf("resident after load:   %7.1f MB  (%.0f bytes/file beyond the name)\n",
                (loadedKb - beforeLoadKb) / 1024.0, perFile(loadedKb - beforeLoadKb));
    std::printf("peak resident (save):  %7.1f MB  (%.0f bytes/file beyond the name)\n", (savePeakKb - baseKb) / 1024.0,
                perFile(savePeakKb - baseKb));
    std::printf("peak resident (whole): %7.1f MB  (%.0f bytes/file beyond the name)\n", (peakKb - baseKb) / 1024.0,
                perFile(peakKb - baseKb));
    return 0;
}
