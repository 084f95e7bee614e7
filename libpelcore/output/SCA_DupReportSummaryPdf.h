// Multi-report summary as a PDF document: every summary table starts a
// page; the hosts table (with a pie chart of the servers when there are two
// or more), the reports included, then per report its summary, top sets,
// a pie chart per category table and a line chart per history table.
//
// The document stays in memory until SaveReport, which writes a temporary
// file beside the target and renames it only when the whole document was
// written.
#pragma once

#include "SCA_DupSummaryFrame.h"
#include "SCA_PdfDocument.h"

class SCA_DupReportSummaryPdf : public SCA_DupSummaryFrame {
public:
    SCA_DupReportSummaryPdf(SPP_Config* config, SCA_DupConfigUser* user, SCA_ConfigObj* params, SCA_Event* stopEvent);

    // Sets up the document in memory.
    int Init(const char* title, SCA_ULONG chartFlags, SCA_ULONG historyDays);
    // Writes the document to path.
    int SaveReport(const char* path);

    SCA_PdfDocument* GetDocument() { return &m_document; }

protected:
    int AddSummary(const char* title, SCA_ConfigObj* fields) override;
    int AddHosts(const char* title, SCA_DupStats* stats) override;
    int AddReports(const char* title, SCA_ReportInfoList* list) override;
    int AddDupSetList(SCA_DupReport* report, SCA_ULONG count) override;
    int AddPieChart(const char* title, SCA_ULONG kind, SCA_SummaryValueList* values) override;
    int AddLineChart(const char* title, SCA_ULONG kind, SCA_ULONG days, SCA_SummaryValueList* values) override;
    int DrawsHistory() const override { return 1; }

private:
    SCA_PdfDocument m_document;
};
