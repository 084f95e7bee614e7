// The server's debug log: recent report messages and their counters.
//
// The log owns its messages: each is a copy of the report's descriptor with
// its own source and text, listed under its message id. It keeps the newest
// MaxDebugMessage of them (0: no limit); an older one leaves as a new one
// comes. Message ids grow through the whole life of the log, also across
// Clear, so a reader that asks for the messages after the last id it saw
// never gets one twice.
//
// Every member is safe to call from several threads at once, except
// GetMessageList, which is for a log that only one thread uses (a client's
// copy filled by Deserialize).
#pragma once

#include "SCA_List.h"
#include "SCA_RecordText.h"
#include "SCA_Report.h"

#include <mutex>

class SCA_ConfigObj;
class SPP_ConfigUser;

class SCA_DebugLog : public SCA_Object {
public:
    SCA_DebugLog() { m_status = 1; }
    // The server's log: it keeps the newest maxMessages messages. The user
    // configuration is not owned.
    SCA_DebugLog(SPP_ConfigUser* user, SCA_ULONG maxMessages);
    ~SCA_DebugLog() override { ClearMessages(); }

    SCA_DebugLog(const SCA_DebugLog&) = delete;
    SCA_DebugLog& operator=(const SCA_DebugLog&) = delete;

    SCA_List<tagSCA_ERROR_DESCR*>* GetMessageList() { return &m_messageList; }
    SCA_ULONG GetMessageCount() const { return Read(m_messageCount); }
    void SetMessageCount(SCA_ULONG v) { Write(m_messageCount, v); }
    SCA_ULONG GetMaxDebugMessage() const { return Read(m_maxDebugMessage); }
    void SetMaxDebugMessage(SCA_ULONG v);
    SCA_ULONG GetErrorCount() const { return Read(m_errorCount); }
    void SetErrorCount(SCA_ULONG v) { Write(m_errorCount, v); }
    SCA_ULONG GetLastMessageId() const { return Read(m_lastMessageId); }
    void SetLastMessageId(SCA_ULONG v) { Write(m_lastMessageId, v); }
    SCA_ULONG GetSessionId() const { return Read(m_sessionId); }
    void SetSessionId(SCA_ULONG v) { Write(m_sessionId, v); }
    SPP_ConfigUser* GetUserConfig() const { return m_user; }

    // Adds a copy of a report under the id, or under the next id (the last
    // id plus one) for SCA_NONE. With count set the message counts in the
    // message count and, at level 5, in the error count. The oldest message
    // leaves when the log is full. 1, or 0 when memory is short.
    int AddMessage(const tagSCA_ERROR_DESCR* descr, SCA_ULONG id = SCA_NONE, int count = 1);
    // Frees every message and zeroes the message and error counts; the ids
    // go on from the last one. 1.
    int Clear();

    // Appends a copy of the descriptor under the id, without the limit or
    // the counters. 1, or 0 when memory is short.
    int AppendCopy(const tagSCA_ERROR_DESCR* descr, SCA_ULONG id);
    // Frees every message.
    void ClearMessages();

    // Prints the messages to stdout, oldest first, one line each: date,
    // time, level and text (made safe for a terminal), then the counters.
    // The log holds report texts only, never a secret. 1.
    int Show();
    // Writes the messages as a text file at path, oldest first, one line
    // each (date, time, level, text; control characters made blanks, so a
    // message never forges a line), from one snapshot taken under the lock.
    // The file is written beside path under a temporary name and renamed
    // over it only once complete. 1, or 0 (reported) when it cannot be
    // written; path then stays as it was. The file is for its owner only
    // (mode 0600).
    int SaveTextReport(const char* path);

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
    SCA_ULONG Read(const SCA_ULONG& v) const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return v;
    }
    void Write(SCA_ULONG& v, SCA_ULONG value)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        v = value;
    }
    int AppendLocked(const tagSCA_ERROR_DESCR* descr, SCA_ULONG id);
    void ClearLocked();
    void TrimLocked();

    mutable std::mutex m_lock; // guards the list and the counters
    SPP_ConfigUser* m_user = nullptr;
    SCA_List<tagSCA_ERROR_DESCR*> m_messageList;
    SCA_ULONG m_messageCount = 0;
    SCA_ULONG m_maxDebugMessage = 0;
    SCA_ULONG m_errorCount = 0;
    SCA_ULONG m_lastMessageId = 0;
    SCA_ULONG m_sessionId = 0;
};
