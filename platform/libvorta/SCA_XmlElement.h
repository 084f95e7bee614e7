// One XML element: its name, its text value, its properties (attributes) and,
// as the list it derives from, its child elements, which it owns.
#pragma once

#include "SCA_ConfigObj.h"
#include "SCA_List.h"

class SCA_XmlElement : public SCA_List<SCA_XmlElement*> {
public:
    SCA_XmlElement() : m_properties("Properties") {}
    ~SCA_XmlElement() override;

    // The texts, null when none.
    const char* GetName() const { return m_name; }
    const char* GetValue() const { return m_value; }
    // Replace the text; a null or empty text leaves none and gives 1. 0 when
    // memory is short (reported; no text kept).
    int SetName(const char* text);
    int SetValue(const char* text);
    SCA_ConfigObj* GetProperties() { return &m_properties; }

private:
    char* m_name = nullptr;
    char* m_value = nullptr;
    SCA_ConfigObj m_properties;
};
