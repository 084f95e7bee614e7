// Elements by name in 256 buckets chosen by the 8-bit sum of the name's bytes.
// The table never grows or rehashes: a bucket is a list created on first use
// and lookups walk it from its head, so among equal names the first added
// wins. Names compare byte for byte (case-sensitive). The table owns its items
// and their name copies, never the elements.
#pragma once

#include "SCA_List.h"

#include <new>

template <class T>
class SCA_NameHashTable : public SCA_Object {
public:
    static constexpr SCA_ULONG BUCKETS = 256;

    SCA_NameHashTable() = default;

    ~SCA_NameHashTable() override
    {
        for (SCA_ULONG i = 0; i < BUCKETS; ++i) {
            delete m_buckets[i];
            m_buckets[i] = nullptr;
        }
    }

    // Sum of the name's bytes (unsigned) modulo 256; the empty name is 0.
    static SCA_ULONG GetBucketIndex(const char* name)
    {
        unsigned char sum = 0;
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
            sum = static_cast<unsigned char>(sum + *p);
        return sum;
    }

    // Appends the element with a copy of the name; equal names are not
    // checked. 0 for a null name or when memory is short.
    int AddItem(T element, const char* name)
    {
        if (!name)
            return 0;
        SCA_ULONG b = GetBucketIndex(name);
        if (!m_buckets[b]) {
            m_buckets[b] = new (std::nothrow) SCA_List<T>(0);
            if (!m_buckets[b])
                return 0;
            ++m_bucketCount;
        }
        return m_buckets[b]->AddItemToTail(element, name);
    }

    // The element of the first item with exactly this name; 0 when none (out
    // untouched).
    int GetItem(const char* name, T* out) const
    {
        if (!name)
            return 0;
        SCA_List<T>* bucket = m_buckets[GetBucketIndex(name)];
        return bucket ? bucket->GetItem(name, out) : 0;
    }

    // Copies up to count elements, bucket 0 first, each bucket from its head;
    // always 1.
    int GetItemList(T* out, SCA_ULONG count) const
    {
        SCA_ULONG n = 0;
        for (SCA_ULONG i = 0; i < BUCKETS && n < count; ++i) {
            if (!m_buckets[i])
                continue;
            for (SCA_ListItem<T>* it = m_buckets[i]->GetHead(); it && n < count; it = it->next)
                out[n++] = it->element;
        }
        return 1;
    }

    // The bucket list of an index, null while unused.
    SCA_List<T>* GetBucket(SCA_ULONG index) const { return index < BUCKETS ? m_buckets[index] : nullptr; }
    // Buckets created so far (never lowered).
    SCA_ULONG GetBucketCount() const { return m_bucketCount; }

private:
    SCA_NameHashTable(const SCA_NameHashTable&) = delete;
    SCA_NameHashTable& operator=(const SCA_NameHashTable&) = delete;

    SCA_List<T>* m_buckets[BUCKETS] = {};
    SCA_ULONG m_bucketCount = 0;
};
