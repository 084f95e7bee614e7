// Page pool for many small buffers of varying length that live about as long
// as the pool, with reuse of released buffers.
//
// Buffers are carved from 16 KB pages, each behind a 4-byte length header,
// packed back to back. A released buffer is not freed but filed by size
// class (its length divided by the bucket width, modulo 256) in pages of 256
// slots, and a later request of that class takes it again when it is long
// enough. Pages are given back only by ClearAll, Reset and the destructor.
// No lock: the holder serialises its calls.
#pragma once

#include "SCA_List.h"
#include "SCA_MemPool.h"

constexpr SCA_ULONG SCA_NIMB_MEMPOOL2_PAGE_DATA = 16384;
constexpr SCA_ULONG SCA_NIMB_MEMPOOL2_RELEASED_SLOTS = 256;

struct tagSCA_NIMB_MEMPOOL2_PAGE {
    unsigned char data[SCA_NIMB_MEMPOOL2_PAGE_DATA];
    SCA_ULONG id; // id of the page's item in the page list
    SCA_ULONG used; // bytes of data taken
    SCA_ULONG free; // bytes of data still free
};

struct tagSCA_NIMB_MEMPOOL2_RELEASED_PAGE {
    void* slots[SCA_NIMB_MEMPOOL2_RELEASED_SLOTS]; // null = empty slot
    SCA_ULONG count; // slots in use
    SCA_ULONG id; // id of the page's item in its bucket list
};

static_assert(sizeof(tagSCA_NIMB_MEMPOOL2_PAGE) == 16396);
static_assert(sizeof(tagSCA_NIMB_MEMPOOL2_RELEASED_PAGE) == 2056);

class SCA_MemPool2 : public SCA_MemPool {
public:
    typedef SCA_List<tagSCA_NIMB_MEMPOOL2_RELEASED_PAGE*> ReleasedList;

    static constexpr SCA_ULONG BUCKETS = 256;
    static constexpr SCA_ULONG DEFAULT_BUCKET_WIDTH = 16;

    // bucketWidth: bytes per size class; 0 takes the default.
    explicit SCA_MemPool2(SCA_ULONG bucketWidth = DEFAULT_BUCKET_WIDTH);
    ~SCA_MemPool2() override;

    // Makes the first page when there is none; 1 or 0.
    int Init() override;
    // Frees every page and every released-buffer record; 1.
    int ClearAll() override;
    // Takes back every buffer at once: keeps one page, rewound; 1.
    int Reset() override;
    void* AllocBuffer(SCA_ULONG length) override;
    int ReleaseBuffer(void* buffer) override;
    SCA_UINT64 GetAllocatedLength() override { return m_allocatedLength; }

    SCA_ULONG GetAllocCount() const { return m_allocCount; }
    SCA_ULONG GetReuseCount() const { return m_reuseCount; }
    SCA_ULONG GetPageCount() const { return m_pages.Count(); }
    SCA_ULONG GetBucketWidth() const { return m_bucketWidth; }
    // Size classes that have a bucket list, and released-buffer pages over
    // all of them. Always 1.
    int GetReleasedCounts(SCA_ULONG* buckets, SCA_ULONG* pages) const;

    int AddPage();
    int GetReleasedBuffer(SCA_ULONG length, void** buffer);
    int GetReleasedPage(ReleasedList* list, tagSCA_NIMB_MEMPOOL2_RELEASED_PAGE** page);
    int AddReleasedPage(ReleasedList* list, tagSCA_NIMB_MEMPOOL2_RELEASED_PAGE** page);

    SCA_ULONG GetSizeClass(SCA_ULONG length) const { return (length / m_bucketWidth) % BUCKETS; }

private:
    void FreeReleased();
    void FreePages();

    ReleasedList* m_released[BUCKETS] = {};
    SCA_List<tagSCA_NIMB_MEMPOOL2_PAGE*> m_pages;
    tagSCA_NIMB_MEMPOOL2_PAGE* m_current = nullptr;
    SCA_ULONG m_bucketWidth;
    SCA_ULONG m_allocCount = 0;
    SCA_ULONG m_reuseCount = 0;
    SCA_UINT64 m_allocatedLength = 0;
};
