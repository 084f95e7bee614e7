// Date rules (15 last access, 16 creation, 17 modification date). A date
// text "YYYY/MM/DD" names a local calendar day; a day of 00 names the whole
// month and a month of 00 the whole year. Equals: the time lies in that
// period; Less Than: before it; Greater Than: after it; Less or Equal and
// Greater or Equal include it; In Range: from the first date's period to
// the end of the second date's. Today, This Week (from Monday), Month, Year
// and In Future take the current calendar period. A file whose time is
// unknown (0) matches only Empty.
#pragma once

#include "SCA_SearchRule.h"

class SCA_SearchRuleDate : public SCA_SearchRule {
public:
    explicit SCA_SearchRuleDate(SCA_ULONG type);

    const char* GetDate1() const { return m_date1; }
    void SetDate1(const char* text);
    const char* GetDate2() const { return m_date2; }
    void SetDate2(const char* text);

    int Init(SPP_Config* config, SPP_ConfigUser* user, SCA_ConfigObj* params) override;
    int Evaluate(SCA_FileTask* task, SCA_Event* stopEvent, int reserved, SCA_ULONG* error) override;
    SCA_ULONG GetFileInfoFlags() const override { return SCA_RULE_INFO_TIMES; }
    int IsOperatorAllowed(SCA_ULONG op) const override;
    int IsValid(char* message, SCA_ULONG size) override;
    int BuildDescription(char* buffer, SCA_ULONG size) override;
    int ExchangeValues(SCA_SearchRuleIo& io) override;

    // [start, end) of the period a date text names; 0 when it is no date.
    static int GetDatePeriod(const char* text, SCA_UINT64* start, SCA_UINT64* end);

private:
    char m_date1[SCA_DATE_SIZE];
    char m_date2[SCA_DATE_SIZE];
    SCA_UINT64 m_from = 0;
    SCA_UINT64 m_to = 0;
    int m_negate = 0;
    int m_usable = 0;
};
