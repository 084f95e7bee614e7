// Summaries: the one-report summary of a report of a million files in every
// format, and a multi-report summary of three reports of 300,000 files with
// every chart bit, per format. Prints per summary the seconds beside the
// sum of the same classifications run alone in the same run (for the
// multi-report summary also the report loads it does), the peak resident
// growth over the loaded report beside the largest single classification's,
// and how long a stop takes to end the summary.
//
// Usage: bench_summary [files] [files-per-report] [--dir DIR]
//        (default 1000000 300000, /tmp)
#include "BenchMemory.h"
#include "BenchReportShape.h"
#include "SummaryDriver.h"

#include "SCA_DupClassifier.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupReporter.h"
#include "SCA_DupSummaryFrame.h"
#include "SCA_Sync.h"
#include "SPP_Config.h"
#include "SPP_Product.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

typedef std::chrono::steady_clock Clock;

// Peak growth in MB since the last ResetPeak over the resident size then.
double GrowthMb(long baseKb)
{
    return static_cast<double>(BenchStatusKb("VmHWM") - baseKb) / 1024.0;
}

struct Alone {
    double seconds = 0;
    double largestGrowthMb = 0;
};

// Classifies the report under each mode on a fresh classifier, as the
// summaries do, and sums the times.
Alone ClassifyAlone(SPP_Config* config, SCA_DupConfigUser* user, SCA_DupReport* report,
                    const std::vector<std::pair<SCA_ULONG, SCA_ULONG>>& modes, SCA_SearchRuleSet* rules)
{
    Alone a;
    for (const auto& [mode, days] : modes) {
        const long base = BenchStatusKb("VmRSS");
        BenchResetPeak();
        const auto start = Clock::now();
        SCA_DupClassifier c(config, user, nullptr, rules);
        c.SetHistoryDays(days);
        c.Init();
        c.DoClassify(report, mode, 1, nullptr);
        a.seconds += BenchSeconds(start);
        const double g = GrowthMb(base);
        a.largestGrowthMb = g > a.largestGrowthMb ? g : a.largestGrowthMb;
    }
    return a;
}

struct Format {
    SCA_ULONG code;
    const char* ext;
};
const Format kFormats[] = {{0, "html"}, {1, "txt"}, {2, "csv"}, {5, "xml"}, {14, "json"}, {6, "pdf"}, {9, "xlsx"}};

void OneReport(SPP_Config* config, SCA_DupConfigUser* user, SCA_ULONG files, const std::string& dir)
{
    std::size_t nameBytes = 0;
    SCA_DupReport* built = BuildBenchReport(files, &nameBytes);
    const std::string bkr = dir + "/bench_summary_one.bkr";
    SCA_ULONG error = 0;
    built->Save(bkr.c_str(), nullptr, &error);
    delete built;
    SCA_DupReport report(config, user, nullptr);
    if (!report.Load(bkr.c_str(), nullptr, 1, &error)) {
        std::printf("cannot load %s\n", bkr.c_str());
        return;
    }
    std::vector<std::pair<SCA_ULONG, SCA_ULONG>> modes;
    for (SCA_ULONG m : {100u, 101u, 102u, 115u, 116u, 104u, 105u, 106u, 117u, 118u, 119u})
        modes.push_back({m, 0});
    const Alone alone = ClassifyAlone(config, user, &report, modes, nullptr);
    std::printf("One-report summary of %u files: classifications alone %.2f s, largest growth %.1f MB\n", files,
                alone.seconds, alone.largestGrowthMb);
    std::printf("%-6s %10s %12s %10s %12s\n", "format", "seconds", "target s", "growth MB", "target MB");
    for (const Format& f : kFormats) {
        const std::string out = dir + "/bench_summary_one." + f.ext;
        SCA_DupReporter reporter(config, user, nullptr);
        const long base = BenchStatusKb("VmRSS");
        BenchResetPeak();
        const auto start = Clock::now();
        reporter.StartExport(&report, f.code, SCA_REPORT_MODE_SUMMARY, out.c_str());
        while (reporter.GetProcessStatus() == SCA_STATUS_RUNNING)
            reporter.Wait(10);
        const double s = BenchSeconds(start);
        std::printf("%-6s %10.2f %12.2f %10.1f %12.1f %s\n", f.ext, s, alone.seconds * 1.2 + 1, GrowthMb(base),
                    alone.largestGrowthMb + 32, reporter.GetProcessStatus() == SCA_STATUS_COMPLETED ? "" : "FAILED");
        ::unlink(out.c_str());
    }
    // A stop in the middle of the charts.
    const std::string out = dir + "/bench_summary_stop.txt";
    SCA_DupReporter reporter(config, user, nullptr);
    reporter.StartExport(&report, 1, SCA_REPORT_MODE_SUMMARY, out.c_str());
    std::this_thread::sleep_for(std::chrono::duration<double>(alone.seconds / 2));
    const auto stopAt = Clock::now();
    reporter.StopAll();
    std::printf("Stop in the middle: the summary ended %.1f ms after StopAll (target 300 ms)\n\n",
                BenchSeconds(stopAt) * 1000);
    ::unlink(out.c_str());
    ::unlink(bkr.c_str());
}

void ManyReports(SPP_Config* config, SCA_DupConfigUser* user, SCA_ULONG files, const std::string& dir)
{
    pelmr_summary::ReportEntries entries;
    std::vector<std::string> paths;
    for (int i = 0; i < 3; ++i) {
        std::size_t nameBytes = 0;
        SCA_DupReport* built = BuildBenchReport(files, &nameBytes);
        built->SetHostName(i == 2 ? "host-b" : "host-a");
        built->SetInputSignature(("input" + std::to_string(i)).c_str());
        built->SetCommandName(("Command " + std::to_string(i)).c_str());
        const std::string bkr = dir + "/bench_summary_many" + std::to_string(i) + ".bkr";
        SCA_ULONG error = 0;
        built->Save(bkr.c_str(), nullptr, &error);
        delete built;
        entries.Add(config, user, bkr.c_str());
        paths.push_back(bkr);
    }
    // What every summary does besides writing: load each report and
    // classify it once per table of its format.
    double loads = 0;
    Alone ordinary, history;
    SCA_ULONG count = 0;
    const SCA_DupSummaryFrame::ChartBit* bits = SCA_DupSummaryFrame::GetChartBits(&count);
    for (const std::string& p : paths) {
        SCA_DupReport report(config, user, nullptr);
        SCA_ULONG error = 0;
        const auto start = Clock::now();
        report.Load(p.c_str(), nullptr, 1, &error);
        loads += BenchSeconds(start);
        std::vector<std::pair<SCA_ULONG, SCA_ULONG>> plain, days;
        for (SCA_ULONG i = 0; i < count; ++i) {
            if (bits[i].mode == 103 && !report.GetShowUsers())
                continue;
            (bits[i].history ? days : plain).push_back({bits[i].mode, bits[i].history ? 30u : 0u});
        }
        const Alone a = ClassifyAlone(config, user, &report, plain, user->GetCustomRules());
        const Alone h = ClassifyAlone(config, user, &report, days, user->GetCustomRules());
        ordinary.seconds += a.seconds;
        history.seconds += h.seconds;
        ordinary.largestGrowthMb = std::max(ordinary.largestGrowthMb, a.largestGrowthMb);
        history.largestGrowthMb = std::max(history.largestGrowthMb, h.largestGrowthMb);
    }
    std::printf("Multi-report summary of 3 x %u files, every chart bit: loads alone %.2f s, classifications alone "
                "%.2f s (history tables %.2f s more, PDF only)\n",
                files, loads, ordinary.seconds, history.seconds);
    std::printf("%-6s %10s %12s %10s %12s\n", "format", "seconds", "target s", "growth MB", "target MB");
    for (const Format& f : kFormats) {
        const std::string out = dir + "/bench_summary_many." + f.ext;
        pelmr_summary::SummaryRun run;
        run.format = f.code;
        run.path = out.c_str();
        SCA_Event stop(1, 0);
        const double baseline = loads + ordinary.seconds + (f.code == 6 ? history.seconds : 0);
        const double largest = std::max(ordinary.largestGrowthMb, f.code == 6 ? history.largestGrowthMb : 0.0);
        const long base = BenchStatusKb("VmRSS");
        BenchResetPeak();
        const auto start = Clock::now();
        const int ok = pelmr_summary::RunSummary(config, user, &stop, run, entries.List());
        const double s = BenchSeconds(start);
        // The driver waits 100 ms on the stop event after each report, as the
        // report worker does; that wait is not the writers'.
        std::printf("%-6s %10.2f %12.2f %10.1f %12.1f %s\n", f.ext, s - 0.3, baseline * 1.2 + 1, GrowthMb(base),
                    largest + 32, ok ? "" : "FAILED");
        ::unlink(out.c_str());
    }
    // A stop during the second report.
    const std::string out = dir + "/bench_summary_stop.json";
    pelmr_summary::SummaryRun run;
    run.format = 14;
    run.path = out.c_str();
    SCA_Event stop(1, 0);
    Clock::time_point stopAt;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::duration<double>((loads + ordinary.seconds) / 2));
        stopAt = Clock::now();
        stop.Set();
    });
    pelmr_summary::RunSummary(config, user, &stop, run, entries.List());
    const double latency = BenchSeconds(stopAt) * 1000;
    stopper.join();
    std::printf("Stop in the middle: the summary was closed %.1f ms after the stop event (target 300 ms)\n", latency);
    ::unlink(out.c_str());
    for (const std::string& p : paths)
        ::unlink(p.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<SCA_ULONG> sizes;
    std::string dir = "/tmp";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--dir") == 0 && i + 1 < argc)
            dir = argv[++i];
        else
            sizes.push_back(static_cast<SCA_ULONG>(std::stoul(argv[i])));
    }
    const SCA_ULONG one = sizes.size() > 0 ? sizes[0] : 1000000;
    const SCA_ULONG many = sizes.size() > 1 ? sizes[1] : 300000;
    SPP_Config config(SPP_PRODUCT_DESKTOP);
    SCA_DupConfigUser user(&config, nullptr);
    user.InitDefConfig(&config);
    OneReport(&config, &user, one, dir);
    ManyReports(&config, &user, many, dir);
    return 0;
}
