// Reader of values from parsed XML settings (SCA_XmlParser elements).
//
// A property is an attribute of the element; a value is the text of the
// named child element, or of the element itself when no name is given.
// An empty text counts as absent.
//
// Text getters: 1 when the text was copied, or when it is absent and the
// default (not null) was copied instead; 0 when it is absent without a
// default (the buffer stays as it was) or longer than the buffer (the
// default, when given, is stored: a cut path would name another directory).
// Number, boolean and named-value getters: 1 when the value is there and
// valid, else 0 with the default stored.
//
// Numbers are unsigned 32-bit decimals (blanks around them allowed);
// booleans "yes"/"no", "true"/"false", "on"/"off" or "1"/"0", any case;
// named values are looked up in a table, exactly as written.
#pragma once

#include "SCA_Object.h"

class SCA_XmlElement;
class SCA_ConfigObj;

// One name of a named value; a table ends with a null name.
struct tagSCA_XML_ENUM {
    const char* name;
    SCA_ULONG value;
};

class SCA_XmlImporter : public SCA_Object {
public:
    SCA_XmlImporter() { m_status = 1; }

    int GetStringProperty(SCA_XmlElement* element, const char* name, char* buffer, SCA_ULONG size, const char* def);
    int GetNumProperty(SCA_XmlElement* element, const char* name, SCA_ULONG* value, SCA_ULONG def);
    // report 1: a name the table does not know is reported (level 5).
    int GetEnumProperty(SCA_XmlElement* element, const char* name, const tagSCA_XML_ENUM* table, SCA_ULONG* value,
                        SCA_ULONG def, int report = 0);

    int GetStringValue(SCA_XmlElement* element, const char* child, char* buffer, SCA_ULONG size, const char* def);
    int GetNumValue(SCA_XmlElement* element, const char* child, SCA_ULONG* value, SCA_ULONG def);
    int GetBoolValue(SCA_XmlElement* element, const char* child, int* value, int def);
    int GetEnumValue(SCA_XmlElement* element, const char* child, const tagSCA_XML_ENUM* table, SCA_ULONG* value,
                     SCA_ULONG def, int report = 0);

    // Adds every child's text as an excluded directory (a field named by
    // the path with an empty value) unless the object has it already.
    // 1, or 0 when a field cannot be added.
    int GetExcludes(SCA_XmlElement* element, SCA_ConfigObj* excludeDirs);

    static int ParseNumber(const char* text, SCA_ULONG* value);
    static int ParseBool(const char* text, int* value);
    static int LookUp(const tagSCA_XML_ENUM* table, const char* text, SCA_ULONG* value);

private:
    static const char* ChildText(SCA_XmlElement* element, const char* child);
    int StoreText(const char* text, char* buffer, SCA_ULONG size, const char* def);
    int StoreEnum(const char* text, const char* what, const tagSCA_XML_ENUM* table, SCA_ULONG* value, SCA_ULONG def,
                  int report);
};
