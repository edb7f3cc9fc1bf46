// The fast portable kernel: plain C++, one number at a time, found and
// converted with 64-bit word operations (swar.hpp). The bytes from where
// the number before ended are loaded as three words at once; the white
// space before the number, its first digit and its end are found with bit
// operations on the first word, and its digits are converted eight at a
// time, so that the only branches are on the shape of the text, not on its
// digits. Numbers of up to 23 digits are converted exactly, saturating past
// 2^64 - 1 as the conversion does; longer ones, and whatever meets the end
// of a span, go to the byte loop.
#include <algorithm>

#include "scan.hpp"
#include "swar.hpp"

namespace adlersum {
namespace {

// Bytes one step may read from where it starts: three words.
inline constexpr std::ptrdiff_t kLookahead = 24;

// How much the byte loop takes at once while a long number is under way.
inline constexpr std::ptrdiff_t kByteLoopChunk = 64;

inline constexpr std::uint64_t kPowersOf10[9] = {1,      10,      100,      1000,     10000,
                                                 100000, 1000000, 10000000, 100000000};

// The digit values of the bytes from the one flagged by `first` on, zero
// below it.
inline std::uint64_t from_flag(std::uint64_t digits_xor, std::uint64_t first) {
    return digits_xor & ~((first >> 7) - 1);
}

// The first n (0..7) bytes of a word moved to its top, the rest zero.
inline std::uint64_t first_bytes_at_top(std::uint64_t x, int n) {
    return x << (63 - 8 * n) << 1; // in two shifts, as n may be 0
}

enum class outcome {
    near_end,    // too little left for another step
    stopped,     // at a byte that ends the reading
    long_number, // at the first digit of a number too long for one step
};

struct exit_at {
    const unsigned char* p;
    outcome why;
    bool negative; // for long_number: a '-' came before it
};

// Folds numbers from p, which is not inside a number, while at least
// kLookahead bytes remain.
exit_at run_numbers(adler_sums& into, const unsigned char* p, const unsigned char* end) {
    adler_sums sums = into;
    const unsigned char* const limit = end - kLookahead;
    bool negative = false; // the step before took a '-'
    exit_at out{p, outcome::near_end, false};
    while (p <= limit) {
        const std::uint64_t w0 = load_word(p), w1 = load_word(p + 8), w2 = load_word(p + 16);
        const std::uint64_t blank = non_spaces(w0);
        if (blank == 0) {
            p += 8;
            continue;
        }
        std::uint64_t first = blank & (0 - blank); // the first byte after white space
        const std::uint64_t d0 = w0 ^ kZeroChars;
        const std::uint64_t nd0 = non_digits(d0);
        if ((nd0 & first) != 0) [[unlikely]] {
            // A sign, which must have a digit after it, or the end.
            const unsigned char* q = p + bytes_before_flagged(first);
            if (!is_sign(*q)) {
                out = {q, outcome::stopped, false};
                break;
            }
            if (!is_digit(q[1])) { // the sign is taken, the byte after it is not
                out = {q + 1, outcome::stopped, false};
                break;
            }
            negative = *q == '-';
            first <<= 8;      // the number starts after the sign...
            if (first == 0) { // ...in the next word: begin there
                p = q + 1;
                continue;
            }
        }
        const int skip = bytes_before_flagged(first);
        const std::uint64_t after = nd0 & (0 - first); // non-digits from the first digit on
        std::uint64_t v;
        if (after != 0) {
            // The number ends inside the first word; up to four digits, in
            // the top half, take two steps.
            const int end_byte = bytes_before_flagged(after); // 1..7
            const std::uint64_t top = from_flag(d0, first) << (64 - 8 * end_byte);
            v = end_byte - skip <= 4 ? swar_4(top >> 32) : swar_8(top);
            p += end_byte;
        } else {
            // It runs on into the next word, and maybe the one after.
            const std::uint64_t d1 = w1 ^ kZeroChars, d2 = w2 ^ kZeroChars;
            const std::uint64_t a = swar_8(from_flag(d0, first)); // already at the top
            const int n1 = bytes_before(non_digits(d1));
            if (n1 < 8) {
                v = a * kPowersOf10[n1] + swar_8(first_bytes_at_top(d1, n1));
                p += 8 + n1;
            } else {
                // Up to 23 digits: the first 16 or fewer are exact in 64
                // bits, and the last step says whether the value overflows.
                const int n2 = bytes_before(non_digits(d2));
                if (n2 == 8) [[unlikely]] {
                    out = {p + skip, outcome::long_number, negative};
                    negative = false;
                    break;
                }
                if (__builtin_mul_overflow(a * kPowersOf10[8] + swar_8(d1), kPowersOf10[n2], &v) ||
                    __builtin_add_overflow(v, swar_8(first_bytes_at_top(d2, n2)), &v)) {
                    // More than 2^64 - 1: the conversion stores 2^32 - 1,
                    // after a '-' too.
                    v = UINT32_MAX;
                    negative = false;
                }
                p += 16 + n2;
            }
        }
        std::uint32_t value = static_cast<std::uint32_t>(v);
        if (negative) value = 0 - value;
        negative = false;
        fold(sums, value);
    }
    if (out.why == outcome::near_end) out.p = negative ? p - 1 : p; // give the '-' back
    into = sums;
    return out;
}

} // namespace

const unsigned char* scan_swar(scan_state& st, const unsigned char* p, const unsigned char* end) {
    for (;;) {
        // A number under way (begun in the span before, or a long one) is
        // read to its end by the byte loop.
        while (st.tok.at != phase::between) {
            if (p == end) return end;
            if (st.tok.at == phase::digits && end - p >= 8 &&
                (st.tok.overflow || st.tok.magnitude == 0)) {
                // Digits that cannot change the value: past an overflow, any;
                // before the first nonzero digit, zeros. Skipped a word at a time.
                const std::uint64_t d = load_word(p) ^ kZeroChars;
                if ((st.tok.overflow ? non_digits(d) : d) == 0) {
                    p += 8;
                    continue;
                }
            }
            const unsigned char* to = p + std::min(end - p, kByteLoopChunk);
            const unsigned char* stop = scan_scalar(st, p, to);
            if (stop != to) return stop;
            p = to;
            if (st.tok.at == phase::sign) {
                // A sign begins the next number: give it back, unread, to the
                // word loop, or numbers joined by signs would keep the byte
                // loop going. It was the last byte taken, at to - 1.
                --p;
                st.tok = token{};
            }
        }
        if (end - p < kLookahead) return scan_scalar(st, p, end);
        const exit_at e = run_numbers(st.sums, p, end);
        p = e.p;
        switch (e.why) {
        case outcome::near_end:
            return scan_scalar(st, p, end);
        case outcome::stopped:
            return p;
        case outcome::long_number:
            st.tok = token{0, phase::digits, e.negative, false};
            break;
        }
    }
}

} // namespace adlersum
