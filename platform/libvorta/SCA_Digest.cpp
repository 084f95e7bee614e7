/*
 * Computes SHA-256 through OpenSSL's one-shot digest call and turns the bytes into hexadecimal
 * text.
 */
#include "SCA_Digest.h"

#include <openssl/evp.h>

int SCA_Sha256(const void* data, std::size_t length, unsigned char* out)
{
    if ((!data && length) || !out)
        return 0;
    unsigned int outLen = 0;
    return EVP_Digest(data ? data : "", length, out, &outLen, EVP_sha256(), nullptr) == 1 && outLen == SCA_SHA256_SIZE
               ? 1
               : 0;
}

void SCA_HexUpper(const unsigned char* bytes, std::size_t length, char* out)
{
    static const char digits[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < length; ++i) {
        // High half first: the byte 0xA7 becomes 'A' then '7'.
        out[2 * i] = digits[bytes[i] >> 4];
        out[2 * i + 1] = digits[bytes[i] & 15];
    }
    out[2 * length] = 0;
}

int SCA_CalcSigSHA256(const void* data, SCA_ULONG length, char* buffer, SCA_ULONG size)
{
    if (!buffer || size == 0)
        return 0;
    // Emptied before the checks, so a failed call leaves an empty string, provided the buffer
    // holds at least one byte.
    buffer[0] = 0;
    unsigned char digest[SCA_SHA256_SIZE];
    if (size < 2 * SCA_SHA256_SIZE + 1 || !SCA_Sha256(data, length, digest))
        return 0;
    SCA_HexUpper(digest, sizeof(digest), buffer);
    return 1;
}
