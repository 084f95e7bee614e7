// Elements by 32-bit id in 1024 buckets chosen by the low ten bits of the id.
// The table never grows or rehashes: a bucket is a list created on first use
// and lookups walk it from its head, so among equal ids the first added wins.
// The table owns its items, never the elements.
#pragma once

#include "SCA_List.h"

#include <new>

template <class T>
class SCA_IdHashTable : public SCA_Object {
public:
    static constexpr SCA_ULONG BUCKETS = 1024;

    SCA_IdHashTable() = default;

    ~SCA_IdHashTable() override
    {
        for (SCA_ULONG i = 0; i < BUCKETS; ++i) {
            delete m_buckets[i];
            m_buckets[i] = nullptr;
        }
    }

    static SCA_ULONG GetBucketIndex(SCA_ULONG id) { return id & 0x3FF; }

    // Appends the element with the id; equal ids are not checked. 0 when
    // memory is short.
    int AddItem(T element, SCA_ULONG id)
    {
        SCA_ULONG b = GetBucketIndex(id);
        if (!m_buckets[b]) {
            m_buckets[b] = new (std::nothrow) SCA_List<T>(0);
            if (!m_buckets[b])
                return 0;
            ++m_bucketCount;
        }
        return m_buckets[b]->AddItemToTail(element, id);
    }

    // The element of the first item with this id; 0 when none (out
    // untouched).
    int GetItem(SCA_ULONG id, T* out) const
    {
        SCA_List<T>* bucket = m_buckets[GetBucketIndex(id)];
        return bucket ? bucket->GetItem(id, out) : 0;
    }

    // The bucket list of an index, null while unused.
    SCA_List<T>* GetBucket(SCA_ULONG index) const { return index < BUCKETS ? m_buckets[index] : nullptr; }
    // Buckets created so far (never lowered).
    SCA_ULONG GetBucketCount() const { return m_bucketCount; }

private:
    SCA_IdHashTable(const SCA_IdHashTable&) = delete;
    SCA_IdHashTable& operator=(const SCA_IdHashTable&) = delete;

    SCA_List<T>* m_buckets[BUCKETS] = {};
    SCA_ULONG m_bucketCount = 0;
};
