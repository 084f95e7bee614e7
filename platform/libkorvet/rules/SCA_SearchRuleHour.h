// Hour rules (28 last access, 29 creation, 30 modification): the local time
// of day of the file's time against "HH:MM:SS" texts; In Range includes both
// ends. A file whose time is unknown (0) matches only Empty.
#pragma once

#include "SCA_SearchRule.h"

class SCA_SearchRuleHour : public SCA_SearchRule {
public:
    explicit SCA_SearchRuleHour(SCA_ULONG type);

    const char* GetTime1() const { return m_time1; }
    void SetTime1(const char* text);
    const char* GetTime2() const { return m_time2; }
    void SetTime2(const char* text);

    int Init(SPP_Config* config, SPP_ConfigUser* user, SCA_ConfigObj* params) override;
    int Evaluate(SCA_FileTask* task, SCA_Event* stopEvent, int reserved, SCA_ULONG* error) override;
    SCA_ULONG GetFileInfoFlags() const override { return SCA_RULE_INFO_TIMES; }
    int IsOperatorAllowed(SCA_ULONG op) const override;
    int IsValid(char* message, SCA_ULONG size) override;
    int BuildDescription(char* buffer, SCA_ULONG size) override;
    int ExchangeValues(SCA_SearchRuleIo& io) override;

private:
    char m_time1[SCA_DATE_SIZE];
    char m_time2[SCA_DATE_SIZE];
    long m_seconds1 = -1;
    long m_seconds2 = -1;
};
