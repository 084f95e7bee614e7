// The server's history of scanned inputs: one record per run input, per
// server and per share, with the totals over all runs. Owns its records.
#pragma once

#include "SCA_InputStatsServer.h"
#include "SCA_InputStatsShare.h"
#include "SCA_InputStatsTask.h"
#include "SCA_List.h"

class SCA_InputStats : public SCA_Object {
public:
    SCA_InputStats() { m_status = 1; }
    ~SCA_InputStats() override { ClearAll(); }

    SCA_List<SCA_InputStatsTask*>* GetTasks() { return &m_tasks; }
    SCA_List<SCA_InputStatsServer*>* GetServers() { return &m_servers; }
    SCA_List<SCA_InputStatsShare*>* GetShares() { return &m_shares; }
    SCA_RECORD_VALUE(SCA_ULONG, TotalServers, m_totalServers)
    SCA_RECORD_VALUE(SCA_ULONG, TotalShares, m_totalShares)
    SCA_RECORD_VALUE(SCA_ULONG, TotalTasks, m_totalTasks)
    SCA_RECORD_VALUE(SCA_UINT64, TotalFiles, m_totalFiles)
    SCA_RECORD_VALUE(SCA_UINT64, TotalSpace, m_totalSpace)
    SCA_RECORD_VALUE(SCA_UINT64, FirstTaskTime, m_firstTaskTime)
    SCA_RECORD_VALUE(SCA_UINT64, LastTaskTime, m_lastTaskTime)

    // Counts one finished search over inputs (item names: directories or
    // shares "//host/share" or "\\host\share"): a task record with its
    // input counts, the servers and shares seen for the first time, and the
    // totals. Host names compare without case; a server or share reached
    // by several inputs of the run counts once for it; a name too long for
    // its record is kept cut and found again in that form. 1, or 0 without
    // an input list.
    int Update(SCA_List<SCA_ULONG>* inputs, SCA_ULONG files, SCA_UINT64 space);

    // Deletes every record and zeroes the totals. Always 1.
    int ClearAll();

    // The totals under their own names, then the children "Tasks",
    // "Servers" and "Shares" with one child per record, named by its id.
    int Serialize(SCA_ConfigObj* obj) const;
    int Deserialize(SCA_ConfigObj* obj);

    template <class B>
    void Bind(B& b)
    {
        b.U32("TotalServers", m_totalServers);
        b.U32("TotalShares", m_totalShares);
        b.U32("TotalTasks", m_totalTasks);
        b.U64("TotalFiles", m_totalFiles);
        b.U64("TotalSpace", m_totalSpace);
        b.U64("FirstTaskTime", m_firstTaskTime);
        b.U64("LastTaskTime", m_lastTaskTime);
    }

private:
    SCA_List<SCA_InputStatsTask*> m_tasks;
    SCA_List<SCA_InputStatsServer*> m_servers;
    SCA_ULONG m_totalServers = 0;
    SCA_List<SCA_InputStatsShare*> m_shares;
    SCA_ULONG m_totalShares = 0;
    SCA_ULONG m_totalTasks = 0;
    SCA_UINT64 m_totalFiles = 0;
    SCA_UINT64 m_totalSpace = 0;
    SCA_UINT64 m_firstTaskTime = 0;
    SCA_UINT64 m_lastTaskTime = 0;
};
