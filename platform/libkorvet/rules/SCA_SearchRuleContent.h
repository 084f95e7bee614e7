// Content rules: a binary pattern (12: hexadecimal bytes such as "4D 5A" or
// "4d5a", compared exactly) and a text string (13: compared without regard
// to ASCII case). Equals and Not Equal test the bytes at the position (the
// second value, an offset from the start); Begins With and Ends With at the
// start or the end of the file; Contains and Not Contain anywhere. Each
// evaluation reads the file at most once, in bounded blocks.
#pragma once

#include "SCA_SearchRule.h"

constexpr SCA_ULONG SCA_RULE_MAX_PATTERN = 1024;

class SCA_SearchRuleContent : public SCA_SearchRule {
public:
    explicit SCA_SearchRuleContent(SCA_ULONG type);

    const char* GetPattern() const { return m_pattern; }
    void SetPattern(const char* text);
    SCA_UINT64 GetPosition() const { return m_position; }
    void SetPosition(SCA_UINT64 offset) { m_position = offset; }

    int Init(SPP_Config* config, SPP_ConfigUser* user, SCA_ConfigObj* params) override;
    int Evaluate(SCA_FileTask* task, SCA_Event* stopEvent, int reserved, SCA_ULONG* error) override;
    SCA_ULONG GetFileInfoFlags() const override { return SCA_RULE_INFO_CONTENT; }
    int IsOperatorAllowed(SCA_ULONG op) const override;
    int IsValid(char* message, SCA_ULONG size) override;
    int BuildDescription(char* buffer, SCA_ULONG size) override;
    int ExchangeValues(SCA_SearchRuleIo& io) override;

    // Bytes of a hexadecimal text (blanks allowed between bytes); the count,
    // or -1 when the text is not whole bytes of hexadecimal digits.
    static long ParseHex(const char* text, unsigned char* out, SCA_ULONG size);

private:
    char m_pattern[SCA_RULE_MAX_PATTERN * 3];
    SCA_UINT64 m_position = 0;
    unsigned char m_bytes[SCA_RULE_MAX_PATTERN];
    SCA_ULONG m_length = 0;
};
