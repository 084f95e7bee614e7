// Text rules on where a file is: its name (1), its directory path (2), its
// full name (3), the name of its directory (4), the directory tree it lies
// in (24: Equals is true for the directory and everything below it) and the
// first directory of its path (25, the top directory).
#pragma once

#include "SCA_SearchRuleText.h"

class SCA_SearchRuleName : public SCA_SearchRuleText {
public:
    explicit SCA_SearchRuleName(SCA_ULONG type) : SCA_SearchRuleText(type) {}

protected:
    const char* GetSubject(SCA_FileTask* task, char* scratch, SCA_ULONG size, SCA_ULONG* error) override;
    int MatchText(const char* subject) override;
};
