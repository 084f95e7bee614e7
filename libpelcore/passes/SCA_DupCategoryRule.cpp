/*
 * Turns a category name back into the search rule that selects its files. SCA_DupBuildCategoryRule
 * picks a parser by mode, the parser reads the name through Words into a RuleValues, and only then
 * is a rule added to the filter and filled by Configure, so a name that does not parse leaves the
 * filter as it was. Mode 113 goes its own way through BuildCustomRule, which nests whole rule
 * lists instead of parsing. The parsers depend on the exact wording SCA_DupClassifier gives its
 * categories, so a changed name there needs the same change here.
 */
#include "SCA_DupCategoryRule.h"

#include "SCA_Report.h"
#include "SCA_SearchRuleAttr.h"
#include "SCA_SearchRuleCategory.h"
#include "SCA_SearchRuleDate.h"
#include "SCA_SearchRuleExt.h"
#include "SCA_SearchRuleFactory.h"
#include "SCA_SearchRuleHour.h"
#include "SCA_SearchRuleList.h"
#include "SCA_SearchRuleSet.h"
#include "SCA_SearchRuleSize.h"
#include "SCA_SearchRuleText.h"
#include "SCA_SearchRuleTime.h"
#include "SCA_Token.h"
#include "SPP_FileAttributes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr SCA_ULONG kWordSize = 1024;
constexpr const char* kPluginName = "Default File Classification Plugin";

// The words of a category name, taken one after another.
class Words {
public:
    explicit Words(const char* text) : m_text(text) {}

    // The next blank-separated word; 0 when there is none.
    int Next(std::string* word) { return Take(word, 0); }
    // The next word ending at the separator (or a blank); 0 when none.
    int NextUpTo(char separator, std::string* word) { return Take(word, separator); }
    int Skip(SCA_ULONG count)
    {
        std::string word;
        for (SCA_ULONG i = 0; i < count; ++i)
            if (!Next(&word))
                return 0;
        return 1;
    }
    // The text after the current position.
    const char* Rest() const { return m_text + m_pos; }

private:
    // Reads one word into a local buffer and moves m_pos past it. Blanks before the word are
    // skipped first, so callers need not care how many there are. An empty word counts as no word,
    // which lets the parsers look at its first character without a test.
    int Take(std::string* word, char separator)
    {
        char buffer[kWordSize];
        SCA_SkipBlanks(m_text, &m_pos);
        int ok = separator ? SCA_GetToken2(m_text, &m_pos, buffer, sizeof(buffer), separator)
                           : SCA_GetToken1(m_text, &m_pos, buffer, sizeof(buffer));
        if (!ok)
            return 0;
        word->assign(buffer);
        // A word split at a separator also ends at a blank, so the rest of
        // the name is read as words again.
        if (separator) {
            std::string::size_type blank = word->find_first_of(" \t");
            if (blank != std::string::npos) {
                // The position goes back by the part that is cut off: in a word of 8 characters
                // with a blank at index 4, the last 4 are given back and the word keeps the first
                // 4.
                m_pos -= static_cast<SCA_ULONG>(word->size() - blank);
                word->resize(blank);
            }
        }
        return word->empty() ? 0 : 1;
    }

    const char* m_text;
    SCA_ULONG m_pos = 0;
};

// A rule filled from a category name: its type, then the values the name
// gives, applied once the whole name has parsed.
struct RuleValues {
    // The type decides both which rule is made and which of the other fields Configure reads.
    SCA_ULONG type = 0;
    SCA_ULONG op = SCA_NONE; // SCA_NONE: the factory's operator stays
    SCA_ULONG value1 = 0, value2 = 0;
    // Tells a second value that was given from the default 0; setHigh does the same for high.
    int setValue2 = 0;
    SCA_UINT64 low = 0, high = 0;
    int setHigh = 0;
    std::string text1, text2;
};

// The three time modes of a group follow each other as creation, modification, access, so the
// distance from the first picks the type: mode 108 with first 107 is 1, the modification type.
SCA_ULONG TimeRuleType(SCA_ULONG first, SCA_ULONG mode, SCA_ULONG creation, SCA_ULONG modification, SCA_ULONG access)
{
    switch (mode - first) {
    case 0: return creation;
    case 1: return modification;
    default: return access;
    }
}

// Words of the time prefix: "Created " is one, "Last Modified " and
// "Last Accessed " two.
SCA_ULONG PrefixWords(SCA_ULONG first, SCA_ULONG mode)
{
    return mode == first ? 1 : 2;
}

// Accepts plain digits only, with no sign or blank. Nine digits at most keep the value below
// 1000000000, so it fits 32 bits and strtoul cannot overflow. The base is fixed at 10, so the hour
// "09" reads as 9 and not as a broken octal number.
int ParseDecimal(const std::string& word, SCA_ULONG* value)
{
    if (word.empty() || word.size() > 9)
        return 0;
    for (char c : word)
        if (c < '0' || c > '9')
            return 0;
    *value = static_cast<SCA_ULONG>(std::strtoul(word.c_str(), nullptr, 10));
    return 1;
}

// Converts a unit to days with fixed lengths, so "3 Months" is 90 days whatever the calendar says.
// 0 means an unknown unit, and callers treat it as a parse error. Only the plural forms are known,
// as the classifier writes no others.
SCA_ULONG UnitDays(const std::string& unit)
{
    if (unit == "Days")
        return 1;
    if (unit == "Weeks")
        return 7;
    if (unit == "Months")
        return 30;
    if (unit == "Years")
        return 365;
    return 0;
}

// Parses the age bands of TimeBand, which stand after the time prefix. Ages are kept in days:
// "Created 1 - 3 Months Ago" gives the range 30 to 90, and "Last Modified More Than 5 Years Ago"
// gives more than 1825. The closing "Ago" is not read. Wording that fits no band returns 0.
int ParseTime(SCA_ULONG mode, const char* name, RuleValues* values)
{
    values->type = TimeRuleType(104, mode, SCA_RULE_CREATION_TIME, SCA_RULE_MODIFICATION_TIME, SCA_RULE_ACCESS_TIME);
    Words words(name);
    std::string w;
    if (!words.Skip(PrefixWords(104, mode)) || !words.Next(&w))
        return 0;
    if (w == "Today") {
        values->op = SCA_RULE_OP_EQ;
        values->value1 = 0;
        return 1;
    }
    if (w == "Yesterday") {
        values->op = SCA_RULE_OP_EQ;
        values->value1 = 1;
        return 1;
    }
    // Only the word "in" has been taken so far; the rest of the name must still hold "the Future"
    // before the operator is set.
    if (w == "in")
        return std::strstr(words.Rest(), "the Future") ? (values->op = SCA_RULE_OP_FUTURE, 1) : 0;
    std::string n, unit;
    if (w == "More") {
        if (!words.Next(&w) || w != "Than" || !words.Next(&n) || !words.Next(&unit))
            return 0;
        SCA_ULONG days = UnitDays(unit);
        if (!days)
            return 0;
        values->op = SCA_RULE_OP_GT;
        values->value1 = static_cast<SCA_ULONG>(std::atol(n.c_str())) * days;
        return 1;
    }
    // A band such as "8 - 14 Days Ago": the dash is a word of its own because blanks surround it,
    // and the one unit applies to both numbers.
    if (w[0] >= '0' && w[0] <= '9') {
        std::string dash, m;
        if (!words.Next(&dash) || dash != "-" || !words.Next(&m) || !words.Next(&unit))
            return 0;
        SCA_ULONG days = UnitDays(unit);
        if (!days)
            return 0;
        values->op = SCA_RULE_OP_IN;
        values->value1 = static_cast<SCA_ULONG>(std::atol(w.c_str())) * days;
        values->value2 = static_cast<SCA_ULONG>(std::atol(m.c_str())) * days;
        values->setValue2 = 1;
        return 1;
    }
    return 0;
}

// Parses a month category: "Last Modified Mar-2021" loses its two prefix words, then splits at the
// dash into "Mar" and "2021" and becomes the date text "2021/03/00". The day stays 00 because the
// category covers the whole month. The time prefix is required, so a short name such as "Mar-2021"
// fails here.
int ParseDate(SCA_ULONG mode, const char* name, RuleValues* values)
{
    static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    values->type = TimeRuleType(107, mode, SCA_RULE_CREATION_DATE, SCA_RULE_MODIFICATION_DATE, SCA_RULE_ACCESS_DATE);
    Words words(name);
    std::string month, year;
    if (!words.Skip(PrefixWords(107, mode)) || !words.NextUpTo('-', &month))
        return 0;
    SCA_ULONG m = 0;
    // The month must match in its exact case; m stays 0 when no name fits, which is why months are
    // numbered from 1.
    for (SCA_ULONG i = 0; i < 12 && !m; ++i)
        if (month == kMonths[i])
            m = i + 1;
    if (!m) {
        SCA_REPORT(5, "SCA_ClsGui::ClsBuildFilterDate: internal error");
        return 0;
    }
    SCA_ULONG y = 0;
    if (!words.NextUpTo('-', &year) || !ParseDecimal(year, &y))
        return 0;
    char date[64];
    std::snprintf(date, sizeof(date), "%.4lu/%.2lu/%.2lu", static_cast<unsigned long>(y), static_cast<unsigned long>(m),
                  0ul);
    values->op = SCA_RULE_OP_EQ;
    values->text1 = date;
    return 1;
}

// Parses a year category into a date whose month and day are both 00: "Created 2021" becomes
// "2021/00/00". As with months, a name without its time prefix does not parse, since the year
// itself would be skipped as the prefix.
int ParseYear(SCA_ULONG mode, const char* name, RuleValues* values)
{
    values->type = TimeRuleType(117, mode, SCA_RULE_CREATION_DATE, SCA_RULE_MODIFICATION_DATE, SCA_RULE_ACCESS_DATE);
    Words words(name);
    std::string year;
    SCA_ULONG y = 0;
    if (!words.Skip(PrefixWords(117, mode)) || !words.Next(&year) || !ParseDecimal(year, &y))
        return 0;
    char date[64];
    std::snprintf(date, sizeof(date), "%.4lu/%.2lu/%.2lu", static_cast<unsigned long>(y), 0ul, 0ul);
    values->op = SCA_RULE_OP_EQ;
    values->text1 = date;
    return 1;
}

// Parses an hour category into a closed range of one hour. "Created From 09:00 To 09:59" skips
// "Created" and "From", reads "09" up to the colon and gives 09:00:00 to 09:59:59. The end time in
// the name is not read, because the start hour already fixes it.
int ParseHour(SCA_ULONG mode, const char* name, RuleValues* values)
{
    values->type = TimeRuleType(121, mode, SCA_RULE_CREATION_HOUR, SCA_RULE_MODIFICATION_HOUR, SCA_RULE_ACCESS_HOUR);
    Words words(name);
    std::string hour;
    SCA_ULONG h = 0;
    // "Created From 09:00 ..." and "Last Modified From 09:00 ...".
    if (!words.Skip(PrefixWords(121, mode) + 1) || !words.NextUpTo(':', &hour) || !ParseDecimal(hour, &h) || h > 23)
        return 0;
    char time[32];
    values->op = SCA_RULE_OP_IN;
    std::snprintf(time, sizeof(time), "%.2lu:00:00", static_cast<unsigned long>(h));
    values->text1 = time;
    std::snprintf(time, sizeof(time), "%.2lu:59:59", static_cast<unsigned long>(h));
    values->text2 = time;
    return 1;
}

int ParseSize(const char* name, RuleValues* values)
{
    struct SizeClass {
        const char* name;
        SCA_ULONG op;
        SCA_UINT64 low;
        SCA_UINT64 high;
        int setHigh;
    };
    // The names and limits mirror SizeBand in the classifier, whose bands are half open, while
    // these ranges include both ends. That is why each high value is one below the next low one: a
    // file of 1023 bytes is tiny, one of 1024 is small.
    static const SizeClass kSizes[] = {
        {"Zero-Length Files", SCA_RULE_OP_EQ, 0, 0, 0},
        {"Tiny Files (1 Byte ... 1 KB)", SCA_RULE_OP_IN, 1, 1023, 1},
        {"Small Files (1 KB ... 100 KB)", SCA_RULE_OP_IN, 1024, 102399, 1},
        {"Medium-Sized Files (100 KB ... 10 MB)", SCA_RULE_OP_IN, 102400, 10485759, 1},
        {"Large Files (10 MB ... 100 MB)", SCA_RULE_OP_IN, 10485760, 104857599, 1},
        {"Very Large Files (100 MB ... 1 GB)", SCA_RULE_OP_IN, 104857600, 1073741823, 1},
        {"Huge Files (More Than 1 GB)", SCA_RULE_OP_GE, 1073741824, 0, 1},
    };
    values->type = SCA_RULE_SIZE;
    // The name must match in full, so a name with any other wording returns 0 and no rule is made.
    for (const SizeClass& s : kSizes)
        if (std::strcmp(s.name, name) == 0) {
            values->op = s.op;
            values->low = s.low;
            values->high = s.high;
            values->setHigh = s.setHigh;
            return 1;
        }
    return 0;
}

// The category is "<EXTENSION> Files": the rule takes the whole extension,
// blanks and separators included, which the classifier put there.
int ParseExtension(const char* name, RuleValues* values)
{
    std::string extension = name;
    const std::string suffix = " Files";
    // Only the suffix at the very end is cut, so "MY Files Files" gives "MY Files". A name that
    // consists of the suffix alone is not longer than it and stays whole.
    if (extension.size() > suffix.size() &&
        extension.compare(extension.size() - suffix.size(), suffix.size(), suffix) == 0)
        extension.resize(extension.size() - suffix.size());
    if (extension.empty())
        return 0;
    values->type = SCA_RULE_EXTENSIONS;
    // "NOEXT Files" stands for files without an extension, which the rule expresses as an empty
    // list. Any other extension goes through ListItem, so that it is taken as one entry of the
    // list.
    values->text1 = extension == "NOEXT" ? std::string() : SCA_SearchRuleExt::ListItem(extension);
    return 1;
}

// Writes the parsed values into a rule of their type.
int Configure(SCA_SearchRule* rule, const RuleValues& values, const char* name)
{
    // The casts rely on the rule having been made by the factory with this same type, so a new
    // type needs a case here with the class that the factory creates for it. A return of 0 makes
    // the caller read the rule's reason and delete the rule.
    switch (values.type) {
    // A list beyond the field's bound is refused, never acted on in part.
    case SCA_RULE_EXTENSIONS: return static_cast<SCA_SearchRuleExt*>(rule)->SetExtData(values.text1.c_str());
    // The rule has no parsed values: the category name itself serves as both class name and
    // category name, within the default plug-in.
    case SCA_RULE_CATEGORY: {
        auto* r = static_cast<SCA_SearchRuleCategory*>(rule);
        r->SetPluginName(kPluginName);
        r->SetClassName(name);
        r->SetCategoryName(name);
        return 1;
    }
    case SCA_RULE_SIZE: {
        auto* r = static_cast<SCA_SearchRuleSize*>(rule);
        r->SetOperator(values.op);
        r->SetLowBound(values.low);
        // The high bound is written only when the size class gives one; otherwise the rule keeps
        // what the factory set.
        if (values.setHigh)
            r->SetHighBound(values.high);
        return 1;
    }
    case SCA_RULE_USER_NAME: return static_cast<SCA_SearchRuleText*>(rule)->SetValue(name);
    case SCA_RULE_TOP_DIRECTORY:
        if (!static_cast<SCA_SearchRuleText*>(rule)->SetValue(name))
            return 0;
        rule->SetOperator(SCA_RULE_OP_EQ);
        return 1;
    case SCA_RULE_CREATION_TIME:
    case SCA_RULE_MODIFICATION_TIME:
    case SCA_RULE_ACCESS_TIME: {
        auto* r = static_cast<SCA_SearchRuleTime*>(rule);
        r->SetOperator(values.op);
        r->SetValue1(values.value1);
        if (values.setValue2)
            r->SetValue2(values.value2);
        r->SetUnits(0);
        return 1;
    }
    case SCA_RULE_CREATION_DATE:
    case SCA_RULE_MODIFICATION_DATE:
    case SCA_RULE_ACCESS_DATE: {
        auto* r = static_cast<SCA_SearchRuleDate*>(rule);
        r->SetOperator(values.op);
        r->SetDate1(values.text1.c_str());
        return 1;
    }
    case SCA_RULE_CREATION_HOUR:
    case SCA_RULE_MODIFICATION_HOUR:
    case SCA_RULE_ACCESS_HOUR: {
        auto* r = static_cast<SCA_SearchRuleHour*>(rule);
        r->SetOperator(values.op);
        r->SetTime1(values.text1.c_str());
        r->SetTime2(values.text2.c_str());
        return 1;
    }
    case SCA_RULE_ATTRIBUTES:
        static_cast<SCA_SearchRuleAttr*>(rule)->SetAttributes(static_cast<SCA_ULONG>(values.value1));
        return 1;
    default: return 0;
    }
}

// Mode 113: the custom list of that name, or for "Unknown Files" the files
// no custom list matches.
int BuildCustomRule(const char* name, SCA_SearchRuleList* filter, SCA_SearchRuleFactory* factory,
                    SCA_SearchRuleSet* customRules, SCA_SearchRuleSet* target)
{
    SCA_SearchRuleList* found = nullptr;
    // The lookup comes before the test for "Unknown Files", so a custom list that really bears
    // that name wins. The found list is copied into a nested rule of the filter, and target gets
    // it under the category's name.
    if (customRules && customRules->GetRuleList(name, &found) && found) {
        SCA_SearchRule* rule = nullptr;
        if (!filter->AddRule(factory, SCA_RULE_NESTED, &rule, SCA_NONE, SCA_NONE) || !rule)
            return 0;
        if (!static_cast<SCA_SearchRuleList*>(rule)->SetContent(found))
            return 0;
        return target ? target->AddRuleList(name, found) : 1;
    }
    // Without custom lists there is nothing to exclude, so no rule is added and the call still
    // succeeds.
    if (std::strcmp(name, "Unknown Files") != 0 || !customRules || customRules->Count() == 0)
        return 1;
    SCA_SearchRule* rule = nullptr;
    if (!filter->AddRule(factory, SCA_RULE_NESTED, &rule, SCA_NONE, SCA_NONE) || !rule)
        return 0;
    auto* none = static_cast<SCA_SearchRuleList*>(rule);
    none->SetRuleLogic(3);
    // Each custom list becomes a nested rule of the one parent, so the filter sees a single rule
    // however many lists there are.
    for (SCA_ListItem<SCA_SearchRuleList*>& item : *customRules) {
        SCA_SearchRule* nested = nullptr;
        if (!none->AddRule(factory, SCA_RULE_NESTED, &nested, SCA_NONE, SCA_NONE) || !nested ||
            !static_cast<SCA_SearchRuleList*>(nested)->SetContent(item.element))
            return 0;
    }
    return 1;
}

} // namespace

int SCA_DupHasCategoryRule(SCA_ULONG mode)
{
    return (mode >= 100 && mode <= 109) || mode == 113 || (mode >= 115 && mode <= 119) || (mode >= 121 && mode <= 123)
               ? 1
               : 0;
}

int SCA_DupBuildCategoryRule(SCA_ULONG mode, const char* category, SCA_SearchRuleList* filter,
                             SCA_SearchRuleFactory* factory, SCA_SearchRuleSet* customRules, SCA_SearchRuleSet* target,
                             std::string* reason)
{
    // This check also carries the last branch of the mode chain below: whatever is left there can
    // only be 121 to 123.
    if (!category || !filter || !factory || !SCA_DupHasCategoryRule(mode))
        return 0;
    if (mode == 113)
        return BuildCustomRule(category, filter, factory, customRules, target);

    RuleValues values;
    int parsed = 0;
    if (mode == 100) {
        parsed = ParseExtension(category, &values);
    } else if (mode == 101) {
        values.type = SCA_RULE_CATEGORY;
        parsed = 1;
    } else if (mode == 102) {
        parsed = ParseSize(category, &values);
    } else if (mode == 103) {
        values.type = SCA_RULE_USER_NAME;
        parsed = 1;
    } else if (mode >= 104 && mode <= 106) {
        parsed = ParseTime(mode, category, &values);
    } else if (mode >= 107 && mode <= 109) {
        parsed = ParseDate(mode, category, &values);
    } else if (mode == 115) {
        // The lookup answers -1 for a name that is no attribute. That counts as success without a
        // rule, unlike a name that fails in one of the parsers.
        SCA_LONG bits = SPP_GetFileAttrubute(category);
        if (bits == -1)
            return 1;
        values.type = SCA_RULE_ATTRIBUTES;
        values.value1 = static_cast<SCA_ULONG>(bits);
        parsed = 1;
    } else if (mode == 116) {
        values.type = SCA_RULE_TOP_DIRECTORY;
        parsed = 1;
    } else if (mode >= 117 && mode <= 119) {
        parsed = ParseYear(mode, category, &values);
    } else {
        parsed = ParseHour(mode, category, &values);
    }
    if (!parsed)
        return 0;

    // The filter is touched only now, after the name has parsed.
    SCA_SearchRule* rule = nullptr;
    if (!filter->AddRule(factory, values.type, &rule, SCA_NONE, SCA_NONE) || !rule)
        return 0;
    // The reason must be read before the rule is deleted, as it comes from the rule itself.
    // Deleting by id takes back the rule just added and leaves the filter's other rules in place.
    if (!Configure(rule, values, category)) {
        char message[SCA_PATH_SIZE] = {};
        if (reason && !rule->IsValid(message, sizeof(message)))
            *reason = message;
        filter->DeleteRule(rule->GetRuleId());
        return 0;
    }
    // The list in target is made from the configured rule, so this has to come after Configure.
    return target ? target->AddRuleList(category, factory, rule) : 1;
}
