/*
 * Builds an Excel workbook from one duplicate report through libxlsxwriter. DoExport opens the
 * workbook, prepares the cell formats, runs ExportReport and then closes or discards the file. The
 * table writers share one cursor, m_row, which AddWorksheet resets for a new sheet and which then
 * moves only downwards, because rows must be written in increasing order. They ask RowsFit before
 * a block of rows; a full sheet cuts the table short yet counts as success, while a stop request
 * seen in the set or file loop returns 0 and drops the whole workbook.
 */
#include "SCA_DupExporterXls.h"

#include "SCA_ConfigObj.h"
#include "SCA_DupReport.h"
#include "SCA_DupReporter.h"
#include "SCA_Escape.h"
#include "SCA_Format.h"
#include "SCA_Report.h"
#include "SCA_Time.h"
#include "SCA_TimeFormat.h"
#include "SCA_XlsWorkbook.h"
#include "SPP_ConfigUser.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The pie chart refers to its cells by sheet name, so the worksheet and the chart series must use
// this same string.
constexpr const char kSummary[] = "Summary";

} // namespace

SCA_DupExporterXls::SCA_DupExporterXls(SCA_DupReporter* reporter)
    : SCA_DupExporterLine(reporter, "SCA_DupExporterXls"), m_lastRow(SCA_XlsWorkbook::LAST_ROW)
{
}

int SCA_DupExporterXls::DoExport(SCA_DupReport* report, const char* path)
{
    // The smaller of the reporter's maximum and the report's own count is the limit: a maximum of
    // 100 with 40 sets gives 40.
    const SCA_ULONG maxSet = m_reporter->GetMaxSet();
    const SCA_ULONG sets = report->GetDupSetCount();
    m_setLimit = maxSet < sets ? maxSet : sets;
    SCA_XlsWorkbook file;
    lxw_workbook* workbook = file.Create(
        path, {SCA_ShownName(report->GetReportTitle()).c_str(), GetProductName(), "Duplicate Files", "Duplicate Files"},
        "SCA_DupExporterXls::DoExport: cannot create Excel workbook file");
    if (!workbook)
        return 0;

    // The formats must exist before the first cell, since each write takes its format pointer from
    // m_formats. Any 0 from here, a stop request included, discards the file, so the target path
    // gets no half-filled workbook.
    if (!InitFormats(workbook) || !ExportReport(report, workbook)) {
        file.Discard();
        return 0;
    }
    // libxlsxwriter assembles the final file when the workbook is closed, so a write error can
    // first show up here, after all the cell calls have gone through.
    const lxw_error result = file.Close();
    if (result != LXW_NO_ERROR) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupExporterXls::DoExport: cannon close Excel workbook file (ERR:%lu) - %s",
                   static_cast<unsigned long>(result), path);
        return 0;
    }
    return 1;
}

// Creates one format per enum value and stores it at that index, so the array follows the order of
// Format. A _LAST format differs from its plain partner by the bottom border alone; a table draws
// its closing line by using these formats in its last row.
int SCA_DupExporterXls::InitFormats(lxw_workbook* workbook)
{
    for (lxw_format*& f : m_formats)
        f = workbook_add_format(workbook);
    format_set_font_color(m_formats[CAPTION], 0x404040);
    format_set_bold(m_formats[TITLE]);
    format_set_font_color(m_formats[TITLE], 0x204060);
    format_set_font_size(m_formats[TITLE], 12);
    format_set_underline(m_formats[TITLE], LXW_UNDERLINE_SINGLE);
    format_set_bold(m_formats[HEADER]);
    format_set_bg_color(m_formats[HEADER], 0xE0E0E0);
    format_set_border(m_formats[HEADER], LXW_BORDER_THIN);
    const Format cells[] = {TEXT, TEXT_LAST, NUMBER, NUMBER_LAST, PERCENT, PERCENT_LAST, DATE, DATE_LAST};
    for (Format c : cells) {
        format_set_align(m_formats[c], LXW_ALIGN_LEFT);
        format_set_left(m_formats[c], LXW_BORDER_THIN);
        format_set_right(m_formats[c], LXW_BORDER_THIN);
    }
    for (Format c : {TEXT_LAST, NUMBER_LAST, PERCENT_LAST, DATE_LAST})
        format_set_bottom(m_formats[c], LXW_BORDER_THIN);
    for (Format c : {NUMBER, NUMBER_LAST})
        format_set_num_format(m_formats[c], "#,##0");
    for (Format c : {PERCENT, PERCENT_LAST})
        format_set_num_format(m_formats[c], "0.00");
    for (Format c : {DATE, DATE_LAST})
        format_set_num_format(m_formats[c], "dd/mm/yyyy hh:mm AM/PM");
    return 1;
}

// Finishes one sheet before adding the next, because m_row, m_sheetName and m_sheetFull describe
// just the current sheet. A sheet that cannot be added, or a set or file list that returns 0, ends
// the export.
int SCA_DupExporterXls::ExportReport(SCA_DupReport* report, lxw_workbook* workbook)
{
    lxw_worksheet* sheet = nullptr;
    if (!AddWorksheet(report, kSummary, workbook, &sheet))
        return 0;
    worksheet_set_column(sheet, 0, 0, 3, nullptr);
    worksheet_set_column(sheet, 1, 1, 40, nullptr);
    for (lxw_col_t c = 2; c <= 4; ++c)
        worksheet_set_column(sheet, c, c, 20, nullptr);
    ExportSummary(report, sheet);
    // A categories table that fails leaves the sheets that follow alone.
    if (HasCategorySection())
        ExportCategories(report, workbook, sheet);

    if (!AddWorksheet(report, "Duplicate File Sets", workbook, &sheet))
        return 0;
    worksheet_set_column(sheet, 0, 0, 3, nullptr);
    worksheet_set_column(sheet, 1, 1, 60, nullptr);
    for (lxw_col_t c = 2; c <= 4; ++c)
        worksheet_set_column(sheet, c, c, 20, nullptr);
    if (!ExportSetList(report, sheet))
        return 0;
    if (m_reporter->GetReportMode() != SCA_REPORT_MODE_ALL_FILES)
        return 1;

    if (!AddWorksheet(report, "Duplicate Files", workbook, &sheet))
        return 0;
    worksheet_set_column(sheet, 0, 0, 3, nullptr);
    worksheet_set_column(sheet, 1, 1, 60, nullptr);
    for (lxw_col_t c = 2; c <= 4; ++c)
        worksheet_set_column(sheet, c, c, 20, nullptr);
    // Without a user configuration the limit is 0, and ExportFileList then leaves the sheet with
    // its caption row alone.
    SPP_ConfigUser* user = m_reporter->GetUserConfig();
    return ExportFileList(report, user ? user->GetMaxExcelLevelItems() : 0, sheet);
}

// Starts a sheet and points the cursor state at it. m_sheetName keeps the pointer, not a copy, so
// name must stay valid while the sheet is filled; the callers pass constants. The captions take
// row 0, row 1 stays blank and the first table begins at row 2.
int SCA_DupExporterXls::AddWorksheet(SCA_DupReport* report, const char* name, lxw_workbook* workbook,
                                     lxw_worksheet** sheet)
{
    m_row = 0;
    m_sheetName = name;
    m_sheetFull = 0;
    *sheet = workbook_add_worksheet(workbook, name);
    if (!*sheet) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_ClsExporterXls::AddWorksheet: cannot add worksheet - %s", name);
        return 0;
    }
    char date[SCA_NAME_SIZE];
    SCA_GetDateStringEx(date, sizeof(date), "-");
    const std::string caption =
        std::string(date) + " - " + SCA_XlsWorkbook::CellText(SCA_ShownName(report->GetReportTitle()).c_str());
    WriteText(*sheet, 0, 1, caption.c_str(), CAPTION);
    char generated[SCA_NAME_SIZE];
    std::snprintf(generated, sizeof(generated), "Generated By: %s v%s", GetProductName(), SCA_DOCUMENT_VERSION);
    WriteText(*sheet, 0, 3, generated, CAPTION);
    m_row = 2;
    return 1;
}

// Tests whether rows m_row to m_row + rows - 1 end by m_lastRow. With m_lastRow 9 and m_row 6,
// four rows end at row 9 and fit; five do not, and the warning says row 10, counted from 1 as
// Excel shows it. Once m_sheetFull is set, even a smaller block is refused, so nothing is written
// after the cut.
int SCA_DupExporterXls::RowsFit(SCA_ULONG rows)
{
    // The sum is taken in 64 bits so that a very large count cannot wrap round and seem to fit.
    if (!m_sheetFull && static_cast<SCA_UINT64>(m_row) + rows - 1 <= m_lastRow)
        return 1;
    if (!m_sheetFull)
        SCA_REPORT(SCA_LEVEL_WARNING,
                   "SCA_DupExporterXls::RowsFit: worksheet %s is full at row %lu; the rest of it is left out",
                   m_sheetName, static_cast<unsigned long>(m_lastRow + 1));
    m_sheetFull = 1;
    return 0;
}

void SCA_DupExporterXls::WriteHeaders(lxw_worksheet* sheet, lxw_row_t row, std::initializer_list<const char*> captions)
{
    lxw_col_t col = 1;
    for (const char* c : captions)
        WriteText(sheet, row, col++, c, HEADER);
}

void SCA_DupExporterXls::WriteText(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const char* text, Format format)
{
    SCA_XlsWorkbook::WriteString(sheet, row, col, text, m_formats[format]);
}

// Leaves m_row one blank row below the table, ready for the categories. From row 2 with 6 fields,
// the title is in row 2, the header in row 4, the fields in rows 5 to 10 and the filter in row 11,
// so m_row ends at 13.
int SCA_DupExporterXls::ExportSummary(SCA_DupReport* report, lxw_worksheet* sheet)
{
    // Counting first lets the table be written whole or not at all. The 5 extra rows are title,
    // blank, header, filter and trailing blank.
    SCA_ULONG fields = 0;
    for (SCA_Field* f = report->GetResults()->GetHead(); f; f = f->GetNext())
        ++fields;
    if (!RowsFit(fields + 5))
        return 1;
    WriteText(sheet, m_row, 1, SCA_ShownName(report->GetReportTitle()).c_str(), TITLE);
    WriteHeaders(sheet, m_row + 2, {"Status", "Value"});
    m_row += 3;
    for (SCA_Field* f = report->GetResults()->GetHead(); f; f = f->GetNext(), ++m_row) {
        WriteText(sheet, m_row, 1, f->GetName(), TEXT);
        WriteText(sheet, m_row, 2, f->GetValue() ? f->GetValue() : "", TEXT);
    }
    WriteText(sheet, m_row, 1, "File Filter", TEXT_LAST);
    WriteText(sheet, m_row, 2, m_reporter->IsFilterActive() ? "On" : "Off", TEXT_LAST);
    m_row += 2;
    return 1;
}

// Returns 0 when the categories cannot be chosen or the chart cannot be created; in the second
// case the table is already on the sheet. A table that does not fit is skipped with 1.
int SCA_DupExporterXls::ExportCategories(SCA_DupReport*, lxw_workbook* workbook, lxw_worksheet* sheet)
{
    SCA_CategoryList chosen;
    char title[SCA_NAME_SIZE];
    if (!ChooseCategories(&chosen, title, sizeof(title)))
        return 0;
    if (!RowsFit(chosen.Count() + 4))
        return 1;
    WriteText(sheet, m_row, 1, title, TITLE);
    WriteHeaders(sheet, m_row + 2, {"Category", "Duplicate Files", "Disk Space", "Disk Space (%)"});
    m_row += 3;
    // first and lastRow bound the data rows for the chart. With m_row 13 on entry and 3
    // categories, the data fills rows 16 to 18 and the chart is anchored at row 21.
    const lxw_row_t first = m_row;
    for (SCA_CategoryList::Item* it = chosen.GetHead(); it; it = it->next, ++m_row) {
        const tagSCA_CLS_CATEGORY* c = it->element;
        const bool last = it->next == nullptr;
        WriteText(sheet, m_row, 1, SCA_ShownName(c->name).c_str(), last ? TEXT_LAST : TEXT);
        worksheet_write_number(sheet, m_row, 2, c->fileCount, m_formats[last ? NUMBER_LAST : NUMBER]);
        worksheet_write_number(sheet, m_row, 3, static_cast<double>(c->diskSpace),
                               m_formats[last ? NUMBER_LAST : NUMBER]);
        worksheet_write_number(sheet, m_row, 4, CategoryPercent(c), m_formats[last ? PERCENT_LAST : PERCENT]);
    }
    const lxw_row_t lastRow = m_row - 1;
    ++m_row;
    // A pie needs at least two slices to compare. The test also keeps out an empty list, for which
    // lastRow would lie before first.
    if (chosen.Count() > 1) {
        lxw_chart* chart = workbook_add_chart(workbook, LXW_CHART_PIE);
        if (!chart)
            return 0;
        const std::string chartTitle = SCA_XlsWorkbook::CellText(title);
        chart_title_set_name(chart, chartTitle.c_str());
        lxw_chart_series* series = chart_add_series(chart, nullptr, nullptr);
        chart_series_set_categories(series, kSummary, first, 1, lastRow, 1);
        chart_series_set_values(series, kSummary, first, 3, lastRow, 3);
        chart_series_set_name(series, chartTitle.c_str());
        chart_set_style(chart, 10);
        lxw_chart_options options = {};
        options.x_offset = 0;
        options.y_offset = 0;
        options.x_scale = 1.5;
        options.y_scale = 1.4;
        worksheet_insert_chart_opt(sheet, lastRow + 3, 1, chart, &options);
    }
    return 1;
}

// Writes one row per set that passes IsSetWritten, until the shown count is reached. No sets or a
// full sheet still give 1; only a stop request gives 0.
int SCA_DupExporterXls::ExportSetList(SCA_DupReport* report, lxw_worksheet* sheet)
{
    const SCA_ULONG shown = GetShownSets(report);
    if (shown == 0 || !RowsFit(4))
        return 1;
    char title[SCA_NAME_SIZE];
    std::snprintf(title, sizeof(title), "%s%ld Duplicate File Sets:", GetTopPrefix(report), static_cast<long>(shown));
    WriteText(sheet, m_row, 1, title, TITLE);
    WriteHeaders(sheet, m_row + 2, {"Original File", "Duplicate Files", "File Size", "Disk Space"});
    m_row += 3;
    const SCA_ULONG maxSet = m_reporter->GetMaxSet();
    SCA_ULONG written = 0;
    for (SCA_DupReport::SetItem* it = report->GetSetList()->GetHead(); it && written < shown; it = it->next) {
        if (m_reporter->IsStopping())
            return 0;
        SCA_DupSet* set = it->element;
        if (!IsSetWritten(set))
            continue;
        if (!RowsFit(1))
            return 1;
        ++written;
        // The last-row border closes the table where the report ends or the
        // max set is reached; a set the filter skips later does not count.
        const bool last = it->next == nullptr || written == maxSet;
        WriteText(sheet, m_row, 1, SCA_ShownName(FullName(report, GetShownOriginal(set))).c_str(),
                  last ? TEXT_LAST : TEXT);
        lxw_format* number = m_formats[last ? NUMBER_LAST : NUMBER];
        worksheet_write_number(sheet, m_row, 2, set->GetFileCount(), number);
        worksheet_write_number(sheet, m_row, 3, static_cast<double>(set->GetFileSize()), number);
        worksheet_write_number(sheet, m_row, 4, static_cast<double>(set->GetDiskSpace()), number);
        ++m_row;
    }
    return 1;
}

// Writes a small table per set. Sets are numbered as they are written, not by their place in the
// report: if the second is skipped, the third becomes Set #2.
int SCA_DupExporterXls::ExportFileList(SCA_DupReport* report, SCA_ULONG mostSets, lxw_worksheet* sheet)
{
    const SCA_ULONG total = GetListedTotal(report);
    if ((mostSets < total ? mostSets : total) == 0)
        return 1;
    SCA_ULONG written = 0;
    char title[SCA_PATH_SIZE], size[SCA_NAME_SIZE];
    for (SCA_DupReport::SetItem* it = report->GetSetList()->GetHead(); it && written < mostSets; it = it->next) {
        if (m_reporter->IsStopping())
            return 0;
        SCA_DupSet* set = it->element;
        if (!IsSetWritten(set))
            continue;
        // The title, a blank row, the header and at least one file.
        if (!RowsFit(4))
            return 1;
        ++written;
        SCA_FormatSize(set->GetDiskSpace(), size, sizeof(size));
        std::snprintf(title, sizeof(title), "Set #%lu - %lu Duplicate File%s, %s Disk Space",
                      static_cast<unsigned long>(written), static_cast<unsigned long>(set->GetFileCount()),
                      set->GetFileCount() == 1 ? "" : "s", size);
        WriteText(sheet, m_row, 1, title, TITLE);
        WriteHeaders(sheet, m_row + 2, {"File Name", "Original File", "File Size", "Last Modified"});
        m_row += 3;
        const SCA_DupFile* original = set->GetOriginalFile();
        const double fileSize = static_cast<double>(set->GetFileSize());
        // The row advances with the file. A sheet that fills up inside a set ends the whole list,
        // and the closing "Top" line is then left out too.
        for (auto* f = set->GetFileList()->GetHead(); f; f = f->next, ++m_row) {
            if (!RowsFit(1))
                return 1;
            SCA_DupFile* file = f->element;
            const bool last = f->next == nullptr;
            WriteText(sheet, m_row, 1, SCA_ShownName(FullName(report, file)).c_str(), last ? TEXT_LAST : TEXT);
            WriteText(sheet, m_row, 2, file == original ? "Yes" : "---", last ? TEXT_LAST : TEXT);
            worksheet_write_number(sheet, m_row, 3, fileSize, m_formats[last ? NUMBER_LAST : NUMBER]);
            // The conversion fills d and t; the year is tested after it succeeds, as && stops at
            // the first false operand.
            tagSCA_DATE d;
            tagSCA_TIME t;
            lxw_format* date = m_formats[last ? DATE_LAST : DATE];
            // Excel counts dates from 1900; an older or unknown time stays a
            // blank cell rather than a wrong date.
            if (SCA_ConvertAbsTime(file->GetModificationDate(), &d, &t) && d.Year >= 1900) {
                lxw_datetime when = {d.Year,
                                     static_cast<uint8_t>(d.Month),
                                     static_cast<uint8_t>(d.Day),
                                     static_cast<uint8_t>(t.Hour),
                                     static_cast<uint8_t>(t.Minute),
                                     static_cast<double>(t.Second)};
                worksheet_write_datetime(sheet, m_row, 4, &when, date);
            } else {
                worksheet_write_blank(sheet, m_row, 4, date);
            }
        }
        ++m_row;
    }
    // A sheet its item limit cut says so, as the sets sheet says "Top N".
    if (written && written < total && RowsFit(1)) {
        // Reached when the list was cut: 50 sets written out of 200 give "Top 50 of 200 Duplicate
        // File Sets".
        std::snprintf(title, sizeof(title), "Top %lu of %lu Duplicate File Sets", static_cast<unsigned long>(written),
                      static_cast<unsigned long>(total));
        WriteText(sheet, m_row, 1, title, TITLE);
        ++m_row;
    }
    return 1;
}
