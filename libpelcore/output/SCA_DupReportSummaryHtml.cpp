/*
 * Writes the multi-report summary as one HTML page, line by line to m_output. Init opens the
 * output and writes everything up to the opened body, each Add method appends one complete table,
 * and Close adds the footer and commits the output. Tables go through OpenTable and CloseTable,
 * which also set m_indent, the tab depth that WriteString puts before a line. A table method
 * answers 0 at the first line that cannot be written and leaves its table open. Shares are drawn
 * as bars, which are div elements with a pixel width, so the page needs no images or scripts.
 */
#include "SCA_DupReportSummaryHtml.h"

#include "SCA_ConfigObj.h"
#include "SCA_DupExporterLine.h"
#include "SCA_DupReport.h"
#include "SCA_DupReportInfo.h"
#include "SCA_DupStats.h"
#include "SCA_Escape.h"
#include "SCA_Report.h"
#include "SCA_Text.h"
#include "SCA_Time.h"
#include "SCA_TimeFormat.h"

#include <cstdarg>
#include <cstdio>
#include <strings.h>

namespace {

const char kMakerName[] = "The Pelimor Developers";
const char kMakerUrl[] = "https://pelmr.example.org/";

// A file's path on a page: the one form a person sees names in.
std::string ShownPath(std::string_view path)
{
    std::string out;
    SCA_AppendHtmlShownName(out, path);
    return out;
}

// Returns a copy, so calls can stand inside an argument list. A c_str() taken from it there stays
// valid until the whole statement ends, which covers the formatted write it is passed to.
std::string Html(std::string_view text)
{
    std::string out;
    SCA_AppendHtmlString(out, text);
    return out;
}

// A link only to an http or https address, so that a configured value
// cannot make a script link.
std::string Link(const char* url, std::string_view text, const char* extra = "")
{
    if (url && (strncasecmp(url, "http://", 7) == 0 || strncasecmp(url, "https://", 8) == 0))
        return "<a href='" + Html(url) + "'" + extra + ">" + Html(text) + "</a>";
    return Html(text);
}

// Turns a percentage into a bar width of one pixel per percent, rounded down: 42.7 gives 42 and
// 0.6 gives 0. Zero, negative values and NaN give 0, since converting a negative double to an
// unsigned type is undefined. A full share of 100 fits the 110 and 120 pixel columns the bars
// stand in.
unsigned long Bar(double share)
{
    return share > 0 ? static_cast<unsigned long>(share) : 0;
}

// Rows count from 0, so the first, third and fifth are striped. The leading blank is part of the
// result, which lets "<tr%s>" become a plain "<tr>" for the others.
const char* RowClass(SCA_ULONG row)
{
    return row % 2 == 0 ? " class='er'" : "";
}

} // namespace

SCA_DupReportSummaryHtml::SCA_DupReportSummaryHtml(SPP_Config* config, SCA_DupConfigUser* user, SCA_ConfigObj* params,
                                                   SCA_Event* stopEvent)
    : SCA_DupSummaryFrame(config, user, params, stopEvent, "SCA_DupReportSummaryHtml")
{
}

int SCA_DupReportSummaryHtml::WriteString(const std::string& text)
{
    // Text is written as it stands and not read as a format, so a percent sign in it needs no
    // doubling.
    if (!m_indent)
        return m_output.WriteLine(text);
    return m_output.WriteLine(std::string(m_indent, '\t') + text);
}

int SCA_DupReportSummaryHtml::Init(const char* path, const char* title, SCA_ULONG chartFlags, SCA_ULONG historyDays)
{
    SetChartOptions(chartFlags, historyDays);
    // The order matters: the header is written to the output just opened, and is not tried if
    // opening fails.
    return OpenOutput(path, 0) && AddHtmlHeader(title);
}

int SCA_DupReportSummaryHtml::AddHtmlHeader(const char* title)
{
    m_indent = 0;
    WriteString("<!DOCTYPE html>");
    WriteString("<html lang=\"en\">");
    WriteString("<head>");
    m_indent = 1;
    WriteString("<meta charset=\"utf-8\">");
    WriteString("<title>" + Html(title ? title : "") + "</title>");
    WriteString("<style>");
    m_indent = 2;
    WriteString(
        "body { margin: 0; padding: 0; background-color: #FFFFFF; font-family: verdana, arial; font-size: 12px; }");
    WriteString("a { color: #305070; font-weight: bold;}");
    WriteString(
        "div.caption { margin-top: 30px; margin-bottom: 20px; color: #305070; font-size: 16px; font-weight: bold; "
        "text-align: center;}");
    WriteString("table.summary { width: 400px; border: 1px solid #b0c0d0; background: #f4f4f4; margin-bottom: 10px; "
                "margin-left: auto; margin-right: auto; }");
    WriteString("table.summary td { padding: 2px 20px; text-align: left; font-size: 14px; }");
    // These names are the classes that AddHosts, AddReports and AddPieChart hand to OpenTable; a
    // class renamed in one place only would leave its table without style. "summary" and "dir"
    // have their own rules because width or text colour differ.
    for (const char* cls : {"hosts", "reports", "classes"}) {
        WriteStringEx("table.%s { width: 1300px; border: 1px solid #b0c0d0; background: #f4f4f4; margin-bottom: 10px; "
                      "margin-left: auto; margin-right: auto; }",
                      cls);
        WriteStringEx("table.%s th { padding: 12px; color: #204060; background: #d8e8f8; text-align: left; "
                      "font-size: 14px; }",
                      cls);
        WriteStringEx("table.%s td { padding: 4px 12px; text-align: left; font-size: 14px; }", cls);
    }
    WriteString("table.dir { width: 1300px; border: 1px solid #b0c0d0; background: #f4f4f4; margin-bottom: 10px; "
                "margin-left: auto; margin-right: auto; }");
    WriteString(
        "table.dir th { padding: 12px; color: #204060; background: #d8e8f8; text-align: left; font-size: 14px; }");
    WriteString("table.dir td { padding: 4px 12px; color: #202020; text-align: left; font-size: 14px; }");
    // Matches the class that RowClass gives out. It is set on the cells, so it shows over the
    // table's own background.
    WriteString("tr.er td { background: #fbfbfb; }");
    WriteString("tr.fr td { padding-top: 12px; }");
    WriteString("tr.lr td { padding-bottom: 12px; }");
    WriteString("tr.selected { background: #ffffa0;}");
    // The width here is only a default; each bar carries its own width in a style attribute, which
    // takes precedence.
    WriteString("div.bar { width: 10px; height: 14px; border: 1px solid #80A0C0; background: #D0E0F0; }");
    WriteString(
        "div.header { border-bottom: 1px solid #b0c0d0; background: #f4f4f4; padding: 14px; font-size: 14px; }");
    WriteString("footer { margin-top: 40px; border-top: 1px solid #b0c0d0; background: #f4f4f4; padding: 14px; "
                "font-size: 14px; text-align: center; }");
    WriteString("div.message { width: 400px; margin-top: 20px; text-align: center; border: 1px solid #c0c0c0; "
                "background: #f0f0f0; padding: 10px; }");
    m_indent = 1;
    WriteString("</style>");
    m_indent = 0;
    char now[SCA_NAME_SIZE];
    SCA_GetDateTimeStringEx(now, sizeof(now), "-", ":");
    const std::string generator = std::string(GetProductName()) + " v" + SCA_DOCUMENT_VERSION;
    // From here on, every write must succeed for the header to count as written, and the first
    // failure skips the rest. The body element opened here stays open until AddHtmlFooter closes
    // it.
    return WriteString("</head>") && WriteString("<body>") && WriteString("<div class='header'>") &&
           WriteString(
               "<table width=100% class='header' border=0 margin=0 padding=0 cellpadding=0 cellspacing=0><tr>") &&
           WriteString("<td>Generated By: " + Link(GetProductUrl(), generator) + "</td>") &&
           WriteString("<td></td><td align=right>" + Html(now) + "</td>") && WriteString("</tr></table></div>");
}

int SCA_DupReportSummaryHtml::AddHtmlFooter()
{
    // Set back here because a table method that failed halfway leaves the depth at 1.
    m_indent = 0;
    tagSCA_DATE today{};
    SCA_GetCurrentDate(&today);
    const std::string generator = std::string(GetProductName()) + " v" + SCA_DOCUMENT_VERSION;
    // The links are passed as arguments and not joined into the format, so a percent sign in an
    // address is printed unchanged.
    WriteStringEx("<footer>Generated By: %s &copy; %d %s</footer>", Link(GetProductUrl(), generator).c_str(),
                  static_cast<int>(today.Year), Link(kMakerUrl, kMakerName, " target=_blank").c_str());
    WriteString("</body>");
    return WriteString("</html>");
}

int SCA_DupReportSummaryHtml::Close()
{
    // Without an open output there is no page to end, so a Close after a failed opening answers 0
    // and writes no footer.
    if (!m_output.IsOpen())
        return 0;
    AddHtmlFooter();
    return CommitOutput();
}

// Escapes the title itself, so callers pass it raw; escaping it beforehand would show the entities
// on the page. tableClass goes in unescaped and must be one of the class names in the style block.
int SCA_DupReportSummaryHtml::OpenTable(const std::string& title, const char* tableClass)
{
    m_indent = 0;
    if (!WriteString("<div class='caption'>" + Html(title) + "</div>") ||
        !WriteStringEx("<table class='%s' border=0 margin=0 padding=0 cellpadding=0 cellspacing=0>", tableClass))
        return 0;
    // Only an opened table indents its rows; CloseTable takes the depth back to 0.
    m_indent = 1;
    return 1;
}

int SCA_DupReportSummaryHtml::CloseTable()
{
    m_indent = 0;
    return WriteString("</table>");
}

int SCA_DupReportSummaryHtml::AddSummary(const char* title, SCA_ConfigObj* fields)
{
    if (!OpenTable(title ? title : "", "summary"))
        return 0;
    for (SCA_Field* f = fields->GetHead(); f; f = f->GetNext()) {
        // The first and last rows get extra padding at the table's edge. Three fields give top,
        // none and bottom; a single field is tested as the first one and gets the top padding
        // only. With no fields the table is written without rows.
        const char* style = f == fields->GetHead() ? " style='padding-top: 10px;'"
                                                   : (f->GetNext() ? "" : " style='padding-bottom: 10px;'");
        if (!WriteString(std::string("<tr><td") + style + ">" + Html(f->GetName()) + "</td><td" + style + ">" +
                         Html(f->GetValue() ? f->GetValue() : "") + "</td></tr>"))
            return 0;
    }
    return CloseTable();
}

int SCA_DupReportSummaryHtml::AddHosts(const char* title, SCA_DupStats* stats)
{
    // The last heading is empty because its column holds the bar that repeats the percentage to
    // its left.
    if (!OpenTable(title, "hosts") ||
        !WriteString("<tr><th>Host Name</th><th>Last Report</th><th>Reports</th><th>Duplicates</th><th width=100>Disk "
                     "Space</th><th width=128>Disk Space (%)</th><th width=120></th></tr>"))
        return 0;
    SCA_ULONG row = 0;
    for (auto& item : *stats->GetHostList()) {
        SCA_DupStatsHost* h = item.element;
        // One host's part of all duplicate space, used twice below: 37.5 is printed as "37.50 %"
        // and drawn as a bar of 37 pixels.
        const double share = Share(h->GetDupSpace(), stats->GetDupSpace());
        // The values pass through a variable argument list, which does not convert them to what
        // the format expects. Hence the casts to unsigned long for %lu and c_str() for %s; a
        // changed placeholder needs its argument changed with it. The percent sign comes in
        // through %c.
        if (!WriteStringEx("<tr%s><td>%s</td><td>%s</td><td>%lu</td><td>%s</td><td>%s</td><td>%.2f %c</td><td><div "
                           "class='bar' style='width: %lupx;'></div></td></tr>",
                           RowClass(row), Html(NameOf(h->GetHostName())).c_str(), Html(LastReportText(h)).c_str(),
                           static_cast<unsigned long>(h->GetReportCount()),
                           SCA_SummaryCount(h->GetDupFiles64()).c_str(), SCA_SummarySize(h->GetDupSpace()).c_str(),
                           share, '%', Bar(share)))
            return 0;
        ++row;
    }
    return CloseTable();
}

int SCA_DupReportSummaryHtml::AddReports(const char* title, SCA_ReportInfoList* list)
{
    if (!OpenTable(title, "reports") ||
        !WriteString("<tr><th>Date</th><th>Time</th><th>Command Name</th><th>Host Name</th><th "
                     "width=120>Duplicates</th><th width=120>Disk Space</th></tr>"))
        return 0;
    SCA_ULONG row = 0;
    for (auto& item : *list) {
        SCA_DupReportInfo* e = item.element;
        // Date, time and both names are text from the report and go through Html; the count and
        // the size are inserted as formatted.
        if (!WriteStringEx("<tr%s><td>%s</td><td>%s</td><td>%s</td><td>%s</td><td>%s</td><td>%s</td></tr>",
                           RowClass(row), Html(e->GetDate()).c_str(), Html(e->GetTime()).c_str(),
                           Html(ListedCommandName(e, 34)).c_str(), Html(NameOf(e->GetHostName())).c_str(),
                           SCA_SummaryCount(e->GetDupFiles()).c_str(), SCA_SummarySize(e->GetDiskSpace()).c_str()))
            return 0;
        ++row;
    }
    return CloseTable();
}

int SCA_DupReportSummaryHtml::AddDupSetList(SCA_DupReport* report, SCA_ULONG count)
{
    const std::vector<SetRow> rows = TopSets(report, count);
    // No sets is a success and leaves no trace on the page, neither caption nor empty table.
    if (rows.empty())
        return 1;
    if (!OpenTable(SetCaption(static_cast<SCA_ULONG>(rows.size()), report), "dir") ||
        !WriteString("<tr><th>Original File</th><th width='80px'>Duplicates</th><th width='100px'>Disk Space</th><th "
                     "width='110px'></th></tr>"))
        return 0;
    SCA_ULONG row = 0;
    for (const SetRow& s : rows) {
        // ShownPath already returns HTML, so it is not wrapped in Html, which would escape it
        // twice. row is used once in this call, so raising it inside the arguments does not depend
        // on the order they are evaluated in.
        if (!WriteStringEx("<tr%s><td>%s</td><td>%lu</td><td>%s</td><td><div class='bar' style='width: "
                           "%ldpx;'></div></td></tr>",
                           RowClass(row++), ShownPath(s.path).c_str(), static_cast<unsigned long>(s.files),
                           SCA_SummarySize(s.space).c_str(), static_cast<long>(Bar(s.share))))
            return 0;
    }
    return CloseTable();
}

int SCA_DupReportSummaryHtml::AddPieChart(const char* title, SCA_ULONG kind, SCA_SummaryValueList* values)
{
    // Tested before OpenTable, so a category without values leaves no heading behind.
    if (!values->Count())
        return 1;
    // Kind 3 means that the values are bytes; any other kind is shown as a number of files. The
    // same test chooses the formatting of each value below, so heading and cells must change
    // together.
    const char* unit = kind == 3 ? "Disk Space" : "File Count";
    if (!OpenTable(title, "classes") ||
        !WriteStringEx("<tr><th>Category</th><th width=100>%s</th><th width=128>%s (%c)</th><th width=120></th></tr>",
                       unit, unit, '%'))
        return 0;
    SCA_ULONG row = 0;
    // The folded list is a temporary that the loop keeps alive until its end, so r may be a
    // reference into it.
    for (const CategoryRow& r : FoldCategories(values)) {
        const std::string value = kind == 3 ? SCA_SummarySize(r.value) : SCA_SummaryCount(r.value);
        // A row with others set carries a ready label, printed as it is; other names pass through
        // NameOf first. Both are escaped afterwards.
        if (!WriteStringEx("<tr%s><td>%s</td><td>%s</td><td>%.2f %c</td><td><div class='bar' style='width: "
                           "%lupx;'></div></td></tr>\n",
                           RowClass(row++), Html(r.others ? r.name : NameOf(r.name)).c_str(), value.c_str(), r.share,
                           '%', Bar(r.share)))
            return 0;
    }
    return CloseTable();
}
