// Counts heap allocations made through operator new, so that a benchmark can
// show a hot path allocates nothing. Include it from exactly one source file
// of a benchmark program: it replaces the global allocation functions.
//
// The count is process-wide, but each thread adds to a slot of its own cache
// line: one shared counter would be written by every allocation of every
// thread, and on a benchmark with many busy threads (a server and its
// clients) that contended line costs more than the allocations themselves.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

class AllocationCount {
public:
    void Add()
    {
        thread_local unsigned slot = kSlots;
        if (slot == kSlots)
            slot = m_nextSlot.fetch_add(1, std::memory_order_relaxed) % kSlots;
        m_slots[slot].n.fetch_add(1, std::memory_order_relaxed);
    }
    unsigned long long load() const
    {
        unsigned long long total = 0;
        for (const Slot& s : m_slots)
            total += s.n.load(std::memory_order_relaxed);
        return total;
    }
    AllocationCount& operator=(unsigned long long value)
    {
        for (Slot& s : m_slots)
            s.n.store(0, std::memory_order_relaxed);
        m_slots[0].n.store(value, std::memory_order_relaxed);
        return *this;
    }

private:
    static constexpr unsigned kSlots = 64;
    struct alignas(64) Slot {
        std::atomic<unsigned long long> n{0};
    };
    Slot m_slots[kSlots];
    std::atomic<unsigned> m_nextSlot{0};
};

// Constant-initialised: operator new may run before any dynamic initialiser.
constinit inline AllocationCount g_allocations;

// Kept out of line so that the optimiser cannot pair an inlined malloc with
// a sized delete and warn about a mismatch that is not there.
__attribute__((noinline)) void* operator new(std::size_t size)
{
    g_allocations.Add();
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
__attribute__((noinline)) void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    g_allocations.Add();
    return std::malloc(size ? size : 1);
}
__attribute__((noinline)) void operator delete(void* p) noexcept
{
    std::free(p);
}
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
__attribute__((noinline)) void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
