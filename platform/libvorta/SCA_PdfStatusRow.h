// One row of a PDF status frame: its id, height, padding and fields.
#pragma once

#include "SCA_List.h"
#include "SCA_RecordText.h"

class SCA_PdfStatusField;

class SCA_PdfStatusRow : public SCA_Object {
public:
    SCA_PdfStatusRow() { m_status = 1; }
    ~SCA_PdfStatusRow() override;
    SCA_PdfStatusRow(const SCA_PdfStatusRow&) = delete;
    SCA_PdfStatusRow& operator=(const SCA_PdfStatusRow&) = delete;

    // Appends a field (label and value) to the row; the row owns it.
    int AddField(const char* label, const char* value);

    SCA_RECORD_VALUE(SCA_ULONG, RowId, m_rowId)
    SCA_RECORD_VALUE(SCA_ULONG, Height, m_height)
    SCA_RECORD_VALUE(SCA_ULONG, PaddingTop, m_paddingTop)
    SCA_RECORD_VALUE(SCA_ULONG, PaddingBottom, m_paddingBottom)
    SCA_List<SCA_PdfStatusField*>* GetFields() { return &m_fields; }
    SCA_ULONG GetFieldCount() const { return m_fields.Count(); }

private:
    SCA_ULONG m_rowId = 0;
    SCA_ULONG m_height = 0;
    SCA_ULONG m_paddingTop = 0;
    SCA_ULONG m_paddingBottom = 0;
    SCA_List<SCA_PdfStatusField*> m_fields;
};
