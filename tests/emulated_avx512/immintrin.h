// The AVX-512 intrinsics that the AVX-512 kernel uses, written out in plain
// C++ from their documented definitions, one lane at a time: compiled
// against this header instead of the compiler's, the kernel runs, slowly,
// on a CPU without AVX-512, so that the tests can check it against the byte
// loop there. Only the tests build it.
//
// The rest is the compiler's own: its 128- and 256-bit intrinsics up to
// AVX2 and those of the bit instructions (BMI, BMI2, LZCNT, POPCNT), for the
// kernel and for the code it shares with the AVX2 kernel. The file is
// compiled with the AVX2 kernel's flags for them, and so runs only where
// that kernel could (tests/kernels.cpp).
#pragma once

#if !defined(__AVX2__) || !defined(__BMI__) || !defined(__BMI2__) || !defined(__LZCNT__) ||        \
    !defined(__POPCNT__)
#error "the emulated AVX-512 build needs the AVX2 kernel's flags (avx2_flags in CMakeLists.txt)"
#endif
#ifdef __AVX512F__
#error "the emulated AVX-512 build is compiled without the AVX-512 flags"
#endif

// Not the compiler's immintrin.h, which brings its AVX-512 intrinsics too,
// and with them its own __m512i, a vector type that this header's would
// clash with: its headers up to AVX2 one by one, under the guard each of
// them wants to see from immintrin.h (GCC's and clang's differ). The guard
// stays defined, so that the compiler's immintrin.h would add nothing after
// this. They come in immintrin.h's order: each needs those before it.
// clang-format off
#if defined(__clang__)
#define __IMMINTRIN_H
#include <x86gprintrin.h>
#include <smmintrin.h> // SSE to SSE4.2
#include <avxintrin.h>
#include <avx2intrin.h>
#include <bmiintrin.h>
#include <bmi2intrin.h>
#include <lzcntintrin.h>
#include <popcntintrin.h>
#elif defined(__GNUC__)
#define _IMMINTRIN_H_INCLUDED
#include <x86gprintrin.h> // BMI, BMI2, LZCNT, POPCNT and the other bit instructions
#include <smmintrin.h>    // SSE to SSE4.2
#include <avxintrin.h>
#include <avx2intrin.h>
#else
#error "the emulated AVX-512 build needs GCC's or clang's intrinsic headers"
#endif
// clang-format on

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// A register: 64 bytes, lanes of every width stored little-endian, as on x86.
struct __m512i {
    std::uint8_t byte[64];
};
using __mmask8 = std::uint8_t;
using __mmask16 = std::uint16_t;
using __mmask32 = std::uint32_t;
using __mmask64 = std::uint64_t;
using _MM_PERM_ENUM = int;

namespace emulated_avx512 {

// Lane i of a register, `bytes` wide, as an unsigned number.
template <int bytes> inline std::uint64_t get(const __m512i& v, int i) {
    std::uint64_t x = 0;
    for (int b = bytes - 1; b >= 0; --b)
        x = x << 8 | v.byte[bytes * i + b];
    return x;
}

template <int bytes> inline void put(__m512i& v, int i, std::uint64_t x) {
    for (int b = 0; b < bytes; ++b)
        v.byte[bytes * i + b] = static_cast<std::uint8_t>(x >> 8 * b);
}

// The lane as a signed number.
template <int bytes> inline std::int64_t get_signed(const __m512i& v, int i) {
    const std::uint64_t x = get<bytes>(v, i);
    const int shift = 64 - 8 * bytes;
    return static_cast<std::int64_t>(x << shift) >> shift;
}

// Each lane of the result from f(lane index).
template <int bytes, class F> inline __m512i make(F f) {
    __m512i r;
    for (int i = 0; i < 64 / bytes; ++i)
        put<bytes>(r, i, static_cast<std::uint64_t>(f(i)));
    return r;
}

// Bit i of the mask from f(lane index).
template <int bytes, class F> inline std::uint64_t mask(F f) {
    std::uint64_t m = 0;
    for (int i = 0; i < 64 / bytes; ++i)
        if (f(i)) m |= std::uint64_t{1} << i;
    return m;
}

inline bool bit(std::uint64_t k, int i) {
    return (k >> i & 1) != 0;
}

// The register's width in bytes: the aligned loads and stores take an
// address that is a multiple of it, and fault on the CPU on any other (a
// general-protection fault, whatever the bytes there); here they stop the
// program the same way, so that the tests find such an access on any CPU.
constexpr std::uintptr_t kRegisterBytes = 64;

inline void require_aligned(const void* p, const char* what) {
    if (reinterpret_cast<std::uintptr_t>(p) % kRegisterBytes != 0) {
        std::fprintf(stderr, "%s at %p: not %zu-byte aligned, which faults on the CPU\n", what, p,
                     static_cast<std::size_t>(kRegisterBytes));
        std::abort();
    }
}

inline std::int64_t saturate(std::int64_t x, std::int64_t low, std::int64_t high) {
    return x < low ? low : x > high ? high : x;
}

} // namespace emulated_avx512

// Loads, stores and constants.
inline __m512i _mm512_loadu_si512(const void* p) {
    __m512i r;
    std::memcpy(r.byte, p, 64);
    return r;
}
inline void _mm512_store_si512(void* p, __m512i v) {
    emulated_avx512::require_aligned(p, "_mm512_store_si512");
    std::memcpy(p, v.byte, 64);
}
inline __m512i _mm512_setzero_si512() {
    return __m512i{};
}
inline __m512i _mm512_set1_epi8(char x) {
    return emulated_avx512::make<1>([&](int) { return static_cast<std::uint8_t>(x); });
}
inline __m512i _mm512_set1_epi16(short x) {
    return emulated_avx512::make<2>([&](int) { return static_cast<std::uint16_t>(x); });
}
inline __m512i _mm512_set1_epi32(int x) {
    return emulated_avx512::make<4>([&](int) { return static_cast<std::uint32_t>(x); });
}
inline __m512i _mm512_set1_epi64(long long x) {
    return emulated_avx512::make<8>([&](int) { return static_cast<std::uint64_t>(x); });
}
// The last argument is lane 0.
inline __m512i _mm512_set_epi32(int e15, int e14, int e13, int e12, int e11, int e10, int e9,
                                int e8, int e7, int e6, int e5, int e4, int e3, int e2, int e1,
                                int e0) {
    const int e[16] = {e0, e1, e2, e3, e4, e5, e6, e7, e8, e9, e10, e11, e12, e13, e14, e15};
    return emulated_avx512::make<4>([&](int i) { return static_cast<std::uint32_t>(e[i]); });
}
inline __m512i _mm512_set_epi64(long long e7, long long e6, long long e5, long long e4,
                                long long e3, long long e2, long long e1, long long e0) {
    const long long e[8] = {e0, e1, e2, e3, e4, e5, e6, e7};
    return emulated_avx512::make<8>([&](int i) { return static_cast<std::uint64_t>(e[i]); });
}

// Lane-wise arithmetic, wrapping.
inline __m512i _mm512_add_epi8(__m512i a, __m512i b) {
    using namespace emulated_avx512;
    return make<1>([&](int i) { return get<1>(a, i) + get<1>(b, i); });
}
inline __m512i _mm512_sub_epi8(__m512i a, __m512i b) {
    using namespace emulated_avx512;
    return make<1>([&](int i) { return get<1>(a, i) - get<1>(b, i); });
}
inline __m512i _mm512_add_epi32(__m512i a, __m512i b) {
    using namespace emulated_avx512;
    return make<4>([&](int i) { return get<4>(a, i) + get<4>(b, i); });
}
inline __m512i _mm512_add_epi64(__m512i a, __m512i b) {
    using namespace emulated_avx512;
    return make<8>([&](int i) { return get<8>(a, i) + get<8>(b, i); });
}
inline __m512i _mm512_and_si512(__m512i a, __m512i b) {
    using namespace emulated_avx512;
    return make<8>([&](int i) { return get<8>(a, i) & get<8>(b, i); });
}
inline __m512i _mm512_maskz_sub_epi8(__mmask64 k, __m512i a, __m512i b) {
    using namespace emulated_avx512;
    return make<1>([&](int i) { return bit(k, i) ? get<1>(a, i) - get<1>(b, i) : 0; });
}
inline __m512i _mm512_mask_sub_epi32(__m512i src, __mmask16 k, __m512i a, __m512i b) {
    using namespace emulated_avx512;
    return make<4>([&](int i) { return bit(k, i) ? get<4>(a, i) - get<4>(b, i) : get<4>(src, i); });
}
// The low 32 bits of each 64-bit lane, multiplied into 64.
inline __m512i _mm512_mul_epu32(__m512i a, __m512i b) {
    using namespace emulated_avx512;
    return make<8>([&](int i) { return get<4>(a, 2 * i) * get<4>(b, 2 * i); });
}
// Unsigned bytes of a times signed bytes of b, adjacent products added,
// saturated to 16 bits.
inline __m512i _mm512_maddubs_epi16(__m512i a, __m512i b) {
    using namespace emulated_avx512;
    return make<2>([&](int i) {
        const std::int64_t sum =
            static_cast<std::int64_t>(get<1>(a, 2 * i)) * get_signed<1>(b, 2 * i) +
            static_cast<std::int64_t>(get<1>(a, 2 * i + 1)) * get_signed<1>(b, 2 * i + 1);
        return static_cast<std::uint64_t>(saturate(sum, INT16_MIN, INT16_MAX));
    });
}
// Signed 16-bit products, adjacent ones added into 32 bits (wrapping).
inline __m512i _mm512_madd_epi16(__m512i a, __m512i b) {
    using namespace emulated_avx512;
    return make<4>([&](int i) {
        return static_cast<std::uint64_t>(get_signed<2>(a, 2 * i) * get_signed<2>(b, 2 * i) +
                                          get_signed<2>(a, 2 * i + 1) *
                                              get_signed<2>(b, 2 * i + 1));
    });
}

// The low or the high 256 bits, as the compiler's own 256-bit register.
inline __m256i _mm512_castsi512_si256(__m512i a) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a.byte));
}
inline __m256i _mm512_extracti64x4_epi64(__m512i a, int high) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a.byte + 32 * (high & 1)));
}

// Shifts: a count past the lane's width leaves 0.
inline __m512i _mm512_srli_epi16(__m512i a, unsigned count) {
    using namespace emulated_avx512;
    return make<2>([&](int i) { return count > 15 ? 0 : get<2>(a, i) >> count; });
}
inline __m512i _mm512_srli_epi64(__m512i a, unsigned count) {
    using namespace emulated_avx512;
    return make<8>([&](int i) { return count > 63 ? 0 : get<8>(a, i) >> count; });
}

// Moving lanes.
inline __m512i _mm512_maskz_permutexvar_epi8(__mmask64 k, __m512i index, __m512i a) {
    using namespace emulated_avx512;
    return make<1>([&](int i) { return bit(k, i) ? get<1>(a, get<1>(index, i) & 63) : 0; });
}
inline __m512i _mm512_permutexvar_epi8(__m512i index, __m512i a) {
    return _mm512_maskz_permutexvar_epi8(~__mmask64{0}, index, a);
}
// The bytes of a that k selects, in order, from byte 0; src's after them.
inline __m512i _mm512_mask_compress_epi8(__m512i src, __mmask64 k, __m512i a) {
    int to = 0;
    for (int i = 0; i < 64; ++i)
        if (emulated_avx512::bit(k, i)) src.byte[to++] = a.byte[i];
    return src;
}

// Compares, into masks.
inline __mmask64 _mm512_cmpeq_epi8_mask(__m512i a, __m512i b) {
    using namespace emulated_avx512;
    return mask<1>([&](int i) { return get<1>(a, i) == get<1>(b, i); });
}
inline __mmask64 _mm512_cmpgt_epi8_mask(__m512i a, __m512i b) {
    using namespace emulated_avx512;
    return mask<1>([&](int i) { return get_signed<1>(a, i) > get_signed<1>(b, i); });
}
inline __mmask64 _mm512_cmplt_epu8_mask(__m512i a, __m512i b) {
    using namespace emulated_avx512;
    return mask<1>([&](int i) { return get<1>(a, i) < get<1>(b, i); });
}
inline __mmask64 _mm512_cmple_epu8_mask(__m512i a, __m512i b) {
    using namespace emulated_avx512;
    return mask<1>([&](int i) { return get<1>(a, i) <= get<1>(b, i); });
}
inline __mmask16 _mm512_cmpge_epu32_mask(__m512i a, __m512i b) {
    using namespace emulated_avx512;
    return static_cast<__mmask16>(mask<4>([&](int i) { return get<4>(a, i) >= get<4>(b, i); }));
}
inline __mmask64 _mm512_test_epi8_mask(__m512i a, __m512i b) {
    using namespace emulated_avx512;
    return mask<1>([&](int i) { return (get<1>(a, i) & get<1>(b, i)) != 0; });
}
inline __mmask64 _mm512_testn_epi8_mask(__m512i a, __m512i b) {
    using namespace emulated_avx512;
    return mask<1>([&](int i) { return (get<1>(a, i) & get<1>(b, i)) == 0; });
}
