// Tag value rule (18): a JPEG EXIF tag (by number) compared with a text.
// The tag is read from the file's EXIF block (APP1 "Exif" of a JPEG file);
// ASCII tags compare as text, numeric tags as their decimal value, both
// with the text operators of SCA_SearchRuleText.
#pragma once

#include "SCA_SearchRuleText.h"

class SCA_SearchRuleTag : public SCA_SearchRuleText {
public:
    SCA_SearchRuleTag() : SCA_SearchRuleText(SCA_RULE_TAG_VALUE) {}

    SCA_ULONG GetTagNumber() const { return m_tag; }
    void SetTagNumber(SCA_ULONG tag) { m_tag = tag; }

    SCA_ULONG GetFileInfoFlags() const override { return SCA_RULE_INFO_CONTENT; }
    int BuildDescription(char* buffer, SCA_ULONG size) override;
    int ExchangeValues(SCA_SearchRuleIo& io) override;

protected:
    const char* GetSubject(SCA_FileTask* task, char* scratch, SCA_ULONG size, SCA_ULONG* error) override;

private:
    SCA_ULONG m_tag = 0;
};
