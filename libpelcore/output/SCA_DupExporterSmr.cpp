/*
 * Writes a condensed report of one duplicate search as HTML, text, CSV, XML, JSON, PDF or an Excel
 * workbook. An entry method stores the format and builds the chart list. The line formats then
 * reach one writer each through ExportDocument, while PDF and Excel build their documents
 * themselves. The writers share their data sources: TopSets yields the largest sets with a
 * caption, and ExportCharts runs the classifications and hands two value lists per chart to a
 * callback that knows the output syntax. m_format steers how names are spelled, so it has to be
 * set before anything is written, and m_indent is shared by the line writers and must be back at 0
 * between sections.
 */
#include "SCA_DupExporterSmr.h"

#include "SCA_ConfigObj.h"
#include "SCA_DupReport.h"
#include "SCA_DupReportSummaryExcel.h"
#include "SCA_DupReporter.h"
#include "SCA_DupSummaryFrame.h"
#include "SCA_Escape.h"
#include "SCA_Format.h"
#include "SCA_PdfDocument.h"
#include "SCA_PdfPieChart.h"
#include "SCA_PdfStatusFrame.h"
#include "SCA_PdfTable.h"
#include "SCA_Report.h"
#include "SCA_SortCategories.h"
#include "SCA_StringList.h"
#include "SCA_Text.h"
#include "SCA_Time.h"
#include "SCA_TimeFormat.h"
#include "SCA_XlsWorkbook.h"
#include "SPP_Config.h"
#include "SPP_ConfigUser.h"
#include "SPP_ReportFormat.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>

namespace {

const char kSmrMakerName[] = "The Pelimor Developers";
const char kMakerUrl[] = "https://pelmr.example.org/";
// Parts the sections of the text form; the CSV form leaves these lines out.
const char kDashes[] = "----------------------------------------------------------------------";
const char kDirTable[] = "<table class='dir' border=0 margin=0 padding=0 cellpadding=0 cellspacing=0>";
const char kSummaryTable[] = "<table class='summary' border=0 margin=0 padding=0 cellpadding=0 cellspacing=0>";

// The view form takes its length from the view; the overload below exists so that a null pointer
// from a report getter becomes an empty string instead of an invalid view.
std::string SmrHtml(std::string_view text)
{
    std::string out;
    SCA_AppendHtmlString(out, text);
    return out;
}

std::string SmrHtml(const char* text)
{
    return SmrHtml(std::string_view(text ? text : ""));
}

std::string SmrXml(std::string_view text)
{
    std::string out;
    SCA_AppendXmlString(out, text);
    return out;
}

// A file's path on a page: the one form a person sees names in.
std::string SmrShownName(std::string_view path)
{
    std::string out;
    SCA_AppendHtmlShownName(out, path);
    return out;
}

std::string SmrJson(std::string_view text)
{
    std::string out;
    SCA_AppendJsonValue(out, text);
    return out;
}

std::string SmrLink(const char* url, std::string_view text, const char* extra = "")
{
    if (url && (strncasecmp(url, "http://", 7) == 0 || strncasecmp(url, "https://", 8) == 0))
        return "<a href='" + SmrHtml(url) + "'" + extra + ">" + SmrHtml(text) + "</a>";
    return SmrHtml(text);
}

std::string Short(const std::string& text, SCA_ULONG chars)
{
    // Sized from the text plus 8 bytes, so even an empty text gives a buffer with room for a
    // terminator.
    std::string buffer(text.size() + 8, '\0');
    SCA_BuildShortName(text.c_str(), chars, buffer.data(), static_cast<SCA_ULONG>(buffer.size()));
    // Returning the C string rather than the buffer ends the result at the terminator; the buffer
    // itself would carry its unused zero bytes into the line.
    return buffer.c_str();
}

// Formats a chart value by its kind: 3 is a byte total and shows as a size, while other kinds show
// as a file count. ExportCharts passes 3 for disk space and 1 for files.
std::string ValueText(SCA_ULONG kind, SCA_UINT64 value)
{
    if (kind == 3)
        return SCA_SummarySize(value);
    char buffer[SCA_NAME_SIZE];
    // Values below 2 take the singular, so 0 and 1 get " File" and 2 gets " Files".
    SCA_FormatCount(value, buffer, sizeof(buffer), value < 2 ? " File" : " Files");
    return buffer;
}

std::string PercentText(double share)
{
    char buffer[SCA_NAME_SIZE];
    SCA_FormatPercent(share, buffer, sizeof(buffer));
    return buffer;
}

std::string ProcessTime(SCA_DupReport* report)
{
    // A stop time before the start (a clock set back) shows no time rather
    // than a wrapped-around one.
    const SCA_UINT64 from = report->GetStartTime() / 10000, to = report->GetStopTime() / 10000;
    // Both ends were divided by 10000 before the subtraction, so the fractions are dropped first:
    // 25000 and 39999 become 2 and 3 and give 1. Equal values give 0 as well.
    char text[SCA_NAME_SIZE];
    SCA_FormatTime(to > from ? to - from : 0, text, sizeof(text));
    return text;
}

std::string AbsTime(SCA_UINT64 when)
{
    char text[SCA_NAME_SIZE];
    SCA_FormatAbsTime(when, text, sizeof(text));
    return text;
}

} // namespace

SCA_DupExporterSmr::SCA_DupExporterSmr(SCA_DupReporter* reporter) : SCA_DupExporterLine(reporter, "SCA_DupExporterSmr")
{
}

// Chooses the spelling of a name by m_format: CSV, JSON and XML use the byte form, XML with its
// extra flag, and HTML, text, PDF and Excel use the form shown to people. The format's own
// escaping is a separate step that the callers put around the result, as in SmrXml(NameOf(...)).
std::string SCA_DupExporterSmr::NameOf(std::string_view name) const
{
    switch (m_format) {
    case SPP_REPORT_CSV:
    case SPP_REPORT_JSON: return SCA_NameBytes(name);
    case SPP_REPORT_XML: return SCA_NameBytes(name, true);
    default: return SCA_ShownName(name);
    }
}

// The chart list holds plain calloc blocks, so they are freed by hand here.
SCA_DupExporterSmr::~SCA_DupExporterSmr()
{
    ClearChartList();
}

// Puts m_indent tabs before the line and passes it to the base class. With m_indent at 0 the text
// goes through untouched, which is how the text, CSV, XML and JSON writers work; the latter two
// carry their tabs in the literals.
int SCA_DupExporterSmr::WriteLine(const char* text)
{
    if (!m_indent)
        return SCA_DupExporterLine::WriteLine(text);
    // The member buffer is reused from line to line; assign drops the previous line and append
    // adds the new text, with null counting as an empty line.
    m_indented.assign(m_indent, '\t');
    m_indented.append(text ? text : "");
    return SCA_DupExporterLine::WriteLine(m_indented.c_str());
}

// Frees the chart structures before it clears the list, since clearing first would lose the
// pointers. On an empty list it does nothing, so it can run before a build as well as in the
// destructor.
void SCA_DupExporterSmr::ClearChartList()
{
    for (auto& item : m_charts)
        std::free(item.element);
    m_charts.Clear();
}

// Appends one chart with its classification mode and display name. The name becomes part of the
// chart titles and, in the HTML and Excel forms, a column heading; one longer than the field is
// cut.
int SCA_DupExporterSmr::AddChart(SCA_ULONG mode, const char* name)
{
    auto* chart = static_cast<tagSCA_SUMMARY_REPORT_CHART*>(std::calloc(1, sizeof(tagSCA_SUMMARY_REPORT_CHART)));
    if (!chart) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupExporterSmr::AddChart: cannot alloc chart structure");
        return 0;
    }
    chart->mode = mode;
    SCA_StrnCpy(chart->name, name, sizeof(chart->name));
    // From here on the list holds the block and ClearChartList frees it; if the append fails, it
    // still belongs to this method and is freed at once.
    if (!m_charts.AddItemToTail(chart)) {
        std::free(chart);
        return 0;
    }
    return 1;
}

// Fills the list in the order in which the charts appear in the document. The results of AddChart
// are not looked at, so a chart that cannot be allocated is simply missing from the report.
void SCA_DupExporterSmr::BuildChartList(SCA_DupReport* report)
{
    // An exporter may be used for more than one report; without this the second export would show
    // its charts twice.
    ClearChartList();
    AddChart(100, "File Extension");
    AddChart(101, "File Category");
    AddChart(102, "File Size");
    AddChart(115, "File Attribute");
    AddChart(116, "Top Directory");
    AddChart(104, "Creation Time");
    AddChart(105, "Modification Time");
    AddChart(106, "Last Access Time");
    AddChart(117, "Creation Year");
    AddChart(118, "Modification Year");
    AddChart(119, "Last Access Year");
    // User names appear as a twelfth chart only when the report is set to show users.
    if (report && report->GetShowUsers())
        AddChart(103, "User Name");
}

// Exports into a list of lines, so it takes the five line formats. PDF and Excel are refused here
// because their writers need a path; DoExportPlain serves them.
int SCA_DupExporterSmr::DoExport(SCA_DupReport* report, SCA_ULONG format, SCA_StringList* lines)
{
    m_format = format;
    if (format != SPP_REPORT_HTML && format != SPP_REPORT_TEXT && format != SPP_REPORT_CSV &&
        format != SPP_REPORT_XML && format != SPP_REPORT_JSON) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupExporterSmr::DoExport: invalid report format - %lu",
                   static_cast<unsigned long>(format));
        return 0;
    }
    BuildChartList(report);
    return DoExportList(report, lines);
}

// Exports to a path in one of seven formats: the five line formats go to the base class writer,
// PDF and Excel to their own methods. A new line format needs a case here, in DoExport's check, in
// ExportDocument and, if its names differ from the shown form, in NameOf.
int SCA_DupExporterSmr::DoExportPlain(SCA_DupReport* report, SCA_ULONG format, const char* path)
{
    m_format = format;
    BuildChartList(report);
    switch (format) {
    case SPP_REPORT_HTML:
    case SPP_REPORT_TEXT:
    case SPP_REPORT_CSV:
    case SPP_REPORT_XML:
    case SPP_REPORT_JSON: return SCA_DupExporterLine::DoExport(report, path);
    case SPP_REPORT_PDF: return DoExportPdf(report, path);
    case SPP_REPORT_XLS: return DoExportXls(report, path);
    default:
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupExporterSmr::DoExport: invalid report format - %lu",
                   static_cast<unsigned long>(format));
        return 0;
    }
}

// Sends a line format to its writer; text and CSV share one that branches inside. PDF and Excel
// are not line documents and give 0.
int SCA_DupExporterSmr::ExportDocument(SCA_DupReport* report)
{
    // An HTML export that fails inside a table returns with the indent still at 1, so the next
    // document must start from 0 again.
    m_indent = 0;
    switch (m_format) {
    case SPP_REPORT_HTML: return ExportHtml(report);
    case SPP_REPORT_TEXT:
    case SPP_REPORT_CSV: return ExportText(report);
    case SPP_REPORT_XML: return ExportXml(report);
    case SPP_REPORT_JSON: return ExportJson(report);
    default: return 0;
    }
}

// Shortens a value list to at most n entries by folding its tail into one entry named "Other". The
// list must be sorted with the largest values first, or big categories would vanish into the rest.
// The sum is kept, so shares against the old total still add up.
int SCA_DupExporterSmr::NormalizeValueList(SCA_List<SCA_UINT64>* list, SCA_ULONG n)
{
    if (list->Count() <= n)
        return 1;
    SCA_UINT64 sum = 0;
    // Stops at n - 1 entries to leave a place for "Other": with n = 20 and 25 entries, six are
    // taken off and summed, 19 stay, and "Other" makes 20. The inner test keeps n = 0 from
    // wrapping around; in that case the whole list is folded.
    while (list->Count() > (n ? n - 1 : 0) && list->GetTail()) {
        sum += list->GetTail()->element;
        list->DeleteTailItem();
    }
    // If the folded values were all zero no "Other" is added, and the list ends with n - 1
    // entries.
    if (sum && !list->AddItemToTail(sum, "Other")) {
        SCA_REPORT(SCA_LEVEL_ERROR,
                   "SCA_DupExporterSmr::NormalizeValueList: cannot add other category to the value list");
        return 0;
    }
    return 1;
}

// Classifies the report's files by one mode and returns the categories twice, as a disk space list
// and as a file count list, each in its own order. The totals are written only once both lists are
// complete, so on a result of 0 neither the lists nor the totals may be used.
int SCA_DupExporterSmr::ClassifyReport(SCA_DupReport* report, SCA_ULONG mode, SCA_List<SCA_UINT64>* space,
                                       SCA_List<SCA_UINT64>* files, SCA_UINT64* totalBytes, SCA_ULONG* totalFiles)
{
    space->Clear();
    files->Clear();
    SCA_DupReporter* reporter = m_reporter;
    return SCA_DupSummaryFrame::Classify(
        m_reporter->GetConfig(), m_reporter->GetUserConfig(), m_reporter->GetParams(), nullptr, report, mode, 0,
        [reporter] { return reporter->IsStopping(); }, "SCA_DupExporterSmr::ClassifyReport",
        "cannot init size classifier",
        [&](tagSCA_CLS_CATEGORY** all, SCA_ULONG n, SCA_ULONG classifiedFiles, SCA_UINT64 classifiedBytes) {
            // The same array is sorted in place twice. The space list has to be filled before the
            // second sort, because that sort changes the order the first list depends on.
            if (n > 1)
                SCA_SortCategories(all, n, 0);
            // A category without a name is kept under an empty one, so its bytes stay in the list.
            for (SCA_ULONG i = 0; i < n; ++i)
                if (!space->AddItemToTail(all[i]->diskSpace, all[i]->name ? all[i]->name : ""))
                    return 0;
            if (n > 1)
                SCA_SortCategories(all, n, 1);
            for (SCA_ULONG i = 0; i < n; ++i)
                if (!files->AddItemToTail(static_cast<SCA_UINT64>(all[i]->fileCount), all[i]->name ? all[i]->name : ""))
                    return 0;
            *totalBytes = classifiedBytes;
            *totalFiles = classifiedFiles;
            return 1;
        });
}

// Collects the rows of the duplicate set table. The number of rows is the smallest of the caller's
// limit, the reporter's set limit and the sets available: a limit of 20 with a reporter limit of
// 50 and 7 sets gives 7. With nothing to show, the caption stays unset and the result is empty,
// which the writers take as a sign to leave the section out.
std::vector<SCA_DupExporterSmr::SetRow> SCA_DupExporterSmr::TopSets(SCA_DupReport* report, SCA_ULONG limit,
                                                                    std::string* caption)
{
    std::vector<SetRow> rows;
    const bool filter = m_reporter->IsFilterActive();
    // With a filter on, only the sets that passed it count, here as well as in the loop below.
    const SCA_ULONG candidates = filter ? m_reporter->GetFilteredSets() : report->GetDupSetCount();
    // The writer's own limit, and never more than the reporter's set limit
    // (the batch reporter's mode 0 asks for 10; other callers ask for 100 or
    // more).
    if (m_reporter->GetMaxSet() < limit)
        limit = m_reporter->GetMaxSet();
    const SCA_ULONG shown = limit < candidates ? limit : candidates;
    if (!shown)
        return rows;
    // A search that kept only its largest sets cut the list too.
    *caption = SCA_SummaryPrintf("%s%ld Duplicate File Set%s", shown < GetListedTotal(report) ? "Top " : "",
                                 static_cast<long>(shown), shown == 1 ? "" : "s");
    auto* head = report->GetSetList()->GetHead();
    // Shares are measured against the largest set, not against the total, so the first bar is
    // meant to be the full one: with 400 MB at the head, a set of 100 MB gets 25 percent. Without
    // a filter the head's space is the reference, which relies on the list being ordered by disk
    // space.
    const SCA_UINT64 reference =
        filter ? m_reporter->GetMaxFilteredSpace() : (head ? head->element->GetDiskSpace() : 0);
    for (auto* it = head; it && rows.size() < shown; it = it->next) {
        SCA_DupSet* set = it->element;
        // IsFiltered marks the sets that passed the filter, so those without the mark are skipped.
        // They do not count toward the limit, and the walk goes on until enough rows are found or
        // the list ends.
        if (filter && !set->IsFiltered())
            continue;
        // The path is stored raw; each writer gives it the spelling, shortening and escaping of
        // its format.
        rows.push_back({FullName(report, GetShownOriginal(set)), set->GetFileCount(), set->GetFileSize(),
                        set->GetDiskSpace(), SCA_DupSummaryFrame::Share(set->GetDiskSpace(), reference)});
    }
    return rows;
}

// Runs each chart's classification and calls write twice for it, first with disk space (kind 3),
// then with file counts (kind 1). A positive n caps the lists at n entries, while 0 leaves them
// whole. Only a failed fold or a write that returns 0 ends the run; a classification that fails or
// finds nothing is passed over.
int SCA_DupExporterSmr::ExportCharts(
    SCA_DupReport* report, SCA_ULONG n,
    const std::function<int(const std::string&, SCA_ULONG, const ChartEntries&)>& write)
{
    const SCA_ULONG count = m_charts.Count();
    SCA_ULONG done = 0;
    for (auto& item : m_charts) {
        const tagSCA_SUMMARY_REPORT_CHART* chart = item.element;
        SCA_List<SCA_UINT64> space, files;
        SCA_UINT64 totalBytes = 0;
        SCA_ULONG totalFiles = 0;
        // Both lists are filled from the same array and have equal length at this point, so
        // testing one for entries is enough.
        if (ClassifyReport(report, chart->mode, &space, &files, &totalBytes, &totalFiles) && space.Count()) {
            // Folding comes before the entries are built, so that "Other" gets a share like the
            // rest.
            if (n && (!NormalizeValueList(&space, n) || !NormalizeValueList(&files, n)))
                return 0;
            // Shares use the classification's total rather than the sum of the list.
            auto entries = [](SCA_List<SCA_UINT64>* list, SCA_UINT64 total) {
                ChartEntries out;
                for (auto& v : *list)
                    out.push_back({v.name ? v.name : "", v.element, SCA_DupSummaryFrame::Share(v.element, total)});
                return out;
            };
            // The HTML and Excel callbacks cut the column heading out of this title by searching
            // for " Per ", so a change of wording here has to be made there too.
            if (!write(SCA_SummaryPrintf("Disk Space Usage Per %s", chart->name), 3, entries(&space, totalBytes)) ||
                !write(SCA_SummaryPrintf("Number of Files Per %s", chart->name), 1, entries(&files, totalFiles)))
                return 0;
        }
        // Skipped charts count as well, so the progress still reaches 100. With 11 charts, the
        // third one gives 300 / 11 = 27.
        ++done;
        m_reporter->SetProgress(count ? done * 100 / count : 100);
    }
    return 1;
}

// --- HTML. ----------------------------------------------------------------

// The page's head with its style sheet (the summary table laid out for a
// finished search or for a running one), and the header line of its body.
void SCA_DupExporterSmr::WriteHtmlHead(SCA_DupReport* report, bool finished, const std::string& generator)
{
    m_indent = 0;
    WriteLine("<!DOCTYPE html>");
    WriteLine("<html lang=\"en\">");
    WriteLine("<head>");
    m_indent = 1;
    WriteLine("<meta charset=\"utf-8\">");
    WriteLine("<title>" + SmrHtml(NameOf(report->GetReportTitle())) + "</title>");
    WriteLine("<style>");
    m_indent = 2;
    WriteLine("body { margin: 0; padding: 0; background-color: #FFFFFF; font-family: verdana, arial; "
              "font-size: 12px; }");
    WriteLine("a { color: #305070; font-weight: bold;}");
    WriteLine("div.caption { margin-top: 30px; margin-bottom: 20px; color: #305070; font-size: 16px; "
              "font-weight: bold; text-align: center;}");
    // The two layouts belong to the two kinds of rows ExportHtml writes: four cells with the fname
    // and fvalue classes for a finished search, two plain cells otherwise. Both methods must
    // therefore work from the same flag.
    if (finished) {
        WriteFormat("table.summary { width: %lupx; border: 1px solid #b0c0d0; background: #f4f4f4; "
                    "margin-bottom: 10px; margin-left: auto; margin-right: auto; }",
                    1200UL);
        WriteLine("table.summary td { padding: 4px 12px; text-align: left; font-size: 14px; }");
        WriteLine("table.summary td.fname { width: 220px; font-weight: bold; color: #305070; }");
        WriteLine("table.summary td.fvalue { font-weight: bold; color: #202020; }");
    } else {
        WriteLine("table.summary { width: 600px; border: 1px solid #b0c0d0; background: #f4f4f4; margin-bottom: 10px; "
                  "margin-left: auto; margin-right: auto; }");
        WriteLine("table.summary td { padding: 2px 20px; text-align: left; font-size: 14px; }");
    }
    WriteFormat("table.dir { width: %lupx; border: 1px solid #b0c0d0; background: #f4f4f4; margin-bottom: 10px; "
                "margin-left: auto; margin-right: auto; }",
                1200UL);
    WriteLine("table.dir th { padding: 12px; color: #204060; background: #d8e8f8; text-align: left; "
              "font-size: 14px; }");
    WriteLine("table.dir td { padding: 4px 12px; color: #202020; text-align: left; font-size: 14px; }");
    WriteLine("tr.er td { background: #fbfbfb; }");
    // The fr and lr classes pad the first and last rows of the finished summary; the other form
    // does the same with inline styles.
    WriteLine("tr.fr td { padding-top: 12px; }");
    WriteLine("tr.lr td { padding-bottom: 12px; }");
    WriteLine("tr.selected { background: #ffffa0;}");
    // The width is just a default; each bar sets its own in an inline style.
    WriteLine("div.bar { width: 10px; height: 14px; border: 1px solid #80A0C0; background: #D0E0F0; }");
    WriteLine("td.org { padding: 0px; }");
    WriteLine("td.org div { width: 10px; height: 10px; border: 1px solid #80A0C0; background: #C8D8E8; "
              "margin-left: auto; margin-right: auto; }");
    WriteLine("div.header { border-bottom: 1px solid #b0c0d0; background: #f4f4f4; padding: 14px; font-size: 14px; }");
    WriteLine("footer { margin-top: 40px; border-top: 1px solid #b0c0d0; background: #f4f4f4; padding: 14px; "
              "font-size: 14px; text-align: center; }");
    m_indent = 1;
    WriteLine("</style>");
    m_indent = 0;
    char now[SCA_NAME_SIZE];
    SCA_GetDateTimeStringEx(now, sizeof(now), "-", ":");
    WriteLine("</head>");
    WriteLine("<body>");
    WriteLine("<div class='header'>");
    WriteLine("<table width=100% class='header' border=0 margin=0 padding=0 cellpadding=0 cellspacing=0><tr>");
    WriteLine("<td>Generated By: " + SmrLink(GetProductUrl(), generator) + "</td>");
    WriteLine("<td></td><td align=right>" + SmrHtml(now) + "</td>");
    WriteLine("</tr></table></div>");
}

// Writes the whole page: head, summary, set table, two tables per chart and footer. Table rows are
// indented by one tab, and m_indent is set back to 0 before the closing tag of each table.
int SCA_DupExporterSmr::ExportHtml(SCA_DupReport* report)
{
    // Both times have to be set for the fixed summary; otherwise the report's own result fields
    // are listed as they come.
    const bool finished = report->GetStartTime() && report->GetStopTime();
    const std::string generator = std::string(GetProductName()) + " v" + SCA_DOCUMENT_VERSION;
    WriteHtmlHead(report, finished, generator);

    if (!WriteLine("<div class='caption'>" + SmrHtml(NameOf(report->GetReportTitle())) + "</div>") ||
        !WriteLine(kSummaryTable))
        return 0;
    if (finished) {
        // The row helper escapes the two values itself, so callers pass them unescaped. The labels
        // and the class text go in as they are, and the class text needs its leading blank.
        auto row = [&](const char* cls, const char* n1, const std::string& v1, const char* n2, const std::string& v2) {
            return WriteLine(std::string("<tr") + cls + "><td class='fname'>" + n1 + "</td><td class='fvalue'>" +
                             SmrHtml(v1) + "</td><td class='fname'>" + n2 + "</td><td class='fvalue'>" + SmrHtml(v2) +
                             "</td></tr>");
        };
        // The rows are chained with ||, so the first failed write stops the rest and ends the
        // export.
        if (!row(" class='fr'", "Start Time:", AbsTime(report->GetStartTime()),
                 "Stop Time:", AbsTime(report->GetStopTime())) ||
            !row("", "Command:", NameOf(report->GetCommandName()), "Report ID:", report->GetGlobalId()) ||
            !row("", "Input Dirs:", NameOf(report->GetInputDescription()), "Signature:", report->GetInputSignature()) ||
            !row("", "Total Dirs:", SCA_SummaryPrintf("%lu", static_cast<unsigned long>(report->GetTotalDirs())),
                 "Duplicate Sets:", SCA_SummaryPrintf("%lu", static_cast<unsigned long>(report->GetDupSets()))) ||
            !row("", "Total Files:", SCA_SummaryPrintf("%lu", static_cast<unsigned long>(report->GetTotalFiles())),
                 "Duplicate Files:", SCA_SummaryPrintf("%lu", static_cast<unsigned long>(report->GetDupFiles()))) ||
            !row("", "Total Space:", SCA_SummarySize(report->GetTotalSpace()),
                 "Duplicate Space:", SCA_SummarySize(report->GetDiskSpace())) ||
            !row("", "Process Time:", ProcessTime(report),
                 "Performance:", SCA_SummaryPrintf("%.0f Files/Sec", report->GetFilesPerSec())) ||
            !row(" class='lr'", "Host Name:", NameOf(report->GetHostName()),
                 "User Name:", NameOf(report->GetUserNameA())))
            return 0;
    } else {
        m_indent = 1;
        SCA_ConfigObj* results = report->GetResults();
        for (SCA_Field* f = results->GetHead(); f; f = f->GetNext()) {
            // The head is tested first, so a single field gets the top padding and not the bottom
            // one.
            const char* style = f == results->GetHead() ? " style='padding-top: 10px;'"
                                                        : (f->GetNext() ? "" : " style='padding-bottom: 10px;'");
            if (!WriteLine(std::string("<tr><td") + style + ">" + SmrHtml(f->GetName()) + "</td><td" + style + ">" +
                           SmrHtml(f->GetValue()) + "</td></tr>"))
                return 0;
        }
        m_indent = 0;
    }
    if (!WriteLine("</table>"))
        return 0;

    std::string caption;
    const std::vector<SetRow> rows = TopSets(report, 20, &caption);
    if (!rows.empty()) {
        if (!WriteLine("<div class='caption'>" + SmrHtml(caption) + "</div>") || !WriteLine(kDirTable))
            return 0;
        m_indent = 1;
        if (!WriteFormat("<tr><th>Original File</th><th width='120px'>Duplicate Files</th><th width='120px'>Disk "
                         "Space</th><th width='%lupx'></th></tr>",
                         126UL))
            return 0;
        SCA_ULONG i = 0;
        for (const SetRow& s : rows) {
            // Scales a share to a bar of at most 120 pixels and drops the fraction: 37.5 percent
            // gives 45, and 0.5 percent gives 0. The column's 126 pixels leave room for the full
            // bar with its one pixel border on either side.
            const long bar = s.share > 0 ? static_cast<long>(s.share * 120 / 100) : 0;
            // The path is an argument and not part of the format, so a percent sign in a file name
            // is not read as a conversion. The counter starts at 0, which gives the shaded er
            // class to the first, third and fifth rows and so on.
            if (!WriteFormat("<tr%s><td>%s</td><td>%lu</td><td>%s</td><td><div class='bar' style='width: "
                             "%ldpx;'></div></td></tr>",
                             i++ % 2 == 0 ? " class='er'" : "", SmrShownName(s.path).c_str(),
                             static_cast<unsigned long>(s.files), SCA_SummarySize(s.space).c_str(), bar))
                return 0;
        }
        m_indent = 0;
        if (!WriteLine("</table>"))
            return 0;
    }

    if (!ExportCharts(report, 20, [&](const std::string& title, SCA_ULONG kind, const ChartEntries& entries) {
            m_indent = 0;
            if (!WriteLine("<div class='caption'>" + SmrHtml(title) + "</div>") || !WriteLine(kDirTable))
                return 0;
            m_indent = 1;
            // The display name is the title's end after "Per ".
            const std::size_t per = title.find(" Per ");
            // Five is the length of " Per ", so "Disk Space Usage Per File Size" gives the heading
            // "File Size". A title without that word is used whole.
            const std::string name = per == std::string::npos ? title : title.substr(per + 5);
            if (!WriteFormat("<tr><th>%s</th><th width='120px'>%s</th><th width='120px'>Percent</th><th "
                             "width='%lupx'></th></tr>",
                             SmrHtml(name).c_str(), kind == 3 ? "Disk Space" : "File Count", 126UL))
                return 0;
            SCA_ULONG i = 0;
            for (const ChartEntry& e : entries) {
                const long bar = e.share > 0 ? static_cast<long>(e.share * 120 / 100) : 0;
                if (!WriteFormat("<tr%s><td>%s</td><td>%s</td><td>%s</td><td><div class='bar' style='width: "
                                 "%ldpx;'></div></td></tr>",
                                 i++ % 2 == 0 ? " class='er'" : "", SmrHtml(NameOf(e.name)).c_str(),
                                 ValueText(kind, e.value).c_str(), PercentText(e.share).c_str(), bar))
                    return 0;
            }
            m_indent = 0;
            return WriteLine("</table>");
        }))
        return 0;

    tagSCA_DATE today{};
    SCA_GetCurrentDate(&today);
    m_indent = 0;
    // The year comes from the current date, not from the search. The && chain turns the results
    // into 1 or 0 and stops at the first failure.
    return WriteFormat("<footer>Generated By: %s &copy; %d %s</footer>", SmrLink(GetProductUrl(), generator).c_str(),
                       static_cast<int>(today.Year), SmrLink(kMakerUrl, kSmrMakerName, " target=_blank").c_str()) &&
           WriteLine("</body>") && WriteLine("</html>");
}

// --- Text and CSV. ----------------------------------------------------------

int SCA_DupExporterSmr::ExportSummaryText(SCA_DupReport* report)
{
    const bool csv = m_format == SPP_REPORT_CSV;
    // Takes null as empty, since a result field may lack a value.
    auto cell = [csv](const char* text) {
        return csv ? SCA_SummaryCsv(text ? text : "") : SCA_SummaryPlain(text ? text : "");
    };
    WriteFormat("GENERATOR: %s v%s - %s", GetProductName(), SCA_DOCUMENT_VERSION, GetProductUrl());
    WriteLine("");
    WriteLine(cell(NameOf(report->GetReportTitle()).c_str()));
    WriteLine("");
    WriteLine("Summary:");
    WriteLine("");
    for (SCA_Field* f = report->GetResults()->GetHead(); f; f = f->GetNext()) {
        // The text form pads the name to 16 characters but does not cut it, so a longer name
        // pushes its value to the right.
        if (!(csv ? WriteFormat("%s,%s", cell(f->GetName()).c_str(), cell(f->GetValue()).c_str())
                  : WriteFormat("%-16s %s", cell(f->GetName()).c_str(), cell(f->GetValue()).c_str())))
            return 0;
    }
    return WriteLine("");
}

// Writes the text and CSV forms in one pass over the same data. The CSV form has no dashed lines
// and gives plain numbers where the text form gives sizes and units for reading.
int SCA_DupExporterSmr::ExportText(SCA_DupReport* report)
{
    const bool csv = m_format == SPP_REPORT_CSV;
    if (!ExportSummaryText(report))
        return 0;
    std::string caption;
    const std::vector<SetRow> rows = TopSets(report, 20, &caption);
    if (!rows.empty()) {
        if ((!csv && (!WriteLine(kDashes) || !WriteLine(""))) || !WriteLine(caption) || !WriteLine(""))
            return 0;
        for (const SetRow& s : rows) {
            // The CSV form leads back to the bytes as the CSV report's does;
            // the text is for a person.
            const std::string path = Short(NameOf(s.path), 80);
            // The path was shortened before it is encoded here; the other way round, the cut could
            // take away the closing quote of a CSV field. CSV gets the space in bytes and the
            // share with two decimals, for example 1048576 and 25.00.
            const int ok = csv ? WriteFormat("%s,%lu,%" PRIu64 ",%.2f", SCA_SummaryCsv(path).c_str(),
                                             static_cast<unsigned long>(s.files), s.space, s.share)
                               : WriteFormat("%-44s %-4lu %-10s %s", SCA_SummaryPlain(path).c_str(),
                                             static_cast<unsigned long>(s.files), SCA_SummarySize(s.space).c_str(),
                                             PercentText(s.share).c_str());
            if (!ok)
                return 0;
        }
        if (!WriteLine(""))
            return 0;
    }
    return ExportCharts(report, 20, [&](const std::string& title, SCA_ULONG kind, const ChartEntries& entries) {
        if ((!csv && (!WriteLine(kDashes) || !WriteLine(""))) || !WriteLine(csv ? SCA_SummaryCsv(title) : title) ||
            !WriteLine(""))
            return 0;
        for (const ChartEntry& e : entries) {
            int ok;
            // The CSV field form quotes a name that holds the separator.
            if (csv) {
                // The value carries no unit in the CSV form; the title line above the block tells
                // whether it is disk space or a number of files.
                ok = WriteFormat("%s,%" PRIu64 ",%.2f", SCA_SummaryCsv(NameOf(e.name)).c_str(), e.value, e.share);
            } else {
                ok = WriteFormat("%-42s %-18s %s", SCA_SummaryPlain(NameOf(e.name)).c_str(),
                                 ValueText(kind, e.value).c_str(), PercentText(e.share).c_str());
            }
            if (!ok)
                return 0;
        }
        return WriteLine("");
    });
}

// --- XML. -------------------------------------------------------------------

int SCA_DupExporterSmr::ExportXml(SCA_DupReport* report)
{
    std::string generator =
        SmrXml(SCA_SummaryPrintf("%s v%s - %s", GetProductName(), SCA_DOCUMENT_VERSION, GetProductUrl()));
    // XML forbids two hyphens in a row inside a comment. The search resumes at the same position
    // after each replacement, so longer runs are split too: "---" first becomes "- --" and then "-
    // - -".
    for (std::size_t at = generator.find("--"); at != std::string::npos; at = generator.find("--", at))
        generator.replace(at, 2, "- -");
    // The XML declaration must be the very first thing in the document, so no line may be written
    // before it.
    WriteLine("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    // The blank before the closing mark also keeps a hyphen at the end of the text apart from it.
    WriteLine("<!-- " + generator + " -->");
    WriteLine("");
    WriteLine("<report>");
    WriteLine("");
    if (!WriteLine("<summary>") || !WriteLine("\t<title>" + SmrXml(NameOf(report->GetReportTitle())) + "</title>"))
        return 0;
    for (SCA_Field* f = report->GetResults()->GetHead(); f; f = f->GetNext()) {
        // The element name is derived from the field name once and used for both tags, so they
        // match.
        const std::string name = SCA_SummaryXmlName(f->GetName());
        if (!WriteLine("\t<" + name + ">" + SmrXml(f->GetValue() ? f->GetValue() : "") + "</" + name + ">"))
            return 0;
    }
    if (!WriteLine("</summary>") || !WriteLine(""))
        return 0;
    std::string caption;
    const std::vector<SetRow> rows = TopSets(report, 20, &caption);
    if (!rows.empty()) {
        if (!WriteLine("<sets description='" + SmrXml(caption) + "'>"))
            return 0;
        // The space is written in bytes, without units, so that a program can read it back.
        for (const SetRow& s : rows)
            if (!WriteFormat("\t<set duplicate-files='%lu' disk-space='%" PRIu64 "'>%s</set>",
                             static_cast<unsigned long>(s.files), s.space, SmrXml(NameOf(s.path)).c_str()))
                return 0;
        if (!WriteLine("</sets>") || !WriteLine(""))
            return 0;
    }
    if (!ExportCharts(report, 20, [&](const std::string& title, SCA_ULONG kind, const ChartEntries& entries) {
            if (!WriteLine("<categories description='" + SmrXml(title) + "'>"))
                return 0;
            for (const ChartEntry& e : entries)
                if (!WriteFormat("\t<category %s='%" PRIu64 "' percent='%.2f'>%s</category>",
                                 kind == 3 ? "disk-space" : "file-count", e.value, e.share,
                                 SmrXml(NameOf(e.name)).c_str()))
                    return 0;
            // The conditional keeps this return an int like the lambda's others; a bare && is a
            // bool, and the compiler rejects a lambda whose deduced return types differ.
            return WriteLine("</categories>") && WriteLine("") ? 1 : 0;
        }))
        return 0;
    return WriteLine("</report>");
}

// --- JSON. ------------------------------------------------------------------

int SCA_DupExporterSmr::ExportJson(SCA_DupReport* report)
{
    const std::string generator = std::string(GetProductName()) + " v" + SCA_DOCUMENT_VERSION;
    // The generator is the last member of the summary unless result fields follow, and only then
    // does it take a comma.
    if (!WriteLine("{") || !WriteLine("\t\"summary\": {") ||
        !WriteLine("\t\t\"title\": \"" + SmrJson(NameOf(report->GetReportTitle())) + "\",") ||
        !WriteLine("\t\t\"generator\": \"" + SmrJson(generator) + "\"" + (report->GetResults()->GetHead() ? "," : "")))
        return 0;
    std::string line;
    for (SCA_Field* f = report->GetResults()->GetHead(); f; f = f->GetNext()) {
        line.assign("\t\t\"");
        SCA_AppendJsonName(line, f->GetName());
        line += "\": \"";
        SCA_AppendJsonValue(line, f->GetValue() ? f->GetValue() : "");
        line += f->GetNext() ? "\"," : "\"";
        if (!WriteLine(line))
            return 0;
    }
    // The comma is right with or without sets, because the charts array is written in both cases.
    if (!WriteLine("\t},"))
        return 0;
    std::string caption;
    const std::vector<SetRow> rows = TopSets(report, 20, &caption);
    if (!rows.empty()) {
        if (!WriteLine("\t\"sets\": ["))
            return 0;
        // The closing brace of a set waits for the next one, which puts the comma after it; the
        // last set's brace is written behind the loop without a comma.
        bool first = true;
        for (const SetRow& s : rows) {
            if ((!first && !WriteLine("\t\t},")) || !WriteLine("\t\t{") ||
                !WriteFormat("\t\t\t\"duplicate_files\": \"%lu\",", static_cast<unsigned long>(s.files)) ||
                !WriteFormat("\t\t\t\"disk_space\": \"%" PRIu64 "\",", s.space) ||
                !WriteLine("\t\t\t\"original_file\": \"" + SmrJson(NameOf(s.path)) + "\""))
                return 0;
            first = false;
        }
        if (!WriteLine("\t\t}") || !WriteLine("\t],"))
            return 0;
    }
    if (!WriteLine("\t\"charts\": ["))
        return 0;
    // A chart object's closing brace waits for the next chart, which puts
    // the separator after it, or for the end of the array.
    bool open = false;
    // The open flag is captured by reference because it has to outlast the single callback: it
    // links the disk space and file count objects, and also one chart with the next.
    if (!ExportCharts(report, 20, [&](const std::string& title, SCA_ULONG kind, const ChartEntries& entries) {
            if ((open && !WriteLine("\t\t},")) || !WriteLine("\t\t{"))
                return 0;
            open = true;
            if (!WriteLine("\t\t\t\"title\": \"" + SmrJson(title) + "\",") ||
                !WriteFormat("\t\t\t\"units\": \"%s\",", kind == 3 ? "bytes" : "files") ||
                !WriteLine("\t\t\t\"data\": ["))
                return 0;
            // The data entries are at hand as a vector, so the index alone tells whether a comma
            // follows.
            for (std::size_t i = 0; i < entries.size(); ++i) {
                const ChartEntry& e = entries[i];
                if (!WriteLine("\t\t\t\t{") ||
                    !WriteLine("\t\t\t\t\t\"label\": \"" + SmrJson(NameOf(e.name)) + "\",") ||
                    !WriteFormat("\t\t\t\t\t\"value\": \"%" PRIu64 "\",", e.value) ||
                    !WriteFormat("\t\t\t\t\t\"percent\": \"%.2f\"", e.share) ||
                    !WriteLine(i + 1 < entries.size() ? "\t\t\t\t}," : "\t\t\t\t}"))
                    return 0;
            }
            return WriteLine("\t\t\t]") ? 1 : 0;
        }))
        return 0;
    // If no chart was written there is no open object, and the array closes empty.
    return (!open || WriteLine("\t\t}")) && WriteLine("\t]") && WriteLine("}");
}

// --- PDF. -------------------------------------------------------------------

int SCA_DupExporterSmr::DoExportPdf(SCA_DupReport* report, const char* path)
{
    SCA_PdfDocument document;
    char date[SCA_NAME_SIZE];
    SCA_GetDateStringEx(date, sizeof(date), "-");
    const std::string title = NameOf(report->GetReportTitle());
    document.SetHeaderLeft(title.c_str());
    document.SetHeaderRight(date);
    document.SetFooterLeft(SCA_SummaryPrintf("%s v%s", GetProductName(), SCA_DOCUMENT_VERSION).c_str());
    document.SetFooterRight(GetProductUrl());
    // The user configuration may be missing; both font names are then passed as empty strings.
    SPP_ConfigUser* user = m_reporter->GetUserConfig();
    if (!document.Init(1, title.c_str(), GetProductName(), "Duplicate Files, Disk Space Analysis, Disk Space Usage",
                       user ? user->GetDefaultFont() : "", user ? user->GetCaptionFont() : "")) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupExporterSmr::DoExportPdf: Cannot init PDF document.");
        return 0;
    }
    // A stop ends the classifications, not the document: it is finished
    // and saved without the charts that were not made.

    if (report->GetStartTime() && report->GetStopTime()) {
        // The frame lives in this block and is closed and gone before the set table starts to draw
        // on the same document.
        SCA_PdfStatusFrame frame(&document, title.c_str(), 80);
        frame.SetColumnStretch(0, 0.9);
        auto addRow = [&](const char* l1, const std::string& v1, const char* l2, const std::string& v2) {
            // A row that cannot be added is left out.
            if (SCA_PdfStatusRow* row = frame.AddRow()) {
                row->AddField(l1, v1.c_str());
                row->AddField(l2, v2.c_str());
            }
        };
        char inputs[SCA_NAME_SIZE];
        // The input list can be long, so it is shortened to 48 characters for its half of the row.
        SCA_BuildShortName(NameOf(report->GetInputDescription()).c_str(), 48, inputs, sizeof(inputs));
        addRow("Start Time:", AbsTime(report->GetStartTime()), "Stop Time:", AbsTime(report->GetStopTime()));
        // A report without a global ID shows its label in that place.
        if (report->IsGlobalIdSet())
            addRow("Command:", NameOf(report->GetCommandName()), "Report ID:", report->GetGlobalId());
        else
            addRow("Command:", NameOf(report->GetCommandName()), "Report Label:", NameOf(report->GetLabel()));
        addRow("Input Dirs:", inputs, "Signature:", report->GetInputSignature());
        addRow("Total Dirs:", SCA_SummaryPrintf("%lu", static_cast<unsigned long>(report->GetTotalDirs())),
               "Duplicate Sets:", SCA_SummaryPrintf("%lu", static_cast<unsigned long>(report->GetDupSets())));
        addRow("Total Files:", SCA_SummaryPrintf("%lu", static_cast<unsigned long>(report->GetTotalFiles())),
               "Duplicate Files:", SCA_SummaryPrintf("%lu", static_cast<unsigned long>(report->GetDupFiles())));
        addRow("Total Space:", SCA_SummarySize(report->GetTotalSpace()),
               "Duplicate Space:", SCA_SummarySize(report->GetDiskSpace()));
        addRow("Process Time:", ProcessTime(report),
               "Performance:", SCA_SummaryPrintf("%.0f Files/Sec", report->GetFilesPerSec()));
        addRow("Host Name:", NameOf(report->GetHostName()), "User Name:", NameOf(report->GetUserNameA()));
        if (!frame.Close()) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_SearchExporterSmr::ExportSummary: Cannot close PDF frame.");
            return 0;
        }
    } else {
        // The table calls follow a fixed order: open header, add columns, close header, then for
        // each row open, one cell per column, close, and at the end close the table. A failure at
        // one of these steps is logged and ends the export.
        SCA_PdfTable table(&document, title.c_str(), 1);
        if (!table.OpenHeader(18)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupExporterSmr::ExportSummary: Cannot open PDF table header.");
            return 0;
        }
        if (!table.AddColumn(100, "Property") || !table.AddColumn(240, "Value") || !table.CloseHeader()) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupExporterSmr::ExportSummary: Cannot close PDF table header.");
            return 0;
        }
        for (SCA_Field* f = report->GetResults()->GetHead(); f; f = f->GetNext()) {
            if (!table.OpenRow()) {
                SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupExporterSmr::ExportSummary: Cannot open PDF table row.");
                return 0;
            }
            if (!table.AddDataText(f->GetName()) || !table.AddDataText(f->GetValue() ? f->GetValue() : "") ||
                !table.CloseRow()) {
                SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupExporterSmr::ExportSummary: Cannot close PDF table row.");
                return 0;
            }
        }
        if (!table.Close()) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupExporterSmr::ExportSummary: Cannot close PDF table.");
            return 0;
        }
    }

    std::string caption;
    const std::vector<SetRow> rows = TopSets(report, 20, &caption);
    if (!rows.empty()) {
        SCA_PdfTable table(&document, caption.c_str(), 1);
        if (!table.OpenHeader(18)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupExporterSmr::ExportSetListPdf: Cannot open PDF table header.");
            return 0;
        }
        // The path takes the room the others leave; the share's column is
        // wide enough for its heading whole.
        if (!table.AddColumn(0, "Original File") || !table.AddColumn(80, "Duplicates") ||
            !table.AddColumn(80, "Disk Space") || !table.AddColumn(100, "Disk Space (%)") || !table.CloseHeader()) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupExporterSmr::ExportSetListPdf: Cannot close PDF table header.");
            return 0;
        }
        for (const SetRow& s : rows) {
            if (!table.OpenRow()) {
                SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupExporterSmr::ExportSetListPdf: Cannot open PDF table row.");
                return 0;
            }
            // The cells must come in the order of the columns above: path, file count, space,
            // share. The path is spelled first and shortened to 80 characters after that, so the
            // limit applies to what the reader sees.
            if (!table.AddDataText(Short(NameOf(s.path), 80).c_str()) ||
                !table.AddDataString("%lu", static_cast<unsigned long>(s.files)) ||
                !table.AddDataText(SCA_SummarySize(s.space).c_str()) || !table.AddDataProgress(68, s.share) ||
                !table.CloseRow()) {
                SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupExporterSmr::ExportSetListPdf: Cannot close PDF table row.");
                return 0;
            }
        }
        if (!table.Close()) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupExporterSmr::ExportSetListPdf: Cannot close PDF table.");
            return 0;
        }
    }
    document.AddPage();
    // A limit of 0 turns folding off, so the pie chart receives the categories uncut and no
    // "Other" entry is made here. The result is ignored on purpose of the rule above: missing
    // charts do not keep the document from being saved.
    ExportCharts(report, 0, [&](const std::string& title, SCA_ULONG kind, const ChartEntries& entries) {
        if (entries.empty())
            return 1;
        // A pie chart that fails is left out; the document goes on.
        SCA_PdfPieChart pie(&document, title.c_str(), kind, 0, 75);
        // Categories with a value of 0 have no slice and are not passed on.
        for (const ChartEntry& e : entries)
            if (e.value)
                pie.AddValue(NameOf(e.name).c_str(), static_cast<double>(e.value), 0);
        if (!pie.Close())
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupExporterSmr::AddPieChartPdf: cannot close PDF pie chart");
        return 1;
    });
    if (!document.Save(path)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupExporterSmr::DoExportPdf: Cannot save PDF document - %s",
                   SCA_ShownName(path).c_str());
        return 0;
    }
    return 1;
}

// --- Excel workbook. ----------------------------------------------------------

int SCA_DupExporterSmr::DoExportXls(SCA_DupReport* report, const char* path)
{
    SCA_XlsWorkbook file;
    // The title's temporary string lives until the end of this full expression, so its pointer is
    // valid during Create but must not be kept for later.
    lxw_workbook* workbook = file.Create(
        path, {NameOf(report->GetReportTitle()).c_str(), GetProductName(), "Duplicate Files", "Duplicate Files"},
        "SCA_DupExporterSmr::DoExport: cannot create Excel workbook file");
    if (!workbook)
        return 0;

    typedef SCA_DupReportSummaryExcel X;
    // Local names for the format indices; they index the fmt array, so they have to stay tied to
    // the enumerators that MakeFormats fills by.
    enum {
        TITLE = X::TOP,
        CAPTION = X::CAPTION,
        HEADER = X::HEADER,
        TEXT = X::TEXT,
        TEXT_LAST = X::TEXT_LAST,
        NUMBER = X::NUMBER,
        NUMBER_LAST = X::NUMBER_LAST,
        DECIMAL = X::DECIMAL,
        DECIMAL_LAST = X::DECIMAL_LAST
    };
    lxw_format* fmt[X::FORMAT_COUNT];
    X::MakeFormats(workbook, fmt);

    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Summary");
    if (!sheet) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupExporterSmr::AddWorksheet: cannot add worksheet - %s", "Summary");
        return 0;
    }
    // Writes one string cell; rows and columns count from 0, so row 0 and column 1 is cell B1.
    auto text = [&](lxw_row_t row, lxw_col_t col, const std::string& value, int format) {
        SCA_XlsWorkbook::WriteString(sheet, row, col, value.c_str(), fmt[format]);
    };
    char date[SCA_NAME_SIZE];
    SCA_GetDateStringEx(date, sizeof(date), "-");
    text(0, 1, std::string(date) + " - " + NameOf(report->GetReportTitle()), TITLE);
    text(0, 2, SCA_SummaryPrintf("Generated By: %s v%s", GetProductName(), SCA_DOCUMENT_VERSION), TITLE);
    // Column 0 is a narrow margin. The names stand in column 1 and the values in columns 2 and 3,
    // which the tables below share, so one set of widths has to suit them together.
    worksheet_set_column(sheet, 0, 0, 3, nullptr);
    worksheet_set_column(sheet, 1, 1, 52, nullptr);
    worksheet_set_column(sheet, 2, 3, 24, nullptr);

    // The cursor for the rest of the sheet: a section starts at this row and leaves it on the row
    // where the next one begins. Writing a row without moving it would let the next section
    // overwrite it.
    lxw_row_t row = 2;
    text(row, 1, NameOf(report->GetReportTitle()), CAPTION);
    row = 4;
    text(row, 1, "Status", HEADER);
    text(row, 2, "Value", HEADER);
    ++row;
    for (SCA_Field* f = report->GetResults()->GetHead(); f; f = f->GetNext(), ++row) {
        text(row, 1, f->GetName(), TEXT);
        text(row, 2, f->GetValue() ? f->GetValue() : "", TEXT);
    }
    // The filter state closes the status table and carries its bottom format, so the fields above
    // need no test for the last one, and the table ends properly even without fields.
    text(row, 1, "File Filter", TEXT_LAST);
    text(row, 2, m_reporter->IsFilterActive() ? "On" : "Off", TEXT_LAST);
    row += 2;

    std::string caption;
    const std::vector<SetRow> rows = TopSets(report, 10, &caption);
    if (!rows.empty()) {
        text(row, 1, caption, CAPTION);
        row += 2;
        text(row, 1, "Original File", HEADER);
        text(row, 2, "Duplicates", HEADER);
        text(row, 3, "Disk Space", HEADER);
        ++row;
        for (std::size_t i = 0; i < rows.size(); ++i, ++row) {
            const bool last = i + 1 == rows.size();
            text(row, 1, NameOf(rows[i].path), last ? TEXT_LAST : TEXT);
            worksheet_write_number(sheet, row, 2, rows[i].files, fmt[last ? NUMBER_LAST : NUMBER]);
            // Excel stores numbers as doubles, so byte counts are exact up to 2 to the power of
            // 53.
            worksheet_write_number(sheet, row, 3, static_cast<double>(rows[i].space), fmt[last ? NUMBER_LAST : NUMBER]);
        }
        ++row;
    }

    // The callback captures the row cursor by reference and moves it past each table. It returns 1
    // on each path, so a result of 0 here can only come from folding the lists.
    int ok = ExportCharts(report, 10, [&](const std::string& chartTitle, SCA_ULONG kind, const ChartEntries& entries) {
        const std::size_t per = chartTitle.find(" Per ");
        const std::string name = per == std::string::npos ? chartTitle : chartTitle.substr(per + 5);
        text(row, 1, chartTitle, CAPTION);
        text(row + 2, 1, name, HEADER);
        text(row + 2, 2, kind == 3 ? "Disk Space" : "File Count", HEADER);
        text(row + 2, 3, "Percent", HEADER);
        // The caption sits at the old cursor, one row stays blank and the header follows, so a
        // caption in row 20 puts the header in row 22 and the first entry in row 23.
        row += 3;
        const lxw_row_t first = row;
        for (std::size_t i = 0; i < entries.size(); ++i, ++row) {
            const bool last = i + 1 == entries.size();
            text(row, 1, NameOf(entries[i].name), last ? TEXT_LAST : TEXT);
            worksheet_write_number(sheet, row, 2, static_cast<double>(entries[i].value),
                                   fmt[last ? NUMBER_LAST : NUMBER]);
            worksheet_write_number(sheet, row, 3, entries[i].share, fmt[last ? DECIMAL_LAST : DECIMAL]);
        }
        // There is at least one entry, since ExportCharts skips empty classifications and folding
        // to 10 keeps nine, so this does not fall before the first row.
        const lxw_row_t lastRow = row - 1;
        // A pie chart needs at least two entries; a single one would be a full circle.
        if (entries.size() >= 2) {
            X::InsertPieChart(workbook, sheet, "Summary", chartTitle.c_str(), first, lastRow, 3, lastRow + 2, 1.49,
                              1.112);
            // Reserves rows for the chart, which starts two rows below the table. With ten entries
            // in rows 23 to 32 it starts at row 34 and the next caption goes to row 51. A larger
            // chart scale needs more rows here, or the next table ends up beneath it.
            row = lastRow + 1 + 18;
        } else {
            row = lastRow + 2;
        }
        return 1;
    });
    if (!ok) {
        // An incomplete workbook is discarded and not closed as if it were whole.
        file.Discard();
        return 0;
    }
    // libxlsxwriter assembles and writes the file on closing, so a full disk or an unwritable path
    // can show up as late as this. The result therefore decides whether the export succeeded.
    const lxw_error result = file.Close();
    if (result != LXW_NO_ERROR) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupExporterSmr::DoExport: cannon close Excel workbook file (ERR:%lu) - %s",
                   static_cast<unsigned long>(result), path);
        return 0;
    }
    return 1;
}
