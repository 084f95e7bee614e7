#include "SCA_DupReportViewTable.h"

#include "SCA_DupReportManager.h"
#include "SCA_DupReportView.h"
#include "SCA_DupUseSlot.h"
#include "SCA_Report.h"

#include <new>

namespace {

// Oldest search first: by the search's date and time (the report's absolute
// time), the id only between searches of the same moment. An imported
// report keeps the time of its search but takes a new, higher id.
int CompareReportTimes(const void* a, const void* b)
{
    auto* x = static_cast<SCA_ListItem<SCA_DupReportInfo*>*>(static_cast<const tagSCA_LIST_SORT_ITEM*>(a)->item);
    auto* y = static_cast<SCA_ListItem<SCA_DupReportInfo*>*>(static_cast<const tagSCA_LIST_SORT_ITEM*>(b)->item);
    SCA_UINT64 tx = x->element ? x->element->GetAbsTime() : 0;
    SCA_UINT64 ty = y->element ? y->element->GetAbsTime() : 0;
    if (tx != ty)
        return tx < ty ? -1 : 1;
    return x->id < y->id ? -1 : (x->id > y->id ? 1 : 0);
}

} // namespace

SCA_DupReportViewTable::SCA_DupReportViewTable(SCA_DupReportManager* manager) : m_manager(manager)
{
}

SCA_DupReportViewTable::~SCA_DupReportViewTable()
{
    ClearAll();
}

int SCA_DupReportViewTable::AddReportView(SCA_ULONG reportsMode, int filter, SCA_ULONG column, SCA_ULONG matchMode,
                                          const char* pattern, SCA_DupReportViewRef* out)
{
    if (!out)
        return 0;
    auto slot = std::make_shared<ViewSlot>();
    slot->object.reset(new (std::nothrow) SCA_DupReportView(m_manager, reportsMode));
    if (!slot->object) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportViewTable::AddReportView: cannot create report view object");
        return 0;
    }
    if (!m_manager->CopyReports(reportsMode, filter, column, matchMode, pattern, slot->object->GetReports())) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportViewTable::AddReportView: cannot copy reports info");
        return 0;
    }
    // The analyses take an input's last report as its newest and the history
    // charts draw the reports in list order: the view holds them oldest
    // search first, whatever order the store lists them in.
    slot->object->GetReports()->SortItems(&CompareReportTimes);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        SCA_ULONG id = m_nextViewId++;
        slot->object->SetViewId(id);
        m_views.emplace(id, slot);
    }
    *out = ViewSlot::TakeUse(slot);
    return 1;
}

int SCA_DupReportViewTable::AddReportView(SCA_ULONG reportsMode, int filter, SCA_ULONG column, SCA_ULONG matchMode,
                                          const char* pattern, SCA_DupReportView** out)
{
    SCA_DupReportViewRef view;
    if (!AddReportView(reportsMode, filter, column, matchMode, pattern, &view))
        return 0;
    if (out)
        *out = view.get();
    return 1;
}

int SCA_DupReportViewTable::GetReportView(SCA_ULONG viewId, SCA_DupReportViewRef* out)
{
    std::shared_ptr<ViewSlot> slot;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto found = m_views.find(viewId);
        if (found == m_views.end())
            return 0;
        slot = found->second;
    }
    if (out)
        *out = ViewSlot::TakeUse(slot);
    return 1;
}

int SCA_DupReportViewTable::DeleteReportView(SCA_ULONG viewId)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_views.erase(viewId)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportViewTable::DeleteReportView: invalid view ID - " SCA_FMT_UL, viewId);
        return 0;
    }
    return 1;
}

int SCA_DupReportViewTable::ClearAll()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_views.clear();
    return 1;
}
