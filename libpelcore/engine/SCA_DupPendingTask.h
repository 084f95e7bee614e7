// Hashing work of the duplicate search for a file whose own task record has
// already gone back: it waits in the engine's pending queue for a free record.
#pragma once

#include "tagSCA_DUP_SIZE.h"

#include <cstdlib>

// Hashing work for a file whose own task record has already gone back, with
// the groups the engine found the file in, so that its result is not looked
// up again.
class SCA_DupPendingTask {
public:
    SCA_DupPendingTask() = default;
    SCA_DupPendingTask(tagSCA_DUP_FILE* file, SCA_ULONG type, SCA_ULONG crc, SCA_UINT64 size)
        : m_file(file), m_size(size), m_type(type), m_crc(crc)
    {
    }

    tagSCA_DUP_FILE* m_file = nullptr;
    SCA_UINT64 m_size = 0;
    tagSCA_DUP_SIZE* m_sizeGroup = nullptr;
    tagSCA_DUP_CRC* m_crcGroup = nullptr; // known for type 3 only
    SCA_ULONG m_type = 0; // 2, 3 or 4
    SCA_ULONG m_crc = 0; // known for type 3 only
};

// The pending queue: first in, first out, in one array that doubles when
// full, so that a file waiting costs no heap block of its own. Only the
// engine's thread uses it.
class SCA_DupPendingRing {
public:
    SCA_DupPendingRing() = default;
    ~SCA_DupPendingRing() { std::free(m_slots); }
    SCA_DupPendingRing(const SCA_DupPendingRing&) = delete;
    SCA_DupPendingRing& operator=(const SCA_DupPendingRing&) = delete;

    // False only when the array cannot grow.
    bool Put(const SCA_DupPendingTask& task)
    {
        if (m_count == m_capacity && !Grow())
            return false;
        m_slots[(m_head + m_count) & (m_capacity - 1)] = task;
        ++m_count;
        return true;
    }

    // The oldest task; false when none waits.
    bool Get(SCA_DupPendingTask* task)
    {
        if (!m_count)
            return false;
        *task = m_slots[m_head];
        m_head = (m_head + 1) & (m_capacity - 1);
        --m_count;
        return true;
    }

    SCA_ULONG Count() const { return m_count; }

    // Empties the queue and frees its array.
    void Clear()
    {
        std::free(m_slots);
        m_slots = nullptr;
        m_capacity = 0;
        m_head = 0;
        m_count = 0;
    }

private:
    bool Grow()
    {
        SCA_ULONG capacity = m_capacity ? m_capacity * 2 : 256;
        auto* slots = static_cast<SCA_DupPendingTask*>(std::malloc(capacity * sizeof(SCA_DupPendingTask)));
        if (!slots)
            return false;
        // The waiting tasks move to the front of the new array in order.
        for (SCA_ULONG i = 0; i < m_count; ++i)
            slots[i] = m_slots[(m_head + i) & (m_capacity - 1)];
        std::free(m_slots);
        m_slots = slots;
        m_capacity = capacity;
        m_head = 0;
        return true;
    }

    SCA_DupPendingTask* m_slots = nullptr;
    SCA_ULONG m_capacity = 0; // a power of two, or 0
    SCA_ULONG m_head = 0;
    SCA_ULONG m_count = 0;
};
