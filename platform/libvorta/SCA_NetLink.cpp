/*
 * Carries frames over TLS on a non-blocking socket, with OpenSSL reaching the descriptor through a
 * custom BIO. Connect and Accept build a link and drive its handshake; after that the write
 * overloads meet in WriteRaw, while ReadFrame feeds decrypted bytes to the link's frame reader.
 * Handshake, writes and reads share one pattern: try the OpenSSL call, and when it wants the
 * socket, poll in WaitReady and try again. The client's pin check runs inside the handshake as the
 * verify callback. Time limits are monotonic deadlines, with all ones standing for no limit. The
 * functions at the end encode and decode payload fields.
 */
#include "SCA_NetLink.h"

#include "SCA_Digest.h"
#include "SCA_NetErrors.h"
#include "SCA_NetIdentity.h"
#include "SCA_Report.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <linux/tcp.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

void SetError(SCA_ULONG* error, SCA_ULONG code)
{
    if (error)
        *error = code;
}

// Socket BIO that sends with MSG_NOSIGNAL, so that a peer gone away gives an
// error instead of killing the process.
int SockFd(BIO* b)
{
    // NewSsl stores the descriptor itself in the BIO's data pointer, so nothing is allocated for
    // it and the BIO does not own the socket.
    return static_cast<int>(reinterpret_cast<std::intptr_t>(BIO_get_data(b)));
}

int BioWrite(BIO* b, const char* data, size_t len, size_t* written)
{
    BIO_clear_retry_flags(b);
    for (;;) {
        ssize_t n = send(SockFd(b), data, len, MSG_NOSIGNAL);
        if (n >= 0) {
            *written = static_cast<size_t>(n);
            return 1;
        }
        if (errno == EINTR)
            continue;
        // The retry flag makes SSL_get_error answer SSL_ERROR_WANT_WRITE, which leads to a wait;
        // without it a full socket buffer would look like a broken connection.
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            BIO_set_retry_write(b);
        return 0;
    }
}

int BioRead(BIO* b, char* data, size_t len, size_t* got)
{
    BIO_clear_retry_flags(b);
    for (;;) {
        ssize_t n = recv(SockFd(b), data, len, 0);
        if (n > 0) {
            *got = static_cast<size_t>(n);
            return 1;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A result of 0 from recv is the peer's end of stream: it sets no retry flag, so OpenSSL
        // takes it as a failure and not as a reason to wait.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            BIO_set_retry_read(b);
        return 0;
    }
}

long BioCtrl(BIO*, int cmd, long, void*)
{
    // OpenSSL flushes its BIO during the handshake and treats a result of 0 as an error, so flush
    // has to succeed although nothing is buffered here.
    return cmd == BIO_CTRL_FLUSH ? 1 : 0;
}

int BioCreate(BIO* b)
{
    // OpenSSL refuses reads and writes on a BIO that is not marked as initialised.
    BIO_set_init(b, 1);
    return 1;
}

BIO_METHOD* SocketMethod()
{
    // Built once on first use, which C++ makes thread-safe for a local static. A failed creation
    // is kept as null, and NewSsl then returns null too.
    static BIO_METHOD* method = [] {
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "pelmr socket");
        if (m) {
            BIO_meth_set_write_ex(m, BioWrite);
            BIO_meth_set_read_ex(m, BioRead);
            BIO_meth_set_ctrl(m, BioCtrl);
            BIO_meth_set_create(m, BioCreate);
        }
        return m;
    }();
    return method;
}

SSL* NewSsl(SSL_CTX* ctx, int fd)
{
    BIO_METHOD* method = SocketMethod();
    if (!ctx || !method)
        return nullptr;
    SSL* ssl = SSL_new(ctx);
    BIO* bio = ssl ? BIO_new(method) : nullptr;
    if (!bio) {
        // Reached also when SSL_new failed; SSL_free accepts null. The descriptor is not touched,
        // so both callers close it themselves when they get null.
        SSL_free(ssl);
        return nullptr;
    }
    BIO_set_data(bio, reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)));
    // Given the same BIO for both directions, SSL_set_bio takes over a single reference, and
    // SSL_free later releases the BIO with the SSL object.
    SSL_set_bio(ssl, bio, bio);
    return ssl;
}

// Turns a deadline into a poll timeout: -1 (endless) for no deadline, 0 once it has passed,
// otherwise the time left, capped at the largest int. With a deadline of 5000, a clock of 4200
// gives 800 and a clock of 5200 gives 0.
int RemainingMs(SCA_UINT64 deadline)
{
    if (deadline == ~0ull)
        return -1;
    SCA_UINT64 now = SCA_NetNowMs();
    return now >= deadline ? 0 : static_cast<int>(deadline - now > 0x7FFFFFFF ? 0x7FFFFFFF : deadline - now);
}

SCA_UINT64 DeadlineOf(SCA_ULONG ms)
{
    return ms == SCA_INFINITE ? ~0ull : SCA_NetNowMs() + ms;
}

// A negative timeout means endless, so it must lose to a finite one, where a plain minimum would
// pick it: -1 and 3000 give 3000.
int MinTimeout(int a, int b)
{
    if (a < 0)
        return b;
    if (b < 0)
        return a;
    return a < b ? a : b;
}

// Non-blocking TCP connect to every address of the host in turn.
int ConnectTcp(const char* host, SCA_USHORT port, SCA_UINT64 deadline, SCA_ULONG* error)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    char service[8];
    std::snprintf(service, sizeof(service), "%u", static_cast<unsigned>(port));
    addrinfo* list = nullptr;
    if (getaddrinfo(host, service, &hints, &list) != 0 || !list) {
        SetError(error, SCA_NET_ERR_HOST);
        return -1;
    }
    // Holds the failure of the latest address tried; the caller sees it only if no address
    // connects.
    SCA_ULONG last = ECONNREFUSED;
    int fd = -1;
    for (addrinfo* ai = list; ai && fd < 0; ai = ai->ai_next) {
        int s = socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
        if (s < 0) {
            last = static_cast<SCA_ULONG>(errno);
            continue;
        }
        int rc = connect(s, ai->ai_addr, ai->ai_addrlen);
        if (rc != 0 && errno == EINPROGRESS) {
            pollfd p{s, POLLOUT, 0};
            // The deadline is shared by all addresses. Once an earlier one has used it up, a later
            // address whose connect is still in progress gets no wait and counts as timed out.
            int wait = RemainingMs(deadline);
            rc = wait == 0 ? 0 : poll(&p, 1, wait);
            if (rc <= 0) {
                last = rc == 0 ? SCA_NET_ERR_TIMEOUT : static_cast<SCA_ULONG>(errno);
                close(s);
                continue;
            }
            // Writability only tells that the attempt has ended. SO_ERROR tells how: 0 for
            // connected, otherwise the errno of the failure.
            int soError = 0;
            socklen_t len = sizeof(soError);
            getsockopt(s, SOL_SOCKET, SO_ERROR, &soError, &len);
            if (soError != 0) {
                last = static_cast<SCA_ULONG>(soError);
                close(s);
                continue;
            }
            rc = 0;
        }
        if (rc != 0) {
            last = static_cast<SCA_ULONG>(errno);
            close(s);
            continue;
        }
        fd = s;
    }
    freeaddrinfo(list);
    if (fd < 0) {
        SetError(error, last);
        return -1;
    }
    int one = 1;
    // Turns off Nagle's algorithm, so that a small frame is sent at once and not held back for the
    // acknowledgement of earlier data.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    return fd;
}

std::string Fingerprint(X509* cert)
{
    if (!cert)
        return std::string();
    unsigned char* der = nullptr;
    // With a null pointer passed in, i2d_X509 allocates the DER bytes itself, hence the
    // OPENSSL_free once they are hashed. A failure at either step yields an empty string.
    int len = i2d_X509(cert, &der);
    if (len <= 0)
        return std::string();
    char hex[2 * SCA_SHA256_SIZE + 1];
    int ok = SCA_CalcSigSHA256(der, static_cast<SCA_ULONG>(len), hex, sizeof(hex));
    OPENSSL_free(der);
    return ok ? std::string(hex) : std::string();
}

// A client's check of the server's certificate against its pin, made while
// the handshake goes on, before the client's last flight: once its handshake
// ends a client greets at once, as the server expects of a client (a
// greeting late by the pin file's lock and read looks like a socket that
// will never greet).
struct PinCheck {
    // Borrowed from Connect's caller; the struct lives on Connect's stack and is used only while
    // its handshake runs.
    const char* host = nullptr;
    SCA_USHORT port = 0;
    std::string fingerprint;
    // Tells a check that never ran from one that refused, since pinned is false in both cases.
    bool checked = false;
    bool pinned = false;
    SCA_ULONG error = 0;
};

int CheckPinDuringHandshake(int, X509_STORE_CTX* store)
{
    // The chain is not ours to judge (the certificate signs itself): only
    // the server's own certificate, against the pin.
    if (X509_STORE_CTX_get_error_depth(store) != 0)
        return 1;
    SSL* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto* pin = ssl ? static_cast<PinCheck*>(SSL_get_app_data(ssl)) : nullptr;
    if (!pin)
        return 0;
    // OpenSSL can call back more than once for the same certificate, for instance once per chain
    // error. The first call stores the verdict and later ones repeat it, so the pin file is
    // consulted once per handshake.
    if (!pin->checked) {
        pin->checked = true;
        pin->fingerprint = Fingerprint(X509_STORE_CTX_get_current_cert(store));
        pin->pinned = SCA_NetCheckPin(pin->host, pin->port, pin->fingerprint.c_str(), &pin->error) != 0;
    }
    return pin->pinned ? 1 : 0;
}

} // namespace

// Uses the steady clock, so a change of the system time neither shortens nor stretches a deadline.
// The values mean something only relative to each other.
SCA_UINT64 SCA_NetNowMs()
{
    return static_cast<SCA_UINT64>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

SCA_NetLink::~SCA_NetLink()
{
    Close();
}

// The close notice needs the socket, so the descriptor is closed last; SSL_free does not close it,
// as the BIO does not own it. Both members are reset, which makes a second call, such as the
// destructor's after a failed read, do nothing.
void SCA_NetLink::Close()
{
    if (m_ssl) {
        // Best effort: the close notice may not fit into a full socket.
        SSL_shutdown(m_ssl);
        SSL_free(m_ssl);
        m_ssl = nullptr;
    }
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
}

int SCA_NetLink::IsClosedByPeer() const
{
    if (m_fd < 0)
        return 1;
    // A zero timeout makes this a glance that does not block. POLLIN alone is not taken as closed,
    // and a link without a descriptor is.
    pollfd p{m_fd, static_cast<short>(POLLIN | POLLRDHUP), 0};
    int rc = 0;
    do
        rc = poll(&p, 1, 0);
    while (rc < 0 && errno == EINTR);
    return rc > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) ? 1 : 0;
}

int SCA_NetLink::WaitReady(int sslError, int timeoutMs)
{
    pollfd p[2] = {{m_fd, static_cast<short>(sslError == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN), 0},
                   {m_wakeFd, POLLIN, 0}};
    for (;;) {
        // The wake entry is passed to poll only when there is a wake descriptor. It is tested
        // before the socket, so a stop wins even when data is ready, and nothing is read from it
        // here, so it stays readable for other links that watch it.
        int rc = poll(p, m_wakeFd >= 0 ? 2 : 1, timeoutMs);
        if (rc < 0 && errno == EINTR)
            continue;
        if (rc < 0)
            return -1;
        if (rc == 0)
            return 0;
        if (m_wakeFd >= 0 && (p[1].revents & POLLIN))
            return -1;
        // Errors and hang-ups are left for the next read or write to tell.
        return 1;
    }
}

int SCA_NetLink::Handshake(bool client, SCA_ULONG timeoutMs, SCA_ULONG* error)
{
    // One deadline covers all rounds of the handshake, so a peer that sends a few bytes at a time
    // cannot renew its time.
    SCA_UINT64 deadline = DeadlineOf(timeoutMs);
    for (;;) {
        // SSL_get_error also looks at the thread's error queue, so an entry left by an earlier
        // call could turn a plain wait into a TLS failure.
        ERR_clear_error();
        int rc = client ? SSL_connect(m_ssl) : SSL_accept(m_ssl);
        if (rc == 1)
            return 1;
        int e = SSL_get_error(m_ssl, rc);
        if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) {
            SetError(error, SCA_NET_ERR_TLS);
            return 0;
        }
        int ready = WaitReady(e, RemainingMs(deadline));
        if (ready <= 0) {
            SetError(error, ready == 0 ? SCA_NET_ERR_TIMEOUT : SCA_NET_ERR_STOPPED);
            return 0;
        }
    }
}

SCA_NetLink* SCA_NetLink::Connect(const char* host, SCA_USHORT port, SCA_ULONG connectMs, SCA_ULONG handshakeMs,
                                  SCA_ULONG* error)
{
    if (!host || !*host) {
        SetError(error, SCA_NET_ERR_HOST);
        return nullptr;
    }
    // Taken before the TCP connect, so connecting uses up handshake time as well: with 10000 ms
    // allowed and 2000 ms spent connecting, 8000 ms are left for TLS.
    SCA_UINT64 handshakeDeadline = DeadlineOf(handshakeMs);
    int fd = ConnectTcp(host, port, DeadlineOf(connectMs), error);
    if (fd < 0)
        return nullptr;
    SSL* ssl = NewSsl(SCA_NetClientContext(), fd);
    if (!ssl) {
        close(fd);
        SetError(error, SCA_NET_ERR_TLS);
        return nullptr;
    }
    // From here the link owns both the descriptor and the SSL object, and deleting it releases
    // them. On success the link passes to the caller.
    SCA_NetLink* link = new SCA_NetLink(fd, ssl);
    PinCheck pin;
    pin.host = host;
    pin.port = port;
    SSL_set_app_data(ssl, &pin);
    // With SSL_VERIFY_PEER a 0 from the callback aborts the client's handshake, and a 1 lets it go
    // on despite chain errors.
    SSL_set_verify(ssl, SSL_VERIFY_PEER, CheckPinDuringHandshake);
    SCA_ULONG handshakeLeft =
        handshakeMs == SCA_INFINITE ? SCA_INFINITE : static_cast<SCA_ULONG>(RemainingMs(handshakeDeadline));
    int shook = link->Handshake(true, handshakeLeft, error);
    // The link outlives the local pin, so the pointer to it must not stay in the SSL object.
    SSL_set_app_data(ssl, nullptr);
    if (!shook || !pin.checked || !pin.pinned) {
        // A refused pin ends the handshake; its reason is the pin's.
        if (pin.checked && !pin.pinned)
            SetError(error, pin.error ? pin.error : SCA_NET_ERR_TLS);
        else if (shook)
            SetError(error, SCA_NET_ERR_TLS);
        delete link;
        return nullptr;
    }
    link->m_peerFingerprint = pin.fingerprint;
    return link;
}

SCA_NetLink* SCA_NetLink::Accept(int fd, SSL_CTX* ctx, SCA_ULONG timeoutMs, int wakeFd, SCA_ULONG* error)
{
    int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    SSL* ssl = NewSsl(ctx, fd);
    if (!ssl) {
        close(fd);
        SetError(error, SCA_NET_ERR_TLS);
        return nullptr;
    }
    SCA_NetLink* link = new SCA_NetLink(fd, ssl);
    // Set before the handshake, so that a stopping server can end that wait too.
    link->m_wakeFd = wakeFd;
    if (!link->Handshake(false, timeoutMs, error)) {
        // A failed handshake gets no close notice: the peer spoke no TLS.
        SSL_free(link->m_ssl);
        // With the pointer cleared, Close skips SSL_shutdown and only closes the descriptor.
        link->m_ssl = nullptr;
        delete link;
        return nullptr;
    }
    return link;
}

int SCA_NetLink::WriteFrame(unsigned char kind, SCA_ULONG seq, const void* payload, std::size_t length,
                            SCA_ULONG stallMs, SCA_ULONG* error)
{
    // The zero bytes hold the header's place until WriteFrameAt fills it in. This overload copies
    // the payload; the other two write the header into the caller's buffer.
    std::string buffer(SCA_NET_HEADER_SIZE, '\0');
    buffer.append(static_cast<const char*>(payload), length);
    return WriteFrame(kind, seq, &buffer, stallMs, error);
}

int SCA_NetLink::WriteFrame(unsigned char kind, SCA_ULONG seq, std::string* buffer, SCA_ULONG stallMs, SCA_ULONG* error)
{
    return WriteFrameAt(kind, seq, buffer->data(), buffer->size(), stallMs, error);
}

int SCA_NetLink::WriteFrame(unsigned char kind, SCA_ULONG seq, SCA_NetBuffer* buffer, SCA_ULONG stallMs,
                            SCA_ULONG* error)
{
    return WriteFrameAt(kind, seq, buffer->Data(), buffer->Size(), stallMs, error);
}

int SCA_NetLink::WriteFrameAt(unsigned char kind, SCA_ULONG seq, char* frame, std::size_t size, SCA_ULONG stallMs,
                              SCA_ULONG* error)
{
    if (!m_ssl) {
        SetError(error, SCA_NET_ERR_NOT_CONNECTED);
        return 0;
    }
    // Keeps the subtraction below from wrapping. A size equal to the header is valid and sends an
    // empty payload.
    if (size < SCA_NET_HEADER_SIZE) {
        SetError(error, SCA_NET_ERR_PROTOCOL);
        return 0;
    }
    SCA_NetPutFrameHeader(reinterpret_cast<unsigned char*>(frame), kind, seq, size - SCA_NET_HEADER_SIZE);
    return WriteRaw(frame, size, stallMs, error);
}

int SCA_NetLink::WriteRaw(const void* bytes, std::size_t length, SCA_ULONG stallMs, SCA_ULONG* error)
{
    if (!m_ssl) {
        SetError(error, SCA_NET_ERR_NOT_CONNECTED);
        return 0;
    }
    const char* data = static_cast<const char*>(bytes);
    std::size_t done = 0;
    while (done < length) {
        std::size_t written = 0;
        ERR_clear_error();
        // OpenSSL wants a retried write to repeat the same arguments. As done moves only on
        // success, the next round does so.
        if (SSL_write_ex(m_ssl, data + done, length - done, &written) == 1) {
            done += written;
            continue;
        }
        int e = SSL_get_error(m_ssl, 0);
        if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) {
            SetError(error, SCA_NET_ERR_CLOSED);
            return 0;
        }
        // The stall time starts anew with each wait, so a long transfer may take far longer in
        // total as long as the socket keeps accepting data.
        int ready = WaitReady(e, stallMs == SCA_INFINITE ? -1 : static_cast<int>(stallMs));
        if (ready <= 0) {
            SetError(error, ready == 0 ? SCA_NET_ERR_STALLED : SCA_NET_ERR_STOPPED);
            return 0;
        }
    }
    return 1;
}

int SCA_NetLink::ReadFrame(SCA_NetFrame* frame, SCA_ULONG waitMs, SCA_ULONG stallMs, SCA_UINT64 maxBytes,
                           SCA_ULONG* error)
{
    if (!m_ssl) {
        SetError(error, SCA_NET_ERR_NOT_CONNECTED);
        return 0;
    }
    SCA_UINT64 deadline = DeadlineOf(waitMs);
    // Starts with the call, so a frame left half read by an earlier call gets a full stall period
    // again.
    SCA_UINT64 lastProgress = SCA_NetNowMs();
    for (;;) {
        if (m_reader.IsWhole()) {
            m_reader.Take(frame);
            return 1;
        }
        std::size_t want = 0;
        char* target = m_reader.Space(&want);
        if (!target) {
            SetError(error, ENOMEM);
            Close();
            return 0;
        }
        std::size_t got = 0;
        ERR_clear_error();
        // Reading comes before waiting because OpenSSL may already hold bytes taken from the
        // socket, which poll cannot see.
        if (SSL_read_ex(m_ssl, target, want, &got) == 1) {
            lastProgress = SCA_NetNowMs();
            if (!m_reader.Added(got, maxBytes, error)) {
                Close();
                return 0;
            }
            continue;
        }
        int e = SSL_get_error(m_ssl, 0);
        if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) {
            // A close notice or an ended socket counts as closed; other failures mean that the TLS
            // stream itself is broken.
            SetError(error,
                     e == SSL_ERROR_ZERO_RETURN || e == SSL_ERROR_SYSCALL ? SCA_NET_ERR_CLOSED : SCA_NET_ERR_PROTOCOL);
            Close();
            return 0;
        }
        bool begun = m_reader.HasBegun() != 0;
        int waitLeft = RemainingMs(deadline);
        // Stays endless until a frame has begun: an idle connection is bounded by waitMs alone.
        int stallLeft = -1;
        if (begun && stallMs != SCA_INFINITE) {
            SCA_UINT64 stallEnd = lastProgress + stallMs;
            SCA_UINT64 now = SCA_NetNowMs();
            stallLeft = now >= stallEnd ? 0 : static_cast<int>(stallEnd - now);
        }
        int ready = WaitReady(e, MinTimeout(waitLeft, stallLeft));
        if (ready < 0) {
            SetError(error, SCA_NET_ERR_STOPPED);
            return 0;
        }
        if (ready == 0) {
            // The clock decides which limit ran out, and a stall wins when both have. A stall
            // closes the link, whereas a time-out or a stop leaves it open with the partial frame.
            // If neither limit has passed, the loop tries again.
            if (stallLeft >= 0 && SCA_NetNowMs() >= lastProgress + stallMs) {
                SetError(error, SCA_NET_ERR_STALLED);
                Close();
                return 0;
            }
            if (waitLeft >= 0 && RemainingMs(deadline) == 0) {
                SetError(error, SCA_NET_ERR_TIMEOUT);
                return 0;
            }
        }
    }
}

// Shifting makes the order independent of the host: 0x01020304 is appended as 04 03 02 01.
void SCA_NetPutU32(std::string* out, SCA_ULONG value)
{
    char b[4];
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<char>(value >> (8 * i));
    out->append(b, 4);
}

void SCA_NetPutU64(std::string* out, SCA_UINT64 value)
{
    char b[8];
    for (int i = 0; i < 8; ++i)
        b[i] = static_cast<char>(value >> (8 * i));
    out->append(b, 8);
}

void SCA_NetPutText(std::string* out, const std::string& text)
{
    // The length counts bytes and no terminator is written: "ab" becomes 02 00 00 00 61 62.
    SCA_NetPutU32(out, static_cast<SCA_ULONG>(text.size()));
    out->append(text);
}

bool SCA_NetReader::U8(unsigned char* v)
{
    if (m_left < 1)
        return false;
    *v = *m_p++;
    --m_left;
    return true;
}

// Too few bytes leave both the value and the position untouched. The bytes 10 27 00 00 read as
// 0x2710, which is 10000.
bool SCA_NetReader::U32(SCA_ULONG* v)
{
    if (m_left < 4)
        return false;
    *v = 0;
    for (int i = 0; i < 4; ++i)
        *v |= static_cast<SCA_ULONG>(m_p[i]) << (8 * i);
    m_p += 4;
    m_left -= 4;
    return true;
}

bool SCA_NetReader::U64(SCA_UINT64* v)
{
    if (m_left < 8)
        return false;
    *v = 0;
    for (int i = 0; i < 8; ++i)
        *v |= static_cast<SCA_UINT64>(m_p[i]) << (8 * i);
    m_p += 8;
    m_left -= 8;
    return true;
}

bool SCA_NetReader::Text(std::string* text, std::size_t maxBytes)
{
    SCA_ULONG len;
    // The length is checked against the limit and the bytes left before memory is taken for the
    // text. An empty text passes. A refusal after the length was read leaves the position behind
    // those four bytes, so the field cannot be read again.
    if (!U32(&len) || len > maxBytes || len > m_left || std::memchr(m_p, 0, len))
        return false;
    text->assign(reinterpret_cast<const char*>(m_p), len);
    m_p += len;
    m_left -= len;
    return true;
}

bool SCA_NetReader::Bytes(void* out, std::size_t length)
{
    // All or nothing: a short payload copies no bytes and does not move the position.
    if (length > m_left)
        return false;
    std::memcpy(out, m_p, length);
    m_p += length;
    m_left -= length;
    return true;
}
