// Date, time and duration texts.
//
// Buffers take size bytes, terminating zero included; a text that does not fit
// is cut on a character boundary and the result is 0, otherwise 1. A null
// delimiter means an empty one. Digits are fixed-width: a year has four
// digits, every other part two (milliseconds three).
//
// Date layout codes (SCA_FormatDateString, SCA_FormatAbsTimeEx), d being the
// delimiter:
//   0  DD d MM d YYYY
//   1  MM d DD d YYYY
//   2  DD d MM d YY
//   3  YYYY d MM d DD   (sorts as text; what databases accept as a date)
//   any other code is taken as 3.
// Times of day are HH:MM:SS (24-hour clock).
#pragma once

#include "SCA_Time.h"

// A date in a layout, and a time of day with ':' or another delimiter.
int SCA_FormatDateString(const tagSCA_DATE* date, SCA_ULONG layout, const char* delimiter, char* buffer,
                         SCA_ULONG size);
int SCA_FormatTimeString(const tagSCA_TIME* time, char* buffer, SCA_ULONG size);
int SCA_FormatTimeStringEx(const tagSCA_TIME* time, const char* delimiter, char* buffer, SCA_ULONG size);

// Today and now in local time: "YYYY-MM-DD", "YYYY<d>MM<d>DD", "HH:MM:SS",
// "HH<d>MM<d>SS", and "YYYY<dd>MM<dd>DD HH<td>MM<td>SS".
int SCA_GetDateString(char* buffer, SCA_ULONG size);
int SCA_GetDateStringEx(char* buffer, SCA_ULONG size, const char* delimiter);
int SCA_GetTimeString(char* buffer, SCA_ULONG size);
int SCA_GetTimeStringEx(char* buffer, SCA_ULONG size, const char* delimiter);
int SCA_GetDateTimeStringEx(char* buffer, SCA_ULONG size, const char* dateDelimiter, const char* timeDelimiter);

// An absolute time as local "YYYY-MM-DD HH:MM:SS", or in a date layout with a
// date delimiter followed by a blank and HH:MM:SS. A time the calendar cannot
// hold gives an empty text and 0.
int SCA_FormatAbsTime(SCA_UINT64 absTime, char* buffer, SCA_ULONG size);
int SCA_FormatAbsTimeEx(SCA_UINT64 absTime, SCA_ULONG layout, const char* delimiter, char* buffer, SCA_ULONG size);

// A duration in milliseconds as "HH:MM:SS.mmm"; hours go past 99 as needed.
int SCA_FormatTime(SCA_UINT64 milliseconds, char* buffer, SCA_ULONG size);

// Week-day names for day 0 (Sunday) to 6 (Saturday), that is DayOfWeek - 1:
// "Sunday" ... "Saturday" and "Sun" ... "Sat". Another day gives "" and 0.
int SCA_GetWeekDayName(SCA_ULONG day, char* buffer, SCA_ULONG size);
int SCA_GetWeekDayNameS(SCA_ULONG day, char* buffer, SCA_ULONG size);
