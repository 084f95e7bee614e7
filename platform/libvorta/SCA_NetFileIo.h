// What both ends of a file transfer on the control connection need: a
// SHA-256 of the bytes as they pass, and whole writes into the file.
#pragma once

#include <openssl/evp.h>

#include <cerrno>
#include <cstddef>
#include <memory>
#include <unistd.h>

struct SCA_NetDigestFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using SCA_NetDigestPtr = std::unique_ptr<EVP_MD_CTX, SCA_NetDigestFree>;

// A SHA-256 context ready for updates; null when OpenSSL cannot make one.
inline SCA_NetDigestPtr SCA_NetNewSha256()
{
    SCA_NetDigestPtr md(EVP_MD_CTX_new());
    if (md && EVP_DigestInit_ex2(md.get(), EVP_sha256(), nullptr) != 1)
        md.reset();
    return md;
}

// Writes all len bytes; 1, or 0 when a write fails.
inline int SCA_NetWriteAll(int fd, const char* buf, std::size_t len)
{
    while (len) {
        ssize_t n = write(fd, buf, len);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return 0;
        buf += n;
        len -= static_cast<std::size_t>(n);
    }
    return 1;
}
