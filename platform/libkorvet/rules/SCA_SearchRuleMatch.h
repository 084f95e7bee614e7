// Comparison helpers of the rule classes: text without regard to ASCII case,
// numbers against one or two bounds, wildcards, and local-time calendar
// bounds on absolute times (100 ns since 1601 UTC). Internal to libkorvet.
#pragma once

#include "SCA_Types.h"

#include <cstddef>

namespace sca_rule {

// Case-insensitive (ASCII) comparisons; UTF-8 bytes compare as they are.
int CompareCi(const char* a, const char* b);
int EqualsCi(const char* a, const char* b);
int BeginsCi(const char* text, const char* prefix);
int EndsCi(const char* text, const char* suffix);
int ContainsCi(const char* text, const char* part);

// fnmatch semantics without flags ('*', '?' for one character, '[...]'
// with ranges and '!' or '^', '\\' escapes), ASCII case ignored; '*' also
// crosses '/'.
int WildcardMatch(const char* pattern, const char* text);

// Operators 0 to 7 on a number: 1 match, 0 no match, -1 not a number
// operator. For In Range the bounds may come in either order.
int CompareNumber(SCA_ULONG op, SCA_UINT64 value, SCA_UINT64 first, SCA_UINT64 second);

// Absolute time <-> seconds since 1970 UTC.
SCA_INT64 AbsToUnix(SCA_UINT64 abs);
SCA_UINT64 UnixToAbs(SCA_INT64 seconds);
// The current absolute time.
SCA_UINT64 Now();

// Start of a local calendar day (month and day may run over; mktime
// normalises them), as an absolute time.
SCA_UINT64 LocalDayStart(int year, int month, int day);
// Today's local date.
void LocalToday(int* year, int* month, int* day, int* weekDay);

// [start, end) of the local calendar period of operators 14 to 17 that
// holds now; operator 18 gives [now, max). 0 for other operators.
int CalendarPeriod(SCA_ULONG op, SCA_UINT64* start, SCA_UINT64* end);

// Seconds since local midnight of an absolute time; -1 for time 0.
long LocalSecondOfDay(SCA_UINT64 abs);

// Parses "YYYY/MM/DD" (also '-' or '.' separators); month 0 stands for
// the whole year and day 0 for the whole month. 1 on success.
int ParseDate(const char* text, int* year, int* month, int* day);
// Parses "HH:MM:SS" or "HH:MM" into seconds of the day. 1 on success.
int ParseTimeOfDay(const char* text, long* seconds);

} // namespace sca_rule

class SCA_FileTask;
class SCA_Event;

namespace sca_rule {

// The time of the task that a time, date or hour rule type looks at.
SCA_UINT64 TaskTime(SCA_ULONG ruleType, const SCA_FileTask* task);
// The match of the time and date rules: operators "empty" and "not empty"
// test for a time at all; any other takes a set time inside [from, to)
// (outside with negate).
int MatchTimeWindow(SCA_ULONG ruleType, SCA_ULONG op, const SCA_FileTask* task, SCA_UINT64 from, SCA_UINT64 to,
                    int negate);

// Content reads of the binary pattern and text string rules. Only regular
// files are opened (never through a symbolic link). Results: 1 found, 0 not
// found, -1 the file could not be read (errno in *error) or the stop event
// was set.
//
// Whether the bytes occur anywhere in the file; the file is read once in
// 64 KiB blocks, and a match across two blocks is found. With caseless set
// the pattern must be in upper case and ASCII case is ignored.
int FileContains(const char* path, const unsigned char* pattern, std::size_t len, int caseless, SCA_Event* stopEvent,
                 SCA_ULONG* error);
// Whether the bytes stand at the offset (fromEnd: that many bytes before
// the end of the file).
int FileHasAt(const char* path, const unsigned char* pattern, std::size_t len, SCA_UINT64 offset, int fromEnd,
              int caseless, SCA_ULONG* error);

} // namespace sca_rule
