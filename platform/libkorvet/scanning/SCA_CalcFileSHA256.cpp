/*
 * Hashes a file by opening it, feeding it block by block into an OpenSSL digest and writing the
 * hex text only once every step has succeeded. Failures end in one helper that empties the
 * caller's buffer and hands out the error code. Each thread keeps its own block and digest context
 * for its later calls, so concurrent calls share no state.
 */
#include "SCA_CalcFileSHA256.h"

#include "SCA_Digest.h"
#include "SCA_FileInformation.h"

#include <openssl/evp.h>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kBlockSize = 1024 * 1024;

struct HashState {
    std::unique_ptr<unsigned char[]> buffer{new (std::nothrow) unsigned char[kBlockSize]};
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~HashState() { EVP_MD_CTX_free(ctx); }
};

int Fail(char* buffer, SCA_ULONG size, SCA_ULONG* error, int code)
{
    if (buffer && size)
        buffer[0] = '\0';
    if (error)
        *error = static_cast<SCA_ULONG>(code);
    return 0;
}

} // namespace

int SCA_CalcFileSHA256(const char* path, char* buffer, SCA_ULONG size, SCA_ULONG* error)
{
    // 64 hex digits and the terminator make 65, so a size of 64 is refused with EINVAL.
    if (!path || !*path || !buffer || size < 2 * SCA_SHA256_SIZE + 1)
        return Fail(buffer, size, error, EINVAL);
    thread_local HashState state;
    if (!state.buffer || !state.ctx)
        return Fail(buffer, size, error, ENOMEM);
    int fd = SCA_OpenRegularFile(path, 0, nullptr);
    if (fd < 0)
        return Fail(buffer, size, error, errno);
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    int code = 0;
    // Starts the kept context afresh, so nothing of an earlier file, even one given up halfway,
    // enters this digest.
    if (EVP_DigestInit_ex(state.ctx, EVP_sha256(), nullptr) != 1)
        code = EIO;
    while (!code) {
        ssize_t n = read(fd, state.buffer.get(), kBlockSize);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Saved before close(), which may change errno.
            code = errno;
            break;
        }
        if (n == 0)
            break;
        if (EVP_DigestUpdate(state.ctx, state.buffer.get(), static_cast<std::size_t>(n)) != 1)
            code = EIO;
    }
    close(fd);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!code && (EVP_DigestFinal_ex(state.ctx, digest, &length) != 1 || length != SCA_SHA256_SIZE))
        code = EIO;
    if (code)
        return Fail(buffer, size, error, code);
    SCA_HexUpper(digest, SCA_SHA256_SIZE, buffer);
    return 1;
}
