// Categories back to rules: the rule each mode's category name gives, names
// that do not parse, the custom-rule categories, and a round trip in which
// every category the classifier makes of a small report, turned into its
// rule, matches exactly as many of the report's files as the category counts.
#include "DupReportBuilder.h"
#include "SCA_ClsModule.h"
#include "SCA_DupCategoryRule.h"
#include "SCA_DupClassifier.h"
#include "SCA_DupFileTask.h"
#include "SCA_FileTask.h"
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

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using pelmr_test::AddTestSet;
using pelmr_test::DaysAgo;
using pelmr_test::LocalTime;

// What one rule is expected to hold; fields not named stay unchecked.
struct RuleCase {
    // Shown by PrintTo when a case fails, so a failing row can be found in the table by its label.
    const char* label;
    SCA_ULONG mode;
    const char* name;
    // Selects the branch of the switch in the test, and so which of the value, bound and text
    // fields below are compared.
    SCA_ULONG type;
    // Compared as a bare number. In the table below, 5 goes with the names that state two ends,
    // such as "15 - 30 Days Ago".
    SCA_ULONG op;
    // Days for the time rules; the attribute rule keeps its bits in value1. The time branch
    // compares both, so a case that leaves value2 at 0 also demands that the rule's second value
    // is 0.
    SCA_ULONG value1 = 0, value2 = 0;
    // Size bounds in bytes, read by the size branch alone. Both ends belong to the range, so "1
    // Byte ... 1 KB" is 1 to 1023.
    SCA_UINT64 low = 0, high = 0;
    // The extension list, the date, the start time, or the user or directory name, depending on
    // the type.
    const char* text1 = nullptr;
    // The end time of an hour rule; no other branch reads it.
    const char* text2 = nullptr;
};

// GoogleTest finds this overload by the argument's type and prints the label in place of the raw
// bytes of the struct.
void PrintTo(const RuleCase& c, std::ostream* os)
{
    *os << c.label;
}

class CategoryRules : public testing::TestWithParam<RuleCase> {};

TEST_P(CategoryRules, NameGivesTheRule)
{
    const RuleCase& c = GetParam();
    SCA_SearchRuleList filter;
    SCA_SearchRuleFactory factory(nullptr, 1);
    // An assertion that stops the test, because the lines after it take the first rule out of the
    // filter.
    ASSERT_EQ(SCA_DupBuildCategoryRule(c.mode, c.name, &filter, &factory, nullptr, nullptr), 1);
    // Exactly one: a name that added a second rule would fail here, and with none there would be
    // no head to read.
    ASSERT_EQ(filter.GetRuleCount(), 1u);
    SCA_SearchRule* rule = filter.GetRuleList()->GetHead()->element;
    EXPECT_EQ(rule->GetRuleType(), c.type);
    EXPECT_EQ(rule->GetOperator(), c.op);
    switch (c.type) {
    case SCA_RULE_EXTENSIONS: EXPECT_STREQ(static_cast<SCA_SearchRuleExt*>(rule)->GetExtData(), c.text1); break;
    case SCA_RULE_SIZE:
        EXPECT_EQ(static_cast<SCA_SearchRuleSize*>(rule)->GetLowBound(), c.low);
        EXPECT_EQ(static_cast<SCA_SearchRuleSize*>(rule)->GetHighBound(), c.high);
        break;
    case SCA_RULE_CREATION_TIME:
    case SCA_RULE_MODIFICATION_TIME:
    case SCA_RULE_ACCESS_TIME: {
        auto* r = static_cast<SCA_SearchRuleTime*>(rule);
        EXPECT_EQ(r->GetValue1(), c.value1);
        EXPECT_EQ(r->GetValue2(), c.value2);
        // Units stay 0 whatever the name says, because months and years have already been turned
        // into days: "1 - 3 Months" gives 30 and 90, "More Than 5 Years" gives 5 * 365 = 1825.
        EXPECT_EQ(r->GetUnits(), 0u);
        break;
    }
    case SCA_RULE_CREATION_DATE:
    case SCA_RULE_MODIFICATION_DATE:
    // A month or a year is held in one date whose open parts are zero: "Feb-2024" is 2024/02/00
    // and "2019" is 2019/00/00.
    case SCA_RULE_ACCESS_DATE: EXPECT_STREQ(static_cast<SCA_SearchRuleDate*>(rule)->GetDate1(), c.text1); break;
    case SCA_RULE_CREATION_HOUR:
    case SCA_RULE_MODIFICATION_HOUR:
    case SCA_RULE_ACCESS_HOUR:
        // The name gives hours and minutes, while the rule holds seconds too. The end is stretched
        // to the last second of the hour, so "To 07:59" becomes 07:59:59 and the final minute is
        // not lost.
        EXPECT_STREQ(static_cast<SCA_SearchRuleHour*>(rule)->GetTime1(), c.text1);
        EXPECT_STREQ(static_cast<SCA_SearchRuleHour*>(rule)->GetTime2(), c.text2);
        break;
    case SCA_RULE_USER_NAME:
    case SCA_RULE_TOP_DIRECTORY: EXPECT_STREQ(static_cast<SCA_SearchRuleText*>(rule)->GetValue(), c.text1); break;
    case SCA_RULE_ATTRIBUTES: EXPECT_EQ(static_cast<SCA_SearchRuleAttr*>(rule)->GetAttributes(), c.value1); break;
    // The expected text is the category name itself, held as both class and category, so these
    // cases leave text1 null.
    case SCA_RULE_CATEGORY: {
        auto* r = static_cast<SCA_SearchRuleCategory*>(rule);
        EXPECT_STREQ(r->GetPluginName(), "Default File Classification Plugin");
        EXPECT_STREQ(r->GetClassName(), c.name);
        EXPECT_STREQ(r->GetCategoryName(), c.name);
        break;
    }
    // A case of a type with no branch above fails here, where it would otherwise pass with its
    // values unchecked.
    default: FAIL() << "type " << c.type;
    }
}

// Builds a case whose rule holds text. The fields not set here keep their default of zero or null.
RuleCase Text(const char* label, SCA_ULONG mode, const char* name, SCA_ULONG type, SCA_ULONG op, const char* t1,
              const char* t2 = nullptr)
{
    RuleCase c{label, mode, name, type, op};
    c.text1 = t1;
    c.text2 = t2;
    return c;
}

// Builds a case from plain numbers. It serves the time rules, where they are days, and the
// attribute case, where v1 is the bit mask 0x2.
RuleCase Days(const char* label, SCA_ULONG mode, const char* name, SCA_ULONG type, SCA_ULONG op, SCA_ULONG v1,
              SCA_ULONG v2 = 0)
{
    RuleCase c{label, mode, name, type, op};
    c.value1 = v1;
    c.value2 = v2;
    return c;
}

// Builds a size case; the mode and the rule type are the same for all of them.
RuleCase Size(const char* label, const char* name, SCA_ULONG op, SCA_UINT64 low, SCA_UINT64 high)
{
    RuleCase c{label, 102, name, SCA_RULE_SIZE, op};
    c.low = low;
    c.high = high;
    return c;
}

// Extensions, user names and directories are expected in upper case. An extension with a blank or
// a semicolon is expected in quotation marks, which keep it one entry in a list that would
// otherwise split there. The upper size bound is one byte below the limit in the name: 10 MB is
// 10485760, so the bound is 10485759. "More Than 1 GB" has no upper end, and its high bound stays
// 0.
INSTANTIATE_TEST_SUITE_P(
    EachModeGroup, CategoryRules,
    testing::Values(
        Text("Extension", 100, "JPG Files", SCA_RULE_EXTENSIONS, 0, "JPG"),
        Text("NoExtensionIsEmpty", 100, "NOEXT Files", SCA_RULE_EXTENSIONS, 0, ""),
        Text("ExtensionWithABlankIsWhole", 100, "MY EXT Files", SCA_RULE_EXTENSIONS, 0, "\"MY EXT\""),
        Text("ExtensionWithASemicolonIsWhole", 100, "A;B Files", SCA_RULE_EXTENSIONS, 0, "\"A;B\""),
        Text("FileType", 101, "Music and Audio Files", SCA_RULE_CATEGORY, 0, nullptr),
        Size("ZeroLength", "Zero-Length Files", 0, 0, 0), Size("Tiny", "Tiny Files (1 Byte ... 1 KB)", 5, 1, 1023),
        Size("Medium", "Medium-Sized Files (100 KB ... 10 MB)", 5, 102400, 10485759),
        Size("Huge", "Huge Files (More Than 1 GB)", 4, 1073741824, 0),
        Text("UserUpperCased", 103, "alice smith", SCA_RULE_USER_NAME, 0, "ALICE SMITH"),
        Days("CreatedToday", 104, "Created Today", SCA_RULE_CREATION_TIME, 0, 0),
        Days("ModifiedYesterday", 105, "Last Modified Yesterday", SCA_RULE_MODIFICATION_TIME, 0, 1),
        Days("AccessedDaysRange", 106, "Last Accessed 15 - 30 Days Ago", SCA_RULE_ACCESS_TIME, 5, 15, 30),
        Days("CreatedMoreThanYears", 104, "Created More Than 5 Years Ago", SCA_RULE_CREATION_TIME, 2, 1825),
        Days("ModifiedMonthsRange", 105, "Last Modified 1 - 3 Months Ago", SCA_RULE_MODIFICATION_TIME, 5, 30, 90),
        Days("CreatedFuture", 104, "Created in the Future", SCA_RULE_CREATION_TIME, 18, 0),
        Text("ModifiedMonth", 108, "Last Modified Feb-2024", SCA_RULE_MODIFICATION_DATE, 0, "2024/02/00"),
        Text("AccessedMonth", 109, "Last Accessed Dec-1999", SCA_RULE_ACCESS_DATE, 0, "1999/12/00"),
        Text("CreatedYear", 117, "Created 2019", SCA_RULE_CREATION_DATE, 0, "2019/00/00"),
        Text("ModifiedYear", 118, "Last Modified 2005", SCA_RULE_MODIFICATION_DATE, 0, "2005/00/00"),
        Text("AccessedHour", 123, "Last Accessed From 07:00 To 07:59", SCA_RULE_ACCESS_HOUR, 5, "07:00:00", "07:59:59"),
        Text("CreatedHour", 121, "Created From 23:00 To 23:59", SCA_RULE_CREATION_HOUR, 5, "23:00:00", "23:59:59"),
        Text("TopDirectory", 116, "home", SCA_RULE_TOP_DIRECTORY, 0, "HOME"),
        Days("Attribute", 115, "HIDDEN", SCA_RULE_ATTRIBUTES, 0, 0x2)));

struct FailCase {
    const char* label;
    SCA_ULONG mode;
    const char* name;
};

void PrintTo(const FailCase& c, std::ostream* os)
{
    *os << c.label;
}

// A class of its own, because a parameterized suite takes one parameter type.
class CategoryRuleFailures : public testing::TestWithParam<FailCase> {};

TEST_P(CategoryRuleFailures, NameThatDoesNotParseAddsNoRule)
{
    SCA_SearchRuleList filter;
    SCA_SearchRuleFactory factory(nullptr, 1);
    // Both halves matter: the caller is told of the failure by the 0, and the filter is left as it
    // was, so a bad name cannot narrow or widen a search.
    EXPECT_EQ(SCA_DupBuildCategoryRule(GetParam().mode, GetParam().name, &filter, &factory, nullptr, nullptr), 0);
    EXPECT_EQ(filter.GetRuleCount(), 0u);
}

// The names break off or go wrong at different points: "Created" ends before any band, "1 - 3
// Fortnights" has good numbers but no known unit, "Foo-2023" has a good year but no known month,
// and 99:00 has the right shape but lies outside the day. The last two rows pair ordinary names
// with modes that give no rule.
INSTANTIATE_TEST_SUITE_P(
    Names, CategoryRuleFailures,
    testing::Values(FailCase{"EmptyExtension", 100, ""}, FailCase{"UnknownSizeClass", 102, "Big Files"},
                    FailCase{"TimeWithoutBand", 104, "Created"},
                    FailCase{"TimeUnknownUnit", 105, "Last Modified 1 - 3 Fortnights Ago"},
                    FailCase{"TimeUnknownWord", 106, "Last Accessed Someday"},
                    FailCase{"FutureWithoutFuture", 104, "Created in the Past"},
                    FailCase{"MonthNotInList", 107, "Created Foo-2023"},
                    FailCase{"DateWithoutYear", 108, "Last Modified Feb"},
                    FailCase{"YearNotANumber", 117, "Created soon"}, FailCase{"HourMissing", 122, "Last Modified"},
                    FailCase{"HourOutOfDay", 121, "Created From 99:00 To 99:59"},
                    FailCase{"ModeWithoutRules", 110, "anything"}, FailCase{"WeekDayMode", 124, "Monday"}));

// Unlike a name that does not parse, an unknown attribute still returns 1. Three calls succeed,
// yet two rules result.
TEST(CategoryRuleEdges, UnknownAttributeIsSkippedOthersStillBecomeRules)
{
    SCA_SearchRuleList filter;
    SCA_SearchRuleFactory factory(nullptr, 1);
    SCA_SearchRuleSet target;
    // The calls share one filter and one target, so their rules add up, and the unknown name in
    // the middle shows that a skipped entry does not stop the one after it.
    for (const char* name : {"HIDDEN", "SHINY", "READONLY"})
        EXPECT_EQ(SCA_DupBuildCategoryRule(115, name, &filter, &factory, nullptr, &target), 1) << name;
    EXPECT_EQ(filter.GetRuleCount(), 2u);
    ASSERT_EQ(target.Count(), 2u);
    SCA_SearchRuleList* list = nullptr;
    // The target files its lists under the category name, so a lookup by that name tells which
    // categories were taken.
    EXPECT_EQ(target.GetRuleList("READONLY", &list), 1);
    EXPECT_EQ(target.GetRuleList("SHINY", &list), 0);
}

// An extension whose rule list passes the rule's bound (each quotation mark
// doubled, the whole quoted) is refused with the rule's reason, and nothing
// is added to the filter or the target; one byte less still makes its rule.
TEST(CategoryRuleEdges, ExtensionBeyondTheRuleBoundIsRefusedWithItsReason)
{
    // Quoting n marks takes 2 * n + 2 bytes: 128 marks take 258 and fit within 259, while 129 take
    // 260 and do not. The length is always even here, so 259 itself is not reached.
    struct Case {
        std::size_t quotes;
        int made;
    } cases[] = {{128, 1}, {129, 0}};
    for (const Case& c : cases) {
        // Filter, target and reason are new for each case, so the counts and the text come from a
        // single call.
        SCA_SearchRuleList filter;
        SCA_SearchRuleFactory factory(nullptr, 1);
        SCA_SearchRuleSet target;
        const std::string name = std::string(c.quotes, '"') + " Files";
        std::string reason;
        EXPECT_EQ(SCA_DupBuildCategoryRule(100, name.c_str(), &filter, &factory, nullptr, &target, &reason), c.made)
            << c.quotes;
        EXPECT_EQ(filter.GetRuleCount(), static_cast<SCA_ULONG>(c.made)) << c.quotes;
        EXPECT_EQ(target.Count(), static_cast<SCA_ULONG>(c.made)) << c.quotes;
        // The reason stays empty on success. For 129 marks it must name 260 bytes, the length
        // after quoting and not that of the name.
        EXPECT_EQ(reason, c.made ? std::string()
                                 : "The extensions take " + std::to_string(2 * c.quotes + 2) +
                                       " bytes; a rule holds at most 259.")
            << c.quotes;
    }
}

// Custom categories: a named list is copied in (and into the target); the
// files of no list are "Unknown Files", which needs lists to exist.
TEST(CategoryRuleEdges, CustomRulesAndUnknownFiles)
{
    SCA_SearchRuleFactory factory(nullptr, 1);
    SCA_SearchRuleSet custom;
    SCA_SearchRuleExt pictures, music;
    pictures.SetExtData("jpg jpeg");
    music.SetExtData("mp3");
    ASSERT_EQ(custom.AddRuleList("Pictures", &factory, &pictures), 1);
    ASSERT_EQ(custom.AddRuleList("Music", &factory, &music), 1);

    SCA_SearchRuleList filter;
    SCA_SearchRuleSet target;
    // Adds the list to the filter and, under its name, to the target.
    EXPECT_EQ(SCA_DupBuildCategoryRule(113, "Music", &filter, &factory, &custom, &target), 1);
    // Adds a rule to the filter but nothing to the target, which is why the counts below are 2 and
    // 1.
    EXPECT_EQ(SCA_DupBuildCategoryRule(113, "Unknown Files", &filter, &factory, &custom, &target), 1);
    // A name found in no custom list is passed over: the call returns 1 and both counts stay as
    // they were.
    EXPECT_EQ(SCA_DupBuildCategoryRule(113, "Videos", &filter, &factory, &custom, &target), 1);
    ASSERT_EQ(filter.GetRuleCount(), 2u);
    ASSERT_EQ(target.Count(), 1u);
    EXPECT_STREQ(target.GetHead()->name, "Music");
    // Rules are appended, so the last one is that of "Unknown Files", the last call that added
    // any.
    auto* unknown = static_cast<SCA_SearchRuleList*>(filter.GetRuleList()->GetTail()->element);
    EXPECT_EQ(unknown->GetRuleType(), SCA_RULE_NESTED);
    // The nested list holds one rule per custom list, and with this logic it accepts a file that
    // none of them matches, as notes.txt and photo.jpg show below.
    EXPECT_EQ(unknown->GetRuleLogic(), 3u);
    EXPECT_EQ(unknown->GetRuleCount(), 2u);

    // With this logic one matching rule is enough: song.mp3 passes through the Music rule although
    // the "Unknown Files" rule rejects it.
    filter.SetRuleLogic(0);
    // Init comes after the last rule is added and before the first Evaluate.
    ASSERT_EQ(filter.Init(nullptr, nullptr, nullptr), 1);
    SCA_FileTask task;
    // One task serves all the names; Reset clears what the previous name left before the next is
    // set.
    auto matches = [&](const char* name) {
        task.Reset(0);
        task.SetFileName(name);
        return filter.Evaluate(&task, nullptr, 0, nullptr);
    };
    EXPECT_EQ(matches("song.mp3"), 1);
    EXPECT_EQ(matches("notes.txt"), 1) << "in no custom list: unknown";
    EXPECT_EQ(matches("photo.jpg"), 0) << "in the Pictures list";

    // No custom lists (an empty set, or none at all): "Unknown Files" adds nothing.
    SCA_SearchRuleSet empty;
    SCA_SearchRuleList none;
    // Having no lists is not an error. The result is 1, but the filter stays without a rule, so a
    // caller that needs one must look at the count.
    EXPECT_EQ(SCA_DupBuildCategoryRule(113, "Unknown Files", &none, &factory, &empty, nullptr), 1);
    EXPECT_EQ(SCA_DupBuildCategoryRule(113, "Unknown Files", &none, &factory, nullptr, nullptr), 1);
    EXPECT_EQ(none.GetRuleCount(), 0u);
}

// Every category of a classified report maps back to a rule that matches
// exactly its files.
class CategoryRoundTrip : public testing::TestWithParam<SCA_ULONG> {};

TEST_P(CategoryRoundTrip, RuleMatchesTheFilesOfItsCategory)
{
    const SCA_ULONG mode = GetParam();
    SCA_ClsModule::InstallCategoryMatcher();
    SCA_DupReport report(nullptr, nullptr, nullptr);
    // The order counts: the last number of a file row below is the owner's place in this list, 0
    // for alice and 1 for bob. The 7 of file "c" belongs to neither, which brings in a file
    // without a known owner.
    report.GetUserList()->AddUser("alice", nullptr);
    report.GetUserList()->AddUser("bob", nullptr);
    report.SetShowUsers(1);
    // All the ages below are taken from this one moment. A negative age, as in DaysAgo(-2, now),
    // lies in the future and fills the "in the Future" categories.
    SCA_UINT64 now = SCA_GetAbsTime();
    AddTestSet(report, 2048,
               {{"/data/photos", "a.JPG", DaysAgo(9, now), LocalTime(2009, 3, 15, 10, 30), DaysAgo(-2, now), 0x21, 0},
                {"/home/music", "b.mp3", DaysAgo(20, now), LocalTime(2010, 7, 4, 23, 5), DaysAgo(0, now), 0x20, 1}});
    // Two empty files for the zero-length class; "c" has no extension, and so stands for the files
    // without one.
    AddTestSet(report, 0,
               {{"/data", "c", DaysAgo(0, now), LocalTime(2009, 3, 1, 0, 0), DaysAgo(1, now), 0x1, 7},
                {"/srv/x", "d.tar.gz", DaysAgo(-3, now), LocalTime(2020, 12, 31, 23, 59), DaysAgo(400, now), 0, 0}});
    // 300000 bytes fall between 102400 and 10485759, the medium class. "f.JPG" shares its
    // extension with "a.JPG" of the first set, so that category gathers files across sets.
    AddTestSet(report, 300000,
               {{"/other/x", "e.jpeg", DaysAgo(2, now), LocalTime(2009, 3, 20, 10, 0), DaysAgo(3000, now), 0x2, 1},
                {"/other/y", "f.JPG", DaysAgo(60, now), LocalTime(2005, 1, 1, 0, 30), DaysAgo(200, now), 0x3, 0}});
    // Extensions that hold a separator: their categories filter to their
    // files, not to those of their words (two of each, so that no count
    // matches by chance).
    const SCA_UINT64 odd = LocalTime(2011, 5, 5, 5, 5);
    // If the rule for "A;B" were split at the semicolon it would match j.a and l.b, two files
    // where the category counts one. Split at its blank, "MY EXT" would likewise match i.my and
    // k.MY.
    AddTestSet(report, 4096,
               {{"/data/odd", "g.my ext", DaysAgo(5, now), odd, DaysAgo(5, now), 0x20, 0},
                {"/data/odd", "h.a;b", DaysAgo(5, now), odd, DaysAgo(5, now), 0x20, 1},
                {"/data/odd", "i.my", DaysAgo(5, now), odd, DaysAgo(5, now), 0x20, 0},
                {"/data/odd", "k.MY", DaysAgo(5, now), odd, DaysAgo(5, now), 0x20, 0},
                {"/data/odd", "j.a", DaysAgo(5, now), odd, DaysAgo(5, now), 0x20, 1},
                {"/data/odd", "l.b", DaysAgo(5, now), odd, DaysAgo(5, now), 0x20, 1}});

    SCA_DupClassifier classifier(nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(classifier.Init(), 1);
    ASSERT_EQ(classifier.DoClassify(&report, mode, 1, nullptr), 1);
    // Without any category the loops below would check nothing and the test would pass.
    ASSERT_GT(classifier.GetCatCount(), 0u);

    SCA_FileTask task;
    SCA_SearchRuleFactory factory(nullptr, 1);
    SCA_NameHashTable<tagSCA_CLS_CATEGORY*>* hash = classifier.GetCatHash();
    for (SCA_ULONG b = 0; b < SCA_NameHashTable<tagSCA_CLS_CATEGORY*>::BUCKETS; ++b) {
        SCA_List<tagSCA_CLS_CATEGORY*>* bucket = hash->GetBucket(b);
        // A bucket that holds no category may be null.
        if (!bucket)
            continue;
        for (auto& item : *bucket) {
            const tagSCA_CLS_CATEGORY* cat = item.element;
            // A new filter per category, so that the rules of earlier categories do not add their
            // matches to this count.
            SCA_SearchRuleList filter;
            filter.SetRuleLogic(0);
            ASSERT_EQ(SCA_DupBuildCategoryRule(mode, cat->name, &filter, &factory, nullptr, nullptr), 1) << cat->name;
            // A skipped name also returns 1, so the count is what proves that a rule was made.
            ASSERT_EQ(filter.GetRuleCount(), 1u) << cat->name;
            ASSERT_EQ(filter.Init(nullptr, nullptr, nullptr), 1);
            SCA_ULONG matched = 0;
            for (auto& s : *report.GetSetList())
                for (auto& f : *s.element->GetFileList()) {
                    // Refills the one shared task from the file, using the report's own path table
                    // and user list to resolve its path and owner.
                    ASSERT_EQ(SCA_BuildDupFileTask(&task, report.GetPathHash(), report.GetUserList(), f.element, 1), 1);
                    matched += filter.Evaluate(&task, nullptr, 0, nullptr) ? 1 : 0;
                }
            // Does not stop the test, so one run reports every category whose count differs.
            EXPECT_EQ(matched, cat->fileCount) << cat->name;
        }
    }
}

// The custom-rule mode 113 is left out because it needs rule lists, which this test does not pass;
// the edge tests above cover it.
INSTANTIATE_TEST_SUITE_P(Modes, CategoryRoundTrip,
                         testing::Values(100u, 101u, 102u, 103u, 104u, 105u, 106u, 107u, 108u, 109u, 115u, 116u, 117u,
                                         118u, 119u, 121u, 122u, 123u),
                         [](const testing::TestParamInfo<SCA_ULONG>& info) {
                             // GoogleTest allows only letters, digits and underscores in a test
                             // name, so the mode gets a plain prefix, as in "Mode100".
                             return "Mode" + std::to_string(info.param);
                         });

} // namespace
