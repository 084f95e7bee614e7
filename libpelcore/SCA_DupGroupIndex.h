// A growing hash index of grouping records by a key they hold themselves:
// open addressing with linear probing over a power-of-two table of record
// pointers, grown to twice its size at half load. One pointer a slot keeps
// it small beside hundreds of thousands of groups; the key is read from the
// record, so nothing is stored twice. Records are never removed; Clear frees
// the table.
#pragma once

#include "SCA_Types.h"

#include <cstdlib>
#include <cstring>

template <class T, class Traits>
class SCA_DupGroupIndex {
public:
    SCA_DupGroupIndex() = default;
    ~SCA_DupGroupIndex() { std::free(m_slots); }
    SCA_DupGroupIndex(const SCA_DupGroupIndex&) = delete;
    SCA_DupGroupIndex& operator=(const SCA_DupGroupIndex&) = delete;

    // The first record whose key equals key, or null.
    template <class Key>
    T* Find(const Key& key) const
    {
        if (!m_slots)
            return nullptr;
        std::size_t mask = m_capacity - 1;
        for (std::size_t i = Traits::Hash(key) & mask;; i = (i + 1) & mask) {
            T* entry = m_slots[i];
            if (!entry)
                return nullptr;
            if (Traits::Matches(entry, key))
                return entry;
        }
    }

    // Adds a record; false when the table cannot grow.
    bool Insert(T* record)
    {
        if ((m_count + 1) * 2 > m_capacity && !Grow())
            return false;
        Place(m_slots, m_capacity, record);
        ++m_count;
        return true;
    }

    std::size_t Count() const { return m_count; }

    void Clear()
    {
        std::free(m_slots);
        m_slots = nullptr;
        m_capacity = 0;
        m_count = 0;
    }

private:
    static void Place(T** slots, std::size_t capacity, T* record)
    {
        std::size_t mask = capacity - 1;
        std::size_t i = Traits::Hash(Traits::KeyOf(record)) & mask;
        while (slots[i])
            i = (i + 1) & mask;
        slots[i] = record;
    }

    bool Grow()
    {
        std::size_t capacity = m_capacity ? m_capacity * 2 : 1024;
        T** slots = static_cast<T**>(std::calloc(capacity, sizeof(T*)));
        if (!slots)
            return false;
        for (std::size_t i = 0; i < m_capacity; ++i)
            if (m_slots[i])
                Place(slots, capacity, m_slots[i]);
        std::free(m_slots);
        m_slots = slots;
        m_capacity = capacity;
        return true;
    }

    T** m_slots = nullptr;
    std::size_t m_capacity = 0;
    std::size_t m_count = 0;
};

// Mixes a 64-bit value into a well-spread hash.
inline SCA_UINT64 SCA_DupMixHash(SCA_UINT64 x)
{
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDULL;
    x ^= x >> 33;
    x *= 0xC4CEB9FE1A85EC53ULL;
    x ^= x >> 33;
    return x;
}
