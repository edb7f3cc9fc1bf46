// The AVX2 kernel: two registers classify a window, and each number is then
// converted in a general register, eight digits per multiply chain (SWAR).
#include <cstring>
#include <immintrin.h>

#include "scan_window.hpp"

namespace adlersum {
namespace {

// Digits needing no more than 8 bytes, as bytes 0..9 in memory order,
// to their value: pairs, then fours, then eight.
inline std::uint64_t swar_8(std::uint64_t x) {
    x = (x * 10 + (x >> 8)) & 0x00ff00ff00ff00ff;
    x = (x * 100 + (x >> 16)) & 0x0000ffff0000ffff;
    return (x * 10000 + (x >> 32)) & 0xffffffff;
}

// The 8 bytes ending at last, with the n (1..8) last kept as digit values.
inline std::uint64_t last_digits(const unsigned char* last, int n) {
    std::uint64_t x;
    std::memcpy(&x, last - 7, 8);
    x ^= 0x3030303030303030; // '0'..'9' to 0..9, byte by byte
    return x & ~std::uint64_t{0} << (8 * (8 - n));
}

// The value, modulo 2^32, of the number whose digits end at last, n of them
// (up to 16): high * 10^8 + low for more than 8.
inline std::uint32_t number_value(const unsigned char* last, int n) {
    if (n <= 8) return static_cast<std::uint32_t>(swar_8(last_digits(last, n)));
    const std::uint64_t high = swar_8(last_digits(last - 8, n - 8));
    return static_cast<std::uint32_t>(high * 100000000 + swar_8(last_digits(last, 8)));
}

struct avx2 {
    static std::uint64_t to_mask(__m256i lo, __m256i hi) {
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(lo)) |
               static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(hi)))
                   << 32;
    }

    static window_masks classify(const unsigned char* p) {
        const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        auto digit = [](__m256i v) {
            // Signed compare after a shift: '0'..'9' become -128..-119.
            const __m256i s = _mm256_sub_epi8(v, _mm256_set1_epi8(static_cast<char>('0' + 128)));
            return _mm256_cmpgt_epi8(_mm256_set1_epi8(-128 + 10), s);
        };
        auto space = [](__m256i v) {
            const __m256i s = _mm256_sub_epi8(v, _mm256_set1_epi8(static_cast<char>('\t' + 128)));
            return _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(' ')),
                                   _mm256_cmpgt_epi8(_mm256_set1_epi8(-128 + 5), s));
        };
        auto is = [&](char c) {
            const __m256i b = _mm256_set1_epi8(c);
            return to_mask(_mm256_cmpeq_epi8(lo, b), _mm256_cmpeq_epi8(hi, b));
        };
        const std::uint64_t minus = is('-');
        return {to_mask(digit(lo), digit(hi)), to_mask(space(lo), space(hi)), is('0'),
                minus | is('+'), minus};
    }

    // Values are folded as they are converted; nothing is held back.
    struct pending {};
    static void flush(pending&, adler_sums&) {}

    static void fold_numbers(pending&, adler_sums& into, const unsigned char* p,
                             std::uint64_t starts, std::uint64_t ends, std::uint64_t negative,
                             width w) {
        adler_sums sums = into; // kept in registers, apart from the window's bytes
        // A copy of the window with room before it, so that the 8 or 16 bytes
        // ending at any number's last digit can be loaded.
        alignas(32) unsigned char copy[16 + kWindow];
        std::memset(copy, ' ', 16);
        std::memcpy(copy + 16, p, kWindow);
        if (w == width::up_to_10 || w == width::up_to_16 || negative != 0) {
            // Values of 10 digits and more, and negated ones, may reach the
            // wrap threshold.
            while (ends != 0) {
                const int first = __builtin_ctzll(starts), last = __builtin_ctzll(ends);
                std::uint32_t v = number_value(copy + 16 + last, last - first + 1);
                if (negative >> first & 1) v = 0 - v;
                fold(sums, v);
                starts &= starts - 1;
                ends &= ends - 1;
            }
            into = sums;
            return;
        }
        // Up to 8 digits: no value can wrap, and the at most 32 numbers of a
        // window are added first and counted against the block once.
        if (sums.pending + kWindow / 2 >= kFoldBlock) reduce(sums);
        sums.pending += static_cast<std::uint32_t>(__builtin_popcountll(ends));
        while (ends != 0) {
            const int first = __builtin_ctzll(starts), last = __builtin_ctzll(ends);
            sums.s1 += swar_8(last_digits(copy + 16 + last, last - first + 1));
            sums.s2 += sums.s1;
            starts &= starts - 1;
            ends &= ends - 1;
        }
        into = sums;
    }
};

} // namespace

const unsigned char* scan_avx2(scan_state& st, const unsigned char* p, const unsigned char* end) {
    return scan_windows<avx2>(st, p, end);
}

} // namespace adlersum
