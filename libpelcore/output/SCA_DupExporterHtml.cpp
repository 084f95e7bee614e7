/*
 * Writes a duplicate report as one HTML page, from the head with its style sheet through summary,
 * categories and sets to the footer. ExportReport chains the steps and stops at the first that
 * returns 0. The steps share m_level, the current indentation, which the WriteLine override turns
 * into leading tabs; each step sets it for the lines it is about to write. The summary has two
 * layouts, and the style sheet must be written for the one that follows. In the all-files mode the
 * sets are walked twice, first for a linked table and then for one table per set.
 */
#include "SCA_DupExporterHtml.h"

#include "SCA_ConfigObj.h"
#include "SCA_DupReport.h"
#include "SCA_DupReporter.h"
#include "SCA_Escape.h"
#include "SCA_Format.h"
#include "SCA_Time.h"
#include "SCA_TimeFormat.h"

#include <cstdio>
#include <strings.h>

namespace {

// Opening tag shared by the category table, the table of sets and the per-set tables. Its class
// must stay "dir", as the style sheet lays out all of them through that name.
const char kTable[] = "<table class='dir' border=0 margin=0 padding=0 cellpadding=0 cellspacing=0>";
const char kMakerName[] = "The Pelimor Developers";
// Length in pixels of a bar that stands for the whole total. The table columns that hold bars are
// declared 126 pixels wide, so raising this value means widening them too.
const SCA_ULONG kBarWidth = 120;

// Escapes text for use in markup. The extra 16 bytes leave room for a few characters to grow into
// entities without a second allocation.
std::string Html(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 16);
    SCA_AppendHtmlString(out, text);
    return out;
}

// A name from outside (a title, a command, a host, a user, a path, a
// category) as every page shows names.
std::string HtmlName(std::string_view name)
{
    std::string out;
    out.reserve(name.size() + 16);
    SCA_AppendHtmlShownName(out, name);
    return out;
}

// A link to an http or https address; any other address is shown as text
// only, so a configured value cannot make a script link.
std::string Link(const char* url, std::string_view text, const char* extra = "")
{
    // The address is escaped as well, because it stands inside a quoted attribute. The extra
    // argument goes into the tag as it is, so callers must pass only fixed markup, such as "
    // target=_blank". A null address gives plain text.
    if (url && (strncasecmp(url, "http://", 7) == 0 || strncasecmp(url, "https://", 8) == 0))
        return "<a href='" + Html(url) + "'" + extra + ">" + Html(text) + "</a>";
    return Html(text);
}

// The share of part in total times the full width, truncated; 0 when either
// is 0.
long BarWidth(SCA_UINT64 part, SCA_UINT64 total)
{
    if (!part || !total)
        return 0;
    // Computed in floating point because part * 120 could overflow 64 bits for very large sizes,
    // and an integer division done first would give 0 for any part below the total. A third of the
    // total gives 40 pixels; 999 of 1000 gives 119.88, cut to 119. Nothing caps the result, so a
    // part larger than the total gives a bar longer than kBarWidth.
    return static_cast<long>(static_cast<long double>(part) * kBarWidth / static_cast<long double>(total));
}

} // namespace

SCA_DupExporterHtml::SCA_DupExporterHtml(SCA_DupReporter* reporter)
    : SCA_DupExporterLine(reporter, "SCA_DupExporterHtml")
{
}

// At level 0 the text goes straight to the base class. Otherwise the line is put together in
// m_indented, a member so that its buffer is reused from line to line; a null text then gives a
// line of tabs alone.
int SCA_DupExporterHtml::WriteLine(const char* text)
{
    if (m_level <= 0)
        return SCA_DupExporterLine::WriteLine(text);
    m_indented.assign(static_cast<std::size_t>(m_level), '\t');
    m_indented.append(text ? text : "");
    return SCA_DupExporterLine::WriteLine(m_indented.c_str());
}

int SCA_DupExporterHtml::ExportReport(SCA_DupReport* report)
{
    // A step that fails can return with the level still at 1 or 2, so a new export must not rely
    // on the value the last one left.
    m_level = 0;
    return ExportHeader(report) && ExportReportSummary(report) && ExportSetList(report) && ExportFooter();
}

int SCA_DupExporterHtml::ExportHeader(SCA_DupReport* report)
{
    // The same test as in ExportReportSummary, and the two must stay alike: it decides which rules
    // for table.summary go into the style sheet, while the other decides which summary table is
    // written.
    const bool finished = report->GetStartTime() && report->GetStopTime();
    m_level = 0;
    if (!WriteLine("<!DOCTYPE html>") || !WriteLine("<html lang=\"en\">") || !WriteLine("<head>"))
        return 0;
    m_level = 1;
    WriteLine("<meta charset=\"utf-8\">");
    WriteLine("<title>" + HtmlName(report->GetReportTitle()) + "</title>");
    if (!WriteLine("<style>"))
        return 0;
    m_level = 2;
    WriteLine(
        "body { margin: 0; padding: 0; background-color: #FFFFFF; font-family: verdana, arial; font-size: 12px; }");
    WriteLine("a { color: #305070; font-weight: bold;}");
    WriteLine(
        "div.caption { margin-top: 30px; margin-bottom: 20px; color: #305070; font-size: 16px; font-weight: bold; "
        "text-align: center;}");
    // The status frame has four cells to a row and uses the classes fname and fvalue, so it gets
    // the wide table and rules for both. The plain summary is a narrow table of two columns
    // without those classes.
    if (finished) {
        WriteFormat(
            "table.summary { width: %lupx; border: 1px solid #b0c0d0; background: #f4f4f4; margin-bottom: 10px; "
            "margin-left: auto; margin-right: auto; }",
            1300UL);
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
                1300UL);
    WriteLine(
        "table.dir th { padding: 12px; color: #204060; background: #d8e8f8; text-align: left; font-size: 14px; }");
    WriteLine("table.dir td { padding: 4px 12px; color: #202020; text-align: left; font-size: 14px; }");
    // Row classes: er shades every other row, starting with the first, while fr and lr add space
    // above the first and below the last row of the status frame.
    WriteLine("tr.er td { background: #fbfbfb; }");
    WriteLine("tr.fr td { padding-top: 12px; }");
    WriteLine("tr.lr td { padding-bottom: 12px; }");
    WriteLine("tr.selected { background: #ffffa0;}");
    // The small square that marks the original among the files of a set. The bar rule after it
    // gives height and colours, while its width is overridden by an inline style on each bar.
    WriteLine("div.org { width: 10px; height: 10px; border: 1px solid #80A0C0; background: #C8D8E8; }");
    WriteLine("div.bar { width: 10px; height: 14px; border: 1px solid #80A0C0; background: #D0E0F0; }");
    WriteLine("div.header { border-bottom: 1px solid #b0c0d0; background: #f4f4f4; padding: 14px; font-size: 14px; }");
    WriteLine("footer { margin-top: 40px; border-top: 1px solid #b0c0d0; background: #f4f4f4; padding: 14px; "
              "font-size: 14px; text-align: center; }");
    m_level = 1;
    if (!WriteLine("</style>"))
        return 0;
    m_level = 0;
    char now[SCA_NAME_SIZE];
    SCA_GetDateTimeStringEx(now, sizeof(now), "-", ":");
    std::string generator = std::string(GetProductName()) + " v" + SCA_DOCUMENT_VERSION;
    // The table tag holds a literal percent sign, which is why it goes through WriteLine and not
    // WriteFormat. The header table opened here is closed by the last line of the chain, but body
    // and html stay open until ExportFooter.
    return WriteLine("</head>") && WriteLine("<body>") && WriteLine("<div class='header'>") &&
           WriteLine("<table width=100% class='header' border=0 margin=0 padding=0 cellpadding=0 cellspacing=0><tr>") &&
           WriteLine("<td>Generated By: " + Link(GetProductUrl(), generator) + "</td>") &&
           WriteLine("<td></td><td align=right>" + Html(now) + "</td>") && WriteLine("</tr></table></div>");
}

int SCA_DupExporterHtml::ExportReportSummary(SCA_DupReport* report)
{
    // Both times must be non-zero for the status frame, which prints them and the time between
    // them; a report lacking either gets the plain list of result fields.
    return report->GetStartTime() && report->GetStopTime() ? ExportStatusFrame(report) : ExportSummary(report);
}

int SCA_DupExporterHtml::ExportSummary(SCA_DupReport* report)
{
    m_level = 0;
    if (!WriteLine("<div class='caption'>" + HtmlName(report->GetReportTitle()) + "</div>") ||
        !WriteLine("<table class='summary' border=0 margin=0 padding=0 cellpadding=0 cellspacing=0>"))
        return 0;
    m_level = 1;
    bool first = true;
    for (SCA_Field* f = report->GetResults()->GetHead(); f; f = f->GetNext()) {
        // Only the first field's cells get the extra space at the top. The matching space at the
        // bottom belongs to the file filter row, which is written last even when the report has no
        // result fields.
        const char* style = first ? " style='padding-top: 10px;'" : "";
        first = false;
        if (!WriteLine(std::string("<tr><td") + style + ">" + Html(f->GetName()) + "</td><td" + style + ">" +
                       Html(f->GetValue() ? f->GetValue() : "") + "</td></tr>"))
            return 0;
    }
    if (!WriteFormat(
            "<tr><td style='padding-bottom: 10px;'>File Filter</td><td style='padding-bottom: 10px;'>%s</td></tr>",
            m_reporter->IsFilterActive() ? "<b>Active</b>" : "Inactive"))
        return 0;
    m_level = 0;
    return WriteLine("</table>");
}

int SCA_DupExporterHtml::ExportStatusFrame(SCA_DupReport* report)
{
    m_level = 0;
    char start[SCA_NAME_SIZE], stop[SCA_NAME_SIZE], total[SCA_NAME_SIZE], dup[SCA_NAME_SIZE], took[SCA_NAME_SIZE];
    SCA_FormatAbsTime(report->GetStartTime(), start, sizeof(start));
    SCA_FormatAbsTime(report->GetStopTime(), stop, sizeof(stop));
    SCA_FormatSize(report->GetTotalSpace(), total, sizeof(total));
    SCA_FormatSize(report->GetDiskSpace(), dup, sizeof(dup));
    // The times count units of 100 nanoseconds, 10,000 to a millisecond. Each is cut to
    // milliseconds before the subtraction: 50,000 and 75,000 become 5 and 7, a run of 2 ms. As the
    // values are unsigned, a stop time not after the start is turned into 0 here instead of
    // wrapping to a huge duration.
    SCA_UINT64 startMs = report->GetStartTime() / 10000;
    SCA_UINT64 stopMs = report->GetStopTime() / 10000;
    SCA_FormatTime(stopMs > startMs ? stopMs - startMs : 0, took, sizeof(took));
    // Builds one row of two name and value pairs. The values are inserted unescaped, so callers
    // pass text through Html or HtmlName first; plain numbers need neither. The cls argument must
    // bring its own leading space, as it is glued to "<tr".
    auto row = [](const char* cls, const char* n1, const std::string& v1, const char* n2, const std::string& v2) {
        return std::string("<tr") + cls + "><td class='fname'>" + n1 + "</td><td class='fvalue'>" + v1 +
               "</td><td class='fname'>" + n2 + "</td><td class='fvalue'>" + v2 + "</td></tr>";
    };
    char perf[64];
    std::snprintf(perf, sizeof(perf), "%.0f Files/Sec", report->GetFilesPerSec());
    return WriteLine("<div class='caption'>" + HtmlName(report->GetReportTitle()) + "</div>") &&
           WriteLine("<table class='summary' border=0 margin=0 padding=0 cellpadding=0 cellspacing=0>") &&
           WriteLine(row(" class='fr'", "Start Time:", Html(start), "Stop Time:", Html(stop))) &&
           WriteLine(
               row("", "Command:", HtmlName(report->GetCommandName()), "Report ID:", Html(report->GetGlobalId()))) &&
           WriteLine(row("", "Input Dirs:", HtmlName(report->GetInputDescription()),
                         "Signature:", Html(report->GetInputSignature()))) &&
           WriteLine(row("", "Total Dirs:", std::to_string(report->GetTotalDirs()),
                         "Duplicate Sets:", std::to_string(report->GetDupSets()))) &&
           WriteLine(row("", "Total Files:", std::to_string(report->GetTotalFiles()),
                         "Duplicate Files:", std::to_string(report->GetDupFiles()))) &&
           WriteLine(row("", "Total Space:", Html(total), "Duplicate Space:", Html(dup))) &&
           WriteLine(row("", "Process Time:", Html(took), "Performance:", perf)) &&
           WriteLine(row(" class='lr'", "Host Name:", HtmlName(report->GetHostName()),
                         "User Name:", HtmlName(report->GetUserNameA()))) &&
           WriteLine("</table>");
}

int SCA_DupExporterHtml::ExportCategories()
{
    SCA_CategoryList chosen;
    char title[SCA_NAME_SIZE];
    if (!ChooseCategories(&chosen, title, sizeof(title)))
        return 0;
    m_level = 0;
    if (!WriteLine("<div class='caption'>" + Html(title) + "</div>") || !WriteLine(kTable))
        return 0;
    m_level = 1;
    // The percent sign of the heading is passed as an argument, since a bare one in the format
    // string would be read as a conversion.
    WriteFormat("<tr><th>Category</th><th width='100px'>Files</th><th width='100px'>Size</th><th width='100px'>Size "
                "(%c)</th><th width='%lupx'></th></tr>",
                '%', 126UL);
    long row = 0;
    for (SCA_CategoryList::Item& item : chosen) {
        const tagSCA_CLS_CATEGORY* c = item.element;
        char files[64], size[SCA_NAME_SIZE], percent[SCA_NAME_SIZE], bar[96];
        std::snprintf(files, sizeof(files), "%ld File%s", static_cast<long>(c->fileCount), c->fileCount > 1 ? "s" : "");
        SCA_FormatSize(c->diskSpace, size, sizeof(size));
        SCA_FormatPercent(CategoryPercent(c), percent, sizeof(percent));
        // The bar is measured against the reporter's category space, not the report's duplicate
        // space that the table of sets uses.
        std::snprintf(bar, sizeof(bar), "<div class='bar' style='width: %ldpx;'></div>",
                      BarWidth(c->diskSpace, m_reporter->GetCatSpace()));
        if (!WriteLine(std::string("<tr") + (row % 2 == 0 ? " class='er'" : "") + "><td>" +
                       HtmlName(c->name ? c->name : "") + "</td><td>" + files + "</td><td>" + size + "</td><td>" +
                       Html(percent) + "</td><td>" + bar + "</td></tr>")) {
            m_level = 0;
            return 0;
        }
        ++row;
    }
    m_level = 0;
    return WriteLine("</table>");
}

int SCA_DupExporterHtml::ExportSetList(SCA_DupReport* report)
{
    // A 0 from the category section does not end the page; the sets are still written.
    if (HasCategorySection())
        ExportCategories();
    const SCA_ULONG shown = GetShownSets(report);
    // Without sets to show, no caption or empty table is written, and the 1 lets ExportReport go
    // on to the footer.
    if (shown == 0)
        return 1;
    const bool allFiles = m_reporter->GetReportMode() == SCA_REPORT_MODE_ALL_FILES;
    m_level = 0;
    char caption[SCA_NAME_SIZE];
    std::snprintf(caption, sizeof(caption), "%s%ld Duplicate File Sets:", GetTopPrefix(report),
                  static_cast<long>(shown));
    if (!WriteFormat("<div class='caption'>%s</div>", caption) || !WriteLine(kTable))
        return 0;
    m_level = 1;
    WriteFormat("<tr><th>Original File</th><th width='100px'>Files</th><th width='100px'>Size</th><th "
                "width='%lupx'></th></tr>",
                126UL);
    // The sets table reports no progress; the per-set tables of mode 5 (or
    // this walk alone in mode 1) do.
    const SCA_UINT64 dupSpace = report->GetDiskSpace();
    SCA_ULONG written = 0;
    std::string line;
    // This pass goes over the list itself instead of through WalkSets, so it has to check for a
    // stop and leave out unwritten sets on its own. Sets left out do not raise written, which
    // keeps both the limit and the alternating shading right.
    for (SCA_DupReport::SetItem* it = report->GetSetList()->GetHead(); it && written < shown; it = it->next) {
        SCA_DupSet* set = it->element;
        if (m_reporter->IsStopping())
            return 0;
        if (!IsSetWritten(set))
            continue;
        char space[SCA_NAME_SIZE], cells[512];
        SCA_FormatSize(set->GetDiskSpace(), space, sizeof(space));
        std::snprintf(cells, sizeof(cells),
                      "</td><td>%lu</td><td>%s</td><td><div class='bar' style='width: %ldpx;'></div></td></tr>",
                      static_cast<unsigned long>(set->GetFileCount()), space, BarWidth(set->GetDiskSpace(), dupSpace));
        line.assign(written % 2 == 0 ? "<tr class='er'><td>" : "<tr><td>");
        const std::string name = FullName(report, GetShownOriginal(set));
        if (allFiles) {
            // The link target is the set id, which the second pass writes as the anchor name of
            // that set's table. Both must use the same id or the links lead nowhere.
            line += "<a href='#" + std::to_string(set->GetSetId()) + "'>";
            SCA_AppendHtmlShownName(line, name);
            line += "</a>";
        } else {
            SCA_AppendHtmlShownName(line, name);
        }
        line += cells;
        ++written;
        if (!WriteLine(line))
            return 0;
    }
    m_level = 0;
    if (!WriteLine("</table>"))
        return 0;
    if (!allFiles) {
        // Mode 1 has no per-set tables: count the sets once for progress and
        // for a stop.
        return WalkSets(report, [](SCA_DupSet*, SCA_ULONG) { return 1; });
    }
    return WalkSets(report, [&](SCA_DupSet* set, SCA_ULONG) {
        m_level = 0;
        // Fetched once per set, for the caption and for the marker below. The marker compares
        // pointers, so it appears on the row whose list element is this very object.
        SCA_DupFile* original = GetShownOriginal(set);
        if (!WriteLine("<div class='caption'><a name='" + std::to_string(set->GetSetId()) + "'>" +
                       HtmlName(FullName(report, original)) + "</a></div>") ||
            !WriteLine(kTable))
            return 0;
        m_level = 1;
        if (!WriteLine("<tr><th width='20px'></th><th>File Name</th><th width='100px'>Size</th><th "
                       "width='168px'>Last Modified</th></tr>"))
            return 0;
        // The size is formatted once and repeated on each row, as the files of a duplicate set
        // have the same size.
        char size[SCA_NAME_SIZE];
        SCA_FormatSize(set->GetFileSize(), size, sizeof(size));
        // Counts from 0 in each table, so every set's first file row is shaded.
        long row = 0;
        for (SCA_DupFileList::Item& f : *set->GetFileList()) {
            char date[SCA_DATE_SIZE], time[SCA_DATE_SIZE];
            DateTimeTexts(f.element->GetModificationDate(), date, sizeof(date), time, sizeof(time));
            line.assign(row % 2 == 0 ? "<tr class='er'><td>" : "<tr><td>");
            if (f.element == original)
                line += "<div class='org'></div>";
            line += "</td><td>";
            SCA_AppendHtmlShownName(line, FullName(report, f.element));
            line += "</td><td>";
            line += size;
            line += "</td><td>";
            SCA_AppendHtmlString(line, date);
            line.push_back(' ');
            SCA_AppendHtmlString(line, time);
            line += "</td></tr>";
            if (!WriteLine(line))
                return 0;
            ++row;
        }
        m_level = 0;
        return WriteLine("</table>");
    });
}

int SCA_DupExporterHtml::ExportFooter()
{
    m_level = 0;
    tagSCA_DATE today{};
    SCA_GetCurrentDate(&today);
    std::string generator = std::string(GetProductName()) + " v" + SCA_DOCUMENT_VERSION;
    WriteLine("<footer>Generated By: " + Link(GetProductUrl(), generator) + " &copy; " + std::to_string(today.Year) +
              " " + Link(GetProductUrl(), kMakerName, " target=_blank") + "</footer>");
    return WriteLine("</body>") && WriteLine("</html>");
}
