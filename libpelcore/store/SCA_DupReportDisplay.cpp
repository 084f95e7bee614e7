/*
 * Classifies a report into categories on demand and keeps the result for each filter mode, so
 * switching back to an earlier mode costs only a lookup. The mode alone is the cache key; the
 * report argument is read only on a miss. The object owns the cached lists and deletes them at its
 * end, so callers must not keep them longer.
 */
#include "SCA_DupReportDisplay.h"

#include "SCA_DupClassifier.h"
#include "SCA_Report.h"

#include <memory>
#include <new>

SCA_DupReportDisplay::SCA_DupReportDisplay(SPP_Config* config, SPP_ConfigUser* user, SCA_ConfigObj* params,
                                           SCA_SearchRuleSet* customRules, SCA_ULONG reportId)
    : m_config(config), m_user(user), m_params(params), m_customRules(customRules), m_reportId(reportId),
      m_fileFilter(user)
{
    // Stays 0 when the pool cannot be set up, which GetStatus shows to the creator.
    m_status = 0;
    if (!m_memPool.Reset()) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportDisplay::SCA_DupReportDisplay: cannot init memory pool");
        return;
    }
    m_status = 1;
}

SCA_DupReportDisplay::~SCA_DupReportDisplay()
{
    for (SCA_ListItem<SCA_DupCategories*>& item : m_cache)
        delete item.element;
    m_cache.Clear();
    m_memPool.ClearAll();
}

int SCA_DupReportDisplay::GetCategories(SCA_DupReport* report, SCA_DupCategories** out)
{
    if (!out)
        return 0;
    SCA_DupCategories* list = nullptr;
    if (m_cache.GetItem(m_filterMode, &list)) {
        *out = list;
        return 1;
    }
    std::unique_ptr<SCA_DupClassifier> classifier(new (std::nothrow)
                                                      SCA_DupClassifier(m_config, m_user, m_params, m_customRules));
    if (!classifier || !classifier->GetStatus() || !classifier->DoClassify(report, m_filterMode, 1, nullptr))
        return 0;
    std::unique_ptr<SCA_DupCategories> created(new (std::nothrow) SCA_DupCategories(classifier->GetCatReport()));
    if (!created || !created->GetStatus()) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportDisplay::GetCategories: cannot create categories object");
        return 0;
    }
    // The unique_ptr owns the list until the cache has accepted it, so a failed add deletes it and
    // out stays untouched.
    if (!m_cache.AddItemToTail(created.get(), m_filterMode)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportDisplay::GetCatList: cannot add categories object");
        return 0;
    }
    *out = created.release();
    return 1;
}

int SCA_DupReportDisplay::ClearSelectedCategories()
{
    for (SCA_ListItem<SCA_DupCategories*>& item : m_cache)
        item.element->GetSelectedCategories()->Clear();
    return 1;
}
