// Developer program: exports a saved report in any format and mode to a
// file, a ZIP archive or standard output (as the line list the mail bodies
// use), and runs a search whose command saves its report through the
// end-of-search code. Uses the data root of $PELMR_HOME.
//
//   pelmr_export export REPORT.bkr FORMAT MODE [OUTPUT] [--zip] [--max-set N] [--manage]
//   pelmr_export search FORMAT MODE SAVE-OPTION DIR...
//   pelmr_export summary FORMAT OUTPUT [--flags N] [--days N] [--stop-after N] REPORT.bkr...
//
// FORMAT is a code (0 HTML, 1 text, 2 CSV, 3 report file, 4 database,
// 5 XML, 6 PDF, 9 Excel, 14 JSON) or a name (html, txt, csv, bkr, sql, xml,
// pdf, xlsx, json); MODE is 1 (originals) or 5 (every file). Without OUTPUT,
// or with "-", the lines go to standard output. SAVE-OPTION is the command's
// save file: a file name, a directory for a generated name, or "" (the
// current directory). The summary command writes one summary over the saved
// reports in the order given, as the report worker does: chart flags (a
// number, 0x... for hex; every table by default), history days (30) and a
// stop after N reports.
#include "SummaryDriver.h"

#include "SCA_DupCommand.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupManager.h"
#include "SCA_DupReport.h"
#include "SCA_DupReporter.h"
#include "SCA_StringList.h"
#include "SCA_Sync.h"
#include "SPP_Config.h"
#include "SPP_Product.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

int Usage()
{
    std::fprintf(stderr,
                 "usage: pelmr_export export REPORT.bkr FORMAT MODE [OUTPUT|-] [--zip] [--max-set N] [--manage]\n"
                 "       pelmr_export search FORMAT MODE SAVE-OPTION DIR...\n"
                 "       pelmr_export summary FORMAT OUTPUT [--flags N] [--days N] [--stop-after N] REPORT.bkr...\n");
    return 2;
}

bool ParseFormat(const char* text, SCA_ULONG* format)
{
    static const struct {
        const char* name;
        SCA_ULONG code;
    } names[] = {{"html", SPP_REPORT_HTML}, {"txt", SPP_REPORT_TEXT}, {"text", SPP_REPORT_TEXT},
                 {"csv", SPP_REPORT_CSV},   {"bkr", SPP_REPORT_BKR},  {"sql", SPP_REPORT_SQL},
                 {"xml", SPP_REPORT_XML},   {"pdf", SPP_REPORT_PDF},  {"xlsx", SPP_REPORT_XLS},
                 {"json", SPP_REPORT_JSON}};
    for (const auto& n : names) {
        if (std::strcmp(text, n.name) == 0) {
            *format = n.code;
            return true;
        }
    }
    char* end = nullptr;
    unsigned long value = std::strtoul(text, &end, 10);
    if (!*text || *end)
        return false;
    *format = static_cast<SCA_ULONG>(value);
    return true;
}

SCA_ULONG Wait(SCA_DupReporter* reporter)
{
    while (reporter->GetProcessStatus() == SCA_STATUS_RUNNING)
        SCA_Sleep(50);
    char text[SCA_NAME_SIZE];
    reporter->CopyStatusString(text, sizeof(text));
    std::fprintf(stderr, "%s\n", text);
    return reporter->GetProcessStatus();
}

int Export(SPP_Config* product, SPP_ConfigUser* user, int argc, char** argv)
{
    if (argc < 5)
        return Usage();
    SCA_ULONG format = 0;
    if (!ParseFormat(argv[3], &format))
        return Usage();
    const SCA_ULONG mode = static_cast<SCA_ULONG>(std::strtoul(argv[4], nullptr, 10));
    const char* output = "-";
    int zip = 0, manage = 0;
    SCA_ULONG maxSet = 1000;
    for (int i = 5; i < argc; ++i) {
        if (std::strcmp(argv[i], "--zip") == 0)
            zip = 1;
        else if (std::strcmp(argv[i], "--manage") == 0)
            manage = 1;
        else if (std::strcmp(argv[i], "--max-set") == 0 && i + 1 < argc)
            maxSet = static_cast<SCA_ULONG>(std::strtoul(argv[++i], nullptr, 10));
        else
            output = argv[i];
    }
    SCA_DupReport report(product, user, nullptr);
    SCA_ULONG error = 0;
    if (!report.Load(argv[2], nullptr, 1, &error)) {
        std::fprintf(stderr, "cannot load %s (error %u)\n", argv[2], error);
        return 1;
    }
    SCA_DupReporter reporter(product, user, nullptr);
    reporter.SetCompress(zip);
    reporter.SetMaxSet(maxSet);
    reporter.SetManageReports(manage);
    if (std::strcmp(output, "-") == 0) {
        SCA_StringList lines;
        if (!reporter.StartExport(&report, format, mode, &lines) || Wait(&reporter) != SCA_STATUS_COMPLETED)
            return 1;
        for (SCA_StringList::Item& item : lines)
            std::printf("%s\n", item.element);
        return 0;
    }
    if (!reporter.StartExport(&report, format, mode, output))
        return 1;
    return Wait(&reporter) == SCA_STATUS_COMPLETED ? 0 : 1;
}

int Search(SPP_Config* product, SPP_ConfigUser* user, int argc, char** argv)
{
    if (argc < 6)
        return Usage();
    SCA_ULONG format = 0;
    if (!ParseFormat(argv[2], &format))
        return Usage();
    SCA_DupManager engine(product, user, nullptr);
    SCA_DupCommand command(user);
    command.SetName("pelmr_export search");
    command.SetSaveReport(1);
    command.SetSaveReportFormat(format);
    command.SetSaveReportMode(static_cast<SCA_ULONG>(std::strtoul(argv[3], nullptr, 10)));
    command.SetSaveReportFile(argv[4]);
    for (int i = 5; i < argc; ++i)
        command.AddInput(SCA_DUP_INPUT_DIR, argv[i]);
    if (!engine.GetStatus() || !engine.Init(&command) || !engine.StartProcess()) {
        std::fprintf(stderr, "the search did not start\n");
        return 1;
    }
    while (engine.GetProcessStatus() == SCA_STATUS_RUNNING)
        engine.Wait(100);
    engine.StopProcess(0);
    std::fprintf(stderr, "%s: %u duplicate files in %u sets\n", engine.GetStatusString(),
                 engine.GetDupReport()->GetDupFiles(), engine.GetDupReport()->GetDupSetCount());
    return engine.GetProcessStatus() == SCA_STATUS_COMPLETED ? 0 : 1;
}

int Summary(SPP_Config* product, SCA_DupConfigUser* user, int argc, char** argv)
{
    if (argc < 5)
        return Usage();
    pelmr_summary::SummaryRun run;
    if (!ParseFormat(argv[2], &run.format))
        return Usage();
    run.path = argv[3];
    pelmr_summary::ReportEntries entries;
    for (int i = 4; i < argc; ++i) {
        const bool value = i + 1 < argc;
        if (std::strcmp(argv[i], "--flags") == 0 && value) {
            run.chartFlags = static_cast<SCA_ULONG>(std::strtoul(argv[++i], nullptr, 0));
        } else if (std::strcmp(argv[i], "--days") == 0 && value) {
            run.historyDays = static_cast<SCA_ULONG>(std::strtoul(argv[++i], nullptr, 10));
        } else if (std::strcmp(argv[i], "--stop-after") == 0 && value) {
            run.stopAfter = static_cast<SCA_ULONG>(std::strtoul(argv[++i], nullptr, 10));
        } else if (!entries.Add(product, user, argv[i])) {
            std::fprintf(stderr, "cannot load %s\n", argv[i]);
            return 1;
        }
    }
    SCA_Event stop(1, 0);
    const int ok = pelmr_summary::RunSummary(product, user, &stop, run, entries.List());
    std::fprintf(stderr, "%s\n", ok ? "Operation Successfully Completed" : "Operation Failed");
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    SCA_ULONG error = 0;
    SPP_Config product(SPP_PRODUCT_DESKTOP);
    if (!product.Init("pelmr", &error)) {
        std::fprintf(stderr, "cannot read the product configuration (error %u)\n", error);
        return 1;
    }
    SCA_DupConfigUser user(&product, nullptr);
    if (!user.Init(&product, nullptr)) {
        std::fprintf(stderr, "cannot read the user configuration\n");
        return 1;
    }
    if (std::strcmp(argv[1], "export") == 0)
        return Export(&product, &user, argc, argv);
    if (std::strcmp(argv[1], "search") == 0)
        return Search(&product, &user, argc, argv);
    if (std::strcmp(argv[1], "summary") == 0)
        return Summary(&product, &user, argc, argv);
    return Usage();
}
