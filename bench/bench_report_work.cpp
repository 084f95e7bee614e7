// Long report jobs: the owner lookup of a report of many real files on the
// worker pool against the direct walk over the same files, and the report
// worker's export of 20 stored reports against the same loads and exports
// run alone. Every figure has its baseline from the same run.
//
//     bench_report_work [files of the owner report (200000)] [work directory]
//
// Run as root, the files get one of four owners in turn.
#include "SCA_DupConfigUser.h"
#include "SCA_DupReport.h"
#include "SCA_DupReportLoader.h"
#include "SCA_DupReportManager.h"
#include "SCA_DupReportWorker.h"
#include "SCA_Owner.h"
#include "SCA_Sync.h"
#include "SPP_Config.h"
#include "SPP_Product.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

double Best(int n, const std::function<void()>& run)
{
    double best = 1e30;
    for (int i = 0; i < n; ++i) {
        auto t0 = Clock::now();
        run();
        best = std::min(best, Seconds(t0));
    }
    return best;
}

// A report of files/2 sets of two empty files each, spread over 200
// directories under root.
void BuildTree(SCA_DupReport& report, const fs::path& root, SCA_ULONG files)
{
    static const uid_t owners[] = {0, 1, 2, 65534};
    for (SCA_ULONG i = 0; i < files / 2; ++i) {
        fs::path dir = root / ("d" + std::to_string(i % 200));
        if (i < 200)
            fs::create_directories(dir);
        SCA_DupSet* set = nullptr;
        report.AddSet(&set);
        set->SetFileSize(1000 + i % 7);
        for (int k = 0; k < 2; ++k) {
            std::string name = "f" + std::to_string(i) + (k ? "b" : "a");
            std::string path = (dir / name).string();
            int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0)
                ::close(fd);
            if (geteuid() == 0 && ::lchown(path.c_str(), owners[(2 * i + k) % 4], static_cast<gid_t>(-1)) != 0)
                std::perror("lchown");
            SCA_DupFile* f = nullptr;
            set->AddFile(SCA_NONE, &f);
            f->SetName(name.c_str());
            f->SetPathId(report.GetPathHash()->GetPathId(dir.c_str()));
            f->SetFileSize(set->GetFileSize());
            report.AddDupFiles();
            report.AddTotalFiles();
        }
        report.AddDupSets();
    }
}

void ResetOwners(SCA_DupReport& report)
{
    report.GetUserList()->ClearAll();
    report.SetShowUsers(0);
}

// The direct walk: every file on the calling thread.
void DirectWalk(SCA_DupReport& report)
{
    char path[SCA_PATH_SIZE];
    char name[SCA_NAME_SIZE];
    for (auto* s = report.GetSetList()->GetHead(); s; s = s->next)
        for (auto* f = s->element->GetFileList()->GetHead(); f; f = f->next) {
            SCA_UserInfo* info = nullptr;
            if (report.GetPathHash()->BuildFullName(f->element->GetPathId(), f->element->GetName(), path,
                                                    sizeof(path)) &&
                SCA_GetFileUser(path, name, sizeof(name)) && report.GetUserList()->AddUser(name, &info) && info) {
                f->element->SetUserId(info->GetUserId());
                info->AddFile(s->element->GetFileSize());
            }
        }
}

std::map<std::string, std::pair<SCA_ULONG, SCA_UINT64>> Owners(SCA_DupReport& report)
{
    std::map<std::string, std::pair<SCA_ULONG, SCA_UINT64>> out;
    for (auto* it = report.GetUserList()->GetHead(); it; it = it->next)
        out[it->element->GetUserName()] = {it->element->GetTotalFiles(), it->element->GetTotalSpace()};
    return out;
}

template <class W>
void Wait(W* w)
{
    while (w->GetProcessStatus() == SCA_STATUS_RUNNING)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace

int main(int argc, char** argv)
{
    SCA_ULONG files = argc > 1 ? static_cast<SCA_ULONG>(std::strtoul(argv[1], nullptr, 10)) : 200000;
    fs::path work = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / ("bench_report_work." + std::to_string(getpid()));
    fs::create_directories(work);
    setenv("PELMR_HOME", (work / "home").c_str(), 1);
    fs::create_directories(work / "home");
    SPP_Config config(SPP_PRODUCT_SERVER);
    SCA_ULONG err = 0;
    if (!config.Init("pelmr", &err)) {
        std::fprintf(stderr, "cannot init the product configuration\n");
        return 1;
    }
    SCA_DupConfigUser user(&config, nullptr);
    user.Init(&config, nullptr);
    user.SetReportsDirectory((work / "reports").c_str());

    std::printf("Figures taken on a shared machine under load (8 cores, other builds running).\n\n");

    // --- Owner lookup. ----------------------------------------------------
    SCA_DupReport report(&config, &user, nullptr);
    auto t0 = Clock::now();
    BuildTree(report, work / "tree", files);
    std::printf("owner report: %u files in %u sets, built in %.1f s (%s)\n", report.CalcCurrentDupFileCount(),
                report.GetDupSetCount(), Seconds(t0), geteuid() == 0 ? "4 owners" : "1 owner, not root");
    // Warm the page cache and the name cache once.
    DirectWalk(report);
    auto direct = Owners(report);
    double directTime = Best(3, [&] {
        ResetOwners(report);
        DirectWalk(report);
    });
    std::map<std::string, std::pair<SCA_ULONG, SCA_UINT64>> pooled;
    SCA_ULONG workers = 0;
    double poolTime = Best(3, [&] {
        ResetOwners(report);
        SCA_DupReportLoader loader(&config, &user, nullptr, nullptr);
        loader.LoadUsers(&report);
        Wait(&loader);
        workers = loader.GetUserPoolWorkers();
        pooled = Owners(report);
    });
    double speedup = directTime / poolTime;
    std::printf("owner lookup  direct walk %9.1f ms  pool (%u workers) %9.1f ms  speed-up %5.2fx  target 3x  %s\n",
                directTime * 1e3, workers, poolTime * 1e3, speedup, speedup >= 3 ? "met" : "NOT MET");
    std::printf("per-user counts of the pool equal the direct walk's: %s (%zu owners)\n\n",
                pooled == direct ? "yes" : "NO", direct.size());

    // --- Worker export of 20 reports. ----------------------------------------
    SCA_DupReportManager manager(&config, &user, nullptr);
    manager.Init();
    SCA_List<SCA_DupReportInfo*> list;
    for (int i = 0; i < 20; ++i) {
        SCA_DupReport r(&config, &user, nullptr);
        BuildTree(r, work / ("r" + std::to_string(i)), 20000);
        r.SetLabel(("report " + std::to_string(i)).c_str());
        SCA_ULONG id = SCA_NONE;
        manager.AddReport(nullptr, &r, &id, nullptr);
        SCA_DupReportInfo* info = nullptr;
        manager.GetReportInfo(0, id, &info);
        list.AddItemToTail(info);
    }
    fs::path out = work / "out";
    fs::create_directories(out);
    double alone = Best(2, [&] {
        SCA_DupReport r(&config, &user, nullptr);
        for (auto* it = list.GetHead(); it; it = it->next) {
            manager.LoadReport(0, it->element->GetReportId(), &r, nullptr);
            r.Export((out / ("alone_" + std::to_string(it->element->GetReportId()) + ".json")).c_str(),
                     SPP_REPORT_JSON, 5, nullptr);
        }
    });
    double worker = Best(2, [&] {
        SCA_DupReportWorker w(&config, &user, nullptr, &manager);
        w.ExportReports(&list, SPP_REPORT_JSON, out.c_str());
        Wait(&w);
    });
    // The worker waits 100 ms on its stop event after each report.
    double beyond = worker - 20 * 0.1;
    std::printf("worker export of 20 reports of 20000 files (JSON): %9.1f ms, %9.1f ms beyond the 20 x 100 ms "
                "waits; alone %9.1f ms; ratio %5.3f  limit 1.2  %s\n",
                worker * 1e3, beyond * 1e3, alone * 1e3, beyond / alone, beyond / alone <= 1.2 ? "met" : "NOT MET");

    std::error_code ec;
    if (argc <= 2)
        fs::remove_all(work, ec);
    return 0;
}
