// Multi-report summary as an HTML page: the summary block, the hosts table,
// the reports included, then per report its summary, top sets and category
// tables. Every value is HTML-escaped. The page goes to a temporary file
// beside the target that Close renames over it.
#pragma once

#include "SCA_DupSummaryFrame.h"

class SCA_DupReportSummaryHtml : public SCA_DupSummaryFrame {
public:
    SCA_DupReportSummaryHtml(SPP_Config* config, SCA_DupConfigUser* user, SCA_ConfigObj* params, SCA_Event* stopEvent);

    // Creates the output and writes the page head with the title.
    int Init(const char* path, const char* title, SCA_ULONG chartFlags, SCA_ULONG historyDays);
    // Writes the footer and makes the page the target.
    int Close();

protected:
    int AddHtmlHeader(const char* title);
    int AddHtmlFooter();
    int AddSummary(const char* title, SCA_ConfigObj* fields) override;
    int AddHosts(const char* title, SCA_DupStats* stats) override;
    int AddReports(const char* title, SCA_ReportInfoList* list) override;
    int AddDupSetList(SCA_DupReport* report, SCA_ULONG count) override;
    int AddPieChart(const char* title, SCA_ULONG kind, SCA_SummaryValueList* values) override;

    // Puts the indent's tabs before the line.
    int WriteString(const std::string& text) override;

private:
    // Caption, table line, then rows at indent 1.
    int OpenTable(const std::string& title, const char* tableClass);
    int CloseTable();

    SCA_ULONG m_indent = 0;
};
