/*
 * Hands out buffers by advancing an offset in the current page, the newest in the page list. Each
 * page keeps used plus free equal to 32768, so one comparison tells AllocBuffer whether AddPage
 * must supply another. The list deletes only its items, so ClearAll and Reset free the page blocks
 * themselves, and the buffers cut from those blocks die with them.
 */
#include "SCA_MemPool1.h"

#include "SCA_Report.h"

#include <cstdlib>

static_assert(sizeof(tagSCA_NIMB_MEM_PAGE) == 32780, "page block: data then three 32-bit fields");

SCA_MemPool1::SCA_MemPool1()
{
    m_status = 1;
}

SCA_MemPool1::~SCA_MemPool1()
{
    ClearAll();
}

int SCA_MemPool1::Init()
{
    if (!m_current && !AddPage())
        return 0;
    m_ready.Set();
    return 1;
}

int SCA_MemPool1::ClearAll()
{
    // The walk reads only the list item after each free, not the freed page; Clear then drops the
    // items.
    for (SCA_ListItem<tagSCA_NIMB_MEM_PAGE*>& item : m_pages)
        std::free(item.element);
    m_pages.Clear();
    m_current = nullptr;
    m_allocated = 0;
    m_ready.Reset();
    return 1;
}

int SCA_MemPool1::Reset()
{
    tagSCA_NIMB_MEM_PAGE* first = nullptr;
    while (m_pages.Count() > 1) {
        tagSCA_NIMB_MEM_PAGE* page = nullptr;
        m_pages.GetTailItem(&page);
        std::free(page);
        m_pages.DeleteTailItem();
    }
    if (m_pages.GetHeadItem(&first)) {
        first->used = 0;
        first->free = SCA_NIMB_MEM_PAGE_DATA;
        // Page ids continue from the kept page: if it has id 0, the next page gets 1.
        m_pages.SetNextItemId(first->id + 1);
    }
    m_current = first;
    m_allocated = 0;
    return 1;
}

void* SCA_MemPool1::AllocBuffer(SCA_ULONG length)
{
    if (length > SCA_NIMB_MEM_PAGE_DATA) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_MemPool1: Unsupported buffer length - " SCA_FMT_L,
                   static_cast<SCA_LONG>(length));
        return nullptr;
    }
    // A buffer never spans pages: with 100 bytes free, a request for 200 starts a new page and
    // those 100 stay unused.
    if ((!m_current || m_current->free < length) && !AddPage())
        return nullptr;
    void* buffer = m_current->data + m_current->used;
    m_current->used += length;
    m_current->free -= length;
    m_allocated += length;
    return buffer;
}

int SCA_MemPool1::ReleaseBuffer(void*)
{
    return 0;
}

int SCA_MemPool1::AddPage()
{
    auto* page = static_cast<tagSCA_NIMB_MEM_PAGE*>(std::malloc(sizeof(tagSCA_NIMB_MEM_PAGE)));
    if (!page) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot alloc " SCA_FMT_L " bytes of memory",
                   static_cast<SCA_LONG>(sizeof(tagSCA_NIMB_MEM_PAGE)));
        return 0;
    }
    page->free = SCA_NIMB_MEM_PAGE_DATA;
    page->used = 0;
    SCA_ULONG id = 0;
    if (!m_pages.AddItemToTail(page, &id)) {
        std::free(page);
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot alloc " SCA_FMT_L " bytes of memory",
                   static_cast<SCA_LONG>(sizeof(tagSCA_NIMB_MEM_PAGE)));
        return 0;
    }
    page->id = id;
    m_current = page;
    m_ready.Set();
    return 1;
}
