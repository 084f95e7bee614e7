#include "SPP_DateString.h"

#include "SCA_TimeFormat.h"

int SPP_BuildDateString(const tagSCA_DATE* date, SCA_ULONG format, const char* delimiter, char* buffer,
                        SCA_ULONG size)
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
