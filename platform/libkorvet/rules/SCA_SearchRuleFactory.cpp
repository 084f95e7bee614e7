/*
 * Turns a numeric rule type into a rule object by way of one static table, kCatalogue. Each row
 * ties a type code to a caption, a default operator and a maker function; the static queries and
 * CreateRule all find their row through FindRecord. A factory object adds the user configuration
 * handed to the makers and a list of pointers to the same rows. A new type therefore needs its row
 * in the table, and a place in IsOfferedRuleType if editors should not offer it.
 */
#include "SCA_SearchRuleFactory.h"

#include "SCA_Report.h"
#include "SCA_SearchRuleAttr.h"
#include "SCA_SearchRuleCategory.h"
#include "SCA_SearchRuleContent.h"
#include "SCA_SearchRuleDate.h"
#include "SCA_SearchRuleExt.h"
#include "SCA_SearchRuleHour.h"
#include "SCA_SearchRuleLength.h"
#include "SCA_SearchRuleList.h"
#include "SCA_SearchRuleName.h"
#include "SCA_SearchRuleNone.h"
#include "SCA_SearchRuleSize.h"
#include "SCA_SearchRuleTag.h"
#include "SCA_SearchRuleTime.h"
#include "SCA_SearchRuleUser.h"

#include <new>

namespace {

// For classes that serve several types and must be told which one they are. The nothrow form
// returns null when the object's memory cannot be had, which CreateRule tests.
template <class R>
SCA_SearchRule* MakeTyped(SCA_ULONG type, SPP_ConfigUser*)
{
    return new (std::nothrow) R(type);
}

// For classes whose constructor takes no type; SCA_SearchRuleExt, for one, passes its own code to
// the base.
template <class R>
SCA_SearchRule* MakePlain(SCA_ULONG, SPP_ConfigUser*)
{
    return new (std::nothrow) R();
}

// The one maker that uses the user configuration, which the nested list takes in its constructor.
SCA_SearchRule* MakeList(SCA_ULONG, SPP_ConfigUser* user)
{
    return new (std::nothrow) SCA_SearchRuleList(user);
}

// Type codes must be unique, since FindRecord stops at the first hit. Captions are not: "File
// Name" and "Rule Value" stand in several rows, so a caption cannot identify a type. The table is
// not const because the factory's list holds non-const pointers to its rows.
tagSCA_SEARCH_RULE_FACTORY kCatalogue[] = {
    {SCA_RULE_NESTED, "Nested Rules", 0, MakeList},
    {SCA_RULE_FILE_NAME, "File Name", 0, MakeTyped<SCA_SearchRuleName>},
    {SCA_RULE_FILE_PATH, "File Path", 0, MakeTyped<SCA_SearchRuleName>},
    {SCA_RULE_FULL_NAME, "Full File Name", 0, MakeTyped<SCA_SearchRuleName>},
    {SCA_RULE_DIR_NAME, "Directory Name", 0, MakeTyped<SCA_SearchRuleName>},
    // A Windows-only name form of the file; no Linux file has one.
    {SCA_RULE_SHORT_NAME, "File Name", 0, MakeTyped<SCA_SearchRuleNone>},
    {SCA_RULE_EXTENSIONS, "Extensions", 0, MakePlain<SCA_SearchRuleExt>},
    {SCA_RULE_SIZE, "File Size", 0, MakePlain<SCA_SearchRuleSize>},
    {SCA_RULE_ACCESS_TIME, "Last Access Time", 0, MakeTyped<SCA_SearchRuleTime>},
    {SCA_RULE_CREATION_TIME, "Creation Time", 0, MakeTyped<SCA_SearchRuleTime>},
    {SCA_RULE_MODIFICATION_TIME, "Modification Time", 0, MakeTyped<SCA_SearchRuleTime>},
    {SCA_RULE_ATTRIBUTES, "File Attributes", 0, MakePlain<SCA_SearchRuleAttr>},
    {SCA_RULE_BINARY_PATTERN, "Binary Pattern", 0, MakeTyped<SCA_SearchRuleContent>},
    {SCA_RULE_TEXT_STRING, "Text String", 0, MakeTyped<SCA_SearchRuleContent>},
    {SCA_RULE_CATEGORY, "File Category", 0, MakePlain<SCA_SearchRuleCategory>},
    {SCA_RULE_ACCESS_DATE, "Last Access Date", 0, MakeTyped<SCA_SearchRuleDate>},
    {SCA_RULE_CREATION_DATE, "Creation Date", 0, MakeTyped<SCA_SearchRuleDate>},
    {SCA_RULE_MODIFICATION_DATE, "Modification Date", 0, MakeTyped<SCA_SearchRuleDate>},
    {SCA_RULE_TAG_VALUE, "Tag Value", 0, MakePlain<SCA_SearchRuleTag>},
    {SCA_RULE_USER_NAME, "User Name", 0, MakeTyped<SCA_SearchRuleUser>},
    {SCA_RULE_DIRECTORY, "Directory", 0, MakeTyped<SCA_SearchRuleName>},
    {SCA_RULE_TOP_DIRECTORY, "Top Directory", 0, MakeTyped<SCA_SearchRuleName>},
    {SCA_RULE_NAME_LENGTH, "File Name Length", 0, MakePlain<SCA_SearchRuleLength>},
    {SCA_RULE_ACCESS_HOUR, "Last Access Hour", 0, MakeTyped<SCA_SearchRuleHour>},
    {SCA_RULE_CREATION_HOUR, "Creation Hour", 0, MakeTyped<SCA_SearchRuleHour>},
    {SCA_RULE_MODIFICATION_HOUR, "Modification Hour", 0, MakeTyped<SCA_SearchRuleHour>},
    {SCA_RULE_GROUP_NAME, "Group Name", 0, MakeTyped<SCA_SearchRuleUser>},
    // Values of these types have no meaning known on this system.
    {SCA_RULE_OPTION_VALUE, "Rule Value", 0, MakeTyped<SCA_SearchRuleNone>},
    {SCA_RULE_USER_DOMAIN, "Rule Value", 0, MakeTyped<SCA_SearchRuleNone>},
    {SCA_RULE_GROUP_DOMAIN, "Rule Value", 0, MakeTyped<SCA_SearchRuleNone>},
};

const tagSCA_SEARCH_RULE_FACTORY* FindRecord(SCA_ULONG type)
{
    for (const tagSCA_SEARCH_RULE_FACTORY& r : kCatalogue)
        if (r.RuleType == type)
            return &r;
    return nullptr;
}

} // namespace

// The list gets the address of each static row, not a copy, so a change made through it would
// reach every factory. The status becomes 1 only once all rows are in; a failed add returns before
// that.
SCA_SearchRuleFactory::SCA_SearchRuleFactory(SPP_ConfigUser* user, int flags) : m_user(user), m_flags(flags)
{
    for (tagSCA_SEARCH_RULE_FACTORY& r : kCatalogue) {
        if (!m_records.AddItemToTail(&r, r.RuleName, r.RuleType))
            return;
    }
    m_status = 1;
}

SCA_SearchRuleFactory::~SCA_SearchRuleFactory() = default;

// Static like the two queries below, so a caption can be had without a factory.
const char* SCA_SearchRuleFactory::GetRuleTypeCaption(SCA_ULONG type)
{
    const tagSCA_SEARCH_RULE_FACTORY* r = FindRecord(type);
    return r ? r->RuleName : "Rule Value";
}

int SCA_SearchRuleFactory::IsRuleTypeKnown(SCA_ULONG type)
{
    return FindRecord(type) ? 1 : 0;
}

// Narrower than IsRuleTypeKnown: SCA_RULE_SHORT_NAME is known and CreateRule makes it, yet this
// returns 0. An unknown type also gives 0.
int SCA_SearchRuleFactory::IsOfferedRuleType(SCA_ULONG type)
{
    return IsRuleTypeKnown(type) && type != SCA_RULE_SHORT_NAME && type != SCA_RULE_OPTION_VALUE &&
                   type != SCA_RULE_USER_DOMAIN && type != SCA_RULE_GROUP_DOMAIN
               ? 1
               : 0;
}

// On failure *out is left as it was, so callers must go by the return value. On success the
// factory keeps no pointer to the rule, and the caller has to see to its release.
int SCA_SearchRuleFactory::CreateRule(SCA_ULONG type, SCA_SearchRule** out)
{
    const tagSCA_SEARCH_RULE_FACTORY* r = FindRecord(type);
    if (!r) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_SearchRuleFactory::CreateRule: invalid rule type - " SCA_FMT_UL, type);
        return 0;
    }
    SCA_SearchRule* rule = r->Create(type, m_user);
    // An object can exist and still have failed to set itself up, so its status is checked too,
    // and such a rule is destroyed here.
    if (!rule || !rule->GetStatus()) {
        if (rule)
            rule->Destroy();
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_SearchRuleFactory::CreateRule: cannot create rule object");
        return 0;
    }
    rule->SetOperator(r->DefaultOperator);
    // With a null out the rule is made and destroyed again, so the result only tells whether the
    // type can be created.
    if (out)
        *out = rule;
    else
        rule->Destroy();
    return 1;
}
