/*
 * Matches files by extension against a list kept in two forms: m_extData, the upper-cased text
 * that is shown and stored, and m_ext, the single extensions split from it. SetExtData is where
 * both change, so they stay in step and Evaluate needs no preparation step. ListItem writes an
 * extension in the form that Split reads back unchanged.
 */
#include "SCA_SearchRuleExt.h"

#include "SCA_FileTask.h"
#include "SCA_KorvetText.h"
#include "SCA_SearchRuleIo.h"
#include "SCA_SearchRuleMatch.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

SCA_SearchRuleExt::SCA_SearchRuleExt() : SCA_SearchRule(SCA_RULE_EXTENSIONS)
{
}

int SCA_SearchRuleExt::SetExtData(const char* text)
{
    // No text is the empty list: files without an extension.
    if (!text)
        text = "";
    // Copied before m_extData is assigned, so a caller may pass the pointer that GetExtData
    // returned.
    std::vector<char> upper(text, text + std::strlen(text) + 1);
    SCA_KorvetToUpper(upper.data());
    m_extData = upper.data();
    Split();
    return m_extData.size() <= SCA_RULE_EXT_DATA_MAX;
}

// Rebuilds m_ext from m_extData: "JPG; *.PNG .GIF" gives JPG, PNG and GIF. Each pass consumes at
// least one character, so the loop ends.
void SCA_SearchRuleExt::Split()
{
    m_ext.clear();
    const char* p = m_extData.c_str();
    auto isSeparator = [](char c) { return c == ';' || c == ',' || c == ' ' || c == '\t'; };
    while (*p) {
        while (isSeparator(*p))
            ++p;
        std::string ext;
        if (*p == '"') {
            // Quoted: the whole extension up to the closing mark.
            for (++p; *p; ++p) {
                // A mark followed by another stands for one mark inside the extension, so "A""B"
                // in the list yields A"B. Without a closing mark the item runs to the end of the
                // text.
                if (*p == '"' && p[1] != '"') {
                    ++p;
                    break;
                }
                if (*p == '"')
                    ++p;
                ext += *p;
            }
        } else {
            // One leading star and one dot are dropped, and later dots stay: *.TAR.GZ becomes
            // TAR.GZ.
            if (*p == '*')
                ++p;
            if (*p == '.')
                ++p;
            while (*p && !isSeparator(*p))
                ext += *p++;
        }
        // Trailing separators, a lone star or an empty pair of marks leave nothing to add.
        if (ext.empty())
            continue;
        m_ext.push_back(std::move(ext));
    }
}

// The quoting conditions mirror what Split would cut or strip: MY EXT gets marks around it, PNG
// does not. An empty extension comes back empty, since index 0 of an empty string reads its
// terminator.
std::string SCA_SearchRuleExt::ListItem(const std::string& extension)
{
    if (extension.find_first_of(";, \t\"") == std::string::npos && extension[0] != '*' && extension[0] != '.')
        return extension;
    std::string out = "\"";
    for (char c : extension) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

int SCA_SearchRuleExt::Evaluate(SCA_FileTask* task, SCA_Event*, int, SCA_ULONG* error)
{
    if (error)
        *error = 0;
    if (!task)
        return 0;
    const char* ext = task->GetWholeFileExt();
    // Without an extension from the task, it is sought in the file name, or failing that in the
    // full name after its last slash. For "/a.b/c" only "c" is searched, so the directory's dot
    // does not count.
    if (!*ext)
        ext = SCA_FileTask::FindExtension(*task->GetFileName() ? task->GetFileName()
                                          : std::strrchr(task->GetFullName(), '/')
                                              ? std::strrchr(task->GetFullName(), '/') + 1
                                              : task->GetFullName());
    // A list longer than the rule holds is never acted on in part.
    if (m_extData.size() > SCA_RULE_EXT_DATA_MAX) {
        if (error)
            *error = EINVAL;
        return 0;
    }
    int found = 0;
    // An empty list finds just the files without an extension.
    if (m_ext.empty()) {
        found = *ext == 0;
    } else {
        for (std::size_t i = 0; i < m_ext.size() && !found; ++i)
            found = sca_rule::EqualsCi(ext, m_ext[i].c_str());
    }
    switch (GetOperator()) {
    case SCA_RULE_OP_EQ: return found;
    case SCA_RULE_OP_NE: return !found;
    case SCA_RULE_OP_EMPTY: return *ext == 0;
    case SCA_RULE_OP_NOTEMPTY: return *ext != 0;
    default: return 0;
    }
}

int SCA_SearchRuleExt::IsOperatorAllowed(SCA_ULONG op) const
{
    return op == SCA_RULE_OP_EQ || op == SCA_RULE_OP_NE || op == SCA_RULE_OP_EMPTY || op == SCA_RULE_OP_NOTEMPTY;
}

int SCA_SearchRuleExt::IsValid(char* message, SCA_ULONG size)
{
    SCA_SearchRule::IsValid(message, size);
    SCA_ULONG op = GetOperator();
    if (!IsOperatorAllowed(op)) {
        if (message && size)
            std::snprintf(message, size, "The operator '%s' cannot be used with %s.", GetOpDescriptor(op),
                          GetTypeCaption());
        return 0;
    }
    // An empty list passes, because it has a meaning of its own.
    if (m_extData.size() > SCA_RULE_EXT_DATA_MAX) {
        if (message && size)
            std::snprintf(message, size, "The extensions take %zu bytes; a rule holds at most %u.", m_extData.size(),
                          static_cast<unsigned>(SCA_RULE_EXT_DATA_MAX));
        return 0;
    }
    return 1;
}

int SCA_SearchRuleExt::BuildDescription(char* buffer, SCA_ULONG size)
{
    if (!buffer || !size)
        return 0;
    std::snprintf(buffer, size, "%s %s '%s'", GetTypeCaption(), GetOpDescriptor(GetOperator()), m_extData.c_str());
    return 1;
}

int SCA_SearchRuleExt::ExchangeValues(SCA_SearchRuleIo& io)
{
    // Read whole (any length), so that a list longer than the field is
    // refused by IsValid rather than cut by the store.
    char* text = strdup(m_extData.c_str());
    if (!text)
        return 0;
    int ok = io.HeapText("ExtData", text);
    // The loaded text goes through SetExtData to be upper-cased and split. Its 0 for a long list
    // is not passed on: the rule still loads, and IsValid reports the length.
    if (ok && io.IsLoading())
        SetExtData(text);
    std::free(text);
    return ok;
}
