// The AVX2 kernel: two registers classify a window, and each number is then
// converted in a general register, eight digits per multiply chain (SWAR).
#include <cstring>
#include <immintrin.h>

#include "scan_window.hpp"

namespace adlersum {
namespace {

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

    static void fold_numbers(pending&, adler_sums& into, const unsigned char* p, bool room_before,
                             std::uint64_t starts, std::uint64_t ends, std::uint64_t negative,
                             width w) {
        fold_one_by_one(into, p, room_before, starts, ends, negative, w);
    }
};

} // namespace

const unsigned char* scan_avx2(scan_state& st, const unsigned char* p, const unsigned char* end) {
    return scan_windows<avx2>(st, p, end);
}

} // namespace adlersum
