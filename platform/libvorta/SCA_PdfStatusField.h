// One field of a PDF status row: a label and its value.
#pragma once

#include "SCA_Object.h"
#include "SCA_Utf8.h"

#include <string>

class SCA_PdfStatusField : public SCA_Object {
public:
    // Both texts in their drawn form (SCA_Utf8ForDrawing), as every other
    // text of a document.
    SCA_PdfStatusField(const char* label, const char* value)
        : m_label(SCA_Utf8ForDrawing(label ? label : "")), m_value(SCA_Utf8ForDrawing(value ? value : ""))
    {
        m_status = 1;
    }

    const std::string& GetLabel() const { return m_label; }
    const std::string& GetValue() const { return m_value; }

private:
    std::string m_label;
    std::string m_value;
};
