// A rule whose type has no meaning on this system (a Windows-only file
// property): it keeps its value so that stored rules round-trip, and
// matches no file.
#pragma once

#include "SCA_SearchRuleText.h"

class SCA_SearchRuleNone : public SCA_SearchRuleText {
public:
    explicit SCA_SearchRuleNone(SCA_ULONG type) : SCA_SearchRuleText(type) {}

protected:
    const char* GetSubject(SCA_FileTask*, char*, SCA_ULONG, SCA_ULONG*) override { return nullptr; }
};
