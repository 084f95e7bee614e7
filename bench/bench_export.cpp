// Report exports: a report of a million files (and of 100,000) is saved and
// loaded, then exported in mode 5 without a set limit in each line format,
// plain and as a ZIP archive. Prints per export the seconds, the output
// MB/s, the ratio to the report's load time, the peak resident growth over
// the loaded report, and how long StopAll takes in the middle of an export.
//
// Usage: bench_export [files ...] [--dir DIR]   (default 1000000 100000, /tmp)
#include "BenchMemory.h"
#include "BenchReportShape.h"
#include "SCA_DupReporter.h"
#include "SPP_Product.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <string>
#include <vector>

namespace {

// Size in units of 1048576 bytes, or 0.0 when the file cannot be read by stat.
double FileMb(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<double>(st.st_size) / 1048576.0 : 0.0;
}

// Pairs the code given to StartExport with the text that serves both as file extension and as the
// table's first column.
struct Format {
    SCA_ULONG code;
    const char* ext;
};

// Returns 0 on success and 1 on failure. The failure returns use the comma operator: printf runs,
// its result is dropped, and 1 is returned.
int RunSize(SCA_ULONG files, const std::string& dir)
{
    std::size_t nameBytes = 0;
    SCA_DupReport* built = BuildBenchReport(files, &nameBytes);
    if (!built)
        return std::printf("cannot build the report\n"), 1;
    // The process id in the name keeps two runs in the same directory from overwriting each
    // other's files.
    std::string bkr = dir + "/bench_export_" + std::to_string(getpid()) + ".bkr";
    SCA_ULONG error = 0;
    auto t0 = std::chrono::steady_clock::now();
    if (!built->Save(bkr.c_str(), nullptr, &error))
        return std::printf("save failed (%u)\n", error), 1;
    double save = BenchSeconds(t0);
    delete built;
    // Hands freed heap pages back to the system. Otherwise the memory of the deleted report would
    // stay resident and hide part of what the exports need.
    malloc_trim(0);

    t0 = std::chrono::steady_clock::now();
    auto* report = new SCA_DupReport(nullptr, nullptr, nullptr);
    if (!report->Load(bkr.c_str(), nullptr, 1, &error))
        return std::printf("load failed (%u)\n", error), 1;
    double load = BenchSeconds(t0);
    std::remove(bkr.c_str());
    std::printf("\n%u files in %u sets: save %.3f s, load %.3f s\n", files, report->GetDupSetCount(), save, load);
    std::printf("%-6s %-5s %9s %9s %9s %8s %12s\n", "format", "zip", "seconds", "MB", "MB/s", "x load", "RSS growth");

    const Format formats[] = {{SPP_REPORT_HTML, "html"},
                              {SPP_REPORT_TEXT, "txt"},
                              {SPP_REPORT_CSV, "csv"},
                              {SPP_REPORT_XML, "xml"},
                              {SPP_REPORT_JSON, "json"}};
    for (const Format& f : formats) {
        double plainSeconds = 0;
        // Plain has to run before ZIP, because the ZIP row divides its time by plainSeconds.
        for (int zip : {0, 1}) {
            std::string out = dir + "/bench_export_" + std::to_string(getpid()) + "." + f.ext + (zip ? ".zip" : "");
            std::remove(out.c_str());
            SCA_DupReporter reporter(nullptr, nullptr, nullptr);
            // The largest 32-bit value, so that the number of sets in the report stays within the
            // limit.
            reporter.SetMaxSet(0xFFFFFFFFu);
            reporter.SetCompress(zip);
            // The order matters: trim the heap, read the current resident size, reset the peak,
            // then start. Without the reset, VmHWM could still show the higher peak of an earlier
            // export instead of this one's.
            malloc_trim(0);
            long baseKb = BenchStatusKb("VmRSS");
            BenchResetPeak();
            t0 = std::chrono::steady_clock::now();
            if (!reporter.StartExport(report, f.code, 5, out.c_str()))
                return std::printf("export did not start\n"), 1;
            // StartExport returns while the export is still working, so the status is polled. The
            // 1 ms sleep can add about that much to the measured time.
            while (reporter.GetProcessStatus() == SCA_STATUS_RUNNING)
                usleep(1000);
            double secs = BenchSeconds(t0);
            long growthKb = BenchStatusKb("VmHWM") - baseKb;
            if (reporter.GetProcessStatus() != SCA_STATUS_COMPLETED)
                return std::printf("export of %s failed\n", f.ext), 1;
            double mb = FileMb(out);
            if (!zip)
                plainSeconds = secs;
            // The "x load" column is export time over load time: 3 s against a 2 s load prints
            // 1.50. Growth is converted from KiB by dividing by 1024.
            std::printf("%-6s %-5s %9.3f %9.1f %9.1f %8.2f %9.1f MB", f.ext, zip ? "yes" : "no", secs, mb, mb / secs,
                        secs / load, growthKb / 1024.0);
            if (zip)
                std::printf("  (%.2f x plain)", secs / plainSeconds);
            std::printf("\n");
            std::remove(out.c_str());
        }
    }

    // StopAll in the middle of an export.
    std::string out = dir + "/bench_export_" + std::to_string(getpid()) + ".stop.xml";
    SCA_DupReporter reporter(nullptr, nullptr, nullptr);
    reporter.SetMaxSet(0xFFFFFFFFu);
    if (!reporter.StartExport(report, SPP_REPORT_XML, 5, out.c_str()))
        return std::printf("export did not start\n"), 1;
    // Waits for 30 % so that the stop lands in the middle of the work. The status test ends the
    // wait if the export finishes or fails first, which would otherwise loop forever.
    while (reporter.GetProgress() < 30 && reporter.GetProcessStatus() == SCA_STATUS_RUNNING)
        usleep(200);
    // Read before stopping, so the printed percentage tells how far the export had really come
    // when StopAll was called.
    SCA_ULONG at = reporter.GetProgress();
    t0 = std::chrono::steady_clock::now();
    // The clock covers how long the caller is blocked. The status and the check for the output
    // file, made afterwards, show what the stop left behind.
    reporter.StopAll();
    double stop = BenchSeconds(t0);
    std::printf("StopAll at %u %%: returned in %.1f ms, status %u, output %s\n", at, stop * 1000.0,
                reporter.GetProcessStatus(), access(out.c_str(), F_OK) == 0 ? "left" : "none");
    std::remove(out.c_str());
    delete report;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<SCA_ULONG> sizes;
    std::string dir = "/tmp";
    // Every argument other than --dir and its value is taken as a file count. Giving at least one
    // count replaces both defaults.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--dir") == 0 && i + 1 < argc)
            dir = argv[++i];
        else
            sizes.push_back(static_cast<SCA_ULONG>(std::stoul(argv[i])));
    }
    if (sizes.empty())
        sizes = {1000000, 100000};
    // Sizes run in the order given, and the first failure ends the program with exit code 1.
    for (SCA_ULONG files : sizes)
        if (RunSize(files, dir) != 0)
            return 1;
    return 0;
}
