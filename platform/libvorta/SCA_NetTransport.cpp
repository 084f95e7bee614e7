/*
 * Carries one connection to the command server: it exchanges hello and welcome, sends requests and
 * waits for their replies, and moves files both ways over the same link. Connect must succeed
 * first, since the calls that use the link fail while m_link is null. Requests are numbered, and a
 * reply is matched to the last one sent, so a caller may give up waiting and go on. File transfers
 * are fixed sequences of frames ending in a SHA-256 digest. Errors that leave the frame stream out
 * of step close the link; local ones and the server's refusals of a file leave it open for the
 * next call.
 */
#include "SCA_NetTransport.h"

#include "SCA_Digest.h"
#include "SCA_NetErrors.h"
#include "SCA_NetFileIo.h"
#include "SCA_NetLink.h"
#include "SCA_NetMessage.h"
#include "SCA_ProgressObj.h"
#include "SCA_Report.h"
#include "SCA_Time.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The time is taken at the first call and kept, so every connection this process makes sends the
// same start number in its hello.
SCA_UINT64 ProcessStartTime()
{
    static const SCA_UINT64 start = SCA_GetAbsTime();
    return start;
}

// Gives whole percent, rounded down: 3 of 8 bytes done shows 37. An empty total counts as
// finished, which also avoids a division by zero.
void SetProgress(SCA_ProgressObj* progress, SCA_UINT64 done, SCA_UINT64 total)
{
    if (progress)
        progress->SetProgress(total ? static_cast<SCA_ULONG>(done * 100 / total) : 100);
}

// Returns 0 only on a read error, with errno set. An end of file before len still returns 1, so
// the caller must compare *got with what it wanted.
int ReadAll(int fd, char* buf, std::size_t len, std::size_t* got)
{
    *got = 0;
    while (*got < len) {
        ssize_t n = read(fd, buf + *got, len - *got);
        // A signal that arrives before any byte was read is no error; the same read is tried
        // again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return 0;
        if (n == 0)
            break;
        *got += static_cast<std::size_t>(n);
    }
    return 1;
}

} // namespace

SCA_UINT64 SCA_NetRandom64()
{
    SCA_UINT64 v = 0;
    // Zero is never returned: a zero draw and a failed RAND_bytes both go round again, and v is
    // cleared on failure so that no half-filled value is used.
    while (v == 0)
        if (RAND_bytes(reinterpret_cast<unsigned char*>(&v), sizeof(v)) != 1)
            v = 0;
    return v;
}

// The transport owns the link it is given, and Close deletes it. The limits are a copy, taken here
// and again at each Connect.
SCA_NetTransport::SCA_NetTransport(SCA_NetLink* link) : m_link(link), m_limits(SCA_GetNetLimits())
{
    m_status = 1;
}

SCA_NetTransport::~SCA_NetTransport()
{
    // The link goes first, because it was given the interrupt descriptor to wake on. The exchange
    // then leaves -1 behind, so a later Interrupt finds nothing to write to.
    Close();
    if (int fd = m_interruptFd.exchange(-1); fd >= 0)
        close(fd);
}

// Adds one to the eventfd the link was given as its wake descriptor. Before the first Connect
// there is no descriptor and the call does nothing. The result is ignored: the write could only
// fail for a full counter, which is readable already.
void SCA_NetTransport::Interrupt()
{
    SCA_UINT64 one = 1;
    if (int fd = m_interruptFd.load(); fd >= 0)
        (void)!write(fd, &one, sizeof(one));
}

// One read takes the whole count of an eventfd and sets it to 0, so several interrupts are cleared
// together. The descriptor is non-blocking, so with none pending the read returns at once.
void SCA_NetTransport::ClearInterrupt()
{
    SCA_UINT64 count = 0;
    if (int fd = m_interruptFd.load(); fd >= 0)
        (void)!read(fd, &count, sizeof(count));
}

// Without a link the answer is 0, so a connection closed on this side does not count as closed by
// the peer.
int SCA_NetTransport::IsClosedByPeer() const
{
    return m_link && m_link->IsClosedByPeer() ? 1 : 0;
}

void SCA_NetTransport::Close()
{
    // Deleting null does nothing, so Close may be called repeatedly, as Connect and the destructor
    // do without checking.
    delete m_link;
    m_link = nullptr;
}

int SCA_NetTransport::IsConnected() const
{
    return m_link && m_link->GetFd() >= 0 ? 1 : 0;
}

// Always returns 0, so that a caller can fail in one return statement. Pass close as true when a
// frame may be half sent, or the next one read could not be told from a leftover; with false the
// connection stays usable.
int SCA_NetTransport::Fail(SCA_ULONG* error, SCA_ULONG code, bool close)
{
    if (error)
        *error = code;
    if (close)
        Close();
    return 0;
}

void SCA_NetTransport::SetConnectionNumbers(SCA_UINT64 serverStart, SCA_UINT64 serverConnect, SCA_UINT64 clientStart,
                                            SCA_UINT64 clientConnect, SCA_ULONG loginMode)
{
    m_serverStart = serverStart;
    m_serverConnect = serverConnect;
    m_clientStart = clientStart;
    m_clientConnect = clientConnect;
    m_loginMode = loginMode;
}

int SCA_NetTransport::Connect(const char* host, SCA_USHORT port, SCA_ULONG timeoutMs, SCA_ULONG* error)
{
    // Whatever connection was there ends first, even if the new one then fails. The limits are
    // fetched anew, so changed ones hold from this connection on.
    Close();
    m_limits = SCA_GetNetLimits();
    // The connect time-out bounds the TCP connect and the TLS handshake
    // together: a peer that takes the connection but never speaks TLS is
    // not a server to wait a minute for. The hello and its welcome are
    // frames like any other, bounded by the stall limit: a busy server must
    // not fail a client that reached it.
    SCA_ULONG code = 0;
    m_link = SCA_NetLink::Connect(host, port, timeoutMs, timeoutMs, &code);
    if (!m_link)
        return Fail(error, code, false);
    // An interrupt meant for the connection before does not end this one.
    if (m_interruptFd.load() < 0)
        m_interruptFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    ClearInterrupt();
    m_link->SetWakeFd(m_interruptFd.load());
    SCA_UINT64 clientStart = ProcessStartTime();
    SCA_UINT64 clientConnect = SCA_NetRandom64();
    std::string hello;
    SCA_NetPutU64(&hello, clientStart);
    SCA_NetPutU64(&hello, clientConnect);
    if (!m_link->WriteFrame(SCA_NET_HELLO, 0, hello.data(), hello.size(), m_limits.stallTimeoutMs, &code))
        return Fail(error, code, true);
    SCA_NetFrame frame;
    // The welcome is held to 4096 bytes, far less than an ordinary frame may need, as the peer has
    // not yet shown that it speaks this protocol.
    if (!m_link->ReadFrame(&frame, m_limits.stallTimeoutMs, m_limits.stallTimeoutMs, 4096, &code))
        return Fail(error, code, true);
    SCA_NetReader r(frame.payload.Data(), frame.payload.Size());
    SCA_ULONG status = 0, mode = 0;
    SCA_UINT64 serverStart = 0, serverConnect = 0, echoStart = 0, echoConnect = 0;
    std::string version;
    if (frame.kind != SCA_NET_WELCOME || !r.U32(&status))
        return Fail(error, SCA_NET_ERR_PROTOCOL, true);
    // A status other than 0 is the server's refusal and becomes the caller's error; the fields
    // after it are then not read.
    if (status != 0)
        return Fail(error, status, true);
    // The welcome must repeat both numbers of this hello and hold nothing beyond the version, or
    // it is not taken as an answer to this connection.
    if (!r.U32(&mode) || !r.U64(&serverStart) || !r.U64(&serverConnect) || !r.U64(&echoStart) || !r.U64(&echoConnect) ||
        !r.Text(&version, 256) || r.Left() != 0 || echoStart != clientStart || echoConnect != clientConnect)
        return Fail(error, SCA_NET_ERR_PROTOCOL, true);
    SetConnectionNumbers(serverStart, serverConnect, clientStart, clientConnect, mode);
    m_serverVersion = version;
    // Numbering starts again with each connection. While m_lastSent is 0 no request is
    // outstanding, and WaitForMessage skips every message.
    m_seq = m_lastSent = 0;
    return 1;
}

int SCA_NetTransport::SendMessage(SCA_ULONG, SCA_NetMessage* message, SCA_ULONG* error)
{
    if (!m_link)
        return Fail(error, SCA_NET_ERR_NOT_CONNECTED, false);
    if (!message)
        return Fail(error, SCA_NET_ERR_PROTOCOL, false);
    SCA_NetBuffer buffer;
    // Room for the frame header is kept ahead of the encoded message, which is why the size check
    // below subtracts it.
    if (!buffer.Resize(SCA_NET_HEADER_SIZE) || !message->Encode(&buffer))
        return Fail(error, ENOMEM, false);
    // Checked before anything is sent, so a request that is too large costs neither the connection
    // nor a sequence number.
    if (buffer.Size() - SCA_NET_HEADER_SIZE > m_limits.requestFrameBytes)
        return Fail(error, SCA_NET_ERR_TOO_LARGE, false);
    // When the counter wraps, 0 is passed over and 1 comes next, since WaitForMessage takes 0 to
    // mean that nothing was sent.
    if (++m_seq == 0)
        m_seq = 1;
    SCA_ULONG code = 0;
    if (!m_link->WriteFrame(SCA_NET_MESSAGE, m_seq, &buffer, m_limits.stallTimeoutMs, &code))
        return Fail(error, code, true);
    m_lastSent = m_seq;
    return 1;
}

int SCA_NetTransport::WaitForMessage(SCA_ULONG timeoutMs, SCA_NetMessage* message, SCA_ULONG* error)
{
    if (!m_link)
        return Fail(error, SCA_NET_ERR_NOT_CONNECTED, false);
    if (!message)
        return Fail(error, SCA_NET_ERR_PROTOCOL, false);
    // The deadline is set once, so skipped late replies do not lengthen the wait: with 5000 ms
    // given and a late reply read after 2000, the next read gets 3000. All bits set stands for no
    // deadline.
    SCA_UINT64 deadline = timeoutMs == SCA_INFINITE ? ~0ull : SCA_NetNowMs() + timeoutMs;
    SCA_NetFrame frame;
    for (;;) {
        SCA_UINT64 now = SCA_NetNowMs();
        // Past the deadline the wait is 0; the plain unsigned difference would wrap to a huge one.
        SCA_ULONG left =
            deadline == ~0ull ? SCA_INFINITE : static_cast<SCA_ULONG>(now >= deadline ? 0 : deadline - now);
        SCA_ULONG code = 0;
        // m_replyBytes can only lower the frame limit, and 0 leaves that limit as it is.
        SCA_UINT64 maxBytes = m_replyBytes && m_replyBytes < m_limits.frameBytes ? m_replyBytes : m_limits.frameBytes;
        // A time-out keeps the link open: the reply may still come, and the sequence check drops
        // it during a later wait. Any other read error closes the link.
        if (!m_link->ReadFrame(&frame, left, SCA_INFINITE, maxBytes, &code))
            return Fail(error, code, code != SCA_NET_ERR_TIMEOUT);
        if (frame.kind != SCA_NET_MESSAGE)
            return Fail(error, SCA_NET_ERR_PROTOCOL, true);
        // A late reply to a call that gave up waiting.
        if (frame.seq != m_lastSent || m_lastSent == 0)
            continue;
        // Replies are decoded under their own limit per entry, set in a copy so that m_limits
        // stays unchanged.
        SCA_NetLimits replyLimits = m_limits;
        replyLimits.entryWireBytes = m_limits.replyEntryWireBytes;
        if (!message->Decode(frame.payload.Data(), frame.payload.Size(), replyLimits))
            return Fail(error, SCA_NET_ERR_PROTOCOL, true);
        return 1;
    }
}

// Expects a link, which its callers have checked. Unlike WaitForMessage it closes the link on a
// time-out, reported as a stall: file replies are matched by kind alone, so a late one could be
// taken for the answer to a later transfer.
int SCA_NetTransport::ReadReply(unsigned char kind, SCA_NetBuffer* payload, SCA_ULONG* error)
{
    SCA_NetFrame frame;
    for (;;) {
        SCA_ULONG code = 0;
        if (!m_link->ReadFrame(&frame, m_limits.stallTimeoutMs, m_limits.stallTimeoutMs, m_limits.fileChunkBytes + 64,
                               &code))
            return Fail(error, code == SCA_NET_ERR_TIMEOUT ? SCA_NET_ERR_STALLED : code, true);
        // A late reply to a call that gave up waiting has no place here.
        if (frame.kind == SCA_NET_MESSAGE)
            continue;
        if (frame.kind != kind)
            return Fail(error, SCA_NET_ERR_PROTOCOL, true);
        payload->Swap(frame.payload);
        return 1;
    }
}

// Sends the size and server path, waits for the server's consent, then sends the data, an end
// frame with the digest, and waits for the final status. Once the server has agreed, a local fault
// does not break off the exchange: the end frame reports it and the last reply is still read, so
// the link stays in step.
int SCA_NetTransport::UploadFile(const char* localPath, const char* serverPath, int, SCA_ULONG* error,
                                 SCA_ProgressObj* progress)
{
    if (!m_link)
        return Fail(error, SCA_NET_ERR_NOT_CONNECTED, false);
    if (!localPath || !serverPath)
        return Fail(error, EINVAL, false);
    // Non-blocking, so that a FIFO cannot hang the open; it is refused below.
    int fd = open(localPath, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return Fail(error, static_cast<SCA_ULONG>(errno), false);
    struct stat st;
    // The open descriptor is examined rather than the path, so the file checked is the one that is
    // read.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return Fail(error, EINVAL, false);
    }
    // The size announced here is binding: bytes appended later are not sent, and a file that
    // shrinks meanwhile ends the sending as a transfer fault.
    SCA_UINT64 size = static_cast<SCA_UINT64>(st.st_size);
    std::string put;
    SCA_NetPutU64(&put, size);
    SCA_NetPutText(&put, serverPath);
    SCA_ULONG code = 0;
    SCA_NetBuffer reply;
    SCA_ULONG status = 0;
    if (!m_link->WriteFrame(SCA_NET_FILE_PUT, 0, put.data(), put.size(), m_limits.stallTimeoutMs, &code)) {
        close(fd);
        return Fail(error, code, true);
    }
    if (!ReadReply(SCA_NET_FILE_ACK, &reply, error)) {
        close(fd);
        return 0;
    }
    SCA_NetReader ack(reply.Data(), reply.Size());
    if (!ack.U32(&status)) {
        close(fd);
        return Fail(error, SCA_NET_ERR_PROTOCOL, true);
    }
    // A refusal comes before any data was sent, so the connection remains usable.
    if (status != 0) {
        close(fd);
        return Fail(error, status, false);
    }
    SCA_NetDigestPtr md = SCA_NetNewSha256();
    SCA_UINT64 sent = 0;
    SCA_ULONG localFault = 0;
    std::string buffer;
    // An empty file sends no data frame and goes straight to the end frame. Without a digest the
    // loop is skipped too, and the fault is set below.
    while (sent < size && md) {
        // The last piece is whatever remains: with a chunk limit of 1000, a file of 2500 bytes
        // goes as 1000, 1000 and 500.
        SCA_UINT64 want64 = size - sent < m_limits.fileChunkBytes ? size - sent : m_limits.fileChunkBytes;
        std::size_t want = static_cast<std::size_t>(want64);
        buffer.resize(SCA_NET_HEADER_SIZE + want);
        std::size_t got = 0;
        if (!ReadAll(fd, buffer.data() + SCA_NET_HEADER_SIZE, want, &got) || got != want) {
            localFault = got != want ? SCA_NET_ERR_TRANSFER : static_cast<SCA_ULONG>(errno);
            break;
        }
        // The digest covers the file's bytes alone, not the header room before them.
        EVP_DigestUpdate(md.get(), buffer.data() + SCA_NET_HEADER_SIZE, got);
        if (!m_link->WriteFrame(SCA_NET_FILE_DATA, 0, &buffer, m_limits.stallTimeoutMs, &code)) {
            close(fd);
            return Fail(error, code, true);
        }
        sent += got;
        SetProgress(progress, sent, size);
    }
    close(fd);
    if (!md)
        localFault = SCA_NET_ERR_TRANSFER;
    unsigned char digest[SCA_SHA256_SIZE] = {};
    unsigned int digestLen = 0;
    // A missing digest context has already set localFault, so md is not null when it is used here.
    // After a fault the digest sent is all zeros and the flag before it is 1.
    if (!localFault && EVP_DigestFinal_ex(md.get(), digest, &digestLen) != 1)
        localFault = SCA_NET_ERR_TRANSFER;
    std::string end;
    SCA_NetPutU32(&end, localFault ? 1 : 0);
    end.append(reinterpret_cast<const char*>(digest), sizeof(digest));
    if (!m_link->WriteFrame(SCA_NET_FILE_END, 0, end.data(), end.size(), m_limits.stallTimeoutMs, &code))
        return Fail(error, code, true);
    if (!ReadReply(SCA_NET_FILE_DONE, &reply, error))
        return 0;
    SCA_NetReader done(reply.Data(), reply.Size());
    if (!done.U32(&status))
        return Fail(error, SCA_NET_ERR_PROTOCOL, true);
    // The local cause is reported ahead of the server's status, which after such a fault could
    // only echo it.
    if (localFault)
        return Fail(error, localFault, false);
    return status == 0 ? 1 : Fail(error, status, false);
}

// Asks for the path, reads the status and size, then takes data frames until the end frame brings
// the server's status and digest. Nothing is created locally until the server has agreed. After a
// local fault the remaining frames are still read and dropped, so the connection can serve the
// next call.
int SCA_NetTransport::DownloadFile(const char* serverPath, const char* localPath, int, SCA_ULONG* error,
                                   SCA_ProgressObj* progress)
{
    if (!m_link)
        return Fail(error, SCA_NET_ERR_NOT_CONNECTED, false);
    if (!localPath || !serverPath || !*localPath)
        return Fail(error, EINVAL, false);
    std::string get;
    SCA_NetPutText(&get, serverPath);
    SCA_ULONG code = 0;
    if (!m_link->WriteFrame(SCA_NET_FILE_GET, 0, get.data(), get.size(), m_limits.stallTimeoutMs, &code))
        return Fail(error, code, true);
    SCA_NetBuffer reply;
    if (!ReadReply(SCA_NET_FILE_ACK, &reply, error))
        return 0;
    SCA_NetReader ack(reply.Data(), reply.Size());
    SCA_ULONG status = 0;
    SCA_UINT64 size = 0;
    if (!ack.U32(&status))
        return Fail(error, SCA_NET_ERR_PROTOCOL, true);
    if (status != 0)
        return Fail(error, status, false);
    if (!ack.U64(&size))
        return Fail(error, SCA_NET_ERR_PROTOCOL, true);

    // The file is checked whole in a temporary file beside the target before
    // it takes the target's name.
    std::string tmp = std::string(localPath) + ".XXXXXX";
    int fd = mkstemp(tmp.data());
    // Failing to create the temporary file does not return here, because the server is already
    // sending; the loop below must take its frames first.
    SCA_ULONG localFault = fd < 0 ? static_cast<SCA_ULONG>(errno) : 0;
    if (fd >= 0) {
        // mkstemp creates the file for its owner alone, so it is given the mode an ordinary new
        // file would have: a mask of 022 gives 0644. The mask can only be read by setting it,
        // hence the second call.
        mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    SCA_NetDigestPtr md = SCA_NetNewSha256();
    if (!md && !localFault)
        localFault = SCA_NET_ERR_TRANSFER;
    SCA_UINT64 got = 0;
    SCA_ULONG serverStatus = 0;
    unsigned char digest[SCA_SHA256_SIZE] = {};
    bool ended = false;
    SCA_NetFrame frame;
    while (!ended) {
        if (!m_link->ReadFrame(&frame, m_limits.stallTimeoutMs, m_limits.stallTimeoutMs, m_limits.fileChunkBytes + 64,
                               &code)) {
            if (fd >= 0) {
                close(fd);
                unlink(tmp.c_str());
            }
            return Fail(error, code == SCA_NET_ERR_TIMEOUT ? SCA_NET_ERR_STALLED : code, true);
        }
        if (frame.kind == SCA_NET_FILE_DATA) {
            got += frame.payload.Size();
            // Bytes are counted before they are written, so nothing beyond the announced size
            // reaches the file. The count never falls, so later data frames are dropped as well.
            if (got > size) {
                localFault = SCA_NET_ERR_TRANSFER;
            } else if (!localFault) {
                // No fault so far means that both fd and md are valid, since failing to get either
                // one set localFault.
                EVP_DigestUpdate(md.get(), frame.payload.Data(), frame.payload.Size());
                if (!SCA_NetWriteAll(fd, frame.payload.Data(), frame.payload.Size()))
                    localFault = static_cast<SCA_ULONG>(errno ? errno : EIO);
            }
            SetProgress(progress, got, size);
        } else if (frame.kind == SCA_NET_FILE_END) {
            SCA_NetReader end(frame.payload.Data(), frame.payload.Size());
            // The end frame must hold exactly a status and a digest. Otherwise the stream cannot
            // be relied on, and both the temporary file and the link go.
            if (!end.U32(&serverStatus) || !end.Bytes(digest, sizeof(digest)) || end.Left() != 0) {
                if (fd >= 0) {
                    close(fd);
                    unlink(tmp.c_str());
                }
                return Fail(error, SCA_NET_ERR_PROTOCOL, true);
            }
            ended = true;
        } else {
            if (fd >= 0) {
                close(fd);
                unlink(tmp.c_str());
            }
            return Fail(error, SCA_NET_ERR_PROTOCOL, true);
        }
    }
    unsigned char mine[SCA_SHA256_SIZE];
    unsigned int mineLen = 0;
    // The file counts as whole only if the server reports no fault, the size is the announced one
    // and the digests agree. The server's own status is reported first, as it names the cause.
    if (!localFault && (serverStatus != 0 || got != size || EVP_DigestFinal_ex(md.get(), mine, &mineLen) != 1 ||
                        std::memcmp(mine, digest, sizeof(mine)) != 0))
        localFault = serverStatus != 0 ? serverStatus : SCA_NET_ERR_TRANSFER;
    // The contents are forced to disk before the rename, so that a crash does not leave the
    // target's name on a file whose data was never written.
    if (!localFault && fsync(fd) != 0)
        localFault = static_cast<SCA_ULONG>(errno);
    // close is called whether or not there was a fault, and its own error counts only when there
    // was none before, since it can report a write that failed late.
    if (fd >= 0 && close(fd) != 0 && !localFault)
        localFault = static_cast<SCA_ULONG>(errno);
    // The temporary file lies in the target's directory, so the rename stays within one file
    // system and replaces an existing target in one step.
    if (!localFault && rename(tmp.c_str(), localPath) != 0)
        localFault = static_cast<SCA_ULONG>(errno);
    if (localFault) {
        // fd is closed by now, but its value still tells whether a temporary file was created. The
        // exchange with the server is complete, so the link stays open.
        if (fd >= 0)
            unlink(tmp.c_str());
        return Fail(error, localFault, false);
    }
    return 1;
}
