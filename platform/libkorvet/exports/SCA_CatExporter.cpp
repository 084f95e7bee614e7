/*
 * Writes a classification's categories as one document in the format the caller asks for.
 * ExportCategories checks the path, gathers the table's entries into a vector, sorts them and
 * hands them with a Head to the code for that format. The HTML, text, CSV, XML and JSON builders
 * return the whole document as a string, which WriteWhole puts on disk; the PDF and workbook
 * writers take the path themselves. These helpers log nothing: they answer 0 and ExportCategories
 * reports the failure once.
 */
#include "SCA_CatExporter.h"

#include "SCA_Escape.h"
#include "SCA_PdfDocument.h"
#include "SCA_PdfTable.h"
#include "SCA_Report.h"
#include "SCA_SortCategories.h"
#include "SCA_TempDir.h"
#include "SCA_XlsWorkbook.h"
#include "SPP_ConfigUser.h"
#include "SPP_ReportFormat.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Holds borrowed pointers: the title is the caller's and the mode is the exporter's own buffer, so
// a Head must not outlive the export that made it.
struct Head {
    const char* title;
    const char* mode;
    SCA_ULONG files;
    SCA_UINT64 bytes;
};

std::string Number(SCA_UINT64 value)
{
    // The largest 64-bit value has 20 digits, so 32 bytes hold it with its end. The cast makes the
    // argument match PRIu64 whatever type SCA_UINT64 is.
    char text[32];
    std::snprintf(text, sizeof(text), "%" PRIu64, static_cast<uint64_t>(value));
    return text;
}

std::string PercentText(double percent)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.2f", percent);
    return text;
}

const char* NameOf(const tagSCA_CLS_CATEGORY* c)
{
    return c->name ? c->name : "";
}

std::string BuildHtml(const Head& h, const std::vector<tagSCA_CLS_CATEGORY*>& cats, SCA_UINT64 total)
{
    // A page for a person: the texts shown, each category name (made from
    // an extension, a user, a folder) in the one shown form of names.
    std::string out = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>";
    SCA_AppendHtmlShown(out, h.title);
    out += "</title>\n</head>\n<body>\n<h1>";
    SCA_AppendHtmlShown(out, h.title);
    out += "</h1>\n<p class=\"mode\">";
    SCA_AppendHtmlShown(out, h.mode);
    out += "</p>\n<p class=\"totals\">Classified Files: " + Number(h.files) + ", Classified Bytes: " + Number(h.bytes) +
           "</p>\n<table>\n<tr><th>Category</th><th>Files</th><th>Bytes</th><th>Percent</th></tr>\n";
    for (const tagSCA_CLS_CATEGORY* c : cats) {
        out += "<tr><td>";
        SCA_AppendHtmlShownName(out, NameOf(c));
        out += "</td><td>" + Number(c->fileCount) + "</td><td>" + Number(c->diskSpace) + "</td><td>" +
               PercentText(SCA_CatExporter::Percent(c->diskSpace, total)) + "</td></tr>\n";
    }
    out += "</table>\n</body>\n</html>\n";
    return out;
}

std::string BuildText(const Head& h, const std::vector<tagSCA_CLS_CATEGORY*>& cats, SCA_UINT64 total)
{
    // Shown text: a name cannot forge a line of its own or a column, and
    // two names read apart (the one shown form of names).
    std::string out = SCA_ShownText(h.title) + "\n" + SCA_ShownText(h.mode) + "\n";
    out += "Classified Files: " + Number(h.files) + "\nClassified Bytes: " + Number(h.bytes) + "\n\n";
    out += "Category\tFiles\tBytes\tPercent\n";
    for (const tagSCA_CLS_CATEGORY* c : cats)
        out += SCA_ShownName(NameOf(c)) + "\t" + Number(c->fileCount) + "\t" + Number(c->diskSpace) + "\t" +
               PercentText(SCA_CatExporter::Percent(c->diskSpace, total)) + "\n";
    return out;
}

std::string BuildCsv(const Head& h, const std::vector<tagSCA_CLS_CATEGORY*>& cats, SCA_UINT64 total)
{
    std::string out = "Title,";
    SCA_AppendCsvText(out, h.title);
    out += "\r\nMode,";
    SCA_AppendCsvText(out, h.mode);
    // The empty line parts the name and value pairs of the head from the category table, whose
    // rows have four fields instead of two.
    out += "\r\nClassified Files," + Number(h.files) + "\r\nClassified Bytes," + Number(h.bytes) + "\r\n\r\n";
    out += "Category,Files,Bytes,Percent\r\n";
    for (const tagSCA_CLS_CATEGORY* c : cats) {
        SCA_AppendCsvText(out, NameOf(c));
        out += ',';
        out += Number(c->fileCount);
        out += ',';
        out += Number(c->diskSpace);
        out += ',';
        out += PercentText(SCA_CatExporter::Percent(c->diskSpace, total));
        out += "\r\n";
    }
    return out;
}

std::string BuildXml(const Head& h, const std::vector<tagSCA_CLS_CATEGORY*>& cats, SCA_UINT64 total)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<categories title=\"";
    SCA_AppendXmlString(out, h.title);
    out += "\" mode=\"";
    SCA_AppendXmlString(out, h.mode);
    out += "\" files=\"" + Number(h.files) + "\" bytes=\"" + Number(h.bytes) + "\">\n";
    for (const tagSCA_CLS_CATEGORY* c : cats) {
        out += "  <category files=\"" + Number(c->fileCount) + "\" bytes=\"" + Number(c->diskSpace) + "\" percent=\"" +
               PercentText(SCA_CatExporter::Percent(c->diskSpace, total)) + "\">";
        SCA_AppendXmlString(out, NameOf(c));
        out += "</category>\n";
    }
    out += "</categories>\n";
    return out;
}

std::string BuildJson(const Head& h, const std::vector<tagSCA_CLS_CATEGORY*>& cats, SCA_UINT64 total)
{
    std::string out = "{\n  \"title\": \"";
    SCA_AppendJsonValue(out, h.title);
    out += "\",\n  \"mode\": \"";
    SCA_AppendJsonValue(out, h.mode);
    out += "\",\n  \"files\": " + Number(h.files) + ",\n  \"bytes\": " + Number(h.bytes) + ",\n  \"categories\": [";
    // The separator goes before each entry and gains its comma after the first one, so two entries
    // give one comma and the last is followed by none.
    const char* sep = "\n";
    for (const tagSCA_CLS_CATEGORY* c : cats) {
        out += sep;
        out += "    { \"name\": \"";
        SCA_AppendJsonValue(out, NameOf(c));
        out += "\", \"files\": " + Number(c->fileCount) + ", \"bytes\": " + Number(c->diskSpace) +
               ", \"percent\": " + PercentText(SCA_CatExporter::Percent(c->diskSpace, total)) + " }";
        sep = ",\n";
    }
    // With no category the bracket closes at once and the array is empty; otherwise it closes on a
    // line of its own.
    out += cats.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

// Writes text whole into a temporary file beside path and renames it over
// path.
int WriteWhole(const std::string& text, const char* path)
{
    std::string temp;
    SCA_ULONG error = 0;
    if (!SCA_CreateTempBeside(path, ".pelmr-export-", &temp, &error))
        return 0;
    // The temporary file exists already, so it is opened without O_CREAT and emptied; should it be
    // gone, the open fails rather than make a new one.
    int fd = ::open(temp.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
        ::unlink(temp.c_str());
        return 0;
    }
    std::size_t done = 0;
    int ok = 1;
    // write may take fewer bytes than asked: of 10000, a first call that takes 4096 leaves done at
    // 4096 and the next asks for 5904. A call interrupted by a signal is tried again.
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // An answer of 0 counts as a failure too; otherwise the loop could spin without progress.
        if (n <= 0) {
            ok = 0;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // close can report a write error that write itself did not, so its result decides as well
    // before the rename.
    if (::close(fd) != 0)
        ok = 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return 0;
    }
    return SCA_CommitTempFile(temp, path, &error);
}

int WritePdf(const Head& h, const std::vector<tagSCA_CLS_CATEGORY*>& cats, SCA_UINT64 total, SPP_ConfigUser* user,
             const char* path)
{
    SCA_PdfDocument document;
    document.SetHeaderLeft(h.title);
    document.SetHeaderRight(h.mode);
    if (!document.Init(0, h.title, "", "", user ? user->GetDefaultFont() : "", user ? user->GetCaptionFont() : ""))
        return 0;
    {
        // The head table lives in its own block, so it is closed and destroyed before the category
        // table starts on the same document.
        SCA_PdfTable head(&document, h.mode, 1);
        if (!head.OpenHeader(18) || !head.AddColumn(140, "Property") || !head.AddColumn(0, "Value") ||
            !head.CloseHeader())
            return 0;
        if (!head.OpenRow() || !head.AddDataText("Classified Files") || !head.AddDataText(Number(h.files).c_str()) ||
            !head.CloseRow())
            return 0;
        if (!head.OpenRow() || !head.AddDataText("Classified Bytes") || !head.AddDataText(Number(h.bytes).c_str()) ||
            !head.CloseRow() || !head.Close())
            return 0;
    }
    SCA_PdfTable table(&document, h.title, 1);
    if (!table.OpenHeader(18) || !table.AddColumn(0, "Category") || !table.AddColumn(70, "Files") ||
        !table.AddColumn(110, "Bytes") || !table.AddColumn(70, "Percent") || !table.CloseHeader())
        return 0;
    for (const tagSCA_CLS_CATEGORY* c : cats) {
        // The calls of a row run in this order and stop at the first failure, which ends the
        // export before Save is reached.
        if (!table.OpenRow() || !table.AddDataText(NameOf(c)) || !table.AddDataText(Number(c->fileCount).c_str()) ||
            !table.AddDataText(Number(c->diskSpace).c_str()) ||
            !table.AddDataText(PercentText(SCA_CatExporter::Percent(c->diskSpace, total)).c_str()) || !table.CloseRow())
            return 0;
    }
    if (!table.Close())
        return 0;
    return document.Save(path);
}

int WriteXlsx(const Head& h, const std::vector<tagSCA_CLS_CATEGORY*>& cats, SCA_UINT64 total, const char* path)
{
    SCA_XlsWorkbook book;
    lxw_workbook* wb = book.Create(path);
    if (!wb)
        return 0;
    lxw_worksheet* sheet = workbook_add_worksheet(wb, "Categories");
    if (!sheet)
        return 0;
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    // Rows count from 0: 0 to 3 hold the head, 4 stays empty, 5 takes the captions and the
    // categories start at 6. The first failed write skips the rest.
    int ok = SCA_XlsWorkbook::WriteString(sheet, 0, 0, h.title, bold) == LXW_NO_ERROR &&
             SCA_XlsWorkbook::WriteString(sheet, 1, 0, h.mode, nullptr) == LXW_NO_ERROR &&
             SCA_XlsWorkbook::WriteString(sheet, 2, 0, "Classified Files", nullptr) == LXW_NO_ERROR &&
             worksheet_write_number(sheet, 2, 1, static_cast<double>(h.files), nullptr) == LXW_NO_ERROR &&
             SCA_XlsWorkbook::WriteString(sheet, 3, 0, "Classified Bytes", nullptr) == LXW_NO_ERROR &&
             worksheet_write_number(sheet, 3, 1, static_cast<double>(h.bytes), nullptr) == LXW_NO_ERROR;
    const char* captions[] = {"Category", "Files", "Bytes", "Percent"};
    for (lxw_col_t col = 0; ok && col < 4; ++col)
        ok = SCA_XlsWorkbook::WriteString(sheet, 5, col, captions[col], bold) == LXW_NO_ERROR;
    lxw_row_t row = 6;
    for (const tagSCA_CLS_CATEGORY* c : cats) {
        // ok here is the result of the previous row or of the head. A list too long for the sheet
        // fails the export instead of being cut short.
        if (!ok || row > SCA_XlsWorkbook::LAST_ROW)
            return 0;
        ok = SCA_XlsWorkbook::WriteString(sheet, row, 0, NameOf(c), nullptr) == LXW_NO_ERROR &&
             worksheet_write_number(sheet, row, 1, static_cast<double>(c->fileCount), nullptr) == LXW_NO_ERROR &&
             worksheet_write_number(sheet, row, 2, static_cast<double>(c->diskSpace), nullptr) == LXW_NO_ERROR &&
             worksheet_write_number(sheet, row, 3, SCA_CatExporter::Percent(c->diskSpace, total), nullptr) ==
                 LXW_NO_ERROR;
        ++row;
    }
    // Catches a failure on the last row, or in the head when there are no categories; the loop's
    // own check does not see those.
    if (!ok)
        return 0;
    worksheet_set_column(sheet, 0, 0, 40, nullptr);
    worksheet_set_column(sheet, 1, 3, 16, nullptr);
    return book.Close() == LXW_NO_ERROR;
}

} // namespace

// The unnamed arguments are ignored. The totals are stored as given and are not checked against
// the categories.
SCA_CatExporter::SCA_CatExporter(SPP_Config* config, SPP_ConfigUser* user, SCA_ULONG, SCA_ULONG, SCA_ULONG totalFiles,
                                 SCA_UINT64 totalSpace)
    : m_config(config), m_user(user), m_totalFiles(totalFiles), m_totalSpace(totalSpace)
{
    m_status = 1;
}

double SCA_CatExporter::Percent(SCA_UINT64 space, SCA_UINT64 total)
{
    if (!space || !total)
        return 0.0;
    // The product is formed in double, so a large space cannot overflow the integer type: 1 of 8
    // gives 12.5. A space above total gives more than 100; nothing clamps it.
    return static_cast<double>(space) * 100.0 / static_cast<double>(total);
}

int SCA_CatExporter::ExportCategories(SCA_NameHashTable<tagSCA_CLS_CATEGORY*>* categories, const char* title,
                                      SCA_ULONG format, const char* path)
{
    // A path of 4095 bytes passes and one of 4096 is refused, before the categories are read or a
    // file is touched.
    if (!path || !*path || std::strlen(path) > MAX_PATH_BYTES) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_CatExporter::ExportCategories: Invalid file path");
        return 0;
    }
    std::vector<tagSCA_CLS_CATEGORY*> cats;
    // A null table is not an error: it gives a document with the head and no rows. The vector only
    // borrows the elements, so sorting it leaves the table's own order alone.
    if (categories) {
        for (SCA_ULONG b = 0; b < SCA_NameHashTable<tagSCA_CLS_CATEGORY*>::BUCKETS; ++b)
            if (SCA_List<tagSCA_CLS_CATEGORY*>* bucket = categories->GetBucket(b))
                for (auto& item : *bucket)
                    if (item.element)
                        cats.push_back(item.element);
    }
    // Buckets come out in hash order, so the rows need this sort before the builders run, as those
    // write them in the order given.
    SCA_SortCategories(cats.data(), static_cast<SCA_ULONG>(cats.size()), 0);
    const Head head{title ? title : "", m_clsModeDescr, m_totalFiles, m_totalSpace};
    int ok = 0;
    switch (format) {
    case SPP_REPORT_HTML: ok = WriteWhole(BuildHtml(head, cats, m_totalSpace), path); break;
    case SPP_REPORT_TEXT: ok = WriteWhole(BuildText(head, cats, m_totalSpace), path); break;
    case SPP_REPORT_CSV: ok = WriteWhole(BuildCsv(head, cats, m_totalSpace), path); break;
    case SPP_REPORT_XML: ok = WriteWhole(BuildXml(head, cats, m_totalSpace), path); break;
    case SPP_REPORT_JSON: ok = WriteWhole(BuildJson(head, cats, m_totalSpace), path); break;
    case SPP_REPORT_PDF: ok = WritePdf(head, cats, m_totalSpace, m_user, path); break;
    case SPP_REPORT_XLS: ok = WriteXlsx(head, cats, m_totalSpace, path); break;
    // Returns here so that the write failure below is not logged on top of this message.
    default:
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_CatExporter::ExportCategories: unsupported format - " SCA_FMT_UL, format);
        return 0;
    }
    if (!ok)
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_CatExporter::ExportCategories: Cannot write file - %s",
                   SCA_ShownText(path).c_str());
    return ok;
}
