// The part every window kernel shares (the vector kernels and the fast
// portable one): walking a span 64 bytes at a time.
//
// A window of 64 bytes is classified into bit masks (bit i for byte i). When
// it holds only digits, signs and white space, the numbers that end inside it
// are converted and folded by the kernel's own code (or, where one has more
// than 20 digits, by fold_any_length), and the next window starts after the
// last white space of this one, or at its last sign (either ends the number
// before it). Anything else in a window (a byte that ends the reading, a
// sign without a digit after it) goes to the word loop that takes one
// number at a time (scan_words), exact for any input. A window filled by
// a number, where numbers of more than 20 digits keep coming, goes with
// those after it to a loop that takes them a number at a time
// (fold_long_run), for the kernels that ask for it.
//
// A kernel's fold_numbers may read kReadBefore bytes before the window.
// Its fold_steady is handed the windows after two of one width, both with
// signs or both without, or after one with a number of more than 20
// digits, to fold for as long as it likes, window by window or otherwise;
// it returns where it stopped, between numbers or at the first byte of
// one, and may give back the masks of the window there.
// A kernel may hold the sums of the numbers it converts in its own form
// (Kernel::pending) as long as Kernel::flush brings them into the exact sums
// before the word loop runs and before the scan returns; its fold_steady
// takes them on.
//
// Include this only from a kernel's own source file: it is compiled with
// that kernel's instruction set.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#ifdef __BMI__
#include <immintrin.h>
#endif

#include "long_number.hpp"
#include "scan.hpp"
#include "swar.hpp"

namespace adlersum {
namespace {

inline constexpr int kWindow = 64;

// The bytes of a window of 64, bit i for byte i.
struct window_masks {
    std::uint64_t digits;
    std::uint64_t spaces;
    std::uint64_t signs; // '+' and '-'
    std::uint64_t minus;
};

// When a kernel's classification looks for signs: only where something
// besides digits and white space is (the driver's choice), or as a loop of
// one kind needs.
enum class signs_sought { when_needed, always, never };

// Which conversion a window's numbers need, by the longest digit run.
enum class width { up_to_4, up_to_8, up_to_10, up_to_16, up_to_20, longer };

// The runs of digits of d: bit i of rN is set where bytes i to i + N - 1
// are digits (a run of more than N digits begins at bit i of rN & d >> N).
struct digit_runs {
    std::uint64_t r2, r4, r6, r8, r16, r20;
};

inline digit_runs runs_of(std::uint64_t d) {
    const std::uint64_t r2 = d & d >> 1, r4 = r2 & r2 >> 2, r8 = r4 & r4 >> 4, r16 = r8 & r8 >> 8;
    return {r2, r4, r4 & r2 >> 4, r8, r16, r16 & r4 >> 16};
}

// Whether the digits d hold a run of more than n (a width's or a loop's bound).
template <int n> inline bool longer_than(std::uint64_t d) {
    static_assert(n == 4 || n == 5 || n == 8 || n == 10 || n == 16 || n == 20 || n == 24);
    const digit_runs r = runs_of(d);
    return (n == 4    ? r.r4 & d >> 4
            : n == 5  ? r.r6
            : n == 8  ? r.r8 & d >> 8
            : n == 10 ? r.r8 & r.r2 >> 8 & d >> 10
            : n == 16 ? r.r16 & d >> 16
            : n == 20 ? r.r20 & d >> 20
                      : r.r16 & r.r8 >> 16 & d >> 24) != 0;
}

inline width longest_run(std::uint64_t d) {
    if (!longer_than<8>(d)) return longer_than<4>(d) ? width::up_to_8 : width::up_to_4;
    if (!longer_than<10>(d)) return width::up_to_10;
    if (!longer_than<16>(d)) return width::up_to_16;
    return longer_than<20>(d) ? width::longer : width::up_to_20;
}

// A window that holds only digits, white space and signs is cut after its
// last white space or before its last sign (a number ends at either, and a
// sign begins the next), and the next window begins at the cut. The bits of
// the bytes before the cut (the first 64 - clz of them), or 0 when there is
// none or the window has a byte of another kind.
inline std::uint64_t before_cut(const window_masks& m) {
    const std::uint64_t cut_after = m.spaces | m.signs >> 1;
    if ((m.digits | m.spaces | m.signs) != ~std::uint64_t{0} || cut_after == 0) return 0;
    return ~std::uint64_t{0} >> __builtin_clzll(cut_after);
}

// Bytes a kernel's conversion may read before a window: the driver copies
// a window that does not have them in the span.
inline constexpr int kReadBefore = 32;

// Folds a window's numbers one at a time, whatever their length: for
// windows that hold one of more than 20 digits. After its leading zeros, a
// number of up to 20 digits is converted from the words that end at its
// last digit (those of a 64-bit value, in text that mixes them with longer
// numbers, would otherwise go digit by digit: stored_number_value). The
// bytes from `readable` (at most p) may be read.
inline void fold_any_length(adler_sums& into, const unsigned char* p, std::uint64_t starts,
                            std::uint64_t ends, std::uint64_t negative,
                            const unsigned char* readable) {
    adler_sums sums = into;
    count_values(sums, static_cast<std::uint32_t>(__builtin_popcountll(ends)));
    while (ends != 0) {
        const int first = __builtin_ctzll(starts), last = __builtin_ctzll(ends);
        starts &= starts - 1;
        ends &= ends - 1;
        // (the last digit is kept, zero or not; the window is readable)
        const unsigned char* digits = count_leading_zeros(p + first, p + last, p + kWindow);
        const bool minus = (negative >> first & 1) != 0;
        add_counted(sums, stored_number_value(digits, p + last + 1, minus, readable));
    }
    into = sums;
}

// When the window at p (digits and signs its masks) is filled by a number,
// maybe after a sign (a run of 63 digits or more), folds it as
// fold_long_number does, its end looked for a window at a time, and returns
// where the next window begins: past the white space after it (which
// would only begin a window of its own). Otherwise, or when the number
// runs on past the span, returns nullptr, having folded nothing.
template <class Kernel>
const unsigned char* fold_filling_number(adler_sums& sums, const unsigned char* p,
                                         const unsigned char* end, std::uint64_t digits,
                                         std::uint64_t signs) {
    if ((digits | (signs & 1)) != ~std::uint64_t{0}) return nullptr;
    const unsigned char* after = fold_long_number<kWindow>(
        sums, p, p + kWindow, end, [](const unsigned char* q) -> std::ptrdiff_t {
            const std::uint64_t others = ~Kernel::classify(q).digits;
            return others != 0 ? __builtin_ctzll(others) : kWindow;
        });
    if (after != nullptr)
        while (after != end && is_space(*after))
            ++after;
    return after;
}

// fold_long_run looks for a number's end in four windows from where it
// begins at once.
inline constexpr std::ptrdiff_t kLongReach = 4 * kWindow;
// The most bytes it looks at for one number: a longer one goes to the
// word loop.
inline constexpr std::ptrdiff_t kLongestInRun = 16 * kWindow;
// Numbers of at most 20 digits in a row that the loop takes, at most.
inline constexpr int kShortInRow = 4;

// The bits below the lowest set bit of x, 64 when none: tzcnt where the
// kernel has it, with no branch on x.
inline int trailing_zeros(std::uint64_t x) {
#ifdef __BMI__
    return static_cast<int>(_tzcnt_u64(x));
#else
    // GCOVR_EXCL_START: never run: the kernels that call this are built with
    // BMI, and so is the tests' emulated AVX-512 build (fold_long_run<swar>
    // is compiled, never called).
    return x != 0 ? __builtin_ctzll(x) : 64;
    // GCOVR_EXCL_STOP
#endif
}

// x without its lowest set bit (blsr).
inline std::uint64_t clear_lowest(std::uint64_t x) {
    return x & (x - 1);
}

// The bits above the highest set bit of x, 64 when none.
inline int leading_zeros(std::uint64_t x) {
#ifdef __LZCNT__
    return static_cast<int>(_lzcnt_u64(x));
#else
    return x != 0 ? __builtin_clzll(x) : 64;               // GCOVR_EXCL_LINE: as trailing_zeros
#endif
}

// The n lowest bits of x (all of them from n = 64 up).
inline std::uint64_t low_bits(std::uint64_t x, unsigned n) {
#ifdef __BMI2__
    return _bzhi_u64(x, n);
#else
    return n < 64 ? x & ((std::uint64_t{1} << n) - 1) : x; // GCOVR_EXCL_LINE: as trailing_zeros
#endif
}

// Whether the window loop hands text of long numbers to fold_long_run: for
// kernels that classify a window in a few steps, as fold_long_run
// classifies kLongReach bytes for each number.
template <class Kernel> inline constexpr bool takes_long_runs = requires {
    Kernel::kLongRuns;
};

// Folds, from p (between numbers, or at the first byte of one), text where
// numbers of more than 20 digits keep coming, one number at a time. Such a
// number stores 2^32 - 1 unless it has at most 20 digits after its leading
// zeros, so mostly only where it ends matters: that is looked for in the
// kLongReach bytes from the window where it begins, all at once, so that
// its length (as random as the text) takes no branch. A number of at most
// 20 digits is converted from the words that end at its last digit, from
// the bytes after p (the first number fills the window at p, so that every
// number ends more than 24 bytes past it). s1 is kept reduced: 2^32 - 1
// wraps it or not as s1 happens to be, and takes no division that way.
// Returns where it stopped, between numbers or at the first byte of one:
// after more than kShortInRow numbers of at most 20 digits in a row (which
// the windows take faster), less than kLongReach bytes before `end`, at a
// number longer than kLongestInRun (left to the word loop, which skips
// whole windows of it), or at anything else.
template <class Kernel>
[[gnu::noinline]] const unsigned char* fold_long_run(adler_sums& into, const unsigned char* p,
                                                     const unsigned char* end) {
    const unsigned char* const readable = p;
    adler_sums sums = into;
    reduce(sums); // s2 then stays in bounds to the end (kMostReducedSteps)
    auto s1 = static_cast<std::int64_t>(sums.s1);
    std::uint64_t s2 = sums.s2;
    int shorts = 0; // numbers of at most 20 digits in a row
    while (end - p >= kLongReach) {
        // p is between numbers, or at the first byte of one.
        const window_masks m = Kernel::classify(p);
        if (m.spaces == ~std::uint64_t{0}) {
            p += kWindow;
            continue;
        }
        const int k = trailing_zeros(~m.spaces);
        const int sign = static_cast<int>(m.signs >> k & 1);
        if (sign == 0 && (m.digits >> k & 1) == 0) break; // something else
        const int first = k + sign;                       // at most 64
        // The first byte from first that is not a digit, in this window or
        // in the next ones: a window of digits alone counts 64, to which
        // the next one's count is added (kLongReach for none).
        auto then = [](std::ptrdiff_t t, std::ptrdiff_t rest) {
            return t + (rest & -static_cast<std::ptrdiff_t>(t == kWindow));
        };
        std::ptrdiff_t e = 0;
#pragma GCC unroll 8
        for (std::ptrdiff_t w = kLongReach / kWindow - 1; w > 0; --w)
            e = then(trailing_zeros(~Kernel::classify(p + kWindow * w).digits), e);
        const std::uint64_t from_first = first < kWindow ? ~std::uint64_t{0} << (first & 63) : 0;
        e = then(trailing_zeros(~m.digits & from_first), e);
        if (e == kLongReach) {
            bool found = false;
            for (const unsigned char* q = p + kLongReach;
                 end - q >= kWindow && q - p <= kLongestInRun; q += kWindow) {
                const int tq = trailing_zeros(~Kernel::classify(q).digits);
                if (tq < kWindow) {
                    e = q - p + tq;
                    found = true;
                    break;
                }
            }
            if (!found) break;
        }
        std::ptrdiff_t n = e - first;
        if (n == 0) break; // a sign without a digit
        const bool minus = (m.minus >> k & 1) != 0;
        const unsigned char* after = p + e;
        if (n > 20 && p[first] == '0') [[unlikely]]
            n = after - count_leading_zeros(p + first, after - 1, after);
        shorts = n <= 20 ? shorts + 1 : 0;
        s1 = step_reduced_any(s1, stored_number_value(after - n, after, minus, readable));
        s2 += static_cast<std::uint64_t>(s1);
        p = after;
        if (shorts > kShortInRow) break;
    }
    sums.s1 = static_cast<std::uint64_t>(s1);
    sums.s2 = s2;
    reduce(sums);
    into = sums;
    return p;
}

// Whether the window at p is 64 '0' bytes.
inline bool all_zero_digits(const unsigned char* p) {
    std::uint64_t other = 0;
    for (int k = 0; k < kWindow / 8; ++k)
        other |= load_word(p + 8 * k) ^ kZeroChars;
    return other == 0;
}

// Feeds bytes to the word loop until the number under way is
// complete. Long runs of digits that cannot change the value (after an
// overflow, or zeros while the magnitude is still 0) are skipped a window
// at a time. Returns where the reading stopped, or nullptr when it goes on
// from p, which then follows white space, or is at a sign that begins the
// next number, given back unread, so that numbers joined by signs do not
// keep the word loop going.
template <class Kernel>
const unsigned char* finish_number(scan_state& st, const unsigned char*& p,
                                   const unsigned char* end) {
    while (st.tok.at != phase::between && p != end) {
        if (st.tok.at == phase::digits && (st.tok.overflow || st.tok.magnitude == 0)) {
            // A loop of its own, which keeps where it is in a register and
            // reads nothing of st: skipping changes neither st.tok.overflow
            // nor a magnitude of 0.
            const unsigned char* q = p;
            if (st.tok.overflow)
                while (end - q >= kWindow && Kernel::classify(q).digits == ~std::uint64_t{0})
                    q += kWindow;
            else
                while (end - q >= kWindow && all_zero_digits(q))
                    q += kWindow;
            if (q != p) {
                p = q;
                continue;
            }
        }
        const unsigned char* to = p + std::min<std::ptrdiff_t>(end - p, kWindow);
        // Only through the byte after the digits, where the number ends: the
        // rest goes back to the windows. (Numbers joined by signs, fed a
        // window at a time, could end every window inside a number, and
        // never go back.)
        to = through_digits(p, to);
        if (const unsigned char* stop = scan_words(st, p, to); stop != to) return stop;
        p = to;
        if (st.tok.at == phase::sign) {
            // The sign was the last byte taken, inside [p - 1, to).
            --p;
            st.tok = token{};
        }
    }
    return nullptr;
}

template <class Kernel>
const unsigned char* scan_windows(scan_state& st, const unsigned char* p,
                                  const unsigned char* end) {
    typename Kernel::pending acc{};
    const unsigned char* const begin = p;
    // A number may go on from the span before.
    if (const unsigned char* stop = finish_number<Kernel>(st, p, end)) return stop;
    // The windows' own copy of the sums, which can stay in registers; st
    // has them again whenever the word loop runs.
    adler_sums sums = st.sums;
    window_masks next{};     // the masks of the window at p, when next_known
    bool next_known = false; // (a kernel's own loop may have found them)
    int last_shape = -1;     // the width and sign of the window before
    for (;;) {
        if (end - p < kWindow) {
            Kernel::flush(acc, sums);
            st.sums = sums;
            return scan_words(st, p, end);
        }

        const window_masks m = next_known ? next : Kernel::classify(p);
        next_known = false;
        const std::uint64_t in = before_cut(m);
        const unsigned char* to = p + kWindow;
        if (in != 0) {
            const std::uint64_t d = m.digits & in;
            const std::uint64_t starts = d & ~(d << 1), ends = d & ~(d >> 1);
            // bit i: byte i begins a number right after a '-'
            const std::uint64_t negative = starts & m.minus << 1;
            const width w = longest_run(d);
            to = p + kWindow - __builtin_clzll(in);
            if ((m.signs & in & ~(d >> 1)) == 0) [[likely]] { // no sign without its digit
                if (w == width::longer) {
                    Kernel::flush(acc, sums); // (the kernel's sums come first)
                    fold_any_length(sums, p, starts, ends, negative, begin);
                } else if (ends != 0) {
                    alignas(32) unsigned char copy[kReadBefore + kWindow];
                    const unsigned char* at = p;
                    if (p - begin < kReadBefore) { // nothing readable before it
                        std::memset(copy, ' ', kReadBefore);
                        std::memcpy(copy + kReadBefore, p, kWindow);
                        at = copy + kReadBefore;
                    }
                    Kernel::fold_numbers(acc, sums, at, starts, ends, negative, w);
                }
                p = to;
                // Windows of one shape, one after another: from the second
                // of them the kernel may take them on in a loop of its own.
                // (Numbers after a '+' only go with the signed ones: a loop
                // that looks for signs takes them.)
                const bool any_sign = (m.signs & in) != 0;
                const int shape = static_cast<int>(w) * 2 + any_sign;
                if ((shape == last_shape || w == width::longer) && p - begin >= kReadBefore)
                    p = Kernel::fold_steady(acc, sums, p, end, w, any_sign, next, next_known);
                last_shape = shape;
                continue;
            }
            // A sign with no digit after it.
        }
        // Otherwise a byte that ends the reading, or nothing to end a number:
        // a long one, which is folded here when it ends in the span.
        Kernel::flush(acc, sums);
        // A number that fills the window: where such numbers keep coming,
        // fold_long_run takes them, and the shorter ones among them.
        if (takes_long_runs<Kernel> && (m.digits | (m.signs & 1)) == ~std::uint64_t{0}) {
            const unsigned char* stop = fold_long_run<Kernel>(sums, p, end);
            if (stop != p) {
                p = stop;
                last_shape = -1;
                continue;
            }
        }
        if (const unsigned char* next =
                fold_filling_number<Kernel>(sums, p, end, m.digits, m.signs)) {
            p = next;
            continue;
        }
        st.sums = sums;
        if (const unsigned char* stop = scan_words(st, p, to); stop != to) return stop;
        p = to;
        if (const unsigned char* stop = finish_number<Kernel>(st, p, end)) return stop;
        sums = st.sums;
    }
}

} // namespace
} // namespace adlersum
