// A growing hash index of grouping records by a key they hold themselves:
// open addressing with linear probing over a power-of-two table of record
// pointers, grown to twice its size at three-quarter load. One pointer a
// slot keeps it small beside hundreds of thousands of groups; the key is read
// from the record, so nothing is stored twice. The slot tags below keep the
// longer probe runs of that load cheap: a passed slot costs no record read,
// and eight slots share a cache line. Records are never removed; Clear frees
// the table.
//
// User-space addresses leave the top 16 bits of a pointer clear, so each slot
// also carries the top 16 bits of its record's hash there: a probe reads a
// record only when those agree, which spares a cache miss on nearly every
// slot passed over and on every lookup of a key not yet in the index. A
// record whose address uses those bits turns the tags off for good.
#pragma once

#include "SCA_Types.h"

#include <cstdint>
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
        const SCA_UINT64 hash = Traits::Hash(key);
        const std::uintptr_t tag = Tag(hash);
        const std::size_t mask = m_capacity - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            std::uintptr_t slot = m_slots[i];
            if (!slot)
                return nullptr;
            if ((slot & ~m_pointerMask) == tag) {
                T* entry = reinterpret_cast<T*>(slot & m_pointerMask);
                if (Traits::Matches(entry, key))
                    return entry;
            }
        }
    }

    // Asks for the slot a lookup of key starts at, so that a Find soon after
    // need not wait for it; changes nothing.
    template <class Key>
    void PrefetchSlot(const Key& key) const
    {
        if (m_slots)
            __builtin_prefetch(&m_slots[Traits::Hash(key) & (m_capacity - 1)]);
    }

    // Asks for the record a lookup of key would read first (the first slot
    // of its probe run whose tag agrees), reading the slots but no record;
    // best some time after PrefetchSlot. Changes nothing.
    template <class Key>
    void PrefetchRecord(const Key& key) const
    {
        if (!m_slots)
            return;
        const SCA_UINT64 hash = Traits::Hash(key);
        const std::uintptr_t tag = Tag(hash);
        const std::size_t mask = m_capacity - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const std::uintptr_t slot = m_slots[i];
            if (!slot)
                return;
            if ((slot & ~m_pointerMask) == tag) {
                __builtin_prefetch(reinterpret_cast<const void*>(slot & m_pointerMask));
                return;
            }
        }
    }

    // Adds a record; false when the table cannot grow.
    bool Insert(T* record)
    {
        if ((reinterpret_cast<std::uintptr_t>(record) & ~kPointerBits) && m_pointerMask != ~std::uintptr_t(0))
            DropTags();
        if ((m_count + 1) * 4 > m_capacity * 3 && !Grow())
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
    static constexpr std::uintptr_t kPointerBits = (std::uintptr_t(1) << 48) - 1;

    std::uintptr_t Tag(SCA_UINT64 hash) const
    {
        return static_cast<std::uintptr_t>(hash) & ~kPointerBits & ~m_pointerMask;
    }

    void Place(std::uintptr_t* slots, std::size_t capacity, T* record) const
    {
        const SCA_UINT64 hash = Traits::Hash(Traits::KeyOf(record));
        const std::size_t mask = capacity - 1;
        std::size_t i = hash & mask;
        while (slots[i])
            i = (i + 1) & mask;
        slots[i] = reinterpret_cast<std::uintptr_t>(record) | Tag(hash);
    }

    bool Grow()
    {
        std::size_t capacity = m_capacity ? m_capacity * 2 : 1024;
        auto* slots = static_cast<std::uintptr_t*>(std::calloc(capacity, sizeof(std::uintptr_t)));
        if (!slots)
            return false;
        for (std::size_t i = 0; i < m_capacity; ++i)
            if (m_slots[i])
                Place(slots, capacity, reinterpret_cast<T*>(m_slots[i] & m_pointerMask));
        std::free(m_slots);
        m_slots = slots;
        m_capacity = capacity;
        return true;
    }

    // Whole pointers from now on; the records placed so far lose their tags.
    void DropTags()
    {
        std::uintptr_t* old = m_slots;
        for (std::size_t i = 0; old && i < m_capacity; ++i)
            old[i] &= m_pointerMask;
        m_pointerMask = ~std::uintptr_t(0);
    }

    std::uintptr_t* m_slots = nullptr;
    std::size_t m_capacity = 0;
    std::size_t m_count = 0;
    // kPointerBits while slots carry tags, all ones once they do not.
    std::uintptr_t m_pointerMask = kPointerBits;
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
