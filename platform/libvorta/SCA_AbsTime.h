// Conversions between Unix times (seconds and nanoseconds since
// 1970-01-01 UTC) and absolute times (100 ns units since 1601-01-01 UTC).
#pragma once

#include "SCA_Time.h"

#include <limits>

// The absolute time of a Unix time; nanoseconds are truncated to 100 ns.
// A time before 1601 gives 0, one beyond the 64-bit range the largest value.
inline SCA_UINT64 SCA_UnixTimeToAbs(SCA_INT64 seconds, SCA_ULONG nanoseconds = 0)
{
    constexpr SCA_INT64 epochSeconds = static_cast<SCA_INT64>(SCA_TIME_UNIX_EPOCH / SCA_TIME_UNITS_PER_SECOND);
    constexpr SCA_UINT64 maxSeconds = std::numeric_limits<SCA_UINT64>::max() / SCA_TIME_UNITS_PER_SECOND - 1;
    if (seconds < -epochSeconds)
        return 0;
    SCA_UINT64 since1601 = static_cast<SCA_UINT64>(seconds + epochSeconds);
    if (since1601 > maxSeconds)
        return std::numeric_limits<SCA_UINT64>::max();
    return since1601 * SCA_TIME_UNITS_PER_SECOND + (nanoseconds % 1000000000u) / 100u;
}

// The Unix time of an absolute time: whole seconds, with the rest in
// *nanoseconds when that is not null. Times before 1970 give negative seconds
// (and a non-negative nanosecond part).
inline SCA_INT64 SCA_AbsTimeToUnix(SCA_UINT64 absTime, SCA_ULONG* nanoseconds = nullptr)
{
    SCA_UINT64 seconds1601 = absTime / SCA_TIME_UNITS_PER_SECOND;
    if (nanoseconds)
        *nanoseconds = static_cast<SCA_ULONG>((absTime % SCA_TIME_UNITS_PER_SECOND) * 100u);
    return static_cast<SCA_INT64>(seconds1601) -
           static_cast<SCA_INT64>(SCA_TIME_UNIX_EPOCH / SCA_TIME_UNITS_PER_SECOND);
}
