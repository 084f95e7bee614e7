// One field of a PDF status row: a label and its value.
#pragma once

#include "SCA_Object.h"
#include "SCA_Utf8.h"

#include <string>

class SCA_PdfStatusField : public SCA_Object {
public:
    // Both texts are cleaned for printing (U+FFFD, no control characters).
    SCA_PdfStatusField(const char* label, const char* value)
        : m_label(SCA_Utf8ForPrint(label ? label : "")), m_value(SCA_Utf8ForPrint(value ? value : ""))
    {
        m_status = 1;
    }

    const std::string& GetLabel() const { return m_label; }
    const std::string& GetValue() const { return m_value; }

private:
    std::string m_label;
    std::string m_value;
};
