// An allocator whose large blocks come from the page pool (SCA_PagePool):
// mappings of their own, never part of a thread's heap, handed back to the
// system when the pool is drained. The web server holds request bodies in
// it: a flood of large bodies over many connection threads would otherwise
// leave each thread's heap holding its share after the bodies are gone.
// Small blocks come from the heap as usual.
#pragma once

#include "SCA_PagePool.h"

#include <cstddef>
#include <new>

constexpr std::size_t SCA_PAGE_ALLOCATOR_MIN = 64u << 10;

template <class T>
class SCA_PageAllocator {
public:
    using value_type = T;

    SCA_PageAllocator() noexcept = default;
    template <class U>
    SCA_PageAllocator(const SCA_PageAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        const std::size_t bytes = n * sizeof(T);
        if (bytes < SCA_PAGE_ALLOCATOR_MIN)
            return static_cast<T*>(::operator new(bytes));
        void* p = SCA_PagePool::Take(bytes);
        if (!p)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }

    void deallocate(T* p, std::size_t n) noexcept
    {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < SCA_PAGE_ALLOCATOR_MIN)
            ::operator delete(p);
        else
            SCA_PagePool::Give(p, bytes);
    }

    template <class U>
    bool operator==(const SCA_PageAllocator<U>&) const noexcept
    {
        return true;
    }
};
