// Page pool for records that live until the whole pool is released: buffers
// of at most 32768 bytes are packed back to back into 32 KB heap pages, with
// no header, alignment or rounding (records stay aligned when their lengths
// are multiples of 8). Single buffers are never given back.
//
// Init makes the first page (and keeps existing pages and buffers as they
// are). ClearAll frees every page. Reset frees every page but the oldest and
// rewinds that one, so the next buffers reuse it from its start. An AllocBuffer
// without a page (never initialised, or after ClearAll) adds one.
//
// No lock: each pool belongs to one holder, which serialises its calls.
#pragma once

#include "SCA_List.h"
#include "SCA_MemPool.h"

constexpr SCA_ULONG SCA_NIMB_MEM_PAGE_DATA = 32768;

struct tagSCA_NIMB_MEM_PAGE {
    unsigned char data[SCA_NIMB_MEM_PAGE_DATA];
    SCA_ULONG id; // page list's next id when the page was added
    SCA_ULONG used; // bytes of data handed out
    SCA_ULONG free; // bytes of data still free
};

class SCA_MemPool1 : public SCA_MemPool {
public:
    SCA_MemPool1();
    ~SCA_MemPool1() override;

    int Init() override;
    int ClearAll() override;
    int Reset() override;
    void* AllocBuffer(SCA_ULONG length) override;
    // Does nothing: buffers go back only with the whole pool.
    int ReleaseBuffer(void* buffer) override;
    SCA_UINT64 GetAllocatedLength() override { return m_allocated; }

    // Adds a page and makes it current; 1 or 0.
    int AddPage();
    SCA_ULONG GetPageCount() const { return m_pages.Count(); }

private:
    SCA_List<tagSCA_NIMB_MEM_PAGE*> m_pages;
    tagSCA_NIMB_MEM_PAGE* m_current = nullptr;
    SCA_UINT64 m_allocated = 0;
};
