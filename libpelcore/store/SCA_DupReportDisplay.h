// What a viewer keeps per report between requests: the classification mode
// of its category list and filter, the rule list built from the selected
// categories, whether that filter is on and what the last filter pass found,
// and one cached category list per mode.
//
// Used by one request at a time (the report manager serialises them); no
// locks of its own.
#pragma once

#include "SCA_DupCategories.h"
#include "SCA_List.h"
#include "SCA_MemPool1.h"
#include "SCA_SearchRuleList.h"

class SCA_ConfigObj;
class SCA_DupReport;
class SCA_SearchRuleSet;
class SPP_Config;
class SPP_ConfigUser;

class SCA_DupReportDisplay : public SCA_Object {
public:
    SCA_DupReportDisplay(SPP_Config* config, SPP_ConfigUser* user, SCA_ConfigObj* params,
                         SCA_SearchRuleSet* customRules, SCA_ULONG reportId);
    ~SCA_DupReportDisplay() override;

    SCA_ULONG GetReportId() const { return m_reportId; }
    void SetReportId(SCA_ULONG id) { m_reportId = id; }
    SCA_ULONG GetFilterMode() const { return m_filterMode; }
    void SetFilterMode(SCA_ULONG mode) { m_filterMode = mode; }
    int IsFilterActive() const { return m_filterActive; }
    void SetFilterActive(int flag) { m_filterActive = flag; }
    SCA_ULONG GetFilteredSets() const { return m_filteredSets; }
    void SetFilteredSets(SCA_ULONG count) { m_filteredSets = count; }
    SCA_UINT64 GetFilteredSpace() const { return m_filteredSpace; }
    void SetFilteredSpace(SCA_UINT64 space) { m_filteredSpace = space; }
    SCA_SearchRuleList* GetFileFilter() { return &m_fileFilter; }

    // The category list of the report for the filter mode: the cached one,
    // or a new one classified on the caller's thread and cached. 1 or 0.
    int GetCategories(SCA_DupReport* report, SCA_DupCategories** out);
    // Empties the selection of every cached list; always 1.
    int ClearSelectedCategories();

private:
    SCA_DupReportDisplay(const SCA_DupReportDisplay&) = delete;
    SCA_DupReportDisplay& operator=(const SCA_DupReportDisplay&) = delete;

    SPP_Config* m_config;
    SPP_ConfigUser* m_user;
    SCA_ConfigObj* m_params;
    SCA_SearchRuleSet* m_customRules;
    SCA_ULONG m_reportId;
    SCA_ULONG m_filterMode = 100;
    int m_filterActive = 0;
    SCA_ULONG m_filteredSets = 0;
    SCA_UINT64 m_filteredSpace = 0;
    SCA_SearchRuleList m_fileFilter;
    SCA_List<SCA_DupCategories*> m_cache;
    SCA_MemPool1 m_memPool;
};
