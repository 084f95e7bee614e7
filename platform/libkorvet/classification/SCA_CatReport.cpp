/*
 * Collects the categories of one classification by name. GetCategory looks a name up in the hash
 * and, on a miss, builds the record and its name in one pool buffer, then enters the pointer in
 * the hash and, if asked, in the list. SetSamplePath takes its buffers from the same pool.
 * Records, names and paths therefore live until ClearAll, and pointers to them must not be kept
 * beyond it.
 */
#include "SCA_CatReport.h"

#include <cstring>
#include <new>

const char* SPP_GetClsModeDescription(SCA_ULONG mode)
{
    switch (mode) {
    case 100: return "File Extension";
    case 101: return "File Type";
    case 102: return "File Size";
    case 103: return "User";
    case 104: return "Creation Time";
    case 105: return "Modification Time";
    case 106: return "Last Access Time";
    case 107: return "Creation Date";
    case 108: return "Modification Date";
    case 109: return "Last Access Date";
    case 110: return "Creation Days";
    case 111: return "Modification Days";
    case 112: return "Last Access Days";
    case 114: return "Change Type";
    case 115: return "File Attribute";
    case 116: return "Directory";
    case 117: return "Creation Year";
    case 118: return "Modification Year";
    case 119: return "Last Access Year";
    case 121: return "Creation Hour";
    case 122: return "Change Hour";
    case 123: return "Last Access Hour";
    case 124: return "User Group";
    case 125: return "User Domain";
    case 126: return "Group Domain";
    case 133: return "Host";
    case 134: return "Share";
    default: return "Category";
    }
}

SCA_ULONG SPP_GetClsModeChartType(SCA_ULONG mode)
{
    if ((mode >= 110 && mode <= 112) || (mode >= 117 && mode <= 119) || (mode >= 121 && mode <= 123) ||
        (mode >= 130 && mode <= 132))
        return 1;
    return 0;
}

namespace {

// Pool buffers are packed back to back; lengths in multiples of 8 keep the
// records that follow aligned.
SCA_ULONG Round8(std::size_t n)
{
    // Adding 7 and clearing the low three bits rounds up: 13 becomes 20, then 16, while 16 becomes
    // 23 and falls back to 16.
    return static_cast<SCA_ULONG>((n + 7) & ~static_cast<std::size_t>(7));
}

} // namespace

int SCA_CatReport::Init()
{
    return m_memPool.Init();
}

int SCA_CatReport::ClearAll()
{
    // Buckets and list hold bare pointers into the pool, so they are emptied before its memory
    // goes.
    for (SCA_ULONG i = 0; i < SCA_NameHashTable<tagSCA_CLS_CATEGORY*>::BUCKETS; ++i)
        if (SCA_List<tagSCA_CLS_CATEGORY*>* bucket = m_catHash.GetBucket(i))
            bucket->Clear();
    m_catList.Clear();
    // The records live in the pool; they hold nothing that needs a destructor.
    m_memPool.ClearAll();
    m_catCount = 0;
    m_totalFiles = 0;
    m_totalSpace = 0;
    return 1;
}

int SCA_CatReport::GetCategory(const char* name, tagSCA_CLS_CATEGORY** out, void*)
{
    if (!name || !out)
        return 0;
    tagSCA_CLS_CATEGORY* cat = nullptr;
    if (m_catHash.GetItem(name, &cat)) {
        *out = cat;
        return 1;
    }
    std::size_t nameLen = std::strlen(name);
    // Bounding the name first keeps the sum below from overflowing.
    if (nameLen >= SCA_NIMB_MEM_PAGE_DATA)
        return 0;
    // The record and its name share one buffer: a 5-byte name adds Round8(6) = 8 bytes behind the
    // rounded record, so neither can outlive the other.
    std::size_t need = Round8(sizeof(tagSCA_CLS_CATEGORY)) + Round8(nameLen + 1);
    if (need > SCA_NIMB_MEM_PAGE_DATA)
        return 0;
    void* mem = m_memPool.AllocBuffer(static_cast<SCA_ULONG>(need));
    if (!mem)
        return 0;
    cat = new (mem) tagSCA_CLS_CATEGORY;
    cat->name = static_cast<char*>(mem) + Round8(sizeof(tagSCA_CLS_CATEGORY));
    std::memcpy(cat->name, name, nameLen + 1);
    if (!m_catHash.AddItem(cat, name))
        return 0;
    if (m_fillCatList && !m_catList.AddItemToTail(cat, name))
        return 0;
    ++m_catCount;
    *out = cat;
    return 1;
}

int SCA_CatReport::SetSamplePath(tagSCA_CLS_CATEGORY* category, const char* text)
{
    return SetSamplePath(category, text, text ? static_cast<SCA_ULONG>(std::strlen(text)) : 0);
}

int SCA_CatReport::SetSamplePath(tagSCA_CLS_CATEGORY* category, const char* text, SCA_ULONG length)
{
    if (!category)
        return 0;
    if (!text) {
        // Only the pointer is dropped. The size left behind has no effect, because the test below
        // looks at the pointer first and takes a new buffer.
        category->samplePath = nullptr;
        return 1;
    }
    // The last file counted wins; a buffer big enough is reused, so a large
    // category does not keep one path per file in the pool.
    if (!category->samplePath || category->samplePathSize < length + 1) {
        // Cleared before allocating, so a failure leaves no path instead of an earlier file's.
        category->samplePath = nullptr;
        category->samplePathSize = 0;
        if (length + 1 > SCA_NIMB_MEM_PAGE_DATA)
            return 0;
        // A path of 20 bytes needs 21 and gets 24, so a later one of up to 23 bytes fits the same
        // buffer.
        SCA_ULONG size = Round8(length + 1);
        char* buffer = static_cast<char*>(m_memPool.AllocBuffer(size));
        if (!buffer)
            return 0;
        category->samplePath = buffer;
        category->samplePathSize = size;
    }
    // The text needs no terminator of its own within length; it is added after the copy.
    std::memcpy(category->samplePath, text, length);
    category->samplePath[length] = 0;
    return 1;
}
