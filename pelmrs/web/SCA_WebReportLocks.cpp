#include "SCA_WebReportLocks.h"

SCA_WebReportLockRef SCA_WebReportLocks::Get(SCA_ULONG reportsMode, SCA_ULONG reportId)
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto key = std::make_pair(reportsMode, reportId);
    auto found = m_locks.find(key);
    if (found != m_locks.end())
        if (SCA_WebReportLockRef held = found->second.lock())
            return held;
    // Entries nobody holds any more are dropped as new ones come, so the
    // table stays as small as the set of reports in use.
    for (auto it = m_locks.begin(); it != m_locks.end();)
        it = it->second.expired() ? m_locks.erase(it) : std::next(it);
    auto made = std::make_shared<SCA_WebReportLock>();
    m_locks[key] = made;
    return made;
}
