// The processor's vector state as a test sees it: whether the AVX registers'
// upper halves are in use on the calling thread, and a way to put them in use
// as Qt's drawing leaves them. x86-64 only.
#pragma once

#if defined(__x86_64__)
#include <cpuid.h>

namespace pelmr_test {

// The state components the processor holds away from their initial state
// (XGETBV with ECX = 1); 0 when it cannot tell.
inline unsigned long long ComponentsInUse()
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid_count(0xD, 1, &a, &b, &c, &d) || !(a & (1u << 2)))
        return 0;
    unsigned lo = 0, hi = 0;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(1));
    return (static_cast<unsigned long long>(hi) << 32) | lo;
}

constexpr unsigned long long kUpperHalves = 1ull << 2; // upper 128 bits of YMM0-15

// What Qt's drawing leaves on the GUI thread: an AVX instruction that writes
// YMM0 whole, with no VZEROUPPER after it.
inline void LeaveUpperHalvesInUse()
{
    static const float one = 1.0f;
    __asm__ volatile("vbroadcastss %0, %%ymm0" : : "m"(one) : "xmm0");
}

} // namespace pelmr_test
#endif
