/*
 * Converts between counts of 100-nanosecond units and calendar fields, in local time or UTC. Every
 * conversion goes through whole seconds since 1970 plus the units left over: ToUnix and FromUnix
 * move between the two epochs, the C library supplies the local calendar, and the day-number
 * arithmetic here supplies the UTC one. The day, week, month and year starts split a time into its
 * local date, change that date and build the absolute time of its midnight, giving back their
 * input when a step fails. The code keeps no state of its own, but local results depend on the
 * time zone of the process.
 */
#include "SCA_Time.h"

#include <cerrno>
#include <ctime>
#include <limits>

namespace {

constexpr SCA_INT64 kUnitsPerSecond = static_cast<SCA_INT64>(SCA_TIME_UNITS_PER_SECOND);
constexpr SCA_INT64 kEpochUnits = static_cast<SCA_INT64>(SCA_TIME_UNIX_EPOCH);
// The calendar range an absolute time and a 16-bit year field can both hold;
// west of Greenwich the earliest absolute time falls on a local 1600-12-31.
constexpr int kMinYear = 1600;
// A signed 64-bit count of units runs out during 30828, so this is the last year that fits whole.
constexpr int kMaxYear = 30827;

// Days since 1970-01-01 of a proleptic Gregorian date.
SCA_INT64 DaysFromCivil(SCA_INT64 y, unsigned m, unsigned d)
{
    // The year is counted from March, so January and February belong to the year before and a leap
    // day comes last, where it shifts no other month.
    y -= m <= 2;
    const SCA_INT64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year, from 0: January 1 gives (153 * 10 + 2) / 5 + 1 - 1 = 306. The
    // -3 wraps as unsigned, but the sum wraps back to m - 3.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years always have 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
    // For 1970-01-01, era is 4, yoe 369 and doe 135080, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<SCA_INT64>(doe) - 719468;
}

// Inverse of DaysFromCivil, with the same March-based eras; the out pointers must not be null.
void CivilFromDays(SCA_INT64 z, SCA_INT64* y, unsigned* m, unsigned* d)
{
    z += 719468;
    // Division truncates towards zero, so a negative day is lowered first to land in the era
    // below; doe then stays within 0 to 146096.
    const SCA_INT64 era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days before dividing by 365. Day 0 has doe 135080: (135080 - 92 + 3 - 0)
    // / 365 = 369, which leads to doy 306, mp 10 and so January 1, 1970.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = static_cast<SCA_INT64>(yoe) + era * 400 + (*m <= 2);
}

bool IsLeap(SCA_INT64 y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month must be 1 to 12, as it indexes the table; ValidDate tests it before calling.
unsigned DaysInMonth(SCA_INT64 y, unsigned m)
{
    static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// The remainder of a negative day is negative, so 7 is added before the second modulo: day -1
// gives (-1 + 7 + 4) % 7 = 3, then 4, a Wednesday.
SCA_USHORT DayOfWeekFromDays(SCA_INT64 days)
{
    // 1970-01-01 was a Thursday (5 in the 1 = Sunday count).
    const SCA_INT64 w = ((days % 7) + 7 + 4) % 7;
    return static_cast<SCA_USHORT>(w + 1);
}

bool ValidDate(const tagSCA_DATE& d)
{
    return d.Year >= kMinYear && d.Year <= kMaxYear && d.Month >= 1 && d.Month <= 12 && d.Day >= 1 &&
           d.Day <= DaysInMonth(d.Year, d.Month);
}

bool ValidTime(const tagSCA_TIME& t)
{
    return t.Hour < 24 && t.Minute < 60 && t.Second < 60 && t.Milliseconds < 1000;
}

// Splits an absolute time into whole seconds since 1970 and the units left.
bool ToUnix(SCA_UINT64 absTime, SCA_INT64* seconds, SCA_INT64* units)
{
    if (absTime > static_cast<SCA_UINT64>(std::numeric_limits<SCA_INT64>::max()))
        return false;
    const SCA_INT64 rel = static_cast<SCA_INT64>(absTime) - kEpochUnits;
    SCA_INT64 s = rel / kUnitsPerSecond;
    SCA_INT64 r = rel % kUnitsPerSecond;
    // Rounds down rather than towards zero so that the units are never negative: one unit before
    // 1970 becomes second -1 with 9999999 units.
    if (r < 0) {
        r += kUnitsPerSecond;
        --s;
    }
    *seconds = s;
    *units = r;
    return true;
}

bool FromUnix(SCA_INT64 seconds, SCA_INT64 units, SCA_UINT64* absTime)
{
    // Exactly -11644473600, the second at which absolute time is 0. Anything earlier is refused,
    // since the difference is cast to an unsigned type.
    const SCA_INT64 minSeconds = -kEpochUnits / kUnitsPerSecond;
    if (seconds < minSeconds)
        return false;
    *absTime =
        static_cast<SCA_UINT64>(seconds - minSeconds) * SCA_TIME_UNITS_PER_SECOND + static_cast<SCA_UINT64>(units);
    return true;
}

void FillTime(tagSCA_TIME* time, int hour, int minute, int second, SCA_INT64 units)
{
    if (!time)
        return;
    time->Hour = static_cast<SCA_USHORT>(hour);
    time->Minute = static_cast<SCA_USHORT>(minute);
    time->Second = static_cast<SCA_USHORT>(second);
    // Cuts to whole milliseconds without rounding, so 9999999 units give 999 and never 1000.
    time->Milliseconds = static_cast<SCA_USHORT>(units / static_cast<SCA_INT64>(SCA_TIME_UNITS_PER_MS));
}

// Seconds since 1970 of a local wall-clock time; see SCA_CalcAbsTime for the
// choice made around daylight saving changes.
bool LocalToUnix(const tagSCA_DATE& d, int hour, int minute, int second, SCA_INT64* out)
{
    bool found = false;
    SCA_INT64 best = 0;
    SCA_INT64 candidates[2];
    int made = 0;
    // Reads the wall-clock time once as standard and once as daylight saving time. The tm is
    // rebuilt in each pass because mktime normalises the fields it is given.
    for (int isdst = 0; isdst <= 1; ++isdst) {
        std::tm tm{};
        tm.tm_year = d.Year - 1900;
        tm.tm_mon = d.Month - 1;
        tm.tm_mday = d.Day;
        tm.tm_hour = hour;
        tm.tm_min = minute;
        tm.tm_sec = second;
        tm.tm_isdst = isdst;
        errno = 0;
        const std::time_t t = std::mktime(&tm);
        // -1 is also the valid second before 1970, so only errno tells a failure apart.
        if (t == static_cast<std::time_t>(-1) && errno != 0)
            continue;
        std::tm back{};
        if (!localtime_r(&t, &back))
            continue;
        candidates[made++] = t;
        // A reading counts only if it converts back to the same fields; a wrong isdst makes mktime
        // shift the hour.
        if (back.tm_year == d.Year - 1900 && back.tm_mon == d.Month - 1 && back.tm_mday == d.Day &&
            back.tm_hour == hour && back.tm_min == minute && back.tm_sec == second) {
            // In a repeated hour both readings match, and the smaller one is the first occurrence.
            if (!found || t < best)
                best = t;
            found = true;
        }
    }
    if (!found) {
        // A skipped wall-clock time: the reading with the offset in force
        // before the change lies after the gap.
        if (made == 0)
            return false;
        // If clocks jump from 02:00 to 03:00, 02:30 read as standard time becomes 03:30 and read
        // as daylight time 01:30; the larger candidate is the one after the gap.
        best = candidates[0];
        for (int i = 1; i < made; ++i)
            if (candidates[i] > best)
                best = candidates[i];
    }
    *out = best;
    return true;
}

bool CalcLocal(const tagSCA_DATE& d, int hour, int minute, int second, int ms, SCA_UINT64* absTime)
{
    SCA_INT64 seconds;
    if (!LocalToUnix(d, hour, minute, second, &seconds))
        return false;
    return FromUnix(seconds, static_cast<SCA_INT64>(ms) * static_cast<SCA_INT64>(SCA_TIME_UNITS_PER_MS), absTime);
}

// Works on day numbers, so month ends, leap days and year changes need no special case.
tagSCA_DATE AddDays(const tagSCA_DATE& d, SCA_INT64 delta)
{
    SCA_INT64 y;
    unsigned m, day;
    const SCA_INT64 days = DaysFromCivil(d.Year, d.Month, d.Day) + delta;
    CivilFromDays(days, &y, &m, &day);
    tagSCA_DATE r{};
    r.Year = static_cast<SCA_USHORT>(y);
    r.Month = static_cast<SCA_USHORT>(m);
    r.Day = static_cast<SCA_USHORT>(day);
    r.DayOfWeek = DayOfWeekFromDays(days);
    return r;
}

// Gives the fallback when local midnight lies before the first absolute time, as can happen for a
// week that begins in 1600.
SCA_UINT64 MidnightOf(const tagSCA_DATE& d, SCA_UINT64 fallback)
{
    SCA_UINT64 abs;
    if (d.Year < kMinYear || !CalcLocal(d, 0, 0, 0, 0, &abs))
        return fallback;
    return abs;
}

} // namespace

SCA_UINT64 SCA_GetAbsTime()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    SCA_UINT64 abs = 0;
    FromUnix(ts.tv_sec, ts.tv_nsec / 100, &abs);
    return abs;
}

int SCA_GetCurrentDate(tagSCA_DATE* date)
{
    return SCA_ConvertAbsTime(SCA_GetAbsTime(), date, nullptr);
}

int SCA_GetCurrentTime(tagSCA_TIME* time)
{
    return SCA_ConvertAbsTime(SCA_GetAbsTime(), nullptr, time);
}

// The out fields are written only after the range check, so they stay unchanged on failure.
int SCA_ConvertAbsTime(SCA_UINT64 absTime, tagSCA_DATE* date, tagSCA_TIME* time)
{
    SCA_INT64 seconds, units;
    if (!ToUnix(absTime, &seconds, &units))
        return 0;
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    if (!localtime_r(&t, &tm))
        return 0;
    const int year = tm.tm_year + 1900;
    if (year < kMinYear || year > kMaxYear)
        return 0;
    if (date) {
        date->Year = static_cast<SCA_USHORT>(year);
        date->Month = static_cast<SCA_USHORT>(tm.tm_mon + 1);
        date->Day = static_cast<SCA_USHORT>(tm.tm_mday);
        date->DayOfWeek = static_cast<SCA_USHORT>(tm.tm_wday + 1);
    }
    FillTime(time, tm.tm_hour, tm.tm_min, tm.tm_sec, units);
    return 1;
}

int SCA_ConvertAbsTimeUtc(SCA_UINT64 absTime, tagSCA_DATE* date, tagSCA_TIME* time)
{
    SCA_INT64 seconds, units;
    if (!ToUnix(absTime, &seconds, &units))
        return 0;
    SCA_INT64 days = seconds / 86400;
    SCA_INT64 rest = seconds % 86400;
    // Borrows a day for times before 1970, so that the time of day lies within 0 to 86399 seconds.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    SCA_INT64 y;
    unsigned m, d;
    CivilFromDays(days, &y, &m, &d);
    if (y < kMinYear || y > kMaxYear)
        return 0;
    if (date) {
        date->Year = static_cast<SCA_USHORT>(y);
        date->Month = static_cast<SCA_USHORT>(m);
        date->Day = static_cast<SCA_USHORT>(d);
        date->DayOfWeek = DayOfWeekFromDays(days);
    }
    FillTime(time, static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60), units);
    return 1;
}

int SCA_CalcAbsTime(const tagSCA_DATE* date, const tagSCA_TIME* time, SCA_UINT64* absTime)
{
    const tagSCA_TIME midnight{};
    if (!date || !absTime)
        return 0;
    const tagSCA_TIME& t = time ? *time : midnight;
    if (!ValidDate(*date) || !ValidTime(t))
        return 0;
    return CalcLocal(*date, t.Hour, t.Minute, t.Second, t.Milliseconds, absTime) ? 1 : 0;
}

int SCA_CalcAbsTimeUtc(const tagSCA_DATE* date, const tagSCA_TIME* time, SCA_UINT64* absTime)
{
    const tagSCA_TIME midnight{};
    if (!date || !absTime)
        return 0;
    const tagSCA_TIME& t = time ? *time : midnight;
    if (!ValidDate(*date) || !ValidTime(t))
        return 0;
    const SCA_INT64 seconds =
        DaysFromCivil(date->Year, date->Month, date->Day) * 86400 + t.Hour * 3600 + t.Minute * 60 + t.Second;
    return FromUnix(seconds, static_cast<SCA_INT64>(t.Milliseconds) * static_cast<SCA_INT64>(SCA_TIME_UNITS_PER_MS),
                    absTime)
               ? 1
               : 0;
}

int SCA_CalcAbsTimeEx(SCA_ULONG year, SCA_ULONG month, SCA_ULONG day, SCA_ULONG hour, SCA_ULONG minute,
                      SCA_ULONG second, SCA_UINT64* absTime)
{
    // Tested before narrowing, because a month of 65537 would otherwise turn into 1 and pass as
    // January.
    if (year > 0xFFFF || month > 0xFFFF || day > 0xFFFF || hour > 0xFFFF || minute > 0xFFFF || second > 0xFFFF)
        return 0;
    const tagSCA_DATE d{static_cast<SCA_USHORT>(year), static_cast<SCA_USHORT>(month), 0, static_cast<SCA_USHORT>(day)};
    const tagSCA_TIME t{static_cast<SCA_USHORT>(hour), static_cast<SCA_USHORT>(minute), static_cast<SCA_USHORT>(second),
                        0};
    return SCA_CalcAbsTime(&d, &t, absTime);
}

SCA_UINT64 SCA_GetDayStart(SCA_UINT64 absTime)
{
    tagSCA_DATE d;
    if (!SCA_ConvertAbsTime(absTime, &d, nullptr))
        return absTime;
    return MidnightOf(d, absTime);
}

SCA_UINT64 SCA_GetWeekStart(SCA_UINT64 absTime, SCA_USHORT firstDay)
{
    tagSCA_DATE d;
    if (!SCA_ConvertAbsTime(absTime, &d, nullptr))
        return absTime;
    if (firstDay < 1 || firstDay > 7)
        firstDay = SCA_MONDAY;
    // Days since the week began, 0 to 6. With Monday (2) first, a Wednesday (4) gives 2 and a
    // Sunday (1) gives (1 - 2 + 7) % 7 = 6.
    const int back = (d.DayOfWeek - firstDay + 7) % 7;
    // Steps back by calendar days instead of multiples of 24 hours, so a clock change within the
    // week does not move the result off midnight.
    return MidnightOf(AddDays(d, -back), absTime);
}

SCA_UINT64 SCA_GetMonthStart(SCA_UINT64 absTime)
{
    tagSCA_DATE d;
    if (!SCA_ConvertAbsTime(absTime, &d, nullptr))
        return absTime;
    // DayOfWeek no longer matches the date after this, which is harmless because the way back to
    // an absolute time does not read it.
    d.Day = 1;
    return MidnightOf(d, absTime);
}

SCA_UINT64 SCA_GetYearStart(SCA_UINT64 absTime)
{
    tagSCA_DATE d;
    if (!SCA_ConvertAbsTime(absTime, &d, nullptr))
        return absTime;
    d.Month = 1;
    d.Day = 1;
    return MidnightOf(d, absTime);
}
