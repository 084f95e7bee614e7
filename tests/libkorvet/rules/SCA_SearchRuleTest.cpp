// Rule matching: every operator on every kind of value, negated operators,
// nested lists, stored forms and content reads on real files.
#include "SCA_ConfigObj.h"
#include "SCA_ExcludeDirs.h"
#include "SCA_FileTask.h"
#include "SCA_SearchRuleAttr.h"
#include "SCA_SearchRuleCategory.h"
#include "SCA_SearchRuleContent.h"
#include "SCA_SearchRuleDate.h"
#include "SCA_SearchRuleExt.h"
#include "SCA_SearchRuleFactory.h"
#include "SCA_SearchRuleHour.h"
#include "SCA_SearchRuleLength.h"
#include "SCA_SearchRuleList.h"
#include "SCA_SearchRuleSet.h"
#include "SCA_SearchRuleSize.h"
#include "SCA_SearchRuleTag.h"
#include "SCA_SearchRuleText.h"
#include "SCA_SearchRuleTime.h"
#include "SCA_Sync.h"
#include "SCA_XmlTextBuilder.h"
#include "TestSandbox.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <fnmatch.h>
#include <functional>
#include <grp.h>
#include <memory>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using pelmr_test::Sandbox;

// Seconds between the starting point of Unix time and the earlier one used by the library's file
// times.
constexpr SCA_INT64 kEpochDelta = 11644473600LL;

// Turns Unix seconds into ticks of 100 nanoseconds. The sum is made in signed arithmetic so that
// times before 1970 work too; time 0 becomes 116444736000000000. Real times thus stay far from 0,
// the value that the calendar test uses for an unknown time.
SCA_UINT64 ToAbs(time_t t)
{
    return static_cast<SCA_UINT64>(static_cast<SCA_INT64>(t) + kEpochDelta) * 10000000ull;
}

// Noon (local time) of the day that lies daysAgo days before today.
SCA_UINT64 NoonDaysAgo(int daysAgo)
{
    time_t now = time(nullptr);
    struct tm tmv {};
    localtime_r(&now, &tmv);
    // The day may drop to zero or below; mktime carries it into the month before. On the 2nd,
    // three days back gives day -1, which is the last day but one of the previous month.
    tmv.tm_mday -= daysAgo;
    // Noon is far from both midnights, so a shift of an hour for daylight saving time cannot move
    // the result to a neighbouring day.
    tmv.tm_hour = 12;
    tmv.tm_min = 0;
    tmv.tm_sec = 0;
    // Makes mktime work out daylight saving time for the target day. The flag copied from today
    // could be wrong for a day in the other half of the year.
    tmv.tm_isdst = -1;
    return ToAbs(mktime(&tmv));
}

// Builds a file time from local calendar values, since the date and hour rules are checked against
// local time. The tm structure counts years from 1900 and months from 0, so February 2023 goes in
// as 123 and 1.
SCA_UINT64 LocalAbs(int y, int m, int d, int hh, int mm, int ss)
{
    struct tm tmv {};
    tmv.tm_year = y - 1900;
    tmv.tm_mon = m - 1;
    tmv.tm_mday = d;
    tmv.tm_hour = hh;
    tmv.tm_min = mm;
    tmv.tm_sec = ss;
    tmv.tm_isdst = -1;
    return ToAbs(mktime(&tmv));
}

// Gives a rule back through its own Destroy instead of delete. unique_ptr does not call this for a
// null pointer, so r needs no test.
struct RuleDeleter {
    void operator()(SCA_SearchRule* r) const { r->Destroy(); }
};
// For rules taken straight from the factory. A rule created by a list's AddRule belongs to that
// list and would be destroyed twice if it were wrapped here.
typedef std::unique_ptr<SCA_SearchRule, RuleDeleter> RulePtr;

// Creates a free-standing rule that the caller owns. The factory ends with this call while the
// rule lives on. If creation fails the expectation is recorded, and the table test checks the
// holder before using it.
RulePtr MakeRule(SCA_ULONG type)
{
    SCA_SearchRuleFactory factory(nullptr, 1);
    SCA_SearchRule* rule = nullptr;
    EXPECT_EQ(factory.CreateRule(type, &rule), 1) << "type " << type;
    return RulePtr(rule);
}

// The file every case of the table is evaluated against.
void FillTask(SCA_FileTask* task)
{
    task->Reset(1);
    task->SetFullName("/data/photos/Holiday.JPG");
    task->SetDirName("/data/photos");
    task->SetFileName("Holiday.JPG");
    // Takes the extension from the file name, so it has to come after SetFileName; the extension
    // rules compare with its result.
    task->ExtractFileExtension();
    task->SetSize(5000);
    // The order is creation, modification, access. The age rows rely on three days and 400 days
    // before today, the date and hour rows on the fixed moment 2023-02-14 09:30 local time.
    task->SetFileDate(NoonDaysAgo(3), LocalAbs(2023, 2, 14, 9, 30, 0), NoonDaysAgo(400));
    task->SetAttributes(0x1 | 0x2);
    task->SetUserName("alice");
}

// One row of the operator table. The type and operator are plain numbers, setup fills in the value
// once the operator is set, and expected is the exact return value of Evaluate.
struct RuleCase {
    const char* label;
    SCA_ULONG type;
    SCA_ULONG op;
    std::function<void(SCA_SearchRule*)> setup;
    int expected;
};

// Lets GoogleTest print the label of a row instead of the bytes of the structure.
std::ostream& operator<<(std::ostream& os, const RuleCase& c)
{
    return os << c.label;
}

// The cast is unchecked, so this and the helpers below are only valid for rule types whose class
// they name.
void Text(SCA_SearchRule* r, const char* v)
{
    static_cast<SCA_SearchRuleText*>(r)->SetValue(v);
}
// Captures the pointer and not the characters, so v has to outlive the table. The string literals
// used in the rows do.
std::function<void(SCA_SearchRule*)> Val(const char* v)
{
    return [v](SCA_SearchRule* r) { Text(r, v); };
}
// The bounds are counted in units. Size(1, 5) means 5 times 1024, or 5120 bytes, so the file of
// 5000 bytes is smaller; Size(1, 4) means 4096, so it is larger. The range operators accept the
// bounds in either order: 6000 and 4000 enclose 5000.
std::function<void(SCA_SearchRule*)> Size(SCA_ULONG units, SCA_UINT64 lo, SCA_UINT64 hi = 0)
{
    return [=](SCA_SearchRule* r) {
        auto* s = static_cast<SCA_SearchRuleSize*>(r);
        s->SetUnits(units);
        s->SetLowBound(lo);
        s->SetHighBound(hi);
    };
}
// Ages count calendar days and not spans of 24 hours. The file was created at noon three days ago,
// so even at ten in the morning, with less than 72 hours gone, its age is 3: equal to 3, over 2
// and under 4. The two limits may be swapped, as in Age(5, 2).
std::function<void(SCA_SearchRule*)> Age(SCA_ULONG a, SCA_ULONG b = 0, SCA_ULONG units = 0)
{
    return [=](SCA_SearchRule* r) {
        auto* t = static_cast<SCA_SearchRuleTime*>(r);
        t->SetValue1(a);
        t->SetValue2(b);
        t->SetUnits(units);
    };
}
// With a zero day or month a date covers the whole period. "2023/02/00" equals a file of 14
// February, and a file is later than "2023/01/00" only once January is over. A range may be given
// backwards, as in March 1 to February 1.
std::function<void(SCA_SearchRule*)> Dates(const char* d1, const char* d2 = "")
{
    return [=](SCA_SearchRule* r) {
        auto* t = static_cast<SCA_SearchRuleDate*>(r);
        t->SetDate1(d1);
        t->SetDate2(d2);
    };
}
// Compares the time of day alone, whatever the date. Seconds may be left out, as in "10:00", and
// the comparison is strict: 09:30:00 is not later than 09:30:00.
std::function<void(SCA_SearchRule*)> Hours(const char* t1, const char* t2 = "")
{
    return [=](SCA_SearchRule* r) {
        auto* h = static_cast<SCA_SearchRuleHour*>(r);
        h->SetTime1(t1);
        h->SetTime2(t2);
    };
}
// The file has bits 0x1 and 0x2. EQ wants all bits of the mask set and ignores further ones, so
// 0x3 matches and 0x5 does not. CS is content with a single common bit: 0x6 shares 0x2 and
// matches, 0x24 shares none. NE and NC are their opposites.
std::function<void(SCA_SearchRule*)> Attr(SCA_ULONG mask)
{
    return [=](SCA_SearchRule* r) { static_cast<SCA_SearchRuleAttr*>(r)->SetAttributes(mask); };
}
// The list may be separated by semicolons, commas or spaces, and an entry may start with a dot or
// with "*.", so "png; *.jpg" and ".JPG" both name the extension of the standard file.
std::function<void(SCA_SearchRule*)> Ext(const char* data)
{
    return [=](SCA_SearchRule* r) { static_cast<SCA_SearchRuleExt*>(r)->SetExtData(data); };
}
// Counts the characters of the full name. "/data/photos/" has 13 and "Holiday.JPG" has 11, which
// makes the 24 that the last row uses as both limits.
std::function<void(SCA_SearchRule*)> Len(SCA_ULONG a, SCA_ULONG b = 0)
{
    return [=](SCA_SearchRule* r) {
        static_cast<SCA_SearchRuleLength*>(r)->SetValue1(a);
        static_cast<SCA_SearchRuleLength*>(r)->SetValue2(b);
    };
}
// For operators that need no value, such as EMPTY or TODAY; the rule keeps what the factory gave
// it.
std::function<void(SCA_SearchRule*)> None()
{
    return [](SCA_SearchRule*) {};
}

// Most operators come as a pair of rows, one that matches and one that does not, so an operator
// stuck on one answer is caught. The numbers go into the rules unchanged; the label names the
// operator behind them, for example 0 for EQ, 7 for NE and 19 for REGEX. A new row depends on the
// values set in FillTask. Type 5 is tested with NOTEMPTY, which accepts a text with content, and
// still has to return 0.
const RuleCase kRuleCases[] = {
    // Text values (file name "Holiday.JPG"), case ignored.
    {"name EQ match", 1, 0, Val("holiday.jpg"), 1},
    {"name EQ miss", 1, 0, Val("holiday.png"), 0},
    {"name NE match", 1, 7, Val("other.jpg"), 1},
    {"name NE miss", 1, 7, Val("HOLIDAY.jpg"), 0},
    {"name LT match", 1, 1, Val("zebra"), 1},
    {"name LT miss", 1, 1, Val("apple"), 0},
    {"name GT match", 1, 2, Val("apple"), 1},
    {"name GT miss", 1, 2, Val("zebra"), 0},
    {"name LE equal", 1, 3, Val("holiday.jpg"), 1},
    {"name LE miss", 1, 3, Val("apple"), 0},
    {"name GE equal", 1, 4, Val("holiday.jpg"), 1},
    {"name GE miss", 1, 4, Val("zebra"), 0},
    {"name BW match", 1, 8, Val("holi"), 1},
    {"name BW miss", 1, 8, Val("day"), 0},
    {"name NB match", 1, 9, Val("day"), 1},
    {"name NB miss", 1, 9, Val("HOL"), 0},
    {"name CS match", 1, 10, Val("IDAY.J"), 1},
    {"name CS miss", 1, 10, Val("night"), 0},
    {"name NC match", 1, 11, Val("night"), 1},
    {"name NC miss", 1, 11, Val("day"), 0},
    {"name EW match", 1, 12, Val(".jpg"), 1},
    {"name EW miss", 1, 12, Val(".png"), 0},
    {"name NS match", 1, 13, Val(".png"), 1},
    {"name NS miss", 1, 13, Val("jpg"), 0},
    {"name REGEX match", 1, 19, Val("^Hol.*\\.jpe?g$"), 1},
    {"name REGEX miss", 1, 19, Val("^\\d+\\.jpg$"), 0},
    {"name WILDCARD match", 1, 20, Val("h*.[jJ]P?"), 1},
    {"name WILDCARD miss", 1, 20, Val("*.png"), 0},
    {"name EMPTY miss", 1, 21, None(), 0},
    {"name NOTEMPTY match", 1, 22, None(), 1},
    {"path BW match", 2, 8, Val("/DATA/"), 1},
    {"path EQ miss", 2, 0, Val("/data"), 0},
    {"full name EQ match", 3, 0, Val("/data/photos/holiday.jpg"), 1},
    {"directory name EQ match", 4, 0, Val("Photos"), 1},
    {"directory name EQ miss", 4, 0, Val("data"), 0},
    {"directory tree EQ match below", 24, 0, Val("/data"), 1},
    {"directory tree EQ miss neighbour", 24, 0, Val("/dat"), 0},
    {"directory tree NE match", 24, 7, Val("/other"), 1},
    {"directory tree NE miss", 24, 7, Val("/data/photos"), 0},
    {"top directory EQ match", 25, 0, Val("DATA"), 1},
    {"top directory EQ miss", 25, 0, Val("photos"), 0},
    {"windows-only type matches nothing", 5, 22, None(), 0},
    // Extensions.
    {"ext EQ match", 6, 0, Ext("png; *.jpg"), 1},
    {"ext EQ miss", 6, 0, Ext("png,gif"), 0},
    {"ext NE match", 6, 7, Ext("png"), 1},
    {"ext NE miss", 6, 7, Ext(".JPG"), 0},
    {"ext none EQ miss", 6, 0, Ext(""), 0},
    // Size 5000 bytes.
    {"size EQ match", 7, 0, Size(0, 5000), 1},
    {"size EQ miss", 7, 0, Size(0, 5001), 0},
    {"size LT match", 7, 1, Size(1, 5), 1},
    {"size LT miss", 7, 1, Size(0, 5000), 0},
    {"size GT match", 7, 2, Size(1, 4), 1},
    {"size GT miss", 7, 2, Size(2, 10), 0},
    {"size LE match", 7, 3, Size(0, 5000), 1},
    {"size LE miss", 7, 3, Size(0, 4999), 0},
    {"size GE match", 7, 4, Size(0, 5000), 1},
    {"size GE miss", 7, 4, Size(0, 5001), 0},
    {"size IN match", 7, 5, Size(0, 6000, 4000), 1},
    {"size IN miss", 7, 5, Size(0, 1, 4999), 0},
    {"size NI match", 7, 6, Size(0, 1, 4999), 1},
    {"size NI miss", 7, 6, Size(0, 5000, 5000), 0},
    {"size NE match", 7, 7, Size(0, 1), 1},
    {"size NE miss", 7, 7, Size(0, 5000), 0},
    {"size EMPTY miss", 7, 21, None(), 0},
    {"size NOTEMPTY match", 7, 22, None(), 1},
    // Creation time: noon three days ago.
    {"age EQ match", 9, 0, Age(3), 1},
    {"age EQ miss", 9, 0, Age(2), 0},
    {"age LT match", 9, 1, Age(4), 1},
    {"age LT miss", 9, 1, Age(3), 0},
    {"age GT match", 9, 2, Age(2), 1},
    {"age GT miss", 9, 2, Age(3), 0},
    {"age LE match", 9, 3, Age(1, 0, 1), 1},
    {"age LE miss", 9, 3, Age(2), 0},
    {"age GE match", 9, 4, Age(3), 1},
    {"age GE miss", 9, 4, Age(4), 0},
    {"age IN match", 9, 5, Age(5, 2), 1},
    {"age IN miss", 9, 5, Age(4, 7), 0},
    {"age NI match", 9, 6, Age(4, 7), 1},
    {"age NI miss", 9, 6, Age(0, 1, 1), 0},
    {"age NE match", 9, 7, Age(2), 1},
    {"age NE miss", 9, 7, Age(3), 0},
    {"age TODAY miss", 9, 14, None(), 0},
    {"access more than 1 year match", 8, 2, Age(1, 0, 3), 1},
    {"access more than 2 years miss", 8, 2, Age(2, 0, 3), 0},
    // Modification date 2023-02-14 09:30 local.
    {"date EQ day match", 17, 0, Dates("2023/02/14"), 1},
    {"date EQ month match", 17, 0, Dates("2023/02/00"), 1},
    {"date EQ year match", 17, 0, Dates("2023/00/00"), 1},
    {"date EQ miss", 17, 0, Dates("2023/02/15"), 0},
    {"date LT match", 17, 1, Dates("2023/02/15"), 1},
    {"date LT miss", 17, 1, Dates("2023/02/14"), 0},
    {"date GT match", 17, 2, Dates("2023/01/00"), 1},
    {"date GT miss", 17, 2, Dates("2023/02/14"), 0},
    {"date LE match", 17, 3, Dates("2023/02/14"), 1},
    {"date LE miss", 17, 3, Dates("2023/02/13"), 0},
    {"date GE match", 17, 4, Dates("2023/02/14"), 1},
    {"date GE miss", 17, 4, Dates("2023/02/15"), 0},
    {"date IN match", 17, 5, Dates("2023/03/01", "2023/02/01"), 1},
    {"date IN miss", 17, 5, Dates("2022/00/00", "2022/12/31"), 0},
    {"date NI match", 17, 6, Dates("2024/01/01", "2024/12/31"), 1},
    {"date NI miss", 17, 6, Dates("2023/02/14", "2023/02/14"), 0},
    {"date NE match", 17, 7, Dates("2023/02/13"), 1},
    {"date NE miss", 17, 7, Dates("2023/02/00"), 0},
    {"date WEEK miss", 17, 15, None(), 0},
    {"date MONTH miss", 17, 16, None(), 0},
    {"date YEAR miss", 17, 17, None(), 0},
    {"date FUTURE miss", 17, 18, None(), 0},
    {"date EMPTY miss", 17, 21, None(), 0},
    // Modification hour 09:30:00 local.
    {"hour IN match", 30, 5, Hours("09:00:00", "09:59:59"), 1},
    {"hour IN miss", 30, 5, Hours("10:00:00", "10:59:59"), 0},
    {"hour NI match", 30, 6, Hours("10:00:00", "10:59:59"), 1},
    {"hour LT match", 30, 1, Hours("10:00"), 1},
    {"hour GT miss", 30, 2, Hours("09:30:00"), 0},
    // Attributes read-only | hidden.
    {"attr EQ match", 11, 0, Attr(0x1 | 0x2), 1},
    {"attr EQ miss", 11, 0, Attr(0x1 | 0x4), 0},
    {"attr NE match", 11, 7, Attr(0x1 | 0x4), 1},
    {"attr NE miss", 11, 7, Attr(0x2), 0},
    {"attr CS match", 11, 10, Attr(0x4 | 0x2), 1},
    {"attr CS miss", 11, 10, Attr(0x4 | 0x20), 0},
    {"attr NC match", 11, 11, Attr(0x4), 1},
    {"attr NC miss", 11, 11, Attr(0x1), 0},
    // Owner "alice" as the scanner filled it.
    {"owner EQ match", 21, 0, Val("ALICE"), 1},
    {"owner EQ miss", 21, 0, Val("bob"), 0},
    {"owner NE match", 21, 7, Val("bob"), 1},
    {"owner NE miss", 21, 7, Val("Alice"), 0},
    {"owner BW match", 21, 8, Val("al"), 1},
    {"owner REGEX match", 21, 19, Val("^a.i"), 1},
    {"owner REGEX miss", 21, 19, Val("^b"), 0},
    // Full name length 24 characters.
    {"length GT match", 26, 2, Len(20), 1},
    {"length GT miss", 26, 2, Len(260), 0},
    {"length IN match", 26, 5, Len(24, 24), 1},
};

class RuleTableTest : public testing::TestWithParam<RuleCase> {};

// Runs once for each row with a new rule and a new task, so nothing carries over from one row to
// the next.
TEST_P(RuleTableTest, EvaluatesTheStandardFile)
{
    const RuleCase& c = GetParam();
    RulePtr rule = MakeRule(c.type);
    ASSERT_TRUE(rule);
    // The operator goes in before the value, because owner rules store a value differently for
    // patterns: plain names become upper case, regular expressions do not.
    rule->SetOperator(c.op);
    c.setup(rule.get());
    SCA_FileTask task(1);
    FillTask(&task);
    // Starts at a value that is not success, so the check for 0 below proves that Evaluate writes
    // the error code even when the file simply does not match.
    SCA_ULONG error = 99;
    EXPECT_EQ(rule->Evaluate(&task, nullptr, 0, &error), c.expected);
    EXPECT_EQ(error, 0u);
}

INSTANTIATE_TEST_SUITE_P(Operators, RuleTableTest, testing::ValuesIn(kRuleCases));

// The calendar operators need times relative to now.
TEST(RuleCalendarTest, CurrentPeriodsAndFuture)
{
    SCA_FileTask task(1);
    FillTask(&task);
    SCA_UINT64 now = ToAbs(time(nullptr));
    // One day in the same 100 nanosecond ticks as ToAbs, that is 864000000000.
    SCA_UINT64 day = 24ull * 3600 * 10000000ull;
    for (SCA_ULONG type : {SCA_RULE_MODIFICATION_TIME, SCA_RULE_MODIFICATION_DATE}) {
        // Relies on the four period operators having consecutive numbers, from TODAY at 14 over
        // week and month to YEAR at 17.
        for (SCA_ULONG op = SCA_RULE_OP_TODAY; op <= SCA_RULE_OP_YEAR; ++op) {
            RulePtr rule = MakeRule(type);
            rule->SetOperator(op);
            task.SetModificationDate(now);
            EXPECT_EQ(rule->Evaluate(&task, nullptr, 0, nullptr), 1) << type << "/" << op;
            // 400 days are longer than a leap year, so this time lies outside the current year and
            // with it outside the current month, week and day.
            task.SetModificationDate(now - 400 * day);
            EXPECT_EQ(rule->Evaluate(&task, nullptr, 0, nullptr), 0) << type << "/" << op;
        }
        RulePtr future = MakeRule(type);
        future->SetOperator(SCA_RULE_OP_FUTURE);
        task.SetModificationDate(now + day);
        EXPECT_EQ(future->Evaluate(&task, nullptr, 0, nullptr), 1);
        task.SetModificationDate(now - day);
        EXPECT_EQ(future->Evaluate(&task, nullptr, 0, nullptr), 0);
        // An unknown time matches no comparison.
        task.SetModificationDate(0);
        EXPECT_EQ(future->Evaluate(&task, nullptr, 0, nullptr), 0);
    }
}

TEST(RuleOperatorTest, NamesKeywordsAndNegation)
{
    EXPECT_STREQ(SCA_SearchRule::GetOpDescriptor(0), "Equals");
    EXPECT_STREQ(SCA_SearchRule::GetOpDescriptor(23), "RegEx File");
    // 24 is the first number after the last operator. Unknown numbers give an empty string and not
    // a null pointer, so callers may print the result directly.
    EXPECT_STREQ(SCA_SearchRule::GetOpDescriptor(24), "");
    EXPECT_STREQ(SCA_SearchRule::GetOpDescriptorEx(13), "NS");
    EXPECT_STREQ(SCA_SearchRule::GetOpDescriptorEx(99), "");
    for (SCA_ULONG op = 0; op < 30; ++op) {
        // The negated operators are NI, NE, NB, NC and NS. The loop runs on to 29 so that numbers
        // without an operator are seen to count as not negated.
        int negated = op == 6 || op == 7 || op == 9 || op == 11 || op == 13;
        EXPECT_EQ(SCA_SearchRule::IsNotOperator(op), negated) << op;
    }
    EXPECT_EQ(SCA_SearchRule::GetOpByKeyword("regex_file"), 23u);
    // 7 is no known logic and is described as "OR", in line with the way an unknown logic is
    // evaluated in the list test below.
    EXPECT_STREQ(SCA_SearchRuleList::GetRuleLogicDescr(7), "OR");
    EXPECT_STREQ(SCA_SearchRuleList::GetRuleLogicDescr(3), "NOR");
}

// A list builder for the logic tests: rules on the file name.
class RuleListTest : public testing::Test {
protected:
    // Each test starts from the standard file again, so a test may change m_task freely.
    void SetUp() override { FillTask(&m_task); }

    // Adds a file name rule at the end of the list. The rule stays the property of the list; the
    // pointer is valid until the rule is deleted or the list is cleared or destroyed.
    SCA_SearchRule* AddName(SCA_SearchRuleList* list, SCA_ULONG op, const char* value)
    {
        SCA_SearchRule* rule = nullptr;
        EXPECT_EQ(list->AddRule(&m_factory, SCA_RULE_FILE_NAME, &rule, SCA_NONE, SCA_NONE), 1);
        rule->SetOperator(op);
        static_cast<SCA_SearchRuleText*>(rule)->SetValue(value);
        return rule;
    }

    // The factory and the task are members of the fixture, so they outlive the lists, which are
    // local to the tests.
    SCA_SearchRuleFactory m_factory{nullptr, 1};
    SCA_FileTask m_task{1};
};

TEST_F(RuleListTest, AllAnyAndTheOtherLogics)
{
    SCA_SearchRuleList list;
    AddName(&list, SCA_RULE_OP_BW, "holi"); // matches
    AddName(&list, SCA_RULE_OP_EW, ".png"); // does not
    // One rule matches and the other does not. Logic 1 needs both and fails, logic 0 is content
    // with one, and 3 (NOR) fails because one matched. 2 and 4 both accept this mixture. The
    // unknown logic 9 behaves like 0.
    struct {
        SCA_ULONG logic;
        int expected;
    } table[] = {{1, 0}, {0, 1}, {2, 1}, {3, 0}, {4, 1}, {9, 1}};
    for (auto& row : table) {
        list.SetRuleLogic(row.logic);
        EXPECT_EQ(list.Evaluate(&m_task, nullptr, 0, nullptr), row.expected) << row.logic;
    }
    EXPECT_EQ(list.GetRuleCount(), 2u);
}

TEST_F(RuleListTest, NestedListsCombine)
{
    // Top: name begins with "holi" AND (size > 1 MB OR extension jpg).
    SCA_SearchRuleList top;
    // The outer list needs both of its rules. The name begins with "holi"; the inner list passes
    // through the extension alone, because 5000 bytes are far below 1 MB.
    top.SetRuleLogic(1);
    AddName(&top, SCA_RULE_OP_BW, "holi");
    SCA_SearchRule* nested = nullptr;
    ASSERT_EQ(top.AddRule(&m_factory, SCA_RULE_NESTED, &nested, SCA_NONE, SCA_NONE), 1);
    auto* inner = static_cast<SCA_SearchRuleList*>(nested);
    inner->SetRuleLogic(0);
    SCA_SearchRule* size = nullptr;
    ASSERT_EQ(inner->AddRule(&m_factory, SCA_RULE_SIZE, &size, SCA_NONE, SCA_NONE), 1);
    size->SetOperator(SCA_RULE_OP_GT);
    static_cast<SCA_SearchRuleSize*>(size)->SetUnits(2);
    static_cast<SCA_SearchRuleSize*>(size)->SetLowBound(1);
    SCA_SearchRule* ext = nullptr;
    ASSERT_EQ(inner->AddRule(&m_factory, SCA_RULE_EXTENSIONS, &ext, SCA_NONE, SCA_NONE), 1);
    static_cast<SCA_SearchRuleExt*>(ext)->SetExtData("jpg");
    EXPECT_EQ(top.Evaluate(&m_task, nullptr, 0, nullptr), 1);

    inner->SetRuleLogic(1); // now both inner rules are needed
    EXPECT_EQ(top.Evaluate(&m_task, nullptr, 0, nullptr), 0);

    // Full ids reach the nested rules and back.
    char id[SCA_RULE_FULL_ID_SIZE];
    ASSERT_EQ(ext->BuildFullId(id, sizeof(id), nullptr), 1);
    // The id is a path from the top: 0 is the outermost list, the first 2 is the nested list
    // within it, and the second 2 is the extension rule within that one.
    EXPECT_STREQ(id, "0.2.2");
    SCA_SearchRule* found = nullptr;
    ASSERT_EQ(top.GetRuleById(id, 0, &found), 1);
    EXPECT_EQ(found, ext);
    ASSERT_EQ(top.GetRuleById("0", 0, &found), 1);
    EXPECT_EQ(found, &top);
    // Bad ids have to fail and not stop at the nearest rule: no rule has id 9, a file name rule
    // has no children to descend into, and a trailing dot leaves an empty last part.
    EXPECT_EQ(top.GetRuleById("0.9", 0, &found), 0);
    EXPECT_EQ(top.GetRuleById("0.1.1", 0, &found), 0); // rule 1 is no list
    EXPECT_EQ(top.GetRuleById("0.2.", 0, &found), 0);
}

TEST_F(RuleListTest, EmptyListAndMatchRequired)
{
    SCA_SearchRuleList list;
    // A list without rules accepts a file by default. Once a match is required, it refuses the
    // file, since no rule is there to supply the match.
    EXPECT_EQ(list.Evaluate(&m_task, nullptr, 0, nullptr), 1);
    list.SetMatchRequired(1);
    EXPECT_EQ(list.Evaluate(&m_task, nullptr, 0, nullptr), 0);
}

TEST_F(RuleListTest, AddAtPositionKeepsIdsAndDeleteDestroys)
{
    SCA_SearchRuleList list;
    AddName(&list, 0, "a");
    AddName(&list, 0, "b");
    SCA_SearchRule* replaced = nullptr;
    // Inserts at position 1, counted from 0, with the chosen id 7. The rules before and after it
    // keep ids 1 and 2, so position and id are independent of each other.
    ASSERT_EQ(list.AddRule(&m_factory, SCA_RULE_SIZE, &replaced, 1, 7), 1);
    EXPECT_EQ(list.GetRulePos(7), 1u);
    EXPECT_EQ(replaced->GetRuleId(), 7u);
    EXPECT_EQ(list.AddRule(&m_factory, SCA_RULE_SIZE, nullptr, SCA_NONE, 7), 0); // id taken
    SCA_SearchRule* next = AddName(&list, 0, "c");
    // The next id follows the highest one in use: 7 is present, so 8 comes next and not 3,
    // although only three rules were there.
    EXPECT_EQ(next->GetRuleId(), 8u);
    EXPECT_EQ(list.DeleteRule(7), 1);
    EXPECT_EQ(list.GetRuleCount(), 3u);
    // The id is gone after the first deletion, so a repeated call reports failure and changes
    // nothing.
    EXPECT_EQ(list.DeleteRule(7), 0);
    EXPECT_EQ(list.AddRule(&m_factory, SCA_RULE_SIZE, nullptr, SCA_NONE, 7), 1); // free again
}

// Ids stay refused or free as the list changes: after a clear, after a load,
// and after a rule linked straight into the rule list.
TEST_F(RuleListTest, TakenIdsFollowEveryChangeOfTheList)
{
    SCA_SearchRuleList list;
    // Chosen ids from 10 to 19, well away from those the list would give by itself.
    for (SCA_ULONG id = 10; id < 20; ++id)
        ASSERT_EQ(list.AddRule(&m_factory, SCA_RULE_SIZE, nullptr, SCA_NONE, id), 1);
    EXPECT_EQ(list.AddRule(&m_factory, SCA_RULE_SIZE, nullptr, SCA_NONE, 15), 0);
    SCA_ConfigObj store("Rules");
    ASSERT_EQ(list.Serialize(&store), 1);
    list.ClearAll();
    EXPECT_EQ(list.AddRule(&m_factory, SCA_RULE_SIZE, nullptr, SCA_NONE, 15), 1);
    // Reading replaces the content instead of adding to it. The list holds a rule with id 15 and
    // the store brings ten rules, 15 among them; afterwards there are ten and not eleven.
    ASSERT_EQ(list.Deserialize(&store, &m_factory), 1);
    EXPECT_EQ(list.GetRuleCount(), 10u);
    EXPECT_EQ(list.AddRule(&m_factory, SCA_RULE_SIZE, nullptr, SCA_NONE, 19), 0);

    SCA_SearchRule* linked = nullptr;
    // Kept as a plain pointer because the rule list takes the rule over in the next step; a
    // RulePtr would destroy it a second time.
    ASSERT_EQ(m_factory.CreateRule(SCA_RULE_SIZE, &linked), 1);
    ASSERT_EQ(list.GetRuleList()->AddItemToTail(linked, SCA_ULONG(40)), 1);
    // Rule 40 did not come in through AddRule, so a record of ids kept by AddRule alone would not
    // know it. The check for taken ids has to notice changes made directly to the rule list.
    EXPECT_EQ(list.AddRule(&m_factory, SCA_RULE_SIZE, nullptr, SCA_NONE, 40), 0);
    EXPECT_EQ(list.AddRule(&m_factory, SCA_RULE_SIZE, nullptr, SCA_NONE, 41), 1);
}

TEST_F(RuleListTest, InvalidRegularExpressionFailsInit)
{
    pelmr_test::ReportCatcher catcher;
    SCA_SearchRuleList list;
    AddName(&list, SCA_RULE_OP_REGEX, "([unclosed");
    // The pattern has an open group and an open bracket, so it cannot be compiled. The list
    // reports this when it is initialised, IsValid supplies the text for the user, and evaluating
    // the list anyway gives no match.
    EXPECT_EQ(list.Init(nullptr, nullptr, nullptr), 0);
    char message[260];
    EXPECT_EQ(list.IsValid(message, sizeof(message)), 0);
    EXPECT_NE(std::string(message).find("Invalid regular expression"), std::string::npos);
    EXPECT_EQ(list.Evaluate(&m_task, nullptr, 0, nullptr), 0);
}

TEST(RuleValueTest, OwnerValueIsUpperCaseExceptForPatterns)
{
    RulePtr rule = MakeRule(SCA_RULE_USER_NAME);
    auto* user = static_cast<SCA_SearchRuleText*>(rule.get());
    user->SetValue("alice");
    EXPECT_STREQ(user->GetValue(), "ALICE");
    // The operator has to be set before the value. Upper case would turn \w, a word character,
    // into \W, its opposite, so patterns must be stored as written.
    rule->SetOperator(SCA_RULE_OP_REGEX);
    user->SetValue("^\\w+$");
    EXPECT_STREQ(user->GetValue(), "^\\w+$");
    user->SetValue("");
    EXPECT_STREQ(user->GetValue(), "");
    RulePtr ext = MakeRule(SCA_RULE_EXTENSIONS);
    static_cast<SCA_SearchRuleExt*>(ext.get())->SetExtData("a b c d e f g h i j");
    // Ten entries separated by blanks; the last one is read back by index to show that none were
    // dropped and that entries are kept in upper case.
    EXPECT_EQ(static_cast<SCA_SearchRuleExt*>(ext.get())->GetExtCount(), 10u);
    EXPECT_STREQ(static_cast<SCA_SearchRuleExt*>(ext.get())->GetExt(9), "J");
    // A quoted extension is taken whole, separators, dots and marks in it.
    static_cast<SCA_SearchRuleExt*>(ext.get())->SetExtData("\"my ext\" *.jpg,\"a;b\" \"say \"\"hi\"\"\" \".x\"");
    ASSERT_EQ(static_cast<SCA_SearchRuleExt*>(ext.get())->GetExtCount(), 5u);
    // Within quotes a doubled quote stands for one, so "say ""hi""" yields SAY "HI". The dot in
    // ".x" stays because the entry is quoted, while the unquoted *.jpg loses its star and dot.
    const char* whole[] = {"MY EXT", "JPG", "A;B", "SAY \"HI\"", ".X"};
    for (SCA_ULONG i = 0; i < 5; ++i)
        EXPECT_STREQ(static_cast<SCA_SearchRuleExt*>(ext.get())->GetExt(i), whole[i]) << i;
    // ListItem turns an extension into a form that the list parser reads back as one entry. Only
    // jpg can stay as it is; a blank, a separator, a leading dot or a quote in the others would be
    // misread, so their text has to change.
    for (const char* extension : {"my ext", "a;b", "say \"hi\"", ".x", "jpg", "\"q"})
        EXPECT_EQ(SCA_SearchRuleExt::ListItem(extension) == extension, std::string(extension) == "jpg") << extension;
}

// No text is the empty list (files without an extension), whatever the rule
// held before.
TEST(RuleValueTest, NullExtensionDataIsTheEmptyList)
{
    RulePtr rule = MakeRule(SCA_RULE_EXTENSIONS);
    auto* ext = static_cast<SCA_SearchRuleExt*>(rule.get());
    rule->SetOperator(SCA_RULE_OP_EQ);
    // Filled first, so the checks after the null pointer show that the old entries are really
    // cleared.
    ASSERT_EQ(ext->SetExtData("jpg png"), 1);
    EXPECT_EQ(ext->SetExtData(nullptr), 1);
    EXPECT_STREQ(ext->GetExtData(), "");
    EXPECT_EQ(ext->GetExtCount(), 0u);
    char message[SCA_PATH_SIZE] = {};
    EXPECT_EQ(rule->IsValid(message, sizeof(message)), 1) << message;
}

// The extension list holds as many extensions as its field's bytes allow;
// one byte more makes the rule unusable, kept whole, and matching nothing.
TEST(RuleValueTest, ExtensionListIsBoundByItsFieldNotByACount)
{
    // The sizes lie at the limit of 259 bytes, one above it and far above it; valid is the answer
    // expected from SetExtData, IsValid and Evaluate alike.
    struct Case {
        std::size_t bytes;
        int valid;
    } cases[] = {{SCA_RULE_EXT_DATA_MAX, 1}, {SCA_RULE_EXT_DATA_MAX + 1, 0}, {1000, 0}};
    for (const Case& c : cases) {
        // "x000;x001;..." to the size, the last extension the task's "JPG".
        std::string data;
        // Appends items of five bytes until the size is reached. For 259 bytes that takes 52
        // items, or 260 bytes.
        for (int i = 0; data.size() < c.bytes; ++i) {
            char item[16];
            std::snprintf(item, sizeof(item), "x%03d;", i);
            data += item;
        }
        // Cuts the text to leave room for "jpg" and turns its last byte into a separator. For 259
        // bytes, 256 remain, the last becomes a semicolon, and the three letters bring the total
        // back to exactly 259.
        data.resize(c.bytes - 3);
        data.back() = ';';
        data += "jpg";
        ASSERT_EQ(data.size(), c.bytes);
        RulePtr rule = MakeRule(SCA_RULE_EXTENSIONS);
        auto* ext = static_cast<SCA_SearchRuleExt*>(rule.get());
        rule->SetOperator(SCA_RULE_OP_EQ);
        EXPECT_EQ(ext->SetExtData(data.c_str()), c.valid) << c.bytes;
        // SetExtData returns 0 for a list that is too long but keeps it whole, so a user can still
        // see and shorten it. A text cut at the limit could end in a wrong extension.
        EXPECT_EQ(std::strlen(ext->GetExtData()), c.bytes);
        EXPECT_STREQ(ext->GetExt(ext->GetExtCount() - 1), "JPG") << c.bytes;
        char message[SCA_PATH_SIZE] = {};
        EXPECT_EQ(rule->IsValid(message, sizeof(message)), c.valid) << c.bytes;
        if (!c.valid) {
            EXPECT_EQ(std::string(message),
                      "The extensions take " + std::to_string(c.bytes) + " bytes; a rule holds at most 259.");
        }
        SCA_FileTask task(1);
        FillTask(&task);
        // The oversized lists end in the extension of the file too, so a rule that ignored its own
        // invalid state would match here.
        EXPECT_EQ(rule->Evaluate(&task, nullptr, 0, nullptr), c.valid) << c.bytes;
    }
}

TEST(RuleValueTest, UnknownTypesAreRefused)
{
    SCA_SearchRuleFactory factory(nullptr, 1);
    SCA_SearchRuleList list;
    pelmr_test::ReportCatcher catcher;
    // These numbers are gaps between the known types, with 36 just after the highest known one and
    // 1000 far beyond. A refused type must not leave an empty entry in the list, hence the count
    // below.
    for (SCA_ULONG type : {19u, 20u, 22u, 23u, 27u, 31u, 36u, 1000u})
        EXPECT_EQ(list.AddRule(&factory, type, nullptr, SCA_NONE, SCA_NONE), 0) << type;
    EXPECT_EQ(list.GetRuleCount(), 0u);
}

// Rules that look at the file itself.
class RuleFileTest : public Sandbox {
protected:
    // Fills in the three names and nothing more. Owner, size and times stay as Reset leaves them,
    // so a rule that needs them has to turn to the file on disk.
    void Describe(SCA_FileTask* task, const std::string& rel)
    {
        task->Reset(1);
        std::string full = Path(rel).string();
        task->SetFullName(full.c_str());
        std::string dir = Path(rel).parent_path().string();
        task->SetDirName(dir.c_str());
        std::string name = Path(rel).filename().string();
        task->SetFileName(name.c_str());
    }
};

TEST_F(RuleFileTest, OwnerAndGroupFromTheFile)
{
    WriteFile("o/f.txt", "x");
    SCA_FileTask task(1);
    Describe(&task, "o/f.txt");
    struct passwd* pw = getpwuid(getuid());
    struct group* gr = getgrgid(getgid());
    ASSERT_TRUE(pw && gr);
    // Copied at once, because getpwuid and getgrgid return static storage that a later lookup,
    // including one made by the rules, may overwrite.
    std::string user = pw->pw_name, group = gr->gr_name;

    RulePtr owner = MakeRule(SCA_RULE_USER_NAME);
    static_cast<SCA_SearchRuleText*>(owner.get())->SetValue(user.c_str());
    EXPECT_EQ(owner->Evaluate(&task, nullptr, 0, nullptr), 1);
    owner->SetOperator(SCA_RULE_OP_NE);
    EXPECT_EQ(owner->Evaluate(&task, nullptr, 0, nullptr), 0);

    RulePtr grp = MakeRule(SCA_RULE_GROUP_NAME);
    static_cast<SCA_SearchRuleText*>(grp.get())->SetValue(group.c_str());
    EXPECT_EQ(grp->Evaluate(&task, nullptr, 0, nullptr), 1);
    static_cast<SCA_SearchRuleText*>(grp.get())->SetValue("no-such-group-x");
    EXPECT_EQ(grp->Evaluate(&task, nullptr, 0, nullptr), 0);
    // The flags tell a caller which details a rule will need; a group rule has to ask for the
    // group.
    EXPECT_NE(grp->GetFileInfoFlags() & SCA_RULE_INFO_GROUP, 0u);

    // A vanished file has no owner: no match and the errno comes back.
    Describe(&task, "o/missing.txt");
    SCA_ULONG error = 0;
    owner->SetOperator(SCA_RULE_OP_EQ);
    // With an owner already in the task the rule would use that name, as the table rows with
    // "alice" do. It has to be empty here to make the rule ask the missing file.
    task.SetUserName("");
    EXPECT_EQ(owner->Evaluate(&task, nullptr, 0, &error), 0);
    EXPECT_EQ(error, static_cast<SCA_ULONG>(ENOENT));
}

TEST_F(RuleFileTest, BinaryPatternAcrossReadBlocks)
{
    // The pattern straddles the 64 KiB boundary of the first read.
    std::string data(200 * 1024, 'a');
    // The length is given because the pattern contains a zero byte; without it the string would
    // end after three bytes.
    const std::string pattern("\x4D\x5A\x90\x00\x03", 5);
    // 64 * 1024 - 2 is 65534, so two bytes of the pattern end the first block and three begin the
    // next. A search that looks at each block by itself would miss it.
    data.replace(64 * 1024 - 2, pattern.size(), pattern);
    WriteFile("b/blob.bin", data);
    SCA_FileTask task(1);
    Describe(&task, "b/blob.bin");

    // The position matters for EQ and NE, which compare at that one place: 4D5A is found at 65534
    // and not one byte later. The other operators look at the whole file, its start or its end. 61
    // is the letter a, which fills the file, and "4d5a9001" differs from the stored pattern only
    // in its last byte.
    struct {
        SCA_ULONG op;
        const char* hex;
        SCA_UINT64 pos;
        int expected;
    } table[] = {
        {SCA_RULE_OP_CS, "4D 5A 90 00 03", 0, 1},
        {SCA_RULE_OP_CS, "4d5a9001", 0, 0},
        {SCA_RULE_OP_NC, "4D5A900003", 0, 0},
        {SCA_RULE_OP_NC, "FF FE", 0, 1},
        {SCA_RULE_OP_EQ, "4D5A", 64 * 1024 - 2, 1},
        {SCA_RULE_OP_EQ, "4D5A", 64 * 1024 - 1, 0},
        {SCA_RULE_OP_NE, "4D5A", 0, 1},
        {SCA_RULE_OP_BW, "61 61", 0, 1},
        {SCA_RULE_OP_NB, "61 61", 0, 0},
        {SCA_RULE_OP_EW, "616161", 0, 1},
        {SCA_RULE_OP_NS, "4D", 0, 1},
    };
    for (auto& row : table) {
        RulePtr rule = MakeRule(SCA_RULE_BINARY_PATTERN);
        rule->SetOperator(row.op);
        auto* content = static_cast<SCA_SearchRuleContent*>(rule.get());
        content->SetPattern(row.hex);
        content->SetPosition(row.pos);
        EXPECT_EQ(rule->Evaluate(&task, nullptr, 0, nullptr), row.expected) << row.op << " " << row.hex;
    }
}

TEST_F(RuleFileTest, TextStringIgnoresCaseAndNeverOpensOtherFiles)
{
    std::string data(70000, '.');
    // The 11 characters start at 65530, so "Hello " lies before the 64 KiB mark at 65536 and
    // "World" after it. The case differs from the pattern as well, so both must work together.
    data.replace(65530, 11, "Hello World");
    WriteFile("t/doc.txt", data);
    SCA_FileTask task(1);
    Describe(&task, "t/doc.txt");
    RulePtr rule = MakeRule(SCA_RULE_TEXT_STRING);
    rule->SetOperator(SCA_RULE_OP_CS);
    static_cast<SCA_SearchRuleContent*>(rule.get())->SetPattern("hello world");
    EXPECT_EQ(rule->Evaluate(&task, nullptr, 0, nullptr), 1);

    // Through a symbolic link, or on a FIFO, nothing is read and nothing
    // matches, not even the negated form.
    ASSERT_EQ(symlink(Path("t/doc.txt").c_str(), Path("t/link.txt").c_str()), 0);
    // Nobody writes to this FIFO. An ordinary blocking open for reading would wait here for ever.
    ASSERT_EQ(mkfifo(Path("t/fifo").c_str(), 0600), 0);
    for (const char* rel : {"t/link.txt", "t/fifo"}) {
        Describe(&task, rel);
        rule->SetOperator(SCA_RULE_OP_CS);
        EXPECT_EQ(rule->Evaluate(&task, nullptr, 0, nullptr), 0) << rel;
        rule->SetOperator(SCA_RULE_OP_NC);
        SCA_ULONG error = 0;
        // A file that could not be read must not count as one that lacks the text, or NC would
        // match it. The error code tells this result apart from a normal miss.
        EXPECT_EQ(rule->Evaluate(&task, nullptr, 0, &error), 0) << rel;
        EXPECT_NE(error, 0u);
    }

    // A set stop event ends the read without a match.
    Describe(&task, "t/doc.txt");
    rule->SetOperator(SCA_RULE_OP_CS);
    // This text is not in the file, so a complete read would return 0 as well. Only ECANCELED
    // shows that the event ended the read.
    static_cast<SCA_SearchRuleContent*>(rule.get())->SetPattern("not there");
    SCA_Event stop(1, 1);
    SCA_ULONG error = 0;
    EXPECT_EQ(rule->Evaluate(&task, &stop, 0, &error), 0);
    EXPECT_EQ(error, static_cast<SCA_ULONG>(ECANCELED));
}

TEST_F(RuleFileTest, RegexFileAndExifTag)
{
    // One pattern per line. The blank line must be skipped: as an empty expression it would match
    // every name, and photo.jpg would pass.
    WriteFile("r/patterns.txt", "^IMG_\\d{4}\\.jpg$\n\n^DSC\\d+\n");
    RulePtr rule = MakeRule(SCA_RULE_FILE_NAME);
    rule->SetOperator(SCA_RULE_OP_REGEX_FILE);
    std::string patterns = Path("r/patterns.txt").string();
    static_cast<SCA_SearchRuleText*>(rule.get())->SetValue(patterns.c_str());
    // The value is the path of the pattern file, so it must be kept exactly as given; changing its
    // case would name another file.
    EXPECT_STREQ(static_cast<SCA_SearchRuleText*>(rule.get())->GetValue(), patterns.c_str());
    SCA_FileTask task(1);
    for (auto [name, expected] : {std::pair{"img_0042.JPG", 1}, {"DSC77", 1}, {"photo.jpg", 0}}) {
        task.SetFileName(name);
        EXPECT_EQ(rule->Evaluate(&task, nullptr, 0, nullptr), expected) << name;
    }

    // A minimal JPEG with an EXIF block (big-endian) holding Make = "Acme".
    std::string tiff = std::string("MM\x00\x2A\x00\x00\x00\x08", 8) + std::string("\x00\x01", 2) +
                       std::string("\x01\x0F\x00\x02\x00\x00\x00\x05\x00\x00\x00\x1A", 12) +
                       std::string("\x00\x00\x00\x00", 4) + std::string("Acme\x00", 5);
    // The offsets inside the block count from its own first byte, after this six-byte prefix, and
    // not from the start of the file.
    std::string app1 = std::string("Exif\x00\x00", 6) + tiff;
    std::string jpeg = std::string("\xFF\xD8\xFF\xE1", 4);
    // A JPEG segment length includes its own two bytes. The block has 31 bytes and the prefix 6,
    // so the length is 39, written with the high byte first as 00 27.
    size_t len = app1.size() + 2;
    jpeg += static_cast<char>(len >> 8);
    jpeg += static_cast<char>(len & 0xFF);
    jpeg += app1 + std::string("\xFF\xD9", 2);
    WriteFile("r/photo.jpg", jpeg);
    Describe(&task, "r/photo.jpg");
    RulePtr tag = MakeRule(SCA_RULE_TAG_VALUE);
    static_cast<SCA_SearchRuleTag*>(tag.get())->SetTagNumber(0x10F);
    static_cast<SCA_SearchRuleText*>(tag.get())->SetValue("acme");
    EXPECT_EQ(tag->Evaluate(&task, nullptr, 0, nullptr), 1);
    // The directory holds a single entry, so this tag is absent; a missing tag must not match.
    static_cast<SCA_SearchRuleTag*>(tag.get())->SetTagNumber(0x110);
    EXPECT_EQ(tag->Evaluate(&task, nullptr, 0, nullptr), 0);
}

// The content and tag rules read files on the engine thread during a search.
// A name that is a regular file when it is looked at and a FIFO when it is
// opened must not block that thread: the name is swapped between the two
// again and again while the rule reads it.
struct SwappedNameCase {
    const char* name;
    // A function and not a finished rule, because a RulePtr cannot be copied, while the test
    // parameters are. Each test thus builds and owns its rule.
    std::function<RulePtr()> make;
};

// The fixture already brings in the GoogleTest base class, so the parameter comes from
// WithParamInterface; TestWithParam would add that base a second time.
class RuleSwappedNameTest : public RuleFileTest, public testing::WithParamInterface<SwappedNameCase> {};

TEST_P(RuleSwappedNameTest, FifoSwappedInNeverBlocksTheRead)
{
    WriteFile("s/file", std::string(4096, 'a'));
    const std::string file = Path("s/file").string(), fifo = Path("s/fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    RulePtr rule = GetParam().make();
    // Shared by three threads: the main thread sets done to stop the swapper, the reader sets
    // finished when its time is up, and reads counts completed evaluations.
    std::atomic<bool> done{false}, finished{false};
    std::atomic<int> reads{0};
    std::thread swapper([&] {
        // RENAME_EXCHANGE swaps the two names in one step, so both exist at every moment and the
        // reader does not simply run into a missing file.
        while (!done.load())
            renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, fifo.c_str(), RENAME_EXCHANGE);
    });
    std::thread reader([&] {
        SCA_FileTask task(1);
        Describe(&task, "s/file");
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < end) {
            // The result is ignored, since either the file or the FIFO may be behind the name.
            // What counts is that the call returns.
            rule->Evaluate(&task, nullptr, 0, nullptr);
            reads.fetch_add(1);
        }
        finished.store(true);
    });
    // The reads take two seconds; one still going after ten is blocked.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!finished.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Taken before anything is done to free the reader; later the flag would be set in either
    // case.
    const bool blocked = !finished.load();
    // The swapper has to stop first, so that the names stand still when the FIFO is opened below.
    done.store(true);
    swapper.join();
    if (blocked) {
        // Lets the blocked open go on: a writer comes and goes on both names.
        for (const std::string& name : {file, fifo}) {
            // After the swapping it is unknown which name is the FIFO, so both are opened. On
            // Linux, opening a FIFO for reading and writing does not wait and counts as a writer,
            // which lets the blocked open return; closing it then gives the reader an end of file.
            int fd = open(name.c_str(), O_RDWR | O_NONBLOCK);
            if (fd >= 0)
                close(fd);
        }
    }
    // The reader uses local variables of this function, and destroying a thread that was not
    // joined ends the program. This is why a blocked read has to be freed before the test can fail
    // in an orderly way.
    reader.join();
    EXPECT_FALSE(blocked) << "a rule read blocked on a FIFO";
    // Without a single completed read, the finding that nothing blocked would mean nothing.
    EXPECT_GT(reads.load(), 0);
}

// The three rules reach the file in different ways: one searches its content, one compares bytes
// at a position and one looks for an EXIF tag. The file holds only the letter a, so "needle" is
// not found and the search has to go on to the end.
INSTANTIATE_TEST_SUITE_P(
    Reads, RuleSwappedNameTest,
    testing::Values(SwappedNameCase{"TextString",
                                    [] {
                                        RulePtr r = MakeRule(SCA_RULE_TEXT_STRING);
                                        r->SetOperator(SCA_RULE_OP_CS);
                                        static_cast<SCA_SearchRuleContent*>(r.get())->SetPattern("needle");
                                        return r;
                                    }},
                    SwappedNameCase{"PatternAtPosition",
                                    [] {
                                        RulePtr r = MakeRule(SCA_RULE_BINARY_PATTERN);
                                        r->SetOperator(SCA_RULE_OP_EQ);
                                        static_cast<SCA_SearchRuleContent*>(r.get())->SetPattern("6161");
                                        return r;
                                    }},
                    SwappedNameCase{"ExifTag",
                                    [] {
                                        RulePtr r = MakeRule(SCA_RULE_TAG_VALUE);
                                        static_cast<SCA_SearchRuleTag*>(r.get())->SetTagNumber(0x10F);
                                        static_cast<SCA_SearchRuleText*>(r.get())->SetValue("acme");
                                        return r;
                                    }}),
    [](const testing::TestParamInfo<SwappedNameCase>& info) { return std::string(info.param.name); });

TEST(RuleCategoryTest, MatchesThroughTheInstalledMatcher)
{
    RulePtr rule = MakeRule(SCA_RULE_CATEGORY);
    auto* cat = static_cast<SCA_SearchRuleCategory*>(rule.get());
    cat->SetPluginName("Default File Classification Plugin");
    cat->SetCategoryName("Music and Audio Files");
    SCA_FileTask task(1);
    task.SetFileName("song.mp3");
    // With no matcher installed, a category rule has nothing to ask and matches no file.
    EXPECT_EQ(rule->Evaluate(&task, nullptr, 0, nullptr), 0);
    // The matcher is static and so shared by the category rules of the whole process. This one
    // looks only at the category and the file name, not at the operator.
    SCA_SearchRuleCategory::SetCategoryMatcher(
        [](const SCA_SearchRuleCategory* r, SCA_FileTask* t, void*) {
            return std::string(r->GetCategoryName()) == "Music and Audio Files" &&
                           std::string(t->GetFileName()).find(".mp3") != std::string::npos
                       ? 1
                       : 0;
        },
        nullptr);
    EXPECT_EQ(rule->Evaluate(&task, nullptr, 0, nullptr), 1);
    // The matcher still answers 1 for this file, so the 0 below shows that the rule itself applies
    // the negation.
    rule->SetOperator(SCA_RULE_OP_NE);
    EXPECT_EQ(rule->Evaluate(&task, nullptr, 0, nullptr), 0);
    // Takes the matcher out again, so that other tests in the same process do not meet it.
    SCA_SearchRuleCategory::SetCategoryMatcher(nullptr, nullptr);
}

TEST(ExcludeDirsTest, DirectoriesAndEverythingBelow)
{
    SCA_ExcludeDirs ex;
    EXPECT_EQ(ex.AddExcludeDir("/data/cache/"), 1);
    // Paths are brought to one form before they are compared. Adding a known directory again
    // counts as success but leaves the count at 1.
    EXPECT_EQ(ex.AddExcludeDir("/data/./cache"), 1); // the same one
    EXPECT_EQ(ex.AddExcludeDir("relative/dir"), 0);
    EXPECT_EQ(ex.AddExcludeDir(""), 0);
    EXPECT_EQ(ex.GetCount(), 1u);
    // A path is excluded if it is the directory itself or lies below it. "/data/cache2" begins
    // with the same characters but is a neighbour, the parent "/data" stays included, and upper
    // and lower case differ here, unlike in the name rules.
    struct {
        const char* dir;
        int excluded;
    } table[] = {
        {"/data/cache", 1},
        {"/data/cache/a/b", 1},
        {"/data/cache/../cache/x", 1},
        {"/data/cache2", 0},
        {"/data", 0},
        {"/Data/cache", 0},
        {"/", 0},
    };
    for (auto& row : table)
        EXPECT_EQ(ex.IsExcluded(row.dir), row.excluded) << row.dir;

    SCA_ConfigObj fromCommand("ExcludeDirs");
    // The directories travel as field names, not as field values.
    fromCommand.AddField("/proc", "");
    fromCommand.AddField("/sys", "");
    ASSERT_EQ(ex.AddExcludeDirs(&fromCommand), 1);
    EXPECT_EQ(ex.IsExcluded("/proc/1/fd"), 1);
    // Removed without the trailing slash with which it was added; both spellings mean the same
    // entry, and the directories below it are free again too.
    EXPECT_EQ(ex.RemoveExcludeDir("/data/cache"), 1);
    EXPECT_EQ(ex.IsExcluded("/data/cache/a"), 0);
}

} // namespace

namespace {

// The wildcard operator answers as fnmatch without flags, ASCII case aside.
TEST(RuleWildcardTest, AgreesWithFnmatch)
{
    const char* patterns[] = {"*",      "?",      "a*b",     "*.txt", "a?c",  "[abc]x", "[!abc]x",
                              "[a-c]*", "\\*lit", "*a*b*c*", "x[",    "**/y", "ab",     "*b"};
    const char* texts[] = {"",           "a",    "ab",    "abc",    "aXb", "bx",    "dx",
                           "report.txt", "*lit", "zalit", "xaybzc", "x[",  "dir/y", "b"};
    for (const char* p : patterns) {
        for (const char* t : texts) {
            RulePtr rule = MakeRule(SCA_RULE_FILE_NAME);
            rule->SetOperator(SCA_RULE_OP_WILDCARD);
            static_cast<SCA_SearchRuleText*>(rule.get())->SetValue(p);
            SCA_FileTask task(1);
            task.SetFileName(t);
            // The empty name is left out of the comparison, which leaves 13 names for each of the
            // 14 patterns.
            if (!*t)
                continue;
            // fnmatch returns 0 for a match, so the comparison turns its answer into the 1 or 0 of
            // Evaluate. FNM_CASEFOLD is the one flag needed, because the rules ignore case.
            int expected = fnmatch(p, t, FNM_CASEFOLD) == 0;
            EXPECT_EQ(rule->Evaluate(&task, nullptr, 0, nullptr), expected) << p << " on " << t;
        }
    }
}

} // namespace
