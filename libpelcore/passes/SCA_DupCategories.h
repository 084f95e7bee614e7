// The categories of one classification run, sorted for display, with the
// names of the categories the user selected among them.
//
// The list keeps its own copies of the category records (name, sample path,
// counts), so it stays valid after the classifier that produced them is
// gone.
#pragma once

#include "SCA_ConfigObj.h"
#include "SCA_MemPool1.h"
#include "tagSCA_CLS_CATEGORY.h"

#include <memory>

class SCA_CatReport;

class SCA_DupCategories : public SCA_Object {
public:
    // Copies and sorts (by disk space) every category of the report; the
    // status word is 1 when that worked.
    explicit SCA_DupCategories(SCA_CatReport* report);
    ~SCA_DupCategories() override;

    SCA_ULONG GetClsMode() const { return m_clsMode; }
    tagSCA_CLS_CATEGORY** GetCategories() const { return m_categories; }
    SCA_ULONG GetCategoryCount() const { return m_count; }
    SCA_UINT64 GetTotalSpace() const { return m_totalSpace; }
    // One field per selected category, named after it.
    SCA_ConfigObj* GetSelectedCategories() { return &m_selected; }
    int IsCategorySelected(const char* name) { return name && m_selected.IsFieldExists(name) ? 1 : 0; }

private:
    SCA_DupCategories(const SCA_DupCategories&) = delete;
    SCA_DupCategories& operator=(const SCA_DupCategories&) = delete;

    char* CopyText(const char* text);

    SCA_ULONG m_clsMode = SCA_NONE;
    tagSCA_CLS_CATEGORY** m_categories = nullptr;
    SCA_ULONG m_count = 0;
    SCA_UINT64 m_totalSpace = 0;
    SCA_ConfigObj m_selected;
    std::unique_ptr<tagSCA_CLS_CATEGORY[]> m_records;
    SCA_MemPool1 m_texts;
};
