// One XML element: its name, its text value, its properties (attributes) and,
// as the list it derives from, its child elements, which it owns. Each child
// item is named by the child's element name.
//
// Elements made by SCA_XmlParser also keep the parsed node they came from
// (GetNode), valid while the SCA_XmlFile that holds them lives; readers that
// work on the node tree itself (the rule lists) take it from there.
#pragma once

#include "SCA_ConfigObj.h"
#include "SCA_List.h"

#include <pugixml.hpp>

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

    // The first child element of that name, ASCII letters compared without
    // regard to case; 1 when found, else 0 with *out untouched.
    int GetElement(const char* name, SCA_XmlElement** out) const;
    // The value of the first property of that name (ASCII case ignored), or
    // null when there is none. A property without text gives "".
    const char* GetProperty(const char* name);

    pugi::xml_node GetNode() const { return m_node; }
    void SetNode(const pugi::xml_node& node) { m_node = node; }

private:
    char* m_name = nullptr;
    char* m_value = nullptr;
    SCA_ConfigObj m_properties;
    pugi::xml_node m_node;
};
