// File size rule (7). The bounds count in the rule's unit: 0 bytes, 1 KB,
// 2 MB, 3 GB, 4 TB (powers of 1024). In Range and Not In Range use both
// bounds; the others the low bound. Empty is a size of 0.
#pragma once

#include "SCA_SearchRule.h"

class SCA_SearchRuleSize : public SCA_SearchRule {
public:
    SCA_SearchRuleSize() : SCA_SearchRule(SCA_RULE_SIZE) {}

    SCA_ULONG GetUnits() const { return m_units; }
    void SetUnits(SCA_ULONG units) { m_units = units; }
    SCA_UINT64 GetLowBound() const { return m_low; }
    void SetLowBound(SCA_UINT64 v) { m_low = v; }
    SCA_UINT64 GetHighBound() const { return m_high; }
    void SetHighBound(SCA_UINT64 v) { m_high = v; }
    // Bytes of one unit; 0 for an unknown unit code.
    static SCA_UINT64 GetUnitBytes(SCA_ULONG units);

    int Evaluate(SCA_FileTask* task, SCA_Event* stopEvent, int reserved, SCA_ULONG* error) override;
    int IsOperatorAllowed(SCA_ULONG op) const override;
    int IsValid(char* message, SCA_ULONG size) override;
    int BuildDescription(char* buffer, SCA_ULONG size) override;
    int ExchangeValues(SCA_SearchRuleIo& io) override;

private:
    SCA_ULONG m_units = 0;
    SCA_UINT64 m_low = 0;
    SCA_UINT64 m_high = 0;
};
