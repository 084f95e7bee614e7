/*
 * Gives every rule type its shared part: the operator names, the stored and XML forms, and the
 * dotted full ids. Write, Deserialize, ImportRuleXml and ExportRuleXml each handle the common keys
 * themselves and then hand their reader or writer to the virtual ExchangeValues, where a derived
 * type adds its own values. Both read paths drop the preparation before they change a field, so
 * the next Evaluate runs Init again. Full ids are built by following the parent pointers up and
 * resolved by going down through the lists.
 */
#include "SCA_SearchRule.h"

#include "SCA_ConfigObj.h"
#include "SCA_ConfigSink.h"
#include "SCA_Escape.h"
#include "SCA_KorvetText.h"
#include "SCA_SearchRuleFactory.h"
#include "SCA_SearchRuleList.h"
#include "SCA_SearchRuleStore.h"
#include "SCA_XmlTextBuilder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pugixml.hpp>
#include <strings.h>

namespace {

struct OpNames {
    const char* descr;
    const char* keyword;
};

// The operator code is the index, so the rows must keep the order of the SCA_RULE_OP_ values: 0 is
// EQ, 23 is REGEX_FILE. A row out of place would export the wrong keyword and give the wrong code
// when a keyword is read.
const OpNames kOps[SCA_RULE_OP_COUNT] = {
    {"Equals", "EQ"},
    {"Less Than", "LT"},
    {"Greater Than", "GT"},
    {"Less or Equal", "LE"},
    {"Greater or Equal", "GE"},
    {"In Range", "IN"},
    {"Not In Range", "NI"},
    {"Not Equal", "NE"},
    {"Begins With", "BW"},
    {"Not Begin With", "NB"},
    {"Contains", "CS"},
    {"Not Contain", "NC"},
    {"Ends With", "EW"},
    {"Not End With", "NS"},
    {"Today", "TODAY"},
    {"During This Week", "WEEK"},
    {"During This Month", "MONTH"},
    {"During This Year", "YEAR"},
    {"In Future", "FUTURE"},
    {"RegEx", "REGEX"},
    {"Wildcard", "WILDCARD"},
    {"Empty", "EMPTY"},
    {"Not Empty", "NOTEMPTY"},
    {"RegEx File", "REGEX_FILE"},
};

} // namespace

SCA_SearchRule::SCA_SearchRule(SCA_ULONG type) : m_ruleType(type)
{
    m_ruleName[0] = 0;
    m_status = 1;
}

SCA_SearchRule::~SCA_SearchRule() = default;

// Walks the fields in order and goes into each nested object as it meets it, so *why names the
// first long name in that order. A null object holds no names and fits.
bool SCA_SearchRule::NamesFit(SCA_ConfigObj* obj, std::string* why)
{
    if (!obj)
        return true;
    for (SCA_Field* f = obj->GetHead(); f; f = f->GetNext()) {
        if (f->IsConfigObj()) {
            if (!NamesFit(static_cast<SCA_ConfigObj*>(f), why))
                return false;
            continue;
        }
        const char* name = f->GetValue();
        // The terminating zero needs a byte of the 64, so a name of 63 bytes passes and one of 64
        // is refused. A RuleName without a value passes too.
        if (std::strcmp(f->GetName(), "RuleName") != 0 || !name || std::strlen(name) < SCA_RULE_NAME_SIZE)
            continue;
        if (why)
            *why = "the rule name " + SCA_ShownName(name) + " is " + std::to_string(std::strlen(name)) +
                   " bytes, over its bound of " + std::to_string(SCA_RULE_NAME_SIZE - 1) + " bytes";
        return false;
    }
    return true;
}

void SCA_SearchRule::SetRuleName(const char* name)
{
    sca_set_record_text(m_ruleName, sizeof(m_ruleName), name);
}

void SCA_SearchRule::SetOperator(SCA_ULONG op)
{
    m_operator = op;
    // The preparation may have been made for the old operator.
    Invalidate();
}

const char* SCA_SearchRule::GetOpDescriptor(SCA_ULONG op)
{
    return op < SCA_RULE_OP_COUNT ? kOps[op].descr : "";
}

const char* SCA_SearchRule::GetOpDescriptorEx(SCA_ULONG op)
{
    return op < SCA_RULE_OP_COUNT ? kOps[op].keyword : "";
}

int SCA_SearchRule::IsNotOperator(SCA_ULONG op)
{
    return (op == SCA_RULE_OP_NI || op == SCA_RULE_OP_NE || op == SCA_RULE_OP_NB || op == SCA_RULE_OP_NC ||
            op == SCA_RULE_OP_NS)
               ? 1
               : 0;
}

// Tries the keywords first and then a number: "ge" gives 4, "23" gives 23, and "24" gives SCA_NONE
// because it is past the last code.
SCA_ULONG SCA_SearchRule::GetOpByKeyword(const char* keyword)
{
    if (!keyword || !*keyword)
        return SCA_NONE;
    for (SCA_ULONG op = 0; op < SCA_RULE_OP_COUNT; ++op)
        if (strcasecmp(kOps[op].keyword, keyword) == 0)
            return op;
    SCA_ULONG code = 0;
    if (SCA_SearchRuleXmlReader::ParseUlong(keyword, &code) && code < SCA_RULE_OP_COUNT)
        return code;
    return SCA_NONE;
}

const char* SCA_SearchRule::GetTypeCaption() const
{
    return SCA_SearchRuleFactory::GetRuleTypeCaption(m_ruleType);
}

// An override has to set m_prepared as well, or EnsurePrepared would run it again each time.
int SCA_SearchRule::Init(SPP_Config*, SPP_ConfigUser*, SCA_ConfigObj*)
{
    m_prepared = 1;
    return 1;
}

// Empties the message, so overrides call it first and then write only when they refuse. It does
// not check the operator itself.
int SCA_SearchRule::IsValid(char* message, SCA_ULONG size)
{
    if (message && size)
        message[0] = 0;
    return 1;
}

// A description that does not fit is cut, and the result is still 1.
int SCA_SearchRule::BuildDescription(char* buffer, SCA_ULONG size)
{
    if (!buffer || !size)
        return 0;
    std::snprintf(buffer, size, "%s %s", GetTypeCaption(), GetOpDescriptor(m_operator));
    return 1;
}

// The base has no values of its own. One method serves reading and writing alike, since the io
// object decides the direction.
int SCA_SearchRule::ExchangeValues(SCA_SearchRuleIo&)
{
    return 1;
}

int SCA_SearchRule::Serialize(SCA_ConfigObj* obj)
{
    if (!obj)
        return 0;
    SCA_ConfigTreeSink sink(obj);
    return Write(sink);
}

int SCA_SearchRule::Write(SCA_ConfigSink& sink)
{
    SCA_SearchRuleConfigWriter io(sink);
    // The io calls take the value by reference so that a reader can fill it; a local copy keeps
    // the rule's type out of their reach.
    SCA_ULONG type = m_ruleType;
    if (!io.Ulong("RuleType", type) || !io.Ulong("RuleId", m_ruleId) ||
        !io.Text("RuleName", m_ruleName, sizeof(m_ruleName)) || !io.Ulong("Operator", m_operator))
        return 0;
    return ExchangeValues(io);
}

// Stops at the first key that fails; fields read before it keep their new values.
int SCA_SearchRule::Deserialize(SCA_ConfigObj* obj, SCA_SearchRuleFactory*)
{
    if (!obj)
        return 0;
    SCA_SearchRuleConfigReader io(obj);
    Invalidate();
    if (!io.Ulong("RuleId", m_ruleId) || !io.Text("RuleName", m_ruleName, sizeof(m_ruleName)) ||
        !io.Ulong("Operator", m_operator))
        return 0;
    return ExchangeValues(io);
}

// A top list has depth 0, a rule directly in it 1.
SCA_ULONG SCA_SearchRule::GetDepth() const
{
    SCA_ULONG depth = 0;
    for (const SCA_SearchRule* rule = m_parent; rule; rule = rule->GetParent())
        ++depth;
    return depth;
}

int SCA_SearchRule::ImportRuleXml(const pugi::xml_node& element, SCA_SearchRuleFactory*)
{
    SCA_SearchRuleXmlReader io(element);
    Invalidate();
    if (!io.Ulong("RuleId", m_ruleId) || !io.Text("RuleName", m_ruleName, sizeof(m_ruleName)))
        return 0;
    // Without an Operator element the rule keeps the operator it has.
    pugi::xml_node op = SCA_SearchRuleXmlReader::Child(element, "Operator");
    if (op) {
        SCA_ULONG code = GetOpByKeyword(op.child_value());
        // A number outside the table is kept: "40" gives SCA_NONE above, then parses here as 40.
        // Export writes such a code as a number, so it survives the round trip.
        if (code == SCA_NONE && !SCA_SearchRuleXmlReader::ParseUlong(op.child_value(), &code))
            return 0;
        m_operator = code;
    }
    return ExchangeValues(io);
}

int SCA_SearchRule::ExportRuleXml(SCA_ULONG level, SCA_XmlTextBuilder* builder)
{
    if (!builder)
        return 0;
    if (!builder->AddString(level, "<rule>"))
        return 0;
    SCA_SearchRuleXmlWriter io(builder, level + 1);
    SCA_ULONG type = m_ruleType;
    char op[16];
    sca_set_record_text(op, sizeof(op), GetOpDescriptorEx(m_operator));
    // A code without a keyword is written in digits, which ImportRuleXml accepts.
    if (!op[0])
        std::snprintf(op, sizeof(op), SCA_FMT_UL, m_operator);
    if (!io.Ulong("RuleType", type) || !io.Ulong("RuleId", m_ruleId) ||
        !io.Text("RuleName", m_ruleName, sizeof(m_ruleName)) || !io.Text("Operator", op, sizeof(op)) ||
        !ExchangeValues(io))
        return 0;
    return builder->AddString(level, "</rule>");
}

int SCA_SearchRule::BuildFullId(char* buffer, SCA_ULONG size, SCA_ULONG* len)
{
    if (!buffer || !size)
        return 0;
    // Ids from this rule up to the top, then written top first.
    SCA_ULONG ids[64];
    SCA_ULONG count = 0;
    for (SCA_SearchRule* rule = this; rule; rule = rule->GetParent()) {
        // With more than 64 levels the id would lack its top part, so the buffer is emptied and
        // the call fails.
        if (count == sizeof(ids) / sizeof(ids[0])) {
            buffer[0] = 0;
            return 0;
        }
        ids[count++] = rule->GetRuleId();
    }
    SCA_ULONG used = 0;
    buffer[0] = 0;
    while (count > 0) {
        --count;
        // snprintf returns the length it needed, so a result that reaches the remaining room means
        // the text was cut. For ids 1, 12, 3 and size 6: "1" and ".12" use 4 bytes, ".3" needs 2
        // plus the zero with 2 left, and the call fails with an empty buffer.
        int n = std::snprintf(buffer + used, size - used, used ? "." SCA_FMT_UL : SCA_FMT_UL, ids[count]);
        if (n < 0 || static_cast<SCA_ULONG>(n) >= size - used) {
            buffer[0] = 0;
            return 0;
        }
        used += static_cast<SCA_ULONG>(n);
    }
    if (len)
        *len = used;
    return 1;
}

// The first id must be this rule's own, and each further one picks a child of the rule found so
// far: "1.12.3" checks 1 here, finds 12 in this list, then 3 in list 12. *out is set only on
// success.
int SCA_SearchRule::GetRuleById(const char* fullId, int, SCA_SearchRule** out)
{
    if (!fullId || !*fullId)
        return 0;
    SCA_SearchRule* current = nullptr;
    const char* p = fullId;
    while (*p) {
        // strtoull would skip blanks and take a sign; asking for a digit first refuses " 1", "+1"
        // and the empty part in "1..2".
        if (*p < '0' || *p > '9')
            return 0;
        char* end = nullptr;
        unsigned long long id = std::strtoull(p, &end, 10);
        // Also catches overflow, where strtoull returns its largest value.
        if (id > 0xFFFFFFFFull)
            return 0;
        if (!current) {
            if (id != m_ruleId)
                return 0;
            current = this;
        } else {
            // Must come before the cast below, which is valid only for a list.
            if (current->GetRuleType() != SCA_RULE_NESTED)
                return 0;
            SCA_SearchRule* child = nullptr;
            if (!static_cast<SCA_SearchRuleList*>(current)->GetRule(static_cast<SCA_ULONG>(id), &child))
                return 0;
            current = child;
        }
        p = end;
        if (*p == '.') {
            ++p;
            // Refuses a trailing dot: the loop would otherwise end here and accept "1." as "1".
            if (!*p)
                return 0;
        } else if (*p) {
            return 0;
        }
    }
    if (out)
        *out = current;
    return 1;
}
