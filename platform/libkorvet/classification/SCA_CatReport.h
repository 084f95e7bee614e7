// The category report of one classification: the categories by name, the
// pool their records come from, and the totals.
#pragma once

#include "SCA_List.h"
#include "SCA_MemPool1.h"
#include "SCA_NameHashTable.h"
#include "SCA_RecordText.h"
#include "tagSCA_CLS_CATEGORY.h"

// Display name of a classification mode code; "Category" for the codes
// without a name of their own.
const char* SPP_GetClsModeDescription(SCA_ULONG mode);
// Chart kind of a classification mode: 1 (bars) for the modes whose
// categories form a range (ages in days 110-112, years 117-119, hours
// 121-123, week days 130-132), 0 for every other.
SCA_ULONG SPP_GetClsModeChartType(SCA_ULONG mode);

class SCA_CatReport : public SCA_Object {
public:
    SCA_CatReport() { m_status = 1; }
    ~SCA_CatReport() override { ClearAll(); }

    // Makes the pool ready for category records; 1 or 0.
    int Init();
    // Forgets every category and releases their memory; the totals go to 0.
    // Mode, title and the view settings stay. Always 1.
    int ClearAll();
    // The category of exactly that name, created with zero counts when new
    // (and appended to the category list while FillCatList is set). The
    // third argument is unused. 1, or 0 when memory is short.
    int GetCategory(const char* name, tagSCA_CLS_CATEGORY** out, void* reserved);
    // Points the category's sample path at a copy of the text in the report's
    // pool, reusing its buffer when the text fits; a null text clears it.
    // 0 when memory is short (the sample path is then null).
    int SetSamplePath(tagSCA_CLS_CATEGORY* category, const char* text);
    int SetSamplePath(tagSCA_CLS_CATEGORY* category, const char* text, SCA_ULONG length);

    SCA_RECORD_TEXT(Title, m_title)
    SCA_RECORD_VALUE(SCA_ULONG, ViewMode, m_viewMode)
    SCA_RECORD_VALUE(SCA_ULONG, SortMode, m_sortMode)
    SCA_RECORD_VALUE(SCA_ULONG, ClsMode, m_clsMode)
    const char* GetClsModeDescription() const { return SPP_GetClsModeDescription(m_clsMode); }
    SCA_RECORD_VALUE(SCA_ULONG, CatCount, m_catCount)
    SCA_RECORD_VALUE(SCA_ULONG, TotalFiles, m_totalFiles)
    SCA_RECORD_VALUE(SCA_UINT64, TotalSpace, m_totalSpace)
    SCA_NameHashTable<tagSCA_CLS_CATEGORY*>* GetCatHash() { return &m_catHash; }
    SCA_MemPool1* GetMemPool() { return &m_memPool; }
    SCA_List<tagSCA_CLS_CATEGORY*>* GetCatList() { return &m_catList; }
    SCA_RECORD_VALUE(int, FillCatList, m_fillCatList)

    // One more file of that size.
    void AddTotals(SCA_UINT64 size)
    {
        ++m_totalFiles;
        m_totalSpace += size;
    }

private:
    SCA_CatReport(const SCA_CatReport&) = delete;
    SCA_CatReport& operator=(const SCA_CatReport&) = delete;

    char m_title[SCA_NAME_SIZE] = {};
    SCA_ULONG m_viewMode = 0;
    SCA_ULONG m_sortMode = 0;
    SCA_ULONG m_clsMode = 100;
    SCA_ULONG m_catCount = 0;
    SCA_ULONG m_totalFiles = 0;
    SCA_UINT64 m_totalSpace = 0;
    SCA_NameHashTable<tagSCA_CLS_CATEGORY*> m_catHash;
    SCA_MemPool1 m_memPool;
    SCA_List<tagSCA_CLS_CATEGORY*> m_catList;
    int m_fillCatList = 0;
};
