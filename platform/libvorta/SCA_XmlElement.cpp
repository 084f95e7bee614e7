/*
 * Keeps an element's name and value as malloc'd strings it owns, deletes its child elements with
 * it, and looks up children and properties by name. Both lookups scan from the head, so the first
 * of several equal names is the one found.
 */
#include "SCA_XmlElement.h"

#include "SCA_Report.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// The old text is freed first, so text must not point into *slot, and a failed allocation leaves
// null.
int ReplaceText(char** slot, const char* text)
{
    std::free(*slot);
    *slot = nullptr;
    if (!text || !*text)
        return 1;
    std::size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(size));
    if (!copy) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot alloc " SCA_FMT_L " bytes of memory", static_cast<SCA_LONG>(size));
        return 0;
    }
    std::memcpy(copy, text, size);
    *slot = copy;
    return 1;
}

} // namespace

SCA_XmlElement::~SCA_XmlElement()
{
    // List items hold bare pointers; deleting each child recurses through its own children.
    for (Item& item : *this) {
        delete item.element;
        item.element = nullptr;
    }
    Clear();
    std::free(m_name);
    std::free(m_value);
}

int SCA_XmlElement::SetName(const char* text)
{
    return ReplaceText(&m_name, text);
}

int SCA_XmlElement::SetValue(const char* text)
{
    return ReplaceText(&m_value, text);
}

int SCA_XmlElement::GetElement(const char* name, SCA_XmlElement** out) const
{
    if (!name)
        return 0;
    for (Item& item : *this) {
        SCA_XmlElement* e = item.element;
        if (e && e->m_name && strcasecmp(e->m_name, name) == 0) {
            if (out)
                *out = e;
            return 1;
        }
    }
    return 0;
}

const char* SCA_XmlElement::GetProperty(const char* name)
{
    if (!name)
        return nullptr;
    for (SCA_Field* f = m_properties.GetHead(); f; f = f->GetNext()) {
        // Nested objects are skipped; null means no such property.
        if (!f->IsConfigObj() && strcasecmp(f->GetName(), name) == 0)
            return f->GetValue() ? f->GetValue() : "";
    }
    return nullptr;
}
