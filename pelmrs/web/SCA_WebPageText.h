// Small text helpers of the web pages: shortened names, sizes, the
// row classes of the web tables and the reading of form and URL values.
#pragma once

#include "SCA_ConfigObj.h"
#include "SCA_DupReportInfo.h"
#include "SCA_Format.h"
#include "SCA_HttpServer.h"
#include "SCA_Text.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace sca_web {

inline std::string ShortName(const char* text, SCA_ULONG limit)
{
    char buffer[SCA_HTTP_TEXT_SIZE * 4 + 8] = {};
    SCA_BuildShortName(text ? text : "", limit, buffer, sizeof(buffer));
    return buffer;
}

inline std::string SizeText(SCA_UINT64 bytes)
{
    char buffer[SCA_HTTP_TEXT_SIZE] = {};
    SCA_FormatSize(bytes, buffer, sizeof(buffer));
    return buffer;
}

// "bkr" the only row, "fr" the first, "lr" the last, middle the others.
inline const char* RowClass(std::size_t pos, std::size_t count, const char* middle = "nr")
{
    if (count == 1)
        return "bkr";
    if (pos == 0)
        return "fr";
    return pos + 1 == count ? "lr" : middle;
}

// Only the first row's cells carry their widths.
inline const char* Width(std::size_t pos, const char* attribute)
{
    return pos == 0 ? attribute : "";
}

// 1 when the name shows nothing but blank: empty, or only white space and
// the Unicode space separators (U+00A0, U+1680, U+2000 to U+200A, U+202F,
// U+205F, U+3000), in UTF-8.
inline int IsBlankName(const std::string& name)
{
    for (std::size_t i = 0; i < name.size();) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (c == ' ' || (c >= '\t' && c <= '\r')) {
            ++i;
            continue;
        }
        // The separators are two or three bytes long.
        std::size_t left = name.size() - i;
        unsigned char c1 = left > 1 ? static_cast<unsigned char>(name[i + 1]) : 0;
        unsigned char c2 = left > 2 ? static_cast<unsigned char>(name[i + 2]) : 0;
        if (c == 0xC2 && c1 == 0xA0) {
            i += 2;
            continue;
        }
        bool space = (c == 0xE1 && c1 == 0x9A && c2 == 0x80) ||
                     (c == 0xE2 && c1 == 0x80 && ((c2 >= 0x80 && c2 <= 0x8A) || c2 == 0xAF)) ||
                     (c == 0xE2 && c1 == 0x81 && c2 == 0x9F) || (c == 0xE3 && c1 == 0x80 && c2 == 0x80);
        if (!space)
            return 0;
        i += 3;
    }
    return 1;
}

// 1 when the text holds a control character: C0, DEL or C1 (U+0080 to
// U+009F, in UTF-8).
inline int HasControlCharacter(const std::string& text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F)
            return 1;
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(text[i + 1]) <= 0x9F)
            return 1;
    }
    return 0;
}

// A number of the object (URL parameters or form); def when it is missing or
// not a number.
inline SCA_ULONG Number(SCA_ConfigObj* obj, const char* name, SCA_ULONG def)
{
    SCA_ULONG value = def;
    if (!obj || !obj->GetField(name, &value))
        return def;
    return value;
}

inline int HasField(SCA_ConfigObj* obj, const char* name)
{
    return obj && obj->IsFieldExists(name) ? 1 : 0;
}

inline std::string Text(SCA_ConfigObj* obj, const char* name)
{
    std::string value;
    if (obj)
        obj->GetField(name, &value);
    return value;
}

// Every value of a repeated field, in form order.
inline std::vector<std::string> Values(SCA_ConfigObj* obj, const char* name)
{
    std::vector<std::string> out;
    for (SCA_ULONG i = 0; obj && i < obj->GetFieldCount(); ++i) {
        SCA_Field* f = nullptr;
        if (!obj->GetFieldByIndex(i, &f) || !f || f->IsConfigObj() || std::strcmp(f->GetName(), name) != 0)
            continue;
        out.emplace_back(f->GetValue() ? f->GetValue() : "", f->GetValueLength());
    }
    return out;
}

// Every decimal value of a repeated field; others are left out.
inline std::vector<SCA_ULONG> Ids(SCA_ConfigObj* obj, const char* name)
{
    std::vector<SCA_ULONG> out;
    for (const std::string& text : Values(obj, name)) {
        char* end = nullptr;
        unsigned long long v = std::strtoull(text.c_str(), &end, 10);
        if (!text.empty() && text[0] != '-' && end && !*end && v <= 0xFFFFFFFFull)
            out.push_back(static_cast<SCA_ULONG>(v));
    }
    return out;
}

// Index entries handed out as clones; deleted with the list.
struct ReportList {
    SCA_List<SCA_DupReportInfo*> list;
    ~ReportList()
    {
        for (SCA_ListItem<SCA_DupReportInfo*>& item : list)
            delete item.element;
    }
};

} // namespace sca_web
