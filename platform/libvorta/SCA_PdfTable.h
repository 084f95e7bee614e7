// A table of a PDF document: its id and the margins it keeps.
//
// Built in call order: OpenHeader (header row height), AddColumn per column
// (width in points, caption), CloseHeader, then per row OpenRow, one AddData
// call per column and CloseRow, and at last Close, which hands the table to
// the document. A column of width 0 takes the room the others leave; fixed
// widths wider than the page are scaled down to fit. The table breaks across
// pages and repeats its header row on each. A cell text wider than its
// column is shortened in the middle (a path keeps its file name, a closing
// mark in brackets stays whole); a progress cell is a bar filled to its
// percentage.
#pragma once

#include "SCA_Object.h"
#include "SCA_RecordText.h"

#include <memory>
#include <string>

class SCA_PdfDocument;
class SCA_PdfTableData;

class SCA_PdfTable : public SCA_Object {
public:
    // A table that belongs to no document; every call on it fails.
    SCA_PdfTable();
    // A table of document; showTitle 1 draws the title above the table.
    SCA_PdfTable(SCA_PdfDocument* document, const char* title, int showTitle);
    ~SCA_PdfTable() override;
    SCA_PdfTable(const SCA_PdfTable&) = delete;
    SCA_PdfTable& operator=(const SCA_PdfTable&) = delete;

    int OpenHeader(SCA_ULONG height);
    int AddColumn(SCA_ULONG width, const char* caption);
    int CloseHeader();
    int OpenRow();
    int AddDataText(const char* text);
    int AddDataString(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // A bar of width points (at most the column's), filled to percent,
    // which is taken within 0 to 100.
    int AddDataProgress(SCA_ULONG width, double percent);
    int CloseRow();
    int Close();

    SCA_RECORD_VALUE(SCA_ULONG, TableId, m_tableId)
    SCA_ULONG GetMarginTop() const { return m_marginTop; }
    SCA_ULONG GetMarginBottom() const { return m_marginBottom; }

protected:
    SCA_ULONG m_tableId = 0;
    SCA_ULONG m_marginTop = 0;
    SCA_ULONG m_marginBottom = 0;

private:
    enum State { DETACHED, NEW, HEADER, READY, ROW, CLOSED };
    int AddCell(std::string text, float progress, float barWidth);

    SCA_PdfDocument* m_document = nullptr;
    State m_state = DETACHED;
    std::unique_ptr<SCA_PdfTableData> m_data;
};
