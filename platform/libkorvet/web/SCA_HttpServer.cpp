#include "SCA_HttpServer.h"

#include "SCA_HttpDecode.h"
#include "SCA_NetPeer.h"
#include "SCA_PageAllocator.h"
#include "SCA_PagePool.h"
#include "SCA_Report.h"
#include "SCA_SharedLibrary.h"
#include "SPP_Config.h"

#include <gnutls/gnutls.h>
#include <microhttpd.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <linux/tcp.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// libmicrohttpd and the GnuTLS under it take some 3 MB of every process that
// loads them, while only the server's web interface serves pages: the
// library is loaded by the first web server started and stays for the
// process. Every other call of it comes from a running server.
class MhdLibrary {
public:
    decltype(&MHD_add_response_header) addResponseHeader = nullptr;
    decltype(&MHD_create_response_from_buffer) createResponseFromBuffer = nullptr;
    decltype(&MHD_create_response_from_callback) createResponseFromCallback = nullptr;
    decltype(&MHD_destroy_response) destroyResponse = nullptr;
    decltype(&MHD_get_connection_info) getConnectionInfo = nullptr;
    decltype(&MHD_get_connection_values) getConnectionValues = nullptr;
    decltype(&MHD_lookup_connection_value) lookupConnectionValue = nullptr;
    decltype(&MHD_queue_response) queueResponse = nullptr;
    decltype(&MHD_quiesce_daemon) quiesceDaemon = nullptr;
    decltype(&MHD_start_daemon) startDaemon = nullptr;
    decltype(&MHD_stop_daemon) stopDaemon = nullptr;
    decltype(&MHD_create_response_from_fd64) createResponseFromFd64 = nullptr;
    // Of the GnuTLS the library runs on (found through its dependencies):
    // tells when a connection's handshake ends. Null where it is missing;
    // every connection then counts as past its handshake.
    decltype(&gnutls_handshake_set_hook_function) setHandshakeHook = nullptr;

    // The loaded library, or null when it or one of its functions is
    // missing. The first call loads it (once, under the static's
    // initialisation).
    static const MhdLibrary* Get()
    {
        static const MhdLibrary library;
        return library.m_loaded ? &library : nullptr;
    }

private:
    MhdLibrary()
    {
        const SCA_SharedLibrary& lib = m_library;
        m_loaded = lib.Bind("MHD_add_response_header", &addResponseHeader) &&
                   lib.Bind("MHD_create_response_from_buffer", &createResponseFromBuffer) &&
                   lib.Bind("MHD_create_response_from_callback", &createResponseFromCallback) &&
                   lib.Bind("MHD_destroy_response", &destroyResponse) &&
                   lib.Bind("MHD_get_connection_info", &getConnectionInfo) &&
                   lib.Bind("MHD_get_connection_values", &getConnectionValues) &&
                   lib.Bind("MHD_lookup_connection_value", &lookupConnectionValue) &&
                   lib.Bind("MHD_queue_response", &queueResponse) && lib.Bind("MHD_quiesce_daemon", &quiesceDaemon) &&
                   lib.Bind("MHD_start_daemon", &startDaemon) && lib.Bind("MHD_stop_daemon", &stopDaemon) &&
                   lib.Bind("MHD_create_response_from_fd64", &createResponseFromFd64);
        lib.Bind("gnutls_handshake_set_hook_function", &setHandshakeHook);
    }

    SCA_SharedLibrary m_library{"libmicrohttpd.so.12"};
    bool m_loaded = false;
};

// The library of a started server: loaded then.
const MhdLibrary& Mhd()
{
    return *MhdLibrary::Get();
}

// Large enough for the bounded request headers and a body chunk; a request
// head beyond it is answered by the library itself.
constexpr std::size_t kConnectionMemory = 128u << 10;
// The library's own cap is this many times ours so that a connection beyond
// our cap still reaches OnConnectionOpen, which makes room for it; the room
// between holds connections shut to make room that have not closed yet.
constexpr unsigned kLibraryCapFactor = 2;
// Descriptors the rest of the process may want beside the web's places
// (the control port, databases, scans, logs).
constexpr rlim_t kOtherDescriptors = 1024;
constexpr SCA_ULONG kWaitSliceMs = 50;
// A request that held a body this large in memory has used the page pool
// and left the heap with free memory: once such requests stop for a second
// the watch drains the pool and trims the heap, so that a flood of large
// bodies leaves the server near its resting size.
constexpr std::size_t kLargeBody = 256u << 10;
// A form's buffer grows as its bytes come; a declared length reserves no
// more than this up front.
constexpr std::size_t kBodyReserveMax = 64u << 10;
// At most this many address groups have their rate of new connections kept.
constexpr std::size_t kRateGroups = 4096;
// A handshake whose peer has sent nothing new for this long waits on a peer
// that has stopped (a client answers each flight within a round trip).
constexpr std::chrono::milliseconds kHandshakeQuiet{100};

// TLS 1.2 and 1.3; under TLS 1.2 only AEAD suites (no CBC, no SHA-1 MAC).
constexpr char kTlsPriorities[] = "NORMAL:-VERS-ALL:+VERS-TLS1.3:+VERS-TLS1.2:-CIPHER-ALL:+CHACHA20-POLY1305:"
                                  "+AES-256-GCM:+AES-128-GCM:-MAC-ALL:+AEAD";

constexpr char kContentSecurityPolicy[] =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
    "object-src 'none'; base-uri 'none'; form-action 'self'; frame-ancestors 'none'";

bool IsTokenChar(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

// The peer's address as both doors write it (a link-local one with its
// interface); "" for none.
std::string PeerText(const sockaddr* a)
{
    if (!a || (a->sa_family != AF_INET && a->sa_family != AF_INET6))
        return "";
    return SCA_AddressText(a);
}

// The handshakes of the open TLS connections: each connection's session
// and the flag its agent reads. The hook runs on the connection's thread
// inside the library's handshake, which knows nothing of the server, so
// the flag is found by the session; no other lock is taken under this one.
std::mutex g_handshakeLock;
std::unordered_map<gnutls_session_t, std::shared_ptr<SCA_HttpAgent::HandshakeEnd>> g_handshakes;

// Called as each handshake message has been handled; the peer's Finished
// ends the handshake on our side (in every TLS version, the server's own
// Finished is sent before it, or is a step that waits on nobody).
int OnHandshakeMessage(gnutls_session_t session, unsigned int type, unsigned when, unsigned int incoming,
                       const gnutls_datum_t*)
{
    if (type != GNUTLS_HANDSHAKE_FINISHED || when != GNUTLS_HOOK_POST || !incoming)
        return 0;
    // Never 0, which stands for a handshake under way.
    const auto ended =
        std::max<SCA_HttpAgent::TimePoint::rep>(std::chrono::steady_clock::now().time_since_epoch().count(), 1);
    std::lock_guard<std::mutex> lk(g_handshakeLock);
    auto it = g_handshakes.find(session);
    if (it != g_handshakes.end())
        it->second->store(ended, std::memory_order_release);
    return 0;
}

// Drops the agent's entry (a session freed and made again at the same
// address belongs to another agent by then: its flag differs).
void ForgetHandshake(const SCA_HttpAgent* agent)
{
    if (!agent->GetTlsSession())
        return;
    std::lock_guard<std::mutex> lk(g_handshakeLock);
    auto it = g_handshakes.find(static_cast<gnutls_session_t>(agent->GetTlsSession()));
    if (it != g_handshakes.end() && it->second == agent->GetHandshakeFlag())
        g_handshakes.erase(it);
}

// What the kernel tells of a connection's traffic (TCP_INFO, SIOCOUTQ).
struct Traffic {
    std::uint64_t received = 0; // bytes the peer has sent
    std::uint64_t taken = 0; // bytes of ours the peer has acknowledged
    std::uint64_t window = 1; // the peer's receive window; 1 where the kernel does not tell it
    int waiting = 0; // bytes written and not yet taken
};

bool ReadTraffic(int fd, Traffic* t)
{
    struct tcp_info info {};
    socklen_t len = sizeof(info);
    if (fd < 0 || getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &len) != 0)
        return false;
    if (len < offsetof(struct tcp_info, tcpi_bytes_received) + sizeof(info.tcpi_bytes_received))
        return false;
    t->received = info.tcpi_bytes_received;
    t->taken = info.tcpi_bytes_acked;
    if (len >= offsetof(struct tcp_info, tcpi_snd_wnd) + sizeof(info.tcpi_snd_wnd))
        t->window = info.tcpi_snd_wnd;
    if (ioctl(fd, SIOCOUTQ, &t->waiting) != 0)
        t->waiting = 0;
    return true;
}

// Moves the agent's answer deadline on by what its peer has taken since
// last asked: one second per minRate bytes, never more than inHandSeconds
// ahead of now; while the peer has taken everything written, that far.
void NoteAnswerProgress(SCA_HttpAgent* agent, const Traffic& traffic, std::chrono::steady_clock::time_point now,
                        SCA_ULONG inHandSeconds, SCA_ULONG minRate)
{
    const auto inHand = std::chrono::seconds(inHandSeconds);
    if (traffic.waiting == 0) {
        // Everything written has been taken: what keeps the answer now is
        // the server's own work.
        agent->SetProgress(traffic.taken, now);
        agent->SetAnswerDeadline(now + inHand);
        return;
    }
    if (traffic.taken <= agent->GetTaken())
        return;
    double credit = double(traffic.taken - agent->GetTaken()) / double(minRate);
    credit = std::min(credit, double(inHandSeconds));
    auto moved = agent->GetAnswerDeadline() +
                 std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(credit));
    agent->SetAnswerDeadline(std::min(moved, now + inHand));
    agent->SetProgress(traffic.taken, now);
}

std::string ConnectionPeer(MHD_Connection* connection)
{
    const MHD_ConnectionInfo* info = Mhd().getConnectionInfo(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    return info ? PeerText(info->client_addr) : std::string();
}

const char* HeaderValue(MHD_Connection* connection, const char* name)
{
    const char* v = Mhd().lookupConnectionValue(connection, MHD_HEADER_KIND, name);
    return v ? v : "";
}

struct HeaderTally {
    std::size_t bytes = 0;
    std::size_t count = 0;
    int cookies = 0;
};

MHD_Result TallyHeader(void* cls, MHD_ValueKind, const char* key, const char* value)
{
    auto* t = static_cast<HeaderTally*>(cls);
    t->bytes += std::strlen(key) + (value ? std::strlen(value) : 0) + 4;
    ++t->count;
    if (strcasecmp(key, MHD_HTTP_HEADER_COOKIE) == 0)
        ++t->cookies;
    return MHD_YES;
}

// A file answer over TLS is read in blocks of this size (the library's own
// file reader uses small blocks, and every block becomes a TLS record).
constexpr std::size_t kFileBlock = 64u << 10;

ssize_t ReadFileBlock(void* cls, uint64_t pos, char* buf, size_t max)
{
    int fd = static_cast<int>(reinterpret_cast<intptr_t>(cls));
    for (;;) {
        ssize_t n = pread(fd, buf, max, static_cast<off_t>(pos));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return MHD_CONTENT_READER_END_WITH_ERROR;
        if (n == 0)
            return MHD_CONTENT_READER_END_OF_STREAM;
        return n;
    }
}

// A streamed page: the document's head, then each part its function adds,
// then the document's end; the parts are asked for only as the connection
// takes the bytes, so the page is never held whole.
struct PageStream {
    SCA_HttpPage page;
    const std::atomic<int>* stopping = nullptr;
    std::string pending;
    std::size_t offset = 0;
    int phase = 0; // 0 head, 1 parts, 2 done
};

ssize_t ReadPageBlock(void* cls, uint64_t, char* buf, size_t max)
{
    auto* s = static_cast<PageStream*>(cls);
    while (s->offset >= s->pending.size()) {
        if (s->phase == 2)
            return MHD_CONTENT_READER_END_OF_STREAM;
        if (s->stopping->load())
            return MHD_CONTENT_READER_END_WITH_ERROR;
        s->offset = 0;
        if (s->phase == 0) {
            s->pending = s->page.BuildDocumentHead();
            s->phase = 1;
        } else {
            int more = s->page.NextStreamPart();
            s->pending = s->page.TakeText();
            if (!more) {
                s->pending += SCA_HttpPage::GetDocumentTail();
                s->phase = 2;
            }
        }
    }
    std::size_t n = std::min(max, s->pending.size() - s->offset);
    std::memcpy(buf, s->pending.data() + s->offset, n);
    s->offset += n;
    return static_cast<ssize_t>(n);
}

void FreePageBlock(void* cls)
{
    delete static_cast<PageStream*>(cls);
}

void CloseFileBlock(void* cls)
{
    close(static_cast<int>(reinterpret_cast<intptr_t>(cls)));
}

bool IsMultipart(const char* contentType)
{
    return strncasecmp(contentType, "multipart/", 10) == 0;
}

void AddSecurityHeaders(MHD_Response* r, bool noStore)
{
    Mhd().addResponseHeader(r, "Content-Security-Policy", kContentSecurityPolicy);
    Mhd().addResponseHeader(r, "X-Frame-Options", "DENY");
    Mhd().addResponseHeader(r, "X-Content-Type-Options", "nosniff");
    Mhd().addResponseHeader(r, "Referrer-Policy", "no-referrer");
    if (noStore)
        Mhd().addResponseHeader(r, "Cache-Control", "no-store");
}

// A short page of the status. Answers refusing what a client sent close the
// connection (closeAfter): what follows on it cannot be trusted to start at
// a request.
MHD_Result QueueText(MHD_Connection* connection, unsigned status, const char* title, bool closeAfter = true)
{
    std::string body = "<!DOCTYPE html>\n<html><head><meta charset='utf-8'><title>";
    body += title;
    body += "</title></head><body><h1>";
    body += title;
    body += "</h1></body></html>\n";
    MHD_Response* r = Mhd().createResponseFromBuffer(body.size(), body.data(), MHD_RESPMEM_MUST_COPY);
    if (!r)
        return MHD_NO;
    Mhd().addResponseHeader(r, MHD_HTTP_HEADER_CONTENT_TYPE, "text/html; charset=utf-8");
    AddSecurityHeaders(r, true);
    if (closeAfter)
        Mhd().addResponseHeader(r, MHD_HTTP_HEADER_CONNECTION, "close");
    MHD_Result ok = Mhd().queueResponse(connection, status, r);
    Mhd().destroyResponse(r);
    return ok;
}

} // namespace

// What one request carries between the library's calls.
struct SCA_HttpServer::RequestState {
    ~RequestState()
    {
        if (bodyFd >= 0)
            close(bodyFd);
    }
    std::string rawUri;
    bool started = false;
    bool post = false;
    // The bytes a body may have; a GET's body is counted but not kept.
    std::size_t limit = 0;
    std::size_t received = 0;
    // A form's body; past a few pages, in the page pool, out of the heap of
    // the connection's thread.
    using Body = std::basic_string<char, std::char_traits<char>, SCA_PageAllocator<char>>;
    Body body;
    // A large body's unnamed temporary file, or -1 (the body is in body).
    int bodyFd = -1;
    // The body in memory reached kLargeBody bytes (it is freed before the
    // request ends, so its size is noted as it grows).
    bool heldLargeBody = false;
};

namespace {

void* OnUriLog(void* cls, const char* uri, MHD_Connection*)
{
    (void)cls;
    auto* state = new (std::nothrow) SCA_HttpServer::RequestState;
    if (state && uri) {
        // Only the length matters beyond the limit; the text is not kept whole.
        std::size_t n = strnlen(uri, SCA_HTTP_URL_MAX + 1);
        state->rawUri.assign(uri, n);
    }
    return state;
}

void OnCompleted(void* cls, MHD_Connection* connection, void** reqCls, MHD_RequestTerminationCode)
{
    auto* state = static_cast<SCA_HttpServer::RequestState*>(*reqCls);
    if (state && state->started)
        static_cast<SCA_HttpServer*>(cls)->OnRequestEnded(connection, state->heldLargeBody);
    delete state;
    *reqCls = nullptr;
}

void OnConnection(void* cls, MHD_Connection* connection, void**, MHD_ConnectionNotificationCode code)
{
    auto* server = static_cast<SCA_HttpServer*>(cls);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
        const MHD_ConnectionInfo* info = Mhd().getConnectionInfo(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
        const sockaddr* address = info ? info->client_addr : nullptr;
        server->OnConnectionOpen(connection, PeerText(address).c_str(), SCA_AddressGroup(address),
                                 SCA_AddressSite(address));
    } else
        server->OnConnectionClose(connection);
}

MHD_Result OnAccess(void* cls, MHD_Connection* connection, const char*, const char* method, const char*,
                    const char* uploadData, size_t* uploadSize, void** reqCls)
{
    auto* server = static_cast<SCA_HttpServer*>(cls);
    auto* state = static_cast<SCA_HttpServer::RequestState*>(*reqCls);
    if (!state)
        return MHD_NO;
    return server->OnRequest(connection, method, uploadData, uploadSize, state) ? MHD_YES : MHD_NO;
}

void OnLibraryLog(void* cls, const char* format, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof(text), format, args);
    std::size_t n = std::strlen(text);
    while (n && (text[n - 1] == '\n' || text[n - 1] == '\r'))
        text[--n] = 0;
    static_cast<SCA_HttpServer*>(cls)->OnLibraryMessage(text);
}

// An unnamed file for a large body in dir (the system's temporary
// directory when empty): -1 when none can be made.
int OpenBodyFile(const std::string& dir)
{
    std::string where = dir;
    if (where.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        where = tmp && *tmp ? tmp : "/tmp";
    }
    int fd = open(where.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return fd;
    // A file system without unnamed files: a private name, removed at once.
    std::string pattern = where + "/.upload-XXXXXX";
    fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0)
        unlink(pattern.c_str());
    return fd;
}

bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// A body file mapped for reading; the parts of the upload view it.
struct BodyMapping {
    void* address = MAP_FAILED;
    std::size_t size = 0;
    ~BodyMapping()
    {
        if (address != MAP_FAILED)
            munmap(address, size);
    }
};

// Log lines of the library that tell of one client's connection, not of a
// fault of the server: the client's own TLS behaviour (a handshake it ended
// or restarted, an alert, a close without notice) and dropped connections.
bool IsClientConnectionNote(const char* text)
{
    static const char* const marks[] = {"handshake", "TLS",    "tls",    "alert",      "GnuTLS",
                                        "gnutls",    "Socket", "socket", "connection", "Connection"};
    for (const char* m : marks)
        if (std::strstr(text, m))
            return true;
    return false;
}

} // namespace

tagSCA_HTTP_REPLY::~tagSCA_HTTP_REPLY()
{
    if (fileFd >= 0)
        close(fileFd);
}

int tagSCA_HTTP_REPLY::AddHeader(const char* name, const char* value)
{
    if (!name || !*name || !value)
        return 0;
    for (const char* p = name; *p; ++p)
        if (!IsTokenChar(static_cast<unsigned char>(*p)))
            return 0;
    for (const char* p = value; *p; ++p)
        if ((static_cast<unsigned char>(*p) < 0x20 && *p != '\t') || *p == 0x7F)
            return 0;
    headers.emplace_back(name, value);
    return 1;
}

void tagSCA_HTTP_REPLY::SetFile(int fd)
{
    if (fileFd >= 0 && fileFd != fd)
        close(fileFd);
    fileFd = fd;
}

SCA_HttpServer::SCA_HttpServer(SPP_Config* config) : m_config(config)
{
    m_status = 1;
}

SCA_HttpServer::~SCA_HttpServer()
{
    StopAll();
}

void SCA_HttpServer::OnLibraryMessage(const char* text)
{
    if (IsClientConnectionNote(text)) {
        if (!m_connectionNotes)
            return;
        // What the client did, not a fault here: the library's "Error: "
        // is dropped, and the lines are counted by their text.
        const char* note = text;
        if (strncasecmp(note, "Error: ", 7) == 0)
            note += 7;
        std::string line = std::string("SCA_HttpServer: a client's connection: ") + note;
        m_repeated.Report(SCA_LEVEL_DEBUG, line.c_str(), line);
        return;
    }
    std::string line = std::string("SCA_HttpServer: ") + text;
    m_repeated.Report(SCA_LEVEL_DEBUG, line.c_str(), line);
}

void SCA_HttpServer::WatchLoop()
{
    std::unique_lock<std::mutex> wl(m_watchLock);
    bool largeBodiesLately = false;
    while (!m_watchStop) {
        m_watchWake.wait_for(wl, std::chrono::seconds(1));
        if (m_watchStop)
            break;
        wl.unlock();
        {
            const auto now = std::chrono::steady_clock::now();
            std::lock_guard<std::mutex> lk(m_agentLock);
            for (const auto& a : m_agents) {
                if (a->IsEvicted() || a->GetSocket() < 0)
                    continue;
                const char* kind = nullptr;
                if (!a->HasShakenHands() && now >= a->GetOpened() + std::chrono::seconds(SCA_HTTP_HANDSHAKE_SECONDS)) {
                    kind = "SCA_HttpServer: closed a connection whose TLS handshake did not end in time";
                    m_repeated.Report(SCA_LEVEL_DEBUG, kind, std::string(kind) + " (from " + a->GetPeerAddress() + ")");
                    ShutLocked(a.get());
                    continue;
                }
                switch (a->GetPhase()) {
                case SCA_HttpAgent::Phase::Served: break;
                case SCA_HttpAgent::Phase::Answer:
                    NoteAnswerProgressLocked(a.get(), now);
                    if (now >= a->GetAnswerDeadline())
                        kind = "SCA_HttpServer: closed a connection whose peer did not take its answer in time";
                    break;
                case SCA_HttpAgent::Phase::Body:
                    if (now >= a->GetDeadline())
                        kind = "SCA_HttpServer: closed a connection whose request body came too slowly";
                    break;
                case SCA_HttpAgent::Phase::Head:
                    if (now >= a->GetDeadline())
                        kind = "SCA_HttpServer: closed a connection whose request head did not come in time";
                    break;
                }
                if (!kind)
                    continue;
                m_repeated.Report(SCA_LEVEL_DEBUG, kind, std::string(kind) + " (from " + a->GetPeerAddress() + ")");
                ShutLocked(a.get());
            }
            // A group whose bucket has filled again is as good as unknown.
            for (auto it = m_groupRates.begin(); it != m_groupRates.end();) {
                double refill = std::chrono::duration<double>(now - it->second.at).count() * it->second.perSecond;
                if (it->second.tokens + refill >= it->second.burst)
                    it = m_groupRates.erase(it);
                else
                    ++it;
            }
        }
        m_repeated.Flush();
        // While large bodies keep coming, the pool's pages serve them again.
        if (m_largeBodyFreed.exchange(0)) {
            largeBodiesLately = true;
        } else if (largeBodiesLately) {
            largeBodiesLately = false;
            SCA_PagePool::Drain();
#ifdef __GLIBC__
            malloc_trim(0);
#endif
        }
        wl.lock();
    }
}

void SCA_HttpServer::SetTlsIdentity(std::string certPem, std::string keyPem)
{
    m_certPem = std::move(certPem);
    m_keyPem = std::move(keyPem);
}

int SCA_HttpServer::StartProcess(SCA_USHORT port, SCA_ULONG* error)
{
    auto fail = [error](SCA_ULONG code) {
        if (error)
            *error = code;
        return 0;
    };
    if (m_daemon) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_HttpServer::StartProcess: already running on port %u", unsigned(m_port));
        return fail(SCA_HTTP_ERR_RUNNING);
    }
    // One socket for IPv6 and IPv4 where the system has IPv6; made here so a
    // port in use is told apart from a refused identity.
    bool v6 = true;
    int fd = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        v6 = false;
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    }
    int rc = -1;
    if (fd >= 0) {
        int one = 1, zero = 0;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
        if (v6) {
            setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof(zero));
            sockaddr_in6 a{};
            a.sin6_family = AF_INET6;
            a.sin6_addr = in6addr_any;
            a.sin6_port = htons(port);
            rc = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        } else {
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_ANY);
            a.sin_port = htons(port);
            rc = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        }
        // The kernel's largest queue: a full one drops a newcomer's SYN,
        // and its client waits out the retransmissions behind a flood.
        if (rc == 0)
            rc = listen(fd, SOMAXCONN);
    }
    if (rc != 0) {
        int code = errno;
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_HttpServer::StartProcess: cannot listen on port %u (%s)", unsigned(port),
                   std::strerror(code));
        if (fd >= 0)
            close(fd);
        return fail(SCA_HTTP_ERR_START);
    }
    sockaddr_storage bound{};
    socklen_t len = sizeof(bound);
    SCA_USHORT boundPort = port;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len) == 0)
        boundPort = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                                : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);

    // Every place the library may hold is a descriptor: the soft limit is
    // raised toward the hard one when it leaves too few for them and the
    // rest of the process.
    rlimit files{};
    const rlim_t wanted = static_cast<rlim_t>(kLibraryCapFactor * m_places) + kOtherDescriptors;
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY && files.rlim_cur < wanted) {
        files.rlim_cur = files.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, files.rlim_max);
        if (setrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur < wanted)
            SCA_REPORT(SCA_LEVEL_WARNING,
                       "SCA_HttpServer::StartProcess: the process may open %llu files, fewer than the %llu its %lu "
                       "web connections and the rest want; connections past that are refused",
                       static_cast<unsigned long long>(files.rlim_cur), static_cast<unsigned long long>(wanted),
                       static_cast<unsigned long>(m_places));
    }

    m_stopping = 0;
    unsigned flags = MHD_USE_THREAD_PER_CONNECTION | MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_AUTO |
                     MHD_USE_ERROR_LOG | MHD_USE_ITC;
    if (IsTls())
        flags |= MHD_USE_TLS;
    std::vector<MHD_OptionItem> options;
    options.push_back({MHD_OPTION_LISTEN_SOCKET, fd, nullptr});
    options.push_back({MHD_OPTION_URI_LOG_CALLBACK, reinterpret_cast<intptr_t>(&OnUriLog), this});
    options.push_back({MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&OnCompleted), this});
    options.push_back({MHD_OPTION_NOTIFY_CONNECTION, reinterpret_cast<intptr_t>(&OnConnection), this});
    const unsigned libraryCap = kLibraryCapFactor * static_cast<unsigned>(m_places);
    options.push_back({MHD_OPTION_CONNECTION_LIMIT, libraryCap, nullptr});
    options.push_back({MHD_OPTION_PER_IP_CONNECTION_LIMIT, SCA_HTTP_MAX_PER_PEER, nullptr});
    options.push_back({MHD_OPTION_CONNECTION_TIMEOUT, static_cast<intptr_t>(m_idleSeconds), nullptr});
    options.push_back({MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<intptr_t>(kConnectionMemory), nullptr});
    if (IsTls()) {
        options.push_back({MHD_OPTION_HTTPS_MEM_CERT, 0, const_cast<char*>(m_certPem.c_str())});
        options.push_back({MHD_OPTION_HTTPS_MEM_KEY, 0, const_cast<char*>(m_keyPem.c_str())});
        options.push_back({MHD_OPTION_HTTPS_PRIORITIES, 0, const_cast<char*>(kTlsPriorities)});
    }
    options.push_back({MHD_OPTION_END, 0, nullptr});
    if (!MhdLibrary::Get()) {
        close(fd);
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_HttpServer::StartProcess: cannot load the web server library (%s)",
                   "libmicrohttpd.so.12");
        return fail(SCA_HTTP_ERR_START);
    }
    // The library's own messages go to the debug log; it must be told first.
    m_daemon = Mhd().startDaemon(flags, 0, nullptr, nullptr, &OnAccess, this, MHD_OPTION_EXTERNAL_LOGGER, &OnLibraryLog,
                                 this, MHD_OPTION_ARRAY, options.data(), MHD_OPTION_END);
    if (!m_daemon) {
        close(fd);
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_HttpServer::StartProcess: cannot start the web server on port %u%s",
                   unsigned(boundPort), IsTls() ? " (the certificate or key was refused)" : "");
        return fail(IsTls() ? SCA_HTTP_ERR_TLS : SCA_HTTP_ERR_START);
    }
    m_port = boundPort;
    if (IsTls() && !Mhd().setHandshakeHook)
        SCA_REPORT(SCA_LEVEL_WARNING, "SCA_HttpServer::StartProcess: the TLS library cannot tell when a handshake "
                                      "ends; connections still in their handshake do not give way first");
    {
        std::lock_guard<std::mutex> wl(m_watchLock);
        m_watchStop = false;
    }
    m_watch = std::thread([this] { WatchLoop(); });
    if (error)
        *error = SCA_HTTP_ERR_NONE;
    return 1;
}

int SCA_HttpServer::StopAll()
{
    if (!m_daemon)
        return 1;
    // Waiting handlers see this within one wait slice and answer at once;
    // the library then closes every connection and joins its thread.
    m_stopping = 1;
    {
        std::lock_guard<std::mutex> wl(m_watchLock);
        m_watchStop = true;
    }
    m_watchWake.notify_all();
    if (m_watch.joinable())
        m_watch.join();
    MHD_Daemon* d = m_daemon;
    int fd = Mhd().quiesceDaemon(d);
    Mhd().stopDaemon(d);
    if (fd >= 0)
        close(fd);
    m_daemon = nullptr;
    m_port = 0;
    std::lock_guard<std::mutex> lk(m_agentLock);
    for (const auto& a : m_agents)
        ForgetHandshake(a.get());
    m_agents.clear();
    m_evicted = 0;
    m_groupRates.clear();
    return 1;
}

SCA_ULONG SCA_HttpServer::GetAgentCount()
{
    std::lock_guard<std::mutex> lk(m_agentLock);
    return static_cast<SCA_ULONG>(m_agents.size());
}

SCA_ULONG SCA_HttpServer::WaitForEvent(SCA_VirtualEvent* event, SCA_ULONG timeoutMs)
{
    if (!event)
        return 0;
    SCA_ULONG waited = 0;
    while (!m_stopping.load()) {
        SCA_ULONG slice = std::min(kWaitSliceMs, timeoutMs - waited);
        if (event->Wait(slice) == SCA_WAIT_OK)
            return SCA_WAIT_OK;
        waited += slice;
        if (waited >= timeoutMs)
            return SCA_WAIT_TIMEOUT;
    }
    return 0;
}

void SCA_HttpServer::OnConnectionOpen(void* connection, const char* peer, const std::string& group,
                                      const std::string& site)
{
    auto agent = std::make_unique<SCA_HttpAgent>();
    agent->SetConnection(connection);
    agent->SetPeerAddress(peer);
    agent->SetPeerGroup(group);
    const auto now = std::chrono::steady_clock::now();
    agent->SetPhase(SCA_HttpAgent::Phase::Head, now + std::chrono::seconds(m_idleSeconds));
    const MHD_ConnectionInfo* info =
        Mhd().getConnectionInfo(static_cast<MHD_Connection*>(connection), MHD_CONNECTION_INFO_CONNECTION_FD);
    agent->SetSocket(info ? info->connect_fd : -1);
    // The library has made the connection's TLS session but starts its
    // thread, and so the handshake, only once this returns: the hook is in
    // place before the first message.
    const MHD_ConnectionInfo* tls =
        IsTls() && Mhd().setHandshakeHook
            ? Mhd().getConnectionInfo(static_cast<MHD_Connection*>(connection), MHD_CONNECTION_INFO_GNUTLS_SESSION)
            : nullptr;
    if (tls && tls->tls_session) {
        auto session = static_cast<gnutls_session_t>(tls->tls_session);
        auto flag = std::make_shared<SCA_HttpAgent::HandshakeEnd>(0);
        {
            std::lock_guard<std::mutex> hk(g_handshakeLock);
            g_handshakes[session] = flag;
        }
        Mhd().setHandshakeHook(session, GNUTLS_HANDSHAKE_FINISHED, GNUTLS_HOOK_POST, &OnHandshakeMessage);
        agent->SetHandshakeFlag(std::move(flag));
        agent->SetTlsSession(session);
    }
    std::lock_guard<std::mutex> lk(m_agentLock);
    agent->SetId(m_nextAgentId++);
    std::size_t fromGroup = 0;
    for (const auto& a : m_agents)
        if (!a->IsEvicted() && a->GetPeerGroup() == group)
            ++fromGroup;
    bool withinRate = TakeConnectionTokenLocked(group, SCA_HTTP_NEW_PER_SECOND, SCA_HTTP_MAX_PER_PEER, now);
    if (!site.empty())
        withinRate =
            TakeConnectionTokenLocked(site, SCA_HTTP_SITE_NEW_PER_SECOND, SCA_HTTP_SITE_BURST, now) && withinRate;
    SCA_HttpAgent* added = agent.get();
    m_agents.push_back(std::move(agent));
    const std::size_t open = m_agents.size() - m_evicted;
    const char* refused = nullptr;
    if (fromGroup >= SCA_HTTP_MAX_PER_PEER)
        refused = "SCA_HttpServer: closed a new connection, its address group holds all the places it may";
    else if (!withinRate && open > SCA_HTTP_METERED_FROM)
        refused = "SCA_HttpServer: closed a new connection, its address group opens connections too fast";
    if (refused) {
        m_repeated.Report(SCA_LEVEL_DEBUG, refused, std::string(refused) + " (" + group + ")");
        ShutLocked(added);
        return;
    }
    if (open <= m_places)
        return;
    if (EvictSlowestLocked(added, now))
        return;
    // Every other place is protected: the newcomer waits for none.
    ShutLocked(added);
}

void SCA_HttpServer::MarkPeerKnown(const char* peerAddress)
{
    if (!peerAddress || !*peerAddress)
        return;
    const std::string group = SCA_AddressGroupOfText(peerAddress);
    std::lock_guard<std::mutex> lk(m_agentLock);
    auto it = m_knownGroups.find(group);
    if (it != m_knownGroups.end()) {
        m_knownOrder.splice(m_knownOrder.end(), m_knownOrder, it->second);
        return;
    }
    if (m_knownGroups.size() >= SCA_HTTP_KNOWN_GROUPS) {
        m_knownGroups.erase(m_knownOrder.front());
        m_knownOrder.pop_front();
    }
    m_knownGroups.emplace(group, m_knownOrder.insert(m_knownOrder.end(), group));
}

bool SCA_HttpServer::TakeConnectionTokenLocked(const std::string& key, double perSecond, double burst, TimePoint now)
{
    auto it = m_groupRates.find(key);
    if (it == m_groupRates.end()) {
        if (m_groupRates.size() < kRateGroups)
            m_groupRates.emplace(key, GroupRate{burst - 1, perSecond, burst, now});
        return true;
    }
    GroupRate& rate = it->second;
    double refill = std::chrono::duration<double>(now - rate.at).count() * rate.perSecond;
    rate.tokens = std::min(rate.burst, rate.tokens + refill);
    rate.at = now;
    if (rate.tokens < 1)
        return false;
    rate.tokens -= 1;
    return true;
}

SCA_HttpAgent* SCA_HttpServer::FindAgentLocked(void* connection)
{
    for (const auto& a : m_agents)
        if (a->GetConnection() == connection)
            return a.get();
    return nullptr;
}

void SCA_HttpServer::ShutLocked(SCA_HttpAgent* agent)
{
    if (agent->IsEvicted())
        return;
    // The core's thread sees the end of its stream and closes the connection
    // itself; the socket stays open (and ours to shut) until the close
    // notice has removed the agent, which waits for the lock held here.
    if (agent->GetSocket() >= 0)
        shutdown(agent->GetSocket(), SHUT_RDWR);
    agent->SetEvicted();
    ++m_evicted;
}

bool SCA_HttpServer::EvictSlowestLocked(const SCA_HttpAgent* keep, TimePoint now)
{
    // First the oldest connection that has sent nothing at all since
    // kHandshakeQuiet after its connect: a flood of silent connections then
    // only replaces itself, never a client whose TLS handshake or request is
    // under way, nor one whose hello is on its way (a client sends it at
    // once). The agents are in the order they were opened, and a connection
    // that has not spoken still waits for its first head.
    SCA_HttpAgent* slowest = nullptr;
    for (const auto& a : m_agents) {
        if (now - a->GetOpened() < kHandshakeQuiet)
            break;
        if (a.get() == keep || a->IsEvicted() || a->GetSocket() < 0 || a->HasSpoken() ||
            a->GetPhase() != SCA_HttpAgent::Phase::Head)
            continue;
        Traffic traffic;
        if (ReadTraffic(a->GetSocket(), &traffic) && traffic.received == 0) {
            slowest = a.get();
            break;
        }
        a->SetSpoken();
    }
    // Then, of the connections whose TLS handshake has not ended, whatever
    // bytes they sent, the one whose peer has been quiet longest, once it
    // has been quiet for kHandshakeQuiet: a client's handshake answers each
    // flight within a round trip, so connections that send a byte or a
    // hello and stop replace only each other, never a client whose
    // handshake is done and whose request comes later, nor one whose
    // handshake is under way. A known address group's handshake waits for
    // its grace below instead: on a busy server its own flight can keep it
    // quiet that long.
    if (!slowest) {
        for (const auto& a : m_agents) {
            if (a.get() == keep || a->IsEvicted() || a->GetSocket() < 0 || a->HasShakenHands() ||
                m_knownGroups.count(a->GetPeerGroup()) != 0)
                continue;
            Traffic traffic;
            if (ReadTraffic(a->GetSocket(), &traffic))
                a->NoteReceived(traffic.received, now);
            if (now - a->GetLastReceived() >= kHandshakeQuiet &&
                (!slowest || a->GetLastReceived() < slowest->GetLastReceived()))
                slowest = a.get();
        }
    }
    // Else, of the connections waiting for a head, first those past their
    // grace, the one whose wait began earliest; while every one is within
    // its grace, the newest (PickUnprotectedLocked). Requests have places of
    // their own: only when no connection waits does an unprotected request
    // give way to a new connection.
    if (!slowest)
        slowest = PickUnprotectedLocked(keep, now, Among::Waiting);
    if (!slowest)
        slowest = PickUnprotectedLocked(keep, now, Among::Requests);
    if (!slowest)
        return false;
    CloseSlowestLocked(slowest, "all " + std::to_string(m_places) + " places taken, closed the slowest connection");
    return true;
}

SCA_HttpAgent* SCA_HttpServer::PickUnprotectedLocked(const SCA_HttpAgent* keep, TimePoint now, Among among)
{
    // Of the unprotected connections, first those past their grace, the
    // one whose wait (for a head, for the rest of a body, for its peer
    // to take an answer) began earliest: a request that has been arriving
    // longest is the slowest. A connection is within its grace for
    // m_graceMs (m_knownGraceMs for a known address group, MarkPeerKnown)
    // after it could send its request (its handshake's end, the answer
    // before, its head for a body; a handshake under way counts from the
    // connect): the time a request needs. While every one left is within
    // its grace, the one opened last gives way, those of known groups last:
    // connections that end their handshake and then idle replace only each
    // other, while one of them kept is safe for its grace; a client whose
    // request follows its handshake a moment later is kept whenever the
    // flood leaves room, one of a known group always. A stalled answer has
    // no grace, and neither has a kept connection of a stranger waiting
    // for its next request: it had its grace before its first, and a peer
    // that asks again and again is no newcomer (a browser opens a new
    // connection when a kept one is closed).
    SCA_HttpAgent* oldest = nullptr;
    SCA_HttpAgent* youngest = nullptr;
    bool youngestKnown = false;
    TimePoint earliest{}, latest{};
    for (const auto& a : m_agents) {
        if (a.get() == keep || a->IsEvicted() || a->GetSocket() < 0)
            continue;
        TimePoint since{}, ready{};
        const bool waiting = a->GetPhase() == SCA_HttpAgent::Phase::Head;
        if (waiting != (among == Among::Waiting))
            continue;
        const bool known = m_knownGroups.count(a->GetPeerGroup()) != 0;
        switch (a->GetPhase()) {
        case SCA_HttpAgent::Phase::Served: continue;
        case SCA_HttpAgent::Phase::Answer:
            if (!IsAnswerStalledLocked(a.get(), now))
                continue;
            since = a->GetLastProgress();
            break;
        case SCA_HttpAgent::Phase::Head:
            since = a->GetPhaseStart();
            if (known || !a->HasAnswered())
                ready = a->GetReadySince();
            break;
        case SCA_HttpAgent::Phase::Body: since = ready = a->GetPhaseStart(); break;
        }
        const auto grace = std::chrono::milliseconds(known ? m_knownGraceMs : m_graceMs);
        if (ready != TimePoint{} && now - ready < grace) {
            if (!youngest || (known == youngestKnown ? a->GetOpened() > latest : youngestKnown)) {
                youngest = a.get();
                youngestKnown = known;
                latest = a->GetOpened();
            }
        } else if (!oldest || since < earliest) {
            oldest = a.get();
            earliest = since;
        }
    }
    return oldest ? oldest : youngest;
}

bool SCA_HttpServer::MakeRequestPlaceLocked(const SCA_HttpAgent* keep, TimePoint now)
{
    SCA_HttpAgent* slowest = PickUnprotectedLocked(keep, now, Among::Requests);
    if (!slowest)
        return false;
    CloseSlowestLocked(slowest,
                       "all " + std::to_string(m_requestPlaces) + " request places taken, closed the slowest request");
    return true;
}

void SCA_HttpServer::CloseSlowestLocked(SCA_HttpAgent* slowest, const std::string& what)
{
    ShutLocked(slowest);
    // A flood closes many: the first of each kind is written with its
    // peer's address, the rest counted (SCA_RepeatedReport).
    const std::string kind = "SCA_HttpServer: " + what;
    m_repeated.Report(SCA_LEVEL_DEBUG, kind.c_str(), kind + " (from " + slowest->GetPeerAddress() + ")");
}

void SCA_HttpServer::StartAnswer(void* connection)
{
    std::lock_guard<std::mutex> lk(m_agentLock);
    SCA_HttpAgent* a = FindAgentLocked(connection);
    if (!a || a->IsEvicted())
        return;
    const auto now = std::chrono::steady_clock::now();
    Traffic traffic;
    const bool known = ReadTraffic(a->GetSocket(), &traffic);
    // An answer that starts while the one before it is still untaken keeps
    // that one's deadline: asking again buys a peer no time.
    if (!(a->HasAnswered() && known && traffic.waiting > 0)) {
        a->SetAnswerDeadline(now + std::chrono::seconds(m_answerSeconds));
        a->SetProgress(traffic.taken, now);
    }
    a->SetAnswered();
    a->SetPhase(SCA_HttpAgent::Phase::Answer);
}

void SCA_HttpServer::NoteAnswerProgressLocked(SCA_HttpAgent* agent, TimePoint now)
{
    Traffic traffic;
    if (ReadTraffic(agent->GetSocket(), &traffic))
        NoteAnswerProgress(agent, traffic, now, m_answerSeconds, m_answerMinRate);
}

bool SCA_HttpServer::IsAnswerStalledLocked(SCA_HttpAgent* agent, TimePoint now)
{
    Traffic traffic;
    if (!ReadTraffic(agent->GetSocket(), &traffic))
        return false;
    NoteAnswerProgress(agent, traffic, now, m_answerSeconds, m_answerMinRate);
    if (traffic.waiting == 0)
        return false;
    return traffic.window == 0 || now - agent->GetLastProgress() >= std::chrono::seconds(SCA_HTTP_STALL_SECONDS);
}

void SCA_HttpServer::OnConnectionClose(void* connection)
{
    std::lock_guard<std::mutex> lk(m_agentLock);
    auto it = std::find_if(m_agents.begin(), m_agents.end(),
                           [connection](const auto& a) { return a->GetConnection() == connection; });
    if (it == m_agents.end())
        return;
    if ((*it)->IsEvicted())
        --m_evicted;
    ForgetHandshake(it->get());
    m_agents.erase(it);
}

void SCA_HttpServer::OnRequestEnded(void* connection, bool heldLargeBody)
{
    if (heldLargeBody)
        m_largeBodyFreed = 1;
    std::lock_guard<std::mutex> lk(m_agentLock);
    if (SCA_HttpAgent* a = FindAgentLocked(connection))
        a->SetPhase(SCA_HttpAgent::Phase::Head, std::chrono::steady_clock::now() + std::chrono::seconds(m_idleSeconds));
}

int SCA_HttpServer::OnRequest(void* conn, const char* method, const char* uploadData, std::size_t* uploadSize,
                              RequestState* state)
{
    auto* connection = static_cast<MHD_Connection*>(conn);
    // An answer the core gives itself, closing the connection after it; its
    // peer must take it in time as any other.
    auto refuse = [this, connection](unsigned status, const char* title) {
        const bool queued = QueueText(connection, status, title) == MHD_YES;
        StartAnswer(connection);
        return queued;
    };
    if (!state->started) {
        state->started = true;
        if (m_stopping.load())
            return refuse(MHD_HTTP_SERVICE_UNAVAILABLE, "Service Unavailable");
        bool busy = false;
        {
            // The head has come: the request takes one of the request
            // places, made by closing the slowest unprotected request when
            // all are taken; there is none while every one is protected.
            std::lock_guard<std::mutex> lk(m_agentLock);
            SCA_HttpAgent* self = FindAgentLocked(connection);
            if (self && self->IsEvicted())
                return 0;
            std::size_t requests = 0;
            for (const auto& a : m_agents)
                if (a.get() != self && !a->IsEvicted() && a->GetPhase() != SCA_HttpAgent::Phase::Head)
                    ++requests;
            const auto now = std::chrono::steady_clock::now();
            busy = requests >= m_requestPlaces && !MakeRequestPlaceLocked(self, now);
            // Counted among the requests from here, also while the checks
            // below answer it.
            if (self && !busy)
                self->SetPhase(SCA_HttpAgent::Phase::Body, now + std::chrono::seconds(m_bodySeconds));
        }
        if (busy) {
            static const char kind[] = "SCA_HttpServer: every request place is busy, answered 503";
            m_repeated.Report(SCA_LEVEL_DEBUG, kind, std::string(kind) + " (to " + ConnectionPeer(connection) + ")");
            return refuse(MHD_HTTP_SERVICE_UNAVAILABLE, "Service Unavailable");
        }
        bool get = std::strcmp(method, MHD_HTTP_METHOD_GET) == 0 || std::strcmp(method, MHD_HTTP_METHOD_HEAD) == 0;
        bool post = std::strcmp(method, MHD_HTTP_METHOD_POST) == 0;
        if (!get && !post)
            return refuse(MHD_HTTP_METHOD_NOT_ALLOWED, "Method Not Allowed");
        if (state->rawUri.size() > SCA_HTTP_URL_MAX)
            return refuse(MHD_HTTP_URI_TOO_LONG, "URI Too Long");
        HeaderTally tally;
        Mhd().getConnectionValues(connection, MHD_HEADER_KIND, &TallyHeader, &tally);
        if (tally.bytes > SCA_HTTP_HEADER_BYTES || tally.count > SCA_HTTP_HEADER_COUNT)
            return refuse(MHD_HTTP_REQUEST_HEADER_FIELDS_TOO_LARGE, "Request Header Fields Too Large");
        // Two Cookie headers could be read two ways.
        if (tally.cookies > 1)
            return refuse(MHD_HTTP_BAD_REQUEST, "Bad Request");
        state->post = post;
        state->limit = SCA_HTTP_FORM_MAX;
        unsigned long long declared = 0;
        const char* length = Mhd().lookupConnectionValue(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
        if (length) {
            char* end = nullptr;
            errno = 0;
            declared = std::strtoull(length, &end, 10);
            if (errno || end == length || *end)
                return refuse(MHD_HTTP_CONTENT_TOO_LARGE, "Content Too Large");
        }
        if (post && (!length || declared > SCA_HTTP_FORM_MAX) &&
            IsMultipart(HeaderValue(connection, MHD_HTTP_HEADER_CONTENT_TYPE))) {
            // Asked with the head alone: nothing of the body is read until
            // the derived server has let this request carry a large one.
            SCA_HttpRequest head;
            head.SetMethod(SCA_HTTP_METHOD_POST);
            head.SetUrl(state->rawUri.c_str());
            head.SetPeerAddress(ConnectionPeer(connection).c_str());
            head.SetSecure(IsTls() ? 1 : 0);
            head.SetCookieHeader(HeaderValue(connection, MHD_HTTP_HEADER_COOKIE));
            head.SetContentType(HeaderValue(connection, MHD_HTTP_HEADER_CONTENT_TYPE));
            if (MayCarryLargeBody(&head)) {
                state->limit = SCA_HTTP_UPLOAD_MAX;
                state->bodyFd = OpenBodyFile(m_uploadDir);
                if (state->bodyFd < 0) {
                    SCA_REPORT(SCA_LEVEL_ERROR, "SCA_HttpServer: cannot make a file for an upload: %s",
                               std::strerror(errno));
                    return refuse(MHD_HTTP_SERVICE_UNAVAILABLE, "Service Unavailable");
                }
            }
        }
        if (length && declared > state->limit)
            return refuse(MHD_HTTP_CONTENT_TOO_LARGE, "Content Too Large");
        if (post && state->bodyFd < 0)
            state->body.reserve(static_cast<std::size_t>(std::min<unsigned long long>(declared, kBodyReserveMax)));
        // The body's time counts from here, by what the head declares (a
        // chunked body by its limit).
        unsigned long long budget = length ? declared : state->limit;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(m_bodySeconds) +
                        std::chrono::seconds(budget / m_bodyMinRate);
        // A request without a body is whole: it is served from here, not
        // taken for a body that is slow to come.
        const bool carriesBody =
            (length && declared > 0) ||
            Mhd().lookupConnectionValue(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_TRANSFER_ENCODING) != nullptr;
        {
            std::lock_guard<std::mutex> lk(m_agentLock);
            if (SCA_HttpAgent* a = FindAgentLocked(connection))
                a->SetPhase(carriesBody ? SCA_HttpAgent::Phase::Body : SCA_HttpAgent::Phase::Served, deadline);
        }
        // Answered at the library's next call, once the request is read
        // whole: an answer queued now would make the library close the
        // connection after it instead of keeping it for the next request.
        return 1;
    }
    if (*uploadSize > 0) {
        // A chunked body that outgrows its limit cannot be answered in the
        // middle: the connection is closed. So is one past its time.
        if (state->received + *uploadSize > state->limit)
            return 0;
        {
            std::lock_guard<std::mutex> lk(m_agentLock);
            SCA_HttpAgent* a = FindAgentLocked(connection);
            if (a && (a->IsEvicted() || std::chrono::steady_clock::now() >= a->GetDeadline()))
                return 0;
        }
        state->received += *uploadSize;
        if (state->bodyFd >= 0) {
            if (!WriteAll(state->bodyFd, uploadData, *uploadSize))
                return 0;
        } else if (state->post) {
            state->body.append(uploadData, *uploadSize);
            state->heldLargeBody = state->body.size() >= kLargeBody;
        }
        *uploadSize = 0;
        return 1;
    }
    {
        // The request has arrived whole: from here its place is protected
        // while its handler runs.
        std::lock_guard<std::mutex> lk(m_agentLock);
        if (SCA_HttpAgent* a = FindAgentLocked(connection)) {
            if (a->IsEvicted())
                return 0;
            a->SetPhase(SCA_HttpAgent::Phase::Served);
        }
    }
    int queued = Respond(connection, state);
    StartAnswer(connection);
    return queued;
}

int SCA_HttpServer::Respond(void* conn, RequestState* state)
{
    auto* connection = static_cast<MHD_Connection*>(conn);
    SCA_HttpRequest request;
    request.SetUrl(state->rawUri.c_str());
    const MHD_ConnectionInfo* mi = Mhd().getConnectionInfo(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    request.SetPeerAddress(mi ? PeerText(mi->client_addr).c_str() : "");
    request.SetSecure(IsTls() ? 1 : 0);
    request.SetUserAgent(HeaderValue(connection, MHD_HTTP_HEADER_USER_AGENT));
    request.SetHost(HeaderValue(connection, MHD_HTTP_HEADER_HOST));
    request.SetReferer(HeaderValue(connection, MHD_HTTP_HEADER_REFERER));
    request.SetCookieHeader(HeaderValue(connection, MHD_HTTP_HEADER_COOKIE));
    const char* contentType = HeaderValue(connection, MHD_HTTP_HEADER_CONTENT_TYPE);
    request.SetContentType(contentType);
    if (state->post) {
        request.SetMethod(SCA_HTTP_METHOD_POST);
        request.SetContentLength(static_cast<SCA_ULONG>(state->body.size()));
        int ok = 1;
        if (state->bodyFd >= 0) {
            request.SetContentLength(static_cast<SCA_ULONG>(state->received));
            // The parts view the file's mapping: the upload is read from
            // the file, never copied into memory whole.
            std::string boundary;
            ok = SCA_HttpMultipartBoundary(contentType, &boundary);
            auto mapping = std::make_shared<BodyMapping>();
            if (ok && state->received > 0) {
                mapping->size = state->received;
                mapping->address = mmap(nullptr, mapping->size, PROT_READ, MAP_PRIVATE, state->bodyFd, 0);
                ok = mapping->address != MAP_FAILED;
            }
            close(state->bodyFd);
            state->bodyFd = -1;
            if (ok) {
                static const char kEmpty[1] = {0};
                const char* base = mapping->address != MAP_FAILED ? static_cast<const char*>(mapping->address) : kEmpty;
                ok = SCA_HttpDecodeMultipart(std::shared_ptr<const char>(mapping, base), state->received, boundary,
                                             &request);
            }
            request.SetPartBoundary(boundary.c_str());
        } else if (IsMultipart(contentType)) {
            std::string boundary;
            // The parts view the body rather than copy it: an upload is
            // held once.
            auto body = std::make_shared<const RequestState::Body>(std::move(state->body));
            ok = SCA_HttpMultipartBoundary(contentType, &boundary) &&
                 SCA_HttpDecodeMultipart(std::shared_ptr<const char>(body, body->data()), body->size(), boundary,
                                         &request);
            request.SetPartBoundary(boundary.c_str());
        } else if (strncasecmp(contentType, "application/x-www-form-urlencoded", 33) == 0) {
            ok = SCA_HttpDecodeForm(std::string_view(state->body.data(), state->body.size()), request.GetPostData());
        }
        RequestState::Body().swap(state->body);
        if (!ok)
            return QueueText(connection, MHD_HTTP_BAD_REQUEST, "Bad Request") == MHD_YES;
    }

    tagSCA_HTTP_REPLY reply;
    int handled = HandleRequest(&request, &reply);
    if (m_stopping.load())
        return QueueText(connection, MHD_HTTP_SERVICE_UNAVAILABLE, "Service Unavailable") == MHD_YES;
    if (!handled)
        return QueueText(connection, MHD_HTTP_NOT_FOUND, "Not Found", false) == MHD_YES;

    MHD_Response* r = nullptr;
    unsigned status = reply.statusCode;
    bool noStore = false;
    if (reply.replyKind == SCA_HTTP_REPLY_FILE) {
        int fd = reply.fileFd;
        reply.fileFd = -1;
        if (fd < 0 && reply.filePath[0])
            fd = open(reply.filePath, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        struct stat st {};
        if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            if (fd >= 0)
                close(fd);
            return QueueText(connection, MHD_HTTP_NOT_FOUND, "Not Found", false) == MHD_YES;
        }
        int flags = fcntl(fd, F_GETFL);
        if (flags >= 0)
            fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        // Streamed from the file, never read whole: the library owns and
        // closes the descriptor. Plain HTTP lets the kernel send it.
        if (IsTls())
            r = Mhd().createResponseFromCallback(static_cast<uint64_t>(st.st_size), kFileBlock, &ReadFileBlock,
                                                 reinterpret_cast<void*>(static_cast<intptr_t>(fd)), &CloseFileBlock);
        else
            r = Mhd().createResponseFromFd64(static_cast<uint64_t>(st.st_size), fd);
        if (!r) {
            close(fd);
            return 0;
        }
        const char* type = reply.data.GetContentType();
        Mhd().addResponseHeader(r, MHD_HTTP_HEADER_CONTENT_TYPE, *type ? type : SCA_HttpContentType(reply.filePath));
        status = MHD_HTTP_OK;
    } else if (reply.replyKind == SCA_HTTP_REPLY_DATA) {
        r = Mhd().createResponseFromBuffer(reply.data.GetDataLength(), const_cast<char*>(reply.data.GetDataBuffer()),
                                           MHD_RESPMEM_MUST_COPY);
        if (!r)
            return 0;
        const char* type = reply.data.GetContentType();
        Mhd().addResponseHeader(r, MHD_HTTP_HEADER_CONTENT_TYPE, *type ? type : "application/octet-stream");
        noStore = reply.feed != 0;
    } else if (reply.page.IsRedirect()) {
        r = Mhd().createResponseFromBuffer(0, nullptr, MHD_RESPMEM_PERSISTENT);
        if (!r)
            return 0;
        Mhd().addResponseHeader(r, MHD_HTTP_HEADER_LOCATION, reply.page.GetRedirectUrl());
        status = MHD_HTTP_SEE_OTHER;
        noStore = true;
    } else if (reply.page.IsStream()) {
        auto* stream = new (std::nothrow) PageStream;
        if (!stream)
            return 0;
        stream->page = reply.page;
        stream->stopping = &m_stopping;
        r = Mhd().createResponseFromCallback(MHD_SIZE_UNKNOWN, kFileBlock, &ReadPageBlock, stream, &FreePageBlock);
        if (!r) {
            delete stream;
            return 0;
        }
        Mhd().addResponseHeader(r, MHD_HTTP_HEADER_CONTENT_TYPE, "text/html; charset=utf-8");
        noStore = true;
    } else {
        std::string doc = reply.page.BuildDocument();
        r = Mhd().createResponseFromBuffer(doc.size(), doc.data(), MHD_RESPMEM_MUST_COPY);
        if (!r)
            return 0;
        Mhd().addResponseHeader(r, MHD_HTTP_HEADER_CONTENT_TYPE, "text/html; charset=utf-8");
        noStore = true;
    }
    if (reply.replyKind != SCA_HTTP_REPLY_PAGE && reply.data.GetContentDisposition()[0])
        Mhd().addResponseHeader(r, MHD_HTTP_HEADER_CONTENT_DISPOSITION, reply.data.GetContentDisposition());
    AddSecurityHeaders(r, noStore);
    for (const auto& h : reply.headers)
        Mhd().addResponseHeader(r, h.first.c_str(), h.second.c_str());
    MHD_Result ok = Mhd().queueResponse(connection, status, r);
    Mhd().destroyResponse(r);
    return ok == MHD_YES;
}

int SCA_HttpServer::AddMessageBox(SCA_HttpPage* page, SCA_ULONG number, int flag, const char* cssClass,
                                  const char* link, const char* format, va_list args)
{
    if (!page)
        return 0;
    SCA_HtmlText text;
    if (!SCA_HtmlText::FormatV(&text, format, args))
        return 0;
    if (flag)
        page->ClearText();
    if (number >= 200)
        page->AddString("<div class='%s' style='margin-top: 100px;'><p>", cssClass);
    else
        page->AddString("<div class='%s'><p>", cssClass);
    page->AddHtml(text);
    page->AddHtml(SCA_HtmlText::Literal("</p>"));
    if (link)
        page->AddString("<p><a class='button' href='%s'>OK</a></p>", link);
    else if (number >= 200 && !m_loginLink.empty())
        page->AddString("<p><a href='%s'>Login</a></p>", m_loginLink.c_str());
    page->AddHtml(SCA_HtmlText::Literal("</div>"));
    return 1;
}

int SCA_HttpServer::AddErrorMessage(SCA_HttpPage* page, SCA_ULONG number, int flag, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int ok = AddMessageBox(page, number, flag, "error_message", nullptr, format, args);
    va_end(args);
    return ok;
}

int SCA_HttpServer::AddInfoMessage(SCA_HttpPage* page, SCA_ULONG number, int flag, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int ok = AddMessageBox(page, number, flag, "info_message", nullptr, format, args);
    va_end(args);
    return ok;
}

int SCA_HttpServer::AddMessage(SCA_HttpPage* page, SCA_ULONG number, const char* cssClass, const char* link,
                               const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int ok = AddMessageBox(page, number, 0, cssClass ? cssClass : "info_message", link ? link : "", format, args);
    va_end(args);
    return ok;
}

int SCA_HttpServer::ShowSystemAccountWarning(SCA_HttpPage* page, const char* product, const char* continueLink)
{
    return AddMessage(page, 200, "error_message", continueLink,
                      "The server runs under the SYSTEM account, which cannot reach network locations. Run %s under "
                      "a user account to search network shares.",
                      product ? product : "");
}
