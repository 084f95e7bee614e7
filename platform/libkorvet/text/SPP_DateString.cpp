/*
 * Puts argument checks that empty the buffer in front of the shared date and time formatters, and
 * adds variants that deliver the whole text or nothing.
 */
#include "SPP_DateString.h"

#include "SCA_TimeFormat.h"

#include <cstdio>

int SPP_BuildDateString(const tagSCA_DATE* date, SCA_ULONG format, const char* delimiter, char* buffer, SCA_ULONG size)
{
    if (!buffer || size == 0)
        return 0;
    if (!date) {
        buffer[0] = '\0';
        return 0;
    }
    return SCA_FormatDateString(date, format, delimiter, buffer, size);
}

int SPP_BuildTimeString(const tagSCA_TIME* time, char* buffer, SCA_ULONG size)
{
    if (!buffer || size == 0)
        return 0;
    if (!time) {
        buffer[0] = '\0';
        return 0;
    }
    return SCA_FormatTimeString(time, buffer, size);
}

int SPP_BuildDateStringND(const tagSCA_DATE* date, SCA_ULONG format, const char* delimiter, char* buffer,
                          SCA_ULONG size)
{
    if (SPP_BuildDateString(date, format, delimiter, buffer, size))
        return 1;
    // A cut date may already stand in the buffer; emptying it turns the partial result into none.
    if (buffer && size)
        buffer[0] = '\0';
    return 0;
}

int SPP_BuildDateTimeString(const tagSCA_DATE* date, const tagSCA_TIME* time, char* buffer, SCA_ULONG size)
{
    if (!buffer || size == 0)
        return 0;
    char dateText[64];
    char timeText[64];
    // snprintf returns the length the joined text needs, so a result of size or more means it was
    // cut: the 19 characters of "YYYY-MM-DD HH:MM:SS" need a size of at least 20.
    if (!date || !time || !SCA_FormatDateString(date, 3, "-", dateText, sizeof(dateText)) ||
        !SCA_FormatTimeString(time, timeText, sizeof(timeText)) ||
        std::snprintf(buffer, size, "%s %s", dateText, timeText) >= static_cast<int>(size)) {
        buffer[0] = '\0';
        return 0;
    }
    return 1;
}
