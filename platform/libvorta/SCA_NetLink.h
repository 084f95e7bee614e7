// One TLS connection of the control port and its framing.
//
// Frames are read through SCA_NetFrameReader, which checks each header
// before it takes any memory for the payload, and then takes memory only as
// the bytes arrive. Sockets are
// non-blocking; every wait also watches an optional wake descriptor, so that
// a stopping server ends each connection's wait at once. Writes never raise
// SIGPIPE.
#pragma once

#include "SCA_NetFrameReader.h"
#include "SCA_Types.h"

#include <cstddef>
#include <string>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

class SCA_NetLink {
public:
    ~SCA_NetLink();
    SCA_NetLink(const SCA_NetLink&) = delete;
    SCA_NetLink& operator=(const SCA_NetLink&) = delete;

    // TCP connection to host:port within connectMs and the TLS handshake
    // done within handshakeMs, both counted from the call; then the server
    // certificate is checked against the pin file. Null with an error code
    // (the reason reported) on failure.
    static SCA_NetLink* Connect(const char* host, SCA_USHORT port, SCA_ULONG connectMs, SCA_ULONG handshakeMs,
                                SCA_ULONG* error);
    // TLS handshake of an accepted socket (taken over, closed on failure).
    static SCA_NetLink* Accept(int fd, SSL_CTX* ctx, SCA_ULONG timeoutMs, int wakeFd, SCA_ULONG* error);

    // Sends one frame. buffer holds SCA_NET_HEADER_SIZE reserved bytes and
    // then the payload; the header is written here. stallMs bounds a wait
    // without progress.
    int WriteFrame(unsigned char kind, SCA_ULONG seq, std::string* buffer, SCA_ULONG stallMs, SCA_ULONG* error);
    int WriteFrame(unsigned char kind, SCA_ULONG seq, SCA_NetBuffer* buffer, SCA_ULONG stallMs, SCA_ULONG* error);
    int WriteFrame(unsigned char kind, SCA_ULONG seq, const void* payload, std::size_t length, SCA_ULONG stallMs,
                   SCA_ULONG* error);

    // Sends bytes as they stand (a test speaks broken frames with it).
    int WriteRaw(const void* bytes, std::size_t length, SCA_ULONG stallMs, SCA_ULONG* error);

    // Reads the next frame. waitMs bounds the whole wait (SCA_INFINITE: none);
    // when it passes, SCA_NET_ERR_TIMEOUT is given and a frame half read is
    // kept for the next call. stallMs bounds a wait without progress once a
    // frame has begun (SCA_NET_ERR_STALLED). A payload over maxBytes, a bad
    // header, a closed connection or a stop end the read with 0.
    int ReadFrame(SCA_NetFrame* frame, SCA_ULONG waitMs, SCA_ULONG stallMs, SCA_UINT64 maxBytes, SCA_ULONG* error);

    // Sends the TLS close notice (best effort) and closes the socket.
    void Close();
    int GetFd() const { return m_fd; }
    // 1 when the peer has closed its side (or the socket broke): the next
    // exchange would fail. Bytes still waiting to be read do not count.
    int IsClosedByPeer() const;
    void SetWakeFd(int fd) { m_wakeFd = fd; }
    // See SCA_NetFrameReader::SetAdmission.
    void SetAdmission(std::function<int(unsigned char kind, SCA_UINT64 length)> admit)
    {
        m_reader.SetAdmission(std::move(admit));
    }
    // SHA-256 of the peer's certificate (upper-case hex), "" when none.
    const std::string& GetPeerFingerprint() const { return m_peerFingerprint; }

private:
    int WriteFrameAt(unsigned char kind, SCA_ULONG seq, char* frame, std::size_t size, SCA_ULONG stallMs,
                     SCA_ULONG* error);
    SCA_NetLink(int fd, SSL* ssl) : m_fd(fd), m_ssl(ssl) {}
    int Handshake(bool client, SCA_ULONG timeoutMs, SCA_ULONG* error);
    // Waits until the socket is ready for what OpenSSL asked (sslError);
    // 1 ready, 0 time-out, -1 stop or socket fault.
    int WaitReady(int sslError, int timeoutMs);

    int m_fd;
    SSL* m_ssl;
    int m_wakeFd = -1;
    std::string m_peerFingerprint;
    // A frame being read.
    SCA_NetFrameReader m_reader;
};

// Little-endian fields of frame payloads.
void SCA_NetPutU32(std::string* out, SCA_ULONG value);
void SCA_NetPutU64(std::string* out, SCA_UINT64 value);
// A 32-bit length and the bytes.
void SCA_NetPutText(std::string* out, const std::string& text);

// Reads payload fields; every read checks the bytes left first.
class SCA_NetReader {
public:
    SCA_NetReader(const void* data, std::size_t length) : m_p(static_cast<const unsigned char*>(data)), m_left(length)
    {
    }
    bool U8(unsigned char* v);
    bool U32(SCA_ULONG* v);
    bool U64(SCA_UINT64* v);
    // Refuses a text longer than maxBytes or holding a zero byte.
    bool Text(std::string* text, std::size_t maxBytes);
    bool Bytes(void* out, std::size_t length);
    const unsigned char* Here() const { return m_p; }
    std::size_t Left() const { return m_left; }

private:
    const unsigned char* m_p;
    std::size_t m_left;
};

// Milliseconds of a monotonic clock.
SCA_UINT64 SCA_NetNowMs();
