// CRC-32 (the zip polynomial, reflected). Where the processor multiplies 64-bit polynomials on 512-bit
// vectors, long runs are folded 256 bytes at a time and only the last bytes go through the library's
// routine (libdeflate's where present, zlib's otherwise); the library's alone takes several times longer
// per byte, which stored entries of media feel most.

#include "archive/System.Zip2.Internal.h"

#include <immintrin.h>

#ifdef VX_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

namespace vx::zipdetail {

namespace {

uint32_t LibraryCrc32(uint32_t crc, const uint8_t* data, size_t count) {
#ifdef VX_HAVE_LIBDEFLATE
    return libdeflate_crc32(crc, data, count);
#else
    return static_cast<uint32_t>(crc32_z(crc, data, static_cast<z_size_t>(count)));
#endif
}

// The folding constants for a distance of Bits: x^(Bits+32) and x^(Bits-32) modulo the polynomial,
// bit-reflected and shifted for the carry-less product of reflected operands.
constexpr uint64_t Reflected33(int power) {
    uint64_t remainder = 1;
    for (int i = 0; i < power; ++i) {
        remainder <<= 1;
        if (remainder & (uint64_t{1} << 32)) remainder ^= 0x104C11DB7;
    }
    uint64_t reflected = 0;
    for (int bit = 0; bit < 32; ++bit)
        if (remainder & (uint64_t{1} << bit)) reflected |= uint64_t{1} << (31 - bit);
    return reflected << 1;
}

struct TFold {
    uint64_t Low, High;
};
constexpr TFold FoldBy(int bits) {
    return {Reflected33(bits + 32), Reflected33(bits - 32)};
}

#define VX_VECTOR_CRC __attribute__((target("avx512f,avx512vl,vpclmulqdq,pclmul,sse4.1")))

VX_VECTOR_CRC inline __m512i Constants512(TFold fold) {
    const auto low = static_cast<long long>(fold.Low), high = static_cast<long long>(fold.High);
    return _mm512_set_epi64(high, low, high, low, high, low, high, low);
}

VX_VECTOR_CRC inline __m512i Load(const uint8_t* at) {
    return _mm512_loadu_si512(at);
}

// Each 128-bit lane of value moved forward by the constants' distance, added to next.
VX_VECTOR_CRC inline __m512i Fold512(__m512i value, __m512i constants, __m512i next) {
    return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(value, constants, 0x00),
                                     _mm512_clmulepi64_epi128(value, constants, 0x11), next, 0x96);
}

VX_VECTOR_CRC inline __m128i Fold128(__m128i value, TFold fold, __m128i next) {
    const __m128i constants =
        _mm_set_epi64x(static_cast<long long>(fold.High), static_cast<long long>(fold.Low));
    return _mm_ternarylogic_epi64(_mm_clmulepi64_si128(value, constants, 0x00),
                                  _mm_clmulepi64_si128(value, constants, 0x11), next, 0x96);
}

// Count is at least 256. The running state goes into the first four bytes; the folded 16 bytes then
// have the same remainder as everything read, and the library finishes them with the tail.
VX_VECTOR_CRC uint32_t VectorCrc32(uint32_t crc, const uint8_t* data, size_t count) {
    __m512i a0 =
        _mm512_xor_si512(Load(data), _mm512_castsi128_si512(_mm_cvtsi32_si128(static_cast<int>(~crc))));
    __m512i a1 = Load(data + 64), a2 = Load(data + 128), a3 = Load(data + 192);
    data += 256;
    count -= 256;
    const __m512i by2048 = Constants512(FoldBy(2048));
    for (; count >= 256; data += 256, count -= 256) {
        a0 = Fold512(a0, by2048, Load(data));
        a1 = Fold512(a1, by2048, Load(data + 64));
        a2 = Fold512(a2, by2048, Load(data + 128));
        a3 = Fold512(a3, by2048, Load(data + 192));
    }
    __m512i folded = Fold512(a0, Constants512(FoldBy(1536)), a3);
    folded = Fold512(a1, Constants512(FoldBy(1024)), folded);
    const __m512i by512 = Constants512(FoldBy(512));
    folded = Fold512(a2, by512, folded);
    for (; count >= 64; data += 64, count -= 64)
        folded = Fold512(folded, by512, Load(data));
    alignas(64) __m128i lanes[4];
    _mm512_store_si512(lanes, folded);
    __m128i last = Fold128(lanes[0], FoldBy(384), lanes[3]);
    last = Fold128(lanes[1], FoldBy(256), last);
    last = Fold128(lanes[2], FoldBy(128), last);
    for (; count >= 16; data += 16, count -= 16)
        last = Fold128(last, FoldBy(128), _mm_loadu_si128(reinterpret_cast<const __m128i*>(data)));
    alignas(16) uint8_t remainder[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(remainder), last);
    return LibraryCrc32(LibraryCrc32(0xFFFFFFFF, remainder, sizeof remainder), data, count);
}

bool HasVectorCrc() {
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
                            __builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("pclmul");
    return has;
}

} // namespace

uint32_t Crc32(uint32_t crc, const void* data, int64_t count) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (count >= 256 && HasVectorCrc()) return VectorCrc32(crc, bytes, static_cast<size_t>(count));
    return LibraryCrc32(crc, bytes, static_cast<size_t>(count));
}

} // namespace vx::zipdetail
