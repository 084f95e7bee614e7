// The catalogue of rule types: makes a rule of a type code, with the
// type's default operator (Equals).
#pragma once

#include "SCA_List.h"
#include "SCA_SearchRule.h"

class SCA_SearchRule;

typedef SCA_SearchRule* (*SCA_SearchRuleCreateFunc)(SCA_ULONG type, SPP_ConfigUser* user);

struct tagSCA_SEARCH_RULE_FACTORY {
    SCA_ULONG RuleType;
    const char* RuleName; // the caption of the type's value
    SCA_ULONG DefaultOperator;
    SCA_SearchRuleCreateFunc Create;
};

class SCA_SearchRuleFactory : public SCA_Object {
public:
    // The flags are kept for the callers that pass them (1); every type of
    // the catalogue can be made whatever they are.
    SCA_SearchRuleFactory(SPP_ConfigUser* user, int flags);
    ~SCA_SearchRuleFactory() override;

    // One record per type, item id = type code, item name = caption.
    SCA_List<tagSCA_SEARCH_RULE_FACTORY*>* GetRuleList() { return &m_records; }
    SPP_ConfigUser* GetUserConfig() const { return m_user; }
    int GetFlags() const { return m_flags; }

    // Makes a new rule of the type (id 0, no parent). 0 for a type the
    // catalogue does not know or when memory is short.
    int CreateRule(SCA_ULONG type, SCA_SearchRule** out);

    // The caption of a type's value ("File Name", "File Size" ...);
    // "Rule Value" for a type the catalogue does not know.
    static const char* GetRuleTypeCaption(SCA_ULONG type);
    static int IsRuleTypeKnown(SCA_ULONG type);
    // 1 for the types an editor offers for new rules: every known type but
    // the Windows-only short name (5) and the values without a meaning here
    // (33 to 35), whose rules match no file. A rule of one is still shown
    // and kept.
    static int IsOfferedRuleType(SCA_ULONG type);

private:
    SPP_ConfigUser* m_user;
    int m_flags;
    SCA_List<tagSCA_SEARCH_RULE_FACTORY*> m_records;
};
