#include "SCA_XmlElement.h"

#include "SCA_Report.h"

#include <cstdlib>
#include <cstring>

namespace {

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
    for (Item* it = GetHead(); it; it = it->next) {
        delete it->element;
        it->element = nullptr;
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
