// Base of the rules that compare one text of a file (its name, path,
// directory, owner ...) with the rule's value.
//
// The value is kept in upper case, except for the operators RegEx and RegEx
// File, whose value is a pattern or a file name. Comparisons ignore ASCII
// case; regular expressions (PCRE2, compiled once in Init, JIT when the
// library has it) match caseless too. RegEx File reads one pattern per
// non-empty line of the named file; a text matches when any pattern does.
#pragma once

#include "SCA_SearchRule.h"

#include <vector>

struct pcre2_real_code_8;

class SCA_SearchRuleText : public SCA_SearchRule {
public:
    explicit SCA_SearchRuleText(SCA_ULONG type);
    ~SCA_SearchRuleText() override;

    const char* GetValue() const { return m_value ? m_value : ""; }
    // Stores a heap copy (none for an empty value); 0 when memory is short.
    int SetValue(const char* value);

    int Init(SPP_Config* config, SPP_ConfigUser* user, SCA_ConfigObj* params) override;
    int Evaluate(SCA_FileTask* task, SCA_Event* stopEvent, int reserved, SCA_ULONG* error) override;
    int IsOperatorAllowed(SCA_ULONG op) const override;
    int IsValid(char* message, SCA_ULONG size) override;
    int BuildDescription(char* buffer, SCA_ULONG size) override;
    int ExchangeValues(SCA_SearchRuleIo& io) override;

    // 1 when the operator applies to text rules.
    static int IsTextOperator(SCA_ULONG op);

protected:
    // The text the rule looks at, or null when the file has none. scratch
    // (SCA_PATH_SIZE bytes) may be used to build it.
    virtual const char* GetSubject(SCA_FileTask* task, char* scratch, SCA_ULONG size, SCA_ULONG* error) = 0;
    // The comparison of the operator; may be refined by a derived rule.
    virtual int MatchText(const char* subject);
    int MatchRegex(const char* subject) const;

private:
    void FreeRegex();
    int CompilePattern(const char* pattern, char* message, SCA_ULONG size);

    char* m_value = nullptr;
    std::vector<pcre2_real_code_8*> m_regex;
};
