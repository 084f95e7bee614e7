// Absolute times and their calendar parts.
//
// An absolute time is a 64-bit count of 100-nanosecond units since
// 1601-01-01 00:00:00 UTC. tagSCA_DATE and tagSCA_TIME hold its calendar parts
// (8 bytes each, so records that embed them keep their layout). Conversions
// without "Utc" in their name work in the local time zone of the process (TZ),
// with daylight saving time applied as the zone has it at that moment.
//
// Functions returning int give 1 on success and 0 on failure (a null pointer
// where one is required, a time the calendar cannot hold, or a date that does
// not exist such as February 30).
#pragma once

#include "SCA_Types.h"

// Calendar date. DayOfWeek counts from 1 Sunday to 7 Saturday.
struct tagSCA_DATE {
    SCA_USHORT Year; // e.g. 2024
    SCA_USHORT Month; // 1 to 12
    SCA_USHORT DayOfWeek; // 1 Sunday ... 7 Saturday
    SCA_USHORT Day; // 1 to 31
};

// Time of day.
struct tagSCA_TIME {
    SCA_USHORT Hour; // 0 to 23
    SCA_USHORT Minute; // 0 to 59
    SCA_USHORT Second; // 0 to 59
    SCA_USHORT Milliseconds; // 0 to 999
};

static_assert(sizeof(tagSCA_DATE) == 8 && sizeof(tagSCA_TIME) == 8);

// Units of the absolute time.
constexpr SCA_UINT64 SCA_TIME_UNITS_PER_MS = 10000ull;
constexpr SCA_UINT64 SCA_TIME_UNITS_PER_SECOND = 10000000ull;
constexpr SCA_UINT64 SCA_TIME_UNITS_PER_DAY = 864000000000ull;
// 1970-01-01 00:00:00 UTC as an absolute time.
constexpr SCA_UINT64 SCA_TIME_UNIX_EPOCH = 116444736000000000ull;

// Week days as DayOfWeek counts them.
constexpr SCA_USHORT SCA_SUNDAY = 1;
constexpr SCA_USHORT SCA_MONDAY = 2;

// The current time.
SCA_UINT64 SCA_GetAbsTime();

// Today's date and the current time of day, in local time. Returns 1.
int SCA_GetCurrentDate(tagSCA_DATE* date);
int SCA_GetCurrentTime(tagSCA_TIME* time);

// Splits an absolute time into local (or UTC) date and time; either out
// pointer may be null.
int SCA_ConvertAbsTime(SCA_UINT64 absTime, tagSCA_DATE* date, tagSCA_TIME* time);
int SCA_ConvertAbsTimeUtc(SCA_UINT64 absTime, tagSCA_DATE* date, tagSCA_TIME* time);

// Builds the absolute time of a local (or UTC) date and time; a null time
// means midnight. DayOfWeek is not read. A local time that falls twice (the
// hour repeated when daylight saving time ends) gives the first of the two; one
// that does not exist (the hour skipped when it begins) is moved forward by the
// length of the gap.
int SCA_CalcAbsTime(const tagSCA_DATE* date, const tagSCA_TIME* time, SCA_UINT64* absTime);
int SCA_CalcAbsTimeUtc(const tagSCA_DATE* date, const tagSCA_TIME* time, SCA_UINT64* absTime);

// The same from separate local fields; parts of a second are 0.
int SCA_CalcAbsTimeEx(SCA_ULONG year, SCA_ULONG month, SCA_ULONG day, SCA_ULONG hour, SCA_ULONG minute,
                      SCA_ULONG second, SCA_UINT64* absTime);

// Local midnight that begins the day of absTime.
SCA_UINT64 SCA_GetDayStart(SCA_UINT64 absTime);
// Local midnight that begins the week of absTime; firstDay is the DayOfWeek
// a week begins with (SCA_MONDAY by default, SCA_SUNDAY for the other usage).
SCA_UINT64 SCA_GetWeekStart(SCA_UINT64 absTime, SCA_USHORT firstDay = SCA_MONDAY);
// Local midnight of the first day of the month / year of absTime.
SCA_UINT64 SCA_GetMonthStart(SCA_UINT64 absTime);
SCA_UINT64 SCA_GetYearStart(SCA_UINT64 absTime);
