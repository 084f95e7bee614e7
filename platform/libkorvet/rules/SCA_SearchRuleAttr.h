// File attribute rule (11) on the attribute mask (read-only 0x1, hidden 0x2,
// directory 0x10, normal 0x80, reparse point 0x400; other Windows bits are
// never set on Linux). Equals: every bit of the mask is set; Not Equal: not
// every one; Contains: at least one; Not Contain: none.
#pragma once

#include "SCA_SearchRule.h"

class SCA_SearchRuleAttr : public SCA_SearchRule {
public:
    SCA_SearchRuleAttr() : SCA_SearchRule(SCA_RULE_ATTRIBUTES) {}

    SCA_ULONG GetAttributes() const { return m_attributes; }
    void SetAttributes(SCA_ULONG mask) { m_attributes = mask; }

    int Evaluate(SCA_FileTask* task, SCA_Event* stopEvent, int reserved, SCA_ULONG* error) override;
    SCA_ULONG GetFileInfoFlags() const override { return SCA_RULE_INFO_ATTRIBUTES; }
    int IsOperatorAllowed(SCA_ULONG op) const override;
    int IsValid(char* message, SCA_ULONG size) override;
    int BuildDescription(char* buffer, SCA_ULONG size) override;
    // The names of the mask's attributes joined by ", " ("" for none); 0
    // when the buffer is unusable.
    int BuildAttributeNames(char* buffer, SCA_ULONG size) const;
    int ExchangeValues(SCA_SearchRuleIo& io) override;

private:
    SCA_ULONG m_attributes = 0;
};
