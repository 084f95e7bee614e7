// Small text helpers shared by the product platform's records.
#pragma once

#include "SCA_RecordText.h"
#include "SCA_Types.h"

#include <cstddef>

// Copies src into a buffer of size bytes (terminator included), cut on a
// character boundary when it does not fit; a null src gives the empty text.
// Returns 1 when the whole text was copied.
inline int SCA_KorvetCopyText(char* dst, const char* src, std::size_t size)
{
    return sca_set_record_text(dst, size, src);
}

inline char SCA_KorvetUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// ASCII upper case in place; other bytes (UTF-8 sequences included) stay.
inline void SCA_KorvetToUpper(char* text)
{
    if (!text)
        return;
    for (; *text; ++text)
        *text = SCA_KorvetUpper(*text);
}
