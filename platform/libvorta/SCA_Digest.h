// SHA-256 digests and the platform's signature text.
#pragma once

#include "SCA_Types.h"

#include <cstddef>

constexpr std::size_t SCA_SHA256_SIZE = 32;

// Raw digest of length bytes into out (32 bytes). 1 or 0.
int SCA_Sha256(const void* data, std::size_t length, unsigned char* out);

// Upper-case hex of the SHA-256 of length bytes into buffer (64 characters
// and the terminator, so size must be at least 65). 1, or 0 with the buffer
// emptied when it is too small.
int SCA_CalcSigSHA256(const void* data, SCA_ULONG length, char* buffer, SCA_ULONG size);

// Upper-case hex of length bytes; out must hold 2 * length + 1 bytes.
void SCA_HexUpper(const unsigned char* bytes, std::size_t length, char* out);
