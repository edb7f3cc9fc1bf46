// One number at a time, on 64-bit words (swar.hpp), in plain C++: the
// bytes from where the number before ended are loaded as words; the white
// space before the number, its first digit and its end are found with bit
// operations on the first of them, and its digits are converted eight at a
// time, so that the only branches are on the shape of the text, not on its
// digits. Numbers of up to 23 digits are converted exactly, saturating
// past 2^64 - 1 as the conversion does; longer ones are read a word at a
// time (fold_long_number), and whatever meets the end of a span goes to
// the byte loop. Numbers one white-space byte apart take a loop of their
// own (run_spaced) that takes the sign without a branch, and looks only
// for each number's end.
//
// scan_words takes what the window kernels do not (scan_window.hpp);
// fold_stretch and fold_near_long are the fast portable kernel's way with
// long or signed numbers (scan_swar.cpp).
#include <algorithm>
#include <array>

#include "long_number.hpp"
#include "scan.hpp"
#include "swar.hpp"

namespace adlersum {
namespace {

// Bytes one step may read from where it starts: three words.
inline constexpr std::ptrdiff_t kLookahead = 24;

// How far fold_near_long goes for a long number before it gives up.
inline constexpr std::ptrdiff_t kNearLong = 256;

// A run of signed numbers one a line keeps s1 reduced (run_spaced) after
// this many small values after a '-', when they are at least one in
// kWrapShare of its numbers (where they are fewer, as in signed values of
// any size, the reduced steps cost more than the wraps they spare).
inline constexpr std::uint32_t kWrapsBeforeReduced = 8;
inline constexpr std::uint32_t kWrapShare = 4;

// run_spaced counts its values only at its end: it reduces first when the
// block is more than half full, and starts steps for at most kSpacedSpan
// bytes. Each step takes at least kShortestStep bytes (a digit, and the
// white space or sign before the next number), so that it adds at most
// kSpacedSpan / kShortestStep + 1 values to a block at most half full,
// which leaves pending below kFoldBlock (count_values).
inline constexpr std::ptrdiff_t kSpacedSpan = kFoldBlock / 2;
inline constexpr std::ptrdiff_t kShortestStep = 2;
static_assert(kFoldBlock / 2 + kSpacedSpan / kShortestStep + 1 < kFoldBlock);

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

// The value of a number whose first 16 digits are worth first16 and whose
// last n2 (0..7) are the first bytes of the digit values d2, in v; false
// when it passes 2^64 - 1, where the conversion stores 2^32 - 1 (in v),
// after a '-' too.
inline bool long_value(std::uint64_t first16, std::uint64_t d2, int n2, std::uint64_t& v) {
    if (passes_64(first16, kPowersOf10[n2], swar_8(first_bytes_at_top(d2, n2)), v)) {
        v = UINT32_MAX;
        return false;
    }
    return true;
}

enum class outcome {
    near_end,    // too little left for another step
    stopped,     // at a byte that ends the reading, or a sign without a digit after it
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
        const std::uint64_t w0 = load_word(p);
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
            if (!is_digit(q[1])) { // the byte loop takes the sign and stops after it
                out = {q, outcome::stopped, false};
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
            v = swar_up_to_8(top, end_byte - skip);
            p += end_byte;
        } else {
            // It runs on into the next word, and maybe the one after.
            const std::uint64_t d1 = load_word(p + 8) ^ kZeroChars;
            const int n1 = bytes_before(non_digits(d1));
            if (n1 < 8) {
                // Up to 16 digits, the last at p[7 + n1]: the 8 bytes that
                // end there (digits from the first on), and the digits
                // before those at the top of a word (none for up to 8).
                const int n = 8 - skip + n1;
                const std::uint64_t low = load_word(p + n1) ^ kZeroChars;
                const std::uint64_t high = first_bytes_at_top(from_flag(d0, first), n1);
                v = swar_16(low & kTopBytes[n < 8 ? n : 8], high, n <= 10);
                p += 8 + n1;
            } else {
                // Up to 23 digits: the first 16 or fewer are exact in 64
                // bits, and the last step says whether the value overflows.
                const std::uint64_t d2 = load_word(p + 16) ^ kZeroChars;
                const int n2 = bytes_before(non_digits(d2));
                if (n2 == 8) [[unlikely]] {
                    out = {p + skip, outcome::long_number, negative};
                    negative = false;
                    break;
                }
                // (the digits of d0 from the first are already at its top)
                if (!long_value(swar_8(from_flag(d0, first)) * kTen8 + swar_8(d1), d2, n2, v))
                    negative = false;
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

// Where the long number that run_numbers stopped at begins: at its sign,
// if it has one (a '+' is not counted: it changes nothing).
inline const unsigned char* long_number_start(const exit_at& e) {
    return e.negative ? e.p - 1 : e.p;
}

// Folds that number, when it ends before end: returns the byte after its
// digits, or nullptr, having folded nothing.
inline const unsigned char* fold_long_at(adler_sums& sums, const exit_at& e,
                                         const unsigned char* end) {
    return fold_long_number<8>(sums, long_number_start(e), e.p, end, [](const unsigned char* q) {
        return bytes_before(non_digits(load_word(q) ^ kZeroChars));
    });
}

// White space as a table, for a test of one byte in one load.
inline constexpr auto kIsSpace = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[c] = is_space(static_cast<unsigned char>(c));
    return t;
}();

// Folds numbers from p, which is not inside a number, while each follows
// the one before after one white-space byte, has at most 23 digits and,
// with signs, maybe a sign, and a step's reach remains; returns where it
// stopped: between numbers, or at the first byte of one (a sign or a
// digit). For text of one shape (numbers one a line, columns split by one
// tab), so that only each number's end is looked for. A sign is taken
// without a branch, as it may or may not come. Reads up to 8 bytes before
// p.
//
// A small value after a '-' (2^32 - m, from the wrap threshold up) takes
// the exact step by two reductions modulo 65521, on a branch, which lines
// of such numbers mispredict often enough to fall behind the byte loop. With
// reduced, s1 is kept reduced instead, which needs neither the branch nor
// the reductions of s1 (step_reduced_any) but costs more for other values.
// Given `wrapping`, the run stops after kWrapsBeforeReduced such values,
// and says so there.
template <bool signs, bool reduced = false>
const unsigned char* run_spaced(adler_sums& into, const unsigned char* p, const unsigned char* end,
                                bool* wrapping = nullptr) {
    adler_sums sums = into;
    // Numbers are counted at the end, which a block half full still holds
    // (kSpacedSpan).
    if (sums.pending > kFoldBlock / 2) reduce(sums);
    // A step reads three words from after a sign, and the byte after them.
    constexpr std::ptrdiff_t kReach = kLookahead + 2;
    const unsigned char* const limit =
        end - p - kReach > kSpacedSpan ? p + kSpacedSpan : end - kReach;
    std::uint32_t count = 0;
    std::uint32_t wrapped = 0; // values from the wrap threshold up
    std::int64_t s1 = reduced ? static_cast<std::int64_t>(sums.s1 % kModulus) : 0;
    // The white-space byte before a number, on a branch: where it is there
    // each time (one a line) it costs nothing.
    auto skip_space = [](const unsigned char*& at) {
        if (!kIsSpace[*at]) return false;
        ++at;
        return true;
    };
    if (p <= limit) skip_space(p); // the white space before the first number
    while (p <= limit) {
        // The sign; the number starts at q.
        const unsigned char* q = p;
        std::uint32_t negative = 0;
        if constexpr (signs) {
            negative = *q == '-';
            q += negative | (*q == '+');
        }
        const std::uint64_t d0 = load_word(q) ^ kZeroChars;
        const std::uint64_t nd0 = non_digits(d0);
        std::uint64_t v;
        if (nd0 == 0) {
            const std::uint64_t d1 = load_word(q + 8) ^ kZeroChars;
            const int n1 = bytes_before(non_digits(d1));
            if (n1 < 8) {
                // The last 8 digits, and the n1 before them, each set of
                // bytes ending at the top of its word.
                const std::uint64_t low = load_word(q + n1) ^ kZeroChars;
                const std::uint64_t high = (load_word(q + n1 - 8) ^ kZeroChars) & kTopBytes[n1];
                v = swar_16(low, high, n1 <= 2);
                p = q + 8 + n1;
            } else {
                // 16 digits or more: the first 16 are exact in 64 bits, and
                // the last step says whether the value overflows.
                const std::uint64_t d2 = load_word(q + 16) ^ kZeroChars;
                const int n2 = bytes_before(non_digits(d2));
                if (n2 == 8) break; // 24 digits or more
                if (!long_value(swar_8(d0) * kTen8 + swar_8(d1), d2, n2, v)) negative = 0;
                p = q + 16 + n2;
            }
        } else {
            if ((nd0 & 0x80) != 0) break;            // no number here
            const int n = bytes_before_flagged(nd0); // 1..7 digits
            const std::uint64_t top = first_bytes_at_top(d0, n);
            v = swar_up_to_8(top, n);
            p = q + n;
        }
        // After a '-', negated modulo 2^32.
        const std::uint32_t value = (static_cast<std::uint32_t>(v) ^ (0 - negative)) + negative;
        if constexpr (reduced) {
            s1 = step_reduced_any(s1, value);
            sums.s2 += static_cast<std::uint64_t>(s1);
        } else {
            add_counted(sums, value);
        }
        ++count;
        if constexpr (signs && !reduced) {
            if (wrapping != nullptr && value >= kWrapThreshold) [[unlikely]] {
                if (++wrapped >= kWrapsBeforeReduced && wrapped * kWrapShare >= count) {
                    *wrapping = true;
                    break;
                }
            }
        }
        if (!skip_space(p)) break;
    }
    sums.pending += count;
    if constexpr (reduced) sums.s1 = static_cast<std::uint64_t>(s1);
    into = sums;
    return p;
}

// Out of line: few stretches take it.
[[gnu::noinline]] const unsigned char* run_reduced(adler_sums& sums, const unsigned char* p,
                                                   const unsigned char* end) {
    return run_spaced<true, true>(sums, p, end);
}

} // namespace

const unsigned char* scan_words(scan_state& st, const unsigned char* p, const unsigned char* end) {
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
            // Only through the byte after the digits, where the number ends
            // (fed whole chunks, lines of long numbers would end each chunk
            // inside the next number, and never leave the byte loop).
            const unsigned char* to = through_digits(p, p + std::min(end - p, kByteLoopChunk));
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
        case outcome::near_end: // the byte loop reads the rest
        case outcome::stopped:  // it stops there, or takes the sign and stops after it
            return scan_scalar(st, p, end);
        case outcome::long_number:
            // Where it ends in the span, folded at once; else the byte loop
            // reads it to its end, above.
            if (const unsigned char* after = fold_long_at(st.sums, e, end)) {
                p = after;
                break;
            }
            st.tok = token{0, phase::digits, e.negative, false};
            break;
        }
    }
}

const unsigned char* fold_stretch(adler_sums& sums, const unsigned char* p,
                                  const unsigned char* end, bool signs) {
    // One white-space byte between numbers first, then one number at a
    // time, whose search for each number's start takes any spacing without
    // waiting on a count of the white space before it.
    if (signs) {
        // Signed numbers one a line, after kWrapsBeforeReduced small
        // negative ones, with s1 kept reduced to the end of the stretch.
        bool wrapping = false;
        p = run_spaced<true>(sums, p, end, &wrapping);
        if (wrapping) p = run_reduced(sums, p, end);
    } else {
        p = run_spaced<false>(sums, p, end);
    }
    const exit_at e = run_numbers(sums, p, end);
    // A long number is read again from its sign, if it has one.
    return e.why == outcome::long_number ? long_number_start(e) : e.p;
}

const unsigned char* fold_near_long(adler_sums& sums, const unsigned char* p,
                                    const unsigned char* end) {
    for (;;) {
        const exit_at e = run_numbers(sums, p, p + std::min(end - p, kNearLong));
        if (e.why != outcome::long_number) return e.p;
        p = fold_long_at(sums, e, end);
        if (p == nullptr) return long_number_start(e); // (read again from there)
    }
}

} // namespace adlersum
