// A frame of status rows on a PDF page, with its margins.
//
// Rows of label and value fields, laid out in columns across the page
// width: column k gets a share of the width in proportion to its stretch
// (1 unless set). Close hands the frame to the document.
#pragma once

#include "SCA_List.h"
#include "SCA_PdfStatusRow.h"
#include "SCA_RecordText.h"

#include <memory>
#include <string>
#include <vector>

class SCA_PdfDocument;
class SCA_PdfStatusFrameData;

class SCA_PdfStatusFrame : public SCA_Object {
public:
    // A frame that belongs to no document; every call on it fails.
    SCA_PdfStatusFrame();
    // A frame of document titled title; labelWidth is the width in points of
    // every label, 0 to size labels to the widest of their column.
    SCA_PdfStatusFrame(SCA_PdfDocument* document, const char* title, SCA_ULONG labelWidth);
    ~SCA_PdfStatusFrame() override;
    SCA_PdfStatusFrame(const SCA_PdfStatusFrame&) = delete;
    SCA_PdfStatusFrame& operator=(const SCA_PdfStatusFrame&) = delete;

    // Stretch of a column (a positive factor; 1 by default).
    int SetColumnStretch(SCA_ULONG column, double stretch);
    // A new row at the end of the frame, owned by the frame; null when it
    // cannot be added.
    SCA_PdfStatusRow* AddRow();
    int Close();

    SCA_RECORD_VALUE(SCA_ULONG, MarginTop, m_marginTop)
    SCA_RECORD_VALUE(SCA_ULONG, MarginBottom, m_marginBottom)
    SCA_List<SCA_PdfStatusRow*>* GetRows() { return &m_rows; }

private:
    void DeleteRows();

    SCA_ULONG m_marginTop = 0;
    SCA_ULONG m_marginBottom = 0;
    SCA_List<SCA_PdfStatusRow*> m_rows;
    SCA_PdfDocument* m_document = nullptr;
    std::string m_title;
    SCA_ULONG m_labelWidth = 0;
    std::vector<double> m_stretch;
    int m_closed = 0;
};
