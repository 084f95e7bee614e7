/*
 * Holds the constant table of report formats and, for each door, a constant array of pointers into
 * that table. The arrays are built while compiling, so a lookup at run time only walks static
 * data, and the pointers and spans handed out stay valid for the whole run. Lookups by code search
 * either the whole table or one door; lookups by file name compare the extension with the formats
 * one door offers, after a closing ".zip" has been cut off where the caller asks for that. A
 * lookup that finds nothing gives null.
 */
#include "SPP_ReportFormat.h"

#include "SPP_ReportSaveName.h"

#include <array>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

// clang-format off
constexpr tagSPP_REPORT_FORMAT kReportFormatRows[] = {
    {.code = SPP_REPORT_HTML, .name = "HTML", .extension = "html",
     .mimeType = "text/html; charset=UTF-8", .file = 1, .compressible = 1,
     .icon = ":/images/file_html_16px.png", .filter = "HTML Files (*.html)",
     .formatText = "HTML Format", .saveCaption = "Save HTML Report", .menuText = "HTML Format ...",
     .exportText = "To HTML Report ...", .webText = "HTML Report", .webCommandText = "HTML Report To",
     .reportOption = "save_html_report", .summaryOption = "save_html_summary", .batchOption = "save_html_reports"},
    {.code = SPP_REPORT_PDF, .name = "PDF", .extension = "pdf",
     .mimeType = "application/pdf", .file = 1, .compressible = 0,
     .icon = ":/images/file_pdf_16px.png", .filter = "PDF Files (*.pdf)",
     .formatText = "PDF Format", .saveCaption = "Save PDF Report", .menuText = "PDF Format ...",
     .exportText = "To PDF Report ...", .webText = "PDF Report", .webCommandText = "PDF Report To",
     .reportOption = "save_pdf_report", .summaryOption = "save_pdf_summary", .batchOption = "save_pdf_reports"},
    {.code = SPP_REPORT_XLS, .name = "Excel", .extension = "xlsx",
     .mimeType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", .file = 1, .compressible = 0,
     .icon = ":/images/file_excel_16px.png", .filter = "Excel Files (*.xlsx)",
     .formatText = "Excel Format", .saveCaption = "Save Excel Report", .menuText = "Excel Format ...",
     .exportText = "To Excel Report ...", .webText = "Excel Report", .webCommandText = nullptr,
     .reportOption = "save_excel_report", .summaryOption = "save_excel_summary", .batchOption = nullptr},
    {.code = SPP_REPORT_TEXT, .name = "Text", .extension = "txt",
     .mimeType = "text/plain; charset=UTF-8", .file = 1, .compressible = 1,
     .icon = ":/images/file_text_16px.png", .filter = "Text Files (*.txt)",
     .formatText = "Text Format", .saveCaption = "Save Text Report", .menuText = "Text Format ...",
     .exportText = "To Text Report ...", .webText = "Text Report", .webCommandText = "Text Report To",
     .reportOption = "save_text_report", .summaryOption = "save_text_summary", .batchOption = "save_text_reports"},
    {.code = SPP_REPORT_JSON, .name = "JSON", .extension = "json",
     .mimeType = "application/json", .file = 1, .compressible = 1,
     .icon = ":/images/file_json_16px.png", .filter = "JSON Files (*.json)",
     .formatText = "JSON Format", .saveCaption = "Save JSON Report", .menuText = "JSON Format ...",
     .exportText = "To JSON Report ...", .webText = "JSON Report", .webCommandText = nullptr,
     .reportOption = "save_json_report", .summaryOption = "save_json_summary", .batchOption = nullptr},
    {.code = SPP_REPORT_CSV, .name = "CSV", .extension = "csv",
     .mimeType = "text/csv; charset=UTF-8", .file = 1, .compressible = 1,
     .icon = ":/images/file_csv_16px.png", .filter = "CSV Files (*.csv)",
     .formatText = "CSV Format", .saveCaption = "Save CSV Report", .menuText = "CSV Format ...",
     .exportText = "To CSV Report ...", .webText = "CSV Report", .webCommandText = "CSV Report To",
     .reportOption = "save_csv_report", .summaryOption = "save_csv_summary", .batchOption = "save_csv_reports"},
    {.code = SPP_REPORT_XML, .name = "XML", .extension = "xml",
     .mimeType = "application/xml", .file = 1, .compressible = 1,
     .icon = ":/images/file_xml_16px.png", .filter = "XML Files (*.xml)",
     .formatText = "XML Format", .saveCaption = "Save XML Report", .menuText = "XML Format ...",
     .exportText = "To XML Report ...", .webText = "XML Report", .webCommandText = "XML Report To",
     .reportOption = "save_xml_report", .summaryOption = "save_xml_summary", .batchOption = "save_xml_reports"},
    // The product's own report file.
    {.code = SPP_REPORT_BKR, .name = "BKR", .extension = "bkr",
     .mimeType = "application/octet-stream", .file = 1, .compressible = 0,
     .icon = ":/images/nimbtk_16px.png", .filter = "Report Files (*.bkr)",
     .formatText = "BKR Format", .saveCaption = "Save Tolvane Report", .menuText = nullptr,
     .exportText = nullptr, .webText = nullptr, .webCommandText = nullptr,
     .reportOption = "save_report", .summaryOption = nullptr, .batchOption = nullptr},
    // The report database: no file, so no filter and no file dialog.
    {.code = SPP_REPORT_SQL, .name = "SQL", .extension = "sql",
     .mimeType = nullptr, .file = 0, .compressible = 0,
     .icon = ":/images/database_16px.png", .filter = nullptr,
     .formatText = "SQL Database", .saveCaption = nullptr, .menuText = nullptr,
     .exportText = nullptr, .webText = "SQL Database", .webCommandText = "Report To SQL Database",
     .reportOption = "save_to_database", .summaryOption = nullptr, .batchOption = nullptr},
};
// clang-format on

// The row of a code, found while compiling: a door that names a code the
// table lacks does not build.
constexpr const tagSPP_REPORT_FORMAT* FormatRow(SCA_ULONG code)
{
    // The first row with the code wins, so each code must stand in one row only; a second row
    // would never be found by code.
    for (const tagSPP_REPORT_FORMAT& f : kReportFormatRows)
        if (f.code == code)
            return &f;
    // Reaching a throw ends constant evaluation, which turns a missing row into a build error. A
    // null returned here would land in a door's array, and the loops over a door read through each
    // pointer without testing it.
    throw "no report format of that code";
}

// A door's formats in the order it shows them.
template <SCA_ULONG... codes>
constexpr std::array<const tagSPP_REPORT_FORMAT*, sizeof...(codes)> FormatDoor = {FormatRow(codes)...};

// The reference binds to the static array of the template, so no copy is made and a span over it
// never dangles. The database row comes along with a null filter and saveCaption, so its file flag
// has to be looked at before a file dialog is opened for it.
constexpr auto& kDoorSaveDialog =
    FormatDoor<SPP_REPORT_PDF, SPP_REPORT_HTML, SPP_REPORT_XLS, SPP_REPORT_TEXT, SPP_REPORT_JSON, SPP_REPORT_CSV,
               SPP_REPORT_XML, SPP_REPORT_BKR, SPP_REPORT_SQL>;
// These seven are exactly the rows with an exportText; BKR and SQL have none.
constexpr auto& kDoorCategories = FormatDoor<SPP_REPORT_HTML, SPP_REPORT_PDF, SPP_REPORT_XLS, SPP_REPORT_TEXT,
                                             SPP_REPORT_JSON, SPP_REPORT_CSV, SPP_REPORT_XML>;
// JSON is not offered here, so looking up code 14 through this door gives null although the table
// has the row.
constexpr auto& kDoorBatchSave =
    FormatDoor<SPP_REPORT_HTML, SPP_REPORT_PDF, SPP_REPORT_XLS, SPP_REPORT_TEXT, SPP_REPORT_CSV, SPP_REPORT_XML>;
// The same formats as the export door, but with Excel before PDF; both doors need rows with a
// menuText, which BKR and SQL lack.
constexpr auto& kDoorSummary = FormatDoor<SPP_REPORT_HTML, SPP_REPORT_XLS, SPP_REPORT_PDF, SPP_REPORT_TEXT,
                                          SPP_REPORT_JSON, SPP_REPORT_CSV, SPP_REPORT_XML>;
constexpr auto& kDoorExport = FormatDoor<SPP_REPORT_HTML, SPP_REPORT_PDF, SPP_REPORT_XLS, SPP_REPORT_TEXT,
                                         SPP_REPORT_JSON, SPP_REPORT_CSV, SPP_REPORT_XML>;
// Has both BKR and SQL but not JSON.
constexpr auto& kDoorCommandSave = FormatDoor<SPP_REPORT_HTML, SPP_REPORT_PDF, SPP_REPORT_XLS, SPP_REPORT_TEXT,
                                              SPP_REPORT_CSV, SPP_REPORT_XML, SPP_REPORT_BKR, SPP_REPORT_SQL>;
// The report file and the database cannot be mailed.
constexpr auto& kDoorMail =
    FormatDoor<SPP_REPORT_HTML, SPP_REPORT_PDF, SPP_REPORT_XLS, SPP_REPORT_TEXT, SPP_REPORT_CSV, SPP_REPORT_XML>;
// BKR is the one row left out, and its webText is null: offering it here would need that text
// first.
constexpr auto& kDoorWebSave = FormatDoor<SPP_REPORT_PDF, SPP_REPORT_HTML, SPP_REPORT_JSON, SPP_REPORT_XLS,
                                          SPP_REPORT_TEXT, SPP_REPORT_CSV, SPP_REPORT_XML, SPP_REPORT_SQL>;
// Excel, JSON and BKR have no webCommandText and are the three left out.
constexpr auto& kDoorWebCommand =
    FormatDoor<SPP_REPORT_PDF, SPP_REPORT_XML, SPP_REPORT_CSV, SPP_REPORT_HTML, SPP_REPORT_TEXT, SPP_REPORT_SQL>;
// All nine formats; the BKR and SQL rows have a null summaryOption, so a loop over this door that
// reads summary options must skip nulls.
constexpr auto& kDoorPelimor =
    FormatDoor<SPP_REPORT_HTML, SPP_REPORT_TEXT, SPP_REPORT_CSV, SPP_REPORT_XML, SPP_REPORT_PDF, SPP_REPORT_XLS,
               SPP_REPORT_JSON, SPP_REPORT_BKR, SPP_REPORT_SQL>;
// The five rows with a batchOption. Order matters here, since the first option given counts.
constexpr auto& kDoorPelimorBatch =
    FormatDoor<SPP_REPORT_HTML, SPP_REPORT_PDF, SPP_REPORT_TEXT, SPP_REPORT_CSV, SPP_REPORT_XML>;

} // namespace

// Rows stand in table order, not by code: index 1 is PDF, whose code is 6. Use
// SPP_FindReportFormat to get from a code to its row.
std::span<const tagSPP_REPORT_FORMAT> SPP_GetReportFormats()
{
    return kReportFormatRows;
}

std::span<const tagSPP_REPORT_FORMAT* const> SPP_GetReportFormats(SPP_REPORT_DOOR door)
{
    switch (door) {
    case SPP_DOOR_SAVE_DIALOG: return kDoorSaveDialog;
    case SPP_DOOR_CATEGORIES: return kDoorCategories;
    case SPP_DOOR_BATCH_SAVE: return kDoorBatchSave;
    case SPP_DOOR_SUMMARY: return kDoorSummary;
    case SPP_DOOR_EXPORT: return kDoorExport;
    case SPP_DOOR_COMMAND_SAVE: return kDoorCommandSave;
    case SPP_DOOR_MAIL: return kDoorMail;
    case SPP_DOOR_WEB_SAVE: return kDoorWebSave;
    case SPP_DOOR_WEB_COMMAND: return kDoorWebCommand;
    case SPP_DOOR_PELIMOR: return kDoorPelimor;
    case SPP_DOOR_PELIMOR_BATCH: return kDoorPelimorBatch;
    // The count is no door; it leaves the switch and gets the empty span below.
    case SPP_REPORT_DOOR_COUNT: break;
    }
    // An empty span lets the lookups run their loop zero times and answer null for a value that is
    // no door.
    return {};
}

const tagSPP_REPORT_FORMAT* SPP_FindReportFormat(SCA_ULONG code)
{
    for (const tagSPP_REPORT_FORMAT& f : kReportFormatRows)
        if (f.code == code)
            return &f;
    return nullptr;
}

// Narrower than the lookup by code alone: a format may exist and still be refused by the door, as
// JSON is by the mail door.
const tagSPP_REPORT_FORMAT* SPP_FindReportFormat(SPP_REPORT_DOOR door, SCA_ULONG code)
{
    for (const tagSPP_REPORT_FORMAT* f : SPP_GetReportFormats(door))
        if (f->code == code)
            return f;
    return nullptr;
}

const tagSPP_REPORT_FORMAT* SPP_FindReportFormatOfName(SPP_REPORT_DOOR door, const char* path)
{
    if (!path)
        return nullptr;
    const char* slash = std::strrchr(path, '/');
    // Only the part after the last slash is searched, so the dot in "a.html/report" is not read as
    // an extension.
    const char* base = slash ? slash + 1 : path;
    const char* dot = std::strrchr(base, '.');
    // Without this test a file called ".html" would count as an HTML report with an empty base
    // name.
    if (!dot || dot == base)
        return nullptr;
    // The file flag keeps "x.sql" from matching the database row. A name ending in a bare dot
    // compares an empty text and matches nothing.
    for (const tagSPP_REPORT_FORMAT* f : SPP_GetReportFormats(door))
        if (f->file && f->extension && strcasecmp(dot + 1, f->extension) == 0)
            return f;
    return nullptr;
}

// A ".zip" name is judged by what stands before it: "auto.html.zip" becomes "auto.html" and gives
// HTML, while "auto.zip" becomes "auto", has no dot and gives null.
const tagSPP_REPORT_FORMAT* SPP_FindReportFormatOfSaveName(SPP_REPORT_DOOR door, const char* path)
{
    if (!SPP_IsZipReportName(path))
        return SPP_FindReportFormatOfName(door, path);
    // Four is the length of ".zip"; the subtraction cannot wrap because this point is reached only
    // for names that end in it.
    const std::string inner(path, std::strlen(path) - 4);
    return SPP_FindReportFormatOfName(door, inner.c_str());
}

int SPP_IsMailTextReport(SCA_ULONG format, SCA_ULONG mode)
{
    // Both conditions must hold: HTML with mode 0 gives 1, HTML with mode 1 or CSV with mode 0
    // gives 0.
    return mode == 0 && (format == SPP_REPORT_HTML || format == SPP_REPORT_TEXT) ? 1 : 0;
}
