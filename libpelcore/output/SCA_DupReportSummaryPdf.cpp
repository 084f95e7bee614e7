/*
 * Builds the summary of several reports as tables and charts in a PDF document held in m_document.
 * Init must run before anything is added, because it sets the page header, footer, fonts and
 * document properties; SaveReport comes last and is the step that writes to disk. Between them the
 * base class's content goes through the overrides, which append to the same document in call
 * order. Each table is a local object that goes through a fixed sequence of header, rows and
 * Close, and a failing step is reported and ends the method with 0.
 */
#include "SCA_DupReportSummaryPdf.h"

#include "SCA_ConfigObj.h"
#include "SCA_DupReport.h"
#include "SCA_DupReportInfo.h"
#include "SCA_DupStats.h"
#include "SCA_Escape.h"
#include "SCA_PdfLineChart.h"
#include "SCA_PdfPieChart.h"
#include "SCA_PdfTable.h"
#include "SCA_Report.h"
#include "SCA_Sync.h"
#include "SCA_Text.h"
#include "SCA_Time.h"
#include "SCA_TimeFormat.h"
#include "SPP_Config.h"
#include "SPP_ConfigUser.h"

#include <initializer_list>

namespace {

// Goes into the document's properties through Init, not onto a page.
constexpr const char kKeywords[] = "Duplicate Files, Duplicate Files Finder, Duplicate Files Cleaner";

// One header column. The rows of a table must add their cells in the order and number of its
// columns, as nothing here ties a cell to its caption.
struct Column {
    SCA_ULONG width;
    const char* caption;
};

// Header of a table; the messages name the operation's failing step.
int OpenTable(SCA_PdfTable& table, std::initializer_list<Column> columns, const char* openText, const char* closeText)
{
    // Opening the header has its own message; a column that cannot be added and a header that
    // cannot be closed share closeText. On failure the table is left as it is and the caller must
    // give up on it.
    if (!table.OpenHeader(18)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "%s", openText);
        return 0;
    }
    for (const Column& c : columns) {
        if (!table.AddColumn(c.width, c.caption)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "%s", closeText);
            return 0;
        }
    }
    if (!table.CloseHeader()) {
        SCA_REPORT(SCA_LEVEL_ERROR, "%s", closeText);
        return 0;
    }
    return 1;
}

} // namespace

SCA_DupReportSummaryPdf::SCA_DupReportSummaryPdf(SPP_Config* config, SCA_DupConfigUser* user, SCA_ConfigObj* params,
                                                 SCA_Event* stopEvent)
    : SCA_DupSummaryFrame(config, user, params, stopEvent, "SCA_DupReportSummaryPdf")
{
}

// The header and footer texts are set before the document's own Init. A null title becomes an
// empty text, and without a configuration the product name comes from GetProductName and the
// footer's right side stays empty.
int SCA_DupReportSummaryPdf::Init(const char* title, SCA_ULONG chartFlags, SCA_ULONG historyDays)
{
    SetChartOptions(chartFlags, historyDays);
    char date[SCA_NAME_SIZE];
    SCA_GetDateStringEx(date, sizeof(date), "-");
    m_document.SetHeaderLeft(title ? title : "");
    m_document.SetHeaderRight(date);
    m_document.SetFooterLeft(m_config ? m_config->GetProductName() : GetProductName());
    m_document.SetFooterRight(m_config ? m_config->GetProductPageUrl() : "");
    // The user's settings are optional: without them both font names are passed as empty strings.
    SPP_ConfigUser* user = GetUserConfig();
    if (!m_document.Init(0, title ? title : "", m_config ? m_config->GetProductName() : GetProductName(), kKeywords,
                         user ? user->GetDefaultFont() : "", user ? user->GetCaptionFont() : "")) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportSummaryPdf::Init: Cannot init PDF document.");
        return 0;
    }
    return 1;
}

// A null path is refused before the document is touched and appears as an empty name in the
// message.
int SCA_DupReportSummaryPdf::SaveReport(const char* path)
{
    if (!path || !m_document.Save(path)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportSummaryPdf::SaveReport: Cannot save PDF document - %s",
                   path ? path : "");
        return 0;
    }
    return 1;
}

// Adds a page first, so that each summary, and with it each report's section, starts at the top of
// a page. The hosts and reports tables add no page of their own and continue after what is already
// there.
int SCA_DupReportSummaryPdf::AddSummary(const char* title, SCA_ConfigObj* fields)
{
    if (!m_document.AddPage()) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportSummaryPdf::AddSummary: Cannot add PDF document page.");
        return 0;
    }
    SCA_PdfTable table(&m_document, title ? title : "", 1);
    if (!OpenTable(table, {{140, "Property"}, {160, "Value"}},
                   "SCA_DupReportSummaryPdf::AddSummary: Cannot open PDF table header.",
                   "SCA_DupReportSummaryPdf::AddSummary: Cannot close PDF table header."))
        return 0;
    // An empty field list still gives a table with its header. A field without a value gets an
    // empty cell, so that the row keeps both its columns.
    for (SCA_Field* f = fields->GetHead(); f; f = f->GetNext()) {
        if (!table.OpenRow()) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportSummaryPdf::AddSummary: Cannot open PDF table row.");
            return 0;
        }
        if (!table.AddDataText(f->GetName()) || !table.AddDataText(f->GetValue() ? f->GetValue() : "") ||
            !table.CloseRow()) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportSummaryPdf::AddSummary: Cannot close PDF table row.");
            return 0;
        }
    }
    if (!table.Close()) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportSummaryPdf::AddSummary: Cannot close PDF table.");
        return 0;
    }
    return 1;
}

// Writes one row per host, then a pie chart that compares the hosts. The table is closed before
// the chart is created because both draw into the same document.
int SCA_DupReportSummaryPdf::AddHosts(const char* title, SCA_DupStats* stats)
{
    SCA_PdfTable table(&m_document, title, 1);
    if (!OpenTable(table,
                   {{0, "Host Name"},
                    {130, "Last Report"},
                    {60, "Reports"},
                    {80, "Duplicates"},
                    {80, "Disk Space"},
                    {80, "Disk Space (%)"}},
                   "SCA_DupReportSummaryPdf::AddReportIndex: Cannot open hosts table header.",
                   "SCA_DupReportSummaryPdf::AddReportIndex: Cannot close hosts table header."))
        return 0;
    for (auto& item : *stats->GetHostList()) {
        SCA_DupStatsHost* h = item.element;
        if (!table.OpenRow()) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupHostsummary::AddReportIndex: Cannot open hosts table row.");
            return 0;
        }
        // The cells follow the column order given above. The last one is drawn as a progress bar
        // from the host's share of the duplicate space of all hosts.
        if (!table.AddDataText(NameOf(h->GetHostName()).c_str()) || !table.AddDataText(LastReportText(h).c_str()) ||
            !table.AddDataString("%lu", static_cast<unsigned long>(h->GetReportCount())) ||
            !table.AddDataText(SCA_SummaryCount(h->GetDupFiles64()).c_str()) ||
            !table.AddDataText(SCA_SummarySize(h->GetDupSpace()).c_str()) ||
            !table.AddDataProgress(68, Share(h->GetDupSpace(), stats->GetDupSpace())) || !table.CloseRow()) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupHostsummary::AddReportIndex: Cannot close Hosts table row.");
            return 0;
        }
    }
    if (!table.Close()) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportSummaryPdf::AddReportIndex: Cannot close hosts table.");
        return 0;
    }
    // With a single host the pie would be one full slice that says nothing, so it is drawn from
    // two hosts on.
    if (stats->GetHostCount() > 1) {
        SCA_PdfPieChart pie(&m_document, "Duplicate Disk Space Per Server", 3, 0, 0);
        for (auto& item : *stats->GetHostList()) {
            SCA_DupStatsHost* h = item.element;
            if (h->GetTotalSpace() &&
                !pie.AddValue(NameOf(h->GetHostName()).c_str(), static_cast<double>(h->GetDupSpace()), 0))
                return 0;
        }
        if (!pie.Close()) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportSummaryPdf::AddReportIndex: Cannot close hosts chart.");
            return 0;
        }
    }
    return 1;
}

// The caption is fixed here and the title passed in is not used. Each entry of the list gives one
// row, and an empty list leaves a table with only its header.
int SCA_DupReportSummaryPdf::AddReports(const char*, SCA_ReportInfoList* list)
{
    SCA_PdfTable table(&m_document, "Duplicate Files Search Reports", 1);
    if (!OpenTable(table,
                   {{70, "Date"},
                    {60, "Time"},
                    {0, "Command Name"},
                    {80, "Host Name"},
                    {80, "Duplicates"},
                    {80, "Disk Space"}},
                   "SCA_DupReportSummaryPdf::AddReportIndex: Cannot open reports table header.",
                   "SCA_DupReportSummaryPdf::AddReportIndex: Cannot close reports table header."))
        return 0;
    for (auto& item : *list) {
        SCA_DupReportInfo* e = item.element;
        if (!table.OpenRow()) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportSummaryPdf::AddReportIndex: Cannot open reports table row.");
            return 0;
        }
        if (!table.AddDataText(e->GetDate()) || !table.AddDataText(e->GetTime()) ||
            !table.AddDataText(ListedCommandName(e, 34).c_str()) ||
            !table.AddDataText(NameOf(e->GetHostName()).c_str()) ||
            !table.AddDataText(SCA_SummaryCount(e->GetDupFiles()).c_str()) ||
            !table.AddDataText(SCA_SummarySize(e->GetDiskSpace()).c_str()) || !table.CloseRow()) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportSummaryPdf::AddReportIndex: Cannot close reports table row.");
            return 0;
        }
    }
    if (!table.Close()) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportSummaryPdf::AddReportIndex: Cannot close reports table.");
        return 0;
    }
    return 1;
}

// A report without duplicate sets is no error: nothing is drawn and the result is 1, so that the
// summary goes on with the next part.
int SCA_DupReportSummaryPdf::AddDupSetList(SCA_DupReport* report, SCA_ULONG count)
{
    const std::vector<SetRow> rows = TopSets(report, count);
    if (rows.empty())
        return 1;
    // The caption takes the number of rows found, not the number asked for: with a count of 25 and
    // only 7 sets it speaks of 7.
    const std::string caption = SetCaption(static_cast<SCA_ULONG>(rows.size()), report);
    SCA_PdfTable table(&m_document, caption.c_str(), 1);
    if (!OpenTable(table, {{0, "Original File"}, {80, "Duplicates"}, {80, "Disk Space"}, {80, "Disk Space (%)"}},
                   "SCA_DupReportSummaryPdf::AddDupSetList: Cannot open PDF table header.",
                   "SCA_DupReportSummaryPdf::AddDupSetList: Cannot close PDF table header."))
        return 0;
    for (const SetRow& s : rows) {
        if (!table.OpenRow()) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportSummaryPdf::AddDupSetList: Cannot open PDF table row.");
            return 0;
        }
        // The path is user data and goes through SCA_ShownName and AddDataText; AddDataString,
        // which takes a format, is used only for the number.
        if (!table.AddDataText(SCA_ShownName(s.path).c_str()) ||
            !table.AddDataString("%lu", static_cast<unsigned long>(s.files)) ||
            !table.AddDataText(SCA_SummarySize(s.space).c_str()) || !table.AddDataProgress(68, s.share) ||
            !table.CloseRow()) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportSummaryPdf::AddDupSetList: Cannot close PDF table row.");
            return 0;
        }
    }
    if (!table.Close()) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportSummaryPdf::AddDupSetList: Cannot close PDF table.");
        return 0;
    }
    return 1;
}

// Returns 1 without a chart when there are no values, so an empty category table does not stop the
// summary.
int SCA_DupReportSummaryPdf::AddPieChart(const char* title, SCA_ULONG kind, SCA_SummaryValueList* values)
{
    if (!values->Count())
        return 1;
    // The chart gets every category; the chart folds what its legend cannot hold.
    SCA_PdfPieChart pie(&m_document, title, kind, 0, 0);
    // Categories with a value of 0 are left out, as they would add a slice without a size. A value
    // the chart refuses ends the method before the chart is closed.
    for (auto& item : *values)
        if (item.element &&
            !pie.AddValue(NameOf(item.name ? item.name : "").c_str(), static_cast<double>(item.element), 0))
            return 0;
    return pie.Close();
}

// Turns the values into a history list, puts the total, average, minimum, maximum and period into
// the legend, then adds the points in the list's order.
int SCA_DupReportSummaryPdf::AddLineChart(const char* title, SCA_ULONG kind, SCA_ULONG days,
                                          SCA_SummaryValueList* values)
{
    // One point makes no line. Too few values at this stage is a normal case and returns 1, while
    // a history that comes out with fewer than two points afterwards counts as a failure.
    if (values->Count() < 2)
        return 1;
    SCA_SummaryHistoryList history;
    double minimum = 0, maximum = 0, average = 0, total = 0;
    if (!BuildHistoryList(kind, values, &history, &minimum, &maximum, &average, &total) || history.Count() < 2)
        return 0;
    char totalText[64], minText[64], maxText[64], avgText[64];
    FormatHistoryValue(kind, total, totalText, sizeof(totalText));
    FormatHistoryValue(kind, minimum, minText, sizeof(minText));
    FormatHistoryValue(kind, maximum, maxText, sizeof(maxText));
    FormatHistoryValue(kind, average, avgText, sizeof(avgText));

    SCA_PdfLineChart chart(&m_document, title, 100);
    chart.SetLegendWidth(140);
    // Leaves a margin of 10 below and above the curve without going under zero: values from 25 to
    // 90 give an axis from 15 to 100, and a minimum of 4 gives an axis that starts at 0.
    chart.SetMinValue(minimum > 10 ? minimum - 10 : 0);
    chart.SetMaxValue(maximum + 10);
    chart.SetYLabelsSuffix(kind == 1 ? " Files" : (kind == 3 ? " MB" : ""));
    chart.AddLegendField("Total:", totalText);
    chart.AddLegendField("Average:", avgText);
    chart.AddLegendField("Minimum:", minText);
    chart.AddLegendField("Maximum:", maxText);
    const SCA_UINT64 now = SCA_GetAbsTime();
    // A day is 86400 seconds of 10,000,000 units each, which gives 864000000000. The days are
    // widened to 64 bits before the multiplication, because the product of even one day does not
    // fit in 32 bits.
    const SCA_UINT64 span = static_cast<SCA_UINT64>(days) * 864000000000ull;
    // The times are unsigned, so a span longer than the time itself would wrap to a huge value; it
    // is held at 0 instead.
    const SCA_UINT64 from = now > span ? now - span : 0;
    for (const auto& [label, when] : {std::pair<const char*, SCA_UINT64>{"From:", now}, {"To:", from}}) {
        tagSCA_DATE date{};
        tagSCA_TIME time{};
        char dateText[SCA_NAME_SIZE] = "", timeText[SCA_NAME_SIZE] = "";
        // A time that cannot be converted leaves both texts empty; the legend lines are added all
        // the same, so the legend keeps its layout.
        if (SCA_ConvertAbsTime(when, &date, &time)) {
            SCA_FormatDateString(&date, 0, "-", dateText, sizeof(dateText));
            SCA_FormatTimeString(&time, timeText, sizeof(timeText));
        }
        chart.AddLegendField(label, dateText);
        chart.AddLegendField("Time:", timeText);
    }
    for (auto& item : history)
        if (!chart.AddValue(item.element, item.name ? item.name : ""))
            return 0;
    return chart.Close();
}
