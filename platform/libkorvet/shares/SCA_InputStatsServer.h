// History of one scanned server: its shares and the runs that reached it.
#pragma once

#include "SCA_Object.h"
#include "SCA_RecordText.h"

// Keeps the history of one scanned server. SCA_InputStats::Update creates the record when a host
// first appears, gives it the id assigned by the list, and then counts a run at most once however
// many inputs reach the host. Shares refer to their server by this id.
class SCA_ConfigObj;

class SCA_InputStatsServer : public SCA_Object {
public:
    SCA_InputStatsServer() { m_status = 1; }

    SCA_RECORD_VALUE(SCA_ULONG, ServerId, m_serverId)
    SCA_RECORD_TEXT(ServerName, m_serverName)
    SCA_RECORD_VALUE(SCA_ULONG, TotalShares, m_totalShares)
    SCA_RECORD_VALUE(SCA_ULONG, TotalTasks, m_totalTasks)
    void AddShare() { ++m_totalShares; }
    void AddTask() { ++m_totalTasks; }
    SCA_RECORD_VALUE(SCA_UINT64, FirstTaskTime, m_firstTaskTime)
    SCA_RECORD_VALUE(SCA_UINT64, LastTaskTime, m_lastTaskTime)

    int Serialize(SCA_ConfigObj* obj) const;
    int Deserialize(SCA_ConfigObj* obj);

    template <class B>
    void Bind(B& b)
    {
        b.U32("ServerId", m_serverId);
        b.Text("ServerName", m_serverName);
        b.U32("TotalShares", m_totalShares);
        b.U32("TotalTasks", m_totalTasks);
        b.U64("FirstTaskTime", m_firstTaskTime);
        b.U64("LastTaskTime", m_lastTaskTime);
    }

private:
    // SCA_NONE until the record has been added to the server list.
    SCA_ULONG m_serverId = SCA_NONE;
    // Longer host names are cut to this buffer, and lookups compare the cut form.
    char m_serverName[SCA_DATE_SIZE] = {};
    SCA_ULONG m_totalShares = 0;
    SCA_ULONG m_totalTasks = 0;
    SCA_UINT64 m_firstTaskTime = 0;
    SCA_UINT64 m_lastTaskTime = 0;
};
