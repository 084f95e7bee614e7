/*
 * Files report entries under hosts, then sums and orders the hosts. AddReport hands each entry to
 * the host of its name, which files it further by input. Adding leaves the sums untouched;
 * UpdateStats pulls them up from the hosts, so a sort by space or file count must come after it.
 * The list holds bare pointers to hosts that this class owns and ClearAll deletes.
 */
#include "SCA_DupStats.h"

#include "SCA_DupReportInfo.h"
#include "SCA_Report.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <vector>

SCA_DupStats::SCA_DupStats()
{
    m_status = 1;
}

SCA_DupStats::~SCA_DupStats()
{
    ClearAll();
}

int SCA_DupStats::AddReportList(SCA_List<SCA_DupReportInfo*>* list)
{
    if (!list)
        return 0;
    // Entries added before a failure stay in; a null entry also ends the run.
    for (auto& item : *list)
        if (!AddReport(item.element))
            return 0;
    return 1;
}

int SCA_DupStats::AddReport(SCA_DupReportInfo* info)
{
    if (!info)
        return 0;
    SCA_DupStatsHost* host = nullptr;
    if (!m_hosts.GetItem(info->GetHostName(), &host) || !host) {
        std::unique_ptr<SCA_DupStatsHost> created(new (std::nothrow) SCA_DupStatsHost(info->GetHostName()));
        if (!created) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupStats::AddReport: cannot create host object");
            return 0;
        }
        // The unique_ptr keeps ownership until the list has accepted the host, so a failed add
        // frees it.
        if (!m_hosts.AddItemToTail(created.get(), info->GetHostName())) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupStats::AddReport: cannot add host object");
            return 0;
        }
        host = created.release();
    }
    if (!host->AddReport(info))
        return 0;
    // Stops at the 32-bit maximum instead of wrapping to 0.
    if (m_reportCount != 0xFFFFFFFFu)
        ++m_reportCount;
    return 1;
}

int SCA_DupStats::UpdateStats()
{
    // Starting from zero lets a repeated call recompute the sums rather than add to them.
    m_totalFiles = 0;
    m_totalSpace = 0;
    m_dupFiles = 0;
    m_dupSpace = 0;
    for (auto& item : m_hosts) {
        SCA_DupStatsHost* host = item.element;
        host->UpdateStats();
        // The 64-bit getters matter here: two hosts of 3,000,000,000 files give 6,000,000,000,
        // which clamped counts could not carry.
        m_totalFiles += host->GetTotalFiles64();
        m_totalSpace += host->GetTotalSpace();
        m_dupFiles += host->GetDupFiles64();
        m_dupSpace += host->GetDupSpace();
    }
    return 1;
}

int SCA_DupStats::SortHosts(SCA_ULONG mode)
{
    if (m_hosts.Count() < 2)
        return 1;
    typedef std::function<bool(const SCA_DupStatsHost*, const SCA_DupStatsHost*)> Less;
    auto byName = [](const SCA_DupStatsHost* a, const SCA_DupStatsHost* b) {
        // strcmp compares as unsigned characters.
        return std::strcmp(a->GetHostName(), b->GetHostName()) < 0;
    };
    auto by = [](SCA_UINT64 (*key)(const SCA_DupStatsHost*)) {
        return [key](const SCA_DupStatsHost* a, const SCA_DupStatsHost* b) { return key(a) < key(b); };
    };
    Less less;
    // Half the mode picks the key, its lowest bit the direction: mode 5 gives 5 / 2 = 2, total
    // files, and 5 % 2 = 1, descending.
    switch (mode / 2) {
    case 0: less = byName; break;
    case 1: less = by([](const SCA_DupStatsHost* h) { return h->GetTotalSpace(); }); break;
    case 2: less = by([](const SCA_DupStatsHost* h) { return h->GetTotalFiles64(); }); break;
    case 3: less = by([](const SCA_DupStatsHost* h) { return h->GetDupSpace(); }); break;
    case 4: less = by([](const SCA_DupStatsHost* h) { return h->GetDupFiles64(); }); break;
    default:
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupStats::SortHosts: invalid sorting mode - %lu",
                   static_cast<unsigned long>(mode));
        return 0;
    }
    // Descending swaps the comparator's arguments; reversing an ascending result would also
    // reverse hosts of equal keys.
    const bool descending = mode % 2 == 1;
    std::vector<SCA_DupStatsHost*> hosts;
    try {
        hosts.reserve(m_hosts.Count());
    } catch (const std::bad_alloc&) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupStats::SortHostss: Cannot alloc %lu bytes of memory",
                   static_cast<unsigned long>(m_hosts.Count() * sizeof(SCA_DupStatsHost*)));
        return 0;
    }
    for (auto& item : m_hosts)
        hosts.push_back(item.element);
    // A stable sort keeps hosts of equal keys in the order they were met.
    if (descending)
        std::stable_sort(hosts.begin(), hosts.end(),
                         [&less](const SCA_DupStatsHost* a, const SCA_DupStatsHost* b) { return less(b, a); });
    else
        std::stable_sort(hosts.begin(), hosts.end(), less);
    // Clear drops the entries but not the hosts, whose pointers are kept in the vector and go back
    // under the same names.
    m_hosts.Clear();
    for (SCA_DupStatsHost* host : hosts)
        m_hosts.AddItemToTail(host, host->GetHostName());
    return 1;
}

int SCA_DupStats::ClearAll()
{
    for (auto& item : m_hosts)
        delete item.element;
    m_hosts.Clear();
    return 1;
}
