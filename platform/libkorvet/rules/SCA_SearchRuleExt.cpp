#include "SCA_SearchRuleExt.h"

#include "SCA_FileTask.h"
#include "SCA_KorvetText.h"
#include "SCA_SearchRuleIo.h"
#include "SCA_SearchRuleMatch.h"

#include <cstdio>
#include <cstring>

SCA_SearchRuleExt::SCA_SearchRuleExt() : SCA_SearchRule(SCA_RULE_EXTENSIONS)
{
    m_extData[0] = 0;
}

void SCA_SearchRuleExt::SetExtData(const char* text)
{
    sca_set_record_text(m_extData, sizeof(m_extData), text);
    SCA_KorvetToUpper(m_extData);
    Split();
}

void SCA_SearchRuleExt::Split()
{
    m_extCount = 0;
    const char* p = m_extData;
    auto isSeparator = [](char c) { return c == ';' || c == ',' || c == ' ' || c == '\t'; };
    while (*p && m_extCount < SCA_RULE_MAX_EXTENSIONS) {
        while (isSeparator(*p))
            ++p;
        std::string ext;
        if (*p == '"') {
            // Quoted: the whole extension up to the closing mark.
            for (++p; *p; ++p) {
                if (*p == '"' && p[1] != '"') {
                    ++p;
                    break;
                }
                if (*p == '"')
                    ++p;
                ext += *p;
            }
        } else {
            if (*p == '*')
                ++p;
            if (*p == '.')
                ++p;
            while (*p && !isSeparator(*p))
                ext += *p++;
        }
        if (ext.empty())
            continue;
        sca_set_record_text(m_ext[m_extCount], sizeof(m_ext[m_extCount]), ext.c_str());
        ++m_extCount;
    }
}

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
    if (!*ext)
        ext = SCA_FileTask::FindExtension(*task->GetFileName() ? task->GetFileName()
                                          : std::strrchr(task->GetFullName(), '/')
                                              ? std::strrchr(task->GetFullName(), '/') + 1
                                              : task->GetFullName());
    int found = 0;
    if (m_extCount == 0) {
        found = *ext == 0;
    } else {
        for (SCA_ULONG i = 0; i < m_extCount && !found; ++i)
            found = sca_rule::EqualsCi(ext, m_ext[i]);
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
    return 1;
}

int SCA_SearchRuleExt::BuildDescription(char* buffer, SCA_ULONG size)
{
    if (!buffer || !size)
        return 0;
    std::snprintf(buffer, size, "%s %s '%s'", GetTypeCaption(), GetOpDescriptor(GetOperator()), m_extData);
    return 1;
}

int SCA_SearchRuleExt::ExchangeValues(SCA_SearchRuleIo& io)
{
    int ok = io.Text("ExtData", m_extData, sizeof(m_extData));
    if (io.IsLoading())
        SetExtData(m_extData);
    return ok;
}
