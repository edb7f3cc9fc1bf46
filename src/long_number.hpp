// Numbers too long for the kernels' conversions (more than a window, or
// more than the word loop's steps take): their leading zeros are skipped a
// word at a time, their end is looked for a block at a time, and only the
// digits after the zeros are read, if there are at most 20 of them.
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
    while (last - first >= 8 && load_word(first) == kZeroChars)
        first += 8;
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

// Folds the number, maybe after a sign, that starts at p and whose digits
// are known to run on at least to `from`, when they end before `end`: then
// returns the byte after them; otherwise nullptr, having folded nothing.
// The end is looked for `block` bytes at a time: first_other(q) tells where
// in the block at q the first byte that is not a digit is, or `block` for
// none. (Out of line: inlined in the window loop, it made that slower on
// other text.)
template <std::ptrdiff_t block, class FirstOther>
[[gnu::noinline]] const unsigned char*
fold_long_number(adler_sums& sums, const unsigned char* p, const unsigned char* from,
                 const unsigned char* end, FirstOther first_other) {
    const bool negative = *p == '-';
    const unsigned char* first = skip_leading_zeros(p + is_sign(*p), end);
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
    fold(sums, long_number_value(first, after, negative));
    return after;
}

} // namespace
} // namespace adlersum
