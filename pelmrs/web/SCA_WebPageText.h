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
#include <utility>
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

// What a text field showing stored text posts back unchanged: the page's
// form of it (a byte that is not UTF-8 as U+FFFD, a direction mark as
// "\u202e") as the browser reads it.
inline std::string PostedUnchanged(const char* stored)
{
    std::string html;
    SCA_AppendHtmlShown(html, stored ? stored : "");
    static const std::pair<std::string_view, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
    std::string out;
    for (std::size_t i = 0; i < html.size();) {
        bool entity = false;
        for (const auto& [text, c] : kEntities)
            if (html.compare(i, text.size(), text) == 0) {
                out.push_back(c);
                i += text.size();
                entity = true;
                break;
            }
        if (!entity)
            out.push_back(html[i++]);
    }
    return out;
}

// Whether a posted text changes the stored one: a field posted as the page
// showed it keeps the stored bytes, which the page could not show.
inline bool ChangesStored(const std::string& posted, const char* stored)
{
    return posted != (stored ? stored : "") && posted != PostedUnchanged(stored);
}

} // namespace sca_web
