/*
 * Checks that a counter runs from construction, allowing 1 ms under a 30 ms sleep, and that Start
 * sets it back.
 */
#include "SCA_PerfCounter.h"

#include "SCA_Sync.h"

#include <gtest/gtest.h>

TEST(PerfCounterTest, MeasuresElapsedTimeAndRestarts)
{
    SCA_PerfCounter counter;
    SCA_Sleep(30);
    const double ms = counter.GetTime();
    EXPECT_GE(ms, 29.0);
    EXPECT_GE(counter.GetElapsedMs(), 29u);
    EXPECT_GE(counter.GetElapsedUs(), 29000u);
    EXPECT_GE(counter.GetElapsedUs() / 1000, counter.GetElapsedMs() - 1);

    counter.Start();
    EXPECT_LT(counter.GetTime(), ms);
}
