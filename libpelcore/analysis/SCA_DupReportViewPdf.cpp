// The analyses of a view as PDF documents: hosts and users (a table of the
// category list and two pies), and the history of one chart (two line
// charts). Every document follows the view's current selections; a failed
// document writes no file.
#include "SCA_DupReportView.h"

#include "SCA_CatList.h"
#include "SCA_Format.h"
#include "SCA_PdfDocument.h"
#include "SCA_PdfLineChart.h"
#include "SCA_PdfPieChart.h"
#include "SCA_PdfTable.h"
#include "SCA_Report.h"
#include "SCA_Text.h"
#include "SCA_TimeFormat.h"
#include "SCA_Token.h"
#include "SPP_Config.h"
#include "SPP_ConfigUser.h"

#include <cctype>
#include <cstdio>

namespace {

// Every analysis document gets the same keywords, since InitDocument is the one place that passes
// them on.
const char kKeywords[] = "Duplicate Files, Duplicate Files Finder, Duplicate Files Cleaner";

// The texts that tell the hosts and the users documents apart.
struct CategoryDocument {
    // Prefix of the error messages, so a failure in the shared table and pie code still names the
    // public method that was called.
    const char* operation; // "SCA_DupReportView::SaveHostsReport"
    // Completes the table error messages, as in "Cannot open hosts table row."
    const char* noun; // "hosts"
    const char* name; // header left and table title
    const char* title; // document title
    const char* column; // first column
    const char* spacePie;
    const char* filesPie;
};

const CategoryDocument kHostsDocument = {
    "SCA_DupReportView::SaveHostsReport", "hosts",     "Hosts Analysis Report",
    "Duplicate Files Per Host",           "Host Name", "Duplicate Disk Space Per Host",
    "Duplicate Files Per Host",
};
const CategoryDocument kUsersDocument = {
    "SCA_DupReportView::SaveUsersReport", "users",     "Users Analysis Report",
    "Duplicate Files Per User",           "User Name", "Duplicate Disk Space Per User",
    "Duplicate Files Per User",
};

// The table of the categories; 1 when written (or when there is nothing to
// write).
int AddCategoryTable(SCA_PdfDocument* document, SCA_CatList* list, const CategoryDocument& d)
{
    // Each step returns at its first failure with a message of its own; the 0 makes
    // SaveCategoryReport leave before it saves.
    SCA_PdfTable table(document, d.name, 1);
    if (!table.OpenHeader(18)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "%s: Cannot open %s table header.", d.operation, d.noun);
        return 0;
    }
    // The order of these three columns is the order in which each row below adds its cells: name,
    // file count, disk space. A column added or moved here needs the same change there.
    table.AddColumn(0, d.column);
    table.AddColumn(100, "Duplicates");
    table.AddColumn(100, "Disk Space");
    if (!table.CloseHeader()) {
        SCA_REPORT(SCA_LEVEL_ERROR, "%s: Cannot close %s table header.", d.operation, d.noun);
        return 0;
    }
    char count[64], size[64];
    for (auto& item : *list) {
        if (!table.OpenRow()) {
            SCA_REPORT(SCA_LEVEL_ERROR, "%s: Cannot open %s table row.", d.operation, d.noun);
            return 0;
        }
        SCA_FormatCount(item.element->files, count, sizeof(count));
        SCA_FormatSize(item.element->space, size, sizeof(size));
        table.AddDataText(item.element->name);
        table.AddDataText(count);
        table.AddDataText(size);
        if (!table.CloseRow()) {
            SCA_REPORT(SCA_LEVEL_ERROR, "%s: Cannot close %s table row.", d.operation, d.noun);
            return 0;
        }
    }
    if (!table.Close()) {
        SCA_REPORT(SCA_LEVEL_ERROR, "%s: Cannot close %s table.", d.operation, d.noun);
        return 0;
    }
    return 1;
}

// A pie of the non-zero values. 1 or 0.
int AddPie(SCA_PdfDocument* document, const char* title, SCA_ULONG valueKind, SCA_List<SCA_UINT64>* values,
           const char* operation)
{
    // Zero values are skipped before AddValue is reached, so hosts or users without duplicates get
    // no slice: values 5, 0 and 3 add two slices. When every value is zero the pie is still
    // closed, with no slice added.
    SCA_PdfPieChart pie(document, title, valueKind, 0, 0);
    for (auto& item : *values)
        if (item.element && !pie.AddValue(item.name, static_cast<double>(item.element), 0))
            return 0;
    if (!pie.Close()) {
        SCA_REPORT(SCA_LEVEL_ERROR, "%s: Cannot close PDF chart", operation);
        return 0;
    }
    return 1;
}

} // namespace

// Shared start of the category and history documents. The header and footer texts are set before
// Init, and the caller adds content only after this returned 1. Both config and user may be null:
// without a config the product name and vendor text are empty, without a user both font names are.
// The category documents pass mode 0, the history document mode 1.
int SCA_DupReportView::InitDocument(SCA_PdfDocument* document, SPP_Config* config, SPP_ConfigUser* user, SCA_ULONG mode,
                                    const char* name, const char* title, const char* operation)
{
    char date[SCA_NAME_SIZE];
    SCA_GetDateStringEx(date, sizeof(date), "-");
    const char* product = config ? config->GetProductName() : "";
    document->SetHeaderLeft(name);
    document->SetHeaderRight(date);
    document->SetFooterLeft(product);
    document->SetFooterRight(config ? config->GetReportVendorInfo() : "");
    if (!document->Init(mode, title, product, kKeywords, user ? user->GetDefaultFont() : "",
                        user ? user->GetCaptionFont() : "")) {
        SCA_REPORT(SCA_LEVEL_ERROR, "%s: Cannot init PDF document.", operation);
        return 0;
    }
    return 1;
}

int SCA_DupReportView::SaveHostsReport(SPP_Config* config, SPP_ConfigUser* user, const char* fileName)
{
    return SaveCategoryReport(config, user, fileName, SCA_DUP_ANALYSIS_HOSTS);
}

int SCA_DupReportView::SaveUsersReport(SPP_Config* config, SPP_ConfigUser* user, const char* fileName)
{
    return SaveCategoryReport(config, user, fileName, SCA_DUP_ANALYSIS_USERS);
}

// The table and the pies are computed separately, the table from the category list and the pies
// from the chart data, each from the view's current selection. The selection must therefore stay
// the same for the whole call, or the two would show different sums.
int SCA_DupReportView::SaveCategoryReport(SPP_Config* config, SPP_ConfigUser* user, const char* fileName,
                                          SCA_ULONG type)
{
    // Any type other than users produces the hosts document.
    const bool users = type == SCA_DUP_ANALYSIS_USERS;
    const CategoryDocument& d = users ? kUsersDocument : kHostsDocument;
    SCA_PdfDocument document;
    if (!InitDocument(&document, config, user, 0, d.name, d.title, d.operation))
        return 0;
    SCA_CatList list;
    int built = users ? BuildUserList(&list) : BuildHostList(&list);
    // An empty list gets no table, not even a header, and the document goes on with its pies. Only
    // a table that was begun and failed ends the document here.
    if (built && list.Count() && !AddCategoryTable(&document, &list, d))
        return 0;
    SCA_List<SCA_UINT64> values;
    SCA_UINT64 total = 0;
    // The three arrays are read with the same index: place 0 is disk space, drawn as sizes under
    // the space title, and place 1 is files, drawn as counts under the files title. Reordering one
    // alone would put a title or unit on the wrong figures.
    const SCA_ULONG kinds[2] = {SCA_DUP_CHART_SPACE, SCA_DUP_CHART_FILES};
    const SCA_ULONG valueKinds[2] = {SCA_PdfPieChart::KIND_SIZE, SCA_PdfPieChart::KIND_COUNT};
    const char* titles[2] = {d.spacePie, d.filesPie};
    for (int pie = 0; pie < 2; ++pie) {
        if (users)
            BuildChartDataUsers(kinds[pie], &values, &total);
        else
            BuildChartDataHosts(kinds[pie], &values, &total);
        if (!AddPie(&document, titles[pie], valueKinds[pie], &values, d.operation))
            return 0;
    }
    // Saving comes last, so each earlier return of 0 leaves before a file is written.
    if (!document.Save(fileName)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "%s: Cannot save PDF document - %s", d.operation, fileName ? fileName : "");
        return 0;
    }
    return 1;
}

int SCA_DupReportView::SaveHistoryReport(SPP_Config* config, SPP_ConfigUser* user, SCA_ULONG chartId,
                                         const char* fileName)
{
    const char* operation = "SCA_DupReportView::SaveHistoryReport";
    SCA_PdfDocument document;
    if (!InitDocument(&document, config, user, 1, "History Analysis Report", "Duplicate Files History", operation))
        return 0;
    // Both charts, and the left-out table below, resolve chartId through FindHistoryChart, so when
    // that chart is not selected all of them fall back to the same first selected one.
    if (!AddHistoryLineChart(chartId, SCA_DUP_CHART_SPACE, " MB", &document) ||
        !AddHistoryLineChart(chartId, SCA_DUP_CHART_FILES, " Files", &document))
        return 0;
    // Newer searches of the input that the charts leave out are named under
    // them, so the document is not read as the input's latest state.
    const std::vector<LeftOutKind> leftOut = HistoryLeftOut(FindHistoryChart(chartId));
    // HistoryLeftOut has already dropped the kinds with a count of zero, so a non-empty result
    // means at least one row and no row shows 0.
    if (!leftOut.empty()) {
        SCA_PdfTable table(&document, "Newer Reports Left Out of the History", 1);
        if (!table.OpenHeader(18) || !table.AddColumn(0, "Search") || !table.AddColumn(80, "Reports") ||
            !table.CloseHeader()) {
            SCA_REPORT(SCA_LEVEL_ERROR, "%s: Cannot close left out reports table header.", operation);
            return 0;
        }
        for (const LeftOutKind& k : leftOut) {
            // The reason is a string literal written for the middle of a sentence, so a copy gets
            // the capital letter: "failed" becomes "Failed". The cast to unsigned char is needed
            // because toupper is undefined for negative char values.
            std::string why = k.why;
            why[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(why[0])));
            if (!table.OpenRow() || !table.AddDataText(why.c_str()) || !table.AddDataString(SCA_FMT_UL, k.count) ||
                !table.CloseRow()) {
                SCA_REPORT(SCA_LEVEL_ERROR, "%s: Cannot close left out reports table row.", operation);
                return 0;
            }
        }
        if (!table.Close()) {
            SCA_REPORT(SCA_LEVEL_ERROR, "%s: Cannot close left out reports table.", operation);
            return 0;
        }
    }
    if (!document.Save(fileName)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "%s: Cannot save PDF document - %s", operation, fileName ? fileName : "");
        return 0;
    }
    return 1;
}

// The suffix must suit the kind, because BuildChartDataHistory returns megabytes for kind 0 and
// file counts for the others. It brings its own leading space, as the number is printed directly
// before it.
int SCA_DupReportView::AddHistoryLineChart(SCA_ULONG chartId, SCA_ULONG kind, const char* suffix,
                                           SCA_PdfDocument* document)
{
    SCA_List<double> points;
    double minimum = 0, maximum = 0, average = 0;
    char title[SCA_NAME_SIZE];
    if (!BuildChartDataHistory(chartId, kind, &points, &minimum, &maximum, &average, title, sizeof(title))) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportView::AddHistoryLineChart: Cannot build chart data.");
        return 1;
    }
    SCA_PdfLineChart chart(document, title, 90);
    chart.SetLegendWidth(140);
    chart.SetYLabelsSuffix(suffix);
    // The axis reaches 10 units beyond the values on both sides but never below zero: values from
    // 4 to 40 give 0 to 50. A flat history of 30 still gets a range, 20 to 40.
    chart.SetMinValue(minimum - 10 < 0 ? 0 : minimum - 10);
    chart.SetMaxValue(maximum + 10);

    char text[SCA_NAME_SIZE];
    // The legend shows whole numbers, so an average of 2.75 files reads "3 Files" and a minimum of
    // 0.3 MB reads "0 MB".
    SCA_StrPrintf(text, sizeof(text), "%.0f%s", minimum, suffix);
    chart.AddLegendField("Minimum:", text);
    SCA_StrPrintf(text, sizeof(text), "%.0f%s", maximum, suffix);
    chart.AddLegendField("Maximum:", text);
    SCA_StrPrintf(text, sizeof(text), "%.0f%s", average, suffix);
    chart.AddLegendField("Average:", text);

    // A point's name is "<date> <time>": the first point gives the start,
    // the last the end of the history.
    const char* ends[2][2] = {{"From:", "Date:"}, {"To:", "Date:"}};
    // These pointers refer to names held by the items of points, so the list must stay unchanged
    // until the legend is filled. An empty list leaves both null and adds no From or To fields.
    const char* names[2] = {points.GetHead() ? points.GetHead()->name : nullptr,
                            points.GetTail() ? points.GetTail()->name : nullptr};
    for (int end = 0; end < 2; ++end) {
        if (!names[end])
            continue;
        char date[SCA_NAME_SIZE], time[SCA_NAME_SIZE];
        SCA_ULONG pos = 0;
        // The position carries over from the first call to the second, which is how the date and
        // then the time are read from one name. The legend shows them the other way round, and an
        // end that lacks either part gets neither field.
        if (SCA_GetToken1(names[end], &pos, date, sizeof(date)) &&
            SCA_GetToken1(names[end], &pos, time, sizeof(time))) {
            chart.AddLegendField(ends[end][0], time);
            chart.AddLegendField(ends[end][1], date);
        }
    }

    // Points are added in list order, the order the From and To fields rely on, each labelled with
    // its date and time. A value that cannot be added returns 0, which keeps SaveHistoryReport
    // from saving.
    for (auto& item : points)
        if (!chart.AddValue(item.element, item.name))
            return 0;
    return chart.Close() ? 1 : 0;
}
