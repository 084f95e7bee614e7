// The network client of the server interface: each operation is one request
// and its reply over the client's own TLS connection.
//
// A call adds the operation's request fields in table order (linking an
// object argument under the field's name for the time of the call), sends,
// waits up to the reply time-out, and fails on a reply named "ERR" (keeping
// the reason it gives, GetLastReason) or on a reply field that is missing (a
// number or text as a plain field, an object as a child object of exactly
// that name). Texts are taken whole: one longer than its buffer
// (SCA_NAME_SIZE, or SCA_PATH_SIZE for the path-like fields) fails the call
// instead of being cut. An object result is detached from the
// reply and belongs to the caller; on failure no object result is handed out
// (the out-parameter is null).
//
// One call at a time: a second thread waits for the first call to end. A
// caller that needs several steps without another call in between (two
// exchanges, or an exchange and a file transfer) holds GetCallLock().
#pragma once

#include "SCA_NetMessage.h"
#include "SCA_NetTransport.h"
#include "SCA_PelimorVirtual.h"

#include <mutex>
#include <string>
#include <string_view>

class SCA_PelimorClient : public SCA_PelimorVirtual {
public:
    using SCA_Object::GetStatus;

    // The reply time-out of every call, in milliseconds.
    static constexpr SCA_ULONG kReplyTimeoutMs = 60000;
    // The longest reason a failed call takes from the server.
    static constexpr std::size_t kMaxReasonBytes = 1024;

    SCA_PelimorClient();
    ~SCA_PelimorClient() override;

    SCA_PelimorClient(const SCA_PelimorClient&) = delete;
    SCA_PelimorClient& operator=(const SCA_PelimorClient&) = delete;

    // Connects the transport. 1, or 0 with the transport's error code in
    // *error and the names and port unchanged. A host name longer than 31
    // bytes is kept whole for the connection and cut (on a character
    // boundary) only in GetName and GetFullName.
    int Connect(const char* host, SCA_USHORT port, SCA_ULONG timeoutMs, SCA_ULONG* error);

    const char* GetName() const { return m_hostName; }
    const char* GetFullName() const { return m_fullName; }
    SCA_USHORT GetPort() const { return m_port; }
    // The error code the transport wrote in the last send or wait.
    SCA_ULONG GetStatusCode() const { return m_statusCode; }
    SCA_NetTransport* GetNetTransport() { return &m_transport; }
    SCA_ULONG GetReplyTimeout() const { return m_replyTimeout; }
    // Lowers the reply time-out (tests).
    void SetReplyTimeout(SCA_ULONG ms) { m_replyTimeout = ms; }
    std::recursive_mutex& GetCallLock() { return m_callLock; }
    // Why the server refused the last call, as its log says it (text from
    // the server: show it escaped); empty when the call succeeded or the
    // server gave no reason. Read it under the call lock where other threads
    // call too.
    const std::string& GetLastReason() const { return m_lastReason; }
    // Whether the last call got the server's reply (a refusal too): a call
    // that failed without one may have been done by the server all the same.
    bool WasAnswered() const { return m_answered; }

#define SCA_PELIMOR_OVERRIDE(...) SCA_PELIMOR_DECLARE(__VA_ARGS__) override;
    SCA_PELIMOR_OPERATIONS(SCA_PELIMOR_OVERRIDE)
#undef SCA_PELIMOR_OVERRIDE

    // The exchange of one operation of the table. args holds, per field in
    // table order, the address of the IN number, the IN text or object
    // pointer itself, or the OUT parameter.
    int Call(const SCA_PelimorOperation& op, void* const* args);

private:
    SCA_NetTransport m_transport;
    SCA_NetMessage m_request;
    SCA_NetMessage m_reply;
    char m_hostName[32] = {};
    char m_fullName[SCA_NAME_SIZE] = {};
    SCA_USHORT m_port = 0xFFFF;
    SCA_ULONG m_statusCode = 0;
    SCA_ULONG m_replyTimeout = kReplyTimeoutMs;
    std::string m_lastReason;
    bool m_answered = false;
    std::recursive_mutex m_callLock;
};

// What a door shows for a call the server refused (SCA_WithReason, the one
// form of every door): the door's own text, then the server's reason for it
// (GetLastReason) in parentheses. The door's text alone when the server gave
// no reason (the connection was lost, the call never reached the server).
std::string SCA_WithServerReason(const SCA_PelimorClient* client, std::string_view what);

// Reports at error level (SCA_REPORT) what the server refused with its
// reason, as SCA_WithServerReason shows it; call it right after the refused
// call. 0.
int SCA_ReportRefusal(const SCA_PelimorClient* client, const char* format, ...) __attribute__((format(printf, 2, 3)));
