// Fixed-capacity ring of elements on the process heap, without locking: its
// holder serialises access. Nothing is allocated after construction.
//
// The read and write counters run freely (elements ever taken / ever put);
// the slot of each is the counter modulo the capacity. A put into a full ring
// fails at once. The element count may be read from any thread at any time
// (a glance: it is exact only where the holder serialises).
#pragma once

#include "SCA_Object.h"
#include "SCA_Report.h"

#include <atomic>
#include <cstdlib>
#include <type_traits>

template <class T>
class SCA_FastQueue : public SCA_Object {
    static_assert(std::is_trivially_copyable_v<T>, "ring elements are copied as plain bytes");

public:
    // Status 1 only when the ring was allocated; a queue without a ring
    // refuses every Put and Get.
    explicit SCA_FastQueue(SCA_ULONG capacity) : m_capacity(capacity), m_wrapAt(WrapPoint(capacity))
    {
        m_ring = static_cast<T*>(std::malloc(sizeof(T) * (capacity ? capacity : 1)));
        if (!m_ring) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_FastQueue::SCA_FastQueue: MemAlloc error.");
            return;
        }
        m_status = 1;
    }

    ~SCA_FastQueue() override { std::free(m_ring); }

    int Put(T element)
    {
        SCA_ULONG count = Count();
        if (!m_ring || count >= m_capacity)
            return 0;
        m_ring[m_write % m_capacity] = element;
        SetCount(count + 1);
        m_write = Advance(m_write);
        return 1;
    }

    // 0 when empty (out untouched).
    int Get(T* element)
    {
        SCA_ULONG count = Count();
        if (!m_ring || count == 0)
            return 0;
        *element = m_ring[m_read % m_capacity];
        SetCount(count - 1);
        m_read = Advance(m_read);
        return 1;
    }

    SCA_ULONG Count() const { return m_count.load(std::memory_order_relaxed); }
    SCA_ULONG GetCapacity() const { return m_capacity; }
    SCA_ULONG GetReadCounter() const { return m_read; }
    SCA_ULONG GetWriteCounter() const { return m_write; }
    T* GetRing() const { return m_ring; }

    // For holders that move the indexes themselves.
    void SetCount(SCA_ULONG count) { m_count.store(count, std::memory_order_relaxed); }
    void SetReadCounter(SCA_ULONG counter) { m_read = counter; }
    void SetWriteCounter(SCA_ULONG counter) { m_write = counter; }

    // Forgets every element; the elements themselves are not touched.
    void Reset()
    {
        SetCount(0);
        m_read = m_write = 0;
    }

private:
    SCA_FastQueue(const SCA_FastQueue&) = delete;
    SCA_FastQueue& operator=(const SCA_FastQueue&) = delete;

    // A counter goes back to 0 at the largest multiple of the capacity that a
    // 32-bit counter holds, so that counter modulo capacity stays continuous
    // for any capacity. For a power of two this is the natural wrap (0 here).
    static SCA_ULONG WrapPoint(SCA_ULONG capacity)
    {
        if (capacity == 0)
            return 0;
        return static_cast<SCA_ULONG>((0x100000000ull / capacity) * capacity);
    }
    SCA_ULONG Advance(SCA_ULONG counter) const
    {
        SCA_ULONG next = counter + 1;
        return next == m_wrapAt ? 0 : next;
    }

    T* m_ring = nullptr;
    SCA_ULONG m_read = 0;
    SCA_ULONG m_write = 0;
    std::atomic<SCA_ULONG> m_count{0};
    SCA_ULONG m_capacity;
    SCA_ULONG m_wrapAt;
};
