// Counts heap allocations made through operator new, so that a benchmark can
// show a hot path allocates nothing. Include it from exactly one source file
// of a benchmark program: it replaces the global allocation functions.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

inline std::atomic<unsigned long long> g_allocations{0};

// Kept out of line so that the optimiser cannot pair an inlined malloc with
// a sized delete and warn about a mismatch that is not there.
__attribute__((noinline)) void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
__attribute__((noinline)) void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
