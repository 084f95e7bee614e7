// Statistics of a multi-report summary over report-index entries: entries
// grouped by host name and, within a host, by input signature (both exact
// and case-sensitive, in the order first met). Every input takes the figures
// of its newest complete report (a stopped or failed search's, or one with
// errors, never stands for its input), every host sums its inputs and the
// statistics sum the hosts.
//
// Calling order: AddReportList (or AddReport per entry), UpdateStats,
// SortHosts, then read. The entries stay the caller's and must outlive the
// statistics. Sums are 64-bit; 32-bit file counts handed out are clamped.
#pragma once

#include "SCA_DupStatsHost.h"

class SCA_DupStats : public SCA_Object {
public:
    SCA_DupStats();
    ~SCA_DupStats() override;
    SCA_DupStats(const SCA_DupStats&) = delete;
    SCA_DupStats& operator=(const SCA_DupStats&) = delete;

    // AddReport for every entry in list order; 0 at the first failure.
    int AddReportList(SCA_List<SCA_DupReportInfo*>* list);
    int AddReport(SCA_DupReportInfo* info);
    // Recomputes every input, host and overall sum; 1.
    int UpdateStats();
    // Reorders the hosts: 0/1 name up/down, 2/3 total space, 4/5 total
    // files, 6/7 duplicate space, 8/9 duplicate files (ascending/descending).
    // Hosts with equal keys keep their order. 0 for another mode (with two
    // or more hosts), the list then unchanged.
    int SortHosts(SCA_ULONG mode);
    // Removes and destroys every host; the figures keep their values. 1.
    int ClearAll();

    SCA_List<SCA_DupStatsHost*>* GetHostList() { return &m_hosts; }
    SCA_ULONG GetHostCount() const { return m_hosts.Count(); }

    SCA_ULONG GetReportCount() const { return m_reportCount; }
    void SetReportCount(SCA_ULONG value) { m_reportCount = value; }
    SCA_ULONG GetTotalFiles() const { return SCA_ClampCount(m_totalFiles); }
    void SetTotalFiles(SCA_ULONG value) { m_totalFiles = value; }
    SCA_UINT64 GetTotalSpace() const { return m_totalSpace; }
    void SetTotalSpace(SCA_UINT64 value) { m_totalSpace = value; }
    SCA_ULONG GetDupFiles() const { return SCA_ClampCount(m_dupFiles); }
    void SetDupFiles(SCA_ULONG value) { m_dupFiles = value; }
    SCA_UINT64 GetDupSpace() const { return m_dupSpace; }
    void SetDupSpace(SCA_UINT64 value) { m_dupSpace = value; }
    SCA_UINT64 GetTotalFiles64() const { return m_totalFiles; }
    SCA_UINT64 GetDupFiles64() const { return m_dupFiles; }

private:
    SCA_List<SCA_DupStatsHost*> m_hosts;
    SCA_ULONG m_reportCount = 0;
    SCA_UINT64 m_totalFiles = 0;
    SCA_UINT64 m_totalSpace = 0;
    SCA_UINT64 m_dupFiles = 0;
    SCA_UINT64 m_dupSpace = 0;
};
