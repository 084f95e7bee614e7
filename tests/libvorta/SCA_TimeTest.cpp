/*
 * Checks the conversions between absolute times, which count 100-nanosecond units from the start
 * of 1601, and calendar dates, in UTC and in local time, and then the texts made from them. Tests
 * with fixed local results derive from ZoneTest and call UseZone before their first local
 * conversion, since the time zone is state of the whole process. Most expected instants are built
 * with Utc, so local results are measured against the UTC conversion, which the table kKnownTimes
 * in turn ties to fixed numbers. Tests that read the clock check only closeness, plausible ranges
 * or the shape of a text.
 */
#include "SCA_Time.h"
#include "SCA_TimeFormat.h"
#include "TestRegex.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// Runs a test in a given time zone (POSIX TZ rules, so no zone database is
// needed) and puts the old zone back afterwards.
class ZoneTest : public testing::Test {
protected:
    // May be called more than once in a test, since the zone to restore was already saved in
    // SetUp.
    void UseZone(const char* tz)
    {
        setenv("TZ", tz, 1);
        // POSIX lets localtime_r skip reading TZ again, so without this call a conversion could
        // still use the zone set before.
        tzset();
    }
    void SetUp() override
    {
        // The text is copied because the pointer from getenv may become invalid once setenv
        // changes the variable.
        const char* old = std::getenv("TZ");
        m_hadTz = old != nullptr;
        if (old)
            m_oldTz = old;
    }
    void TearDown() override
    {
        // A variable that was not set is removed again, as setting it to some text would not bring
        // back the system's default zone.
        if (m_hadTz)
            setenv("TZ", m_oldTz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_hadTz = false;
    std::string m_oldTz;
};

// POSIX counts offsets westward, so "-1" is UTC+1. Summer time runs from the last Sunday of March
// at 02:00, the default hour, to the last Sunday of October at 03:00 summer time; in 2024 these
// are 31 March and 27 October.
constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";
// UTC-5 in winter and UTC-4 in summer, from the second Sunday of March to the first Sunday of
// November, both at 02:00 local time; in 2024 these are 10 March and 3 November.
constexpr const char* kNewYork = "EST5EDT,M3.2.0,M11.1.0";

// Builds an instant from UTC fields. The day of the week is passed as 0, so the conversion must
// work from year, month and day alone. A refused date records a failure but lets the test go on.
SCA_UINT64 Utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    const tagSCA_DATE date{static_cast<SCA_USHORT>(y), static_cast<SCA_USHORT>(mo), 0, static_cast<SCA_USHORT>(d)};
    const tagSCA_TIME time{static_cast<SCA_USHORT>(h), static_cast<SCA_USHORT>(mi), static_cast<SCA_USHORT>(s),
                           static_cast<SCA_USHORT>(ms)};
    SCA_UINT64 abs = 0;
    EXPECT_EQ(SCA_CalcAbsTimeUtc(&date, &time, &abs), 1) << y << "-" << mo << "-" << d;
    return abs;
}

// The text ends at whole seconds, so two instants within the same second look alike here.
std::string LocalText(SCA_UINT64 abs)
{
    char buf[64];
    SCA_FormatAbsTime(abs, buf, sizeof buf);
    return buf;
}

// The date's fields run year, month, day of week, day: {2000, 2, 3, 29} is Tuesday, 29 February
// 2000.
struct KnownTime {
    SCA_UINT64 abs;
    tagSCA_DATE date;
    tagSCA_TIME time;
};

// Anchors worked out independently of this code; DayOfWeek 1 is Sunday.
const KnownTime kKnownTimes[] = {
    {0ull, {1601, 1, 2, 1}, {0, 0, 0, 0}}, // a Monday
    {116444736000000000ull, {1970, 1, 5, 1}, {0, 0, 0, 0}}, // Unix epoch, a Thursday
    {94405824000000000ull, {1900, 3, 5, 1}, {0, 0, 0, 0}}, // 1900 is no leap year
    {125963012967890000ull, {2000, 2, 3, 29}, {12, 34, 56, 789}}, // 2000 is one
    {133801631999990000ull, {2024, 12, 3, 31}, {23, 59, 59, 999}},
    {157519512000000000ull, {2100, 2, 1, 28}, {6, 0, 0, 0}},
};

// googletest finds this through the argument's type and prints the count in place of the raw bytes
// of the struct.
void PrintTo(const KnownTime& k, std::ostream* os)
{
    *os << k.abs;
}

class KnownTimes : public testing::TestWithParam<KnownTime> {};

TEST_P(KnownTimes, ConvertBothWaysInUtc)
{
    const KnownTime& k = GetParam();
    tagSCA_DATE d{};
    tagSCA_TIME t{};
    ASSERT_EQ(SCA_ConvertAbsTimeUtc(k.abs, &d, &t), 1);
    EXPECT_EQ(d.Year, k.date.Year);
    EXPECT_EQ(d.Month, k.date.Month);
    EXPECT_EQ(d.Day, k.date.Day);
    EXPECT_EQ(d.DayOfWeek, k.date.DayOfWeek);
    EXPECT_EQ(t.Hour, k.time.Hour);
    EXPECT_EQ(t.Minute, k.time.Minute);
    EXPECT_EQ(t.Second, k.time.Second);
    EXPECT_EQ(t.Milliseconds, k.time.Milliseconds);

    // Starts at 1 because the right answer for the first row is 0; an output left unwritten would
    // otherwise pass there.
    SCA_UINT64 back = 1;
    ASSERT_EQ(SCA_CalcAbsTimeUtc(&k.date, &k.time, &back), 1);
    EXPECT_EQ(back, k.abs);
}

INSTANTIATE_TEST_SUITE_P(SCA_Time, KnownTimes, testing::ValuesIn(kKnownTimes));

TEST(SCA_Time, ImpossibleDatesAndTimesAreRefused)
{
    // The fields are wider than those of tagSCA_DATE so that the year 70000 reaches the function
    // whole. Cut to 16 bits it would become 4464, a valid year.
    struct Case {
        SCA_ULONG y, mo, d, h, mi, s;
        int ok;
    } cases[] = {
        {2024, 2, 29, 0, 0, 0, 1}, {2000, 2, 29, 0, 0, 0, 1}, {2023, 2, 29, 0, 0, 0, 0}, {1900, 2, 29, 0, 0, 0, 0},
        {2023, 4, 31, 0, 0, 0, 0}, {2023, 13, 1, 0, 0, 0, 0}, {2023, 0, 1, 0, 0, 0, 0},  {2023, 1, 0, 0, 0, 0, 0},
        {2023, 1, 1, 24, 0, 0, 0}, {2023, 1, 1, 0, 60, 0, 0}, {2023, 1, 1, 0, 0, 60, 0}, {1599, 12, 31, 0, 0, 0, 0},
        {70000, 1, 1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCA_UINT64 abs = 0;
        EXPECT_EQ(SCA_CalcAbsTimeEx(c.y, c.mo, c.d, c.h, c.mi, c.s, &abs), c.ok)
            << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi << ":" << c.s;
    }
    EXPECT_EQ(SCA_CalcAbsTime(nullptr, nullptr, nullptr), 0);
    // This count lies some 58,000 years after 1601 and has to be answered with 0.
    EXPECT_EQ(SCA_ConvertAbsTime(0xFFFFFFFFFFFFFFFFull, nullptr, nullptr), 0) << "beyond the calendar";
}

TEST(SCA_Time, CurrentTimeIsNow)
{
    const SCA_UINT64 expected =
        static_cast<SCA_UINT64>(std::time(nullptr)) * SCA_TIME_UNITS_PER_SECOND + SCA_TIME_UNIX_EPOCH;
    const SCA_UINT64 now = SCA_GetAbsTime();
    // The smaller value is subtracted from the larger because the counts are unsigned and would
    // wrap. Two seconds allow for time() dropping the fraction and for the clock moving on between
    // the calls.
    EXPECT_LT(now > expected ? now - expected : expected - now, 2 * SCA_TIME_UNITS_PER_SECOND);

    tagSCA_DATE today{};
    tagSCA_DATE viaConvert{};
    ASSERT_EQ(SCA_GetCurrentDate(&today), 1);
    ASSERT_EQ(SCA_ConvertAbsTime(SCA_GetAbsTime(), &viaConvert, nullptr), 1);
    // With only the year compared, a midnight passing between the two calls matters only at New
    // Year.
    EXPECT_EQ(today.Year, viaConvert.Year);
    EXPECT_GE(today.Year, 2024);
    tagSCA_TIME time{};
    ASSERT_EQ(SCA_GetCurrentTime(&time), 1);
    EXPECT_LT(time.Hour, 24);
}

TEST_F(ZoneTest, LocalTimeFollowsDaylightSavingChanges)
{
    UseZone(kBerlin);
    // Clocks go from 02:00 CET to 03:00 CEST at 01:00 UTC on 2024-03-31.
    EXPECT_EQ(LocalText(Utc(2024, 3, 31, 0, 59, 59)), "2024-03-31 01:59:59");
    EXPECT_EQ(LocalText(Utc(2024, 3, 31, 1, 0, 0)), "2024-03-31 03:00:00");
    // And from 03:00 CEST back to 02:00 CET at 01:00 UTC on 2024-10-27.
    EXPECT_EQ(LocalText(Utc(2024, 10, 27, 0, 30)), "2024-10-27 02:30:00");
    // Two instants an hour apart give the same text, so the way back from local time has to pick
    // one of them.
    EXPECT_EQ(LocalText(Utc(2024, 10, 27, 1, 30)), "2024-10-27 02:30:00");

    SCA_UINT64 abs = 0;
    ASSERT_EQ(SCA_CalcAbsTimeEx(2024, 7, 1, 12, 0, 0, &abs), 1);
    EXPECT_EQ(abs, Utc(2024, 7, 1, 10)) << "summer time is UTC+2";
    ASSERT_EQ(SCA_CalcAbsTimeEx(2024, 1, 15, 12, 0, 0, &abs), 1);
    EXPECT_EQ(abs, Utc(2024, 1, 15, 11)) << "winter time is UTC+1";
    ASSERT_EQ(SCA_CalcAbsTimeEx(2024, 10, 27, 2, 30, 0, &abs), 1);
    EXPECT_EQ(abs, Utc(2024, 10, 27, 0, 30)) << "a repeated hour gives its first occurrence";
    // 02:30 does not exist on this day. Read with the winter offset it is 01:30 UTC, which the
    // clocks show as 03:30.
    ASSERT_EQ(SCA_CalcAbsTimeEx(2024, 3, 31, 2, 30, 0, &abs), 1);
    EXPECT_EQ(abs, Utc(2024, 3, 31, 1, 30)) << "a skipped hour moves forward by the gap (03:30 CEST)";

    UseZone(kNewYork);
    // Clocks go back at 06:00 UTC on this day, so 05:30 UTC is 01:30 at UTC-4 and 06:30 UTC is
    // 01:30 again at UTC-5.
    EXPECT_EQ(LocalText(Utc(2024, 11, 3, 5, 30)), "2024-11-03 01:30:00");
    EXPECT_EQ(LocalText(Utc(2024, 11, 3, 6, 30)), "2024-11-03 01:30:00");
    tagSCA_DATE d{};
    // Five hours before count 0 is 19:00 on 31 December 1600. Subtracting the offset from the
    // unsigned count would wrap instead.
    ASSERT_EQ(SCA_ConvertAbsTime(0, &d, nullptr), 1) << "the earliest time falls on 1600-12-31 west of Greenwich";
    EXPECT_EQ(d.Year, 1600);
    EXPECT_EQ(d.Day, 31);
}

TEST_F(ZoneTest, LocalRoundTripKeepsMilliseconds)
{
    UseZone(kBerlin);
    const SCA_UINT64 abs = Utc(2000, 2, 29, 12, 34, 56, 789);
    tagSCA_DATE d{};
    tagSCA_TIME t{};
    ASSERT_EQ(SCA_ConvertAbsTime(abs, &d, &t), 1);
    EXPECT_EQ(d.Year, 2000);
    EXPECT_EQ(d.Month, 2);
    EXPECT_EQ(d.Day, 29);
    EXPECT_EQ(d.DayOfWeek, 3);
    EXPECT_EQ(t.Hour, 13);
    // The C library's struct tm has no field below the second, so milliseconds must be carried
    // past any local conversion made with it.
    EXPECT_EQ(t.Milliseconds, 789);
    SCA_UINT64 back = 0;
    ASSERT_EQ(SCA_CalcAbsTime(&d, &t, &back), 1);
    EXPECT_EQ(back, abs);
}

// One row: fn applied to at must give exactly expected.
struct Boundary {
    const char* what;
    SCA_UINT64 (*fn)(SCA_UINT64);
    SCA_UINT64 at;
    SCA_UINT64 expected;
};

// A default argument is not part of a function pointer's type, so fn cannot point to
// SCA_GetWeekStart itself. Leaving out the second argument also checks that weeks start on Monday
// by default.
SCA_UINT64 WeekStartMonday(SCA_UINT64 t)
{
    return SCA_GetWeekStart(t);
}
SCA_UINT64 WeekStartSunday(SCA_UINT64 t)
{
    return SCA_GetWeekStart(t, SCA_SUNDAY);
}

TEST_F(ZoneTest, DayWeekMonthYearStartsAreLocalMidnights)
{
    UseZone(kBerlin);
    // 2024-05-15 is a Wednesday; 13:00 CEST.
    const SCA_UINT64 wed = Utc(2024, 5, 15, 11);
    // Local midnight is 22:00 UTC of the day before in summer and 23:00 in winter. The offset must
    // be that of the resulting day, not of the input: the year start for a day in May is 23:00
    // UTC.
    const Boundary cases[] = {
        {"day", SCA_GetDayStart, wed, Utc(2024, 5, 14, 22)},
        {"week from Monday", WeekStartMonday, wed, Utc(2024, 5, 12, 22)},
        {"week from Sunday", WeekStartSunday, wed, Utc(2024, 5, 11, 22)},
        {"month", SCA_GetMonthStart, wed, Utc(2024, 4, 30, 22)},
        {"year (winter time)", SCA_GetYearStart, wed, Utc(2023, 12, 31, 23)},
        {"day at its own midnight", SCA_GetDayStart, Utc(2024, 5, 14, 22), Utc(2024, 5, 14, 22)},
        {"day one unit before midnight", SCA_GetDayStart, Utc(2024, 5, 14, 22) - 1, Utc(2024, 5, 13, 22)},
        // 2025-01-01 is a Wednesday: its week began in the old year.
        {"week across the new year", WeekStartMonday, Utc(2025, 1, 1, 12), Utc(2024, 12, 29, 23)},
        // A Sunday belongs to the week that began six days earlier.
        {"Sunday in a Monday week", WeekStartMonday, Utc(2024, 5, 19, 10), Utc(2024, 5, 12, 22)},
        {"Sunday in a Sunday week", WeekStartSunday, Utc(2024, 5, 19, 10), Utc(2024, 5, 18, 22)},
        // The week of 2024-04-03 began in winter time, Sunday 31 March.
        {"week across the spring change", WeekStartSunday, Utc(2024, 4, 3, 10), Utc(2024, 3, 30, 23)},
        {"week after the spring change", WeekStartMonday, Utc(2024, 4, 3, 10), Utc(2024, 3, 31, 22)},
        {"leap day", SCA_GetDayStart, Utc(2024, 2, 29, 15), Utc(2024, 2, 28, 23)},
        {"month of a leap day", SCA_GetMonthStart, Utc(2024, 2, 29, 15), Utc(2024, 1, 31, 23)},
    };
    for (const Boundary& c : cases)
        EXPECT_EQ(LocalText(c.fn(c.at)), LocalText(c.expected)) << c.what;
    // The texts above make a failure readable; comparing the counts also catches differences below
    // a second.
    for (const Boundary& c : cases)
        EXPECT_EQ(c.fn(c.at), c.expected) << c.what;
}

TEST_F(ZoneTest, DaysAroundChangesAreNotTwentyFourHours)
{
    UseZone(kBerlin);
    const SCA_UINT64 hour = 3600 * SCA_TIME_UNITS_PER_SECOND;
    const SCA_UINT64 spring = SCA_GetDayStart(Utc(2024, 3, 31, 12));
    const SCA_UINT64 springNext = SCA_GetDayStart(Utc(2024, 4, 1, 12));
    // From 23:00 UTC on 30 March to 22:00 UTC on 31 March is 23 hours, so adding 24 hours to a
    // day's start does not always give the next one.
    EXPECT_EQ(springNext - spring, 23 * hour);
    const SCA_UINT64 autumn = SCA_GetDayStart(Utc(2024, 10, 27, 12));
    const SCA_UINT64 autumnNext = SCA_GetDayStart(Utc(2024, 10, 28, 12));
    EXPECT_EQ(autumnNext - autumn, 25 * hour);
}

// Date layouts; layout 3 with "/" is the form the XML report writes by hand
// as "%.4d/%.2d/%.2d".
TEST(SCA_TimeFormat, DateLayouts)
{
    const tagSCA_DATE leap{2000, 2, 3, 29};
    struct Case {
        SCA_ULONG layout;
        const char* delimiter;
        const char* expected;
    } cases[] = {
        {0, "-", "29-02-2000"}, {1, "/", "02/29/2000"}, {2, ".", "29.02.00"},     {3, "/", "2000/02/29"},
        {3, "-", "2000-02-29"}, {3, "", "20000229"},    {3, nullptr, "20000229"}, {99, "-", "2000-02-29"},
    };
    // Layout 99 is unknown and comes out like layout 3, and a null delimiter gives the same text
    // as an empty one.
    for (const Case& c : cases) {
        char buf[64];
        EXPECT_EQ(SCA_FormatDateString(&leap, c.layout, c.delimiter, buf, sizeof buf), 1);
        EXPECT_STREQ(buf, c.expected) << "layout " << c.layout;
    }
    // A year before 1601 has no absolute time, yet its date can be formatted, with the year padded
    // to four digits.
    const tagSCA_DATE early{987, 1, 1, 5};
    char buf[64];
    SCA_FormatDateString(&early, 3, "-", buf, sizeof buf);
    EXPECT_STREQ(buf, "0987-01-05");
}

TEST_F(ZoneTest, AbsoluteTimeTextsMatchTheHandWrittenForm)
{
    UseZone(kNewYork);
    const SCA_UINT64 abs = Utc(2024, 7, 4, 3, 5, 9, 250);
    tagSCA_DATE d{};
    tagSCA_TIME t{};
    ASSERT_EQ(SCA_ConvertAbsTime(abs, &d, &t), 1);
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.4d/%.2d/%.2d %.2d:%.2d:%.2d", d.Year, d.Month, d.Day, t.Hour, t.Minute,
                  t.Second);
    char buf[260];
    ASSERT_EQ(SCA_FormatAbsTimeEx(abs, 3, "/", buf, sizeof buf), 1);
    EXPECT_STREQ(buf, expected);
    // The form above is built from the same d and t, so a wrong conversion could go unseen without
    // this literal: 03:05:09 UTC on 4 July is 23:05:09 on 3 July at UTC-4.
    EXPECT_STREQ(buf, "2024/07/03 23:05:09");
    ASSERT_EQ(SCA_FormatAbsTime(abs, buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "2024-07-03 23:05:09");
    char time[64];
    SCA_FormatTimeString(&t, time, sizeof time);
    EXPECT_STREQ(time, "23:05:09");
    SCA_FormatTimeStringEx(&t, "", time, sizeof time);
    EXPECT_STREQ(time, "230509");
}

TEST(SCA_TimeFormat, CurrentTextsHaveTheirShape)
{
    struct Case {
        const char* what;
        std::string text;
        const char* pattern;
    };
    char a[260], b[260], c[260], d[260], e[260], f[64];
    SCA_GetDateTimeStringEx(a, sizeof a, "-", ":");
    SCA_GetDateTimeStringEx(b, sizeof b, "-", ""); // used in file names
    SCA_GetDateStringEx(c, sizeof c, "-");
    SCA_GetTimeString(d, sizeof d);
    SCA_GetTimeStringEx(e, sizeof e, "");
    SCA_GetDateString(f, sizeof f);
    const Case cases[] = {
        {"date-time", a, R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})"},
        {"date-time for file names", b, R"(\d{4}-\d{2}-\d{2} \d{6})"},
        {"date", c, R"(\d{4}-\d{2}-\d{2})"},
        {"time", d, R"(\d{2}:\d{2}:\d{2})"},
        {"time without delimiter", e, R"(\d{6})"},
        {"default date", f, R"(\d{4}-\d{2}-\d{2})"},
    };
    // regex_match must cover the whole text, so extra characters at either end fail too.
    for (const Case& x : cases)
        EXPECT_TRUE(std::regex_match(x.text, std::regex(x.pattern))) << x.what << ": " << x.text;

    // Room for ten characters and the terminator, just the date part of the 19-character text. The
    // call answers 0 but still leaves a terminated text.
    char small[11];
    EXPECT_EQ(SCA_GetDateTimeStringEx(small, sizeof small, "-", ":"), 0) << "cut to the buffer";
    EXPECT_TRUE(std::regex_match(std::string(small), std::regex(R"(\d{4}-\d{2}-\d{2})")));
}

TEST(SCA_TimeFormat, Durations)
{
    struct Case {
        SCA_UINT64 ms;
        const char* expected;
    } cases[] = {
        {0, "00:00:00.000"},       {1, "00:00:00.001"},        {999, "00:00:00.999"},        {61001, "00:01:01.001"},
        {3600000, "01:00:00.000"}, {86399999, "23:59:59.999"}, {360000000, "100:00:00.000"},
    };
    // Hours do not roll over into days: 360000000 ms is 100 hours.
    for (const Case& c : cases) {
        char buf[260];
        EXPECT_EQ(SCA_FormatTime(c.ms, buf, sizeof buf), 1);
        EXPECT_STREQ(buf, c.expected);
    }
    // A search's time is its stop minus start time in milliseconds.
    char buf[260];
    // Dividing by 10000 turns 100-nanosecond units into milliseconds: 120000 + 3000 + 400 =
    // 123400.
    SCA_FormatTime(Utc(2024, 1, 1, 10, 2, 3, 400) / 10000 - Utc(2024, 1, 1, 10) / 10000, buf, sizeof buf);
    EXPECT_STREQ(buf, "00:02:03.400");
}

TEST(SCA_TimeFormat, WeekDayNamesAreGivenDayOfWeekMinusOne)
{
    const char* full[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    const char* brief[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    for (SCA_ULONG i = 0; i < 7; ++i) {
        char buf[260];
        EXPECT_EQ(SCA_GetWeekDayName(i, buf, sizeof buf), 1);
        EXPECT_STREQ(buf, full[i]);
        EXPECT_EQ(SCA_GetWeekDayNameS(i, buf, sizeof buf), 1);
        EXPECT_STREQ(buf, brief[i]);
    }
    // Filled beforehand so that the empty text after the refused index 7 is known to come from the
    // call.
    char buf[260] = "x";
    EXPECT_EQ(SCA_GetWeekDayName(7, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");

    tagSCA_DATE epoch{};
    ASSERT_EQ(SCA_ConvertAbsTimeUtc(SCA_TIME_UNIX_EPOCH, &epoch, nullptr), 1);
    // DayOfWeek counts from 1 and the name index from 0: the epoch's 5 becomes 4, Thursday.
    SCA_GetWeekDayName(epoch.DayOfWeek - 1, buf, sizeof buf);
    EXPECT_STREQ(buf, "Thursday");
}

} // namespace
