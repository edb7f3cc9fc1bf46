// The scanner: turns bytes of text into values, exactly as the C library's
// "%u" conversion reads them on glibc, and folds each value as it is read.
//
// A kernel takes one span of bytes at a time and carries everything it needs
// in scan_state, so a number split across two reads is read as one.
#pragma once

#include <cstdint>

#include "adler.hpp"
#include "ladder.hpp"

namespace adlersum {

enum class phase : std::uint8_t {
    between, // skipping white space before the next number
    sign,    // a '+' or '-' was read; a digit must follow
    digits,  // inside a run of digits
};

// The number being read. Only its magnitude is kept, never its digits, so a
// digit run of any length takes the same room.
struct token {
    std::uint64_t magnitude = 0;
    phase at = phase::between;
    bool negative = false;
    bool overflow = false; // magnitude went past 2^64 - 1
};

struct scan_state {
    adler_sums sums;
    token tok;
};

// Internal linkage for the helpers below: each kernel is compiled for its
// own instruction set, and one kernel's copy must never stand in for another's.
namespace {

constexpr bool is_digit(unsigned char c) {
    return static_cast<unsigned char>(c - '0') < 10;
}

// The C locale's white space: space, \t, \n, \v, \f, \r.
constexpr bool is_space(unsigned char c) {
    return c == ' ' || static_cast<unsigned char>(c - '\t') < 5;
}

constexpr bool is_sign(unsigned char c) {
    return c == '+' || c == '-';
}

// Where a number under way, its digits from p, ends within [p, to): just
// after the first byte that is not a digit, or to if there is none.
inline const unsigned char* through_digits(const unsigned char* p, const unsigned char* to) {
    while (p != to && is_digit(*p))
        ++p;
    return p == to ? to : p + 1;
}

// Up to here, magnitude * 10 + 9 cannot pass 2^64 - 1.
inline constexpr std::uint64_t kNoOverflowBelow = (UINT64_MAX - 9) / 10 + 1;

inline void push_digit(token& t, unsigned digit) {
    if (t.magnitude < kNoOverflowBelow) [[likely]] {
        t.magnitude = t.magnitude * 10 + digit;
        return;
    }
    std::uint64_t m;
    if (t.overflow || passes_64(t.magnitude, kTen, digit, m))
        t.overflow = true;
    else
        t.magnitude = m;
}

// What "%u" stores: the unsigned long conversion (saturating at 2^64 - 1,
// negated modulo 2^64 after a '-') cut to 32 bits.
inline std::uint32_t token_value(const token& t) {
    if (t.overflow) return UINT32_MAX;
    std::uint64_t m = t.negative ? 0 - t.magnitude : t.magnitude;
    return static_cast<std::uint32_t>(m);
}

// Ends the input: a number still being read is complete.
inline void finish(scan_state& st) {
    if (st.tok.at == phase::digits) fold(st.sums, token_value(st.tok));
    st.tok = token{};
}

} // namespace

// Scans [p, end) and returns where the reading stopped: the first byte that
// can neither start nor continue a number, or end when every byte was taken.
// A sign is taken even when no digit follows it, as the conversion takes it.
using scan_fn = const unsigned char* (*)(scan_state& st, const unsigned char* p,
                                         const unsigned char* end);

const unsigned char* scan_scalar(scan_state& st, const unsigned char* p, const unsigned char* end);
const unsigned char* scan_swar(scan_state& st, const unsigned char* p, const unsigned char* end);
const unsigned char* scan_words(scan_state& st, const unsigned char* p, const unsigned char* end);

// Folds numbers one at a time as scan_words does, from p, which is not
// inside a number, while enough of [p, end) remains for a step; returns
// where it stopped: between numbers, at the first byte (a sign or a digit)
// of a number too long for it, or where the reading ends (at a sign without
// a digit after it, or at a byte that no number may hold). It may read 8
// bytes before p. With signs, it looks for signs where it otherwise would
// not (text where they are common).
const unsigned char* fold_stretch(adler_sums& sums, const unsigned char* p,
                                  const unsigned char* end, bool signs);
// The same while each number of more than 23 digits comes within a few
// hundred bytes of the one before (or of p), and is folded too where it
// ends before `end`: for text after a long number, which windows take
// slowly.
const unsigned char* fold_near_long(adler_sums& sums, const unsigned char* p,
                                    const unsigned char* end);
const unsigned char* scan_avx2(scan_state& st, const unsigned char* p, const unsigned char* end);
const unsigned char* scan_avx512(scan_state& st, const unsigned char* p, const unsigned char* end);

struct kernel {
    const char* name;
    scan_fn scan;
};

inline constexpr int kMaxKernels = 5;

// Fills out with every kernel built in that this CPU can run, best first, and
// returns how many; the three portable kernels are always among them, the
// byte loop last.
int usable_kernels(kernel (&out)[kMaxKernels]);

// The best kernel this CPU runs, chosen once at start.
scan_fn select_scan();

} // namespace adlersum
