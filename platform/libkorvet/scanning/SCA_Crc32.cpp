#include "SCA_Crc32.h"

#include <zlib.h>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define SCA_CRC32_FOLD 1
#endif

namespace {

#if defined(SCA_CRC32_FOLD)

// Folding constants of the bit-reflected CRC-32 polynomial 0x104C11DB7:
// x^(4*128+32), x^(4*128-32) mod P (four lanes of 128 bits a step),
// x^(128+32), x^(128-32) mod P (one lane), x^64 mod P, and P with
// floor(x^64 / P) for the Barrett reduction, all reflected (Intel's white
// paper on CRC computation with PCLMULQDQ).
alignas(16) constexpr std::uint64_t kFold4[2] = {0x0154442bd4, 0x01c6e41596};
alignas(16) constexpr std::uint64_t kFold1[2] = {0x01751997d0, 0x00ccaa009e};
alignas(16) constexpr std::uint64_t kFold64[2] = {0x0163cd6124, 0};
alignas(16) constexpr std::uint64_t kBarrett[2] = {0x01db710641, 0x01f7011641};

// x times the multiplier's two halves, each product folded onto next.
__attribute__((target("pclmul,sse4.1"))) inline __m128i Crc32FoldStep(__m128i x, __m128i k, __m128i next)
{
    const __m128i lo = _mm_clmulepi64_si128(x, k, 0x00);
    const __m128i hi = _mm_clmulepi64_si128(x, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(hi, lo), next);
}

// The reflected CRC register after length bytes (a multiple of 16, at
// least 64), starting from register state (the inverted CRC).
__attribute__((target("pclmul,sse4.1"))) std::uint32_t Crc32Fold(std::uint32_t state, const unsigned char* p,
                                                                 std::size_t length)
{
    auto load = [](const unsigned char* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); };
    __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(state)));
    __m128i x2 = load(p + 16);
    __m128i x3 = load(p + 32);
    __m128i x4 = load(p + 48);
    p += 64;
    length -= 64;
    __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(kFold4));
    while (length >= 64) {
        x1 = Crc32FoldStep(x1, k, load(p));
        x2 = Crc32FoldStep(x2, k, load(p + 16));
        x3 = Crc32FoldStep(x3, k, load(p + 32));
        x4 = Crc32FoldStep(x4, k, load(p + 48));
        p += 64;
        length -= 64;
    }
    // Four lanes into one, then the remaining blocks of 16.
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(kFold1));
    x1 = Crc32FoldStep(x1, k, x2);
    x1 = Crc32FoldStep(x1, k, x3);
    x1 = Crc32FoldStep(x1, k, x4);
    while (length >= 16) {
        x1 = Crc32FoldStep(x1, k, load(p));
        p += 16;
        length -= 16;
    }
    // 128 bits to 64.
    const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
    __m128i x2b = _mm_clmulepi64_si128(x1, k, 0x10);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2b);
    k = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kFold64));
    x2b = _mm_srli_si128(x1, 4);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k, 0x00), x2b);
    // Barrett reduction to 32 bits.
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(kBarrett));
    x2b = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), k, 0x10);
    x2b = _mm_clmulepi64_si128(_mm_and_si128(x2b, low32), k, 0x00);
    x1 = _mm_xor_si128(x1, x2b);
    return static_cast<std::uint32_t>(_mm_extract_epi32(x1, 1));
}

bool Crc32CanFold()
{
    static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return can;
}

#endif

} // namespace

std::uint32_t SCA_Crc32(std::uint32_t crc, const unsigned char* data, std::size_t length)
{
#if defined(SCA_CRC32_FOLD)
    if (length >= 64 && Crc32CanFold()) {
        const std::size_t bulk = length & ~static_cast<std::size_t>(15);
        crc = ~Crc32Fold(~crc, data, bulk);
        data += bulk;
        length -= bulk;
    }
#endif
    // zlib takes at most 4 GiB a call.
    while (length) {
        const uInt n = length > 0x40000000u ? 0x40000000u : static_cast<uInt>(length);
        crc = static_cast<std::uint32_t>(crc32(crc, data, n));
        data += n;
        length -= n;
    }
    return crc;
}
