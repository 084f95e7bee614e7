// Time and memory of the benchmark's own process: seconds since a moment,
// resident and peak resident memory from /proc/self/status, and a reset of
// the peak; and the machine's load averages.
#pragma once

#include <chrono>
#include <fstream>
#include <string>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// A "Vm...:" line of /proc/self/status in bytes, 0 when missing.
inline unsigned long long Status(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string k;
    while (in >> k) {
        if (k == key) {
            unsigned long long kb = 0;
            in >> kb;
            return kb * 1024;
        }
        std::getline(in, k);
    }
    return 0;
}
inline unsigned long long Rss()
{
    return Status("VmRSS:");
}
inline unsigned long long PeakRss()
{
    return Status("VmHWM:");
}
inline void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The load averages over 1, 5 and 15 minutes as /proc/loadavg gives them.
inline std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

} // namespace bench
