// Text rules on who owns a file: the owner's user name (21) and the group
// name (32). The owner comes from the file task when the scanner filled it;
// otherwise, and always for the group, from the file's uid or gid (names
// cached per thread). An id without a name compares as its decimal number.
#pragma once

#include "SCA_SearchRuleText.h"

class SCA_SearchRuleUser : public SCA_SearchRuleText {
public:
    explicit SCA_SearchRuleUser(SCA_ULONG type) : SCA_SearchRuleText(type) {}
    SCA_ULONG GetFileInfoFlags() const override;

protected:
    const char* GetSubject(SCA_FileTask* task, char* scratch, SCA_ULONG size, SCA_ULONG* error) override;
};
