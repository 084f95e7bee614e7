/*
 * Keeps the class name as a heap copy that SetClassName replaces and the destructor frees.
 */
#include "SCA_ClsClass.h"

#include "SCA_Report.h"

#include <cstdlib>
#include <cstring>

SCA_ClsClass::SCA_ClsClass(SPP_ConfigUser* user) : m_ruleList(user)
{
    m_status = 1;
}

SCA_ClsClass::~SCA_ClsClass()
{
    std::free(m_className);
}

int SCA_ClsClass::SetClassName(const char* text)
{
    // The old name goes first, so a failed allocation leaves none, and text must not point into
    // the current name.
    std::free(m_className);
    m_className = nullptr;
    if (!text || !*text)
        return 1;
    std::size_t size = std::strlen(text) + 1;
    m_className = static_cast<char*>(std::malloc(size));
    if (!m_className) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot alloc " SCA_FMT_L " bytes of memory", static_cast<SCA_LONG>(size));
        return 0;
    }
    std::memcpy(m_className, text, size);
    return 1;
}
