// A table of a PDF document: its id and the margins it keeps.
#pragma once

#include "SCA_Object.h"
#include "SCA_RecordText.h"

class SCA_PdfTable : public SCA_Object {
public:
    SCA_PdfTable() { m_status = 1; }

    SCA_RECORD_VALUE(SCA_ULONG, TableId, m_tableId)
    SCA_ULONG GetMarginTop() const { return m_marginTop; }
    SCA_ULONG GetMarginBottom() const { return m_marginBottom; }

protected:
    SCA_ULONG m_tableId = 0;
    SCA_ULONG m_marginTop = 0;
    SCA_ULONG m_marginBottom = 0;
};
