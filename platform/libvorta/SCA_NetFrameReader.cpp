/*
 * Writes frame headers and puts incoming frames together from pieces of whatever size. The caller
 * drives the reading: Space gives a place to write, Added counts what was written there and checks
 * the header once its last byte is in, and Take hands over the frame when IsWhole says so. Space
 * offers no room past the end of the current header or payload, so one call cannot mix bytes of
 * two frames and Added needs no splitting.
 */
#include "SCA_NetFrameReader.h"

#include "SCA_NetErrors.h"

#include <cstring>

namespace {

constexpr unsigned char kMagic[4] = {'P', 'L', 'M', '1'};
constexpr std::size_t kFirstPayloadChunk = 64 * 1024;

} // namespace

void SCA_NetPutFrameHeader(unsigned char* header, unsigned char kind, SCA_ULONG seq, SCA_UINT64 payloadLength)
{
    std::memcpy(header, kMagic, 4);
    header[4] = kind;
    header[5] = header[6] = header[7] = 0;
    for (int i = 0; i < 4; ++i)
        header[8 + i] = static_cast<unsigned char>(seq >> (8 * i));
    for (int i = 0; i < 8; ++i)
        header[12 + i] = static_cast<unsigned char>(payloadLength >> (8 * i));
}

char* SCA_NetFrameReader::Space(std::size_t* room)
{
    if (m_headerGot < SCA_NET_HEADER_SIZE) {
        *room = SCA_NET_HEADER_SIZE - m_headerGot;
        return reinterpret_cast<char*>(m_header) + m_headerGot;
    }
    // Runs only when the buffer is full and bytes are still due. Without spare capacity, a payload
    // of 150000 bytes that is below the mapping size gets 65536, then 131072, then 150000 bytes.
    if (m_payloadGot == m_payload.Size() && m_payloadGot < m_payloadLength) {
        // A payload large enough for a mapping of its own reserves it whole
        // (address space only, and never past the frame limit); below that
        // the buffer grows as the bytes come.
        SCA_UINT64 size = m_payload.Capacity() > m_payload.Size() ? m_payload.Capacity() : 2 * m_payload.Size();
        if (size < kFirstPayloadChunk)
            size = kFirstPayloadChunk;
        if (m_payloadLength >= SCA_NET_MAPPED_BUFFER || size > m_payloadLength)
            size = m_payloadLength;
        if (!m_payload.Resize(static_cast<std::size_t>(size))) {
            *room = 0;
            return nullptr;
        }
    }
    *room = m_payload.Size() - m_payloadGot;
    return m_payload.Data() + m_payloadGot;
}

int SCA_NetFrameReader::Added(std::size_t count, SCA_UINT64 maxBytes, SCA_ULONG* error)
{
    if (m_headerGot < SCA_NET_HEADER_SIZE) {
        m_headerGot += count;
        if (m_headerGot < SCA_NET_HEADER_SIZE)
            return 1;
        m_payloadLength = 0;
        for (int i = 0; i < 8; ++i)
            m_payloadLength |= static_cast<SCA_UINT64>(m_header[12 + i]) << (8 * i);
        if (std::memcmp(m_header, kMagic, 4) != 0 || m_header[4] == 0 || m_header[4] > SCA_NET_KIND_LAST ||
            m_header[5] || m_header[6] || m_header[7]) {
            if (error)
                *error = SCA_NET_ERR_PROTOCOL;
            return 0;
        }
        if (m_payloadLength > maxBytes) {
            if (error)
                *error = SCA_NET_ERR_TOO_LARGE;
            return 0;
        }
        // Asked last, so the callback sees only known kinds and lengths within maxBytes, and a
        // refusal costs no payload memory.
        if (m_admit && !m_admit(m_header[4], m_payloadLength)) {
            if (error)
                *error = SCA_NET_ERR_BUSY;
            return 0;
        }
        return 1;
    }
    m_payloadGot += count;
    return 1;
}

// Call it only while IsWhole gives 1: kind, number and length are read from the stored header,
// which the resets at the end open for the next frame.
void SCA_NetFrameReader::Take(SCA_NetFrame* frame)
{
    frame->kind = m_header[4];
    frame->seq = 0;
    for (int i = 0; i < 4; ++i)
        frame->seq |= static_cast<SCA_ULONG>(m_header[8 + i]) << (8 * i);
    frame->payload.Swap(m_payload);
    frame->payload.Resize(static_cast<std::size_t>(m_payloadLength));
    // The caller's old buffer is kept for the next frame when it is small; a
    // large one goes back at once.
    m_payload.Clear();
    if (m_payload.Capacity() > SCA_NET_KEPT_BUFFER)
        m_payload.Release();
    m_headerGot = 0;
    m_payloadGot = 0;
    m_payloadLength = 0;
}
