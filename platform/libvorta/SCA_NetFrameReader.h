// Assembles the frames of the control connection from its bytes as they
// come (after TLS), whatever pieces they come in.
//
// A frame is a 20-byte header (magic "PLM1", kind byte, three zero bytes,
// 32-bit sequence number, 64-bit payload length, little-endian) and the
// payload. The header is checked as soon as it is whole, before any memory is
// taken for the payload, and memory then follows the bytes that have come,
// never the length the header claims: a large payload has address space
// reserved for its length, but its pages come only as its bytes do.
#pragma once

#include "SCA_NetBuffer.h"
#include "SCA_Types.h"

#include <cstddef>
#include <functional>

constexpr std::size_t SCA_NET_HEADER_SIZE = 20;
// A frame buffer up to this size is kept for the next frame (by the reader,
// and by the server for its replies); a larger one goes back at once.
constexpr std::size_t SCA_NET_KEPT_BUFFER = 2 * 1024 * 1024 + 64;

// Frame kinds.
constexpr unsigned char SCA_NET_HELLO = 1; // client: start time, connect number
constexpr unsigned char SCA_NET_WELCOME = 2; // server: status, login mode, numbers, version
constexpr unsigned char SCA_NET_MESSAGE = 3; // request or reply
constexpr unsigned char SCA_NET_FILE_GET = 4; // client asks for a server file
constexpr unsigned char SCA_NET_FILE_PUT = 5; // client offers a file: size, server name
constexpr unsigned char SCA_NET_FILE_ACK = 6; // server: status (and size for a download)
constexpr unsigned char SCA_NET_FILE_DATA = 7; // file bytes
constexpr unsigned char SCA_NET_FILE_END = 8; // status and SHA-256 of the whole file
constexpr unsigned char SCA_NET_FILE_DONE = 9; // server: status of an upload
constexpr unsigned char SCA_NET_KIND_LAST = 9;

struct SCA_NetFrame {
    unsigned char kind = 0;
    SCA_ULONG seq = 0;
    SCA_NetBuffer payload;
};

// Writes the header of a frame into header (SCA_NET_HEADER_SIZE bytes).
void SCA_NetPutFrameHeader(unsigned char* header, unsigned char kind, SCA_ULONG seq, SCA_UINT64 payloadLength);

class SCA_NetFrameReader {
public:
    // Where the next bytes go; *room is how many fit there now (at least 1
    // while no frame is whole).
    char* Space(std::size_t* room);
    // Takes count bytes written into Space. 1, or 0 with an error code when
    // the header is bad (SCA_NET_ERR_PROTOCOL), its payload is longer than
    // maxBytes (SCA_NET_ERR_TOO_LARGE) or the admission refused it
    // (SCA_NET_ERR_BUSY); the connection is then unusable.
    int Added(std::size_t count, SCA_UINT64 maxBytes, SCA_ULONG* error);
    // Asked with the kind and length of each frame whose header passed,
    // before memory is taken for it; 0 refuses the frame.
    void SetAdmission(std::function<int(unsigned char kind, SCA_UINT64 length)> admit) { m_admit = std::move(admit); }
    // 1 when a whole frame is waiting for Take.
    int IsWhole() const { return m_headerGot == SCA_NET_HEADER_SIZE && m_payloadGot == m_payloadLength; }
    // 1 once a frame has begun to come.
    int HasBegun() const { return m_headerGot > 0; }
    // Hands over the whole frame and starts the next one.
    void Take(SCA_NetFrame* frame);

private:
    unsigned char m_header[SCA_NET_HEADER_SIZE] = {};
    std::size_t m_headerGot = 0;
    SCA_NetBuffer m_payload;
    std::size_t m_payloadGot = 0;
    SCA_UINT64 m_payloadLength = 0;
    std::function<int(unsigned char, SCA_UINT64)> m_admit;
};
