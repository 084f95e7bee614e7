// File category rule (14): the file belongs to a category of a
// classification plug-in (plug-in name, the category group's full name, the
// class name and the category name). The classification module answers
// through the matcher installed with SetCategoryMatcher; while none is
// installed the rule matches no file. Equals: the file is in the category;
// Not Equal: it is not.
#pragma once

#include "SCA_SearchRule.h"

class SCA_SearchRuleCategory;

// 1 when the file belongs to the rule's category, 0 when not, -1 when it
// cannot be told (the rule then matches neither way).
typedef int (*SCA_CategoryMatchFunc)(const SCA_SearchRuleCategory* rule, SCA_FileTask* task, void* context);

class SCA_SearchRuleCategory : public SCA_SearchRule {
public:
    SCA_SearchRuleCategory();

    const char* GetPluginName() const { return m_pluginName; }
    void SetPluginName(const char* text);
    const char* GetGroupName() const { return m_groupName; }
    void SetGroupName(const char* text);
    const char* GetClassName() const { return m_className; }
    void SetClassName(const char* text);
    const char* GetCategoryName() const { return m_categoryName; }
    void SetCategoryName(const char* text);

    // Installs the process-wide category matcher (null removes it).
    static void SetCategoryMatcher(SCA_CategoryMatchFunc func, void* context);

    int Evaluate(SCA_FileTask* task, SCA_Event* stopEvent, int reserved, SCA_ULONG* error) override;
    int IsOperatorAllowed(SCA_ULONG op) const override;
    int IsValid(char* message, SCA_ULONG size) override;
    int BuildDescription(char* buffer, SCA_ULONG size) override;
    int ExchangeValues(SCA_SearchRuleIo& io) override;

private:
    char m_pluginName[SCA_NAME_SIZE];
    char m_groupName[SCA_NAME_SIZE];
    char m_className[SCA_NAME_SIZE];
    char m_categoryName[SCA_NAME_SIZE];
};
