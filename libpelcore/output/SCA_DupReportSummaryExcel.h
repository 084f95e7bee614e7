// Multi-report summary as an Excel workbook: the sheet "Summary" with the
// summary block, the hosts (with a pie chart of two or more) and the
// reports included, then one sheet per report named after its command.
//
// Sheet names: at most 26 characters of the command name, anything but
// letters, digits, blanks, '-' and '_' as '_'; an empty name gives
// "Report". A name already given out (compared without regard to case, and
// "Summary" counts as given) gets "_1", "_2" ..., its base shortened so
// that name and suffix stay within the format's 31 characters.
//
// The workbook is written only by Close, to a temporary file beside the
// target renamed over it; a writer destroyed before leaves no file.
#pragma once

#include "SCA_DupSummaryFrame.h"
#include "SCA_XlsWorkbook.h"

#include <set>
#include <string>

class SCA_DupReportSummaryExcel : public SCA_DupSummaryFrame {
public:
    SCA_DupReportSummaryExcel(SPP_Config* config, SCA_DupConfigUser* user, SCA_ConfigObj* params, SCA_Event* stopEvent);

    int Init(const char* path, const char* title, SCA_ULONG chartFlags, SCA_ULONG historyDays);
    int AddReportIndex(SCA_ReportInfoList* list) override;
    int AddReport(SCA_DupReport* report) override;
    int Close();

    // The sheet name for a command name (registered once given out).
    int BuildWorksheetName(const char* commandName, char* name, SCA_ULONG size);

    // The nine cell formats of the summary workbooks, in this order: top
    // row, caption, header, text, last text, number, last number, decimal,
    // last decimal.
    enum Format { TOP, CAPTION, HEADER, TEXT, TEXT_LAST, NUMBER, NUMBER_LAST, DECIMAL, DECIMAL_LAST, FORMAT_COUNT };
    static void MakeFormats(lxw_workbook* workbook, lxw_format* formats[FORMAT_COUNT]);
    // A pie chart of the values in column valueCol (labels in column B) of
    // rows first to last of the sheet, titled title, placed at row.
    static void InsertPieChart(lxw_workbook* workbook, lxw_worksheet* sheet, const char* sheetName, const char* title,
                               lxw_row_t first, lxw_row_t last, lxw_col_t valueCol, lxw_row_t row, double xScale,
                               double yScale);

protected:
    int InitFormats(lxw_workbook* workbook);
    int AddWorksheet(const char* title, const char* sheetName, lxw_worksheet** sheet, lxw_row_t* row);
    int AddSummary(const char* title, SCA_ConfigObj* fields) override;
    int AddHosts(const char* title, SCA_DupStats* stats) override;
    int AddReports(const char* title, SCA_ReportInfoList* list) override;
    int AddDupSetList(SCA_DupReport* report, SCA_ULONG count) override;
    int AddPieChart(const char* title, SCA_ULONG kind, SCA_SummaryValueList* values) override;

private:
    void Text(lxw_row_t row, lxw_col_t col, const std::string& text, Format format);
    void Headers(lxw_row_t row, std::initializer_list<const char*> captions);

    SCA_XlsWorkbook m_file;
    lxw_workbook* m_workbook = nullptr;
    lxw_worksheet* m_summarySheet = nullptr;
    lxw_row_t m_summaryRow = 1;
    lxw_format* m_formats[FORMAT_COUNT] = {};
    // The sheet the pieces write to, its name and next free row.
    lxw_worksheet* m_sheet = nullptr;
    std::string m_sheetName;
    lxw_row_t m_row = 0;
    // Sheet names given out, in lower case.
    std::set<std::string> m_sheetNames;
    std::string m_path;
};
