// The server's debug log: recent report messages and their counters.
//
// The log owns its messages: each is a copy of the report's descriptor with
// its own source and text, listed under its message id.
#pragma once

#include "SCA_List.h"
#include "SCA_RecordText.h"
#include "SCA_Report.h"

class SCA_ConfigObj;

class SCA_DebugLog : public SCA_Object {
public:
    SCA_DebugLog() { m_status = 1; }
    ~SCA_DebugLog() override { ClearMessages(); }

    SCA_DebugLog(const SCA_DebugLog&) = delete;
    SCA_DebugLog& operator=(const SCA_DebugLog&) = delete;

    SCA_List<tagSCA_ERROR_DESCR*>* GetMessageList() { return &m_messageList; }
    SCA_RECORD_VALUE(SCA_ULONG, MessageCount, m_messageCount)
    SCA_RECORD_VALUE(SCA_ULONG, MaxDebugMessage, m_maxDebugMessage)
    SCA_RECORD_VALUE(SCA_ULONG, ErrorCount, m_errorCount)
    SCA_RECORD_VALUE(SCA_ULONG, LastMessageId, m_lastMessageId)
    SCA_RECORD_VALUE(SCA_ULONG, SessionId, m_sessionId)

    // Appends a copy of the descriptor under the id. 1, or 0 when memory is
    // short.
    int AppendCopy(const tagSCA_ERROR_DESCR* descr, SCA_ULONG id);
    // Frees every message.
    void ClearMessages();

    // The counters ("SessionId", "LastMessageId", "MessageCount",
    // "ErrorCount") and one child "Message" per message ("Id", "Level",
    // "Date", "Time", "Source", "Line", "Text") for the messages after
    // lastMessageId (all of them for SCA_NONE), the newest count of them, in
    // order. 1 or 0.
    int Serialize(SCA_ConfigObj* obj, SCA_ULONG count, SCA_ULONG lastMessageId);
    // Replaces counters and messages with those in obj. 1, or 0 (the log
    // emptied) for an object without the counters.
    int Deserialize(SCA_ConfigObj* obj);

private:
    SCA_List<tagSCA_ERROR_DESCR*> m_messageList;
    SCA_ULONG m_messageCount = 0;
    SCA_ULONG m_maxDebugMessage = 0;
    SCA_ULONG m_errorCount = 0;
    SCA_ULONG m_lastMessageId = 0;
    SCA_ULONG m_sessionId = 0;
};
