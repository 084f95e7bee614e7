// Extensions rule (6). The extension data is a list of at most 8
// extensions separated by ';', ',' or blanks ("jpg; *.png .gif"), kept in
// upper case. An extension that holds a separator (or starts with '"', '*'
// or '.') is written in quotation marks, inner ones doubled ("\"my ext\""):
// it is taken whole, as it is. Equals: the file's extension is one of them;
// Not Equal: none of them. Empty extension data stands for files without an
// extension.
#pragma once

#include "SCA_SearchRule.h"

#include <string>

constexpr SCA_ULONG SCA_RULE_MAX_EXTENSIONS = 8;

class SCA_SearchRuleExt : public SCA_SearchRule {
public:
    SCA_SearchRuleExt();

    const char* GetExtData() const { return m_extData; }
    void SetExtData(const char* text);
    SCA_ULONG GetExtCount() const { return m_extCount; }
    const char* GetExt(SCA_ULONG index) const { return index < m_extCount ? m_ext[index] : ""; }

    int Evaluate(SCA_FileTask* task, SCA_Event* stopEvent, int reserved, SCA_ULONG* error) override;
    int IsOperatorAllowed(SCA_ULONG op) const override;
    int IsValid(char* message, SCA_ULONG size) override;
    int BuildDescription(char* buffer, SCA_ULONG size) override;
    int ExchangeValues(SCA_SearchRuleIo& io) override;

    // One extension as an item of extension data: as it is, or quoted where
    // the list would split or strip it.
    static std::string ListItem(const std::string& extension);

private:
    void Split();

    char m_extData[SCA_NAME_SIZE];
    char m_ext[SCA_RULE_MAX_EXTENSIONS][SCA_NAME_SIZE];
    SCA_ULONG m_extCount = 0;
};
