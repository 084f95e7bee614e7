// The server's debug log: recent report messages and their counters.
#pragma once

#include "SCA_List.h"
#include "SCA_RecordText.h"
#include "SCA_Report.h"

class SCA_DebugLog : public SCA_Object {
public:
    SCA_DebugLog() { m_status = 1; }

    SCA_List<tagSCA_ERROR_DESCR*>* GetMessageList() { return &m_messageList; }
    SCA_RECORD_VALUE(SCA_ULONG, MessageCount, m_messageCount)
    SCA_RECORD_VALUE(SCA_ULONG, MaxDebugMessage, m_maxDebugMessage)
    SCA_RECORD_VALUE(SCA_ULONG, ErrorCount, m_errorCount)
    SCA_RECORD_VALUE(SCA_ULONG, LastMessageId, m_lastMessageId)
    SCA_RECORD_VALUE(SCA_ULONG, SessionId, m_sessionId)

private:
    SCA_List<tagSCA_ERROR_DESCR*> m_messageList;
    SCA_ULONG m_messageCount = 0;
    SCA_ULONG m_maxDebugMessage = 0;
    SCA_ULONG m_errorCount = 0;
    SCA_ULONG m_lastMessageId = 0;
    SCA_ULONG m_sessionId = 0;
};
