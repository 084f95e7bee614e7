// What an SMTP server answers, as SCA_SmtpClient reads it: the bytes come in
// pieces, and every whole reply is taken as it is complete, until the
// stream ends or breaks the protocol.
#include "FuzzSupport.h"
#include "SCA_SmtpClient.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the size of the pieces; the rest is the stream.
    std::size_t piece = 1 + data[0];
    std::string pending;
    for (std::size_t pos = 1; pos < size;) {
        std::size_t n = std::min(piece, size - pos);
        pending.append(reinterpret_cast<const char*>(data + pos), n);
        pos += n;
        for (;;) {
            int code = 0;
            std::string text;
            std::size_t before = pending.size();
            int taken = SCA_SmtpClient::TakeReply(&pending, &code, &text);
            if (taken < 0)
                return 0;
            if (taken == 0)
                break;
            if (code < 0 || code > 999 || pending.size() >= before || text.size() > before)
                std::abort();
        }
    }
    return 0;
}
