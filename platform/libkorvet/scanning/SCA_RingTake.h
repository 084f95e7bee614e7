// Taking a record from a ring of the search pipeline without paying a
// wake-up per record, and without burning a processor while there is none.
//
// The pipeline hands records on every few microseconds while it is busy. A
// consumer that sleeps whenever its ring is empty makes each producer wake
// it through the kernel (an inter-processor call, costly in virtual
// machines), and the producer, often the engine's single thread, pays for
// it. So a consumer first polls with short pauses for a bounded time (about
// as long as a wake-up costs), yields its processor a few times to a thread
// that has work, and then sleeps on the ring. The bound is what keeps a
// search that waits on the disk, or on a scanner slower than the hashing,
// from spending its processors on polling: an idle consumer costs a few
// microseconds per hand-off, not a thousand yields. With few processors the
// pausing is left out: it would only take time from the thread that hands
// the record on; and a few yields do there (each that finds another thread
// to run is a switch both ways, and after three the producer has mostly had
// its turn).
#pragma once

#include "SCA_FastDataQueue.h"

#include <sched.h>

// 1 when the process may run on enough processors for a polling thread not
// to stand in the way of the others (decided once).
inline bool SCA_RingSpinAllowed()
{
    static const bool allowed = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        return sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) >= 4;
    }();
    return allowed;
}

inline void SCA_CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Takes up to max records (at least one) from the ring; how many. 0 when
// none came within the polling and the final wait of waitMs milliseconds, or
// when stop() turned true while polling.
template <class T, class Stop>
SCA_ULONG SCA_RingTakeMany(SCA_FastDataQueue<T>* ring, T* out, SCA_ULONG max, SCA_ULONG waitMs, Stop stop)
{
    constexpr int kPauseTries = 64;
    constexpr int kPausesPerTry = 16;
    constexpr int kYieldTries = 8;
    const int pauseTries = SCA_RingSpinAllowed() ? kPauseTries : 1;
    const int yieldTries = SCA_RingSpinAllowed() ? kYieldTries : 3;
    for (int i = 0; i < pauseTries; ++i) {
        if (SCA_ULONG n = ring->GetMany(out, max, 0))
            return n;
        for (int k = 0; k < kPausesPerTry; ++k)
            SCA_CpuRelax();
    }
    for (int i = 0; i < yieldTries; ++i) {
        if (SCA_ULONG n = ring->GetMany(out, max, 0))
            return n;
        sched_yield();
    }
    if (stop())
        return 0;
    return ring->GetMany(out, max, waitMs);
}

// 1 with a record taken from the ring; 0 as for SCA_RingTakeMany.
template <class T, class Stop>
int SCA_RingTake(SCA_FastDataQueue<T>* ring, T* out, SCA_ULONG waitMs, Stop stop)
{
    return SCA_RingTakeMany(ring, out, 1, waitMs, stop) ? 1 : 0;
}
