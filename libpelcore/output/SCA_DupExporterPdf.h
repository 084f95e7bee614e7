// Full-report PDF writer (report modes 1 and 5): a status frame or property
// table of the search, the category pie chart when the category section is
// on, the table of duplicate sets and, in mode 5, one table per set.
//
// It shares the set-list rules of the line writers (listed total, shown
// sets, filter, original file, date texts) but writes no lines: the whole
// document goes through the PDF layer, which writes a temporary file beside
// the target and renames it only when the document is complete. A failed
// or stopped export leaves the target as it was.
#pragma once

#include "SCA_DupExporterLine.h"

class SCA_PdfDocument;

class SCA_DupExporterPdf : public SCA_DupExporterLine {
public:
    explicit SCA_DupExporterPdf(SCA_DupReporter* reporter);

    // Builds and saves the document; 1 or 0.
    int DoExport(SCA_DupReport* report, const char* path);

protected:
    int ExportReportSummary(SCA_DupReport* report, SCA_PdfDocument* document);
    int ExportSummary(SCA_DupReport* report, SCA_PdfDocument* document);
    int ExportStatusFrame(SCA_DupReport* report, SCA_PdfDocument* document);
    int ExportCategories(SCA_DupReport* report, SCA_PdfDocument* document);
    int AddPieChart(SCA_PdfDocument* document, tagSCA_CLS_CATEGORY** categories, SCA_ULONG count, SCA_ULONG kind);
    int ExportSetList(SCA_DupReport* report, SCA_PdfDocument* document);

    // A PDF is no line document; DoExport builds it.
    int ExportDocument(SCA_DupReport*) override { return 0; }

private:
    int ExportSetTable(SCA_DupReport* report, SCA_PdfDocument* document);
    int ExportSetFiles(SCA_DupReport* report, SCA_PdfDocument* document, SCA_DupSet* set);
};
