/*
 * Cuts buffers from large pages, each behind a header with its length, and reuses released ones
 * before cutting more. ReleaseBuffer reads the header to choose a size class and stores the
 * pointer in a slot of that class's list, where a later AllocBuffer of the same class looks first.
 * The slots point into the pages, so ClearAll, Reset and the destructor drop them before pages are
 * freed or rewound.
 */
#include "SCA_MemPool2.h"

#include "SCA_Report.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr SCA_ULONG kHeader = sizeof(SCA_ULONG);

// The length header in front of a buffer; buffers are packed without
// alignment, so the header is copied, not dereferenced.
SCA_ULONG HeaderOf(const void* buffer)
{
    SCA_ULONG length;
    std::memcpy(&length, static_cast<const unsigned char*>(buffer) - kHeader, kHeader);
    return length;
}

} // namespace

SCA_MemPool2::SCA_MemPool2(SCA_ULONG bucketWidth) : m_bucketWidth(bucketWidth ? bucketWidth : DEFAULT_BUCKET_WIDTH)
{
    m_status = 1;
}

SCA_MemPool2::~SCA_MemPool2()
{
    FreeReleased();
    FreePages();
}

void SCA_MemPool2::FreeReleased()
{
    for (SCA_ULONG i = 0; i < BUCKETS; ++i) {
        if (!m_released[i])
            continue;
        // Each element is a slot page with a heap block of its own; the buffers in its slots lie
        // inside the pool's pages and must not be freed here.
        for (auto& item : *m_released[i])
            std::free(item.element);
        delete m_released[i];
        m_released[i] = nullptr;
    }
}

void SCA_MemPool2::FreePages()
{
    for (auto& item : m_pages)
        std::free(item.element);
    m_pages.Clear();
    m_current = nullptr;
}

int SCA_MemPool2::Init()
{
    if (!m_current && !AddPage())
        return 0;
    m_ready.Set();
    return 1;
}

int SCA_MemPool2::ClearAll()
{
    FreeReleased();
    FreePages();
    m_allocCount = 0;
    m_reuseCount = 0;
    m_allocatedLength = 0;
    m_ready.Reset();
    return 1;
}

int SCA_MemPool2::Reset()
{
    // Released buffers must be forgotten before the rewind, or a later AllocBuffer could return
    // one that overlaps a buffer newly cut from the kept page.
    FreeReleased();
    while (m_pages.Count() > 1) {
        std::free(m_pages.GetTail()->element);
        m_pages.DeleteTailItem();
    }
    m_current = m_pages.GetHead() ? m_pages.GetHead()->element : nullptr;
    if (m_current) {
        m_current->used = 0;
        m_current->free = SCA_NIMB_MEMPOOL2_PAGE_DATA;
    }
    m_allocCount = 0;
    m_reuseCount = 0;
    m_allocatedLength = 0;
    return 1;
}

int SCA_MemPool2::AddPage()
{
    auto* page = static_cast<tagSCA_NIMB_MEMPOOL2_PAGE*>(std::malloc(sizeof(tagSCA_NIMB_MEMPOOL2_PAGE)));
    if (!page) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot alloc " SCA_FMT_L " bytes of memory",
                   static_cast<SCA_LONG>(sizeof(tagSCA_NIMB_MEMPOOL2_PAGE)));
        return 0;
    }
    page->used = 0;
    page->free = SCA_NIMB_MEMPOOL2_PAGE_DATA;
    SCA_ULONG id = SCA_NONE;
    if (!m_pages.AddItemToTail(page, &id)) {
        std::free(page);
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot alloc " SCA_FMT_L " bytes of memory",
                   static_cast<SCA_LONG>(sizeof(SCA_ListItem<tagSCA_NIMB_MEMPOOL2_PAGE*>)));
        return 0;
    }
    page->id = id;
    m_current = page;
    return 1;
}

void* SCA_MemPool2::AllocBuffer(SCA_ULONG length)
{
    // The header shares the page with its buffer, so the limit is lower by its size; the check
    // also keeps length plus header from overflowing below.
    if (length > SCA_NIMB_MEMPOOL2_PAGE_DATA - kHeader) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_MemPool2: Unsupported buffer length - " SCA_FMT_L,
                   static_cast<SCA_LONG>(length));
        return nullptr;
    }
    void* reused = nullptr;
    if (GetReleasedBuffer(length, &reused)) {
        ++m_reuseCount;
        return reused;
    }
    SCA_ULONG need = length + kHeader;
    if ((!m_current || m_current->free < need) && !AddPage())
        return nullptr;
    // With a 4-byte header, a first buffer of 10 bytes starts at offset 4 and leaves used at 14,
    // so the next starts at 18.
    unsigned char* at = m_current->data + m_current->used;
    std::memcpy(at, &length, kHeader);
    m_allocatedLength += length;
    m_current->used += need;
    m_current->free -= need;
    ++m_allocCount;
    return at + kHeader;
}

int SCA_MemPool2::ReleaseBuffer(void* buffer)
{
    if (!buffer)
        return 0;
    SCA_ULONG length = HeaderOf(buffer);
    SCA_ULONG cls = GetSizeClass(length);
    // The list is made on the first release in a class; if that fails, the buffer stays in its
    // page but cannot be reused.
    if (!m_released[cls]) {
        m_released[cls] = new (std::nothrow) ReleasedList(0);
        if (!m_released[cls]) {
            SCA_REPORT(SCA_LEVEL_ERROR, "Cannot alloc released buffer list (" SCA_FMT_L ")",
                       static_cast<SCA_LONG>(cls));
            return 0;
        }
    }
    tagSCA_NIMB_MEMPOOL2_RELEASED_PAGE* page = nullptr;
    if (!GetReleasedPage(m_released[cls], &page))
        return 0;
    // The page came back with count below the number of slots, so a null slot exists. Reuse leaves
    // gaps, hence the scan instead of indexing by count.
    for (SCA_ULONG i = 0; i < SCA_NIMB_MEMPOOL2_RELEASED_SLOTS; ++i) {
        if (!page->slots[i]) {
            page->slots[i] = buffer;
            ++page->count;
            // A reused buffer was never added back, so a second release must
            // not take the counter below zero.
            m_allocatedLength -= length < m_allocatedLength ? length : m_allocatedLength;
            return 1;
        }
    }
    SCA_REPORT(SCA_LEVEL_ERROR, "SCA_MemPool2::ReleaseBuffer: internal error.");
    return 0;
}

int SCA_MemPool2::GetReleasedPage(ReleasedList* list, tagSCA_NIMB_MEMPOOL2_RELEASED_PAGE** page)
{
    for (auto& item : *list) {
        if (item.element->count < SCA_NIMB_MEMPOOL2_RELEASED_SLOTS) {
            *page = item.element;
            return 1;
        }
    }
    return AddReleasedPage(list, page);
}

int SCA_MemPool2::AddReleasedPage(ReleasedList* list, tagSCA_NIMB_MEMPOOL2_RELEASED_PAGE** page)
{
    // Zeroed memory matters: a null slot means free, and count must start at 0.
    auto* made =
        static_cast<tagSCA_NIMB_MEMPOOL2_RELEASED_PAGE*>(std::calloc(1, sizeof(tagSCA_NIMB_MEMPOOL2_RELEASED_PAGE)));
    SCA_ULONG id = SCA_NONE;
    if (!made || !list->AddItemToTail(made, &id)) {
        std::free(made);
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot alloc released buffer page (" SCA_FMT_L ")",
                   static_cast<SCA_LONG>(sizeof(tagSCA_NIMB_MEMPOOL2_RELEASED_PAGE)));
        return 0;
    }
    made->id = id;
    *page = made;
    return 1;
}

int SCA_MemPool2::GetReleasedBuffer(SCA_ULONG length, void** buffer)
{
    SCA_ULONG cls = GetSizeClass(length);
    ReleasedList* list = m_released[cls];
    if (!list)
        return 0;
    for (auto& item : *list) {
        tagSCA_NIMB_MEMPOOL2_RELEASED_PAGE* page = item.element;
        for (SCA_ULONG i = 0; i < SCA_NIMB_MEMPOOL2_RELEASED_SLOTS; ++i) {
            void* candidate = page->slots[i];
            // Sharing a class does not prove the fit, so the stored length decides: within one
            // class, a released buffer of 100 bytes serves a request for 80 but not for 120. Its
            // header keeps 100, so the next release files it by full length.
            if (!candidate || HeaderOf(candidate) < length)
                continue;
            *buffer = candidate;
            page->slots[i] = nullptr;
            // An emptied slot page goes at once, and an emptied list after it. The walk stands on
            // that item, so the function must return without stepping on.
            if (--page->count == 0) {
                list->DeleteItem(page->id);
                std::free(page);
                if (list->Count() == 0) {
                    delete list;
                    m_released[cls] = nullptr;
                }
            }
            return 1;
        }
    }
    return 0;
}

int SCA_MemPool2::GetReleasedCounts(SCA_ULONG* buckets, SCA_ULONG* pages) const
{
    SCA_ULONG b = 0, p = 0;
    for (SCA_ULONG i = 0; i < BUCKETS; ++i) {
        // GetReleasedBuffer nulls the entry of a list it empties, so a drained bucket drops out of
        // the count.
        if (m_released[i]) {
            ++b;
            p += m_released[i]->Count();
        }
    }
    if (buckets)
        *buckets = b;
    if (pages)
        *pages = p;
    return 1;
}
