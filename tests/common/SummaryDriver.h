// Plays the report worker's part for the multi-report summary writers: one
// summary over saved report files in the writers' calling order (Init,
// AddReportIndex, then per entry clear, load and AddReport with a 100 ms
// look at the stop event, then Close or SaveReport). Used by the tests and
// by the developer export program.
#pragma once

#include "SCA_ConfigObj.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupReport.h"
#include "SCA_DupReportInfo.h"
#include "SCA_DupReportSummaryCsv.h"
#include "SCA_DupReportSummaryExcel.h"
#include "SCA_DupReportSummaryHtml.h"
#include "SCA_DupReportSummaryJson.h"
#include "SCA_DupReportSummaryPdf.h"
#include "SCA_DupReportSummaryText.h"
#include "SCA_DupReportSummaryXml.h"
#include "SCA_Sync.h"
#include "SPP_Config.h"

#include <memory>
#include <type_traits>
#include <vector>

namespace pelmr_summary {

struct SummaryRun {
    SCA_ULONG format = 0;
    const char* path = "";
    SCA_ULONG chartFlags = 0xFFFFFFFFu;
    SCA_ULONG historyDays = 30;
    // Signals the stop event after this many reports (0: never).
    SCA_ULONG stopAfter = 0;
};

// Index entries whose FileName names the report file to load.
template <class Writer>
int RunWith(Writer& writer, SPP_Config* config, SCA_DupConfigUser* user, SCA_Event* stop, const SummaryRun& run,
            SCA_ReportInfoList* entries)
{
    SCA_DupReport report(config, user, nullptr);
    SCA_ULONG done = 0;
    for (auto* it = entries->GetHead(); it; it = it->next) {
        report.ClearAll();
        SCA_ULONG error = 0;
        if (!report.Load(it->element->GetFileName(), nullptr, 1, &error))
            return 0;
        int added;
        if constexpr (std::is_same_v<Writer, SCA_DupReportSummaryJson>)
            added = writer.AddReport(&report, it->next == nullptr);
        else
            added = writer.AddReport(&report);
        if (!added)
            return 0;
        if (run.stopAfter && ++done == run.stopAfter)
            stop->Set();
        if (stop->Wait(100) == SCA_WAIT_OK)
            break;
    }
    return 1;
}

inline int RunSummary(SPP_Config* config, SCA_DupConfigUser* user, SCA_Event* stop, const SummaryRun& run,
                      SCA_ReportInfoList* entries)
{
    const char* title = SCA_SUMMARY_TITLE;
    // Every writer but the PDF and JSON ones: Init with the path, the index,
    // the reports, Close.
    auto lines = [&](auto& w) {
        return w.Init(run.path, title, run.chartFlags, run.historyDays) && w.AddReportIndex(entries) &&
               RunWith(w, config, user, stop, run, entries) && w.Close();
    };
    switch (run.format) {
    case 0: {
        SCA_DupReportSummaryHtml w(config, user, nullptr, stop);
        return lines(w);
    }
    case 1: {
        SCA_DupReportSummaryText w(config, user, nullptr, stop);
        return lines(w);
    }
    case 2: {
        SCA_DupReportSummaryCsv w(config, user, nullptr, stop);
        return lines(w);
    }
    case 5: {
        SCA_DupReportSummaryXml w(config, user, nullptr, stop);
        return lines(w);
    }
    case 9: {
        SCA_DupReportSummaryExcel w(config, user, nullptr, stop);
        return lines(w);
    }
    case 6: {
        SCA_DupReportSummaryPdf w(config, user, nullptr, stop);
        return w.Init(title, run.chartFlags, run.historyDays) && w.AddReportIndex(entries) &&
               RunWith(w, config, user, stop, run, entries) && w.SaveReport(run.path);
    }
    case 14: {
        SCA_DupReportSummaryJson w(config, user, nullptr, stop);
        return w.Init(run.path, title, run.chartFlags, run.historyDays, entries) &&
               RunWith(w, config, user, stop, run, entries) && w.Close();
    }
    default: return 0;
    }
}

} // namespace pelmr_summary

namespace pelmr_summary {

// Index entries of saved report files (their descriptions, FileName the
// file); empty when one cannot be read.
class ReportEntries {
public:
    int Add(SPP_Config* config, SCA_DupConfigUser* user, const char* file)
    {
        SCA_DupReport report(config, user, nullptr);
        SCA_ULONG error = 0;
        if (!report.Load(file, nullptr, 0, &error))
            return 0;
        auto entry = std::make_unique<SCA_DupReportInfo>();
        if (!entry->SetContent(&report) || !entry->SetFileName(file))
            return 0;
        m_list.AddItemToTail(entry.get(), entry->GetReportId());
        m_entries.push_back(std::move(entry));
        return 1;
    }
    SCA_ReportInfoList* List() { return &m_list; }

private:
    std::vector<std::unique_ptr<SCA_DupReportInfo>> m_entries;
    SCA_ReportInfoList m_list;
};

} // namespace pelmr_summary
