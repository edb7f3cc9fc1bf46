// What a conversion stores for a number of up to 20 digits, and numbers too
// long for the kernels' conversions (more than a window, or more than the
// word loop's steps take): their leading zeros are skipped a word at a
// time, their end is looked for a block at a time, and only the digits
// after the zeros are converted, if there are at most 20 of them.
#pragma once

#include <algorithm>
#include <cstddef>

#include "scan.hpp"
#include "swar.hpp"

namespace adlersum {
namespace {

// The first byte from first on that is not a '0', or `last` if all before
// it are: leading zeros, a word at a time while whole words are left.
inline const unsigned char* skip_leading_zeros(const unsigned char* first,
                                               const unsigned char* last) {
    // (Never a whole word as the program calls this: its one caller,
    // count_leading_zeros, comes here with fewer than 8 bytes before its
    // `readable`, and every `last` it is given is at most that.)
    while (last - first >= 8 && load_word(first) == kZeroChars)
        first += 8; // GCOVR_EXCL_LINE: unreachable, no caller has a word left (above)
    while (first != last && *first == '0')
        ++first;
    return first;
}

// The same, where the words from first are readable up to `readable`:
// each word's leading zeros are counted, not stepped over one by one, for
// numbers whose count of zeros varies from one to the next. (A number
// without any takes a branch instead: where most have none, a branch that
// is always right costs less than the count, which what follows waits for.)
inline const unsigned char* count_leading_zeros(const unsigned char* first,
                                                const unsigned char* last,
                                                const unsigned char* readable) {
    if (*first != '0') return first;
    while (readable - first >= 8) {
        // (bytes_before the first byte that is not a '0')
        const int zeros = bytes_before(equal_bytes(load_word(first), '0') ^ kHighBits);
        first += zeros;
        if (zeros < 8 || first >= last) return std::min(first, last);
    }
    return skip_leading_zeros(first, last);
}

// Digits above the last 16 from which the value may pass 2^64 - 1: below
// 1844, 1843 * 10^16 + 10^16 - 1 < 2^64 - 1.
inline constexpr std::uint64_t kHighAtLimit = UINT64_MAX / kTen16;

// What the conversion stores for a number whose last 16 digits (or all of
// them) are worth low, and whose last digit is at last, n digits in all:
// with more than 16, the digits before (up to 4) times 10^16 are added,
// and past 2^64 - 1 the value saturates; a '-' then negates modulo 2^32.
template <bool up_to_20, bool any_negative>
inline std::uint32_t stored_value(std::uint64_t low, const unsigned char* last, std::ptrdiff_t n,
                                  bool negative) {
    std::uint64_t v = low;
    if constexpr (up_to_20) {
        const std::ptrdiff_t high_digits = n > 16 ? n - 16 : 0; // maybe none
        // The 4 bytes before the last 16, as digit values, the first in the
        // low byte; only the last high_digits of them kept.
        const std::uint64_t x = swar_4((load_word(last - 23) ^ kZeroChars) >> 32 &
                                       (~std::uint64_t{0} << (32 - 8 * high_digits) & 0xffffffff));
        if (x >= kHighAtLimit) [[unlikely]] {
            if (passes_64(x, kTen16, low, v)) return UINT32_MAX;
        } else {
            v = x * kTen16 + low;
        }
    }
    const std::uint32_t value = static_cast<std::uint32_t>(v);
    return any_negative && negative ? 0 - value : value;
}

// The same for the number of n (at most 20) digits whose last is at last,
// converted from the words that end there: reads 15 bytes before last, or
// 23 for more than 16 digits.
inline std::uint32_t word_value(const unsigned char* last, std::ptrdiff_t n, bool negative) {
    const std::uint64_t low =
        (load_word(last - 7) ^ kZeroChars) & kTopBytes[std::min<std::ptrdiff_t>(n, 8)];
    const std::uint64_t high =
        (load_word(last - 15) ^ kZeroChars) & kTopBytes[std::clamp<std::ptrdiff_t>(n - 8, 0, 8)];
    const std::uint64_t v = swar_16(low, high, false);
    return n <= 16 ? stored_value<false, true>(v, last, n, negative)
                   : stored_value<true, true>(v, last, n, negative);
}

// What the conversion stores for a long number whose digits after its
// leading zeros are [first, after): 2^32 - 1 for more than 20 (which pass
// 2^64 - 1), and otherwise their value, read digit by digit.
inline std::uint32_t long_number_value(const unsigned char* first, const unsigned char* after,
                                       bool negative) {
    if (after - first > 20) return UINT32_MAX;
    token t{0, phase::digits, negative, false};
    for (; first != after; ++first)
        push_digit(t, *first - '0');
    return token_value(t);
}

// The same for the digits [first, after) after their leading zeros, of
// any count: up to 20 are converted from the words that end at the last,
// when the 16 bytes before `after` (24 for more than 16 digits) lie from
// `readable` on, and otherwise digit by digit.
inline std::uint32_t stored_number_value(const unsigned char* first, const unsigned char* after,
                                         bool negative, const unsigned char* readable) {
    const std::ptrdiff_t n = after - first;
    return n <= 20 && after - (n <= 16 ? 16 : 24) >= readable
               ? word_value(after - 1, n, negative)
               : long_number_value(first, after, negative);
}

// Folds the number, maybe after a sign, that starts at p and whose digits
// are known to run on at least to `from`, when they end before `end`: then
// returns the byte after them; otherwise nullptr, having folded nothing.
// The end is looked for `block` bytes at a time: first_other(q) tells where
// in the block at q the first byte that is not a digit is, or `block` for
// none. (Out of line: inlined in the window loop, it would take registers
// that the loop needs for text without long numbers.)
template <std::ptrdiff_t block, class FirstOther>
[[gnu::noinline]] const unsigned char*
fold_long_number(adler_sums& sums, const unsigned char* p, const unsigned char* from,
                 const unsigned char* end, FirstOther first_other) {
    const bool negative = *p == '-';
    const unsigned char* first = count_leading_zeros(p + is_sign(*p), end, end);
    const unsigned char* after = std::max(first, from); // the byte after the last digit
    for (;;) {
        if (end - after < block) {
            while (after != end && is_digit(*after))
                ++after;
            if (after == end) return nullptr;
            break;
        }
        const std::ptrdiff_t digits = first_other(after);
        after += digits;
        if (digits < block) break;
    }
    fold(sums, stored_number_value(first, after, negative, p));
    return after;
}

} // namespace
} // namespace adlersum
