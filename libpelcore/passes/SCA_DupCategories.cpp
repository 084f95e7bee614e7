/*
 * Copies the categories of a report in two passes: the first counts the entries of the hash
 * buckets, the second fills one array of records and an array of pointers into it, and only the
 * pointers are sorted. Names and sample paths go into the pool m_texts, so they last as long as
 * the records. The status word rises to 1 as the last step, so an early return leaves it 0 and the
 * count 0; a report without categories still succeeds, with a null list.
 */
#include "SCA_DupCategories.h"

#include "SCA_CatReport.h"
#include "SCA_Report.h"
#include "SCA_SortCategories.h"

#include <cstdlib>
#include <cstring>
#include <new>

SCA_DupCategories::SCA_DupCategories(SCA_CatReport* report) : m_selected("Categories")
{
    m_status = 0;
    if (!report)
        return;
    m_clsMode = report->GetClsMode();
    m_totalSpace = report->GetTotalSpace();
    SCA_NameHashTable<tagSCA_CLS_CATEGORY*>* hash = report->GetCatHash();
    constexpr SCA_ULONG buckets = SCA_NameHashTable<tagSCA_CLS_CATEGORY*>::BUCKETS;
    SCA_ULONG count = 0;
    for (SCA_ULONG b = 0; b < buckets; ++b)
        if (SCA_List<tagSCA_CLS_CATEGORY*>* bucket = hash->GetBucket(b))
            count += bucket->Count();
    if (count) {
        m_categories = static_cast<tagSCA_CLS_CATEGORY**>(std::calloc(count, sizeof(tagSCA_CLS_CATEGORY*)));
        m_records.reset(new (std::nothrow) tagSCA_CLS_CATEGORY[count]);
        if (!m_categories || !m_records || !m_texts.Init()) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupCategories::SCA_DupCategories: Cannot alloc category list");
            return;
        }
    }
    SCA_ULONG n = 0;
    // The arrays hold exactly the count of the first pass, so both loops also stop at n == count.
    for (SCA_ULONG b = 0; b < buckets && n < count; ++b) {
        SCA_List<tagSCA_CLS_CATEGORY*>* bucket = hash->GetBucket(b);
        for (SCA_ListItem<tagSCA_CLS_CATEGORY*>* it = bucket ? bucket->GetHead() : nullptr; it && n < count;
             it = it->next) {
            const tagSCA_CLS_CATEGORY* source = it->element;
            tagSCA_CLS_CATEGORY* copy = &m_records[n];
            copy->fileCount = source->fileCount;
            copy->diskSpace = source->diskSpace;
            copy->selected = source->selected;
            copy->name = CopyText(source->name ? source->name : "");
            copy->samplePath = source->samplePath ? CopyText(source->samplePath) : nullptr;
            if (!copy->name || (source->samplePath && !copy->samplePath)) {
                SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupCategories::SCA_DupCategories: Cannot alloc category list");
                return;
            }
            // The size includes the closing zero: a path of 10 characters gives 11, no path gives
            // 0.
            copy->samplePathSize = copy->samplePath ? static_cast<SCA_ULONG>(std::strlen(copy->samplePath) + 1) : 0;
            m_categories[n++] = copy;
        }
    }
    m_count = n;
    SCA_SortCategories(m_categories, m_count, 0);
    m_status = 1;
}

SCA_DupCategories::~SCA_DupCategories()
{
    std::free(m_categories);
    m_texts.ClearAll();
}

char* SCA_DupCategories::CopyText(const char* text)
{
    std::size_t length = std::strlen(text) + 1;
    // A text must fit one pool page with its closing zero; a longer one gives null, and the
    // constructor then gives up the whole list.
    if (length > SCA_NIMB_MEM_PAGE_DATA)
        return nullptr;
    char* copy = static_cast<char*>(m_texts.AllocBuffer(static_cast<SCA_ULONG>(length)));
    if (copy)
        std::memcpy(copy, text, length);
    return copy;
}
