// Next starts of a periodic job across daylight-saving changes: days and
// weeks keep their wall-clock time, a start the clock skips runs once at the
// first time after the gap, one the clock shows twice runs once; minutes and
// hours stay lengths of time. Each case runs in its own time zone (TZ) from a
// fixed "now"; every later step is the job being run when it fell due (or,
// where a step names its own "now", when the server next looked).
#include "SCA_PeriodicJob.h"
#include "TestCaseName.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <ostream>
#include <string>
#include <vector>

namespace {

// "YYYY-MM-DD HH:MM" in UTC as seconds since 1970.
SCA_INT64 Utc(const char* text)
{
    struct tm tmv = {};
    if (!strptime(text, "%Y-%m-%d %H:%M", &tmv))
        return -1;
    return timegm(&tmv);
}

std::string UtcText(SCA_INT64 t)
{
    std::time_t tt = static_cast<std::time_t>(t);
    struct tm tmv;
    gmtime_r(&tt, &tmv);
    char text[32];
    std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M", &tmv);
    return text;
}

struct Step {
    const char* now; // UTC; empty: the start before (the job ran when due)
    const char* expected; // next start, UTC
};

struct ClockCase {
    const char* name;
    const char* zone;
    SCA_ULONG units;
    SCA_ULONG value;
    SCA_ULONG dayOfWeek;
    const char* timeOfDay;
    std::vector<Step> steps;
};

void PrintTo(const ClockCase& c, std::ostream* os)
{
    *os << c.name << " (" << c.zone << ")";
}

class PeriodicJobClock : public testing::TestWithParam<ClockCase> {
protected:
    void SetUp() override
    {
        ASSERT_EQ(access(("/usr/share/zoneinfo/" + std::string(GetParam().zone)).c_str(), R_OK), 0)
            << "time zone data missing";
        const char* old = std::getenv("TZ");
        m_hadTz = old != nullptr;
        if (old)
            m_oldTz = old;
        setenv("TZ", GetParam().zone, 1);
        tzset();
    }
    void TearDown() override
    {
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

TEST_P(PeriodicJobClock, NextStartsKeepTheirTime)
{
    const ClockCase& c = GetParam();
    SCA_PeriodicJob job("J");
    job.SetEnabled(1);
    job.SetTimeUnits(c.units);
    job.SetTimeValue(c.value);
    job.SetDayOfWeek(c.dayOfWeek);
    job.SetTimeOfDay(c.timeOfDay);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const Step& s = c.steps[i];
        SCA_INT64 now = s.now[0] ? Utc(s.now) : job.GetNextStart();
        ASSERT_EQ(job.Reset(now), 1) << "step " << i;
        EXPECT_EQ(UtcText(job.GetNextStart()), s.expected) << "step " << i;
    }
}

// Europe/Berlin: 2026-03-29 02:00 CET becomes 03:00 CEST (01:00 UTC);
// 2026-10-25 03:00 CEST becomes 02:00 CET (01:00 UTC).
// America/New_York: 2026-03-08 02:00 EST becomes 03:00 EDT (07:00 UTC);
// 2026-11-01 02:00 EDT becomes 01:00 EST (06:00 UTC).
// Laid out by hand: a case per schedule, each start beside its comment.
// clang-format off
const ClockCase kClockCases[] = {
    {"daily 02:00 across the autumn change", "Europe/Berlin", SCA_JOB_UNITS_DAYS, 1, 1, "02:00",
     {{"2026-10-23 10:00", "2026-10-24 00:00"},    // 02:00 CEST
      {"", "2026-10-25 00:00"},                    // 02:00 CEST, the first of the two
      {"", "2026-10-26 01:00"},                    // 02:00 CET
      {"", "2026-10-27 01:00"}}},
    {"daily 04:00 across the autumn change", "Europe/Berlin", SCA_JOB_UNITS_DAYS, 1, 1, "04:00",
     {{"2026-10-23 10:00", "2026-10-24 02:00"}, {"", "2026-10-25 03:00"}, {"", "2026-10-26 03:00"}}},
    {"daily 02:00 across the spring change", "Europe/Berlin", SCA_JOB_UNITS_DAYS, 1, 1, "02:00",
     {{"2026-03-27 11:00", "2026-03-28 01:00"},    // 02:00 CET
      {"", "2026-03-29 01:00"},                    // skipped: 03:00 CEST, the end of the gap
      {"", "2026-03-30 00:00"},                    // 02:00 CEST
      {"", "2026-03-31 00:00"}}},
    {"02:30 on the spring day runs once after the gap", "Europe/Berlin", SCA_JOB_UNITS_DAYS, 1, 1, "02:30",
     {{"2026-03-28 11:00", "2026-03-29 01:00"},    // 03:00 CEST, not 03:30
      {"", "2026-03-30 00:30"}}},
    {"02:30 on the autumn day runs once", "Europe/Berlin", SCA_JOB_UNITS_DAYS, 1, 1, "02:30",
     {{"2026-10-24 10:00", "2026-10-25 00:30"},    // 02:30 CEST
      {"", "2026-10-26 01:30"},                    // not 02:30 CET the same night
      {"", "2026-10-27 01:30"}}},
    {"a run late in the repeated hour still waits a day", "Europe/Berlin", SCA_JOB_UNITS_DAYS, 1, 1, "02:30",
     {{"2026-10-24 10:00", "2026-10-25 00:30"}, {"2026-10-25 01:15", "2026-10-26 01:30"}}},
    {"daily after a long stop keeps its wall-clock time", "Europe/Berlin", SCA_JOB_UNITS_DAYS, 1, 1, "02:00",
     {{"2026-03-19 11:00", "2026-03-20 01:00"}, {"2026-04-02 10:00", "2026-04-03 00:00"}}},
    {"every two days across the autumn change", "America/New_York", SCA_JOB_UNITS_DAYS, 2, 1, "06:00",
     {{"2026-10-30 16:00", "2026-10-31 10:00"}, {"", "2026-11-02 11:00"}, {"", "2026-11-04 11:00"}}},
    {"daily 02:30 on the New York spring day", "America/New_York", SCA_JOB_UNITS_DAYS, 1, 1, "02:30",
     {{"2026-03-07 17:00", "2026-03-08 07:00"}, {"", "2026-03-09 06:30"}}},
    {"weekly Sunday 09:00 across the autumn change", "America/New_York", SCA_JOB_UNITS_WEEKS, 1, 1, "09:00",
     {{"2026-10-22 16:00", "2026-10-25 13:00"},    // 09:00 EDT
      {"", "2026-11-01 14:00"},                    // 09:00 EST
      {"", "2026-11-08 14:00"}}},
    {"weekly Sunday 02:30 across the spring change", "Europe/Berlin", SCA_JOB_UNITS_WEEKS, 1, 1, "02:30",
     {{"2026-03-25 11:00", "2026-03-29 01:00"}, {"", "2026-04-05 00:30"}}},
    {"hours stay lengths of time", "Europe/Berlin", SCA_JOB_UNITS_HOURS, 1, 1, "",
     {{"2026-10-25 00:30", "2026-10-25 01:30"}, {"", "2026-10-25 02:30"}, {"2026-10-25 04:10", "2026-10-25 04:30"}}},
    {"minutes stay lengths of time", "Europe/Berlin", SCA_JOB_UNITS_MINUTES, 30, 1, "",
     {{"2026-03-29 00:45", "2026-03-29 01:15"}, {"", "2026-03-29 01:45"}}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Zones, PeriodicJobClock, testing::ValuesIn(kClockCases),
                         [](const testing::TestParamInfo<ClockCase>& info) {
                             return pelmr_test::CaseName(info.param.name);
                         });

} // namespace
