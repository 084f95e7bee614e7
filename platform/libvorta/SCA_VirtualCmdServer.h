// The command server's own description: how many connections it holds and
// the host name and version it announces.
#pragma once

#include "SCA_RecordText.h"

class SCA_VirtualCmdServer : public SCA_Object {
public:
    SCA_VirtualCmdServer() { m_status = 1; }

    SCA_RECORD_VALUE(SCA_ULONG, AgentCount, m_agentCount)
    SCA_RECORD_TEXT(ServerHostName, m_serverHostName)
    SCA_RECORD_TEXT(ServerVersion, m_serverVersion)

private:
    SCA_ULONG m_agentCount = 0;
    char m_serverHostName[SCA_NAME_SIZE] = {};
    char m_serverVersion[SCA_DATE_SIZE] = {};
};
