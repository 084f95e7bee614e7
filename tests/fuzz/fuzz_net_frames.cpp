// The bytes of a control connection after TLS, as both ends read them:
// SCA_NetFrameReader assembles frames from pieces of any size, and each
// payload is then read as its receiver reads it (a message through
// SCA_NetMessage::Decode and the binary codec, the greeting, welcome and
// file-transfer frames field by field through SCA_NetReader). A message that
// decodes must encode back to the same payload.
#include "FuzzSupport.h"
#include "SCA_Digest.h"
#include "SCA_NetFrameReader.h"
#include "SCA_NetLimits.h"
#include "SCA_NetLink.h"
#include "SCA_NetMessage.h"

#include <algorithm>
#include <cstring>

namespace {

void ReadPayload(const SCA_NetFrame& frame, const SCA_NetLimits& limits, SCA_NetMessage* message)
{
    SCA_NetReader r(frame.payload.Data(), frame.payload.Size());
    SCA_ULONG status = 0, mode = 0;
    SCA_UINT64 a = 0, b = 0;
    std::string text;
    unsigned char digest[SCA_SHA256_SIZE];
    switch (frame.kind) {
    case SCA_NET_MESSAGE:
        if (message->Decode(frame.payload.Data(), frame.payload.Size(), limits)) {
            std::string again;
            if (!message->Encode(&again) || again.size() != frame.payload.Size() ||
                std::memcmp(again.data(), frame.payload.Data(), again.size()) != 0)
                std::abort();
        }
        break;
    case SCA_NET_HELLO: (void)(r.U64(&a) && r.U64(&b) && r.Left() == 0); break;
    case SCA_NET_WELCOME:
        (void)(r.U32(&status) && status == 0 && r.U32(&mode) && r.U64(&a) && r.U64(&b) && r.U64(&a) && r.U64(&b) &&
               r.Text(&text, 256) && r.Left() == 0);
        break;
    case SCA_NET_FILE_GET: (void)(r.Text(&text, SCA_PATH_SIZE - 1) && r.Left() == 0); break;
    case SCA_NET_FILE_PUT: (void)(r.U64(&a) && r.Text(&text, SCA_PATH_SIZE - 1) && r.Left() == 0); break;
    case SCA_NET_FILE_ACK: (void)(r.U32(&status) && r.U64(&a)); break;
    case SCA_NET_FILE_DATA: break; // file bytes, taken as they stand
    case SCA_NET_FILE_END: (void)(r.U32(&status) && r.Bytes(digest, sizeof(digest)) && r.Left() == 0); break;
    case SCA_NET_FILE_DONE: (void)r.U32(&status); break;
    default:
        // The reader lets no other kind through.
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the limit (before or after login) and the size of
    // the pieces the bytes come in; the rest is the stream.
    const SCA_NetLimits limits;
    SCA_UINT64 maxBytes = data[0] & 1 ? limits.frameBytes : limits.preLoginFrameBytes;
    std::size_t piece = 1 + (data[0] >> 1);
    SCA_NetFrameReader reader;
    SCA_NetMessage message;
    for (std::size_t pos = 1; pos < size;) {
        std::size_t room = 0;
        char* at = reader.Space(&room);
        if (room == 0)
            std::abort();
        std::size_t n = std::min({room, piece, size - pos});
        std::memcpy(at, data + pos, n);
        pos += n;
        SCA_ULONG error = 0;
        if (!reader.Added(n, maxBytes, &error))
            return 0;
        while (reader.IsWhole()) {
            SCA_NetFrame frame;
            reader.Take(&frame);
            ReadPayload(frame, limits, &message);
        }
    }
    return 0;
}
