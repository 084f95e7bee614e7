// Small text helpers of the web pages: shortened names, sizes, the
// row classes of the web tables and the reading of form and URL values.
#pragma once

#include "SCA_ConfigObj.h"
#include "SCA_DupReportInfo.h"
#include "SCA_Escape.h"
#include "SCA_Format.h"
#include "SCA_HttpServer.h"
#include "SCA_Text.h"
#include "SCA_Utf8.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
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

// A form field that shows a stored text (a name, a path, a title, a host,
// an address) shows it in the one shown form of names, SCA_ShownName (a
// backslash doubled, a byte that is not UTF-8 as "\xNN", a control,
// invisible character or noncharacter as its escape), and the field posted
// back is read by its exact reverse, SCA_ReadShownName. So a field posted as
// it was shown stores the bytes it showed and an unchanged form changes
// nothing. A text typed without escapes reads as typed; a typed "\xE9" is
// that byte, a typed "\\" one backslash. Add forms read their fields the
// same way, so that every name can be typed.
inline std::string FieldText(std::string_view stored)
{
    return SCA_ShownName(stored);
}
inline std::string FieldText(const char* stored)
{
    return SCA_ShownName(stored);
}

// The stored bytes a posted field stands for.
inline std::string PostedText(std::string_view posted)
{
    return SCA_ReadShownName(posted);
}

// The posted field of that name read back (PostedText); "" when absent.
inline std::string PostedField(SCA_ConfigObj* obj, const char* name)
{
    return PostedText(Text(obj, name));
}

// The maxlength of a field showing a stored text of at most bytes bytes:
// the longest shown form of such a text, each byte an escape of four
// characters. The server checks the bytes the posted text stands for.
constexpr SCA_ULONG FieldMaxLength(SCA_ULONG bytes)
{
    return bytes * 4;
}

} // namespace sca_web
