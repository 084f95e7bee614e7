// For a test whose point is that two events fall in different seconds of the
// wall clock (a store that keeps a report's moment to the second): the wait
// until the clock's second has turned since an event that has already
// happened. It ends as soon as the second turns, never later; a test that
// only needs one report newer than another sets the reports' moments
// instead.
#pragma once

#include <chrono>
#include <ctime>
#include <thread>

namespace pelmr_test {

// The milliseconds left until the wall clock's second turns (1 to 1000).
inline int MillisecondsToTheNextSecond()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int>((1000000000L - now.tv_nsec) / 1000000L) + 1;
}

// The whole second of the wall clock now.
inline std::time_t WallSecond()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec;
}

// Returns once the wall clock reads a later second than when it was called.
// wait sleeps for the milliseconds it is given (a Qt test passes one that
// goes on serving its events).
template <class Wait>
void WaitForTheNextSecond(Wait wait)
{
    const std::time_t start = WallSecond();
    while (WallSecond() == start)
        wait(MillisecondsToTheNextSecond());
}

inline void WaitForTheNextSecond()
{
    WaitForTheNextSecond([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); });
}

} // namespace pelmr_test
