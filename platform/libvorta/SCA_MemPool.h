// Interface of the page pools: many small buffers from large heap pages,
// released all at once.
//
// The ready event (manual reset, not signalled at construction) is signalled
// while the pool holds a page to serve buffers from, and reset when ClearAll
// has released every page.
#pragma once

#include "SCA_Sync.h"

class SCA_MemPool : public SCA_Object {
public:
    SCA_MemPool() : m_ready(1, 0) {}

    // Makes the pool ready to serve buffers; 1 or 0.
    virtual int Init() = 0;
    // Releases every buffer and every page; 1.
    virtual int ClearAll() = 0;
    // Takes back every buffer at once, keeping memory for reuse; 1.
    virtual int Reset() = 0;
    // A buffer of length bytes, or null.
    virtual void* AllocBuffer(SCA_ULONG length) = 0;
    virtual int ReleaseBuffer(void* buffer) = 0;
    // Bytes handed out since the last ClearAll or Reset.
    virtual SCA_UINT64 GetAllocatedLength() = 0;

    SCA_Event* GetReady() { return &m_ready; }

protected:
    SCA_Event m_ready;

private:
    SCA_MemPool(const SCA_MemPool&) = delete;
    SCA_MemPool& operator=(const SCA_MemPool&) = delete;
};
