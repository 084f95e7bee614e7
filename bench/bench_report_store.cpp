// Report store: the index of 10,000 entries (load, save, filter values,
// an add with pruning) and the manager's cache on a report of a million
// files (a miss, a hit, and how long listings wait while a miss runs), each
// against a baseline measured in the same run.
//
//     bench_report_store [files of the big report] [work directory]
#include "SCA_ConfigObj.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupReport.h"
#include "SCA_DupReportManager.h"
#include "SPP_Config.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Best of n runs.
double Best(int n, const std::function<void()>& run)
{
    // Larger than any real run, so the first run always replaces it.
    double best = 1e30;
    for (int i = 0; i < n; ++i) {
        auto t0 = Clock::now();
        run();
        best = std::min(best, Seconds(t0));
    }
    return best;
}

// Takes both times in seconds and prints them in milliseconds. A lower ratio is better, and one
// equal to the limit still counts as met: 0.012 against 0.010 gives 1.2, within a limit of 1.5.
// The verdict is only printed; it does not change the exit status.
void Line(const char* what, double value, double baseline, double limit)
{
    double ratio = value / baseline;
    std::printf("%-44s %10.3f ms  baseline %10.3f ms  ratio %6.3f  limit %6.3f  %s\n", what, value * 1e3,
                baseline * 1e3, ratio, limit, ratio <= limit ? "met" : "NOT MET");
}

// Fills r with one set of two 100-byte files in /data. Only the label and the host name depend on
// n. The counters are raised by hand: one set, and one duplicate, since the first file of a set is
// not counted as one.
void SmallReport(SCA_DupReport& r, SCA_ULONG n)
{
    char text[64];
    std::snprintf(text, sizeof(text), "label %u", n);
    r.SetLabel(text);
    std::snprintf(text, sizeof(text), "host-%u", n);
    r.SetHostName(text);
    r.SetDate("2025/01/01");
    r.SetTime("10:00:00");
    SCA_DupSet* set = nullptr;
    r.AddSet(&set);
    set->SetFileSize(100);
    for (int i = 0; i < 2; ++i) {
        SCA_DupFile* f = nullptr;
        set->AddFile(SCA_NONE, &f);
        f->SetName(i ? "a" : "b");
        f->SetPathId(r.GetPathHash()->GetPathId("/data"));
        f->SetFileSize(100);
    }
    r.AddDupSets();
    r.AddDupFiles();
}

// Makes sets of 2, 3, 4, 2, 3, 4 and so on files until exactly the wanted number exists; made runs
// on across the sets, so the last set may be cut short. The set number gives each set its own size
// and signature.
void BigReport(SCA_DupReport& r, SCA_ULONG files)
{
    char name[96];
    SCA_ULONG made = 0;
    for (SCA_ULONG s = 0; made < files; ++s) {
        SCA_DupSet* set = nullptr;
        r.AddSet(&set);
        set->SetFileSize(4096 + s);
        std::snprintf(name, sizeof(name), "%064X", s);
        set->SetSignature(name);
        for (SCA_ULONG i = 0; i < 2 + s % 3 && made < files; ++i, ++made) {
            SCA_DupFile* f = nullptr;
            set->AddFile(SCA_NONE, &f);
            std::snprintf(name, sizeof(name), "IMG_%07u copy.jpg", made);
            f->SetName(name);
            f->SetFileSize(4096 + s);
            f->SetModificationDate(131000000000000000ull + made);
            // Ten files in a row share a directory, as made / 10 changes only every tenth file:
            // file 123456 goes to "/home/user/photos/0001/album 12345".
            std::snprintf(name, sizeof(name), "/home/user/photos/%04u/album %05u", made / 100000, made / 10);
            f->SetPathId(r.GetPathHash()->GetPathId(name));
            // The first file of a set is the original, so a set of three adds two duplicates.
            if (i > 0)
                r.AddDupFiles();
        }
        r.AddDupSets();
    }
}

} // namespace

int main(int argc, char** argv)
{
    const SCA_ULONG bigFiles = argc > 1 ? static_cast<SCA_ULONG>(std::stoul(argv[1])) : 1000000;
    // A directory of this process's own, so the remove_all at the end leaves the rest of a given
    // work directory alone.
    std::string base =
        (argc > 2 ? std::string(argv[2]) : std::string("/tmp")) + "/bench_report_store_" + std::to_string(getpid());
    fs::create_directories(base);
    setenv("PELMR_HOME", base.c_str(), 1);
    SCA_ULONG err = 0;
    SPP_Config product(SPP_PRODUCT_SERVER);
    product.Init("pelmr", &err);
    SCA_DupConfigUser user(&product, nullptr);
    user.Init(&product, nullptr);
    user.SetReportsDirectory((base + "/reports").c_str());
    // Equal to the number of entries built below, so the index is full and the timed adds have to
    // prune.
    user.SetMaxReportsInDatabase(10000);

    // --- An index of 10,000 entries, built through the manager.
    auto* manager = new SCA_DupReportManager(&product, &user, nullptr);
    manager->Init();
    const SCA_ULONG entries = 10000;
    {
        SCA_DupReportIndex* index = manager->GetReportIndex();
        SCA_DupReport r(&product, &user, nullptr);
        SmallReport(r, 0);
        // All entries name this one path, and the loop writes no report file: only the index is
        // under test. The labels differ, which gives the filter values 10,000 distinct strings.
        std::string file = base + "/reports/report_000000.bkr";
        for (SCA_ULONG i = 0; i < entries; ++i) {
            char label[32];
            std::snprintf(label, sizeof(label), "label %u", i);
            r.SetLabel(label);
            SCA_ULONG id = 0;
            index->AddReport(nullptr, &r, file.c_str(), &id);
        }
        index->Save();
    }
    SCA_DupReportIndex* index = manager->GetReportIndex();
    char indexPath[4096];
    index->BuildIndexFileName(indexPath, sizeof(indexPath));
    // This overload of file_size throws when the file is absent, so the run ends here if the save
    // above left no index.
    std::printf("index: %u entries, %.1f MB file\n", entries, fs::file_size(indexPath) / 1048576.0);

    // The baseline reads the same index file as a bare configuration object, so the ratio shows
    // what the report index adds. The load has to come first, as the plain save writes what it
    // read.
    SCA_ConfigObj plain("ClsReportIndex");
    double plainLoad = Best(5, [&] { plain.Load(indexPath, nullptr); });
    std::string plainPath = base + "/plain.bkx";
    double plainSave = Best(5, [&] { plain.Save(plainPath.c_str(), 1017, 9, nullptr); });
    double load = Best(5, [&] { index->Load(); });
    double save = Best(5, [&] { index->Save(); });
    Line("index Load / plain configuration load", load, plainLoad, 1.5);
    Line("index Save / plain configuration save", save, plainSave, 1.5);

    SCA_ConfigObj values("Values");
    double fill = Best(5, [&] { index->FillFilterValues(0, SCA_DUP_COLUMN_LABEL, &values, 1); });
    double filter = Best(5, [&] {
        // A new list for each run, so no run starts with the entries picked by the one before.
        SCA_List<SCA_DupReportInfo*> picked;
        index->FilterReports(0, 1, SCA_DUP_COLUMN_LABEL, SCA_DUP_MATCH_CONTAINS, "LABEL", &picked);
    });
    std::printf("filter values: %u fields\n", values.GetFieldCount());
    Line("FillFilterValues / FilterReports (10,000 values)", fill, filter, 3.0);

    // AddReport with pruning: the report file, the pruned entry's index save
    // and the final index save.
    manager->Init();
    SCA_DupReport small(&product, &user, nullptr);
    SmallReport(small, 1);
    std::string scratch = base + "/scratch.bkr";
    double baseline = Best(5, [&] {
        small.Save(scratch.c_str(), nullptr, nullptr);
        index->Save();
        index->Save();
    });
    // Each of the five runs adds one more report to the full index; the count printed next shows
    // whether pruning kept it at the limit.
    double add = Best(5, [&] {
        SCA_ULONG id = 0;
        manager->AddReport(nullptr, &small, &id, nullptr);
    });
    std::printf("entries after adds with pruning: %u\n", manager->GetReportCount());
    Line("AddReport with pruning / save + 2 index saves", add, baseline, 1.1);

    // --- The cache on a big report.
    delete manager;
    fs::remove_all(base + "/reports");
    // Far above the four reports added below, so the big one is not pruned before it is measured.
    user.SetMaxReportsInDatabase(100);
    manager = new SCA_DupReportManager(&product, &user, nullptr);
    manager->Init();
    SCA_ULONG bigId = 0;
    {
        // The block ends the life of the source reports before the timing, so the big one is not
        // held in memory twice during the loads.
        SCA_DupReport big(&product, &user, nullptr);
        BigReport(big, bigFiles);
        manager->AddReport(nullptr, &big, &bigId, nullptr);
        for (SCA_ULONG i = 0; i < 3; ++i) {
            SCA_DupReport r(&product, &user, nullptr);
            SmallReport(r, i);
            SCA_ULONG id = 0;
            manager->AddReport(nullptr, &r, &id, nullptr);
        }
    }
    char bigPath[4096];
    manager->BuildReportFileName(bigId, bigPath, sizeof(bigPath));
    double plainRead = Best(3, [&] {
        SCA_DupReport r(&product, &user, nullptr);
        r.Load(bigPath, nullptr, 1, nullptr);
    });

    // The miss and the hit keep their fastest round, but the wait keeps its slowest, since one
    // long stall is what that figure has to show.
    double miss = 1e30, hit = 1e30, worstWait = 0;
    for (int round = 0; round < 3; ++round) {
        // Drops the cached report, so that the GetReport timed below has to read the file again.
        manager->UnloadReport(0, bigId);
        std::atomic<bool> done{false};
        std::atomic<bool> started{false};
        // Written only by the lister thread and read here only after the join, so it needs no
        // atomic.
        double worst = 0;
        std::thread lister([&] {
            started = true;
            while (!done.load()) {
                // One listing is an info lookup plus a serialised index. If either had to wait for
                // the load to finish, this time would come close to that of the miss.
                auto t0 = Clock::now();
                SCA_DupReportInfo info;
                manager->GetReportInfo(0, bigId, &info);
                SCA_ConfigObj wire("Index");
                manager->SerializeIndex(0, &wire, nullptr);
                worst = std::max(worst, Seconds(t0));
            }
        });
        // Waits until the lister runs; otherwise the load could be over before the first listing
        // began.
        while (!started.load())
            std::this_thread::yield();
        auto t0 = Clock::now();
        SCA_DupReportRef report;
        manager->GetReport(0, bigId, &report);
        // Taken before the lister is told to stop, so the time to join it is not part of the miss.
        double took = Seconds(t0);
        done = true;
        lister.join();
        if (took < miss)
            miss = took;
        worstWait = std::max(worstWait, worst);
        // The reference from the miss is still held here, so these calls ask for a report that is
        // already loaded. The best of 1000 calls filters out scheduling noise.
        hit = std::min(hit, Best(1000, [&] {
                           SCA_DupReportRef again;
                           manager->GetReport(0, bigId, &again);
                       }));
        // Gives up the reference before the next round unloads the report.
        report.reset();
    }
    std::printf("big report: %u files\n", bigFiles);
    Line("GetReport miss / SCA_DupReport::Load", miss, plainRead, 1.1);
    // With a miss of 2 s, the limit allows a hit 2 ms, and the next line allows the worst listing
    // 40 ms.
    Line("GetReport hit / miss", hit, miss, 0.001);
    Line("listing while a miss runs (worst) / miss", worstWait, miss, 0.02);

    // The manager goes first, while the directory it works in still exists.
    delete manager;
    fs::remove_all(base);
    return 0;
}
