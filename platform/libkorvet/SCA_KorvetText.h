// Small text helpers shared by the product platform's records.
#pragma once

#include "SCA_Types.h"

#include <cstddef>
#include <cstring>

// Copies src into a buffer of size bytes (terminator included). A text that
// does not fit is cut before the first UTF-8 character that would overflow,
// never inside one. A null src gives the empty text. Returns 1 when the whole
// text was copied.
inline int SCA_KorvetCopyText(char* dst, const char* src, std::size_t size)
{
    if (!dst || size == 0)
        return 0;
    if (!src) {
        dst[0] = 0;
        return 1;
    }
    std::size_t len = std::strlen(src);
    int whole = 1;
    if (len >= size) {
        whole = 0;
        len = size - 1;
        // Step back over continuation bytes to the start of the cut character.
        while (len > 0 && (static_cast<unsigned char>(src[len]) & 0xC0) == 0x80)
            --len;
    }
    std::memmove(dst, src, len);
    dst[len] = 0;
    return whole;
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
