// The command server: the TLS listening socket of the control port, its
// accepting thread and one thread per connection.
//
// Per connection it makes an SCA_NetServerAgent with an id unique among the
// live connections (never 0 or 0xFFFFFFFF), tells the client the version,
// the login mode (asked of GetServerLoginMode each time) and the connection
// numbers, then calls ConnectEvent once, DoCommand for each request in
// arrival order, and DisconnectEvent once when the connection has ended. A
// request whose DoCommand returned 0 is answered by an empty "ERR" reply;
// every reply repeats its request's sequence number.
//
// What a connection may do is bounded by the SCA_NetLimits current when the
// server was made: frame size (smallest before SetAuthenticated(1), largest
// only after SetLargeRequests(1)), the memory the requests in flight hold at
// once (a large frame's bytes from its header, each request's decoded tree
// from the end of its frame, both until it was answered), nesting and
// entries, the number of live connections (the next is told the server is
// busy), the time for the handshake and greeting, the time to log in, the
// time a logged-in connection may stay silent and the time a frame or
// transfer may stall. A connection that breaks a bound or sends bytes that
// are not the protocol is closed alone, with one log line.
//
// Places (SCA_NetPlaces). Peers are counted by address group (an IPv4
// address, an IPv6 /64). Connections not logged in never hold the places
// reserved for logged-in ones, each group holds only a few of the rest, and a
// group opens new connections only at a bounded rate, the groups of one IPv6
// /48 together at another (one that logs in gives its share back): one place
// cannot lock others out. Of the places before login, some are kept for
// groups not seen in a flood (none of whose connections lately ended without
// logging in); a group that never logged in takes only a part of them, and
// each takes one kept place while it holds no other. When every place a
// newcomer may take is held, a connection that has not logged in gives way,
// over the general share and the kept places alike, so that a flood replaces
// itself: a silent one first, then a handshake whose peer went quiet, then
// one past its grace, then one within it of the newcomer's standing or a
// lower one (a group seen in a flood stands lowest, a group that logged in
// and was not seen since highest), idle ones before those under way (the
// order is told in SCA_NetPlaces.h). None is exempt: a greeted connection of
// a group that logged in before too gives way past its grace, and a group
// stands lowest once one of its connections ended without logging in, so
// that logging in once from many addresses holds no place for good. The
// connection's thread tells the places when the server waits for its next
// request. Logged-in connections are capped per account and,
// for users who may not manage users, per address group; those users never
// take the kept places either, so the server's account and those who manage
// users find a place (AdmitLogin).
//
// The accepting thread starts with Lock, which the most derived class calls
// once it is fully built (SCA_NetServer<T>::StartAccepting): before that
// connections wait in the queue, so no event reaches an object under
// construction. StopAll ends the accepting thread and every connection; once
// it returns, no DoCommand, ConnectEvent or DisconnectEvent runs or follows. A
// derived class stops the server (StopAll) before its own members go.
//
// File transfer: a client's download or upload is served only on a logged-in
// connection and only when GetFileTransferRoot names a directory for it (the
// default refuses every transfer). The file must lie directly in that
// directory and be a regular file reached without following a link. An upload
// goes to an unnamed temporary file, is checked (size, SHA-256) and then
// linked in under its name, never replacing a file; a failed or cut upload
// leaves nothing behind. An upload offers its size first: one over the frame
// limit after login (SCA_NetLimits::frameBytes, the largest report that can
// travel as one object) is refused before a byte is written. Paths from the
// client are shown escaped in the reports.
#pragma once

#include "SCA_NetLimits.h"
#include "SCA_NetPlaces.h"
#include "SCA_RecordText.h"
#include "SCA_ThreadObj.h"

#include <atomic>
#include <list>
#include <mutex>
#include <string>

class SCA_NetLink;
class SCA_NetMessage;
class SCA_NetServerAgent;
struct SCA_NetFrame;
typedef struct ssl_ctx_st SSL_CTX;

class SCA_VirtualCmdServer : public SCA_ThreadObj {
public:
    // Sets up the identity (certificate and key in the data root) and the
    // listening socket on port (0: a free port, see GetPort). The status word
    // stays 0, with an error code, when either fails.
    SCA_VirtualCmdServer(const char* version, SCA_USHORT port, SCA_ULONG* error);
    ~SCA_VirtualCmdServer() override;

    virtual int DoCommand(SCA_NetServerAgent* agent, SCA_NetMessage* request, SCA_NetMessage* reply) = 0;
    virtual int ConnectEvent(SCA_NetServerAgent* agent) = 0;
    virtual int DisconnectEvent(SCA_NetServerAgent* agent) = 0;
    virtual SCA_ULONG GetServerLoginMode() = 0;

    // Policy of file transfers: given the connection, the direction
    // (SCA_NET_DOWNLOAD or SCA_NET_UPLOAD) and the server path the client
    // named, 1 with the directory the file must lie in, or 0 to refuse.
    virtual int GetFileTransferRoot(SCA_NetServerAgent* agent, SCA_ULONG direction, const char* serverPath,
                                    std::string* root);
    // Asked at the end of each whole upload, before it is linked in under its
    // name: 1 to take it, 0 to refuse it (it is then removed and the client
    // told it failed). file is a readable path of the uploaded bytes. The
    // default takes every upload.
    virtual int CheckUpload(SCA_NetServerAgent* agent, const char* serverPath, const char* file);
    // Told of each upload linked in under its name (the path the client
    // named); the default does nothing.
    virtual void FileUploaded(SCA_NetServerAgent* agent, const char* serverPath);

    // Asked by the login handler on the connection's own thread before it
    // accepts a login: 1 when the connection may be logged in as account,
    // which it then counts as; 0, with why, when the account already holds
    // its connections, or a user who may not manage users (privileged 0)
    // would pass the cap of its address group or find every place for such
    // users taken. An empty account is held to no cap per account. A
    // connection whose owner logs in without asking counts as one without
    // an account and without privilege.
    int AdmitLogin(SCA_NetServerAgent* agent, const char* account, int privileged, std::string* why);

    // The accepting thread, started by Lock.
    SCA_ULONG ThreadFunc() override;

    // Ends the accepting thread and every connection; waits for handlers that
    // run. Safe to call more than once. 1.
    int StopAll();

    // The port the server listens on (the chosen one when 0 was asked for).
    SCA_USHORT GetPort() const { return m_port; }
    // Connections being served now.
    SCA_ULONG GetAgentCount() const { return m_agentCount.load(std::memory_order_acquire); }
    SCA_RECORD_TEXT(ServerHostName, m_serverHostName)
    SCA_RECORD_TEXT(ServerVersion, m_serverVersion)
    SCA_UINT64 GetServerStartTime() const { return m_serverStart; }

private:
    struct Connection;

    struct Exchange;

    void Serve(Connection* conn);
    int ServeConnection(Connection* conn, std::string* why);
    // The handshake, the client's greeting and the welcome: the link once
    // the welcome went out; null when the connection ends here (why says why
    // where it did not end in the ordinary way).
    SCA_NetLink* Greet(Connection* conn, std::string* why);
    // Decodes, runs and answers the request frame read last; 0 when the
    // connection must end.
    int ServeRequest(Connection* conn, Exchange* x, std::string* why);
    // Why a frame could not be read, unless the peer closed or the server
    // stops.
    void NoteReadFailure(SCA_ULONG code, bool authenticated, SCA_UINT64 limit, std::string* why);
    // Charges bytes of a request in flight to the server-wide budget (into
    // *charged); false when they do not fit. The uncharge gives back what
    // *charged holds.
    bool ChargeRequest(SCA_UINT64 bytes, SCA_UINT64* charged);
    void UnchargeRequest(SCA_UINT64* charged);
    // Both answer the client; 0 when the connection must end.
    int ServeDownload(Connection* conn, const SCA_NetFrame& frame, std::string* why);
    int ServeUpload(Connection* conn, const SCA_NetFrame& frame, std::string* why);
    // 0 when allowed (rootFd and name set), else an error code to answer.
    SCA_ULONG CheckTransfer(Connection* conn, SCA_ULONG direction, const std::string& path, int* rootFd,
                            std::string* name);
    void ReapEnded();
    // Accepts one waiting connection and gives it its place and thread, or
    // closes it; false when none was waiting (or the server stops).
    bool AcceptOne();
    // The connection past its TLS handshake.
    void MarkShookHands(Connection* conn);
    // The connection past its greeting; false when it was closed meanwhile.
    bool MarkGreeted(Connection* conn);
    // Moves the connection between the places before and after login as its
    // agent's login state says.
    void FollowLogin(Connection* conn);
    SCA_ULONG NewConnectionId();

    SCA_NetLimits m_limits;
    SSL_CTX* m_ctx = nullptr;
    int m_listenFd = -1;
    int m_wakeFd = -1;
    SCA_USHORT m_port = 0;
    SCA_UINT64 m_serverStart = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<SCA_ULONG> m_agentCount{0};
    // Bytes of the large requests being read or served now.
    std::atomic<SCA_UINT64> m_requestBytes{0};
    // Guards m_conns, m_places (and the seats of the connections) and
    // m_nextId.
    std::mutex m_connLock;
    std::list<Connection*> m_conns;
    SCA_NetPlaces m_places;
    SCA_ULONG m_nextId = 1;
    char m_serverHostName[SCA_NAME_SIZE] = {};
    char m_serverVersion[SCA_DATE_SIZE] = {};
};
