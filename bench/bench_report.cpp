// Duplicate report file: time to save and load a report of a million files
// (sets of 2 to 4 files, ten files per directory) and the memory it takes,
// as peak resident size per file beyond the bytes of the names.
#include "SCA_DupReport.h"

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

long CurrentRssKb()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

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
    std::string path = (argc > 2 ? std::string(argv[2]) : std::string("/tmp")) + "/bench_report_" +
                       std::to_string(getpid()) + ".bkr";

    long baseKb = CurrentRssKb();
    std::size_t nameBytes = 0;
    char name[64];
    auto t0 = std::chrono::steady_clock::now();
    auto* report = new SCA_DupReport(nullptr, nullptr, nullptr);
    report->GetUserList()->AddUser("owner", nullptr);
    SCA_ULONG made = 0;
    for (SCA_ULONG s = 0; made < files; ++s) {
        SCA_DupSet* set = nullptr;
        if (!report->AddSet(&set))
            return std::printf("cannot add set\n"), 1;
        SCA_UINT64 size = 4096 + s;
        set->SetFileSize(size);
        char sig[65];
        std::snprintf(sig, sizeof(sig), "%064X", s);
        set->SetSignature(sig);
        SCA_ULONG count = 2 + s % 3;
        for (SCA_ULONG i = 0; i < count && made < files; ++i, ++made) {
            SCA_DupFile* f = nullptr;
            set->AddFile(SCA_NONE, &f);
            int n = std::snprintf(name, sizeof(name), "IMG_%07u copy.jpg", made);
            nameBytes += static_cast<std::size_t>(n) + 1;
            f->SetName(name);
            f->SetFileSize(size);
            f->SetCreationDate(130000000000000000ull + made);
            f->SetModificationDate(131000000000000000ull + made);
            f->SetAccessDate(132000000000000000ull + made);
            f->SetUserId(0);
            std::snprintf(name, sizeof(name), "/home/user/photos/%04u/album %05u", made / 100000, made / 10);
            f->SetPathId(report->GetPathHash()->GetPathId(name));
            f->SetAttributes(0x20);
            if (i > 0) {
                report->AddDupFiles();
                report->AddDiskSpace(size);
            }
        }
        set->SetDiskSpace(size * set->GetFileCount());
        set->SelectNewestDuplicates();
        report->AddDupSets();
    }
    double build = Seconds(t0);
    long builtKb = CurrentRssKb();
    SCA_ULONG sets = report->GetDupSetCount();
    SCA_ULONG dirs = report->GetPathHash()->GetPathCount();

    t0 = std::chrono::steady_clock::now();
    SCA_ULONG error = 0;
    if (!report->Save(path.c_str(), nullptr, &error))
        return std::printf("save failed (%u)\n", error), 1;
    double save = Seconds(t0);
    long savePeakKb = PeakRssKb();
    delete report;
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
    auto perFile = [&](long kb) { return static_cast<double>(kb) * 1024.0 / files - perName; };
    std::printf("files: %u in %u sets, %u directories; names %.1f bytes each\n", files, sets, dirs, perName);
    std::printf("report file: %.1f MB\n", fileBytes / 1048576.0);
    std::printf("build: %.3f s  save: %.3f s  load: %.3f s\n", build, save, load);
    std::printf("resident after build:  %7.1f MB  (%.0f bytes/file beyond the name)\n", (builtKb - baseKb) / 1024.0,
                perFile(builtKb - baseKb));
    std::printf("resident after load:   %7.1f MB  (%.0f bytes/file beyond the name)\n",
                (loadedKb - beforeLoadKb) / 1024.0, perFile(loadedKb - beforeLoadKb));
    std::printf("peak resident (save):  %7.1f MB  (%.0f bytes/file beyond the name)\n",
                (savePeakKb - baseKb) / 1024.0, perFile(savePeakKb - baseKb));
    std::printf("peak resident (whole): %7.1f MB  (%.0f bytes/file beyond the name)\n", (peakKb - baseKb) / 1024.0,
                perFile(peakKb - baseKb));
    return 0;
}
