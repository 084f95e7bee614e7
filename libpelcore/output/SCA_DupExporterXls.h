// Full-report Excel workbook writer (report modes 1 and 5): the sheets
// "Summary" (with the categories table and its pie chart when the category
// section is on), "Duplicate File Sets" and, in mode 5, "Duplicate Files".
//
// It shares the set-list rules of the line writers but writes a workbook:
// constant memory (rows in increasing order per sheet), strings always as
// strings, numbers as doubles, file times as date-times. A sheet that would
// pass the format's last row ends there with one warning. The workbook goes
// to a temporary file beside the target, renamed only when it is complete.
#pragma once

#include "SCA_DupExporterLine.h"

#include <xlsxwriter.h>

class SCA_DupExporterXls : public SCA_DupExporterLine {
public:
    explicit SCA_DupExporterXls(SCA_DupReporter* reporter);

    // Creates, fills and closes the workbook; 1 or 0.
    int DoExport(SCA_DupReport* report, const char* path);

protected:
    int InitFormats(lxw_workbook* workbook);
    int ExportReport(SCA_DupReport* report, lxw_workbook* workbook);
    int AddWorksheet(SCA_DupReport* report, const char* name, lxw_workbook* workbook, lxw_worksheet** sheet);
    int ExportSummary(SCA_DupReport* report, lxw_worksheet* sheet);
    int ExportCategories(SCA_DupReport* report, lxw_workbook* workbook, lxw_worksheet* sheet);
    int ExportSetList(SCA_DupReport* report, lxw_worksheet* sheet);
    int ExportFileList(SCA_DupReport* report, SCA_ULONG mostSets, lxw_worksheet* sheet);

    // A workbook is no line document; DoExport builds it.
    int ExportDocument(SCA_DupReport*) override { return 0; }

    // The last row a sheet may use (the format's; lowered by tests).
    lxw_row_t m_lastRow;

private:
    enum Format {
        CAPTION,
        TITLE,
        HEADER,
        TEXT,
        TEXT_LAST,
        NUMBER,
        NUMBER_LAST,
        PERCENT,
        PERCENT_LAST,
        DATE,
        DATE_LAST,
        FORMAT_COUNT
    };
    // 1 when rows more rows fit on the sheet; the first time they do not,
    // one warning names the sheet.
    int RowsFit(SCA_ULONG rows);
    // The header row of a table: captions in columns 1 on.
    void WriteHeaders(lxw_worksheet* sheet, lxw_row_t row, std::initializer_list<const char*> captions);
    void WriteText(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const char* text, Format format);

    lxw_row_t m_row = 0;
    const char* m_sheetName = "";
    int m_sheetFull = 0;
    lxw_format* m_formats[FORMAT_COUNT] = {};
};
