// Multi-report summary as JSON: the summary object, the servers array and
// one object per report with its summary, top sets and charts. Every value
// is a quoted, escaped string.
//
// Commas go before every report, chart, set and data entry after the first
// (a report's closing brace waits for the next report or Close), so the
// document is valid also when the caller stops after any report or a later
// table is skipped. The document goes to a temporary file beside the target
// that Close renames over it.
#pragma once

#include "SCA_DupSummaryFrame.h"

class SCA_DupReportSummaryJson : public SCA_DupSummaryFrame {
public:
    SCA_DupReportSummaryJson(SPP_Config* config, SCA_DupConfigUser* user, SCA_ConfigObj* params, SCA_Event* stopEvent);

    // Creates the output, writes the summary object and the servers of the
    // listed reports and opens the reports array. The title is not used.
    int Init(const char* path, const char* title, SCA_ULONG chartFlags, SCA_ULONG historyDays,
             SCA_ReportInfoList* list);
    // One report object. The last-report flag is kept for the callers; the
    // separator is written when a further report follows.
    int AddReport(SCA_DupReport* report, int last);
    int Close();

    // The index goes with Init.
    int AddReportIndex(SCA_ReportInfoList*) override { return 1; }
    int AddReport(SCA_DupReport* report) override { return AddReport(report, 0); }

protected:
    int AddTopLevelSummary(SCA_ConfigObj* fields);
    int AddReportSummary(SCA_DupReport* report);
    int AddSummary(const char* title, SCA_ConfigObj* fields) override;
    int AddHosts(const char* title, SCA_DupStats* stats) override;
    int AddReports(const char*, SCA_ReportInfoList*) override { return 1; }
    int AddDupSetList(SCA_DupReport* report, SCA_ULONG count) override;
    int AddPieChart(const char* title, SCA_ULONG kind, SCA_SummaryValueList* values) override;
    int FormattedIndexNumbers() const override { return 0; }
    std::string NameOf(std::string_view name) const override;

private:
    // The "name": "value" lines of the fields at the indent.
    int WriteFields(SCA_ConfigObj* fields, const char* indent);

    SCA_ULONG m_chartCount = 0;
    SCA_ULONG m_reportCount = 0;
};
