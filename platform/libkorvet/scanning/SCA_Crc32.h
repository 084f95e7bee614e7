// The zlib CRC-32 of a byte range, as zlib's crc32() gives it: the same
// value, chained the same way (pass the CRC of what came before, 0 at the
// start). Where the processor multiplies without carries (PCLMULQDQ) the
// bulk is folded sixteen bytes at a time, several times as fast as zlib's
// tables; elsewhere, and for the tail, zlib does it.
#pragma once

#include <cstddef>
#include <cstdint>

std::uint32_t SCA_Crc32(std::uint32_t crc, const unsigned char* data, std::size_t length);
