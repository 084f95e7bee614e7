// Taking a record from a ring of the search pipeline without paying a
// wake-up per record, and without burning a processor while there is none.
//
// The pipeline hands records on every few microseconds while it is busy. A
// consumer that sleeps whenever its ring is empty makes each producer wake
// it through the kernel (an inter-processor call, costly in virtual
// machines), and the producer, often the engine's single thread, pays for
// it. So a consumer first polls with short pauses for a bounded time (about
// as long as a wake-up costs), yields its processor a few times to a thread
// that has work, and then sleeps on the ring. With few processors the
// pausing is left out: it would only take time from the thread that hands
// the record on; and a few yields do there (each that finds another thread
// to run is a switch both ways, and after three the producer has mostly had
// its turn).
//
// Polling pays only while records come within it, not while the producers
// wait on the disk. So with enough processors to pause, each thread
// remembers, for each place it takes from, whether its last polls found a
// record, and goes to sleep at once while fewer than half of them did; every
// eighth wait polls anyway, to notice when records come quickly again. With
// few processors the three yields always come first: each costs less than a
// sleep and its wake-up.
#pragma once

#include "SCA_FastDataQueue.h"

#include <sched.h>

#include <atomic>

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

// How the waits of the process's hand-offs ended, counted since the start.
struct SCA_RingWaitCounts {
    unsigned long long polls; // waits that polled an empty ring
    unsigned long long hits; // of those, ended by a record found while polling
    unsigned long long sleeps; // waits that went to sleep on the ring (a wake-up at most each)
};

namespace SCA_RingWaitDetail {
// Each on a cache line of its own: threads on every processor count.
alignas(64) inline std::atomic<unsigned long long> g_polls{0};
alignas(64) inline std::atomic<unsigned long long> g_hits{0};
alignas(64) inline std::atomic<unsigned long long> g_sleeps{0};

// The last eight polls of one thread at one hand-off, a bit each (1: a
// record came); all hits at first, so that a busy pipeline polls from its
// first wait.
struct History {
    unsigned bits = 0xFF;
    unsigned skipped = 0;

    bool ShouldPoll()
    {
        constexpr int kMinHits = 4;
        constexpr unsigned kProbeEvery = 8;
        return __builtin_popcount(bits & 0xFF) >= kMinHits || ++skipped % kProbeEvery == 0;
    }
    void Note(bool hit) { bits = (bits << 1) | (hit ? 1u : 0u); }
};
} // namespace SCA_RingWaitDetail

inline SCA_RingWaitCounts SCA_GetRingWaitCounts()
{
    using namespace SCA_RingWaitDetail;
    return {g_polls.load(std::memory_order_relaxed), g_hits.load(std::memory_order_relaxed),
            g_sleeps.load(std::memory_order_relaxed)};
}

// Polls the ring as the header says; how many records it took (0: none came).
template <class T>
SCA_ULONG SCA_RingPoll(SCA_FastDataQueue<T>* ring, T* out, SCA_ULONG max)
{
    constexpr int kPauseTries = 64;
    constexpr int kPausesPerTry = 16;
    constexpr int kYieldTries = 8;
    const int pauseTries = SCA_RingSpinAllowed() ? kPauseTries : 1;
    const int yieldTries = SCA_RingSpinAllowed() ? kYieldTries : 3;
    for (int i = 0; i < pauseTries; ++i) {
        for (int k = 0; k < kPausesPerTry; ++k)
            SCA_CpuRelax();
        if (SCA_ULONG n = ring->GetMany(out, max, 0))
            return n;
    }
    for (int i = 0; i < yieldTries; ++i) {
        sched_yield();
        if (SCA_ULONG n = ring->GetMany(out, max, 0))
            return n;
    }
    return 0;
}

// Takes up to max records (at least one) from the ring; how many. 0 when
// none came within the polling and the final wait of waitMs milliseconds, or
// when stop() turned true while polling.
template <class T, class Stop>
SCA_ULONG SCA_RingTakeMany(SCA_FastDataQueue<T>* ring, T* out, SCA_ULONG max, SCA_ULONG waitMs, Stop stop)
{
    using namespace SCA_RingWaitDetail;
    if (SCA_ULONG n = ring->GetMany(out, max, 0))
        return n;
    // One history per thread and per place of call (each passes a stop
    // test of its own type): the engine's thread, a hashing worker and a
    // scanner thread wait on different producers.
    thread_local History history;
    if (!SCA_RingSpinAllowed() || history.ShouldPoll()) {
        g_polls.fetch_add(1, std::memory_order_relaxed);
        SCA_ULONG n = SCA_RingPoll(ring, out, max);
        history.Note(n != 0);
        if (n) {
            g_hits.fetch_add(1, std::memory_order_relaxed);
            return n;
        }
    }
    if (stop())
        return 0;
    g_sleeps.fetch_add(1, std::memory_order_relaxed);
    return ring->GetMany(out, max, waitMs);
}

// 1 with a record taken from the ring; 0 as for SCA_RingTakeMany.
template <class T, class Stop>
int SCA_RingTake(SCA_FastDataQueue<T>* ring, T* out, SCA_ULONG waitMs, Stop stop)
{
    return SCA_RingTakeMany(ring, out, 1, waitMs, stop) ? 1 : 0;
}
