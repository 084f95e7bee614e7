#include "SCA_VirtualCmdServer.h"

#include "SCA_DataRoot.h"
#include "SCA_Digest.h"
#include "SCA_Escape.h"
#include "SCA_NetErrors.h"
#include "SCA_NetFileIo.h"
#include "SCA_NetIdentity.h"
#include "SCA_NetLink.h"
#include "SCA_NetMessage.h"
#include "SCA_NetPeer.h"
#include "SCA_NetServerAgent.h"
#include "SCA_NetTransport.h"
#include "SCA_PagePool.h"
#include "SCA_Report.h"
#include "SCA_System.h"
#include "SCA_Time.h"

#include <openssl/evp.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <malloc.h>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Connections taken from the listening queue at one wake-up.
constexpr int kAcceptsPerWake = 64;

// Hands the memory a large request or reply left free back to the system:
// its large values' mappings (the page pool) and the free pages of the
// thread's heap.
void HandBackFreedMemory()
{
    SCA_PagePool::Drain();
    malloc_trim(0);
}

std::string ErrorText(SCA_ULONG code)
{
    char buf[256];
    SCA_GetErrorDescr(code, buf, sizeof(buf));
    return buf;
}

// The file name a client path stands for, when that file lies directly in
// root: either a bare name or root, '/', name.
bool ConfineName(std::string root, const std::string& path, std::string* name)
{
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    if (path.find('/') == std::string::npos)
        *name = path;
    else if (path.size() > root.size() + 1 && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/')
        *name = path.substr(root.size() + 1);
    else
        return false;
    return !name->empty() && *name != "." && *name != ".." && name->find('/') == std::string::npos &&
           name->size() <= 255;
}

} // namespace

struct SCA_VirtualCmdServer::Connection {
    ~Connection()
    {
        if (shutFd >= 0)
            close(shutFd);
    }
    int fd = -1;
    // A second descriptor of the socket, open as long as this record lives:
    // another thread may shut the socket down through it without racing the
    // connection's own close (a closed number may name a new socket).
    int shutFd = -1;
    // Told the server is busy from the start.
    bool busy = false;
    std::thread thread;
    std::atomic<bool> done{false};
    SCA_NetServerAgent agent;
    SCA_NetTransport* transport = nullptr;
    // Its place, guarded by m_connLock (its peer, address group and the
    // time it was taken are set before it is served and never change).
    SCA_NetPlaces::Seat seat;
};

SCA_VirtualCmdServer::SCA_VirtualCmdServer(const char* version, SCA_USHORT port, SCA_ULONG* error)
    : m_limits(SCA_GetNetLimits()), m_places(m_limits)
{
    sca_set_record_text(m_serverVersion, version);
    char host[SCA_NAME_SIZE] = {};
    if (gethostname(host, sizeof(host) - 1) == 0)
        sca_set_record_text(m_serverHostName, host);
    m_serverStart = SCA_GetAbsTime();
    SCA_ULONG code = 0;
    m_ctx = SCA_NetMakeServerContext(SCA_GetDataRootPath(), &code);
    if (!m_ctx) {
        if (error)
            *error = code;
        return;
    }
    // One socket for IPv6 and IPv4 where the system has IPv6.
    bool v6 = true;
    m_listenFd = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_listenFd < 0) {
        v6 = false;
        m_listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    }
    int one = 1, zero = 0;
    int rc = -1;
    if (m_listenFd >= 0) {
        setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
        if (v6) {
            setsockopt(m_listenFd, IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof(zero));
            sockaddr_in6 a{};
            a.sin6_family = AF_INET6;
            a.sin6_addr = in6addr_any;
            a.sin6_port = htons(port);
            rc = bind(m_listenFd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        } else {
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_ANY);
            a.sin_port = htons(port);
            rc = bind(m_listenFd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        }
        // The kernel's largest queue of connections not yet accepted: a full
        // queue drops a newcomer's SYN, and its client waits out the
        // retransmissions (1, 3, 7, 15, 31 s) while a flood's sockets are
        // taken one by one.
        if (rc == 0)
            rc = listen(m_listenFd, SOMAXCONN);
    }
    m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (rc != 0 || m_wakeFd < 0) {
        code = static_cast<SCA_ULONG>(errno);
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_VirtualCmdServer: cannot listen on port %u (%s)", static_cast<unsigned>(port),
                   ErrorText(code).c_str());
        if (error)
            *error = code;
        return;
    }
    sockaddr_storage bound{};
    socklen_t len = sizeof(bound);
    getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&bound), &len);
    m_port = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                               : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    SCA_REPORT(SCA_LEVEL_INFO, "SCA_VirtualCmdServer: listening on port %u", static_cast<unsigned>(m_port));
    m_status = 1;
}

SCA_VirtualCmdServer::~SCA_VirtualCmdServer()
{
    StopAll();
    if (m_listenFd >= 0)
        close(m_listenFd);
    if (m_wakeFd >= 0)
        close(m_wakeFd);
    SSL_CTX_free(m_ctx);
}

int SCA_VirtualCmdServer::GetFileTransferRoot(SCA_NetServerAgent*, SCA_ULONG, const char*, std::string*)
{
    return 0;
}

int SCA_VirtualCmdServer::CheckUpload(SCA_NetServerAgent*, const char*, const char*)
{
    return 1;
}

void SCA_VirtualCmdServer::FileUploaded(SCA_NetServerAgent*, const char*)
{
}

int SCA_VirtualCmdServer::StopAll()
{
    m_stopping.store(true, std::memory_order_release);
    if (m_wakeFd >= 0) {
        // The descriptor stays readable: every wait of every connection ends.
        std::uint64_t one = 1;
        ssize_t n = write(m_wakeFd, &one, sizeof(one));
        (void)n;
    }
    Unlock("SCA_VirtualCmdServer::StopAll");
    std::list<Connection*> conns;
    {
        std::lock_guard<std::mutex> lk(m_connLock);
        conns.swap(m_conns);
        for (Connection* c : conns)
            m_places.Remove(&c->seat);
    }
    for (Connection* c : conns) {
        if (c->thread.get_id() == std::this_thread::get_id()) {
            // A handler stopping its own server: its connection ends when the
            // handler returns.
            c->thread.detach();
            continue;
        }
        if (c->thread.joinable())
            c->thread.join();
        delete c;
    }
    return 1;
}

SCA_ULONG SCA_VirtualCmdServer::NewConnectionId()
{
    for (;;) {
        SCA_ULONG id = m_nextId++;
        if (id == 0 || id == SCA_NONE)
            continue;
        bool used = false;
        for (Connection* c : m_conns)
            used = used || c->agent.GetId() == id;
        if (!used)
            return id;
    }
}

void SCA_VirtualCmdServer::ReapEnded()
{
    std::list<Connection*> ended;
    {
        std::lock_guard<std::mutex> lk(m_connLock);
        for (auto it = m_conns.begin(); it != m_conns.end();) {
            if ((*it)->done.load(std::memory_order_acquire)) {
                ended.push_back(*it);
                m_places.Remove(&(*it)->seat);
                it = m_conns.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (Connection* c : ended) {
        c->thread.join();
        delete c;
    }
}

void SCA_VirtualCmdServer::MarkShookHands(Connection* conn)
{
    std::lock_guard<std::mutex> lk(m_connLock);
    m_places.ShookHands(&conn->seat, SCA_NetNowMs());
}

bool SCA_VirtualCmdServer::MarkGreeted(Connection* conn)
{
    std::lock_guard<std::mutex> lk(m_connLock);
    return m_places.Greeted(&conn->seat, SCA_NetNowMs());
}

int SCA_VirtualCmdServer::AdmitLogin(SCA_NetServerAgent* agent, const char* account, int privileged, std::string* why)
{
    std::lock_guard<std::mutex> lk(m_connLock);
    for (Connection* c : m_conns)
        if (&c->agent == agent)
            return m_places.AdmitLogin(&c->seat, account ? account : "", privileged, SCA_NetNowMs(), why);
    // Not a connection of this server: nothing to count.
    return 1;
}

void SCA_VirtualCmdServer::FollowLogin(Connection* conn)
{
    bool authenticated = conn->agent.IsAuthenticated() != 0;
    std::lock_guard<std::mutex> lk(m_connLock);
    m_places.FollowLogin(&conn->seat, authenticated, SCA_NetNowMs());
}

SCA_ULONG SCA_VirtualCmdServer::ThreadFunc()
{
    while (!IsStopRequested() && !m_stopping.load(std::memory_order_acquire)) {
        pollfd p[2] = {{m_listenFd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        int rc = poll(p, 2, 250);
        ReapEnded();
        if (rc <= 0 || (p[1].revents & POLLIN))
            continue;
        // The queue is taken a few at a time, so that a flood's sockets do
        // not hold it full between two wake-ups.
        for (int i = 0; i < kAcceptsPerWake && AcceptOne(); ++i) {}
    }
    return 0;
}

bool SCA_VirtualCmdServer::AcceptOne()
{
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    int fd = accept4(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
        if (errno == EMFILE || errno == ENFILE)
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_VirtualCmdServer: cannot accept a connection (%s)", std::strerror(errno));
        return false;
    }
    const sockaddr* peer = reinterpret_cast<const sockaddr*>(&address);
    auto* c = new Connection;
    c->fd = fd;
    c->seat.peer = SCA_AddressText(peer);
    c->seat.group = SCA_AddressGroup(peer);
    c->seat.site = SCA_AddressSite(peer);
    std::lock_guard<std::mutex> lk(m_connLock);
    c->seat.openedMs = SCA_NetNowMs();
    SCA_NetPlaces::Admission admission = m_stopping.load(std::memory_order_acquire)
                                             ? SCA_NetPlaces::Admission::Refused
                                             : m_places.Admit(&c->seat, c->seat.openedMs);
    if (admission == SCA_NetPlaces::Admission::Refused) {
        close(fd);
        delete c;
        return !m_stopping.load(std::memory_order_acquire);
    }
    c->busy = admission == SCA_NetPlaces::Admission::Busy;
    if (!c->busy) {
        c->shutFd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
        c->seat.fd = c->shutFd;
        c->agent.SetId(NewConnectionId());
        c->seat.id = c->agent.GetId();
    }
    try {
        c->thread = std::thread(&SCA_VirtualCmdServer::Serve, this, c);
    } catch (const std::system_error& e) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_VirtualCmdServer: cannot start a connection thread (%s)", e.what());
        m_places.Remove(&c->seat);
        close(fd);
        delete c;
        return true;
    }
    m_conns.push_back(c);
    return true;
}

void SCA_VirtualCmdServer::Serve(Connection* conn)
{
    std::string why;
    int served = ServeConnection(conn, &why);
    if (conn->seat.evicted.load(std::memory_order_acquire))
        why.clear();
    if (!why.empty() && conn->busy)
        SCA_REPORT(SCA_LEVEL_WARNING, "SCA_VirtualCmdServer: connection from %s closed: %s", conn->seat.peer.c_str(),
                   why.c_str());
    else if (!why.empty())
        SCA_REPORT(SCA_LEVEL_WARNING, "SCA_VirtualCmdServer: connection " SCA_FMT_UL " from %s closed: %s",
                   conn->agent.GetId(), conn->seat.peer.c_str(), why.c_str());
    if (served)
        DisconnectEvent(&conn->agent);
    delete conn->transport;
    conn->transport = nullptr;
    conn->agent.SetTransport(nullptr);
    {
        std::lock_guard<std::mutex> lk(m_connLock);
        m_places.Ended(&conn->seat, SCA_NetNowMs());
        if (served)
            m_agentCount.fetch_sub(1, std::memory_order_acq_rel);
    }
    conn->done.store(true, std::memory_order_release);
}

// The requests of one connection once it was welcomed: the link, the frame
// read last, the request and reply trees and the wire form of the replies.
// The memory of requests in flight is charged to the server-wide budget: a
// large frame's bytes from its header until it was decoded, the decoded tree
// (counted before it is built) until it was answered.
struct SCA_VirtualCmdServer::Exchange {
    explicit Exchange(SCA_VirtualCmdServer* owner, SCA_NetLink* through) : charges{owner}, link(through) {}

    SCA_NetFrame frame;
    // What is still charged goes back when the exchange ends, after the
    // trees below are freed.
    struct Charges {
        SCA_VirtualCmdServer* server;
        SCA_UINT64 wire = 0;
        SCA_UINT64 tree = 0;
        ~Charges()
        {
            server->UnchargeRequest(&wire);
            server->UnchargeRequest(&tree);
        }
    } charges;
    SCA_NetLink* link;
    SCA_NetMessage request;
    SCA_NetMessage reply;
    // The wire form of the replies, kept from one reply to the next: freeing
    // a large reply's buffer each time makes the allocator merge the freed
    // reply tree and hand it back to the system, and the next reply faults
    // it all in again page by page.
    SCA_NetBuffer out;
};

bool SCA_VirtualCmdServer::ChargeRequest(SCA_UINT64 bytes, SCA_UINT64* charged)
{
    SCA_UINT64 held = m_requestBytes.load(std::memory_order_acquire);
    do {
        if (bytes > m_limits.requestBudgetBytes || held > m_limits.requestBudgetBytes - bytes)
            return false;
    } while (!m_requestBytes.compare_exchange_weak(held, held + bytes, std::memory_order_acq_rel));
    *charged = bytes;
    return true;
}

void SCA_VirtualCmdServer::UnchargeRequest(SCA_UINT64* charged)
{
    if (*charged)
        m_requestBytes.fetch_sub(*charged, std::memory_order_acq_rel);
    *charged = 0;
}

SCA_NetLink* SCA_VirtualCmdServer::Greet(Connection* conn, std::string* why)
{
    SCA_ULONG code = 0;
    SCA_UINT64 loginDeadline = conn->seat.openedMs + m_limits.loginTimeoutMs;
    // The handshake and the greeting have seconds, whatever the time left to
    // log in.
    SCA_UINT64 helloDeadline =
        conn->seat.openedMs + (conn->busy ? m_limits.busyReplyTimeoutMs : m_limits.handshakeTimeoutMs);
    if (helloDeadline > loginDeadline)
        helloDeadline = loginDeadline;
    auto helloLeft = [&]() -> SCA_ULONG {
        SCA_UINT64 now = SCA_NetNowMs();
        return now >= helloDeadline ? 0 : static_cast<SCA_ULONG>(helloDeadline - now);
    };
    SCA_NetLink* link = SCA_NetLink::Accept(conn->fd, m_ctx, helloLeft(), m_wakeFd, &code);
    if (!link) {
        if (code != SCA_NET_ERR_STOPPED)
            *why = "TLS handshake failed (" + ErrorText(code) + ")";
        return nullptr;
    }
    MarkShookHands(conn);
    conn->transport = new SCA_NetTransport(link);
    SCA_NetFrame frame;
    SCA_ULONG helloMs = helloLeft();
    if (helloMs == 0 || !link->ReadFrame(&frame, helloMs, helloMs, 4096, &code)) {
        if (helloMs == 0)
            code = SCA_NET_ERR_TIMEOUT;
        if (code != SCA_NET_ERR_STOPPED)
            *why = "no greeting (" + ErrorText(code) + ")";
        return nullptr;
    }
    SCA_NetReader hello(frame.payload.Data(), frame.payload.Size());
    SCA_UINT64 clientStart = 0, clientConnect = 0;
    if (frame.kind != SCA_NET_HELLO || !hello.U64(&clientStart) || !hello.U64(&clientConnect) || hello.Left()) {
        *why = "invalid greeting";
        return nullptr;
    }
    if (!conn->busy && !MarkGreeted(conn))
        return nullptr;
    std::string welcome;
    if (conn->busy) {
        SCA_NetPutU32(&welcome, SCA_NET_ERR_BUSY);
        link->WriteFrame(SCA_NET_WELCOME, 0, welcome.data(), welcome.size(), m_limits.busyReplyTimeoutMs, &code);
        *why = "too many connections";
        return nullptr;
    }
    SCA_ULONG loginMode = GetServerLoginMode();
    SCA_UINT64 serverConnect = SCA_NetRandom64();
    conn->transport->SetConnectionNumbers(m_serverStart, serverConnect, clientStart, clientConnect, loginMode);
    SCA_NetPutU32(&welcome, 0);
    SCA_NetPutU32(&welcome, loginMode);
    SCA_NetPutU64(&welcome, m_serverStart);
    SCA_NetPutU64(&welcome, serverConnect);
    SCA_NetPutU64(&welcome, clientStart);
    SCA_NetPutU64(&welcome, clientConnect);
    SCA_NetPutText(&welcome, m_serverVersion);
    if (!link->WriteFrame(SCA_NET_WELCOME, 0, welcome.data(), welcome.size(), m_limits.stallTimeoutMs, &code)) {
        if (code != SCA_NET_ERR_STOPPED)
            *why = ErrorText(code);
        return nullptr;
    }
    return link;
}

void SCA_VirtualCmdServer::NoteReadFailure(SCA_ULONG code, bool authenticated, SCA_UINT64 limit, std::string* why)
{
    if (code == SCA_NET_ERR_TIMEOUT && authenticated)
        *why = "idle for " + std::to_string(m_limits.idleTimeoutMs) + " ms";
    else if (code == SCA_NET_ERR_TIMEOUT)
        *why = "not logged in within " + std::to_string(m_limits.loginTimeoutMs) + " ms";
    else if (code == SCA_NET_ERR_TOO_LARGE)
        *why = "frame over the limit of " + std::to_string(limit) + " bytes";
    else if (code == SCA_NET_ERR_BUSY)
        *why = "frame over the " + std::to_string(m_limits.requestBudgetBytes) +
               " bytes the requests in flight hold at once";
    else if (code != SCA_NET_ERR_CLOSED && code != SCA_NET_ERR_STOPPED)
        *why = ErrorText(code);
}

int SCA_VirtualCmdServer::ServeRequest(Connection* conn, Exchange* x, std::string* why)
{
    SCA_NetFrame& frame = x->frame;
    SCA_NetMessage& request = x->request;
    SCA_NetMessage& reply = x->reply;
    SCA_NetBuffer& out = x->out;
    SCA_ULONG code = 0;
    bool large = frame.payload.Size() > SCA_NET_KEPT_BUFFER;
    // A tree costs up to ten times its bytes: what it would hold is charged
    // before it is built, unless it is small.
    SCA_UINT64 tree = SCA_NetMessage::DecodedBytes(frame.payload.Data(), frame.payload.Size(), m_limits);
    bool charged = tree && (large || tree > m_limits.freeRequestBytes) ? ChargeRequest(tree, &x->charges.tree) : true;
    if (!tree || !charged || !request.Decode(frame.payload.Data(), frame.payload.Size(), m_limits)) {
        if (!charged)
            *why = "request of " + std::to_string(frame.payload.Size()) + " bytes would hold " + std::to_string(tree) +
                   " once decoded, past the " + std::to_string(m_limits.requestBudgetBytes) +
                   " bytes the requests in flight hold at once";
        else
            *why = "invalid request";
        if (large) {
            frame.payload.Release();
            request.Init("");
            HandBackFreedMemory();
        }
        return 0;
    }
    frame.payload.Release();
    UnchargeRequest(&x->charges.wire);
    reply.Init("ERR");
    reply.SetControlCode(0);
    reply.SetControlFlags(0);
    if (!DoCommand(&conn->agent, &request, &reply))
        reply.Init("ERR");
    // A login moves the connection to the logged-in places before its answer
    // goes out, so that the place it leaves is free to the next.
    FollowLogin(conn);
    request.Init("");
    UnchargeRequest(&x->charges.tree);
    // A large request leaves its tree's many small blocks free in this
    // thread's arena; the system gets them back now, not when some later
    // allocation happens to shrink the heap.
    if (large)
        HandBackFreedMemory();
    out.Clear();
    if (!out.Resize(SCA_NET_HEADER_SIZE) || !reply.Encode(&out)) {
        // No memory for the reply's wire form: the caller hears "ERR".
        reply.Init("ERR");
        out.Release();
        if (!out.Resize(SCA_NET_HEADER_SIZE) || !reply.Encode(&out)) {
            *why = "out of memory";
            return 0;
        }
    }
    reply.Init("");
    if (!x->link->WriteFrame(SCA_NET_MESSAGE, frame.seq, &out, m_limits.stallTimeoutMs, &code)) {
        if (code != SCA_NET_ERR_CLOSED && code != SCA_NET_ERR_STOPPED)
            *why = ErrorText(code);
        return 0;
    }
    // The same for a large reply, once it went out.
    if (out.Capacity() > SCA_NET_KEPT_BUFFER) {
        out.Release();
        HandBackFreedMemory();
    }
    return 1;
}

// 1 when ConnectEvent was called (DisconnectEvent is then owed); why says
// why a connection ended that did not end in the ordinary way.
int SCA_VirtualCmdServer::ServeConnection(Connection* conn, std::string* why)
{
    SCA_NetLink* link = Greet(conn, why);
    if (!link)
        return 0;
    // Only once the client has greeted: finding a loopback peer's user
    // reads the kernel's whole table of sockets, a cost a flood of sockets
    // that never greet must not make the server pay for each.
    conn->agent.SetTransport(conn->transport);
    conn->agent.SetPeerUid(SCA_GetLoopbackPeerUid(conn->fd));
    conn->agent.SetLoopback(SCA_IsLoopbackPeer(conn->fd));
    conn->agent.SetPeerAddress(conn->seat.peer.c_str());
    m_agentCount.fetch_add(1, std::memory_order_acq_rel);
    ConnectEvent(&conn->agent);

    SCA_UINT64 loginDeadline = conn->seat.openedMs + m_limits.loginTimeoutMs;
    auto loginLeft = [&]() -> SCA_ULONG {
        SCA_UINT64 now = SCA_NetNowMs();
        return now >= loginDeadline ? 0 : static_cast<SCA_ULONG>(loginDeadline - now);
    };
    Exchange x(this, link);
    link->SetAdmission([&](unsigned char kind, SCA_UINT64 length) -> int {
        return kind != SCA_NET_MESSAGE || length <= SCA_NET_KEPT_BUFFER || ChargeRequest(length, &x.charges.wire);
    });
    SCA_ULONG code = 0;
    while (!m_stopping.load(std::memory_order_acquire)) {
        FollowLogin(conn);
        bool authenticated = conn->agent.IsAuthenticated() != 0;
        SCA_ULONG wait = authenticated ? m_limits.idleTimeoutMs : loginLeft();
        if (!authenticated && wait == 0) {
            *why = "not logged in within " + std::to_string(m_limits.loginTimeoutMs) + " ms";
            break;
        }
        SCA_UINT64 limit = !authenticated                  ? m_limits.preLoginFrameBytes
                           : conn->agent.IsLargeRequests() ? m_limits.requestFrameBytes
                                                           : m_limits.userFrameBytes;
        // The places tell a peer that owes its next request from one the
        // server is still answering.
        conn->seat.awaitingMs.store(SCA_NetNowMs(), std::memory_order_release);
        bool read = link->ReadFrame(&x.frame, wait, m_limits.stallTimeoutMs, limit, &code);
        conn->seat.awaitingMs.store(0, std::memory_order_release);
        if (!read) {
            NoteReadFailure(code, authenticated, limit, why);
            break;
        }
        if (x.frame.kind == SCA_NET_MESSAGE) {
            if (!ServeRequest(conn, &x, why))
                break;
        } else if (x.frame.kind == SCA_NET_FILE_GET) {
            if (!ServeDownload(conn, x.frame, why))
                break;
        } else if (x.frame.kind == SCA_NET_FILE_PUT) {
            if (!ServeUpload(conn, x.frame, why))
                break;
        } else {
            *why = "unexpected frame";
            break;
        }
    }
    link->Close();
    return 1;
}

SCA_ULONG SCA_VirtualCmdServer::CheckTransfer(Connection* conn, SCA_ULONG direction, const std::string& path,
                                              int* rootFd, std::string* name)
{
    const char* what = direction == SCA_NET_UPLOAD ? "upload" : "download";
    std::string root;
    if (!conn->agent.IsAuthenticated()) {
        SCA_REPORT(SCA_LEVEL_WARNING,
                   "SCA_VirtualCmdServer: %s of %s refused: connection " SCA_FMT_UL " has not logged in", what,
                   SCA_ShownText(path).c_str(), conn->agent.GetId());
        return SCA_NET_ERR_REFUSED;
    }
    if (!GetFileTransferRoot(&conn->agent, direction, SCA_ShownText(path).c_str(), &root) || root.empty()) {
        SCA_REPORT(SCA_LEVEL_WARNING, "SCA_VirtualCmdServer: %s of %s refused", what, SCA_ShownText(path).c_str());
        return SCA_NET_ERR_REFUSED;
    }
    if (!ConfineName(root, path, name)) {
        SCA_REPORT(SCA_LEVEL_WARNING, "SCA_VirtualCmdServer: %s of %s refused: not a file directly in %s", what,
                   SCA_ShownText(path).c_str(), root.c_str());
        return SCA_NET_ERR_REFUSED;
    }
    *rootFd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (*rootFd < 0) {
        SCA_ULONG e = static_cast<SCA_ULONG>(errno);
        SCA_REPORT(SCA_LEVEL_WARNING, "SCA_VirtualCmdServer: %s of %s refused: %s (%s)", what,
                   SCA_ShownText(path).c_str(), SCA_ShownText(root).c_str(), ErrorText(e).c_str());
        return e;
    }
    return 0;
}

int SCA_VirtualCmdServer::ServeDownload(Connection* conn, const SCA_NetFrame& frame, std::string* why)
{
    SCA_NetLink* link = conn->transport->GetLink();
    SCA_NetReader r(frame.payload.Data(), frame.payload.Size());
    std::string path;
    if (!r.Text(&path, SCA_PATH_SIZE - 1) || r.Left()) {
        *why = "invalid file request";
        return 0;
    }
    int rootFd = -1;
    std::string name;
    SCA_ULONG status = CheckTransfer(conn, SCA_NET_DOWNLOAD, path, &rootFd, &name);
    int fd = -1;
    struct stat st {};
    if (status == 0) {
        // Non-blocking, so that a FIFO put in place of the file cannot hang
        // the open; it is refused below as not a regular file.
        fd = openat(rootFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            status = fd < 0 && errno != ELOOP ? static_cast<SCA_ULONG>(errno) : SCA_NET_ERR_REFUSED;
            SCA_REPORT(SCA_LEVEL_WARNING, "SCA_VirtualCmdServer: download of %s refused: not a regular file",
                       SCA_ShownText(path).c_str());
        }
        close(rootFd);
    }
    std::string ack;
    SCA_NetPutU32(&ack, status);
    SCA_NetPutU64(&ack, status == 0 ? static_cast<SCA_UINT64>(st.st_size) : 0);
    SCA_ULONG code = 0;
    if (!link->WriteFrame(SCA_NET_FILE_ACK, 0, ack.data(), ack.size(), m_limits.stallTimeoutMs, &code) || status) {
        if (fd >= 0)
            close(fd);
        return status ? 1 : 0;
    }
    SCA_NetDigestPtr md = SCA_NetNewSha256();
    SCA_UINT64 size = static_cast<SCA_UINT64>(st.st_size);
    SCA_UINT64 sent = 0;
    SCA_ULONG fault = md ? 0 : SCA_NET_ERR_TRANSFER;
    std::string buffer;
    while (sent < size && !fault) {
        SCA_UINT64 want = size - sent < m_limits.fileChunkBytes ? size - sent : m_limits.fileChunkBytes;
        buffer.resize(SCA_NET_HEADER_SIZE + static_cast<std::size_t>(want));
        ssize_t n =
            pread(fd, buffer.data() + SCA_NET_HEADER_SIZE, static_cast<std::size_t>(want), static_cast<off_t>(sent));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // The file shrank or cannot be read: the client is told at the end.
            fault = n < 0 ? static_cast<SCA_ULONG>(errno) : SCA_NET_ERR_TRANSFER;
            break;
        }
        buffer.resize(SCA_NET_HEADER_SIZE + static_cast<std::size_t>(n));
        EVP_DigestUpdate(md.get(), buffer.data() + SCA_NET_HEADER_SIZE, static_cast<std::size_t>(n));
        if (!link->WriteFrame(SCA_NET_FILE_DATA, 0, &buffer, m_limits.stallTimeoutMs, &code)) {
            close(fd);
            *why = "download of " + SCA_ShownText(path) + " broken off (" + ErrorText(code) + ")";
            return 0;
        }
        sent += static_cast<SCA_UINT64>(n);
    }
    close(fd);
    unsigned char digest[SCA_SHA256_SIZE] = {};
    unsigned int len = 0;
    if (!fault && EVP_DigestFinal_ex(md.get(), digest, &len) != 1)
        fault = SCA_NET_ERR_TRANSFER;
    std::string end;
    SCA_NetPutU32(&end, fault);
    end.append(reinterpret_cast<const char*>(digest), sizeof(digest));
    return link->WriteFrame(SCA_NET_FILE_END, 0, end.data(), end.size(), m_limits.stallTimeoutMs, &code);
}

int SCA_VirtualCmdServer::ServeUpload(Connection* conn, const SCA_NetFrame& frame, std::string* why)
{
    SCA_NetLink* link = conn->transport->GetLink();
    SCA_NetReader r(frame.payload.Data(), frame.payload.Size());
    std::string path;
    SCA_UINT64 size = 0;
    if (!r.U64(&size) || !r.Text(&path, SCA_PATH_SIZE - 1) || r.Left()) {
        *why = "invalid file offer";
        return 0;
    }
    int rootFd = -1;
    std::string name;
    SCA_ULONG status = CheckTransfer(conn, SCA_NET_UPLOAD, path, &rootFd, &name);
    int fd = -1;
    std::string tmpName; // set when the system has no unnamed temporary files
    if (status == 0 && size > m_limits.frameBytes) {
        SCA_REPORT(SCA_LEVEL_WARNING,
                   "SCA_VirtualCmdServer: upload of %s refused: " SCA_FMT_U64 " bytes, over the limit of " SCA_FMT_U64,
                   SCA_ShownText(path).c_str(), size, m_limits.frameBytes);
        status = SCA_NET_ERR_TOO_LARGE;
        close(rootFd);
        rootFd = -1;
    }
    if (status == 0) {
        struct stat st;
        if (fstatat(rootFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) {
            status = errno == ENOENT ? EEXIST : static_cast<SCA_ULONG>(errno);
            if (status == 0)
                status = EEXIST;
            SCA_REPORT(SCA_LEVEL_WARNING, "SCA_VirtualCmdServer: upload of %s refused: the name is taken",
                       SCA_ShownText(path).c_str());
        } else {
            fd = openat(rootFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
            if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
                char hex[17];
                SCA_UINT64 rnd = SCA_NetRandom64();
                SCA_HexUpper(reinterpret_cast<const unsigned char*>(&rnd), sizeof(rnd), hex);
                tmpName = std::string(".upload-") + hex;
                fd = openat(rootFd, tmpName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
                if (fd < 0)
                    tmpName.clear();
            }
            if (fd < 0)
                status = static_cast<SCA_ULONG>(errno);
        }
    }
    std::string ack;
    SCA_NetPutU32(&ack, status);
    SCA_ULONG code = 0;
    auto cleanup = [&]() {
        if (fd >= 0)
            close(fd);
        fd = -1;
        if (!tmpName.empty())
            unlinkat(rootFd, tmpName.c_str(), 0);
        tmpName.clear();
        if (rootFd >= 0)
            close(rootFd);
        rootFd = -1;
    };
    if (!link->WriteFrame(SCA_NET_FILE_ACK, 0, ack.data(), ack.size(), m_limits.stallTimeoutMs, &code) || status) {
        cleanup();
        return status ? 1 : 0;
    }
    SCA_NetDigestPtr md = SCA_NetNewSha256();
    SCA_ULONG fault = md ? 0 : SCA_NET_ERR_TRANSFER;
    SCA_UINT64 got = 0;
    SCA_NetFrame in;
    for (;;) {
        if (!link->ReadFrame(&in, m_limits.stallTimeoutMs, m_limits.stallTimeoutMs, m_limits.fileChunkBytes + 64,
                             &code)) {
            cleanup();
            *why = "upload of " + SCA_ShownText(path) + " broken off (" +
                   ErrorText(code == SCA_NET_ERR_TIMEOUT ? SCA_NET_ERR_STALLED : code) + ")";
            return 0;
        }
        if (in.kind == SCA_NET_FILE_DATA) {
            got += in.payload.Size();
            if (got > size) {
                fault = SCA_NET_ERR_TRANSFER;
            } else if (!fault) {
                EVP_DigestUpdate(md.get(), in.payload.Data(), in.payload.Size());
                if (!SCA_NetWriteAll(fd, in.payload.Data(), in.payload.Size()))
                    fault = static_cast<SCA_ULONG>(errno ? errno : EIO);
            }
            continue;
        }
        if (in.kind != SCA_NET_FILE_END) {
            cleanup();
            *why = "unexpected frame during the upload of " + SCA_ShownText(path);
            return 0;
        }
        break;
    }
    SCA_NetReader end(in.payload.Data(), in.payload.Size());
    SCA_ULONG clientStatus = 0;
    unsigned char digest[SCA_SHA256_SIZE];
    if (!end.U32(&clientStatus) || !end.Bytes(digest, sizeof(digest)) || end.Left()) {
        cleanup();
        *why = "invalid end of the upload of " + SCA_ShownText(path);
        return 0;
    }
    unsigned char mine[SCA_SHA256_SIZE];
    unsigned int len = 0;
    if (!fault && (clientStatus != 0 || got != size || EVP_DigestFinal_ex(md.get(), mine, &len) != 1 ||
                   std::memcmp(mine, digest, sizeof(mine)) != 0))
        fault = SCA_NET_ERR_TRANSFER;
    if (!fault && fsync(fd) != 0)
        fault = static_cast<SCA_ULONG>(errno);
    if (!fault) {
        // Read through a descriptor of its own, so that the check cannot
        // move this one's offset.
        std::string file = tmpName.empty() ? "/proc/self/fd/" + std::to_string(fd)
                                           : "/proc/self/fd/" + std::to_string(rootFd) + "/" + tmpName;
        if (!CheckUpload(&conn->agent, path.c_str(), file.c_str())) {
            SCA_REPORT(SCA_LEVEL_WARNING,
                       "SCA_VirtualCmdServer: upload of %s refused: not a file of the kind asked for",
                       SCA_ShownText(path).c_str());
            fault = SCA_NET_ERR_REFUSED;
        }
    }
    if (!fault) {
        // Linked in under its name only now, never over an existing file.
        int rc;
        if (tmpName.empty()) {
            std::string proc = "/proc/self/fd/" + std::to_string(fd);
            rc = linkat(AT_FDCWD, proc.c_str(), rootFd, name.c_str(), AT_SYMLINK_FOLLOW);
        } else {
            rc = linkat(rootFd, tmpName.c_str(), rootFd, name.c_str(), 0);
        }
        if (rc != 0)
            fault = static_cast<SCA_ULONG>(errno);
    }
    if (fault && fault != SCA_NET_ERR_REFUSED)
        SCA_REPORT(SCA_LEVEL_WARNING, "SCA_VirtualCmdServer: upload of %s failed (%s)", SCA_ShownText(path).c_str(),
                   ErrorText(fault).c_str());
    else
        FileUploaded(&conn->agent, path.c_str());
    cleanup();
    std::string done;
    SCA_NetPutU32(&done, fault);
    return link->WriteFrame(SCA_NET_FILE_DONE, 0, done.data(), done.size(), m_limits.stallTimeoutMs, &code);
}
