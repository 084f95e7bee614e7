// PDF and Excel report writers: seconds, rows per second and peak resident
// growth over the loaded report, for
//   - a mode 5 PDF of 1,000 sets of 10 files (about 11,000 table rows);
//   - a mode 5 workbook of 1,000 sets of 1,000 files (about a million rows
//     on "Duplicate Files", 1,000 sets there), and the same at a tenth;
//   - a pie chart of 5,000 values and a line chart of 1,000 points;
//   - how long a stop asked while rows are written takes to end the export.
//
//     bench_pdfxls [OUTPUT_DIR]   (default /tmp)
#include "SCA_DupConfigUser.h"
#include "SCA_DupExporterPdf.h"
#include "SCA_DupExporterXls.h"
#include "SCA_DupReport.h"
#include "SCA_DupReporter.h"
#include "SCA_PdfDocument.h"
#include "SCA_PdfLineChart.h"
#include "SCA_PdfPieChart.h"
#include "SCA_Sync.h"
#include "SCA_Time.h"
#include "SPP_Config.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

long StatusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.compare(0, key.size(), key) == 0)
            return std::stol(line.substr(key.size()));
    return 0;
}

// Resets the peak resident size to the current one (Linux clear_refs 5).
void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct Run {
    double seconds;
    double growthMb;
    int ok;
};

Run Measure(const std::function<int()>& work)
{
    malloc_trim(0);
    ResetPeak();
    const long before = StatusKb("VmRSS");
    const auto t0 = Clock::now();
    const int ok = work();
    const double s = Seconds(t0);
    return {s, (StatusKb("VmHWM") - before) / 1024.0, ok};
}

std::unique_ptr<SCA_DupReport> MakeReport(SPP_Config* config, SPP_ConfigUser* user, SCA_ULONG sets, SCA_ULONG files)
{
    auto report = std::make_unique<SCA_DupReport>(config, user, nullptr);
    report->SetReportTitle("Benchmark Duplicates Report");
    report->GetResults()->AddField("Total Files", "many");
    const SCA_UINT64 when = SCA_GetAbsTime();
    char dir[64], name[64];
    for (SCA_ULONG s = 0; s < sets; ++s) {
        SCA_DupSet* set = nullptr;
        report->AddSet(&set);
        set->SetFileSize(4096 + s);
        std::snprintf(dir, sizeof(dir), "/srv/share/projects/set%05u", s);
        const SCA_ULONG pathId = report->GetPathHash()->GetPathId(dir);
        for (SCA_ULONG f = 0; f < files; ++f) {
            SCA_DupFile* file = nullptr;
            set->AddFile(SCA_NONE, &file);
            std::snprintf(name, sizeof(name), "document-copy-%04u.dat", f);
            file->SetName(name);
            file->SetPathId(pathId);
            file->SetFileSize(4096 + s);
            file->SetModificationDate(when);
            report->AddDupFiles();
        }
        set->SetDiskSpace(static_cast<SCA_UINT64>(4096 + s) * (files - 1));
        report->AddDupSets();
        report->AddDiskSpace(set->GetDiskSpace());
    }
    return report;
}

void Print(const char* what, const Run& r, double rows, const char* target)
{
    std::printf("%-44s %8.2f s %12.0f rows/s %8.1f MB growth  %s%s\n", what, r.seconds, rows / r.seconds, r.growthMb,
                target, r.ok ? "" : "  (FAILED)");
}

// Starts an export through the reporter, asks for a stop once it has run
// for a while, and returns the seconds from the stop request to its end.
double StopLatency(SCA_DupReporter* reporter, SCA_DupReport* report, SCA_ULONG format, const std::string& path)
{
    reporter->StartExport(report, format, 5, path.c_str());
    SCA_Sleep(700);
    const auto t0 = Clock::now();
    reporter->StopAll();
    const double s = Seconds(t0);
    std::remove(path.c_str());
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string dir = argc > 1 ? argv[1] : "/tmp";
    const std::string base = dir + "/bench_pdfxls_" + std::to_string(getpid());
    SPP_Config config;
    SCA_DupConfigUser user(&config, nullptr);
    user.InitDefConfig(&config);
    user.SetMaxExcelLevelItems(1000);

    {
        auto report = MakeReport(&config, &user, 1000, 10);
        SCA_DupReporter reporter(&config, &user, nullptr);
        reporter.SetReportMode(5);
        SCA_DupExporterPdf writer(&reporter);
        const std::string path = base + ".pdf";
        const Run r = Measure([&] { return writer.DoExport(report.get(), path.c_str()); });
        Print("PDF mode 5, 1,000 sets of 10 files", r, 11000, "(target < 5 s, < 150 MB)");
        std::printf("%-44s %8.2f s                                           (target < 0.5 s)\n",
                    "  stop while the PDF is built", StopLatency(&reporter, report.get(), 6, path));
        std::remove(path.c_str());
    }
    for (SCA_ULONG sets : {100u, 1000u}) {
        auto report = MakeReport(&config, &user, sets, 1000);
        SCA_DupReporter reporter(&config, &user, nullptr);
        reporter.SetReportMode(5);
        SCA_DupExporterXls writer(&reporter);
        const std::string path = base + ".xlsx";
        const Run r = Measure([&] { return writer.DoExport(report.get(), path.c_str()); });
        // Rows of "Duplicate Files" (title, blank, header, files, blank per
        // set) and of "Duplicate File Sets".
        const double rows = sets * (1000.0 + 4) + sets + 5;
        char what[64];
        std::snprintf(what, sizeof(what), "xlsx mode 5, %u sets of 1,000 files", sets);
        Print(what, r, rows, "(target >= 70,000 rows/s, < 64 MB)");
        std::printf("%-44s %8.2f s                                           (target < 0.5 s)\n",
                    "  stop while rows are written", StopLatency(&reporter, report.get(), 9, path));
        std::remove(path.c_str());
    }
    {
        const std::string path = base + "-pie.pdf";
        const Run r = Measure([&] {
            SCA_PdfDocument doc;
            doc.Init(0, "Pie", "bench", "", "", "");
            SCA_PdfPieChart pie(&doc, "Five Thousand Values", 3, 0, 0);
            for (int i = 0; i < 5000; ++i)
                pie.AddValue(("category " + std::to_string(i)).c_str(), 1000.0 + i * 7 % 5000, 0);
            return pie.Close() && doc.Save(path.c_str());
        });
        Print("pie chart of 5,000 values", r, 5000, "(target < 1 s)");
        std::remove(path.c_str());
    }
    {
        const std::string path = base + "-line.pdf";
        const Run r = Measure([&] {
            SCA_PdfDocument doc;
            doc.Init(0, "Line", "bench", "", "", "");
            SCA_PdfLineChart chart(&doc, "A Thousand Points", 100);
            chart.SetLegendWidth(140);
            for (int i = 0; i < 1000; ++i)
                chart.AddValue(50 + (i * 37 % 100), ("2026-01-" + std::to_string(i)).c_str());
            return chart.Close() && doc.Save(path.c_str());
        });
        Print("line chart of 1,000 points", r, 1000, "(target < 1 s)");
        std::remove(path.c_str());
    }
    return 0;
}
