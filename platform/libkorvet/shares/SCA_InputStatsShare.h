// History of one scanned share of a server.
#pragma once

#include "SCA_Object.h"
#include "SCA_RecordText.h"

// Keeps the history of one scanned share and ties it to its server by id. SCA_InputStats::Update
// looks for a record with both the same server id and the same name before it creates one, and
// counts a run once per share.
class SCA_ConfigObj;

class SCA_InputStatsShare : public SCA_Object {
public:
    SCA_InputStatsShare() { m_status = 1; }

    SCA_RECORD_VALUE(SCA_ULONG, ShareId, m_shareId)
    SCA_RECORD_TEXT(ShareName, m_shareName)
    SCA_RECORD_VALUE(SCA_ULONG, ServerId, m_serverId)
    SCA_RECORD_VALUE(SCA_ULONG, TotalTasks, m_totalTasks)
    void AddTask() { ++m_totalTasks; }
    SCA_RECORD_VALUE(SCA_UINT64, FirstTaskTime, m_firstTaskTime)
    SCA_RECORD_VALUE(SCA_UINT64, LastTaskTime, m_lastTaskTime)

    int Serialize(SCA_ConfigObj* obj) const;
    int Deserialize(SCA_ConfigObj* obj);

    template <class B>
    void Bind(B& b)
    {
        b.U32("ShareId", m_shareId);
        b.Text("ShareName", m_shareName);
        b.U32("ServerId", m_serverId);
        b.U32("TotalTasks", m_totalTasks);
        b.U64("FirstTaskTime", m_firstTaskTime);
        b.U64("LastTaskTime", m_lastTaskTime);
    }

private:
    SCA_ULONG m_shareId = SCA_NONE;
    // Holds the whole "//host/share" form, not the share part alone.
    char m_shareName[SCA_NAME_SIZE] = {};
    // Must equal the id of a server record, or lookups miss this share.
    SCA_ULONG m_serverId = SCA_NONE;
    SCA_ULONG m_totalTasks = 0;
    SCA_UINT64 m_firstTaskTime = 0;
    SCA_UINT64 m_lastTaskTime = 0;
};
