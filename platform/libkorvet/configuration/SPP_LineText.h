// Texts inside the lines of a line store (SCA_StringStor): a stored name or
// path may hold any byte but the terminator, so line ends and backslashes are
// escaped, and the leading numbers of a line are read strictly.
#pragma once

#include "SCA_Types.h"

#include <cerrno>
#include <cstdlib>
#include <string>

inline std::string spp_escape_line_text(const char* text)
{
    std::string out;
    for (const char* p = text; p && *p; ++p) {
        switch (*p) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += *p;
        }
    }
    return out;
}

// false on an unknown or cut escape.
inline bool spp_unescape_line_text(const char* text, std::string* out)
{
    out->clear();
    for (const char* p = text; *p; ++p) {
        if (*p != '\\') {
            *out += *p;
            continue;
        }
        switch (*++p) {
        case '\\': *out += '\\'; break;
        case 'n': *out += '\n'; break;
        case 'r': *out += '\r'; break;
        default: return false;
        }
    }
    return true;
}

// A decimal number at the start of text, at most max; *end is set after it.
inline bool spp_parse_number(const char* text, const char** end, SCA_UINT64* value,
                             SCA_UINT64 max = 0xFFFFFFFFFFFFFFFFull)
{
    if (!text || *text < '0' || *text > '9')
        return false;
    errno = 0;
    char* stop = nullptr;
    unsigned long long v = std::strtoull(text, &stop, 10);
    if (errno || v > max)
        return false;
    *value = v;
    *end = stop;
    return true;
}

inline bool spp_parse_ulong(const char* text, const char** end, SCA_ULONG* value)
{
    SCA_UINT64 v = 0;
    if (!spp_parse_number(text, end, &v, 0xFFFFFFFFull))
        return false;
    *value = static_cast<SCA_ULONG>(v);
    return true;
}
