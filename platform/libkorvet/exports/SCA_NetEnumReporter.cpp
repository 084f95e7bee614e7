/*
 * Builds a table of network servers or of their shares and saves it as HTML, text, CSV, PDF or an
 * Excel workbook. Both public calls end in Save, which turns the server list into a Table first,
 * so the format writers know nothing of servers. Each Row carries its cells twice, as shown text
 * and as numbers; the workbook prefers the numbers, the other formats use the text. HTML, text and
 * CSV go through WriteWhole, while Pdf and Excel take the path themselves. The writers log
 * failures under the operation name passed down to them.
 */
#include "SCA_NetEnumReporter.h"

#include "SCA_Escape.h"
#include "SCA_Format.h"
#include "SCA_PdfDocument.h"
#include "SCA_PdfTable.h"
#include "SCA_Report.h"
#include "SCA_TempDir.h"
#include "SCA_TimeFormat.h"
#include "SCA_XlsWorkbook.h"
#include "SPP_Config.h"
#include "SPP_ConfigUser.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// One report row: the cells as shown, and the numbers of the workbook.
struct Row {
    // Status of the row's server; it picks the row's colour and weight in the workbook and is not
    // used by the other formats.
    SCA_ULONG status = 0;
    std::vector<std::string> cells;
    std::vector<double> numbers; // per cell; NaN-free, -1 for a text cell
};

// columns, pdfWidths and the cells of a row run in parallel: Pdf reads a width for each column and
// Text a column width for each cell, so a new column needs an entry in each.
struct Table {
    const char* title;
    std::vector<const char*> columns;
    std::vector<SCA_ULONG> pdfWidths;
    std::vector<Row> rows;
};

const char* StatusText(SCA_ULONG status)
{
    switch (status) {
    case SCA_NETENUM_SERVER_OK: return "Ok";
    case SCA_NETENUM_SERVER_NO_SHARES: return "No Shares";
    case SCA_NETENUM_SERVER_FAILED: return "Failed";
    case SCA_NETENUM_SERVER_PENDING: return "Not Scanned";
    default: return "Unknown";
    }
}

std::string Size(SCA_UINT64 bytes)
{
    char text[64];
    SCA_FormatSize(bytes, text, sizeof(text));
    return text;
}

std::string Percent(double p)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.1f", p);
    return text;
}

double PercentOf(SCA_UINT64 part, SCA_UINT64 total)
{
    // Without the test an empty total would give 0/0, a NaN, which fails Excel's test for a number
    // and would put the cell down as text.
    return total ? static_cast<double>(part) / static_cast<double>(total) * 100.0 : 0.0;
}

void AddSizeCells(Row* row, SCA_UINT64 total, SCA_UINT64 free)
{
    // Adds four cells and four numbers in the same step, so the two vectors stay equally long.
    // With total 200 and free 50, used is 150 and the last cell 25.0.
    SCA_UINT64 used = total - free;
    row->cells.insert(row->cells.end(), {Size(total), Size(used), Size(free), Percent(PercentOf(free, total))});
    row->numbers.insert(row->numbers.end(), {static_cast<double>(total), static_cast<double>(used),
                                             static_cast<double>(free), PercentOf(free, total)});
}

Table BuildServers(SCA_List<SCA_NetEnumServer*>* servers)
{
    Table t{"Network Servers Report",
            {"Server", "Comment", "Status", "Shares", "Selected", "Total", "Used", "Free", "Free (%)"},
            {90, 0, 60, 44, 50, 60, 60, 60, 44},
            {}};
    for (auto& item : *servers) {
        const SCA_NetEnumServer* s = item.element;
        Row r;
        r.status = s->GetStatus();
        // Five cells here and four from AddSizeCells fill the nine columns; the first three are
        // text and so take -1 in numbers.
        r.cells = {s->GetHostName(), s->GetComment(), StatusText(s->GetStatus()), std::to_string(s->GetShareCount()),
                   std::to_string(s->GetSelectedShareCount())};
        r.numbers = {-1, -1, -1, static_cast<double>(s->GetShareCount()),
                     static_cast<double>(s->GetSelectedShareCount())};
        AddSizeCells(&r, s->GetTotalDiskSpace(0), s->GetFreeDiskSpace(0));
        t.rows.push_back(std::move(r));
    }
    return t;
}

Table BuildShares(SCA_List<SCA_NetEnumServer*>* servers)
{
    Table t{"Network Shares Report",
            {"Server", "Share", "Selected", "Total", "Used", "Free", "Free (%)"},
            {90, 0, 50, 60, 60, 60, 44},
            {}};
    for (auto& item : *servers) {
        const SCA_NetEnumServer* s = item.element;
        // A server with an empty share list adds no row to this report.
        for (auto& sh : *s->GetShareList()) {
            const SCA_NetEnumShare* share = sh.element;
            Row r;
            // A share has no status of its own here: its row takes that of its server.
            r.status = s->GetStatus();
            r.cells = {s->GetHostName(), share->GetName(), share->IsSelected() ? "Yes" : "No"};
            r.numbers = {-1, -1, -1};
            AddSizeCells(&r, share->GetTotalDiskSpace(), share->GetFreeDiskSpace());
            t.rows.push_back(std::move(r));
        }
    }
    return t;
}

// Writes text to a temporary file beside path and renames it over path.
int WriteWhole(const std::string& text, const char* path, const char* operation)
{
    std::string temp;
    SCA_ULONG error = 0;
    if (!SCA_CreateTempBeside(path, ".pelmr-netenum-", &temp, &error)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "%s: cannot create report file - %s (ERR:%lu)", operation,
                   SCA_ShownText(path).c_str(), static_cast<unsigned long>(error));
        return 0;
    }
    FILE* f = std::fopen(temp.c_str(), "wb");
    // The text is complete only when fwrite took every byte and fclose then flushed without error;
    // a failed open lands in the same branch.
    bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (f && std::fclose(f) != 0)
        ok = false;
    if (!ok) {
        std::remove(temp.c_str());
        SCA_REPORT(SCA_LEVEL_ERROR, "%s: cannot write report file - %s", operation, SCA_ShownText(path).c_str());
        return 0;
    }
    // The target is replaced only at this point, after the file was closed, so the errors above
    // leave an old report as it was.
    if (!SCA_CommitTempFile(temp, path, &error)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "%s: cannot save report file - %s (ERR:%lu)", operation,
                   SCA_ShownText(path).c_str(), static_cast<unsigned long>(error));
        return 0;
    }
    return 1;
}

std::string Html(const Table& t, const char* product, const char* date)
{
    std::string out = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>";
    SCA_AppendHtmlString(out, t.title);
    out += "</title>\n<style>table{border-collapse:collapse}th,td{border:1px solid #a0b8c8;padding:2px 6px}"
           "th{background:#dae8f4}</style>\n</head>\n<body>\n<h1>";
    SCA_AppendHtmlString(out, t.title);
    out += "</h1>\n<p>";
    SCA_AppendHtmlString(out, product);
    out += " - ";
    SCA_AppendHtmlString(out, date);
    out += "</p>\n<table>\n<thead><tr>";
    for (const char* c : t.columns) {
        out += "<th>";
        SCA_AppendHtmlString(out, c);
        out += "</th>";
    }
    out += "</tr></thead>\n<tbody>\n";
    for (const Row& r : t.rows) {
        out += "<tr>";
        for (const std::string& c : r.cells) {
            out += "<td>";
            SCA_AppendHtmlString(out, c);
            out += "</td>";
        }
        out += "</tr>\n";
    }
    out += "</tbody>\n</table>\n</body>\n</html>\n";
    return out;
}

std::string Csv(const Table& t)
{
    std::string out;
    // Header and rows share this line writer, so both get the same escaping. There is no title or
    // date line: the first line is the header, and lines end in CR LF.
    auto line = [&out](const std::vector<std::string>& cells) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i)
                out += ',';
            SCA_AppendCsvText(out, cells[i]);
        }
        out += "\r\n";
    };
    line(std::vector<std::string>(t.columns.begin(), t.columns.end()));
    for (const Row& r : t.rows)
        line(r.cells);
    return out;
}

std::string Text(const Table& t, const char* product, const char* date)
{
    // Shown text: a name can neither break a line nor move the cursor.
    std::vector<std::vector<std::string>> cells;
    cells.emplace_back(t.columns.begin(), t.columns.end());
    for (const Row& r : t.rows) {
        std::vector<std::string> shown;
        for (const std::string& c : r.cells)
            shown.push_back(SCA_ShownText(c));
        cells.push_back(std::move(shown));
    }
    // Sized by the columns, so a row must not have more cells than there are columns.
    std::vector<std::size_t> widths(t.columns.size(), 0);
    for (const auto& line : cells)
        for (std::size_t i = 0; i < line.size(); ++i)
            widths[i] = std::max(widths[i], line[i].size());
    std::string out = std::string(t.title) + "\n" + SCA_ShownText(product) + " - " + date + "\n\n";
    for (std::size_t n = 0; n < cells.size(); ++n) {
        std::string line;
        for (std::size_t i = 0; i < cells[n].size(); ++i) {
            line += cells[n][i];
            // Pads to the widest cell plus a gap of two: a cell of 2 bytes in a column of 6 gets 6
            // blanks. The last cell gets none, so lines have no blanks added at the end.
            if (i + 1 < cells[n].size())
                line += std::string(widths[i] - cells[n][i].size() + 2, ' ');
        }
        out += line + "\n";
        if (n == 0) {
            // The rule is as long as the widest possible line: widths 6, 4 and 3 give 8 + 6 + 5 =
            // 19, less the gap after the last column, so 17 dashes.
            std::size_t all = 0;
            for (std::size_t w : widths)
                all += w + 2;
            out += std::string(all > 2 ? all - 2 : 0, '-') + "\n";
        }
    }
    return out;
}

int Pdf(const Table& t, SPP_Config* config, SPP_ConfigUser* user, const char* date, const char* path,
        const char* operation)
{
    SCA_PdfDocument document;
    const char* product = config ? config->GetProductName() : "";
    document.SetHeaderLeft(t.title);
    document.SetHeaderRight(date);
    document.SetFooterLeft(product);
    document.SetFooterRight(config ? config->GetReportVendorInfo() : "");
    if (!document.Init(0, t.title, product, "Network Servers, Network Shares", user ? user->GetDefaultFont() : "",
                       user ? user->GetCaptionFont() : "")) {
        SCA_REPORT(SCA_LEVEL_ERROR, "%s: Cannot init PDF document.", operation);
        return 0;
    }
    SCA_PdfTable table(&document, t.title, 1);
    // Once ok is false no later table call is made, so a single check after the loop covers every
    // step and Save is not reached with a broken table.
    bool ok = table.OpenHeader(18);
    for (std::size_t i = 0; ok && i < t.columns.size(); ++i)
        ok = table.AddColumn(t.pdfWidths[i], t.columns[i]);
    ok = ok && table.CloseHeader();
    for (std::size_t n = 0; ok && n < t.rows.size(); ++n) {
        ok = table.OpenRow();
        for (std::size_t i = 0; ok && i < t.rows[n].cells.size(); ++i)
            ok = table.AddDataText(SCA_ShownText(t.rows[n].cells[i]).c_str());
        ok = ok && table.CloseRow();
    }
    ok = ok && table.Close();
    if (!ok) {
        SCA_REPORT(SCA_LEVEL_ERROR, "%s: Cannot build PDF table.", operation);
        return 0;
    }
    if (!document.Save(path)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "%s: Cannot save PDF document - %s", operation, SCA_ShownText(path).c_str());
        return 0;
    }
    return 1;
}

int Excel(const Table& t, const char* path, const char* operation)
{
    SCA_XlsWorkbook file;
    SCA_ULONG error = 0;
    lxw_workbook* book = file.Create(path, &error);
    if (!book) {
        SCA_REPORT(SCA_LEVEL_ERROR, "%s: cannot create Excel workbook file - %s (ERR:%lu)", operation,
                   SCA_ShownText(path).c_str(), static_cast<unsigned long>(error));
        return 0;
    }
    // The number of columns tells the two reports apart: nine for servers, seven for shares.
    // Adding or removing a server column changes the sheet name unless this test follows.
    lxw_worksheet* sheet = workbook_add_worksheet(book, t.columns.size() == 9 ? "Servers" : "Shares");
    lxw_format* header = workbook_add_format(book);
    format_set_bold(header);
    format_set_bg_color(header, 0xDAE8F4);
    // One status format per colour and weight.
    auto statusFormat = [&](SCA_ULONG status) {
        lxw_format* f = workbook_add_format(book);
        format_set_bg_color(f, SCA_NetEnumReporter::GetStatusColorExcel(status));
        if (SCA_NetEnumReporter::IsStatusFondBold(status))
            format_set_bold(f);
        return f;
    };
    lxw_format* formats[6] = {statusFormat(0), statusFormat(1), statusFormat(2),
                              statusFormat(3), statusFormat(4), statusFormat(5)};
    worksheet_set_column(sheet, 0, 1, 28, nullptr);
    worksheet_set_column(sheet, 2, static_cast<lxw_col_t>(t.columns.size() - 1), 14, nullptr);
    for (std::size_t i = 0; i < t.columns.size(); ++i)
        SCA_XlsWorkbook::WriteString(sheet, 0, static_cast<lxw_col_t>(i), t.columns[i], header);
    lxw_row_t row = 1;
    for (const Row& r : t.rows) {
        // A status above 5 has no entry and takes the format of status 2.
        lxw_format* f = r.status < 6 ? formats[r.status] : formats[2];
        for (std::size_t i = 0; i < r.cells.size(); ++i) {
            auto col = static_cast<lxw_col_t>(i);
            // Sizes go in as raw byte counts and the percentage unrounded, so the sheet can
            // calculate with them; the text in cells serves only where the number is -1.
            if (r.numbers[i] >= 0)
                worksheet_write_number(sheet, row, col, r.numbers[i], f);
            else
                SCA_XlsWorkbook::WriteString(sheet, row, col, r.cells[i].c_str(), f);
        }
        // The row at LAST_ROW is still written, then the loop ends, so row never passes the
        // sheet's limit. Rows left over are not written, and the save goes on.
        if (row == SCA_XlsWorkbook::LAST_ROW)
            break;
        ++row;
    }
    if (file.Close() != LXW_NO_ERROR) {
        SCA_REPORT(SCA_LEVEL_ERROR, "%s: cannot save Excel workbook file - %s", operation, SCA_ShownText(path).c_str());
        return 0;
    }
    return 1;
}

} // namespace

int SCA_NetEnumReporter::SaveServerList(SCA_List<SCA_NetEnumServer*>* servers, SCA_ULONG format, const char* path)
{
    return Save(servers, format, path, 0);
}

int SCA_NetEnumReporter::SaveShareList(SCA_List<SCA_NetEnumServer*>* servers, SCA_ULONG format, const char* path)
{
    return Save(servers, format, path, 1);
}

int SCA_NetEnumReporter::Save(SCA_List<SCA_NetEnumServer*>* servers, SCA_ULONG format, const char* path, int shares)
{
    const char* operation = shares ? "SCA_NetEnumReporter::SaveShareList" : "SCA_NetEnumReporter::SaveServerList";
    // An empty list is accepted and gives a report with a header only.
    if (!servers || !path || !*path) {
        SCA_REPORT(SCA_LEVEL_ERROR, "%s: invalid parameters", operation);
        return 0;
    }
    Table t = shares ? BuildShares(servers) : BuildServers(servers);
    char date[SCA_NAME_SIZE];
    SCA_GetDateTimeStringEx(date, sizeof(date), "-", ":");
    const char* product = m_config ? m_config->GetProductName() : "";
    switch (format) {
    case SCA_NETENUM_REPORT_HTML: return WriteWhole(Html(t, product, date), path, operation);
    case SCA_NETENUM_REPORT_TEXT: return WriteWhole(Text(t, product, date), path, operation);
    case SCA_NETENUM_REPORT_CSV: return WriteWhole(Csv(t), path, operation);
    case SCA_NETENUM_REPORT_PDF: return Pdf(t, m_config, m_user, date, path, operation);
    case SCA_NETENUM_REPORT_EXCEL: return Excel(t, path, operation);
    // Nothing has been written when the format is unknown: each writer is called only from its own
    // case.
    default:
        SCA_REPORT(SCA_LEVEL_ERROR, "%s: invalid report format - %lu", operation, static_cast<unsigned long>(format));
        return 0;
    }
}
