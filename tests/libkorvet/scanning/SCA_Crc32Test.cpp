#include "SCA_Crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

std::vector<unsigned char> Crc32TestBytes(std::size_t size)
{
    std::mt19937 rng(20261214);
    std::vector<unsigned char> bytes(size);
    for (unsigned char& b : bytes)
        b = static_cast<unsigned char>(rng());
    return bytes;
}

std::uint32_t ZlibCrc(std::uint32_t crc, const unsigned char* data, std::size_t length)
{
    return static_cast<std::uint32_t>(crc32(crc, data, static_cast<uInt>(length)));
}

} // namespace

// Every length around the folded block sizes (16 and 64 bytes), at every
// alignment of a 16-byte load, from a fresh start and from a CRC carried
// over: the value is zlib's.
TEST(Crc32Test, EqualsZlibAtEveryLengthAlignmentAndStart)
{
    const std::vector<unsigned char> bytes = Crc32TestBytes(80000);
    const std::uint32_t starts[] = {0, 0xFFFFFFFFu, 0x12345678u};
    int wrong = 0;
    for (std::uint32_t start : starts)
        for (std::size_t offset = 0; offset < 16; ++offset)
            for (std::size_t length = 0; length <= 300; ++length)
                if (SCA_Crc32(start, bytes.data() + offset, length) != ZlibCrc(start, bytes.data() + offset, length))
                    ++wrong;
    for (std::size_t length : {1024u, 2048u, 2049u, 4096u, 65536u, 79999u})
        if (SCA_Crc32(0, bytes.data(), length) != ZlibCrc(0, bytes.data(), length))
            ++wrong;
    EXPECT_EQ(wrong, 0);
}

// A range cut anywhere and its parts chained gives the CRC of the whole, as
// the signature steps chain the first and the last bytes of a file.
TEST(Crc32Test, PartsChainedGiveTheWhole)
{
    const std::vector<unsigned char> bytes = Crc32TestBytes(5000);
    const std::uint32_t whole = ZlibCrc(0, bytes.data(), bytes.size());
    int wrong = 0;
    for (std::size_t cut = 0; cut <= bytes.size(); cut += 37)
        if (SCA_Crc32(SCA_Crc32(0, bytes.data(), cut), bytes.data() + cut, bytes.size() - cut) != whole)
            ++wrong;
    EXPECT_EQ(wrong, 0);
    // All zero bytes: the CRC of a file of zeros is no special case.
    const std::vector<unsigned char> zeros(4096, 0);
    EXPECT_EQ(SCA_Crc32(0, zeros.data(), zeros.size()), ZlibCrc(0, zeros.data(), zeros.size()));
}
