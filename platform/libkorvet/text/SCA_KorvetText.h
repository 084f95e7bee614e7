// Small text helpers shared by the product platform's records.
#pragma once

#include "SCA_RecordText.h"
#include "SCA_Types.h"

#include <cstddef>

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
