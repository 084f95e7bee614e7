/*
 * Throttles repeated log lines. Report, Flush and GetPending each take m_lock and work on the one
 * table m_kinds, while CloseLocked writes a kind's summary under the lock its caller holds. There
 * is no timer here: a window that has run out stays in the table until a later Report, a Flush or
 * destruction closes it.
 */
#include "SCA_RepeatedReport.h"

#include "SCA_Report.h"

#include <algorithm>

SCA_RepeatedReport::SCA_RepeatedReport(Clock clock, std::chrono::seconds window)
    : m_clock(std::move(clock)), m_window(window)
{
}

SCA_RepeatedReport::~SCA_RepeatedReport()
{
    Flush(true);
}

std::chrono::steady_clock::time_point SCA_RepeatedReport::Now() const
{
    return m_clock ? m_clock() : std::chrono::steady_clock::now();
}

// Call with m_lock held. The mutex is not recursive, so this must not lock it again.
void SCA_RepeatedReport::CloseLocked(Kind* kind)
{
    if (kind->counted > 0) {
        // The time since the window opened, not its set length: when the next line comes after 300
        // s, the summary says 300 s.
        auto seconds = std::chrono::duration_cast<std::chrono::seconds>(Now() - kind->opened).count();
        SCA_REPORT(kind->level, "%s: %u more in %lld s, the last: %s", kind->name.c_str(), unsigned(kind->counted),
                   static_cast<long long>(seconds), kind->last.c_str());
    }
    kind->counted = 0;
    kind->last.clear();
}

int SCA_RepeatedReport::Report(SCA_ULONG level, const char* kind, const std::string& text)
{
    std::lock_guard<std::mutex> lk(m_lock);
    const std::string name = kind ? kind : "";
    const auto now = Now();
    auto it = std::find_if(m_kinds.begin(), m_kinds.end(), [&](const Kind& k) { return k.name == name; });
    // A line exactly m_window old no longer counts: with 60 s, one at 59 s is counted, one at 60 s
    // opens a new window.
    if (it != m_kinds.end() && now - it->opened < m_window) {
        ++it->counted;
        it->last = text;
        return 0;
    }
    if (it != m_kinds.end()) {
        // Must come before level and opened are overwritten below, since the summary uses the old
        // ones.
        CloseLocked(&*it);
    } else {
        if (m_kinds.size() >= SCA_REPEAT_KINDS) {
            auto oldest = std::min_element(m_kinds.begin(), m_kinds.end(),
                                           [](const Kind& a, const Kind& b) { return a.opened < b.opened; });
            CloseLocked(&*oldest);
            m_kinds.erase(oldest);
        }
        m_kinds.push_back(Kind{});
        it = m_kinds.end() - 1;
        it->name = name;
    }
    it->level = level;
    it->opened = now;
    SCA_REPORT(level, "%s", text.c_str());
    return 1;
}

void SCA_RepeatedReport::Flush(bool all)
{
    std::lock_guard<std::mutex> lk(m_lock);
    const auto now = Now();
    for (auto it = m_kinds.begin(); it != m_kinds.end();) {
        if (all || now - it->opened >= m_window) {
            CloseLocked(&*it);
            it = m_kinds.erase(it);
        } else {
            ++it;
        }
    }
}

SCA_ULONG SCA_RepeatedReport::GetPending(const char* kind)
{
    std::lock_guard<std::mutex> lk(m_lock);
    for (const Kind& k : m_kinds)
        if (k.name == (kind ? kind : ""))
            return k.counted;
    return 0;
}
