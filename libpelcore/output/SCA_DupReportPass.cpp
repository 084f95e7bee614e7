/*
 * Runs two jobs over the reports listed in a pass: writing a summary report in a chosen format,
 * and searching the listed reports one after another. Both go through SCA_ForEachReport and reuse
 * a single SCA_DupReport, which is cleared and then filled by pass.read for each entry. For a
 * summary, SCA_WriteSummaryReport creates the writer for the format and hands it to WriteSummary,
 * which takes every format through the same steps. The search adds up files, space and time and
 * posts the totals once at the end.
 */
#include "SCA_DupReportPass.h"

#include "SCA_DupConfigUser.h"
#include "SCA_DupFinder.h"
#include "SCA_DupReport.h"
#include "SCA_DupReportInfo.h"
#include "SCA_DupReportSummaryCsv.h"
#include "SCA_DupReportSummaryExcel.h"
#include "SCA_DupReportSummaryHtml.h"
#include "SCA_DupReportSummaryJson.h"
#include "SCA_DupReportSummaryPdf.h"
#include "SCA_DupReportSummaryText.h"
#include "SCA_DupReportSummaryXml.h"
#include "SCA_Report.h"
#include "SCA_SearchCommand.h"
#include "SCA_SearchReport.h"
#include "SCA_Sync.h"
#include "SPP_Product.h"

#include <memory>

namespace {

constexpr const char kSummaryTitle[] = "Pelimor Summary Report";
// How long a search waits on the stop event at a time.
constexpr SCA_ULONG kSearchWaitMs = 100;

// The writer's steps once it is made: start (opened is its Init's result),
// the report index (none for JSON), every listed report, then finish.
int WriteSummary(const SCA_DupReportPass& pass, SCA_DupSummaryFrame* writer, const SCA_DupSummaryTexts& texts,
                 int opened, const std::function<int()>& finish, const char* finishFailed, const char* fileName,
                 SCA_DupReportSummaryJson* json)
{
    if (!opened) {
        SCA_REPORT(SCA_LEVEL_ERROR, "%s: cannot init summary report object", texts.init.c_str());
        return 0;
    }
    if (!json && !writer->AddReportIndex(pass.reports)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "%s: cannot add report index", texts.own.c_str());
        return 0;
    }
    // One report object serves all entries, so ClearAll must come before each read, or data from
    // the previous report could remain in it.
    SCA_DupReport report(pass.config, pass.userConfig, pass.settings);
    int added = SCA_ForEachReport(pass, pass.reports, [&](SCA_ListItem<SCA_DupReportInfo*>* it) {
        report.ClearAll();
        if (!pass.read(it->element, &report, texts.read.c_str()))
            return 0;
        // The JSON writer is told which report is the last one: three reports pass 0, 0 and 1. The
        // other writers take the report alone.
        int ok = json ? json->AddReport(&report, it->next ? 0 : 1) : writer->AddReport(&report);
        return ok ? 1 : 0;
    });
    // When the pass itself fails, finish is not called, so the writer is neither closed nor saved
    // here.
    if (!added)
        return 0;
    // Also after a stop: the summary holds the reports added so far.
    if (!finish()) {
        SCA_REPORT(SCA_LEVEL_ERROR, "%s: %s - %s", texts.finish.c_str(), finishFailed, fileName);
        return 0;
    }
    return 1;
}

} // namespace

// Returns 1 when the summary was written and finished, otherwise 0. Each writer lives in its own
// case block, and run returns before the block ends, so the lambdas can hold it by reference. An
// unknown format is logged and touches no file.
int SCA_WriteSummaryReport(const SCA_DupReportPass& pass, const char* owner, SCA_ULONG format, const char* fileName,
                           SCA_ULONG sections, SCA_ULONG days,
                           const std::function<SCA_DupSummaryTexts(const char* variant)>& texts,
                           const std::function<int(const char* context)>& prepare)
{
    SPP_Config* c = pass.config;
    SCA_DupConfigUser* u = pass.userConfig;
    SCA_ConfigObj* s = pass.settings;
    const char* closeFailed = "cannot close summary report file";
    // Runs the writer's steps under the variant's texts.
    auto run = [&](const char* variant, SCA_DupSummaryFrame* writer, const std::function<int()>& init,
                   const std::function<int()>& finish, const char* finishFailed, SCA_DupReportSummaryJson* json) {
        // The order matters: the texts come first because prepare needs one of them, and init()
        // runs as an argument of the last call, so no writer is opened when prepare returns 0. An
        // empty prepare is skipped.
        SCA_DupSummaryTexts t = texts(variant);
        if (prepare && !prepare(t.own.c_str()))
            return 0;
        return WriteSummary(pass, writer, t, init(), finish, finishFailed, fileName, json);
    };
    switch (format) {
    case SPP_REPORT_HTML: {
        SCA_DupReportSummaryHtml w(c, u, s, pass.stop);
        return run(
            "Html", &w, [&] { return w.Init(fileName, kSummaryTitle, sections, days); }, [&] { return w.Close(); },
            closeFailed, nullptr);
    }
    case SPP_REPORT_TEXT: {
        SCA_DupReportSummaryText w(c, u, s, pass.stop);
        return run(
            "Text", &w, [&] { return w.Init(fileName, kSummaryTitle, sections, days); }, [&] { return w.Close(); },
            closeFailed, nullptr);
    }
    case SPP_REPORT_CSV: {
        SCA_DupReportSummaryCsv w(c, u, s, pass.stop);
        return run(
            "Csv", &w, [&] { return w.Init(fileName, kSummaryTitle, sections, days); }, [&] { return w.Close(); },
            closeFailed, nullptr);
    }
    case SPP_REPORT_XML: {
        SCA_DupReportSummaryXml w(c, u, s, pass.stop);
        return run(
            "Xml", &w, [&] { return w.Init(fileName, kSummaryTitle, sections, days); }, [&] { return w.Close(); },
            closeFailed, nullptr);
    }
    case SPP_REPORT_PDF: {
        SCA_DupReportSummaryPdf w(c, u, s, pass.stop);
        // The PDF writer gets the file name only when it saves, not in Init, hence its own failure
        // text.
        return run(
            "Pdf", &w, [&] { return w.Init(kSummaryTitle, sections, days); }, [&] { return w.SaveReport(fileName); },
            "cannot save summary report file", nullptr);
    }
    case SPP_REPORT_XLS: {
        SCA_DupReportSummaryExcel w(c, u, s, pass.stop);
        return run(
            "Excel", &w, [&] { return w.Init(fileName, kSummaryTitle, sections, days); }, [&] { return w.Close(); },
            closeFailed, nullptr);
    }
    case SPP_REPORT_JSON: {
        SCA_DupReportSummaryJson w(c, u, s, pass.stop);
        // The JSON writer receives the report list in Init, which is why WriteSummary skips
        // AddReportIndex for it. It is passed twice, the second time under its own type for the
        // two-argument AddReport.
        return run(
            "Json", &w, [&] { return w.Init(fileName, kSummaryTitle, sections, days, pass.reports); },
            [&] { return w.Close(); }, closeFailed, &w);
    }
    default:
        SCA_REPORT(SCA_LEVEL_ERROR, "%s::DoSaveSummaryReport: invalid summary report format - " SCA_FMT_UL, owner,
                   format);
        return 0;
    }
}

int SCA_SearchListedReports(const SCA_DupReportPass& pass, const char* context, SCA_SearchCommand* command,
                            SCA_SearchReport* searchReport)
{
    SCA_DupReport report(pass.config, pass.userConfig, pass.settings);
    SCA_UINT64 totalFiles = 0;
    SCA_UINT64 totalSpace = 0;
    SCA_UINT64 totalTime = 0;
    int searched = SCA_ForEachReport(pass, pass.reports, [&](SCA_ListItem<SCA_DupReportInfo*>* it) {
        // The totals come from the list entry, so a report counts in them even if its search does
        // not start.
        totalFiles += it->element->GetTotalFiles();
        totalSpace += it->element->GetTotalSpace();
        report.ClearAll();
        if (!pass.read(it->element, &report, context))
            return 0;
        // Each report gets a new finder. A search that does not start is passed over and the pass
        // goes on; a failed read returns 0.
        auto finder = std::make_unique<SCA_DupFinder>(pass.config, pass.userConfig, pass.settings);
        if (finder->StartSearch(&report, command, searchReport)) {
            // Waiting on the stop event doubles as the pause between status checks: a stop ends
            // the wait at once, while a finished search is noticed within about 100 ms.
            while (finder->GetProcessStatus() == SCA_STATUS_RUNNING)
                if (pass.stop->Wait(kSearchWaitMs) == SCA_WAIT_OK)
                    break;
            // Called after a normal end as well as after a stop, before the process time is read.
            finder->StopAll();
            if (command)
                SPP_Command::AddInputs(report.GetInputs(), command->GetInputs());
            totalTime += finder->GetProcessTime();
        }
        return 1;
    });
    if (!searched)
        return 0;
    // The count is capped to fit 32 bits: 5,000,000,000 files are reported as 4,294,967,295. The
    // rate below uses the uncapped total, and 50,000 files in 2,500 ms give 20,000 per second.
    SCA_ULONG files = totalFiles > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<SCA_ULONG>(totalFiles);
    // A search too quick to measure has no rate rather than an infinite one.
    double rate = totalTime ? static_cast<double>(totalFiles) / (static_cast<double>(totalTime) / 1000.0) : 0.0;
    if (searchReport)
        searchReport->UpdateResults(command, 0, files, totalSpace, totalTime, rate);
    return 1;
}
