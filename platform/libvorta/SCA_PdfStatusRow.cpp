/*
 * Appends label and value fields to a row that owns them: a field the list refuses is deleted at
 * once, the others with the row.
 */
#include "SCA_PdfStatusRow.h"

#include "SCA_PdfStatusField.h"
#include <new>

SCA_PdfStatusRow::~SCA_PdfStatusRow()
{
    for (SCA_ListItem<SCA_PdfStatusField*>& item : m_fields)
        delete item.element;
}

int SCA_PdfStatusRow::AddField(const char* label, const char* value)
{
    SCA_PdfStatusField* field = new (std::nothrow) SCA_PdfStatusField(label, value);
    if (!field)
        return 0;
    if (!m_fields.AddItemToTail(field)) {
        delete field;
        return 0;
    }
    return 1;
}
