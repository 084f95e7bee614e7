// The report formats, written once: one row per format with every text a
// format shows, and for each door of the programs (a dialog, a menu, a web
// form, a command-line option) the formats it offers in the order it shows
// them.
//
// Adding a format is a row here, its code in the doors that offer it, and
// its writer (SCA_DupReporter, SCA_DupReportPass and, for summaries,
// SCA_DupExporterSmr). A door reads its texts from the row; a text column a
// door does not show may be null. Texts differ between doors where the
// programs have always written them so ("BKR Format" in the save dialog,
// "Save Tolvane Report" on its file dialog): each one is a column.
#pragma once

#include "SCA_Types.h"

#include <span>

// Report format codes: the numbers the writers take and commands, settings
// and forms carry.
constexpr SCA_ULONG SPP_REPORT_HTML = 0;
constexpr SCA_ULONG SPP_REPORT_TEXT = 1;
constexpr SCA_ULONG SPP_REPORT_CSV = 2;
constexpr SCA_ULONG SPP_REPORT_BKR = 3;
constexpr SCA_ULONG SPP_REPORT_SQL = 4;
constexpr SCA_ULONG SPP_REPORT_XML = 5;
constexpr SCA_ULONG SPP_REPORT_PDF = 6;
constexpr SCA_ULONG SPP_REPORT_XLS = 9;
constexpr SCA_ULONG SPP_REPORT_JSON = 14;

struct tagSPP_REPORT_FORMAT {
    SCA_ULONG code;
    // "JSON": the format alone (a command's combos, the batch dialogs).
    const char* name;
    // "json". The database's "sql" names no file (file is 0).
    const char* extension;
    // "application/json": the file's content type, as a mailed report's
    // attachment is labelled. Null for the database.
    const char* mimeType;
    // 1 when the format is written to a file; 0 for the database.
    int file;
    // 1 when the file may be written into a ZIP archive (pelimor -compress).
    int compressible;
    // ":/images/file_json_16px.png"
    const char* icon;
    // "JSON Files (*.json)": the filter of a file dialog.
    const char* filter;
    // "JSON Format": the results window's save dialog.
    const char* formatText;
    // "Save JSON Report": that dialog's file dialog.
    const char* saveCaption;
    // "JSON Format ...": the reports window's menus.
    const char* menuText;
    // "To JSON Report ...": the results window's category export menu.
    const char* exportText;
    // "JSON Report": the web's save page.
    const char* webText;
    // "JSON Report To": the web command form's "Always Save".
    const char* webCommandText;
    // "save_json_report" and "save_json_summary": pelimor's save options.
    const char* reportOption;
    const char* summaryOption;
    // "save_html_reports": pelimor's batch search download option.
    const char* batchOption;
};

// The doors that offer report formats.
enum SPP_REPORT_DOOR : SCA_ULONG {
    // The results window's "Save Duplicate Files Report" (formatText,
    // saveCaption, filter); "SQL Database" only where the caller offers it.
    SPP_DOOR_SAVE_DIALOG,
    // The results window's "Export Categories" (exportText, filter).
    SPP_DOOR_CATEGORIES,
    // The results window's "Export Reports ...", one report per category
    // (name).
    SPP_DOOR_BATCH_SAVE,
    // The reports window's "Save Summary" (menuText, filter).
    SPP_DOOR_SUMMARY,
    // The reports window's "Export" menu after its first entry, the
    // product's own format (menuText).
    SPP_DOOR_EXPORT,
    // A command's "Save" combo in the client (name).
    SPP_DOOR_COMMAND_SAVE,
    // Mailing a report: a command's "Send" combo, the mail options and the
    // attachment a command sends (name).
    SPP_DOOR_MAIL,
    // The web's save page (webText); every format of the table is taken.
    SPP_DOOR_WEB_SAVE,
    // The web command form's "Always Save" (webCommandText).
    SPP_DOOR_WEB_COMMAND,
    // pelimor's save options, in the order the saves run (reportOption,
    // summaryOption).
    SPP_DOOR_PELIMOR,
    // pelimor's batch search; the first option given counts (batchOption).
    SPP_DOOR_PELIMOR_BATCH,
    SPP_REPORT_DOOR_COUNT
};

// Every format of the table.
std::span<const tagSPP_REPORT_FORMAT> SPP_GetReportFormats();
// The formats a door offers, in the order it shows them.
std::span<const tagSPP_REPORT_FORMAT* const> SPP_GetReportFormats(SPP_REPORT_DOOR door);
// The row of a code; null for a code that is no report format.
const tagSPP_REPORT_FORMAT* SPP_FindReportFormat(SCA_ULONG code);
// The row of a code the door offers; null when it does not offer it.
const tagSPP_REPORT_FORMAT* SPP_FindReportFormat(SPP_REPORT_DOOR door, SCA_ULONG code);

// The format of a file the door offers whose extension a file name ends in
// (any letter case), or null: a name that carries an extension of one says
// what file it is. A dot that leads the name (".profile") starts no
// extension, and the database's "sql" names no file.
const tagSPP_REPORT_FORMAT* SPP_FindReportFormatOfName(SPP_REPORT_DOOR door, const char* path);

// 1 when a mailed report of that format and report type can be the mail's
// own text: a summary (type 0) in HTML or text. Every other report travels
// as an attached file.
int SPP_IsMailTextReport(SCA_ULONG format, SCA_ULONG mode);
