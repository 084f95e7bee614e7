// Clock and resident-memory figures of the benchmarks.
#pragma once

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>

inline double BenchSeconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
inline long BenchStatusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    std::size_t len = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, len, field) == 0 && line[len] == ':')
            return std::stol(line.substr(len + 1));
    return 0;
}

// Makes the peak resident size start again from the current one.
inline void BenchResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}
