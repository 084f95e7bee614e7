// One reader-writer lock per loaded report of the store, by reports mode and
// report id: the web pages and web tasks change a report's actions,
// originals, selections and filtered flags under its exclusive lock and read
// it (results pages, exports) under its shared lock. A report object itself
// carries no lock, and the store may hand the same object to several
// threads; keyed by id, the lock also covers a copy loaded again after an
// eviction.
//
// Never held across a wait for the task manager. A page that needs both a
// report and its display state takes the report's lock first.
#pragma once

#include "SCA_Types.h"

#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <utility>

// The locks of one report: rw guards its content; exports is held by an
// export for its whole run, so that the title it gives the report for its
// file is seen by no other export.
struct SCA_WebReportLock {
    std::shared_mutex rw;
    std::mutex exports;
};
typedef std::shared_ptr<SCA_WebReportLock> SCA_WebReportLockRef;

class SCA_WebReportLocks {
public:
    // The lock of the report; the same object for as long as anybody holds it.
    SCA_WebReportLockRef Get(SCA_ULONG reportsMode, SCA_ULONG reportId);

private:
    std::mutex m_lock;
    std::map<std::pair<SCA_ULONG, SCA_ULONG>, std::weak_ptr<SCA_WebReportLock>> m_locks;
};
