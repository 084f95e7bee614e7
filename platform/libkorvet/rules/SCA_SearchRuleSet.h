// Named rule lists (the user's custom rules: one list per category name),
// tried in order. The set owns its lists.
#pragma once

#include "SCA_List.h"
#include "SCA_SearchRuleList.h"

class SCA_SearchRuleSet : public SCA_List<SCA_SearchRuleList*> {
public:
    explicit SCA_SearchRuleSet(SPP_ConfigUser* user = nullptr);
    ~SCA_SearchRuleSet() override;

    SPP_ConfigUser* GetUserConfig() const { return m_user; }

    // Appends a list named so holding a copy of the rule (a nested list's
    // rules become the new list's rules). 1 or 0.
    int AddRuleList(const char* name, SCA_SearchRuleFactory* factory, SCA_SearchRule* rule);
    // Appends a list named so holding a copy of the given list.
    int AddRuleList(const char* name, SCA_SearchRuleList* list);
    // The first list of that exact name.
    int GetRuleList(const char* name, SCA_SearchRuleList** out) const;
    int DeleteRuleList(const char* name);
    // Destroys every list.
    int ClearAll();
    int SetContent(SCA_SearchRuleSet* other);

    int Init(SPP_Config* config, SPP_ConfigUser* user, SCA_ConfigObj* params);
    // The name of the first list, in order, that matches the file; null
    // when none does.
    const char* FindMatchingList(SCA_FileTask* task, SCA_Event* stopEvent, SCA_ULONG* error);

    // One child "RuleList" per list with the field "ListName" and the
    // list's content.
    int Serialize(SCA_ConfigObj* obj);
    // Replaces the lists; on failure the set is left empty.
    int Deserialize(SCA_ConfigObj* obj);

private:
    SPP_ConfigUser* m_user;
};
