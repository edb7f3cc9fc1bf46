// The AVX2 kernel: the loops of windows (window_loops.hpp) over two
// 256-bit registers to a window, and the x86 conversions (conversions_x86.hpp).
#include <immintrin.h>

#include "conversions_x86.hpp"
#include "window_loops.hpp"

namespace adlersum {
namespace {

// What the classification of a window compares bytes with. Digits: a
// signed compare after a shift, where '0'..'9' become -128..-119. White
// space: the table holds the white-space byte with each low nibble (none
// for most, and a byte with bit 7 set looks up 0); a byte is white space
// when it finds itself.
struct class_constants {
    __m256i digit_shift = _mm256_set1_epi8(static_cast<char>('0' + 128));
    __m256i digit_bound = _mm256_set1_epi8(-128 + 10);
    __m256i space_table =
        _mm256_setr_epi8(' ', -1, -1, -1, -1, -1, -1, -1, -1, '\t', '\n', '\v', '\f', '\r', -1, -1,
                         ' ', -1, -1, -1, -1, -1, -1, -1, -1, '\t', '\n', '\v', '\f', '\r', -1, -1);
    __m256i minus = _mm256_set1_epi8('-');
    __m256i plus = _mm256_set1_epi8('+');
};

// The same, for a loop: each passes through an empty asm that may change
// it, so that the compiler keeps it in a register instead of building it
// again in every window.
inline class_constants loop_class_constants() {
    class_constants k;
    for (__m256i* v : {&k.digit_shift, &k.digit_bound, &k.space_table, &k.minus, &k.plus})
        asm("" : "+x"(*v));
    return k;
}

struct avx2_blocks {
    using constants = class_constants;
    static constants loop_constants() { return loop_class_constants(); }

    static std::uint64_t to_mask(__m256i lo, __m256i hi) {
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(lo)) |
               static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(hi)))
                   << 32;
    }

    template <signs_sought signs>
    static window_masks classify(const unsigned char* p, const constants& k) {
        const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        auto is = [&](__m256i b) {
            return to_mask(_mm256_cmpeq_epi8(lo, b), _mm256_cmpeq_epi8(hi, b));
        };
        auto are_digits = [&](__m256i v) {
            return _mm256_cmpgt_epi8(k.digit_bound, _mm256_sub_epi8(v, k.digit_shift));
        };
        auto are_spaces = [&](__m256i v) {
            return _mm256_cmpeq_epi8(_mm256_shuffle_epi8(k.space_table, v), v);
        };
        window_masks m{to_mask(are_digits(lo), are_digits(hi)),
                       to_mask(are_spaces(lo), are_spaces(hi)), 0, 0};
        // Most windows hold only digits and white space.
        if (signs == signs_sought::always ||
            (signs == signs_sought::when_needed && (m.digits | m.spaces) != ~std::uint64_t{0})) {
            m.minus = is(k.minus);
            m.signs = m.minus | is(k.plus);
        }
        return m;
    }

    // The bytes of the window at p for which compare (of 32 bytes at a
    // time) is all ones.
    template <class Compare>
    static std::uint64_t bytes_where(const unsigned char* p, Compare compare) {
        return to_mask(compare(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))),
                       compare(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32))));
    }

    // The bytes of the window at p that are '0'.
    static std::uint64_t zeros(const unsigned char* p) {
        return bytes_where(p,
                           [](__m256i x) { return _mm256_cmpeq_epi8(x, _mm256_set1_epi8('0')); });
    }

    // The bytes of the window at p above c, compared as signed bytes (none
    // from 128 up).
    static std::uint64_t above(const unsigned char* p, char c) {
        return bytes_where(p, [c](__m256i x) { return _mm256_cmpgt_epi8(x, _mm256_set1_epi8(c)); });
    }
};

using avx2 = window_loops<avx2_blocks>;

} // namespace

const unsigned char* scan_avx2(scan_state& st, const unsigned char* p, const unsigned char* end) {
    return scan_windows<avx2>(st, p, end);
}

} // namespace adlersum
