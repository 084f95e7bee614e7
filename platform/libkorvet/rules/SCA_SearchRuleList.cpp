/*
 * Keeps a tree of search rules and combines their verdicts on a file into one. Rules enter through
 * AddRule, either directly or while Deserialize and ImportRuleXml rebuild a stored tree, and the
 * list then owns them until DeleteRule or ClearAll. Adding a rule drops the prepared state, so the
 * next Evaluate runs Init first. Writing, checking and describing what a file must supply walk the
 * same items and recurse into nested lists. A read that fails leaves the list without rules, not
 * with part of them.
 */
#include "SCA_SearchRuleList.h"

#include "SPP_FilterKinds.h"

#include "SCA_ConfigSink.h"
#include "SCA_Escape.h"
#include "SCA_KorvetText.h"
#include "SCA_Report.h"
#include "SCA_SearchRuleFactory.h"
#include "SCA_SearchRuleIo.h"
#include "SCA_SearchRuleStore.h"
#include "SCA_XmlTextBuilder.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <pugixml.hpp>
#include <strings.h>

namespace {

// Destroys a rule that no list took.
struct RuleDeleter {
    void operator()(SCA_SearchRule* rule) const
    {
        if (rule)
            rule->Destroy();
    }
};
// Holds a new rule until AddRule has taken it. Call release() only after that: earlier leaks the
// rule when it is refused, and leaving it out destroys a rule the list still holds.
typedef std::unique_ptr<SCA_SearchRule, RuleDeleter> RulePtr;

} // namespace

SCA_SearchRuleList::SCA_SearchRuleList(SPP_ConfigUser* user) : SCA_SearchRule(SCA_RULE_NESTED), m_user(user), m_rules(1)
{
    m_status = 1;
}

SCA_SearchRuleList::~SCA_SearchRuleList()
{
    // The items are plain pointers, so the rules have to be destroyed here.
    ClearAll();
}

const char* SCA_SearchRuleList::GetRuleLogicDescr(SCA_ULONG logic)
{
    switch (logic) {
    case 1: return "AND";
    case 2: return "XOR";
    case 3: return "NOR";
    case 4: return "NOT";
    // Covers 0 and unknown values, in line with the default branch in Evaluate.
    default: return "OR";
    }
}

// Walks the items; out stays untouched when the id is absent, and may be null to ask only whether
// it exists.
int SCA_SearchRuleList::GetRule(SCA_ULONG id, SCA_SearchRule** out) const
{
    for (SCA_ListItem<SCA_SearchRule*>& item : m_rules) {
        if (item.id == id) {
            if (out)
                *out = item.element;
            return 1;
        }
    }
    return 0;
}

SCA_ULONG SCA_SearchRuleList::GetRulePos(SCA_ULONG id) const
{
    return m_rules.GetItemPos(id);
}

int SCA_SearchRuleList::AddRule(SCA_SearchRuleFactory* factory, SCA_ULONG type, SCA_SearchRule** out, SCA_ULONG pos,
                                SCA_ULONG id)
{
    if (!factory)
        return 0;
    SCA_SearchRule* made = nullptr;
    if (!factory->CreateRule(type, &made))
        return 0;
    if (!AddRule(made, pos, id)) {
        // A refused rule still belongs to this method, so it is destroyed here.
        made->Destroy();
        return 0;
    }
    if (out)
        *out = made;
    return 1;
}

// On 0 the rule still belongs to the caller. On 1 it has its id and its parent set, and the list
// will destroy it.
int SCA_SearchRuleList::AddRule(SCA_SearchRule* rule, SCA_ULONG pos, SCA_ULONG id)
{
    if (!rule)
        return 0;
    // A nested list would sit one level below this one. With a maximum of 5, a list at depth 3
    // still takes one (3 + 1 < 5), a list at depth 4 does not.
    if (rule->GetRuleType() == SCA_RULE_NESTED && GetDepth() + 1 >= SCA_RULE_MAX_DEPTH) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_SearchRuleList::AddRule: rule lists are nested too deep");
        return 0;
    }
    if (id != SCA_NONE && HasRuleId(id))
        return 0;
    SCA_ULONG newId = id;
    int ok;
    // A position at or past the end appends: in a list of three rules, 1 inserts before the second
    // rule, while 3 and 7 both append.
    if (pos == SCA_NONE || pos >= m_rules.Count())
        ok = id == SCA_NONE ? m_rules.AddItemToTail(rule, &newId) : m_rules.AddItemToTail(rule, id);
    else
        ok = id == SCA_NONE ? m_rules.AddItemByPos(rule, pos, &newId) : m_rules.AddItemByPos(rule, pos, id);
    if (!ok)
        return 0;
    // Keeps drawn ids clear of given ones: a rule added under id 7 while the next id is 3 moves
    // the next id to 8. SCA_NONE - 1 is left out because adding 1 would give SCA_NONE, which
    // stands for no id.
    if (id != SCA_NONE && id != SCA_NONE - 1 && m_rules.GetNextItemId() <= id)
        m_rules.SetNextItemId(id + 1);
    rule->SetRuleId(newId);
    rule->SetParent(this);
    // The new rule has not been through Init with this list, so Evaluate must prepare again.
    m_prepared = 0;
    // The rule is already in the list, so running out of memory here must not turn the call into a
    // failure. The emptied set no longer has the list's count, which makes HasRuleId rebuild it.
    try {
        m_ruleIds.insert(newId);
    } catch (const std::bad_alloc&) {
        m_ruleIds.clear(); // made again from the list at the next look-up
    }
    return 1;
}

int SCA_SearchRuleList::HasRuleId(SCA_ULONG id)
{
    // The set is only a copy of the ids in m_rules; a different count shows that it is out of
    // date.
    if (m_ruleIds.size() != m_rules.Count()) {
        try {
            m_ruleIds.clear();
            for (SCA_ListItem<SCA_SearchRule*>& item : m_rules)
                m_ruleIds.insert(item.id);
        } catch (const std::bad_alloc&) {
            // Without memory for the set the answer comes from walking the list, and the part
            // already filled is dropped.
            m_ruleIds.clear();
            return GetRule(id, nullptr);
        }
    }
    return m_ruleIds.count(id) ? 1 : 0;
}

// Pointers to the rule obtained earlier, from GetRule for instance, are no longer valid after
// this.
int SCA_SearchRuleList::DeleteRule(SCA_ULONG id)
{
    SCA_SearchRule* rule = nullptr;
    if (!m_rules.DeleteItem(id, &rule))
        return 0;
    // Keeps the set the same size as the list, so that the next look-up need not rebuild it.
    m_ruleIds.erase(id);
    if (rule)
        rule->Destroy();
    return 1;
}

int SCA_SearchRuleList::ClearAll()
{
    // Destroy the rules before the items go, since the items hold the pointers to them.
    for (SCA_ListItem<SCA_SearchRule*>& item : m_rules)
        if (item.element)
            item.element->Destroy();
    m_rules.Clear();
    m_ruleIds.clear();
    m_prepared = 0;
    return 1;
}

// Copies by writing the rule into a temporary object and reading that into a new rule of the same
// type, so a value missing from the stored form is not copied. The result is in no list: the
// caller owns it until AddRule takes it.
SCA_SearchRule* SCA_SearchRuleList::CloneRule(SCA_SearchRule* rule, SCA_SearchRuleFactory* factory)
{
    if (!rule || !factory)
        return nullptr;
    SCA_ConfigObj store("Rule");
    if (!rule->Serialize(&store))
        return nullptr;
    SCA_SearchRule* made = nullptr;
    if (!factory->CreateRule(rule->GetRuleType(), &made))
        return nullptr;
    RulePtr copy(made);
    if (!copy->Deserialize(&store, factory))
        return nullptr;
    return copy.release();
}

int SCA_SearchRuleList::SetContent(SCA_SearchRuleList* other)
{
    if (!other)
        return 0;
    if (other == this)
        return 1;
    // The other list is written out in full before Deserialize clears this one, so the copy does
    // not depend on the other list's rules staying alive.
    SCA_ConfigObj store("Rules");
    if (!other->Serialize(&store))
        return 0;
    // The list keeps its own place in its tree.
    SCA_ULONG id = GetRuleId();
    char name[SCA_RULE_NAME_SIZE];
    sca_set_record_text(name, sizeof(name), GetRuleName());
    // The null factory makes Deserialize use one built on this list's own user configuration.
    // Reading also replaces the id and name, so both are put back afterwards, on failure too.
    int ok = Deserialize(&store, nullptr);
    SetRuleId(id);
    SetRuleName(name);
    return ok;
}

// Prepares the rules in order and stops at the first that fails. m_prepared is then still 0, so a
// later Evaluate tries again. Rules get the list's own user configuration when the caller passes
// none.
int SCA_SearchRuleList::Init(SPP_Config* config, SPP_ConfigUser* user, SCA_ConfigObj* params)
{
    m_prepared = 0;
    for (SCA_ListItem<SCA_SearchRule*>& item : m_rules)
        if (!item.element->Init(config, user ? user : m_user, params))
            return 0;
    return SCA_SearchRule::Init(config, user, params);
}

int SCA_SearchRuleList::Evaluate(SCA_FileTask* task, SCA_Event* stopEvent, int reserved, SCA_ULONG* error)
{
    if (error)
        *error = 0;
    // Prepares on first use or after a change; if that fails, the file does not match.
    if (!m_prepared && !Init(nullptr, nullptr, nullptr))
        return 0;
    if (m_rules.Count() == 0)
        return m_matchRequired ? 0 : 1;
    SCA_ULONG matched = 0;
    SCA_ULONG ruleError = 0;
    for (SCA_ListItem<SCA_SearchRule*>& item : m_rules) {
        // A non-zero result counts as a match. An error does not end the loop; the caller gets the
        // first one reported.
        int r = item.element->Evaluate(task, stopEvent, reserved, &ruleError);
        if (ruleError && error && !*error)
            *error = ruleError;
        // Stops as soon as the verdict is settled. For results 1, 0, 1: AND ends with 0 at the
        // second rule, OR with 1 at the first, NOR with 0 at the first and NOT with 1 at the
        // second. XOR has to see them all: two matches are an even number, so 0.
        switch (m_ruleLogic) {
        case 1:
            if (!r)
                return 0;
            break;
        case 3:
            if (r)
                return 0;
            break;
        case 4:
            if (!r)
                return 1;
            break;
        case 2:
            if (r)
                ++matched;
            break;
        default:
            if (r)
                return 1;
            break;
        }
    }
    // Reached when no rule settled the verdict: under AND all matched, under NOR none did, under
    // NOT none failed and under OR none matched.
    switch (m_ruleLogic) {
    case 1: return 1;
    case 2: return (matched & 1) ? 1 : 0;
    case 3: return 1;
    case 4: return 0;
    default: return 0;
    }
}

SCA_ULONG SCA_SearchRuleList::GetFileInfoFlags() const
{
    SCA_ULONG flags = 0;
    // Joins the needs of all the rules, since which of them Evaluate will reach is not known
    // beforehand.
    for (SCA_ListItem<SCA_SearchRule*>& item : m_rules)
        flags |= item.element->GetFileInfoFlags();
    return flags;
}

int SCA_SearchRuleList::IsValid(char* message, SCA_ULONG size)
{
    SCA_SearchRule::IsValid(message, size);
    // The first refusal ends the check, so the message is the one that rule wrote.
    for (SCA_ListItem<SCA_SearchRule*>& item : m_rules)
        if (!item.element->IsValid(message, size))
            return 0;
    return 1;
}

SCA_SearchRule* SCA_SearchRuleList::FindInvalidRule(char* message, SCA_ULONG size)
{
    for (SCA_ListItem<SCA_SearchRule*>& item : m_rules) {
        SCA_SearchRule* rule = item.element;
        // A nested list is searched but not returned itself, so the caller gets the rule that
        // needs correcting. The cast relies on SCA_RULE_NESTED being used for SCA_SearchRuleList
        // objects only.
        if (rule->GetRuleType() == SCA_RULE_NESTED) {
            if (SCA_SearchRule* below = static_cast<SCA_SearchRuleList*>(rule)->FindInvalidRule(message, size))
                return below;
        } else if (!rule->IsValid(message, size)) {
            return rule;
        }
    }
    return nullptr;
}

int SCA_SearchRuleList::CheckRules(std::string* reason)
{
    char message[SCA_PATH_SIZE] = {};
    SCA_SearchRule* rule = FindInvalidRule(message, sizeof(message));
    if (!rule)
        return 1;
    if (reason) {
        char description[SCA_PATH_SIZE] = {};
        rule->BuildDescription(description, sizeof(description));
        // The caller ends the sentence.
        std::string why = message[0] ? message : "the rule is not complete";
        if (!why.empty() && why.back() == '.')
            why.pop_back();
        // Values come from outside: shown with their control characters
        // escaped.
        *reason = "the rule \"" + SCA_ShownText(description) + "\" cannot be used: " + SCA_ShownText(why);
    }
    return 0;
}

int SCA_SearchRuleList::BuildDescription(char* buffer, SCA_ULONG size)
{
    if (!buffer || !size)
        return 0;
    // Gives, after the type caption, "(1 Rule, Match All Rules)" or "(3 Rules, XOR)"; a text too
    // long for the buffer is cut.
    std::snprintf(buffer, size, "%s (" SCA_FMT_UL " %s, %s)", GetTypeCaption(), m_rules.Count(),
                  m_rules.Count() == 1 ? "Rule" : "Rules",
                  m_ruleLogic == 1 ? "Match All Rules"
                                   : (m_ruleLogic == 0 ? "Match Any Rule" : GetRuleLogicDescr(m_ruleLogic)));
    return 1;
}

int SCA_SearchRuleList::ExchangeValues(SCA_SearchRuleIo& io)
{
    // The exchange works on SCA_ULONG, so the int flag passes through a local. It starts with the
    // present value, which therefore survives when the key is absent on loading.
    SCA_ULONG required = static_cast<SCA_ULONG>(m_matchRequired);
    if (!io.Ulong("RuleLogic", m_ruleLogic) || !io.Ulong("MatchRequired", required))
        return 0;
    m_matchRequired = static_cast<int>(required);
    return 1;
}

int SCA_SearchRuleList::Write(SCA_ConfigSink& sink)
{
    if (!SCA_SearchRule::Write(sink))
        return 0;
    for (SCA_ListItem<SCA_SearchRule*>& item : m_rules) {
        // A nested list's Write runs this same loop inside its own "Rule" child.
        if (!sink.Begin("Rule") || !item.element->Write(sink) || !sink.End())
            return 0;
    }
    return 1;
}

int SCA_SearchRuleList::Deserialize(SCA_ConfigObj* obj, SCA_SearchRuleFactory* factory)
{
    if (!obj)
        return 0;
    // Cleared before anything is read, so every failure below ends with an empty list.
    ClearAll();
    std::unique_ptr<SCA_SearchRuleFactory> own;
    if (!factory) {
        own.reset(new SCA_SearchRuleFactory(m_user, 1));
        factory = own.get();
    }
    if (!SCA_SearchRule::Deserialize(obj, factory))
        return 0;
    for (SCA_Field* field = obj->GetHead(); field; field = field->GetNext()) {
        // The list's own keys lie among the same fields and are passed over here.
        if (!field->IsConfigObj() || std::strcmp(field->GetName(), "Rule") != 0)
            continue;
        SCA_ConfigObj* child = static_cast<SCA_ConfigObj*>(field);
        SCA_ULONG type = SCA_NONE;
        if (!child->GetField("RuleType", &type)) {
            ClearAll();
            return 0;
        }
        SCA_SearchRule* made = nullptr;
        // Checked before the nested list is made and read, which bounds the recursion however deep
        // the stored tree is.
        if (type == SCA_RULE_NESTED && GetDepth() + 1 >= SCA_RULE_MAX_DEPTH) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_SearchRuleList::Deserialize: rule lists are nested too deep");
            ClearAll();
            return 0;
        }
        if (!factory->CreateRule(type, &made)) {
            ClearAll();
            return 0;
        }
        RulePtr rule(made);
        // A nested list must know its place before it reads its own rules.
        rule->SetParent(this);
        if (!rule->Deserialize(child, factory)) {
            ClearAll();
            return 0;
        }
        SCA_ULONG id = rule->GetRuleId();
        // A repeated id does not fail the read: if two rules are stored under id 4, the first
        // keeps it and the second draws the list's next id.
        if (GetRule(id, nullptr))
            id = SCA_NONE;
        if (!AddRule(rule.get(), SCA_NONE, id)) {
            ClearAll();
            return 0;
        }
        rule.release();
    }
    return 1;
}

int SCA_SearchRuleList::ExportElement(SCA_ULONG level, SCA_XmlTextBuilder* builder, const char* name)
{
    if (!builder || !builder->AddString(level, "<%s>", name))
        return 0;
    // Values go one level deeper than the element. They are copied into locals first because the
    // exchange takes references it could also write to.
    SCA_SearchRuleXmlWriter io(builder, level + 1);
    SCA_ULONG type = GetRuleType();
    SCA_ULONG id = GetRuleId();
    char ruleName[SCA_RULE_NAME_SIZE];
    sca_set_record_text(ruleName, sizeof(ruleName), GetRuleName());
    if (!io.Ulong("RuleType", type) || !io.Ulong("RuleId", id) || !io.Text("RuleName", ruleName, sizeof(ruleName)) ||
        !ExchangeValues(io))
        return 0;
    for (SCA_ListItem<SCA_SearchRule*>& item : m_rules)
        if (!item.element->ExportRuleXml(level + 1, builder))
            return 0;
    return builder->AddString(level, "</%s>", name);
}

int SCA_SearchRuleList::ExportXml(SCA_ULONG level, SCA_XmlTextBuilder* builder)
{
    return ExportElement(level, builder, "rules");
}

int SCA_SearchRuleList::ExportRuleXml(SCA_ULONG level, SCA_XmlTextBuilder* builder)
{
    // A nested list is written as "rule" like its siblings, which is the name ImportRuleXml looks
    // for.
    return ExportElement(level, builder, "rule");
}

int SCA_SearchRuleList::ImportXml(const pugi::xml_node& element, SCA_SearchRuleFactory* factory)
{
    // Refused before anything is cleared, so a missing element leaves the present rules in place.
    if (!element)
        return 0;
    return ImportRuleXml(element, factory);
}

// Follows the same steps as Deserialize, with XML elements in place of configuration objects; a
// change to the rules for depth, ids or ownership belongs in both.
int SCA_SearchRuleList::ImportRuleXml(const pugi::xml_node& element, SCA_SearchRuleFactory* factory)
{
    ClearAll();
    std::unique_ptr<SCA_SearchRuleFactory> own;
    if (!factory) {
        own.reset(new SCA_SearchRuleFactory(m_user, 1));
        factory = own.get();
    }
    if (!SCA_SearchRule::ImportRuleXml(element, factory))
        return 0;
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element || strcasecmp(child.name(), "rule") != 0)
            continue;
        SCA_ULONG type = SCA_NONE;
        // The type must be known before a rule can be made, so a missing or unreadable one fails
        // the whole import.
        pugi::xml_node typeNode = SCA_SearchRuleXmlReader::Child(child, "RuleType");
        if (!typeNode || !SCA_SearchRuleXmlReader::ParseUlong(typeNode.child_value(), &type)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_SearchRuleList::ImportXml: rule type is missing or invalid");
            ClearAll();
            return 0;
        }
        if (type == SCA_RULE_NESTED && GetDepth() + 1 >= SCA_RULE_MAX_DEPTH) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_SearchRuleList::ImportXml: rule lists are nested too deep");
            ClearAll();
            return 0;
        }
        SCA_SearchRule* made = nullptr;
        if (!factory->CreateRule(type, &made)) {
            ClearAll();
            return 0;
        }
        RulePtr rule(made);
        rule->SetParent(this);
        if (!rule->ImportRuleXml(child, factory)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_SearchRuleList::ImportXml: invalid value in rule of type " SCA_FMT_UL,
                       type);
            ClearAll();
            return 0;
        }
        SCA_ULONG id = rule->GetRuleId();
        if (GetRule(id, nullptr))
            id = SCA_NONE;
        if (!AddRule(rule.get(), SCA_NONE, id)) {
            ClearAll();
            return 0;
        }
        rule.release();
    }
    return 1;
}

int SCA_SearchRuleList::InitEx(SPP_Config* config, SPP_ConfigUser* user, SCA_ConfigObj* params, SCA_ULONG kind,
                               char* description, SCA_ULONG size)
{
    ClearAll();
    // The tests below run left to right, so the filter is built only once its description is known
    // to fit: a text of 10 bytes needs a size of at least 11.
    const char* text = SPP_GetFilterDescription(kind);
    // The description is refused whole rather than cut.
    if (!text[0] || !description || std::strlen(text) >= size || !SPP_BuildFilterRules(kind, this) ||
        !Init(config, user, params)) {
        // The filter may be partly built or may have failed in Init; neither is left behind.
        ClearAll();
        if (description && size)
            description[0] = 0;
        return 0;
    }
    std::memcpy(description, text, std::strlen(text) + 1);
    return 1;
}
