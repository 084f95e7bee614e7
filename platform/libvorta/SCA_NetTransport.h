// One control connection as its user sees it: connect, send a message, wait
// for the next one, and copy whole files over it.
//
// A client's transport is made without a link and connects with Connect; the
// server makes one per accepted connection around its link. After Connect
// both ends hold the same four connection numbers: the server's start time
// and a random number of the server for this connection, the client's start
// time and a random number of the client; and the client holds the server's
// version and login mode.
//
// Each request carries a sequence number that its reply repeats; a reply to
// an earlier call (one that came after that call's wait gave up) is dropped,
// so it is never taken for the reply to the call waiting now.
//
// Files travel in frames of at most the chunk size, each end checking size
// and SHA-256 of the whole file. A downloaded file is written to a temporary
// file beside the local path and renamed over it only when complete and
// correct.
#pragma once

#include "SCA_NetLimits.h"
#include "SCA_Object.h"

#include <atomic>
#include <string>

class SCA_NetBuffer;
class SCA_NetLink;
class SCA_NetMessage;
class SCA_ProgressObj;

// Direction of a file transfer, as the server's policy hook is told it.
constexpr SCA_ULONG SCA_NET_DOWNLOAD = 0; // server to client
constexpr SCA_ULONG SCA_NET_UPLOAD = 1; // client to server

class SCA_NetTransport : public SCA_Object {
public:
    // Takes over the link (null for a client that is still to connect).
    explicit SCA_NetTransport(SCA_NetLink* link = nullptr);
    ~SCA_NetTransport() override;

    SCA_NetTransport(const SCA_NetTransport&) = delete;
    SCA_NetTransport& operator=(const SCA_NetTransport&) = delete;

    // Connects (closing an earlier connection first), sets up TLS and checks
    // the server certificate against the pinned one, all within timeoutMs
    // (SCA_NET_ERR_TIMEOUT after it), then takes the server's welcome within
    // the stall limit. 1, or 0 with an error code.
    int Connect(const char* host, SCA_USHORT port, SCA_ULONG timeoutMs, SCA_ULONG* error);
    // Closes the connection; later calls fail with SCA_NET_ERR_NOT_CONNECTED.
    void Close();
    int IsConnected() const;
    // 1 when a connection is open but its peer has closed it meanwhile (a
    // server's idle limit, a restart): the next exchange would fail.
    int IsClosedByPeer() const;

    // Ends the wait of a client connection at once, from any thread: the
    // exchange that waits now, or the next one to wait, fails with
    // SCA_NET_ERR_STOPPED and the connection is closed. Nothing else ends a
    // wait on a peer that stopped answering before its time-out.
    void Interrupt();
    // Takes back an interrupt no wait has met (the exchange had ended
    // before it), once the thread that used the connection is done with
    // it; a connection that survived then goes on.
    void ClearInterrupt();

    // flags is unused (0). 1 or 0 with an error code.
    int SendMessage(SCA_ULONG flags, SCA_NetMessage* message, SCA_ULONG* error);
    // Replaces the message with the reply to the last request sent; 0 with
    // SCA_NET_ERR_TIMEOUT when none came in time, or another code when the
    // connection broke (it is then closed).
    int WaitForMessage(SCA_ULONG timeoutMs, SCA_NetMessage* message, SCA_ULONG* error);
    // Largest reply WaitForMessage takes from now on: a larger one is
    // refused at its header (SCA_NET_ERR_TOO_LARGE) and the connection
    // closed. 0 (the default) is the limits' frameBytes.
    void SetReplyLimit(SCA_UINT64 maxBytes) { m_replyBytes = maxBytes; }

    // whole is kept for the callers' form (1). 1 or 0 with an error code.
    int DownloadFile(const char* serverPath, const char* localPath, int whole, SCA_ULONG* error,
                     SCA_ProgressObj* progress);
    int UploadFile(const char* localPath, const char* serverPath, int whole, SCA_ULONG* error,
                   SCA_ProgressObj* progress);

    SCA_UINT64 GetServerStartTime() const { return m_serverStart; }
    SCA_UINT64 GetServerConnectTime() const { return m_serverConnect; }
    SCA_UINT64 GetClientStartTime() const { return m_clientStart; }
    SCA_UINT64 GetClientConnectTime() const { return m_clientConnect; }
    SCA_ULONG GetServerLoginMode() const { return m_loginMode; }
    const char* GetServerVersion() const { return m_serverVersion.c_str(); }

    // The server's side of a connection sets what it told the client.
    void SetConnectionNumbers(SCA_UINT64 serverStart, SCA_UINT64 serverConnect, SCA_UINT64 clientStart,
                              SCA_UINT64 clientConnect, SCA_ULONG loginMode);
    SCA_NetLink* GetLink() const { return m_link; }

private:
    int Fail(SCA_ULONG* error, SCA_ULONG code, bool close);
    int ReadReply(unsigned char kind, SCA_NetBuffer* payload, SCA_ULONG* error);

    SCA_NetLink* m_link;
    // An eventfd every wait of a client's link also watches: made by the
    // first Connect, kept until the transport goes.
    std::atomic<int> m_interruptFd{-1};
    SCA_NetLimits m_limits;
    SCA_ULONG m_seq = 0;
    SCA_ULONG m_lastSent = 0;
    SCA_UINT64 m_replyBytes = 0;
    SCA_UINT64 m_serverStart = 0;
    SCA_UINT64 m_serverConnect = 0;
    SCA_UINT64 m_clientStart = 0;
    SCA_UINT64 m_clientConnect = 0;
    SCA_ULONG m_loginMode = 0;
    std::string m_serverVersion;
};

// Random 64-bit number that is never 0.
SCA_UINT64 SCA_NetRandom64();
