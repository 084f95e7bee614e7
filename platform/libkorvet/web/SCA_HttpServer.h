// The web server core: HTTPS (or plain HTTP) over libmicrohttpd, one thread
// per connection, requests parsed into SCA_HttpRequest and handed to the
// derived server's HandleRequest.
//
// What every answer gets from the core:
//   - the security headers: Content-Security-Policy (script-src 'self',
//     frame-ancestors 'none', no plugins, forms and base to this site),
//     X-Frame-Options DENY, X-Content-Type-Options nosniff, Referrer-Policy
//     no-referrer; pages, redirects and feeds also Cache-Control no-store;
//   - a handler result of 0 is answered 404 with a short page.
// The limits (outside input is bounded before a handler sees it):
//   - a URL longer than SCA_HTTP_URL_MAX bytes: 414;
//   - request headers: at most SCA_HTTP_HEADER_BYTES bytes and
//     SCA_HTTP_HEADER_COUNT lines (431); larger ones do not fit the
//     connection's memory and the library answers them itself;
//   - a body over SCA_HTTP_FORM_MAX bytes: 413, answered from the head
//     before any of the body is read. Only a multipart POST the derived
//     server accepts through MayCarryLargeBody (asked with the head alone:
//     URL, cookie, peer) may carry up to SCA_HTTP_UPLOAD_MAX; such a body
//     goes to an unnamed temporary file as it arrives (SetUploadDirectory)
//     and its parts are read from that file, never from a buffer of its
//     size. A body that cannot be decoded: 400;
//   - time: a request's head must be complete within the idle limit
//     (SCA_HTTP_IDLE_SECONDS) of the connection's opening or its last
//     answer, and its body must then arrive within SCA_HTTP_BODY_SECONDS
//     plus one second per SCA_HTTP_BODY_MIN_RATE bytes it declares (a
//     minimum rate). A connection that falls behind is closed: a byte now
//     and then does not keep it, unlike the library's idle limit, which
//     restarts with every byte;
//   - an answer: its peer must take it at SCA_HTTP_ANSWER_MIN_RATE bytes a
//     second, with SCA_HTTP_ANSWER_SECONDS in hand at most (each byte taken
//     moves the deadline on by 1/rate s, never further than that far ahead;
//     while everything written has been taken, the deadline stays that far
//     ahead). A peer that falls behind is closed; an answer that starts
//     while the one before it is still untaken (pipelined requests) keeps
//     the earlier deadline, so asking again buys no time;
//   - a TLS handshake must end within SCA_HTTP_HANDSHAKE_SECONDS of the
//     connect (a client's takes a few round trips);
//   - SCA_HTTP_MAX_CONNECTIONS connections, of which SCA_HTTP_MAX_REQUESTS
//     past their request's head (its body arriving, its handler running,
//     its answer being sent: what holds a request's memory); the others
//     wait for a head (their TLS handshake, their first request, the next
//     one of a kept-alive connection) and hold no more than a connection's
//     bounded memory, so there is room for many: a flood of connections
//     that end their handshake and idle must hold its own for longer than
//     a client takes to send its request before the flood's newest pushes
//     that client out. A head that comes while every request place is
//     taken closes the slowest unprotected request (below) or, when all
//     are protected, is answered 503 and its connection closed.
//     SCA_HTTP_MAX_PER_PEER connections per
//     address group (SCA_AddressGroup: an IPv4 address, the /64 of an IPv6
//     one; further ones from that group are closed at once). A group may
//     open SCA_HTTP_NEW_PER_SECOND connections a second
//     (SCA_HTTP_MAX_PER_PEER at once), and the groups of one IPv6 /48 (one
//     site, SCA_AddressSite) SCA_HTTP_SITE_NEW_PER_SECOND together
//     (SCA_HTTP_SITE_BURST at once), so a site that takes a new /64 for
//     each connection is still metered; while more than
//     SCA_HTTP_METERED_FROM connections are open, a connection over either
//     rate is closed at once.
//     A connection is protected only while its request has arrived whole
//     and its handler runs, or its answer is sent and its peer takes it: an
//     answer waiting on a peer that has shut its receive window or taken
//     nothing for SCA_HTTP_STALL_SECONDS is not protected. When every place
//     is taken a new connection closes, first, the oldest connection that
//     has sent nothing at all (not even a TLS hello) a tenth of a second
//     after its connect, then, of those whose TLS handshake has not ended,
//     whatever bytes they sent, the one whose peer has been quiet longest
//     (once quiet for a tenth of a second: a handshake under way is not
//     stopped; a known group's waits out its grace instead), else, of those
//     waiting for a head, first those past their grace (SCA_HTTP_GRACE_MS
//     since the connection could send its request: its handshake's end, its
//     answer before, this only for a known group: a stranger's kept
//     connection had its grace before its first request;
//     SCA_HTTP_KNOWN_GRACE_MS for an address group a login vouched for,
//     MarkPeerKnown), the one idle longest, and while every one is within
//     its grace, the one opened last, those of known groups last; only when
//     none waits, an unprotected request in the same order (a body's grace
//     runs from its head; a stalled answer has none): the slowest
//     unfinished request or the answer stalled longest. A head closes a
//     request the same way when it needs a request place. So neither floods of silent or half-begun connections, nor
//     connections that end their handshake and idle, nor idle, slowly
//     sending or slowly reading clients can lock others out: a flood
//     replaces its own newest, and a client whose request comes within its
//     grace keeps its place whenever the flood leaves room, one of a known
//     group always. Only when every place is protected is the new one
//     closed;
//   - methods other than GET, HEAD and POST: 405.
// Connections are kept alive between requests (HTTP/1.1); an answer to a
// request the core refuses (400, 405, 413, 414, 431) or given while the
// server stops closes its connection.
//
// Handlers run on the connections' threads, several at once. A handler that
// waits (for the task manager) waits through WaitForEvent, which returns as
// soon as the server stops: StopAll ends within about a second even while
// handlers wait.
//
// TLS: the certificate and key are given as PEM text (the control port's
// identity, SCA_NetLoadIdentityPem); TLS 1.2 and 1.3 only, and TLS 1.2 with
// AEAD suites only (AES-GCM, ChaCha20-Poly1305; no CBC, no SHA-1 MAC). With
// an empty certificate the server speaks plain HTTP.
//
// Log lines caused from outside (the library's notes on one client's
// connection, such as a TLS handshake the client ended its own way) go
// through GetRepeatedReport at the debug level: counted, not written one by
// one; and only while the connection notes are on (SetConnectionNotes, a
// server's debug logging), since every browser makes them. A derived server
// sends its own such lines (failed logins) there too.
#pragma once

#include "SCA_ConfigObj.h"
#include "SCA_HttpAgent.h"
#include "SCA_HttpData.h"
#include "SCA_HttpPage.h"
#include "SCA_HttpRequest.h"
#include "SCA_RepeatedReport.h"
#include "SCA_Sync.h"
#include "SCA_ThreadObj.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

class SPP_Config;

constexpr SCA_ULONG SCA_HTTP_HEADER_BYTES = 32u << 10;
constexpr SCA_ULONG SCA_HTTP_HEADER_COUNT = 100;
constexpr SCA_ULONG SCA_HTTP_FORM_MAX = 1u << 20;
constexpr SCA_ULONG SCA_HTTP_UPLOAD_MAX = 32u << 20;
constexpr SCA_ULONG SCA_HTTP_MAX_CONNECTIONS = 320;
constexpr SCA_ULONG SCA_HTTP_MAX_REQUESTS = 64;
constexpr SCA_ULONG SCA_HTTP_MAX_PER_PEER = 16;
constexpr SCA_ULONG SCA_HTTP_IDLE_SECONDS = 30;
constexpr SCA_ULONG SCA_HTTP_BODY_SECONDS = 20;
constexpr SCA_ULONG SCA_HTTP_BODY_MIN_RATE = 64u << 10;
constexpr SCA_ULONG SCA_HTTP_ANSWER_SECONDS = 20;
constexpr SCA_ULONG SCA_HTTP_ANSWER_MIN_RATE = 16u << 10;
constexpr SCA_ULONG SCA_HTTP_STALL_SECONDS = 2;
constexpr SCA_ULONG SCA_HTTP_NEW_PER_SECOND = 8;
constexpr SCA_ULONG SCA_HTTP_SITE_NEW_PER_SECOND = 16;
constexpr SCA_ULONG SCA_HTTP_SITE_BURST = 32;
constexpr SCA_ULONG SCA_HTTP_METERED_FROM = 32;
constexpr SCA_ULONG SCA_HTTP_HANDSHAKE_SECONDS = 5;
constexpr SCA_ULONG SCA_HTTP_GRACE_MS = 600;
constexpr SCA_ULONG SCA_HTTP_KNOWN_GRACE_MS = 2000;
constexpr SCA_ULONG SCA_HTTP_KNOWN_GROUPS = 1024;

// Reply kinds.
constexpr SCA_ULONG SCA_HTTP_REPLY_PAGE = 0;
constexpr SCA_ULONG SCA_HTTP_REPLY_DATA = 1;
constexpr SCA_ULONG SCA_HTTP_REPLY_FILE = 2;

// StartProcess error codes.
constexpr SCA_ULONG SCA_HTTP_ERR_NONE = 0;
constexpr SCA_ULONG SCA_HTTP_ERR_RUNNING = 1; // already started
constexpr SCA_ULONG SCA_HTTP_ERR_START = 2; // the port could not be taken (in use, no right)
constexpr SCA_ULONG SCA_HTTP_ERR_TLS = 3; // the certificate or key was refused

// The answer a handler fills; the core sends it when the handler returns 1.
struct tagSCA_HTTP_REPLY {
    tagSCA_HTTP_REPLY() = default;
    ~tagSCA_HTTP_REPLY();
    tagSCA_HTTP_REPLY(const tagSCA_HTTP_REPLY&) = delete;
    tagSCA_HTTP_REPLY& operator=(const tagSCA_HTTP_REPLY&) = delete;

    // 0 the page, 1 the data object, 2 a file streamed from disk.
    SCA_ULONG replyKind = SCA_HTTP_REPLY_PAGE;
    SCA_HttpPage page;
    // Kind 1: the body. Kinds 1 and 2: content type and disposition.
    SCA_HttpData data;
    // Kind 2: the file, preferably as a descriptor the handler opened
    // (openat, O_NOFOLLOW; the reply closes it), else by its full path
    // (opened without following a link at the last component).
    char filePath[4096] = {};
    int fileFd = -1;
    // 1 for an XML feed: sent with Cache-Control no-store like a page.
    int feed = 0;
    // HTTP status of a page or data answer.
    unsigned statusCode = 200;
    // Further headers of the answer (Set-Cookie). Added through AddHeader.
    std::vector<std::pair<std::string, std::string>> headers;

    // Adds a header; 0 for a name that is not a token or a value holding a
    // control character.
    int AddHeader(const char* name, const char* value);
    // Takes over an open file for kind 2 (closing one held before).
    void SetFile(int fd);
};

// The per-request context a dispatcher builds and passes to its pages.
struct tagSCA_HTTP_WEB_DATA {
    SCA_HttpRequest* request = nullptr;
    tagSCA_HTTP_REPLY* reply = nullptr;
    // "UrlParams": one text field per query parameter.
    SCA_ConfigObj* urlParams = nullptr;
    // 1 once the dispatcher has accepted the request's session.
    int sessionValid = 0;
    // The accepted session's id; never written into a page, URL or log.
    char sessionId[SCA_HTTP_TEXT_SIZE + 1] = {};
};

class SCA_HttpServer : public SCA_ThreadObj {
public:
    explicit SCA_HttpServer(SPP_Config* config);
    ~SCA_HttpServer() override;
    SCA_HttpServer(const SCA_HttpServer&) = delete;
    SCA_HttpServer& operator=(const SCA_HttpServer&) = delete;

    // The idle limit of a connection, SCA_HTTP_IDLE_SECONDS unless set;
    // call before StartProcess.
    void SetIdleSeconds(SCA_ULONG seconds) { m_idleSeconds = seconds; }
    // The body's time: bodySeconds plus one second per minRate bytes
    // declared (SCA_HTTP_BODY_SECONDS, SCA_HTTP_BODY_MIN_RATE unless set);
    // call before StartProcess.
    void SetBodyLimits(SCA_ULONG bodySeconds, SCA_ULONG minRate)
    {
        m_bodySeconds = bodySeconds;
        m_bodyMinRate = minRate ? minRate : 1;
    }
    // The answer's time: answerSeconds in hand, moved on by one second per
    // minRate bytes the peer takes (SCA_HTTP_ANSWER_SECONDS,
    // SCA_HTTP_ANSWER_MIN_RATE unless set); call before StartProcess.
    void SetAnswerLimits(SCA_ULONG answerSeconds, SCA_ULONG minRate)
    {
        m_answerSeconds = answerSeconds;
        m_answerMinRate = minRate ? minRate : 1;
    }
    // How long a connection that may send its request keeps its place
    // against newer idle ones, and one of a known address group
    // (SCA_HTTP_GRACE_MS, SCA_HTTP_KNOWN_GRACE_MS unless set); call before
    // StartProcess.
    void SetGraceMs(SCA_ULONG ms, SCA_ULONG knownMs)
    {
        m_graceMs = ms;
        m_knownGraceMs = knownMs;
    }
    // How many connections may be open at once, and how many of them past
    // their request's head (SCA_HTTP_MAX_CONNECTIONS, SCA_HTTP_MAX_REQUESTS
    // unless set; requests at most connections); call before StartProcess.
    void SetPlaces(SCA_ULONG connections, SCA_ULONG requests)
    {
        m_places = connections ? connections : 1;
        m_requestPlaces = std::min(requests ? requests : 1, m_places);
    }
    // Where large bodies are written as they arrive (a private directory;
    // the files have no name there). The system's temporary directory
    // unless set; call before StartProcess.
    void SetUploadDirectory(const std::string& dir) { m_uploadDir = dir; }

    // Whether the library's notes on one client's connection are logged
    // (on unless set); any time.
    void SetConnectionNotes(int on) { m_connectionNotes = on ? 1 : 0; }

    // The identity for HTTPS (PEM texts); call before StartProcess. Without
    // it the server speaks plain HTTP.
    void SetTlsIdentity(std::string certPem, std::string keyPem);
    int IsTls() const { return !m_certPem.empty(); }

    // Starts listening on the port (0: a free port, see GetPort) on every
    // address. 1 when it runs, or 0 with an SCA_HTTP_ERR_* code in *error
    // (reported).
    int StartProcess(SCA_USHORT port, SCA_ULONG* error);
    // Stops listening, wakes every waiting handler, closes every connection
    // and joins their threads. Harmless when not started. 1.
    int StopAll();
    int IsServing() const { return m_daemon != nullptr; }
    // The port listened on; 0 while stopped.
    SCA_USHORT GetPort() const { return m_port; }
    // Open connections.
    SCA_ULONG GetAgentCount();

    // Waits on the event for at most timeoutMs: 1 signalled, 15 timed out,
    // 0 when the server is stopping (the handler should answer at once).
    SCA_ULONG WaitForEvent(SCA_VirtualEvent* event, SCA_ULONG timeoutMs);
    int IsStopping() const { return m_stopping.load(); }

    // The request handler (1: the reply holds the answer; 0: 404), and the
    // page frame of the derived server.
    virtual int HandleRequest(SCA_HttpRequest* request, tagSCA_HTTP_REPLY* reply) = 0;
    // Asked once a multipart POST's head declares (or, chunked, may carry)
    // more than SCA_HTTP_FORM_MAX bytes, before any of its body is read:
    // head holds the method, URL, peer, cookie header and content type,
    // nothing of the body. Nonzero lets the body grow to
    // SCA_HTTP_UPLOAD_MAX (into a temporary file); 0, the default, answers
    // 413. Called on the connections' threads.
    virtual int MayCarryLargeBody(SCA_HttpRequest* head)
    {
        (void)head;
        return 0;
    }
    virtual int AddPageHeader(tagSCA_HTTP_WEB_DATA* web) = 0;
    virtual int AddPageFooter(tagSCA_HTTP_WEB_DATA* web) = 0;

    // Messages in a page. number 200: a message that stands as the page's
    // content; 20: a note inside a page that goes on. flag 1: the message is
    // the whole answer (the page's text so far is dropped); 0: the page
    // stays open for more. "%s" arguments are HTML-escaped. 1, or 0 when the
    // page refused the text.
    int AddErrorMessage(SCA_HttpPage* page, SCA_ULONG number, int flag, const char* format, ...)
        __attribute__((format(printf, 5, 6)));
    int AddInfoMessage(SCA_HttpPage* page, SCA_ULONG number, int flag, const char* format, ...)
        __attribute__((format(printf, 5, 6)));
    // A message box of the CSS class with a button leading to the link (a
    // URL of this server, written escaped).
    int AddMessage(SCA_HttpPage* page, SCA_ULONG number, const char* cssClass, const char* link, const char* format,
                   ...) __attribute__((format(printf, 6, 7)));
    // The warning that a server running under the SYSTEM account cannot
    // reach network locations (product: the program's word for itself;
    // continueLink: where its button goes), written into the open page.
    int ShowSystemAccountWarning(SCA_HttpPage* page, const char* product, const char* continueLink);

    // A message that stands as the page's content (number 200) and has no
    // button of its own ends with a plain link "Login" to this URL of the
    // server (written escaped), so a refused session or a failed login
    // leads back to the login form. Empty (the default): no link. Set
    // before Start; only read while serving.
    void SetLoginLink(const char* link) { m_loginLink = link ? link : ""; }

    // A login, or a request of a live session, came from the peer (its
    // address as the request gives it): its address group is known from now
    // on, so that its connections waiting for their request within their
    // grace give way after those of others. The SCA_HTTP_KNOWN_GROUPS
    // groups marked last are kept. Any thread.
    void MarkPeerKnown(const char* peerAddress);

    SPP_Config* GetProductConfig() { return m_config; }
    // The counter of repeated lines from outside; its windows are closed
    // (and their counts written) by the server's watch each second.
    SCA_RepeatedReport* GetRepeatedReport() { return &m_repeated; }

    // The core's entry points, called by the library's callbacks on the
    // connections' threads.
    struct RequestState;
    // peer: the address as text; group: the group it is counted in; site:
    // the IPv6 /48 it belongs to ("" for none).
    void OnConnectionOpen(void* connection, const char* peer, const std::string& group, const std::string& site);
    void OnConnectionClose(void* connection);
    // A request's answer is sent or the request ended: the connection
    // waits for the next head. heldLargeBody: its body, now freed, was
    // large.
    void OnRequestEnded(void* connection, bool heldLargeBody);
    // One line of the library's log.
    void OnLibraryMessage(const char* text);
    // One call of the library's request callback: checks the limits, gathers
    // the body, then builds the request record, runs HandleRequest and
    // queues the answer. The library's result code.
    int OnRequest(void* connection, const char* method, const char* uploadData, std::size_t* uploadSize,
                  RequestState* state);

private:
    using TimePoint = std::chrono::steady_clock::time_point;

    int Respond(void* connection, RequestState* state);
    // The answer of the connection's request is queued: from here its peer
    // must take it in time.
    void StartAnswer(void* connection);
    // Reads how much of the answer the agent's peer has taken and moves its
    // deadline on by it. Called with m_agentLock held.
    void NoteAnswerProgressLocked(SCA_HttpAgent* agent, TimePoint now);
    // Whether the agent's answer waits on a peer that does not take it
    // (its receive window shut, or nothing taken for SCA_HTTP_STALL_SECONDS).
    // Called with m_agentLock held.
    bool IsAnswerStalledLocked(SCA_HttpAgent* agent, TimePoint now);
    // Takes one of the new connections a second of the group (or site) key,
    // whose bucket refills at perSecond and holds burst; false when it has
    // none left. Called with m_agentLock held.
    bool TakeConnectionTokenLocked(const std::string& key, double perSecond, double burst, TimePoint now);
    // The agent of a connection, or null. Called with m_agentLock held.
    SCA_HttpAgent* FindAgentLocked(void* connection);
    // Shuts the unprotected connection, but keep, that has waited longest;
    // false when every other connection is protected. Called with
    // m_agentLock held.
    bool EvictSlowestLocked(const SCA_HttpAgent* keep, TimePoint now);
    // Makes a request place for keep's head when all SCA_HTTP_MAX_REQUESTS
    // are taken: shuts the slowest unprotected request; false when there is
    // none. Called with m_agentLock held.
    bool MakeRequestPlaceLocked(const SCA_HttpAgent* keep, TimePoint now);
    // Of the unprotected connections among those waiting for a head, or
    // among the requests, the one past its grace whose wait began earliest,
    // else the one opened last within its grace, known groups last; null
    // for none. Called with m_agentLock held.
    enum class Among { Waiting, Requests };
    SCA_HttpAgent* PickUnprotectedLocked(const SCA_HttpAgent* keep, TimePoint now, Among among);
    // Shuts the agent's connection (the library then closes it). Called
    // with m_agentLock held.
    void ShutLocked(SCA_HttpAgent* agent);
    // Shuts the slowest connection that gives way to another and notes it
    // (what: which places were taken). Called with m_agentLock held.
    void CloseSlowestLocked(SCA_HttpAgent* slowest, const std::string& what);
    // Each second: closes connections past their time and writes the
    // counts of repeated lines whose window ended.
    void WatchLoop();
    int AddMessageBox(SCA_HttpPage* page, SCA_ULONG number, int flag, const char* cssClass, const char* link,
                      const char* format, va_list args);

    SPP_Config* m_config;
    std::string m_loginLink;
    std::string m_certPem;
    std::string m_keyPem;
    struct MHD_Daemon* m_daemon = nullptr;
    SCA_USHORT m_port = 0;
    SCA_ULONG m_idleSeconds = SCA_HTTP_IDLE_SECONDS;
    SCA_ULONG m_bodySeconds = SCA_HTTP_BODY_SECONDS;
    SCA_ULONG m_bodyMinRate = SCA_HTTP_BODY_MIN_RATE;
    SCA_ULONG m_answerSeconds = SCA_HTTP_ANSWER_SECONDS;
    SCA_ULONG m_answerMinRate = SCA_HTTP_ANSWER_MIN_RATE;
    SCA_ULONG m_places = SCA_HTTP_MAX_CONNECTIONS;
    SCA_ULONG m_requestPlaces = SCA_HTTP_MAX_REQUESTS;
    SCA_ULONG m_graceMs = SCA_HTTP_GRACE_MS;
    SCA_ULONG m_knownGraceMs = SCA_HTTP_KNOWN_GRACE_MS;
    std::string m_uploadDir;
    SCA_RepeatedReport m_repeated;
    std::atomic<int> m_stopping{0};
    std::atomic<int> m_connectionNotes{1};
    std::atomic<int> m_largeBodyFreed{0};
    std::thread m_watch;
    std::mutex m_watchLock;
    std::condition_variable m_watchWake;
    bool m_watchStop = false;
    std::mutex m_agentLock; // guards m_agents, m_evicted, m_nextAgentId, m_groupRates and the known groups
    // In the order the connections were opened.
    std::vector<std::unique_ptr<SCA_HttpAgent>> m_agents;
    // The new connections each address group, and each IPv6 site, may
    // still open now (a bucket refilled at perSecond, holding burst); a key
    // is dropped once its bucket is full again, and at most kRateGroups are
    // kept (a key beyond them opens unmetered).
    struct GroupRate {
        double tokens = 0;
        double perSecond = 0;
        double burst = 0;
        TimePoint at{};
    };
    std::unordered_map<std::string, GroupRate> m_groupRates;
    // The known address groups (MarkPeerKnown), the one marked last at the
    // end of the order.
    std::list<std::string> m_knownOrder;
    std::unordered_map<std::string, std::list<std::string>::iterator> m_knownGroups;
    SCA_ULONG m_evicted = 0; // agents shut to make room, not yet closed
    SCA_ULONG m_nextAgentId = 1;
};
