/*
 * Turns search rules into HTML forms and lists, and writes posted form values back into the rules.
 * ShowRule and SetRuleValue both walk a rule through its ExchangeValues: ValueLister copies the
 * values out as text, and ValueReader fills them from form fields named "rv_" plus the same key.
 * The three RuleSelect pickers share one pattern: a GET writes a form between OpenPicker and
 * ClosePicker, while a POST checks the choice, sets it on the rule and redirects to the edit page.
 * PluginGetCategories serves the category tree as XML with ids that ResolveCategory reads back.
 */
#include "SCA_HttpRules.h"

#include "SCA_ClsClass.h"
#include "SCA_ClsClassGroup.h"
#include "SCA_ClsModule.h"
#include "SCA_ClsModuleList.h"
#include "SCA_Escape.h"
#include "SCA_SearchRuleAttr.h"
#include "SCA_SearchRuleCategory.h"
#include "SCA_SearchRuleFactory.h"
#include "SCA_SearchRuleIo.h"
#include "SCA_SearchRuleList.h"
#include "SCA_SearchRuleTag.h"
#include "SCA_StringList.h"
#include "SPP_ConfigUser.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Each value is a single bit, the one Windows uses for that file attribute, so chosen entries
// combine with OR. RuleSelectAttributes lays the table out by index and accepts no posted value
// that is not in it; its grid loop repeats the count of 11, so a new entry means changing both.
const tagSCA_HTTP_RULE_ATTRIBUTE SCA_HTTP_RULE_ATTRIBUTES[11] = {
    {32, "Archive"},      {2048, "Compressed"}, {16384, "Encrypted"}, {2, "Hidden"},
    {128, "Normal"},      {4096, "Offline"},    {1, "Read-Only"},     {1024, "Reparse-Point"},
    {512, "Sparse-File"}, {4, "System"},        {256, "Temporary"}};

namespace {

// Longest heap text in bytes, without the terminator. The lister derives the field's maxlength
// from it and the reader refuses anything longer, so both must keep using the same limit.
constexpr SCA_ULONG kHeapTextMax = 4095;

// One value of a rule as the form shows it, with the field's maxlength.
struct RuleValue {
    // Joins the form to the rule: the field is posted as "rv_" plus this key, and RowOf picks the
    // row and label from it.
    std::string key;
    std::string text;
    // Counts characters of the shown text, not stored bytes.
    SCA_ULONG maxLength = 0;
};

// Lists the values of a rule with their texts. A text value shows in the
// one shown form of names (SCA_ShownName), which the form's post reads back
// (SCA_ReadShownName), so a rule saved as shown keeps its bytes; its field
// takes the longest such form, four characters a byte.
class ValueLister : public SCA_SearchRuleIo {
public:
    // Kept in the order the rule hands its values over, which becomes the order of the rows in
    // ShowRule.
    std::vector<RuleValue> values;
    int IsLoading() const override { return 0; }
    // Ten characters hold the largest 32-bit number, 4294967295, and twenty hold the largest
    // 64-bit one, 18446744073709551615. ValueReader::Parse applies the same ranges when the form
    // comes back.
    int Ulong(const char* key, SCA_ULONG& v) override { return Add(key, std::to_string(v), 10); }
    int Uint64(const char* key, SCA_UINT64& v) override { return Add(key, std::to_string(v), 20); }
    int Text(const char* key, char* buffer, SCA_ULONG size) override
    {
        // size includes the terminator, so a buffer of 256 bytes gives 255 * 4 = 1020 characters.
        // The test for zero keeps size - 1 from wrapping round to a huge maxlength.
        return Add(key, SCA_ShownName(buffer ? buffer : ""), size ? (size - 1) * 4 : 0);
    }
    int HeapText(const char* key, char*& text) override
    {
        return Add(key, SCA_ShownName(text ? text : ""), kHeapTextMax * 4);
    }

private:
    // Always reports success, so listing never makes an exchange fail.
    int Add(const char* key, std::string text, SCA_ULONG max)
    {
        values.push_back({key, std::move(text), max});
        return 1;
    }
};

// Reads the "rv_<Key>" fields of a form: with store 0 it only checks them
// (the first refused key in bad), with store 1 it writes them.
class ValueReader : public SCA_SearchRuleIo {
public:
    // The reader keeps only the pointer, so fields must outlive it. A null pointer acts like a
    // form without fields: every value is left as it is and nothing is refused.
    ValueReader(SCA_ConfigObj* fields, int store) : m_fields(fields), m_store(store) {}
    // Full name of the first refused field, with its "rv_" prefix, ready for the error message. It
    // stays empty when nothing was refused, or when a failure was not the fault of a field.
    std::string bad;
    // Answers 1 in the check pass too, so the rule goes through the same loading exchange in both
    // passes.
    int IsLoading() const override { return 1; }
    int Ulong(const char* key, SCA_ULONG& v) override
    {
        std::string t;
        // A field missing from the form is no error: the value stays as it is and the exchange
        // goes on. The other value methods treat a missing field the same way.
        if (!Get(key, &t))
            return 1;
        SCA_UINT64 n = 0;
        // The limit is the largest 32-bit number, which makes the narrowing cast below lossless.
        if (!Parse(t, 0xFFFFFFFFull, &n))
            return Refuse(key);
        if (m_store)
            v = static_cast<SCA_ULONG>(n);
        return 1;
    }
    int Uint64(const char* key, SCA_UINT64& v) override
    {
        std::string t;
        if (!Get(key, &t))
            return 1;
        SCA_UINT64 n = 0;
        if (!Parse(t, ~0ull, &n))
            return Refuse(key);
        if (m_store)
            v = n;
        return 1;
    }
    int Text(const char* key, char* buffer, SCA_ULONG size) override
    {
        std::string t;
        if (!GetText(key, &t))
            return 1;
        // The size test uses >= because the terminator needs a byte too: a buffer of 16 takes at
        // most 15 bytes. A zero byte inside the text is refused, since a C string would end there
        // and silently lose the rest.
        if (!buffer || t.size() >= size || t.find('\0') != std::string::npos)
            return Refuse(key);
        if (m_store)
            std::memcpy(buffer, t.c_str(), t.size() + 1);
        return 1;
    }
    int HeapText(const char* key, char*& text) override
    {
        std::string t;
        if (!GetText(key, &t))
            return 1;
        // The limit is compared with > here, unlike in Text, because kHeapTextMax leaves the
        // terminator out and the allocation adds a byte for it.
        if (t.size() > kHeapTextMax || t.find('\0') != std::string::npos)
            return Refuse(key);
        // The rule's text is replaced by a malloc copy, and the old one is released with free, so
        // text must come from malloc or be null.
        if (m_store) {
            char* copy = static_cast<char*>(std::malloc(t.size() + 1));
            // The old text is still in place at this point, so running out of memory leaves the
            // rule's pointer valid. This failure does not go through Refuse, so bad stays empty.
            if (!copy)
                return 0;
            std::memcpy(copy, t.c_str(), t.size() + 1);
            // Freed only once the copy is complete; freeing a null pointer does nothing, so a rule
            // without a text yet works as well.
            std::free(text);
            text = copy;
        }
        return 1;
    }

private:
    // Nonzero only when there is a form and it holds the field, which lets callers tell a missing
    // field from an empty one.
    int Get(const char* key, std::string* t)
    {
        std::string name = std::string("rv_") + key;
        return m_fields && m_fields->GetField(name.c_str(), t);
    }
    // A text value, posted in the form the lister showed it.
    int GetText(const char* key, std::string* t)
    {
        // Decoding comes before the length tests in Text and HeapText, so those count the bytes to
        // be stored and not the up to four characters each byte takes in the field.
        if (!Get(key, t))
            return 0;
        *t = SCA_ReadShownName(*t);
        return 1;
    }
    // Accepts plain decimal digits only: no sign, space or empty text. Leading zeros are allowed
    // but count towards the 20 characters. out is written only on success.
    static bool Parse(const std::string& t, SCA_UINT64 max, SCA_UINT64* out)
    {
        if (t.empty() || t.size() > 20)
            return false;
        SCA_UINT64 n = 0;
        for (char c : t) {
            if (c < '0' || c > '9')
                return false;
            SCA_UINT64 d = static_cast<SCA_UINT64>(c - '0');
            // Tests for overflow before multiplying, so n never passes max. With max 4294967295
            // and n = 429496729, the digit 5 gives (max - 5) / 10 = 429496729 and is accepted,
            // while the digit 6 gives 429496728, less than n, and is refused.
            if (n > (max - d) / 10)
                return false;
            n = n * 10 + d;
        }
        *out = n;
        return true;
    }
    // Returns 0 so that callers can refuse and return in one step. Later refusals do not replace
    // the first key.
    int Refuse(const char* key)
    {
        if (bad.empty())
            bad = std::string("rv_") + key;
        return 0;
    }
    SCA_ConfigObj* m_fields;
    // 0 for the check pass, which leaves the rule alone; nonzero to write the values.
    int m_store;
};

// First, Second and Units rows are shown or hidden by the rule's type and operator, while a Plain
// row is always visible and takes its label from PlainLabel.
enum class ValueRow { First, Second, Units, Plain };

// Where a value of the rule's type belongs on the form, and its label.
ValueRow RowOf(const std::string& key)
{
    // "Position" shares the second row with the upper bounds, and GetSecondValueDescription then
    // names that row "Position" instead of "To" for type 12.
    if (key == "HighBound" || key == "Date2" || key == "Time2" || key == "Value2" || key == "Position")
        return ValueRow::Second;
    if (key == "Units" || key == "Value3")
        return ValueRow::Units;
    if (key == "TagNumber" || key == "PluginName" || key == "GroupName" || key == "ClassName" || key == "CategoryName")
        return ValueRow::Plain;
    // A key not listed above, "Attributes" among them, becomes the main value. A new key that
    // needs another row must be added here.
    return ValueRow::First;
}

// Meant for the keys RowOf files under Plain. The last return stands for "CategoryName", so a key
// added to Plain needs its own test here or it will be labelled "Category".
const char* PlainLabel(const std::string& key)
{
    if (key == "TagNumber")
        return "Tag Number";
    if (key == "PluginName")
        return "Plugin";
    if (key == "GroupName")
        return "Category Group";
    if (key == "ClassName")
        return "Class";
    return "Category";
}

// The names of a type's units in the order of their numbers, or null for a
// type without units.
const std::vector<const char*>* UnitNames(SCA_ULONG type)
{
    // A unit's position is its stored number, so the order must not change: "MB" is index 2 and
    // posts 2. The vectors are static, which keeps the returned pointers valid after the call.
    static const std::vector<const char*> size{"Bytes", "KB", "MB", "GB", "TB"};
    static const std::vector<const char*> age{"Days", "Weeks", "Months", "Years"};
    if (type == SCA_RULE_SIZE)
        return &size;
    if (type == SCA_RULE_ACCESS_TIME || type == SCA_RULE_CREATION_TIME || type == SCA_RULE_MODIFICATION_TIME)
        return &age;
    return nullptr;
}

// The full id of a rule ("" when it does not fit).
std::string FullId(SCA_SearchRule* rule)
{
    // A null rule also gives "", so the parent of a rule without one can be passed in directly.
    char id[SCA_RULE_FULL_ID_SIZE] = {};
    if (!rule || !rule->BuildFullId(id, sizeof(id), nullptr))
        return std::string();
    return id;
}

// The groups and classes of a loaded module below parent (null: the top).
void Children(SCA_ClsModule* module, SCA_ClsClassGroup* parent, std::vector<std::pair<std::string, std::string>>* out)
{
    // The module's own list is filtered to groups without a parent, so nested groups do not appear
    // at the top. Classes are listed only below a group.
    if (!parent) {
        for (SCA_ListItem<SCA_ClsClassGroup*>& item : *module->GetGroupList())
            if (item.element && !item.element->GetParentGroup())
                out->emplace_back("g" + std::to_string(item.element->GetGroupId()), item.element->GetGroupName());
        return;
    }
    // Subgroups come before classes. The prefix "g" or "c" keeps the two kinds of number apart, so
    // group 7 and class 7 become "g7" and "c7", the form ResolveCategory reads.
    for (SCA_ListItem<SCA_ClsClassGroup*>& item : *parent->GetGroupList())
        if (item.element)
            out->emplace_back("g" + std::to_string(item.element->GetGroupId()), item.element->GetGroupName());
    for (SCA_ListItem<SCA_ClsClass*>& item : *parent->GetClassList())
        if (item.element)
            out->emplace_back("c" + std::to_string(item.element->GetClassId()), item.element->GetClassNameA());
}

// Resolves "g<id>" or "c<id>": 1 with the group (and the class for a class).
int ResolveCategory(SCA_ClsModule* module, const std::string& id, SCA_ClsClassGroup** group, SCA_ClsClass** cls)
{
    *group = nullptr;
    *cls = nullptr;
    // Eleven characters are the letter and ten digits, enough for "g4294967295". The limit also
    // keeps the sum below from overflowing, since ten digits fit easily into 64 bits.
    if (id.size() < 2 || id.size() > 11 || (id[0] != 'g' && id[0] != 'c'))
        return 0;
    SCA_UINT64 n = 0;
    for (std::size_t i = 1; i < id.size(); ++i) {
        if (id[i] < '0' || id[i] > '9')
            return 0;
        n = n * 10 + static_cast<SCA_UINT64>(id[i] - '0');
    }
    // Ten digits can still exceed 32 bits, as 9999999999 does. Without this test the cast would
    // cut the number down to the id of some other group or class.
    if (n > 0xFFFFFFFFull)
        return 0;
    SCA_ULONG number = static_cast<SCA_ULONG>(n);
    // For a group, cls stays null, and callers use that to tell the two kinds of choice apart.
    if (id[0] == 'g')
        return module->GetGroup(number, group) && *group;
    if (!module->GetClass(number, cls) || !*cls)
        return 0;
    *group = module->GetTopGroup(*cls);
    return 1;
}

// The names of a group and its parents, top first, joined by " / ".
std::string GroupFullName(SCA_ClsClassGroup* group)
{
    std::string name;
    // Walks from the group up to its topmost parent and puts each name in front: for "Text" below
    // "Documents" the name goes from "Text" to "Documents / Text". A null group gives an empty
    // name.
    for (SCA_ClsClassGroup* g = group; g; g = g->GetParentGroup())
        name = name.empty() ? std::string(g->GetGroupName()) : std::string(g->GetGroupName()) + " / " + name;
    return name;
}

} // namespace

// config, user and params are passed on to each category module a request loads, and user also
// supplies the EXIF tag table. server writes error messages, page headers and footers, so it must
// be set before a method that needs them runs.
SCA_HttpRules::SCA_HttpRules(SPP_Config* config, SPP_ConfigUser* user, SCA_ConfigObj* params, SCA_HttpServer* server,
                             SCA_ULONG flags)
    : m_config(config), m_user(user), m_params(params), m_server(server), m_flags(flags)
{
    m_status = 1;
}

SCA_HttpRules::~SCA_HttpRules() = default;

// Labels the main value row in ShowRule, and the single row of a nested rule. The case numbers are
// rule types, the same numbers the factory lists.
const char* SCA_HttpRules::GetRuleValueDescription(SCA_ULONG type)
{
    switch (type) {
    case 0: return "Nested Rules";
    case 1: return "File Name";
    case 2: return "File Path";
    case 3: return "Full File Name";
    case 4: return "Directory Name";
    case 5: return "File Name";
    case 6: return "Extensions";
    case 7: return "File Size";
    case 8: return "Last Access Time";
    case 9: return "Creation Time";
    case 10: return "Modification Time";
    case 11: return "File Attributes";
    case 12: return "Binary Pattern";
    case 13: return "Text String";
    case 14: return "File Category";
    case 15: return "Last Access Date";
    case 16: return "Creation Date";
    case 17: return "Modification Date";
    case 18: return "Tag Value";
    case 21: return "User Name";
    case 24: return "Directory";
    // Every other type's value is what the type's own name says.
    default: return SCA_SearchRuleFactory::GetRuleTypeCaption(type);
    }
}

// Returns a bare file name; ShowRuleList puts "resources/" in front. A type without an icon of its
// own gets the question icon.
const char* SCA_HttpRules::GetRuleIcon(SCA_ULONG type)
{
    switch (type) {
    case 0: return "profiles_16px.png";
    case 1:
    case 2:
    case 3:
    case 4:
    case 5: return "name_16px.png";
    case 6: return "extension_16px.png";
    case 7: return "size_16px.png";
    case 8:
    case 9:
    case 10: return "time_16px.png";
    case 11: return "attr_16px.png";
    case 12: return "bin_16px.png";
    case 13: return "text_16px.png";
    case 14: return "plugin_16px.png";
    case 15:
    case 16:
    case 17: return "date_16px.png";
    case 18: return "image_16px.png";
    case 21:
    case 32:
    case 34:
    case 35: return "user_16px.png";
    case 24: return "folder_16px.png";
    case 33: return "options_16px.png";
    default: return "ask_16px.png";
    }
}

const char* SCA_HttpRules::GetSecondValueDescription(SCA_ULONG type)
{
    return type == 12 ? "Position" : "To";
}

// Type 7 always shows its units, whatever the operator. Types 8 to 10 hide them for operators 14
// to 17: type 8 with operator 5 shows the row, and with operator 14 it does not.
const char* SCA_HttpRules::GetUnitsRowStyle(SCA_ULONG type, SCA_ULONG op)
{
    if (type == 7 || (type >= 8 && type <= 10 && !(op >= 14 && op <= 17)))
        return "display: table-row;";
    return "display: none;";
}

// Hides the main value in the same cases in which GetUnitsRowStyle hides the units of types 8 to
// 10, so for those operators neither row is visible. The two conditions have to change together.
const char* SCA_HttpRules::GetValueRowStyle(SCA_ULONG type, SCA_ULONG op)
{
    if (type >= 8 && type <= 10 && op >= 14 && op <= 17)
        return "display: none;";
    return "display: table-row;";
}

// Narrows the entry for the same three types for which GetSelectValueStyle shows a button, leaving
// room for it beside the field.
const char* SCA_HttpRules::GetValueEntryStyle(SCA_ULONG type)
{
    return type == 0 || type == 11 || type == 14 ? "width: 208px;" : "width: 275px;";
}

const char* SCA_HttpRules::GetSelectValueStyle(SCA_ULONG type)
{
    return type == 0 || type == 11 || type == 14 ? "display: inline;" : "display: none;";
}

// Type 12 shows its second row with any operator. Ranged types show it only with operators 5 and
// 6, so type 7 with operator 5 has a "To" row and with operator 4 has none.
const char* SCA_HttpRules::GetSecondValueStyle(SCA_ULONG type, SCA_ULONG op)
{
    if (type == 12)
        return "display: table-row;";
    bool ranged = (type >= 7 && type <= 10) || (type >= 15 && type <= 17) || type == 24;
    return ranged && (op == 5 || op == 6) ? "display: table-row;" : "display: none;";
}

int SCA_HttpRules::ShowRuleList(SCA_HttpPage* page, SCA_SearchRuleList* list, const tagSCA_HTTP_RULE_PAGES& pages,
                                const char* token)
{
    std::string listId = FullId(list);
    // The list's id goes into every edit link as pid, so without it nothing is written at all.
    if (listId.empty())
        return 0;
    page->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='rules'>");
    page->AddString(
        "<tr><th style='padding: 0px;' width=28></th><th>Rule Description</th><th width=60>Tools</th></tr>");
    SCA_ULONG count = list->GetRuleCount();
    SCA_ULONG pos = 0;
    for (SCA_ListItem<SCA_SearchRule*>* it = list->GetRuleList()->GetHead(); it; it = it->next, ++pos) {
        SCA_SearchRule* rule = it->element;
        if (!rule)
            continue;
        std::string id = FullId(rule);
        if (id.empty())
            return 0;
        char description[4096] = {};
        rule->BuildDescription(description, sizeof(description));
        // Picks the row's class by its place: in a list of three the classes are "fr", "nr" and
        // "lr", and a single rule gets "bkr". The test for one rule must come first, since such a
        // rule is both first and last.
        const char* rowClass = count == 1 ? "bkr" : pos == 0 ? "fr" : pos + 1 == count ? "lr" : "nr";
        page->AddString("<tr class='%s'><td style='text-align: center;'><img align=top src='resources/%s'></td>"
                        "<td>%s</td><td>",
                        rowClass, GetRuleIcon(rule->GetRuleType()), description);
        // Ids are URL-encoded because they become query values. The delete link below also carries
        // the token, as deleting is reached by a plain link with no form to hold it.
        page->AddString("<a class='nf' href='%s?%s&pid=%s&rid=%s'><img title='Edit Rule' align=top "
                        "src='resources/options_16px.png'></a>",
                        pages.editPage, pages.query.c_str(), SCA_UrlEncode(listId).c_str(), SCA_UrlEncode(id).c_str());
        page->AddString("<a class='nf' href='%s?%s&rid=%s&token=%s'><img title='Delete Rule' align=top "
                        "src='resources/delete_16px.png'></a>",
                        pages.deletePage, pages.query.c_str(), SCA_UrlEncode(id).c_str(), token ? token : "");
        page->AddString("</td></tr>");
    }
    page->AddString("</table>");
    return 1;
}

int SCA_HttpRules::ShowRule(SCA_HttpPage* page, SCA_SearchRule* rule, SCA_SearchRuleFactory* factory)
{
    SCA_ULONG type = rule->GetRuleType();
    SCA_ULONG op = rule->GetOperator();
    page->AddString("<tr><td>Rule Type:</td><td><select id='rule_type' name='rule_type' class='rule_select'>");
    for (SCA_ListItem<tagSCA_SEARCH_RULE_FACTORY*>& item : *factory->GetRuleList()) {
        if (!item.element)
            continue;
        SCA_ULONG t = item.element->RuleType;
        // Types that mean nothing on this system are not offered (they
        // would repeat "File Name" and "Rule Value"); a rule of one keeps it.
        if (t != type && !SCA_SearchRuleFactory::IsOfferedRuleType(t))
            continue;
        page->AddString("<option value='" SCA_FMT_UL "'%s>%s</option>", t, t == type ? " selected" : "",
                        item.element->RuleName);
    }
    page->AddString("</select></td></tr>");
    // A list compares nothing: its rules do.
    if (type != SCA_RULE_NESTED) {
        // The operators of the type; a rule stored with another keeps it
        // shown, so the form holds what the rule holds.
        page->AddString(
            "<tr><td>Operator:</td><td><select id='rule_operator' name='rule_operator' class='rule_select'>");
        for (SCA_ULONG o = 0; o < SCA_RULE_OP_COUNT; ++o)
            if (o == op || rule->IsOperatorAllowed(o))
                page->AddString("<option value='" SCA_FMT_UL "'%s>%s</option>", o, o == op ? " selected" : "",
                                SCA_SearchRule::GetOpDescriptor(o));
        page->AddString("</select></td></tr>");
    }
    // A nested rule has only a button leading to its rules, so it returns before any values are
    // listed. SetRuleValue skips the type in the same way.
    if (type == SCA_RULE_NESTED) {
        page->AddString(
            "<tr><td>%s:</td><td><input type='button' value='Select' data-submit-mode='SELECT-NESTED-RULES'>"
            "</td></tr>",
            GetRuleValueDescription(type));
        return 1;
    }
    // The rows depend on what the rule itself hands over, so the form needs no table of values per
    // type. Hidden rows are written too: their style only hides them, and their fields are still
    // posted.
    ValueLister lister;
    rule->ExchangeValues(lister);
    for (const RuleValue& v : lister.values) {
        ValueRow row = RowOf(v.key);
        const char* style = row == ValueRow::Second  ? GetSecondValueStyle(type, op)
                            : row == ValueRow::Units ? GetUnitsRowStyle(type, op)
                            : row == ValueRow::First ? GetValueRowStyle(type, op)
                                                     : "display: table-row;";
        const char* label = row == ValueRow::Second  ? GetSecondValueDescription(type)
                            : row == ValueRow::Units ? "Units"
                            : row == ValueRow::First ? GetRuleValueDescription(type)
                                                     : PlainLabel(v.key);
        // A value a picker sets is shown, not typed.
        bool picked = type == SCA_RULE_CATEGORY || (type == SCA_RULE_ATTRIBUTES && v.key == "Attributes") ||
                      (type == SCA_RULE_TAG_VALUE && v.key == "TagNumber");
        // A Plain row is marked "value" like the main one; only the second and units rows have
        // names of their own.
        const char* rowName = row == ValueRow::Second ? "second" : row == ValueRow::Units ? "units" : "value";
        // Stays null for a units key on a type UnitNames does not know, and the value then falls
        // through to an ordinary text field.
        const std::vector<const char*>* units = row == ValueRow::Units ? UnitNames(type) : nullptr;
        if (units) {
            // Units are chosen by name; the posted value stays their number.
            page->AddString("<tr class='rule_value' data-row='%s' style='%s'><td>%s:</td><td><select id='rv_%s' "
                            "name='rv_%s' class='rule_units'>",
                            rowName, style, label, v.key.c_str(), v.key.c_str());
            for (std::size_t u = 0; u < units->size(); ++u)
                page->AddString("<option value='%u'%s>%s</option>", static_cast<unsigned>(u),
                                v.text == std::to_string(u) ? " selected" : "", (*units)[u]);
            page->AddString("</select></td></tr>");
            continue;
        }
        // The mask travels in a hidden input, and the visible input has an id but no name, so
        // browsers do not post the readable names. The cast to SCA_SearchRuleAttr relies on the
        // type test in this condition.
        if (type == SCA_RULE_ATTRIBUTES && v.key == "Attributes") {
            // Shown by their names; the form posts the mask.
            char names[256] = {};
            static_cast<SCA_SearchRuleAttr*>(rule)->BuildAttributeNames(names, sizeof(names));
            page->AddString("<tr class='rule_value' data-row='%s' style='%s'><td>%s:</td><td><input type='hidden' "
                            "name='rv_%s' value='%s'><input type='text' id='rv_%s' style='%s' value='%s' readonly "
                            "class='picked'>",
                            rowName, style, label, v.key.c_str(), v.text.c_str(), v.key.c_str(),
                            GetValueEntryStyle(type), names);
        } else {
            // Both formats take the same arguments in the same order, so they must be changed
            // together. A picked field is readonly, not disabled, because browsers leave disabled
            // fields out of the post.
            page->AddString(picked ? "<tr class='rule_value' data-row='%s' style='%s'><td>%s:</td><td><input "
                                     "type='text' id='rv_%s' name='rv_%s' maxlength=" SCA_FMT_UL
                                     " style='%s' value='%s' readonly class='picked'>"
                                   : "<tr class='rule_value' data-row='%s' style='%s'><td>%s:</td><td><input "
                                     "type='text' id='rv_%s' name='rv_%s' maxlength=" SCA_FMT_UL
                                     " style='%s' value='%s'>",
                            rowName, style, label, v.key.c_str(), v.key.c_str(), v.maxLength, GetValueEntryStyle(type),
                            v.text.c_str());
        }
        if (type == SCA_RULE_ATTRIBUTES && v.key == "Attributes")
            page->AddString("<input type='button' value='Select' style='%s' data-submit-mode='SELECT-ATTRIBUTES'>",
                            GetSelectValueStyle(type));
        // One button serves the whole category rule, so it is attached to the plugin row only; the
        // picker sets the plugin, group and category names together.
        if (type == SCA_RULE_CATEGORY && v.key == "PluginName")
            page->AddString("<input type='button' value='Select' style='%s' data-submit-mode='SELECT-CATEGORY'>",
                            GetSelectValueStyle(type));
        if (type == SCA_RULE_TAG_VALUE && v.key == "TagNumber")
            page->AddString("<input type='button' value='Select' data-submit-mode='SELECT-EXIF'>");
        page->AddString("</td></tr>");
    }
    return 1;
}

int SCA_HttpRules::SetRuleOperator(SCA_SearchRule* rule, SCA_ULONG op)
{
    // Only the range is checked, not whether the type allows the operator. ShowRule likewise keeps
    // a stored operator on offer when the type does not allow it.
    if (!rule || op >= SCA_RULE_OP_COUNT)
        return 0;
    rule->SetOperator(op);
    return 1;
}

int SCA_HttpRules::SetRuleValue(SCA_HttpPage* page, SCA_SearchRule* rule, SCA_ConfigObj* fields, SCA_ULONG)
{
    if (!rule)
        return 0;
    // A nested rule has no values of its own on the form, so there is nothing to read and the call
    // succeeds.
    if (rule->GetRuleType() == SCA_RULE_NESTED)
        return 1;
    // Checked whole first, so a refused field leaves every value as it was.
    ValueReader check(fields, 0);
    if (!rule->ExchangeValues(check)) {
        m_server->AddErrorMessage(page, 200, 1, "Invalid value of the field %s.",
                                  check.bad.empty() ? "rule value" : check.bad.c_str());
        return 0;
    }
    // The second pass repeats the same tests on the same fields. It can still fail where the first
    // did not, when HeapText gets no memory; no key is set then, and the message says "rule
    // value".
    ValueReader store(fields, 1);
    if (!rule->ExchangeValues(store)) {
        m_server->AddErrorMessage(page, 200, 1, "Invalid value of the field %s.",
                                  store.bad.empty() ? "rule value" : store.bad.c_str());
        return 0;
    }
    return 1;
}

// An aid of 0xFFFFFFFF stands for none and is left out of the address, as is a null pid. With cid
// 3, aid 5 and no pid the query is "cid=3&aid=5&rid=...". rid is always formatted, so it must not
// be null.
int SCA_HttpRules::Redirect(SCA_HttpPage* page, const tagSCA_HTTP_RULE_PAGES& pages, const char* pageName,
                            const char* pid, const char* rid)
{
    if (pages.aid == 0xFFFFFFFF) {
        if (pid)
            return page->RedirectTo("%s?cid=" SCA_FMT_UL "&pid=%s&rid=%s", pageName, pages.cid, pid, rid);
        return page->RedirectTo("%s?cid=" SCA_FMT_UL "&rid=%s", pageName, pages.cid, rid);
    }
    if (pid)
        return page->RedirectTo("%s?cid=" SCA_FMT_UL "&aid=" SCA_FMT_UL "&pid=%s&rid=%s", pageName, pages.cid,
                                pages.aid, pid, rid);
    return page->RedirectTo("%s?cid=" SCA_FMT_UL "&aid=" SCA_FMT_UL "&rid=%s", pageName, pages.cid, pages.aid, rid);
}

int SCA_HttpRules::RedirectToRule(SCA_HttpPage* page, SCA_SearchRule* rule, const tagSCA_HTTP_RULE_PAGES& pages)
{
    // A rule without a parent gives an empty text here, not a null pointer, so the address still
    // contains an empty pid.
    std::string pid = FullId(rule->GetParent());
    std::string rid = FullId(rule);
    Redirect(page, pages, pages.editPage, pid.c_str(), rid.c_str());
    return 1;
}

// Begins a picker page with header and caption. After it the caller opens its own form and table,
// which ClosePicker expects to find open. When it returns 0 the caller must write nothing more.
int SCA_HttpRules::OpenPicker(tagSCA_HTTP_WEB_DATA* web, const char* title, const char* script)
{
    SCA_HttpPage* page = &web->reply->page;
    if (script)
        page->AddScript(script, "text/javascript");
    if (!page->OpenPage(title))
        return 0;
    m_server->AddPageHeader(web);
    page->AddString("<div style='margin-top: 100px;' class='caption'>%s</div>", title);
    return 1;
}

// Closes the table first and then the form, so the buttons end up inside the form but outside the
// table. submit is the text on the submit button.
int SCA_HttpRules::ClosePicker(tagSCA_HTTP_WEB_DATA* web, const char* submit)
{
    SCA_HttpPage* page = &web->reply->page;
    page->AddString("</table>");
    page->AddString("<input id='submit_button' type=submit value='%s'>", submit);
    page->AddString("<input type='button' value='Cancel' data-back>");
    page->AddString("</form>");
    m_server->AddPageFooter(web);
    return 1;
}

int SCA_HttpRules::RuleSelectAttributes(tagSCA_HTTP_WEB_DATA* web, SCA_SearchRule* rule,
                                        const tagSCA_HTTP_RULE_PAGES& pages, const char* token)
{
    SCA_HttpPage* page = &web->reply->page;
    // The cast is unchecked, so the caller must pass a rule of the attributes type. The other two
    // pickers depend on their own rule types in the same way.
    auto* attr = static_cast<SCA_SearchRuleAttr*>(rule);
    std::string rid = FullId(rule);
    if (web->request->GetMethod() == SCA_HTTP_METHOD_POST) {
        SCA_ConfigObj* form = web->request->GetPostData();
        SCA_ULONG mask = 0;
        // Every ticked box posts its own field named "attr", so the fields are walked by index; a
        // lookup by name would give a single value.
        for (SCA_ULONG i = 0; i < form->GetFieldCount(); ++i) {
            SCA_Field* f = nullptr;
            if (!form->GetFieldByIndex(i, &f) || !f || std::strcmp(f->GetName(), "attr") != 0)
                continue;
            std::string text(f->GetValue() ? f->GetValue() : "", f->GetValueLength());
            bool known = false;
            // The text must equal a table value exactly, so "2" is accepted and "02" is not.
            // Hidden and System together give 2 | 4 = 6.
            for (const tagSCA_HTTP_RULE_ATTRIBUTE& a : SCA_HTTP_RULE_ATTRIBUTES)
                if (text == std::to_string(a.value)) {
                    mask |= a.value;
                    known = true;
                }
            if (!known) {
                // A refused post returns 1, since the error message is the reply; 0 is left for a
                // picker page that could not be opened. The rule has not been touched yet.
                m_server->AddErrorMessage(page, 200, 1, "Invalid value of the field %s.", "attr");
                return 1;
            }
        }
        // Browsers do not post unticked boxes, so an empty choice arrives as no "attr" field at
        // all and leaves the mask at 0.
        if (!mask) {
            m_server->AddErrorMessage(page, 200, 1, "Select at least one file attribute.");
            return 1;
        }
        attr->SetAttributes(mask);
        return RedirectToRule(page, rule, pages);
    }
    if (!OpenPicker(web, "Select File Attributes", nullptr))
        return 0;
    page->AddString("<form name='attributes_form' method='POST' action='%s?%s&rid=%s'>", pages.attributesPage,
                    pages.query.c_str(), SCA_UrlEncode(rid).c_str());
    page->AddString("<input type=hidden id='token' name='token' value='%s'>", token ? token : "");
    page->AddString("<table id='attributes' border=0 padding=0 cellpadding=0 cellspacing=0 class='attributes'>");
    for (int row = 0; row < 3; ++row) {
        page->AddString(row == 0 ? "<tr class='fr'>" : "<tr>");
        for (int col = 0; col < 4; ++col) {
            int i = row * 4 + col;
            // Three rows of four make 12 cells for 11 attributes; the last one, 2 * 4 + 3 = 11, is
            // written empty to complete the row.
            if (i >= 11) {
                page->AddString("<td></td>");
                continue;
            }
            const tagSCA_HTTP_RULE_ATTRIBUTE& a = SCA_HTTP_RULE_ATTRIBUTES[i];
            page->AddString("<td><input type='checkbox' class='cenable' name='attr' value='" SCA_FMT_UL "'%s>%s</td>",
                            a.value, (attr->GetAttributes() & a.value) ? " checked" : "", a.label);
        }
        page->AddString("</tr>");
    }
    return ClosePicker(web, "Save");
}

int SCA_HttpRules::RuleSelectExifTag(tagSCA_HTTP_WEB_DATA* web, SCA_SearchRule* rule,
                                     const tagSCA_HTTP_RULE_PAGES& pages, const char* token)
{
    SCA_HttpPage* page = &web->reply->page;
    auto* tag = static_cast<SCA_SearchRuleTag*>(rule);
    std::string rid = FullId(rule);
    // Each field of the table is one tag, with the tag's name as field name and its decimal number
    // as value. Without a user there is no table: the picker offers no tags, and a posted tag is
    // refused.
    SCA_ConfigObj* table = m_user ? m_user->GetExifTags() : nullptr;
    if (web->request->GetMethod() == SCA_HTTP_METHOD_POST) {
        std::string text;
        // A post without the field changes nothing and simply returns to the rule.
        if (web->request->GetPostData()->GetField("exif_tag", &text)) {
            SCA_ULONG number = 0;
            bool known = false;
            // Only numbers in the user's table are accepted. Table values are parsed and printed
            // again before comparing, so an entry "0271" matches the posted "271", the form in
            // which the option was written.
            for (SCA_ULONG i = 0; table && i < table->GetFieldCount() && !known; ++i) {
                SCA_Field* f = nullptr;
                if (table->GetFieldByIndex(i, &f) && f && f->GetValue() &&
                    text == std::to_string(std::strtoul(f->GetValue(), nullptr, 10))) {
                    number = static_cast<SCA_ULONG>(std::strtoul(f->GetValue(), nullptr, 10));
                    known = true;
                }
            }
            if (!known) {
                m_server->AddErrorMessage(page, 200, 1, "Invalid value of the field %s.", "exif_tag");
                return 1;
            }
            tag->SetTagNumber(number);
        }
        return RedirectToRule(page, rule, pages);
    }
    if (!OpenPicker(web, "Select JPEG EXIF Tag", nullptr))
        return 0;
    page->AddString("<form name='exif_form' method='POST' action='%s?%s&rid=%s'>", pages.exifPage, pages.query.c_str(),
                    SCA_UrlEncode(rid).c_str());
    page->AddString("<input type=hidden id='token' name='token' value='%s'>", token ? token : "");
    page->AddString("<table id='exif_tags' border=0 padding=0 cellpadding=0 cellspacing=0 class='exif_tags'>");
    page->AddString("<tr><td><select id='exif_tag' name='exif_tag' class='exif_tag'>");
    for (SCA_ULONG i = 0; table && i < table->GetFieldCount(); ++i) {
        SCA_Field* f = nullptr;
        if (!table->GetFieldByIndex(i, &f) || !f)
            continue;
        SCA_ULONG number = static_cast<SCA_ULONG>(std::strtoul(f->GetValue() ? f->GetValue() : "0", nullptr, 10));
        char hex[16];
        // The number is posted in decimal but also shown in hexadecimal, the usual notation for
        // EXIF tags: 271 appears as "10F".
        std::snprintf(hex, sizeof(hex), "%lX", static_cast<unsigned long>(number));
        page->AddString("<option value='" SCA_FMT_UL "'>%s (%s)</option>", number, f->GetName(), hex);
    }
    page->AddString("</select></td></tr>");
    return ClosePicker(web, "Select");
}

int SCA_HttpRules::RuleSelectCategory(tagSCA_HTTP_WEB_DATA* web, SCA_SearchRule* rule,
                                      const tagSCA_HTTP_RULE_PAGES& pages, const char* token)
{
    SCA_HttpPage* page = &web->reply->page;
    auto* category = static_cast<SCA_SearchRuleCategory*>(rule);
    std::string rid = FullId(rule);
    if (web->request->GetMethod() == SCA_HTTP_METHOD_POST) {
        SCA_ConfigObj* form = web->request->GetPostData();
        std::string plugin;
        if (!form->GetField("plugin", &plugin)) {
            m_server->AddErrorMessage(page, 200, 1, "cannot access plugin id in post data");
            return 1;
        }
        // The form offers a single plugin with id 0, so any other id did not come from its list.
        if (plugin != "0") {
            m_server->AddErrorMessage(page, 200, 1, "Invalid plugin ID - %s", plugin.c_str());
            return 1;
        }
        std::string id;
        // Takes the deepest level that was filled in. With "g2" in category_1, "c7" in category_2
        // and nothing in category_3, the choice is "c7".
        for (const char* level : {"category_3", "category_2", "category_1"}) {
            std::string v;
            if (form->GetField(level, &v) && !v.empty()) {
                id = v;
                break;
            }
        }
        if (id.empty()) {
            m_server->AddErrorMessage(page, 200, 1, "Select a File Category");
            return 1;
        }
        // group and cls are looked up in this module, so it has to stay loaded until their names
        // have been handed to the rule.
        SCA_ClsModule module(m_config, m_user, m_params);
        SCA_ULONG error = 0;
        if (!module.Load(SCA_CLS_DEFAULT_MODULE_FILE, 1, 0, &error)) {
            m_server->AddErrorMessage(page, 200, 1, "Cannot load plugin - %s", SCA_CLS_DEFAULT_MODULE_NAME);
            return 1;
        }
        SCA_ClsClassGroup* group = nullptr;
        SCA_ClsClass* cls = nullptr;
        if (!ResolveCategory(&module, id, &group, &cls)) {
            m_server->AddErrorMessage(page, 200, 1, "Invalid category ID - %s", id.c_str());
            return 1;
        }
        category->SetPluginName(SCA_CLS_DEFAULT_MODULE_NAME);
        // For a class, group is the top group ResolveCategory found, so only that group's name is
        // stored. For a group it is the whole path, such as "Documents / Text", while the category
        // name below is just "Text".
        category->SetGroupName(GroupFullName(group).c_str());
        if (cls) {
            category->SetClassName(cls->GetClassNameA());
            category->SetCategoryName(cls->GetClassNameA());
        } else {
            category->SetCategoryName(group->GetGroupName());
        }
        return RedirectToRule(page, rule, pages);
    }
    if (!OpenPicker(web, "Select File Category", "resources/categories.js"))
        return 0;
    page->AddString("<form name='category_form' method='POST' action='%s?%s&rid=%s'>", pages.categoryPage,
                    pages.query.c_str(), SCA_UrlEncode(rid).c_str());
    page->AddString("<input type=hidden id='token' name='token' value='%s'>", token ? token : "");
    page->AddString("<table id='category' border=0 padding=0 cellpadding=0 cellspacing=0 class='category'>");
    page->AddString("<tr><td style='padding-top: 10px;'><select id='plugin' name='plugin' class='category_select'>");
    // The one module of the product is built in; its id on these pages is 0.
    page->AddString("<option value='0'>%s</option>", SCA_CLS_DEFAULT_MODULE_NAME);
    page->AddString("</select></td></tr>");
    // The selects are written empty; PluginGetCategories returns the entries of a level as XML.
    // data-level holds the number of the next select, so category_1 carries 2, and the 4 on
    // category_3 matches no select on the page.
    for (int level = 1; level <= 3; ++level)
        page->AddString("<tr><td><select id='category_%d' name='category_%d' class='category_select' "
                        "data-level='%d'></select></td></tr>",
                        level, level, level + 1);
    return ClosePicker(web, "Save");
}

int SCA_HttpRules::PluginGetCategories(tagSCA_HTTP_WEB_DATA* web)
{
    std::string plugin, parent;
    web->urlParams->GetField("plugin", &plugin);
    web->urlParams->GetField("parent", &parent);
    SCA_StringList lines;
    lines.AddString("<categories>");
    // An unknown plugin, or a module that does not load, still gets a well-formed reply: a
    // categories element with nothing in it.
    if (plugin == "0") {
        SCA_ClsModule module(m_config, m_user, m_params);
        SCA_ULONG error = 0;
        if (module.Load(SCA_CLS_DEFAULT_MODULE_FILE, 1, 0, &error)) {
            SCA_ClsClassGroup* group = nullptr;
            SCA_ClsClass* cls = nullptr;
            std::vector<std::pair<std::string, std::string>> children;
            // No parent asks for the top groups. Only a group can have children, so a class id
            // such as "c7", or a group that cannot be found, gives an empty list and no error.
            if (parent.empty())
                Children(&module, nullptr, &children);
            else if (parent[0] == 'g' && ResolveCategory(&module, parent, &group, &cls))
                Children(&module, group, &children);
            for (const auto& c : children)
                lines.AddString(
                    SCA_HttpFormatXml("<category id='%s'>%s</category>", c.first.c_str(), c.second.c_str()).c_str());
        }
    }
    lines.AddString("</categories>");
    // Marks the reply as data, so the XML lines are sent instead of the HTML page the other
    // methods write to.
    web->reply->replyKind = SCA_HTTP_REPLY_DATA;
    web->reply->feed = 1;
    web->reply->data.SetContentType("text/xml");
    return web->reply->data.SetData(&lines) ? 1 : 0;
}
