// File name length rule (26): the length of the full file name (path and
// name) in characters, against the first value (and the second for In Range
// and Not In Range).
#pragma once

#include "SCA_SearchRule.h"

class SCA_SearchRuleLength : public SCA_SearchRule {
public:
    SCA_SearchRuleLength() : SCA_SearchRule(SCA_RULE_NAME_LENGTH) {}

    SCA_ULONG GetValue1() const { return m_value1; }
    void SetValue1(SCA_ULONG v) { m_value1 = v; }
    SCA_ULONG GetValue2() const { return m_value2; }
    void SetValue2(SCA_ULONG v) { m_value2 = v; }

    int Evaluate(SCA_FileTask* task, SCA_Event* stopEvent, int reserved, SCA_ULONG* error) override;
    int IsOperatorAllowed(SCA_ULONG op) const override;
    int IsValid(char* message, SCA_ULONG size) override;
    int BuildDescription(char* buffer, SCA_ULONG size) override;
    int ExchangeValues(SCA_SearchRuleIo& io) override;

private:
    SCA_ULONG m_value1 = 0;
    SCA_ULONG m_value2 = 0;
};
