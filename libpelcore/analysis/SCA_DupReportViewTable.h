// The analysis views over the reports of one report manager, by id (ids from
// 0, never reused while the table lives): views are made here over clones of
// the manager's index entries and kept until deleted. The server makes one
// table beside its report manager, so every control connection and web page
// sees the same views and ids.
//
// Threads: the table's lock covers the map of views and the next id only;
// copying the index entries runs under the manager's own lock. A view is
// handed out under shared ownership (the Ref form) and serves one thread at
// a time: holding its Ref is holding its use, a second thread asking for it
// waits until the first lets go (so a thread holds one view at a time), and
// a view deleted while held stays whole until let go. The raw-pointer form
// is for single-threaded callers (tests, tools): the view lives until it is
// deleted.
//
// The views use the manager: the table must go before it.
#pragma once

#include "SCA_Types.h"

#include <map>
#include <memory>
#include <mutex>

class SCA_DupReportManager;
class SCA_DupReportView;
template <class T>
struct SCA_DupUseSlot;

typedef std::shared_ptr<SCA_DupReportView> SCA_DupReportViewRef;

class SCA_DupReportViewTable {
public:
    explicit SCA_DupReportViewTable(SCA_DupReportManager* manager);
    ~SCA_DupReportViewTable();

    SCA_DupReportViewTable(const SCA_DupReportViewTable&) = delete;
    SCA_DupReportViewTable& operator=(const SCA_DupReportViewTable&) = delete;

    SCA_DupReportManager* GetManager() const { return m_manager; }

    // A view over clones of the index entries that the filter selects, under
    // the next view id.
    int AddReportView(SCA_ULONG reportsMode, int filter, SCA_ULONG column, SCA_ULONG matchMode, const char* pattern,
                      SCA_DupReportViewRef* view);
    int AddReportView(SCA_ULONG reportsMode, int filter, SCA_ULONG column, SCA_ULONG matchMode, const char* pattern,
                      SCA_DupReportView** view);
    // The view of an id, for one thread at a time. 1 or 0.
    int GetReportView(SCA_ULONG viewId, SCA_DupReportViewRef* view);
    int DeleteReportView(SCA_ULONG viewId);

    // Drops every view; the next id is kept. Always 1.
    int ClearAll();

private:
    typedef SCA_DupUseSlot<SCA_DupReportView> ViewSlot;

    SCA_DupReportManager* m_manager;
    std::mutex m_lock;
    std::map<SCA_ULONG, std::shared_ptr<ViewSlot>> m_views;
    SCA_ULONG m_nextViewId = 0;
};
