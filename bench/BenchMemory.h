// Clock and resident-memory figures of the benchmarks.
#pragma once

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>

#include <sys/types.h>

inline double BenchSeconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// A field of /proc/<process>/status in kB ("VmRSS", "VmHWM"); -1 when the
// process or the field is not there.
inline long BenchStatusKbOf(const std::string& process, const char* field)
{
    std::ifstream status("/proc/" + process + "/status");
    std::string line;
    std::size_t len = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, len, field) == 0 && line[len] == ':')
            return std::stol(line.substr(len + 1));
    return -1;
}

// The same of this process; 0 when the field is not there.
inline long BenchStatusKb(const char* field)
{
    long kb = BenchStatusKbOf("self", field);
    return kb < 0 ? 0 : kb;
}

// The same of another process, in bytes; -1 when not there.
inline long long BenchStatusBytes(pid_t pid, const char* field)
{
    long kb = BenchStatusKbOf(std::to_string(pid), field);
    return kb < 0 ? -1 : kb * 1024LL;
}

// Makes the peak resident size start again from the current one.
inline void BenchResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}
