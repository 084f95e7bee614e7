/*
 * Stores a logged operation's texts as heap copies it owns: both setters go through one helper,
 * and the destructor frees what they left.
 */
#include "SCA_ProcessOp.h"

#include "SCA_Report.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Heap copy of text into *slot, freeing the old one; see SetName.
int ReplaceText(char** slot, const char* text, int mask)
{
    // The old copy goes first, so a failed allocation below leaves a null slot, which the getters
    // show as "".
    std::free(*slot);
    *slot = nullptr;
    if (!text || !*text)
        return 1;
    std::size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(size));
    if (!copy) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot alloc " SCA_FMT_L " bytes of memory - " SCA_FMT_L,
                   static_cast<SCA_LONG>(size), static_cast<SCA_LONG>(ENOMEM));
        return 0;
    }
    std::memcpy(copy, text, size);
    // Only ASCII letters change, so length, digits and punctuation survive: "Ab-1.txt" becomes
    // "XX-1.XXX".
    if (mask) {
        for (char* p = copy; *p; ++p)
            if ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z'))
                *p = 'X';
    }
    *slot = copy;
    return 1;
}

} // namespace

SCA_ProcessOp::~SCA_ProcessOp()
{
    std::free(m_name);
    std::free(m_description);
}

int SCA_ProcessOp::SetName(const char* text, int mask)
{
    return ReplaceText(&m_name, text, mask);
}

int SCA_ProcessOp::SetDescription(const char* text)
{
    return ReplaceText(&m_description, text, 0);
}
