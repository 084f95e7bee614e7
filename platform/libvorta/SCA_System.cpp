/*
 * Answers questions about the machine and the process through the kernel's interfaces and turns
 * error codes into text. Memory amounts are parsed line by line from /proc, where they stand in
 * kB, and are handed out in bytes. The functions share no state.
 */
#include "SCA_System.h"

#include "SCA_LogonUser.h"
#include "SCA_NetErrors.h"
#include "SCA_Text.h"
#include "SCA_VirtualFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sched.h>
#include <sys/sysinfo.h>
#include <unistd.h>

SCA_ULONG SCA_GetCpuCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // The affinity mask comes first, as it counts just the processors this process may use: pinned
    // to 2 of 8, the result is 2. The online count serves when the mask can't be read.
    if (::sched_getaffinity(0, sizeof(set), &set) == 0) {
        int n = CPU_COUNT(&set);
        if (n > 0)
            return static_cast<SCA_ULONG>(n);
    }
    long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<SCA_ULONG>(n) : 1;
}

int SCA_GetMemoryStatus(SCA_UINT64* total, SCA_UINT64* available, SCA_ULONG* loadPercent, SCA_ULONG* error)
{
    SCA_UINT64 memTotal = 0;
    SCA_UINT64 memAvail = 0;
    bool haveAvail = false;
    if (FILE* f = std::fopen("/proc/meminfo", "re")) {
        char line[256];
        while (std::fgets(line, sizeof(line), f)) {
            unsigned long long kb = 0;
            if (std::sscanf(line, "MemTotal: %llu kB", &kb) == 1)
                memTotal = kb * 1024ull;
            else if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) {
                memAvail = kb * 1024ull;
                haveAvail = true;
            }
        }
        std::fclose(f);
    }
    // If either line is missing, both figures are taken from sysinfo, so the two don't mix
    // sources. Its free and buffer memory leave out the page cache.
    if (memTotal == 0 || !haveAvail) {
        struct sysinfo si;
        if (::sysinfo(&si) != 0) {
            if (error)
                *error = static_cast<SCA_ULONG>(errno);
            return 0;
        }
        memTotal = static_cast<SCA_UINT64>(si.totalram) * si.mem_unit;
        memAvail = static_cast<SCA_UINT64>(si.freeram + si.bufferram) * si.mem_unit;
    }
    if (total)
        *total = memTotal;
    if (available)
        *available = memAvail;
    // Capping the available amount at the total keeps the unsigned subtraction from wrapping. With
    // 8 GiB in all and 2 GiB available, 6 * 100 / 8 gives 75, rounded down.
    if (loadPercent)
        *loadPercent =
            memTotal ? static_cast<SCA_ULONG>((memTotal - (memAvail < memTotal ? memAvail : memTotal)) * 100 / memTotal)
                     : 0;
    return 1;
}

SCA_ULONG SCA_GetProcId()
{
    return static_cast<SCA_ULONG>(::getpid());
}

int SCA_GetMemoryUsage(SCA_UINT64* workingSet, SCA_UINT64* peakWorkingSet)
{
    SCA_UINT64 rss = 0, peak = 0;
    bool haveRss = false;
    if (FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof(line), f)) {
            unsigned long long kb = 0;
            if (std::sscanf(line, "VmRSS: %llu kB", &kb) == 1) {
                rss = kb * 1024ull;
                haveRss = true;
            } else if (std::sscanf(line, "VmHWM: %llu kB", &kb) == 1) {
                peak = kb * 1024ull;
            }
        }
        std::fclose(f);
    }
    if (!haveRss)
        peak = 0;
    if (workingSet)
        *workingSet = rss;
    if (peakWorkingSet)
        *peakWorkingSet = peak;
    return haveRss ? 1 : 0;
}

int SCA_GetErrorDescr(SCA_ULONG error, char* buffer, SCA_ULONG size)
{
    if (!buffer || !size)
        return 0;
    const char* text;
    char sysText[256];
    // The platform's own codes are tried before strerror_r, which knows errno values. Its returned
    // pointer is used because the text may be a constant string outside sysText.
    if (error == SCA_ERROR_CANNOT_CREATE_OBJECT)
        text = "Cannot create object";
    else if (error == SCA_ERROR_OBJECT_DATA)
        text = "Invalid object data";
    else if (error == SCA_NONE)
        text = "Unknown error";
    else if (error == SCA_LOGON_ERR_REFUSED)
        text = "The user name or password is incorrect";
    else if (const char* netText = SCA_GetNetErrorText(error))
        text = netText;
    else
        text = ::strerror_r(static_cast<int>(error), sysText, sizeof(sysText));
    SCA_StrnCpy(buffer, text, size);
    return 1;
}
