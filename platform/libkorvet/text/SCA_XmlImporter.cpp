/*
 * Turns the text of XML attributes and elements into strings, numbers, booleans and table values,
 * falling back to a default. The property getters take their text from GetProperty and the value
 * getters from ChildText; both then use the same parsers and store helpers. Null text stands for
 * "absent", so a missing element or child needs no handling of its own. The parsers write their
 * output only on success, and the getters rely on that when they store the default afterwards.
 */
#include "SCA_XmlImporter.h"

#include "SCA_ConfigObj.h"
#include "SCA_KorvetText.h"
#include "SCA_Report.h"
#include "SCA_XmlElement.h"

#include <cstring>
#include <string>
#include <strings.h>

namespace {

int IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

int SCA_XmlImporter::ParseNumber(const char* text, SCA_ULONG* value)
{
    if (!text)
        return 0;
    while (IsBlank(*text))
        ++text;
    // A sign or an empty text fails here, so "-1" and "+1" are not numbers.
    if (*text < '0' || *text > '9')
        return 0;
    unsigned long long n = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        n = n * 10 + static_cast<unsigned>(*text - '0');
        // Testing after each digit keeps n far below the 64-bit limit however long the text is.
        // 4294967295 passes, 4294967296 does not.
        if (n > 0xFFFFFFFFull)
            return 0;
    }
    while (IsBlank(*text))
        ++text;
    // Anything after the number makes it invalid: "12 MB" fails and does not give 12.
    if (*text)
        return 0;
    if (value)
        *value = static_cast<SCA_ULONG>(n);
    return 1;
}

int SCA_XmlImporter::ParseBool(const char* text, int* value)
{
    if (!text)
        return 0;
    while (IsBlank(*text))
        ++text;
    // A copy, because the blanks at the end cannot be cut from the caller's text.
    std::string word(text);
    while (!word.empty() && IsBlank(word.back()))
        word.pop_back();
    static const struct {
        const char* name;
        int value;
    } kNames[] = {{"yes", 1}, {"no", 0}, {"true", 1}, {"false", 0}, {"on", 1}, {"off", 0}, {"1", 1}, {"0", 0}};
    for (const auto& n : kNames)
        if (strcasecmp(word.c_str(), n.name) == 0) {
            if (value)
                *value = n.value;
            return 1;
        }
    return 0;
}

int SCA_XmlImporter::LookUp(const tagSCA_XML_ENUM* table, const char* text, SCA_ULONG* value)
{
    if (!table || !text)
        return 0;
    // The null name is the only end mark, so a table without one would be read past its end.
    for (; table->name; ++table)
        if (std::strcmp(table->name, text) == 0) {
            if (value)
                *value = table->value;
            return 1;
        }
    return 0;
}

const char* SCA_XmlImporter::ChildText(SCA_XmlElement* element, const char* child)
{
    if (!element)
        return nullptr;
    if (child) {
        SCA_XmlElement* c = nullptr;
        if (!element->GetElement(child, &c))
            return nullptr;
        element = c;
    }
    const char* v = element->GetValue();
    // An empty text becomes null here, so callers test for one case only.
    return v && *v ? v : nullptr;
}

int SCA_XmlImporter::StoreText(const char* text, char* buffer, SCA_ULONG size, const char* def)
{
    if (!buffer || size == 0)
        return 0;
    // The length must be below the size to leave room for the ending null: a buffer of 8 takes 7
    // characters.
    if (text && *text && std::strlen(text) < size) {
        std::memcpy(buffer, text, std::strlen(text) + 1);
        return 1;
    }
    if (def)
        sca_set_record_text(buffer, size, def);
    // A text that is too long returns 0 even though the default was stored, so the caller can tell
    // it from an absent one.
    return def && !(text && *text) ? 1 : 0;
}

int SCA_XmlImporter::StoreEnum(const char* text, const char* what, const tagSCA_XML_ENUM* table, SCA_ULONG* value,
                               SCA_ULONG def, int report)
{
    // An absent text goes straight to the default.
    if (text && *text && LookUp(table, text, value))
        return 1;
    if (value)
        *value = def;
    // Only a text that is present but unknown is reported; a missing one is normal.
    if (report && text && *text)
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_XmlImporter: invalid value of %s - %s", what ? what : "element", text);
    return 0;
}

int SCA_XmlImporter::GetStringProperty(SCA_XmlElement* element, const char* name, char* buffer, SCA_ULONG size,
                                       const char* def)
{
    return StoreText(element ? element->GetProperty(name) : nullptr, buffer, size, def);
}

int SCA_XmlImporter::GetNumProperty(SCA_XmlElement* element, const char* name, SCA_ULONG* value, SCA_ULONG def)
{
    // A null element takes the default, just as a missing or invalid number does.
    if (element && ParseNumber(element->GetProperty(name), value))
        return 1;
    if (value)
        *value = def;
    return 0;
}

int SCA_XmlImporter::GetEnumProperty(SCA_XmlElement* element, const char* name, const tagSCA_XML_ENUM* table,
                                     SCA_ULONG* value, SCA_ULONG def, int report)
{
    return StoreEnum(element ? element->GetProperty(name) : nullptr, name, table, value, def, report);
}

int SCA_XmlImporter::GetStringValue(SCA_XmlElement* element, const char* child, char* buffer, SCA_ULONG size,
                                    const char* def)
{
    return StoreText(ChildText(element, child), buffer, size, def);
}

int SCA_XmlImporter::GetNumValue(SCA_XmlElement* element, const char* child, SCA_ULONG* value, SCA_ULONG def)
{
    if (ParseNumber(ChildText(element, child), value))
        return 1;
    if (value)
        *value = def;
    return 0;
}

int SCA_XmlImporter::GetBoolValue(SCA_XmlElement* element, const char* child, int* value, int def)
{
    if (ParseBool(ChildText(element, child), value))
        return 1;
    if (value)
        *value = def;
    return 0;
}

int SCA_XmlImporter::GetEnumValue(SCA_XmlElement* element, const char* child, const tagSCA_XML_ENUM* table,
                                  SCA_ULONG* value, SCA_ULONG def, int report)
{
    return StoreEnum(ChildText(element, child), child, table, value, def, report);
}

int SCA_XmlImporter::GetExcludes(SCA_XmlElement* element, SCA_ConfigObj* excludeDirs)
{
    if (!element || !excludeDirs)
        return 0;
    // The children's tag names are not looked at, so the text of any child element counts as a
    // path.
    for (SCA_ListItem<SCA_XmlElement*>& item : *element) {
        const char* path = item.element ? item.element->GetValue() : nullptr;
        // Empty children and paths already listed are skipped, so reading the same element twice
        // adds nothing new.
        if (!path || !*path || excludeDirs->IsFieldExists(path))
            continue;
        // Paths added before a failure stay in the object.
        if (!excludeDirs->AddField(path, "", 0))
            return 0;
    }
    return 1;
}
