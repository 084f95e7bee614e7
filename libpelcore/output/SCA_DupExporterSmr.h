// One-report summary writer (report mode 0 of SCA_DupReporter): the
// report's counters, its top duplicate sets and, for each of up to twelve
// classifications, a chart of disk space and one of file counts per
// category. HTML, text, CSV, XML and JSON go to a file or into a line list
// (mail bodies); PDF and the Excel workbook only to a file.
//
// Files go through the frame of the line writers: a temporary file beside
// the target, renamed over it only when the whole document was written.
// Each classification runs on a fresh classifier while the writer polls
// the reporter's stop request at least every 100 ms; after a stop the
// document is finished without the remaining charts.
#pragma once

#include "SCA_DupExporterLine.h"
#include "SCA_List.h"
#include "SPP_ReportFormat.h"

#include <string>
#include <vector>

class SCA_PdfDocument;

// One classification of the summary: its mode and the name in chart titles.
struct tagSCA_SUMMARY_REPORT_CHART {
    SCA_ULONG mode;
    char name[SCA_NAME_SIZE];
};

class SCA_DupExporterSmr : public SCA_DupExporterLine {
public:
    explicit SCA_DupExporterSmr(SCA_DupReporter* reporter);
    ~SCA_DupExporterSmr() override;

    // Into the list: formats 0, 1, 2, 5 and 14.
    int DoExport(SCA_DupReport* report, SCA_ULONG format, SCA_StringList* lines);
    // Into the file: all seven formats (the line formats as a ZIP archive
    // when the reporter's compress option is on).
    int DoExportPlain(SCA_DupReport* report, SCA_ULONG format, const char* path);

    // Puts the indent's tabs before the line.
    int WriteLine(const char* text) override;
    using SCA_DupExporterLine::WriteLine;

    // Keeps the first n-1 entries and sums the rest into "Other" (left out
    // when the sum is 0); a list of at most n entries stays. 1 or 0.
    static int NormalizeValueList(SCA_List<SCA_UINT64>* list, SCA_ULONG n);

    SCA_List<tagSCA_SUMMARY_REPORT_CHART*>* GetChartList() { return &m_charts; }

protected:
    int ExportDocument(SCA_DupReport* report) override;
    int WantsUtf8Header() override { return m_format == SPP_REPORT_TEXT || m_format == SPP_REPORT_CSV ? 1 : 0; }

    int AddChart(SCA_ULONG mode, const char* name);
    void BuildChartList(SCA_DupReport* report);
    void ClearChartList();
    // The two value lists of one classification (disk space by space, file
    // counts by count) and its totals. 1 with empty lists when it found no
    // category; 0 when it failed or was stopped.
    int ClassifyReport(SCA_DupReport* report, SCA_ULONG mode, SCA_List<SCA_UINT64>* space, SCA_List<SCA_UINT64>* files,
                       SCA_UINT64* totalBytes, SCA_ULONG* totalFiles);

    struct SetRow {
        std::string path;
        SCA_ULONG files;
        SCA_UINT64 fileSize;
        SCA_UINT64 space;
        double share;
    };
    // The top sets (limit) and the caption; none when no set is shown.
    std::vector<SetRow> TopSets(SCA_DupReport* report, SCA_ULONG limit, std::string* caption);

    struct ChartEntry {
        std::string name;
        SCA_UINT64 value;
        double share;
    };
    using ChartEntries = std::vector<ChartEntry>;
    // Classifies every entry of the chart list and calls write with the two
    // charts of each (title, kind, entries); the lists are trimmed to n first
    // (0: not trimmed). 0 when a trim or a write failed.
    int ExportCharts(SCA_DupReport* report, SCA_ULONG n,
                     const std::function<int(const std::string&, SCA_ULONG, const ChartEntries&)>& write);

    int ExportHtml(SCA_DupReport* report);
    void WriteHtmlHead(SCA_DupReport* report, bool finished, const std::string& generator);
    int ExportText(SCA_DupReport* report);
    int ExportXml(SCA_DupReport* report);
    int ExportJson(SCA_DupReport* report);
    int ExportSummaryText(SCA_DupReport* report);
    int DoExportPdf(SCA_DupReport* report, const char* path);
    int DoExportXls(SCA_DupReport* report, const char* path);

    // A name from outside (a title, a command, a host, a user, a directory,
    // an extension) as the format being written holds it: the one shown form
    // in a document for a person (HTML, text, PDF, the workbook), the form
    // that leads back to the bytes in an export (CSV, XML, JSON).
    std::string NameOf(std::string_view name) const;

private:
    SCA_ULONG m_format = 0;
    SCA_ULONG m_indent = 0;
    std::string m_indented;
    SCA_List<tagSCA_SUMMARY_REPORT_CHART*> m_charts;
};
