// Full-report writer of one self-contained HTML page: head with an inline
// style sheet, header bar, summary table, optional categories table, the
// table of duplicate sets with bars, in mode 5 one table of files per set
// reached through anchors, and a footer.
//
// Every text from the report or the system is HTML-escaped (the title
// included), and only http and https addresses become links.
#pragma once

#include "SCA_DupExporterLine.h"

class SCA_DupExporterHtml : public SCA_DupExporterLine {
public:
    explicit SCA_DupExporterHtml(SCA_DupReporter* reporter);

    // Puts the indentation level's tabs in front of the line.
    int WriteLine(const char* text) override;
    using SCA_DupExporterLine::WriteLine;

    int ExportReport(SCA_DupReport* report);
    int ExportHeader(SCA_DupReport* report);
    int ExportReportSummary(SCA_DupReport* report);
    int ExportStatusFrame(SCA_DupReport* report);
    int ExportSummary(SCA_DupReport* report);
    int ExportCategories();
    int ExportSetList(SCA_DupReport* report);
    int ExportFooter();

protected:
    int ExportDocument(SCA_DupReport* report) override { return ExportReport(report); }

private:
    int m_level = 0;
    std::string m_indented;
};
