// Monotonic high-resolution stopwatch for rates and process times.
//
// The counter starts when it is constructed; Start restarts it. Readings are
// taken from the monotonic clock, so a change of the wall clock never makes
// an elapsed time jump or go negative.
#pragma once

#include "SCA_Types.h"

#include <chrono>

class SCA_PerfCounter {
public:
    SCA_PerfCounter() { Start(); }

    void Start() { m_start = std::chrono::steady_clock::now(); }

    // Elapsed time since the last start, in milliseconds with fractions.
    double GetTime() const
    {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_start).count();
    }

    // Elapsed whole milliseconds.
    SCA_UINT64 GetElapsedMs() const { return Elapsed<std::chrono::milliseconds>(); }

    // Elapsed whole microseconds.
    SCA_UINT64 GetElapsedUs() const { return Elapsed<std::chrono::microseconds>(); }

private:
    template <typename Unit>
    SCA_UINT64 Elapsed() const
    {
        auto d = std::chrono::duration_cast<Unit>(std::chrono::steady_clock::now() - m_start).count();
        return d > 0 ? static_cast<SCA_UINT64>(d) : 0;
    }

    std::chrono::steady_clock::time_point m_start;
};
