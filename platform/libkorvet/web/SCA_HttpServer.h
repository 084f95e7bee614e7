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
//   - a url-encoded form (or any body but a multipart one) over
//     SCA_HTTP_FORM_MAX bytes, a multipart upload over SCA_HTTP_UPLOAD_MAX: 413;
//     a body that cannot be decoded: 400;
//   - SCA_HTTP_MAX_CONNECTIONS connections, SCA_HTTP_MAX_PER_PEER per peer
//     address (further ones from that peer are closed at once), each closed
//     after SCA_HTTP_IDLE_SECONDS without traffic. When every place is taken
//     a new connection closes the one idle longest (no request in progress),
//     so idle clients cannot lock others out; only when every connection is
//     busy is the new one closed;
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
// identity, SCA_NetLoadIdentityPem); TLS 1.2 and 1.3 only. With an empty
// certificate the server speaks plain HTTP.
#pragma once

#include "SCA_ConfigObj.h"
#include "SCA_HttpAgent.h"
#include "SCA_HttpData.h"
#include "SCA_HttpPage.h"
#include "SCA_HttpRequest.h"
#include "SCA_Sync.h"
#include "SCA_ThreadObj.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class SPP_Config;

constexpr SCA_ULONG SCA_HTTP_HEADER_BYTES = 32u << 10;
constexpr SCA_ULONG SCA_HTTP_HEADER_COUNT = 100;
constexpr SCA_ULONG SCA_HTTP_FORM_MAX = 1u << 20;
constexpr SCA_ULONG SCA_HTTP_UPLOAD_MAX = 32u << 20;
constexpr SCA_ULONG SCA_HTTP_MAX_CONNECTIONS = 64;
constexpr SCA_ULONG SCA_HTTP_MAX_PER_PEER = 16;
constexpr SCA_ULONG SCA_HTTP_IDLE_SECONDS = 30;

// Reply kinds.
constexpr SCA_ULONG SCA_HTTP_REPLY_PAGE = 0;
constexpr SCA_ULONG SCA_HTTP_REPLY_DATA = 1;
constexpr SCA_ULONG SCA_HTTP_REPLY_FILE = 2;

// StartProcess error codes.
constexpr SCA_ULONG SCA_HTTP_ERR_NONE = 0;
constexpr SCA_ULONG SCA_HTTP_ERR_RUNNING = 1;   // already started
constexpr SCA_ULONG SCA_HTTP_ERR_START = 2;     // the port could not be taken (in use, no right)
constexpr SCA_ULONG SCA_HTTP_ERR_TLS = 3;       // the certificate or key was refused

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

    SPP_Config* GetProductConfig() { return m_config; }

    // The core's entry points, called by the library's callbacks on the
    // connections' threads.
    struct RequestState;
    void OnConnectionOpen(void* connection, const char* peer);
    void OnConnectionClose(void* connection);
    // A request's head is complete (busy) or its answer is sent (idle).
    void OnRequestBusy(void* connection, bool busy);
    // One call of the library's request callback: checks the limits, gathers
    // the body, then builds the request record, runs HandleRequest and
    // queues the answer. The library's result code.
    int OnRequest(void* connection, const char* method, const char* uploadData, std::size_t* uploadSize,
                  RequestState* state);

private:
    int Respond(void* connection, RequestState* state);
    // Shuts the longest-idle connection but keep; false when every other
    // connection is busy. Called with m_agentLock held.
    bool EvictIdleLocked(const SCA_HttpAgent* keep);
    int AddMessageBox(SCA_HttpPage* page, SCA_ULONG number, int flag, const char* cssClass, const char* link,
                      const char* format, va_list args);

    SPP_Config* m_config;
    std::string m_loginLink;
    std::string m_certPem;
    std::string m_keyPem;
    struct MHD_Daemon* m_daemon = nullptr;
    SCA_USHORT m_port = 0;
    SCA_ULONG m_idleSeconds = SCA_HTTP_IDLE_SECONDS;
    std::atomic<int> m_stopping{0};
    std::mutex m_agentLock;  // guards m_agents, m_evicted and m_nextAgentId
    std::vector<std::unique_ptr<SCA_HttpAgent>> m_agents;
    SCA_ULONG m_evicted = 0;  // agents shut to make room, not yet closed
    SCA_ULONG m_nextAgentId = 1;
};
