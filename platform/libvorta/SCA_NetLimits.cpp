/*
 * Keeps one process-wide set of limits behind a mutex and hands it out by value, so a copy already
 * taken does not change when the limits are set again.
 */
#include "SCA_NetLimits.h"

#include <mutex>

namespace {
std::mutex g_limitsLock;
SCA_NetLimits g_limits;
} // namespace

SCA_NetLimits SCA_GetNetLimits()
{
    std::lock_guard<std::mutex> lk(g_limitsLock);
    return g_limits;
}

void SCA_SetNetLimits(const SCA_NetLimits& limits)
{
    std::lock_guard<std::mutex> lk(g_limitsLock);
    g_limits = limits;
}

void SCA_ResetNetLimits()
{
    SCA_SetNetLimits(SCA_NetLimits());
}

SCA_UINT64 SCA_NetEntryBound(const SCA_NetLimits& limits, SCA_UINT64 length)
{
    // A divisor of 0 counts as 1; with base 4096 and 16 bytes per entry, 1600 bytes allow 4196
    // entries.
    SCA_UINT64 per = limits.entryWireBytes ? limits.entryWireBytes : 1;
    return limits.entryBase + length / per;
}
