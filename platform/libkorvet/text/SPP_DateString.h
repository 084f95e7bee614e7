// Date and time texts of reports: the dates of file lines, of report
// descriptions and of the report database.
#pragma once

#include "SCA_Time.h"

// A date in a layout (0 DD d MM d YYYY, 1 MM d DD d YYYY, 2 DD d MM d YY,
// 3 YYYY d MM d DD; any other code is 3) with the delimiter d (null: none).
// size bytes, terminating zero included; 1, or 0 when the text was cut or an
// argument is missing (then the buffer holds what fitted, or nothing).
int SPP_BuildDateString(const tagSCA_DATE* date, SCA_ULONG format, const char* delimiter, char* buffer, SCA_ULONG size);
// A time of day as HH:MM:SS (24-hour clock); as above.
int SPP_BuildTimeString(const tagSCA_TIME* time, char* buffer, SCA_ULONG size);

// The date as SPP_BuildDateString writes it, but whole or not at all: a
// text that does not fit leaves the buffer empty (0), so a database
// statement or a page never receives a cut date.
int SPP_BuildDateStringND(const tagSCA_DATE* date, SCA_ULONG format, const char* delimiter, char* buffer,
                          SCA_ULONG size);
// A date and a time of day as "YYYY-MM-DD HH:MM:SS", whole or not at all
// (as SPP_BuildDateStringND); 0 when either part is missing.
int SPP_BuildDateTimeString(const tagSCA_DATE* date, const tagSCA_TIME* time, char* buffer, SCA_ULONG size);
