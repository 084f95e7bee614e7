/*
 * Builds the summary workbook through an XLSX library: tables are written cell by cell at a
 * running row, and pie charts refer to the cells just written. Init has to succeed first, since it
 * creates the workbook, the shared cell formats and the summary sheet; AddReportIndex and
 * AddReport then fill sheets, and Close ends the run. The table methods take no sheet argument but
 * write to m_sheet at m_row, so whoever calls them must have selected the sheet. AddReport selects
 * a new one through AddWorksheet, while AddReportIndex switches back to the summary sheet and
 * keeps its row apart in m_summaryRow.
 */
#include "SCA_DupReportSummaryExcel.h"

#include "SCA_ConfigObj.h"
#include "SCA_DupExporterLine.h"
#include "SCA_DupReport.h"
#include "SCA_DupReportInfo.h"
#include "SCA_DupStats.h"
#include "SCA_Escape.h"
#include "SCA_Report.h"
#include "SCA_Text.h"
#include "SCA_TimeFormat.h"
#include "SCA_Utf8.h"
#include "SPP_Config.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char kSummary[] = "Summary";
// The format's longest sheet name.
constexpr std::size_t kMaxSheetName = 31;
// Leaves five characters for a suffix: behind a full base of 26, "_1" to "_9999" still fit into
// 31.
constexpr std::size_t kSheetBase = 26;

// Folds ASCII letters only, which is enough because BuildWorksheetName lets no other letters into
// a name. Lookup and insert must both use it, or "Backup" and "backup" would pass as two names
// although a workbook treats them as the same.
std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace

SCA_DupReportSummaryExcel::SCA_DupReportSummaryExcel(SPP_Config* config, SCA_DupConfigUser* user, SCA_ConfigObj* params,
                                                     SCA_Event* stopEvent)
    : SCA_DupSummaryFrame(config, user, params, stopEvent, "SCA_DupReportSummaryExcel")
{
    // Reserved before any report is added, so a command called "summary" gets "summary_1" and does
    // not clash with the first sheet.
    m_sheetNames.insert(Lower(kSummary));
}

// Cleans the name first, then searches for a free variant and registers it. Each call uses up a
// name, so asking twice for the same command gives two different results.
int SCA_DupReportSummaryExcel::BuildWorksheetName(const char* commandName, char* name, SCA_ULONG size)
{
    std::string base;
    std::string_view text(commandName ? commandName : "");
    std::size_t chars = 0;
    // Counts decoded characters, not bytes: a two-byte letter becomes one '_', so "Büro 1" gives
    // "B_ro 1". The base is plain ASCII afterwards, which is why it can be cut at any byte further
    // down.
    for (std::size_t pos = 0; pos < text.size() && chars < kSheetBase; ++chars) {
        char32_t cp = 0;
        bool valid = false;
        std::size_t n = SCA_Utf8Decode(text.substr(pos), &cp, &valid);
        const bool keep = (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z') || (cp >= '0' && cp <= '9') ||
                          cp == ' ' || cp == '-' || cp == '_';
        base.push_back(keep ? static_cast<char>(cp) : '_');
        // Moves on by at least one byte even if the decoder reports none, otherwise the loop would
        // not end.
        pos += n ? n : 1;
    }
    if (base.empty())
        base = "Report";
    std::string candidate = base;
    // Every try starts again from base, so suffixes do not pile up: three reports of "Backup" give
    // "Backup", "Backup_1" and "Backup_2".
    for (unsigned long n = 1; m_sheetNames.count(Lower(candidate)); ++n) {
        char suffix[24];
        std::snprintf(suffix, sizeof(suffix), "_%lu", n);
        // With "_10000" (six characters) room is 25, so a full base of 26 loses its last
        // character; shorter suffixes leave it whole.
        const std::size_t room = kMaxSheetName - std::strlen(suffix);
        candidate = base.substr(0, room) + suffix;
    }
    m_sheetNames.insert(Lower(candidate));
    // The buffer needs 32 bytes for the longest name and its end mark. A shorter one would cut the
    // copy, and the cut name would not be the one registered.
    SCA_StrnCpy(name, candidate.c_str(), size);
    return 1;
}

void SCA_DupReportSummaryExcel::Text(lxw_row_t row, lxw_col_t col, const std::string& text, Format format)
{
    SCA_XlsWorkbook::WriteString(m_sheet, row, col, text.c_str(), m_formats[format]);
}

// Starts in column 1: column 0 is left empty on all sheets as a narrow margin.
void SCA_DupReportSummaryExcel::Headers(lxw_row_t row, std::initializer_list<const char*> captions)
{
    lxw_col_t col = 1;
    for (const char* c : captions)
        Text(row, col++, c, HEADER);
}

int SCA_DupReportSummaryExcel::Init(const char* path, const char* title, SCA_ULONG chartFlags, SCA_ULONG historyDays)
{
    SetChartOptions(chartFlags, historyDays);
    m_workbook = m_file.Create(path,
                               {title, m_config ? m_config->GetProductName() : GetProductName(), "Duplicate Files",
                                "Duplicate Files, Duplicate Disk Space, Disk Space Analysis"},
                               "SCA_DupReportSummaryExcel::DoExport: cannot create Excel workbook file");
    // m_workbook stays null here, and that is what makes the later AddReportIndex, AddReport and
    // Close calls answer 0.
    if (!m_workbook)
        return 0;
    m_path = path;
    // The formats must exist before the first AddWorksheet, which already writes two cells in the
    // TOP format.
    InitFormats(m_workbook);
    if (!AddWorksheet(title, kSummary, &m_summarySheet, &m_summaryRow))
        return 0;
    worksheet_set_column(m_summarySheet, 0, 0, 3, nullptr);
    worksheet_set_column(m_summarySheet, 1, 1, 40, nullptr);
    worksheet_set_column(m_summarySheet, 2, 2, 30, nullptr);
    worksheet_set_column(m_summarySheet, 3, 6, 20, nullptr);
    return 1;
}

// Formats belong to the workbook they were added to, so a caller with another workbook needs its
// own set. The array is indexed by Format and filled in that order.
void SCA_DupReportSummaryExcel::MakeFormats(lxw_workbook* workbook, lxw_format* formats[FORMAT_COUNT])
{
    for (int i = 0; i < FORMAT_COUNT; ++i)
        formats[i] = workbook_add_format(workbook);
    format_set_font_color(formats[TOP], 0x404040);
    format_set_bold(formats[CAPTION]);
    format_set_font_color(formats[CAPTION], 0x204060);
    format_set_font_size(formats[CAPTION], 12);
    format_set_underline(formats[CAPTION], LXW_UNDERLINE_SINGLE);
    format_set_bold(formats[HEADER]);
    format_set_bg_color(formats[HEADER], 0xE0E0E0);
    format_set_border(formats[HEADER], LXW_BORDER_THIN);
    // Body cells have side borders only; the _LAST variants add the bottom line. A table therefore
    // looks closed only if its final row uses the _LAST format.
    for (Format c : {TEXT, TEXT_LAST, NUMBER, NUMBER_LAST, DECIMAL, DECIMAL_LAST}) {
        format_set_align(formats[c], LXW_ALIGN_LEFT);
        format_set_left(formats[c], LXW_BORDER_THIN);
        format_set_right(formats[c], LXW_BORDER_THIN);
    }
    for (Format c : {TEXT_LAST, NUMBER_LAST, DECIMAL_LAST})
        format_set_bottom(formats[c], LXW_BORDER_THIN);
    for (Format c : {NUMBER, NUMBER_LAST})
        format_set_num_format(formats[c], "#,##0");
    for (Format c : {DECIMAL, DECIMAL_LAST})
        format_set_num_format(formats[c], "0.00");
}

void SCA_DupReportSummaryExcel::InsertPieChart(lxw_workbook* workbook, lxw_worksheet* sheet, const char* sheetName,
                                               const char* title, lxw_row_t first, lxw_row_t last, lxw_col_t valueCol,
                                               lxw_row_t row, double xScale, double yScale)
{
    // A chart that cannot be made is left out silently; the table it would show is already on the
    // sheet.
    lxw_chart* chart = workbook_add_chart(workbook, LXW_CHART_PIE);
    if (!chart)
        return;
    const std::string clean = SCA_XlsWorkbook::CellText(title);
    chart_title_set_name(chart, clean.c_str());
    lxw_chart_series* series = chart_add_series(chart, nullptr, nullptr);
    // Rows and columns count from 0 and both ends are included. The values must be real number
    // cells, which is why the callers write the share column as numbers and not as formatted text.
    chart_series_set_categories(series, sheetName, first, 1, last, 1);
    chart_series_set_values(series, sheetName, first, valueCol, last, valueCol);
    chart_series_set_name(series, clean.c_str());
    chart_set_style(chart, 10);
    lxw_chart_options options = {};
    options.x_scale = xScale;
    options.y_scale = yScale;
    worksheet_insert_chart_opt(sheet, row, 1, chart, &options);
}

int SCA_DupReportSummaryExcel::InitFormats(lxw_workbook* workbook)
{
    MakeFormats(workbook, m_formats);
    return 1;
}

int SCA_DupReportSummaryExcel::AddWorksheet(const char* title, const char* sheetName, lxw_worksheet** sheet,
                                            lxw_row_t* row)
{
    *sheet = workbook_add_worksheet(m_workbook, sheetName);
    if (!*sheet) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportSummaryExcel::AddWorksheet: cannot add worksheet - %s", sheetName);
        return 0;
    }
    // Has to happen before the Text calls below, which write to the current sheet. Row 0 takes the
    // date, title and generator line, row 1 stays blank, and the caller's content starts at row 2.
    m_sheet = *sheet;
    m_sheetName = sheetName;
    char date[SCA_NAME_SIZE];
    SCA_GetDateStringEx(date, sizeof(date), "-");
    Text(0, 1, std::string(date) + " - " + (title ? title : ""), TOP);
    Text(0, 3, SCA_SummaryPrintf("Generated By: %s v%s", GetProductName(), SCA_DOCUMENT_VERSION), TOP);
    *row = 2;
    return 1;
}

int SCA_DupReportSummaryExcel::AddReportIndex(SCA_ReportInfoList* list)
{
    if (!m_workbook)
        return 0;
    // An AddReport call may have left another sheet selected, so sheet, name and row are all set
    // back before the base class writes its pieces. The name matters too, because charts find
    // their cells by it.
    m_sheet = m_summarySheet;
    m_sheetName = kSummary;
    m_row = m_summaryRow;
    const int ok = SCA_DupSummaryFrame::AddReportIndex(list);
    m_summaryRow = m_row;
    return ok;
}

int SCA_DupReportSummaryExcel::AddReport(SCA_DupReport* report)
{
    if (!m_workbook || !report)
        return 0;
    const std::string title = SectionTitle(report);
    char name[64];
    BuildWorksheetName(report->GetCommandName(), name, sizeof(name));
    lxw_worksheet* sheet = nullptr;
    // Passing m_row itself restarts the running row at 2 for the new sheet; the summary sheet's
    // position is kept in m_summaryRow and is not disturbed.
    if (!AddWorksheet(title.c_str(), name, &sheet, &m_row))
        return 0;
    worksheet_set_column(sheet, 0, 0, 3, nullptr);
    worksheet_set_column(sheet, 1, 1, 40, nullptr);
    worksheet_set_column(sheet, 2, 4, 30, nullptr);
    AddSummary(title.c_str(), report->GetResults());
    AddDupSetList(report, 25);
    AddReportTables(report);
    return 1;
}

int SCA_DupReportSummaryExcel::Close()
{
    if (!m_workbook)
        return 0;
    // Cleared before closing, so that after a failure too, a second Close or a late AddReport
    // answers 0 and does not touch a closed workbook.
    m_workbook = nullptr;
    const lxw_error result = m_file.Close();
    if (result != LXW_NO_ERROR) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportSummaryExcel::DoExport: cannon close Excel workbook file (ERR:%lu)",
                   static_cast<unsigned long>(result));
        return 0;
    }
    return 1;
}

int SCA_DupReportSummaryExcel::AddSummary(const char* title, SCA_ConfigObj* fields)
{
    Text(m_row, 1, title ? title : "", CAPTION);
    Headers(m_row + 2, {"Status", "Value"});
    // The caption takes one row, the next stays blank and the headers take the third. The other
    // tables here use the same three-row step.
    m_row += 3;
    for (SCA_Field* f = fields->GetHead(); f; f = f->GetNext(), ++m_row) {
        const Format format = f->GetNext() ? TEXT : TEXT_LAST;
        Text(m_row, 1, f->GetName(), format);
        Text(m_row, 2, f->GetValue() ? f->GetValue() : "", format);
    }
    m_row += 1;
    return 1;
}

int SCA_DupReportSummaryExcel::AddHosts(const char* title, SCA_DupStats* stats)
{
    Text(m_row, 1, title, CAPTION);
    Headers(m_row + 2, {"Host Name", "Last Report", "Reports", "Duplicates", "Disk Space", "Disk Space (%)"});
    m_row += 3;
    const lxw_row_t first = m_row;
    for (auto* it = stats->GetHostList()->GetHead(); it; it = it->next, ++m_row) {
        SCA_DupStatsHost* h = it->element;
        const bool last = !it->next;
        const Format text = last ? TEXT_LAST : TEXT;
        Text(m_row, 1, NameOf(h->GetHostName()), text);
        Text(m_row, 2, LastReportText(h), text);
        Text(m_row, 3, SCA_SummaryPrintf("%lu", static_cast<unsigned long>(h->GetReportCount())), text);
        Text(m_row, 4, SCA_SummaryCount(h->GetDupFiles64()), text);
        Text(m_row, 5, SCA_SummarySize(h->GetDupSpace()), text);
        // Written as a number because the pie chart below reads column 6; the columns before it
        // are formatted text.
        worksheet_write_number(m_sheet, m_row, 6, Share(h->GetDupSpace(), stats->GetDupSpace()),
                               m_formats[last ? DECIMAL_LAST : DECIMAL]);
    }
    // Worked example for two hosts and m_row 10: caption in row 10, headers in 12, hosts in 13 and
    // 14, so lastRow is 14. The chart goes to row 16 and the next table starts at 37, below the
    // chart.
    const lxw_row_t lastRow = m_row ? m_row - 1 : 0;
    if (stats->GetHostCount() > 1) {
        InsertPieChart(m_workbook, m_sheet, m_sheetName.c_str(), title, first, lastRow, 6, lastRow + 2, 2.25, 1.4);
        m_row = lastRow + 23;
    } else {
        m_row = lastRow + 2;
    }
    return 1;
}

int SCA_DupReportSummaryExcel::AddReports(const char* title, SCA_ReportInfoList* list)
{
    lxw_row_t row = m_row;
    Text(row, 1, title, CAPTION);
    Headers(row + 2, {"Host Name", "Command Name", "Report Date", "Report Time", "Duplicates", "Disk Space"});
    row += 3;
    for (auto* it = list->GetHead(); it; it = it->next, ++row) {
        SCA_DupReportInfo* e = it->element;
        const Format text = it->next ? TEXT : TEXT_LAST;
        Text(row, 1, NameOf(e->GetHostName()), text);
        Text(row, 2, ListedCommandName(e, 0), text);
        Text(row, 3, e->GetDate(), text);
        Text(row, 4, e->GetTime(), text);
        Text(row, 5, SCA_SummaryCount(e->GetDupFiles()), text);
        Text(row, 6, SCA_SummarySize(e->GetDiskSpace()), text);
    }
    return 1;
}

int SCA_DupReportSummaryExcel::AddDupSetList(SCA_DupReport* report, SCA_ULONG count)
{
    const std::vector<SetRow> rows = TopSets(report, count);
    if (rows.empty())
        return 1;
    // "Top " appears only if sets were left out: 25 rows out of 300 sets give "Top 25 Duplicate
    // File Sets", 7 out of 7 give "7 Duplicate File Sets".
    Text(m_row, 1,
         SCA_SummaryPrintf("%s%ld Duplicate File Sets", rows.size() < report->GetDupSetCount() ? "Top " : "",
                           static_cast<long>(rows.size())),
         CAPTION);
    Headers(m_row + 2, {"Original File", "Duplicate Files", "File Size", "Disk Space"});
    m_row += 3;
    for (std::size_t i = 0; i < rows.size(); ++i, ++m_row) {
        const bool last = i + 1 == rows.size();
        lxw_format* number = m_formats[last ? NUMBER_LAST : NUMBER];
        Text(m_row, 1, SCA_ShownName(rows[i].path), last ? TEXT_LAST : TEXT);
        worksheet_write_number(m_sheet, m_row, 2, rows[i].files, number);
        // Cells hold doubles, so byte counts are exact up to 2^53.
        worksheet_write_number(m_sheet, m_row, 3, static_cast<double>(rows[i].fileSize), number);
        worksheet_write_number(m_sheet, m_row, 4, static_cast<double>(rows[i].space), number);
    }
    m_row += 1;
    return 1;
}

int SCA_DupReportSummaryExcel::AddPieChart(const char* title, SCA_ULONG kind, SCA_SummaryValueList* values)
{
    // Returns before anything is written, so a report without values gets no empty caption.
    if (!values->Count())
        return 1;
    const char* unit = kind == 3 ? "Disk Space" : "File Count";
    Text(m_row, 1, title, CAPTION);
    Text(m_row + 2, 1, "Category", HEADER);
    // Column 2 stays empty but is still formatted, here and in the rows, so that fill and borders
    // run through between category and value.
    Text(m_row + 2, 2, "", HEADER);
    Text(m_row + 2, 3, unit, HEADER);
    Text(m_row + 2, 4, SCA_SummaryPrintf("%s (%c)", unit, '%'), HEADER);
    m_row += 3;
    const lxw_row_t first = m_row;
    const std::vector<CategoryRow> rows = FoldCategories(values);
    for (std::size_t i = 0; i < rows.size(); ++i, ++m_row) {
        const CategoryRow& r = rows[i];
        // The folded rest row also closes the table. Its name is a finished label, so NameOf is
        // skipped for it.
        const bool last = i + 1 == rows.size() || r.others;
        const Format text = last ? TEXT_LAST : TEXT;
        Text(m_row, 1, r.others ? r.name : NameOf(r.name), text);
        Text(m_row, 2, "", text);
        Text(m_row, 3, kind == 3 ? SCA_SummarySize(r.value) : SCA_SummaryCount(r.value), text);
        worksheet_write_number(m_sheet, m_row, 4, r.share, m_formats[last ? DECIMAL_LAST : DECIMAL]);
    }
    if (rows.empty())
        return 1;
    const lxw_row_t lastRow = m_row - 1;
    // A pie of one category would show nothing. With rows 13 and 14 the chart goes to row 16 and
    // m_row moves to 33; its smaller scale needs less room than the hosts chart.
    if (rows.size() >= 2) {
        InsertPieChart(m_workbook, m_sheet, m_sheetName.c_str(), title, first, lastRow, 4, lastRow + 2, 1.937, 1.11);
        m_row = lastRow + 1 + 18;
    } else {
        m_row = lastRow + 1;
    }
    return 1;
}
