// Time rules on the age of a file (8 last access, 9 creation, 10
// modification). The first and second values count in the rule's unit (the
// third value: 0 days, 1 weeks of 7 days, 2 months of 30 days, 3 years of
// 365 days). A file's age is the number of local calendar days from the day
// of its time to today: 0 today, 1 yesterday. Today, During This Week
// (weeks begin on Monday), Month and Year and In Future take the calendar
// period in local time. A file whose time is unknown (0) matches only Empty.
// Bounds are computed in Init, so matching makes no system call.
#pragma once

#include "SCA_SearchRule.h"

class SCA_SearchRuleTime : public SCA_SearchRule {
public:
    explicit SCA_SearchRuleTime(SCA_ULONG type) : SCA_SearchRule(type) {}

    SCA_ULONG GetValue1() const { return m_value1; }
    void SetValue1(SCA_ULONG v)
    {
        m_value1 = v;
        Invalidate();
    }
    SCA_ULONG GetValue2() const { return m_value2; }
    void SetValue2(SCA_ULONG v)
    {
        m_value2 = v;
        Invalidate();
    }
    SCA_ULONG GetUnits() const { return m_units; }
    void SetUnits(SCA_ULONG v)
    {
        m_units = v;
        Invalidate();
    }
    // Days of one unit; 0 for an unknown unit code.
    static SCA_ULONG GetUnitDays(SCA_ULONG units);

    int Init(SPP_Config* config, SPP_ConfigUser* user, SCA_ConfigObj* params) override;
    int Evaluate(SCA_FileTask* task, SCA_Event* stopEvent, int reserved, SCA_ULONG* error) override;
    SCA_ULONG GetFileInfoFlags() const override { return SCA_RULE_INFO_TIMES; }
    int IsOperatorAllowed(SCA_ULONG op) const override;
    int IsValid(char* message, SCA_ULONG size) override;
    int BuildDescription(char* buffer, SCA_ULONG size) override;
    int ExchangeValues(SCA_SearchRuleIo& io) override;

private:
    SCA_ULONG m_value1 = 0;
    SCA_ULONG m_value2 = 0;
    SCA_ULONG m_units = 0;
    // The matching file times are [m_from, m_to), inverted by m_negate.
    SCA_UINT64 m_from = 0;
    SCA_UINT64 m_to = 0;
    int m_negate = 0;
    int m_usable = 0;
};
