// Multi-report summary as XML: every text from the reports or the system is escaped.
// The document goes to a temporary file beside the target that Close
// renames over it.
#pragma once

#include "SCA_DupSummaryFrame.h"

class SCA_DupReportSummaryXml : public SCA_DupSummaryFrame {
public:
    SCA_DupReportSummaryXml(SPP_Config* config, SCA_DupConfigUser* user, SCA_ConfigObj* params, SCA_Event* stopEvent);

    // Creates the output and writes the head; the title is not used.
    int Init(const char* path, const char* title, SCA_ULONG chartFlags, SCA_ULONG historyDays);
    int Close();

protected:
    int AddHeader();
    int AddSummary(const char* title, SCA_ConfigObj* fields) override;
    int AddHosts(const char* title, SCA_DupStats* stats) override;
    int AddReports(const char* title, SCA_ReportInfoList* list) override;
    int AddDupSetList(SCA_DupReport* report, SCA_ULONG count) override;
    int AddPieChart(const char* title, SCA_ULONG kind, SCA_SummaryValueList* values) override;
    int FormattedIndexNumbers() const override { return 0; }
    std::string NameOf(std::string_view name) const override;
};

// Text inside an XML comment: escaped, and without "--", which would end it.
std::string SCA_SummaryXmlComment(std::string_view text);
