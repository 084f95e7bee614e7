// A frame of status rows on a PDF page, with its margins.
#pragma once

#include "SCA_List.h"
#include "SCA_PdfStatusRow.h"
#include "SCA_RecordText.h"

class SCA_PdfStatusFrame : public SCA_Object {
public:
    SCA_PdfStatusFrame() { m_status = 1; }

    SCA_RECORD_VALUE(SCA_ULONG, MarginTop, m_marginTop)
    SCA_RECORD_VALUE(SCA_ULONG, MarginBottom, m_marginBottom)
    SCA_List<SCA_PdfStatusRow*>* GetRows() { return &m_rows; }

private:
    SCA_ULONG m_marginTop = 0;
    SCA_ULONG m_marginBottom = 0;
    SCA_List<SCA_PdfStatusRow*> m_rows;
};
