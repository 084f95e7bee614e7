// Extensions rule (6). The extension data is a list of extensions separated
// by ';', ',' or blanks ("jpg; *.png .gif"), kept in upper case: as many as
// its stored field holds (SCA_RULE_EXT_DATA_MAX bytes). A longer list is kept
// whole but makes the rule unusable (IsValid says why), so no search acts on
// part of it. An extension that holds a separator (or starts with '"', '*'
// or '.') is written in quotation marks, inner ones doubled ("\"my ext\""):
// it is taken whole, as it is. Equals: the file's extension is one of them;
// Not Equal: none of them. Empty extension data stands for files without an
// extension.
#pragma once

#include "SCA_SearchRule.h"

#include <string>
#include <vector>

// The bytes of extension data a rule holds: its stored field's size.
constexpr SCA_ULONG SCA_RULE_EXT_DATA_MAX = SCA_NAME_SIZE - 1;

class SCA_SearchRuleExt : public SCA_SearchRule {
public:
    SCA_SearchRuleExt();

    const char* GetExtData() const { return m_extData.c_str(); }
    // 0 when the text is longer than the field holds (the rule keeps it
    // and is then not valid). Null is the empty list.
    int SetExtData(const char* text);
    SCA_ULONG GetExtCount() const { return static_cast<SCA_ULONG>(m_ext.size()); }
    const char* GetExt(SCA_ULONG index) const { return index < m_ext.size() ? m_ext[index].c_str() : ""; }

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

    std::string m_extData;
    std::vector<std::string> m_ext;
};
