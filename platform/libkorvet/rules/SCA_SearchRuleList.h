// A list of rules, itself a rule of type 0, so lists nest into a tree. The
// rule logic combines the rules' verdicts: 1 all (AND), 0 any (OR), 2 an odd
// number (XOR), 3 none (NOR), 4 not all (NOT); any other value works as OR.
// A list without rules matches every file, or none when MatchRequired is
// set.
//
// Rule ids are the ids of the list's items; a rule added without an id gets
// the list's next id. The list owns its rules and destroys them. Rules are
// added and removed through AddRule, DeleteRule and ClearAll; GetRuleList is
// for walking and reordering them.
#pragma once

#include "SCA_List.h"
#include "SCA_SearchRule.h"

#include <string>
#include <unordered_set>

class SCA_SearchRuleList : public SCA_SearchRule {
public:
    explicit SCA_SearchRuleList(SPP_ConfigUser* user = nullptr);
    ~SCA_SearchRuleList() override;

    int GetMatchRequired() const { return m_matchRequired; }
    void SetMatchRequired(int v) { m_matchRequired = v; }
    SCA_ULONG GetRuleLogic() const { return m_ruleLogic; }
    void SetRuleLogic(SCA_ULONG logic) { m_ruleLogic = logic; }
    static const char* GetRuleLogicDescr(SCA_ULONG logic);
    SCA_List<SCA_SearchRule*>* GetRuleList() { return &m_rules; }
    SCA_ULONG GetRuleCount() const { return m_rules.Count(); }
    SPP_ConfigUser* GetUserConfig() const { return m_user; }

    // The rule with that id in this list (not below it).
    int GetRule(SCA_ULONG id, SCA_SearchRule** out) const;
    // Zero-based place of the rule in the list; SCA_NONE when absent.
    SCA_ULONG GetRulePos(SCA_ULONG id) const;
    // Makes a rule of the type and inserts it at the position (SCA_NONE,
    // that is -1, appends) under the id (SCA_NONE draws the next one). An id
    // already in the list, or a list nested too deep, is refused.
    int AddRule(SCA_SearchRuleFactory* factory, SCA_ULONG type, SCA_SearchRule** out, SCA_ULONG pos, SCA_ULONG id);
    // Inserts a rule made elsewhere; the list owns it when this returns 1.
    int AddRule(SCA_SearchRule* rule, SCA_ULONG pos, SCA_ULONG id);
    // Removes the rule with that id from this list and destroys it.
    int DeleteRule(SCA_ULONG id);
    // Removes and destroys every rule; logic and flags stay.
    int ClearAll();
    // Makes this list a copy of another: logic, flags and a copy of every
    // rule with its id. The other list may be of another user configuration.
    int SetContent(SCA_SearchRuleList* other);
    // A copy of a rule of any type (lists deeply); null on failure.
    static SCA_SearchRule* CloneRule(SCA_SearchRule* rule, SCA_SearchRuleFactory* factory);

    int Init(SPP_Config* config, SPP_ConfigUser* user, SCA_ConfigObj* params) override;
    // Replaces the rules with the predefined filter of a kind (1 to 22, see
    // SPP_FilterKinds.h), initialised, and writes the kind's description
    // into description (size bytes). 0 for an unknown kind or a description
    // that does not fit; the list is then left without rules.
    int InitEx(SPP_Config* config, SPP_ConfigUser* user, SCA_ConfigObj* params, SCA_ULONG kind, char* description,
               SCA_ULONG size);
    int Evaluate(SCA_FileTask* task, SCA_Event* stopEvent, int reserved, SCA_ULONG* error) override;
    SCA_ULONG GetFileInfoFlags() const override;
    int IsValid(char* message, SCA_ULONG size) override;
    // The first rule below the list, in order and depth first, that IsValid
    // refuses, with its message; null when every rule is complete.
    SCA_SearchRule* FindInvalidRule(char* message, SCA_ULONG size);
    // 1 when every rule below the list is complete; else 0 and, in reason,
    // the rule by its description and why, for the caller to end: the rule
    // "File Name Equals ''" cannot be used: Enter the File Name value
    int CheckRules(std::string* reason);
    int BuildDescription(char* buffer, SCA_ULONG size) override;

    // Into the given object: the list's own keys and one child "Rule" per
    // rule, in order (a nested list's rules below its child).
    int Write(SCA_ConfigSink& sink) override;
    // Replaces the rules with those of the object. A null factory uses one
    // made on the list's user configuration. A rule of a type the factory
    // does not know fails the whole read, which then leaves no rule.
    int Deserialize(SCA_ConfigObj* obj, SCA_SearchRuleFactory* factory) override;

    // Writes the list as a <rules> element at the level (the profile reads
    // it back under RULES); ImportXml reads such an element.
    int ExportXml(SCA_ULONG level, SCA_XmlTextBuilder* builder);
    int ImportXml(const pugi::xml_node& element, SCA_SearchRuleFactory* factory);
    int ExportRuleXml(SCA_ULONG level, SCA_XmlTextBuilder* builder) override;
    int ImportRuleXml(const pugi::xml_node& element, SCA_SearchRuleFactory* factory) override;

    int ExchangeValues(SCA_SearchRuleIo& io) override;

private:
    int ExportElement(SCA_ULONG level, SCA_XmlTextBuilder* builder, const char* name);
    // 1 when an item of the list has the id.
    int HasRuleId(SCA_ULONG id);

    SPP_ConfigUser* m_user;
    int m_matchRequired = 0;
    SCA_ULONG m_ruleLogic = 1;
    SCA_List<SCA_SearchRule*> m_rules;
    // The items' ids, kept beside the list so that adding rules under their
    // own ids (a copy of a list, a load) does not walk the list per rule.
    // Made again from the list when its count shows a change made past
    // AddRule, DeleteRule and ClearAll.
    std::unordered_set<SCA_ULONG> m_ruleIds;
};
