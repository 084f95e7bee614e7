/*
 * Turns dates, times of day and durations into fixed-width text in the caller's buffer. The public
 * functions get their fields from the caller or from the SCA_Time conversions, DateText and
 * TimeText build the whole text as a string, and Put copies it out and passes on the result of
 * that copy. When there is nothing to format, Fail leaves an empty text and returns 0, so a caller
 * who ignores the result does not see old buffer contents.
 */
#include "SCA_TimeFormat.h"

#include "SCA_Text.h"

#include <cstdio>
#include <string>

namespace {

// The width is a minimum, not a limit: 7 with width 2 gives "07", while 123 stays "123". The
// longest 64-bit value has 20 digits, so the array has room.
std::string Num(unsigned long long value, int width)
{
    char digits[32];
    std::snprintf(digits, sizeof digits, "%0*llu", width, value);
    return digits;
}

// Prints the fields as they are, without checking that the date exists.
std::string DateText(const tagSCA_DATE& d, SCA_ULONG layout, const char* delimiter)
{
    const std::string sep = delimiter ? delimiter : "";
    const std::string yyyy = Num(d.Year, 4);
    const std::string mm = Num(d.Month, 2);
    const std::string dd = Num(d.Day, 2);
    switch (layout) {
    case 0: return dd + sep + mm + sep + yyyy;
    case 1: return mm + sep + dd + sep + yyyy;
    // Only the last two digits of the year are kept, with the zero: 2005 gives "05".
    case 2: return dd + sep + mm + sep + Num(d.Year % 100, 2);
    default: return yyyy + sep + mm + sep + dd;
    }
}

std::string TimeText(const tagSCA_TIME& t, const char* delimiter)
{
    const std::string sep = delimiter ? delimiter : "";
    return Num(t.Hour, 2) + sep + Num(t.Minute, 2) + sep + Num(t.Second, 2);
}

int Put(const std::string& text, char* buffer, SCA_ULONG size)
{
    return SCA_StrnCpy(buffer, text.c_str(), size);
}

// Accepts a null buffer or a size of 0, in which case nothing is written.
int Fail(char* buffer, SCA_ULONG size)
{
    if (buffer && size)
        buffer[0] = '\0';
    return 0;
}

// Starts at index 0 for Sunday, one less than DayOfWeek.
const char* const kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

} // namespace

int SCA_FormatDateString(const tagSCA_DATE* date, SCA_ULONG layout, const char* delimiter, char* buffer, SCA_ULONG size)
{
    if (!date)
        return Fail(buffer, size);
    return Put(DateText(*date, layout, delimiter), buffer, size);
}

int SCA_FormatTimeString(const tagSCA_TIME* time, char* buffer, SCA_ULONG size)
{
    return SCA_FormatTimeStringEx(time, ":", buffer, size);
}

int SCA_FormatTimeStringEx(const tagSCA_TIME* time, const char* delimiter, char* buffer, SCA_ULONG size)
{
    if (!time)
        return Fail(buffer, size);
    return Put(TimeText(*time, delimiter), buffer, size);
}

int SCA_GetDateString(char* buffer, SCA_ULONG size)
{
    return SCA_GetDateStringEx(buffer, size, "-");
}

int SCA_GetDateStringEx(char* buffer, SCA_ULONG size, const char* delimiter)
{
    tagSCA_DATE d;
    if (!SCA_GetCurrentDate(&d))
        return Fail(buffer, size);
    return Put(DateText(d, 3, delimiter), buffer, size);
}

int SCA_GetTimeString(char* buffer, SCA_ULONG size)
{
    return SCA_GetTimeStringEx(buffer, size, ":");
}

int SCA_GetTimeStringEx(char* buffer, SCA_ULONG size, const char* delimiter)
{
    tagSCA_TIME t;
    if (!SCA_GetCurrentTime(&t))
        return Fail(buffer, size);
    return Put(TimeText(t, delimiter), buffer, size);
}

int SCA_GetDateTimeStringEx(char* buffer, SCA_ULONG size, const char* dateDelimiter, const char* timeDelimiter)
{
    tagSCA_DATE d;
    tagSCA_TIME t;
    // Date and time come from a single clock reading; two readings around midnight could pair the
    // old date with the new time.
    if (!SCA_ConvertAbsTime(SCA_GetAbsTime(), &d, &t))
        return Fail(buffer, size);
    return Put(DateText(d, 3, dateDelimiter) + " " + TimeText(t, timeDelimiter), buffer, size);
}

int SCA_FormatAbsTime(SCA_UINT64 absTime, char* buffer, SCA_ULONG size)
{
    return SCA_FormatAbsTimeEx(absTime, 3, "-", buffer, size);
}

int SCA_FormatAbsTimeEx(SCA_UINT64 absTime, SCA_ULONG layout, const char* delimiter, char* buffer, SCA_ULONG size)
{
    tagSCA_DATE d;
    tagSCA_TIME t;
    if (!SCA_ConvertAbsTime(absTime, &d, &t))
        return Fail(buffer, size);
    return Put(DateText(d, layout, delimiter) + " " + TimeText(t, ":"), buffer, size);
}

int SCA_FormatTime(SCA_UINT64 milliseconds, char* buffer, SCA_ULONG size)
{
    // For 3723004 ms this is 3723 seconds, giving 3723 / 3600 = 1, 3723 / 60 % 60 = 2 and 3723 %
    // 60 = 3, with 4 ms left: "01:02:03.004". Hours have no modulo, so they do not wrap at a day.
    const SCA_UINT64 seconds = milliseconds / 1000;
    return Put(Num(seconds / 3600, 2) + ":" + Num(seconds / 60 % 60, 2) + ":" + Num(seconds % 60, 2) + "." +
                   Num(milliseconds % 1000, 3),
               buffer, size);
}

int SCA_GetWeekDayName(SCA_ULONG day, char* buffer, SCA_ULONG size)
{
    // The day is unsigned, so this one test covers the whole range of the table.
    if (day > 6)
        return Fail(buffer, size);
    return Put(kDayNames[day], buffer, size);
}

int SCA_GetWeekDayNameS(SCA_ULONG day, char* buffer, SCA_ULONG size)
{
    if (day > 6)
        return Fail(buffer, size);
    // Takes the first three letters; every name in the table is longer than that.
    return Put(std::string(kDayNames[day], 3), buffer, size);
}
