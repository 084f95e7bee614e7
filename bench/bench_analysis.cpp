// Analysis views: the users analysis over many large report files against
// one full load of one of them (time and bytes read), the host and history
// analyses of a view of 10,000 entries against the copy AddReportView makes,
// the view's wire form, and the hosts and history PDF documents. Figures are
// wall-clock times on whatever else the machine runs: the load average is
// printed with them.
//
//     bench_analysis [files per report] [reports] [work directory]
#include "BenchReportIndex.h"
#include "BenchReportShape.h"
#include "SCA_ConfigObj.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupReportManager.h"
#include "SCA_DupReportView.h"
#include "SCA_DupReportViewTable.h"
#include "SPP_Config.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Runs the callback n times and returns the shortest time in seconds, since other work on the
// machine can only lengthen a run. The callback's side effects happen on every run, and those of
// the last one remain for the caller, which later code here relies on.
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

void Line(const char* what, double value, double baseline, double limit)
{
    double ratio = value / baseline;
    std::printf("%-48s %10.3f ms  baseline %10.3f ms  ratio %7.4f  limit %6.3f  %s\n", what, value * 1e3,
                baseline * 1e3, ratio, limit, ratio <= limit ? "met" : "NOT MET");
}

// Bytes this process has read through read(2) and its kin.
unsigned long long ReadChars()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    unsigned long long value = 0;
    // Reads a name and a number per turn, which works because each line of this file is "name:
    // number". The colon stays part of the key. When the file cannot be opened the loop is skipped
    // and the result is 0.
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return 0;
}

std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

// --- Users analysis over large report files. -------------------------------

void UsersAnalysis(SPP_Config* config, SCA_DupConfigUser* user, SCA_ULONG files, SCA_ULONG reports)
{
    // The table holds a pointer to the manager, so the manager is declared first and destroyed
    // last.
    SCA_DupReportManager manager(config, user, nullptr);
    manager.Init();
    SCA_DupReportViewTable views(&manager);
    std::size_t nameBytes = 0;
    std::unique_ptr<SCA_DupReport> big(BuildBenchReport(files, &nameBytes));
    big->SetInputSignature("0123456789ABCDEF");
    big->SetLabel("nightly");
    big->SetDate("2025/01/01");
    big->SetTime("01:00:00");
    // Owners as a search records them: a few users.
    for (int u = 0; u < 8; ++u) {
        SCA_UserInfo* info = nullptr;
        big->GetUserList()->AddUser(("user" + std::to_string(u)).c_str(), &info);
        info->SetTotalFiles(files / 8);
        // The division comes first, so 1,000,000 files give 125,000 per user and 512,000,000
        // bytes; the ull suffix makes the product 64 bits wide.
        info->SetTotalSpace(files / 8 * 4096ull);
    }
    // One report per host; the sets are the same in each.
    std::uintmax_t totalBytes = 0;
    auto t0 = Clock::now();
    for (SCA_ULONG r = 0; r < reports; ++r) {
        // The one report in memory is stored again and again with only its host name changed, so
        // the files have practically the same size and content.
        big->SetHostName(("host-" + std::to_string(r)).c_str());
        SCA_ULONG id = SCA_NONE;
        if (!manager.AddReport(nullptr, big.get(), &id, nullptr)) {
            std::printf("cannot store report %u\n", r);
            return;
        }
        char name[SCA_PATH_SIZE];
        manager.BuildReportFileName(id, name, sizeof(name));
        totalBytes += fs::file_size(name);
    }
    std::printf("stored %u reports of %u files: %.1f MB in %.1f s\n", reports, files, totalBytes / 1048576.0,
                Seconds(t0));
    // The large report is freed before anything is timed, so that the measurements below do not
    // run beside it in memory.
    big.reset();

    char first[SCA_PATH_SIZE];
    manager.BuildReportFileName(manager.GetReportIndex()->GetHead()->id, first, sizeof(first));
    // Each run loads into a new report, so the baseline includes building and destroying that
    // object as well as reading the file.
    double fullLoad = Best(2, [&] {
        SCA_DupReport report(config, user, nullptr);
        report.Load(first, nullptr, 1, nullptr);
    });

    unsigned long long readBefore = 0, readAfter = 0;
    // The time covers adding the view, the analysis and deleting the view, so no run leaves a view
    // behind for the next. The two read counters are overwritten by each run, so the share printed
    // below is that of the last one.
    double users = Best(3, [&] {
        SCA_DupReportView* view = nullptr;
        readBefore = ReadChars();
        views.AddReportView(0, 0, 0, 0, "", &view);
        int ok = view->AnalyzeReports(nullptr, SCA_DUP_ANALYSIS_USERS);
        readAfter = ReadChars();
        // Eight users are expected although the list has nine names: BuildBenchReport also adds
        // "owner", for which no totals are set. A mismatch is only printed and the figures still
        // follow.
        if (!ok || view->GetUsers()->Count() != 8)
            std::printf("users analysis failed\n");
        views.DeleteReportView(view->GetViewId());
    });
    Line("users analysis (all reports) vs one full Load", users, fullLoad, 1.0 / 20);
    // Compares the bytes read with the size of all stored reports together, not of one: for 1,000
    // MB stored, the analysis must read less than 10 MB.
    double share = static_cast<double>(readAfter - readBefore) / static_cast<double>(totalBytes);
    std::printf("%-48s %10.3f MB  of %10.1f MB         share %7.4f  limit %6.3f  %s\n",
                "bytes read by the users analysis", (readAfter - readBefore) / 1048576.0, totalBytes / 1048576.0, share,
                0.01, share < 0.01 ? "met" : "NOT MET");
}

// --- Host and history analyses of a large view. -----------------------------

void ViewAnalyses(SPP_Config* config, SCA_DupConfigUser* user)
{
    SCA_DupReportManager manager(config, user, nullptr);
    manager.Init();
    SCA_DupReportViewTable views(&manager);
    // 10,000 entries, 100 hosts x 10 inputs x 1 label = 1,000 keys, ten
    // reports each, saved in turn.
    FillBenchReportIndex(manager.GetReportIndex(), 10000);
    SCA_DupReportView* view = nullptr;
    // The view of the previous run is deleted at the start of the next, not at the end, so the
    // view of the last run survives for the analyses below.
    double copy = Best(3, [&] {
        if (view)
            views.DeleteReportView(view->GetViewId());
        views.AddReportView(0, 0, 0, 0, "", &view);
    });
    double hosts = Best(3, [&] { view->AnalyzeReports(nullptr, SCA_DUP_ANALYSIS_HOSTS); });
    Line("host analysis of 10,000 entries vs AddReportView", hosts, copy, 3);
    double history = Best(3, [&] { view->AnalyzeReports(nullptr, SCA_DUP_ANALYSIS_HISTORY); });
    Line("history analysis (1,000 charts) vs AddReportView", history, copy, 3);
    // A check on the data: the index was filled with 100 host names and 10 input signatures, which
    // combine to 1,000 keys.
    std::printf("history charts %u, hosts %u, inputs %u\n", view->GetHistoryCharts()->Count(),
                view->GetHosts()->Count(), view->GetInputs()->Count());

    SCA_ConfigObj tree("View");
    double serialize = Best(3, [&] {
        // Without this, each run would add to the tree of the run before. The tree of the last run
        // is what Deserialize reads below.
        tree.Clear();
        view->Serialize(&tree);
    });
    SCA_DupReportView copyView(nullptr, 0);
    double deserialize = Best(3, [&] { copyView.Deserialize(&tree); });
    std::printf("%-48s %10.3f ms  (Serialize %.3f ms, Deserialize %.3f ms)\n", "wire form of the view",
                (serialize + deserialize) * 1e3, serialize * 1e3, deserialize * 1e3);
}

// --- PDF documents. -----------------------------------------------------------

void Documents(SPP_Config* config, SCA_DupConfigUser* user, const fs::path& dir)
{
    SCA_DupReportView hosts(nullptr, 0);
    char text[64];
    for (SCA_ULONG i = 0; i < 300; ++i) {
        auto* info = new SCA_DupReportInfo();
        info->SetReportId(i);
        std::snprintf(text, sizeof(text), "host-%03u.example.org", i);
        info->SetHostName(text);
        info->SetInputSignature("S");
        info->SetLabel("nightly");
        info->SetDupFiles(10 + i);
        info->SetDiskSpace(1048576ull * (i + 1));
        hosts.GetReports()->AddItemToTail(info, i);
    }
    hosts.AnalyzeReports(nullptr, SCA_DUP_ANALYSIS_HOSTS);
    std::string pdf = (dir / "hosts.pdf").string();
    auto t0 = Clock::now();
    int ok = hosts.SaveHostsReport(config, user, pdf.c_str());
    double took = Seconds(t0);
    // The size is asked for only after a successful save, because this form of file_size throws
    // when the file does not exist.
    std::printf("%-48s %10.3f ms  %8.1f KB  %s\n", "hosts PDF, 300 hosts", took * 1e3,
                ok ? fs::file_size(pdf) / 1024.0 : 0.0, ok ? "saved" : "FAILED");

    SCA_DupReportView history(nullptr, 0);
    for (SCA_ULONG i = 0; i < 1000; ++i) {
        auto* info = new SCA_DupReportInfo();
        info->SetReportId(i);
        info->SetHostName("server");
        info->SetInputSignature("S");
        info->SetLabel("nightly");
        // Days stop at 28 so that every month is valid. Entry 335 is 2025/12/28 and entry 336 is
        // 2025/01/01 again, so a date occurs up to three times among the 1,000 points.
        std::snprintf(text, sizeof(text), "2025/%02u/%02u", 1 + i / 28 % 12, 1 + i % 28);
        info->SetDate(text);
        info->SetTime("02:00:00");
        // The multiplier scatters the values so that the curve jumps: entries 0, 1 and 28 get
        // 5000, 5037 and 5036 files.
        info->SetDupFiles(5000 + (i * 37) % 1000);
        info->SetDiskSpace(1048576ull * (200 + (i * 53) % 300));
        history.GetReports()->AddItemToTail(info, i);
    }
    history.AnalyzeReports(nullptr, SCA_DUP_ANALYSIS_HISTORY);
    pdf = (dir / "history.pdf").string();
    t0 = Clock::now();
    ok = history.SaveHistoryReport(config, user, 0, pdf.c_str());
    took = Seconds(t0);
    std::printf("%-48s %10.3f ms  %8.1f KB  %s\n", "history PDF, 1,000 points", took * 1e3,
                ok ? fs::file_size(pdf) / 1024.0 : 0.0, ok ? "saved" : "FAILED");
}

} // namespace

int main(int argc, char** argv)
{
    SCA_ULONG files = argc > 1 ? static_cast<SCA_ULONG>(std::strtoul(argv[1], nullptr, 10)) : 1000000;
    SCA_ULONG reports = argc > 2 ? static_cast<SCA_ULONG>(std::strtoul(argv[2], nullptr, 10)) : 20;
    // The process id in the default name keeps runs at the same time apart.
    fs::path work =
        argc > 3 ? fs::path(argv[3]) : fs::temp_directory_path() / ("pelmr-bench-analysis-" + std::to_string(getpid()));
    fs::create_directories(work);
    // Set before the configuration is created, so that a lookup of the variable during Init finds
    // the work directory.
    setenv("PELMR_HOME", work.c_str(), 1);

    std::printf("bench_analysis: taken under load, load average %s on %ld cores\n", LoadAverage().c_str(),
                sysconf(_SC_NPROCESSORS_ONLN));
    SCA_ULONG err = 0;
    SPP_Config config(SPP_PRODUCT_SERVER);
    config.Init("pelmr", &err);
    SCA_DupConfigUser user(&config, nullptr);
    user.Init(&config, nullptr);
    // Far above the 10,000 entries of the view benchmark and the default 20 stored reports.
    user.SetMaxReportsInDatabase(100000);

    user.SetReportsDirectory((work / "big").c_str());
    UsersAnalysis(&config, &user, files, reports);
    // A second directory, so that the large reports stored above do not mix with the entries made
    // for the view.
    user.SetReportsDirectory((work / "view").c_str());
    ViewAnalyses(&config, &user);
    Documents(&config, &user, work);
    std::printf("load average after the run %s\n", LoadAverage().c_str());
    // Only the default directory is removed; one named on the command line stays, with the reports
    // and PDF files in it.
    if (argc <= 3)
        fs::remove_all(work);
    // Reached even when a limit was not met or a step failed, so the outcome has to be read from
    // the printed lines.
    return 0;
}
