// An Excel workbook (xlsx, through libxlsxwriter) that replaces its target
// only when it was written whole.
//
// The workbook is made in constant-memory mode: each worksheet streams its
// rows to a temporary file in the process's private temporary directory, so
// a sheet of a million rows takes little memory; rows must then be written
// in increasing order per sheet. The document itself goes to a temporary
// file beside the target, renamed over the target by Close; Discard (or the
// destructor) removes it and leaves the target as it was.
#pragma once

#include "SCA_Object.h"

#include <string>
#include <xlsxwriter.h>

class SCA_XlsWorkbook : public SCA_Object {
public:
    // The format's last row number (rows count from 0).
    static constexpr lxw_row_t LAST_ROW = LXW_ROW_MAX - 1;

    SCA_XlsWorkbook() { m_status = 1; }
    ~SCA_XlsWorkbook() override;
    SCA_XlsWorkbook(const SCA_XlsWorkbook&) = delete;
    SCA_XlsWorkbook& operator=(const SCA_XlsWorkbook&) = delete;

    // Starts a workbook for target; null (with an errno value in *error)
    // when it cannot be made.
    lxw_workbook* Create(const char* target, SCA_ULONG* error = nullptr);

    // What a document says of itself: its title (its subject too), author,
    // category and keywords.
    struct Properties {
        const char* title;
        const char* author;
        const char* category;
        const char* keywords;
    };
    // Create, then the properties, each made safe as a cell text is. A
    // workbook that cannot be made (a null target too) is reported as
    // "<cannotCreate> - <target>", and null answered.
    lxw_workbook* Create(const char* target, const Properties& properties, const char* cannotCreate);
    lxw_workbook* GetWorkbook() const { return m_workbook; }
    // Writes the workbook and renames it over the target: LXW_NO_ERROR, or
    // libxlsxwriter's error (or LXW_ERROR_CREATING_TMPFILE when the rename
    // failed), the target then unchanged. A workbook one of whose cells
    // WriteString could not write, or whose rows could not be streamed to
    // their temporary file, is not written: that error is answered.
    lxw_error Close();
    // Drops the workbook; the target stays as it was.
    void Discard();

    // A cell text made safe for the file: ill-formed UTF-8 becomes U+FFFD,
    // control characters are dropped, U+FFFE and U+FFFF (which the XML of a
    // workbook cannot hold) are written "\ufffe" and "\uffff" as the XML
    // export writes them, and it is cut (on a character boundary) to the
    // format's 32,767 characters.
    static std::string CellText(const char* text);
    // Writes text as a string cell (never a formula, whatever it starts
    // with). A failure is kept for Close of the sheet's workbook.
    static lxw_error WriteString(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const char* text,
                                 lxw_format* format);

private:
    // The first failed cell write of the workbook's sheets (LXW_NO_ERROR
    // for none), forgotten for them.
    lxw_error TakeCellError();

    lxw_workbook* m_workbook = nullptr;
    std::string m_tempPath;
    std::string m_target;
    std::string m_tmpDir;
};
