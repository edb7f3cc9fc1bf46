// The AVX-512 kernel (BW, VBMI and VBMI2): one register holds a window.
//
// Its primitives (avx512_blocks: the classification of a window into masks
// with one compare each) and the x86 conversions (conversions_x86.hpp, compiled
// here with this kernel's encodings) make the loops of windows
// (window_loops.hpp) this kernel's: avx512_loops folds every window alone
// and every run of windows but those of kOwnRuns.
//
// Those, numbers of up to 10 digits (od text, columns, 32-bit values),
// take this kernel's own conversion, which needs no load at each number:
// each window is cut after its last white space or before its last sign,
// where they end is compressed into a list, each number's digits are
// gathered into a slot of fixed width, right-aligned and zero-filled (what
// lies between the end of the number before and its first digit is not a
// digit, and reads as zero), and multiply-adds turn slots into values,
// held back in lane sums (pending) until a value may wrap s1. A sign is
// taken in the window when a digit follows it; a '-' negates the number's
// value modulo 2^32, as the conversion does.
#include <immintrin.h>

#include "conversions_x86.hpp"
#include "window_loops.hpp"

namespace adlersum {
namespace {

// Byte j: j, 0 to 63.
inline __m512i iota() {
    return _mm512_set_epi64(0x3f3e3d3c3b3a3938, 0x3736353433323130, 0x2f2e2d2c2b2a2928,
                            0x2726252423222120, 0x1f1e1d1c1b1a1918, 0x1716151413121110,
                            0x0f0e0d0c0b0a0908, 0x0706050403020100);
}

inline __m512i bytes(int b) {
    return _mm512_set1_epi8(static_cast<char>(b));
}

// Constants of the window loop, made once per run of windows. Each
// passes through an empty asm that may change it, so that the compiler
// keeps it in a register instead of building it again in every window.
struct loop_constants {
    __m512i below_64, space, zero_char, digit_bit, plain_bits, back_8;
    __m512i wrap_from; // 32-bit lanes
    __m512i positions; // iota()
};

inline __m512i opaque(__m512i v) {
#ifdef __AVX512F__ // (not in the tests' build on emulated intrinsics)
    asm("" : "+v"(v));
#endif
    return v;
}

inline loop_constants make_constants() {
    return {
        opaque(bytes(64)),
        opaque(bytes(' ')),
        opaque(bytes('0')),
        opaque(bytes(1)),
        opaque(bytes(3)),
        opaque(bytes(8)),
        opaque(_mm512_set1_epi32(static_cast<int>(kWrapThreshold))),
        opaque(iota()),
    };
}

// The block primitives of the loops of windows (window_loops.hpp): one
// register to a window, compared into masks.
struct avx512_blocks {
    struct constants {
        __m512i zero_char = bytes('0'), ten = bytes(10), space = bytes(' '), tab = bytes('\t'),
                five = bytes(5), minus = bytes('-'), plus = bytes('+');
    };

    static constants loop_constants() {
        constants k;
        for (__m512i* v : {&k.zero_char, &k.ten, &k.space, &k.tab, &k.five, &k.minus, &k.plus})
            *v = opaque(*v);
        return k;
    }

    template <signs_sought signs>
    static window_masks classify(const unsigned char* p, const constants& k) {
        const __m512i v = _mm512_loadu_si512(p);
        window_masks m{_mm512_cmplt_epu8_mask(_mm512_sub_epi8(v, k.zero_char), k.ten),
                       _mm512_cmpeq_epi8_mask(v, k.space) |
                           _mm512_cmplt_epu8_mask(_mm512_sub_epi8(v, k.tab), k.five),
                       0, 0};
        // Most windows hold only digits and white space.
        if (signs == signs_sought::always ||
            (signs == signs_sought::when_needed && (m.digits | m.spaces) != ~std::uint64_t{0})) {
            m.minus = _mm512_cmpeq_epi8_mask(v, k.minus);
            m.signs = m.minus | _mm512_cmpeq_epi8_mask(v, k.plus);
        }
        return m;
    }

    static std::uint64_t zeros(const unsigned char* p) {
        return _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(p), bytes('0'));
    }

    static std::uint64_t above(const unsigned char* p, char c) {
        return _mm512_cmpgt_epi8_mask(_mm512_loadu_si512(p), bytes(c));
    }
};

// The loops of windows on those primitives.
using avx512_loops = window_loops<avx512_blocks>;

struct avx512 {
    // The driver's classification (run_windows has its own, look).
    static window_masks classify(const unsigned char* p) { return avx512_loops::classify(p); }

    // The numbers of a run of windows, held as the loops' lane sums hold
    // theirs (lane_sums), in twice as many lanes: sa = sum of v, si = sum of
    // i * v, for the i-th number (from 0) since the last flush, at most
    // kLaneBlock of them. That is all s1 and s2 need, as long as no value
    // can wrap.
    struct pending {
        __m512i sa;
        __m512i si;
        std::uint32_t count;
    };

    static void flush(pending& acc, adler_sums& sums) {
        lane_sums l;
        l.values =
            _mm256_add_epi64(_mm512_castsi512_si256(acc.sa), _mm512_extracti64x4_epi64(acc.sa, 1));
        l.weighted =
            _mm256_add_epi64(_mm512_castsi512_si256(acc.si), _mm512_extracti64x4_epi64(acc.si, 1));
        l.count = acc.count;
        flush_lanes(l, sums);
        acc = pending{};
    }

    // Text where numbers of more than 20 digits keep coming goes to
    // fold_long_run.
    static constexpr bool kLongRuns = true;

    // A window alone is folded as the loops of windows fold it, after the
    // held-back sums (which are empty here: run_windows stops with sums
    // held back only at a window that the driver takes by a path that
    // flushes them first, or that avx512::fold_steady hands on, flushed).
    static void fold_numbers(pending& acc, adler_sums& sums, const unsigned char* p,
                             std::uint64_t starts, std::uint64_t ends, std::uint64_t negative,
                             width w) {
        flush(acc, sums);
        avx512_loops::pending none;
        avx512_loops::fold_numbers(none, sums, p, starts, ends, negative, w);
    }

    // Folds the windows from p in this kernel's loop (run_windows) where
    // kOwnRuns says so, and otherwise (or from where run_windows hands
    // over) in the loops of windows, and returns where it stopped. The
    // held-back sums acc come first, and go on past it.
    static const unsigned char* fold_steady(pending& acc, adler_sums& sums, const unsigned char* p,
                                            const unsigned char* end, width w, bool any_sign,
                                            window_masks& next, bool& known);
};

// The list of one window's numbers: where each ends in the window, and -1
// past the count (so that the number before the first ends at -1, and the
// slots of entries past the count lie before the end of the entry before).
struct number_list {
    __m512i ends;
    int count;
    std::uint32_t negative; // bit k: the k-th number follows a '-'
};

// Where each byte of a gather reads: slots of 1 << shift bytes for numbers
// first, first + 1, ...; slot byte k reads the byte slot - 1 - k before the
// number's last digit, and is kept when that is after the end of the number
// before. Positions before the window are negative.
struct slot_positions {
    __m512i pos;
    __m512i after; // the end of the number before
};

template <int shift> inline slot_positions positions_of(const number_list& n, int first) {
    const int slot = 1 << shift;
    const __m512i j = iota();
    const __m512i which = _mm512_add_epi8(
        _mm512_and_si512(_mm512_srli_epi16(j, shift), bytes(63 >> shift)), bytes(first));
    const __m512i in_slot = _mm512_and_si512(j, bytes(slot - 1));
    const __m512i e = _mm512_permutexvar_epi8(which, n.ends);
    // Entry first - 1 for first = 0 is entry 63, never in use.
    return {_mm512_add_epi8(_mm512_sub_epi8(e, bytes(slot - 1)), in_slot),
            _mm512_permutexvar_epi8(_mm512_sub_epi8(which, bytes(1)), n.ends)};
}

// The digit values at the positions, zero where one is not after `after`.
inline __m512i gather(const slot_positions& at, __m512i here) {
    return _mm512_maskz_permutexvar_epi8(_mm512_cmpgt_epi8_mask(at.pos, at.after), at.pos, here);
}

// The same for the 8 bytes before each 8-byte slot.
inline __m512i gather_8_before(const slot_positions& at, __m512i here, const loop_constants& k) {
    return gather({_mm512_sub_epi8(at.pos, k.back_8), at.after}, here);
}

// Adjacent digits, then adjacent pairs: 32-bit lanes of 4-digit groups.
inline __m512i groups_of_4(__m512i digits) {
    const __m512i pairs = _mm512_maddubs_epi16(digits, _mm512_set1_epi16(kPairFactors));
    return _mm512_madd_epi16(pairs, _mm512_set1_epi32(kFourFactors));
}

// How a window's numbers are gathered, by the longest of them.
enum class slots {
    four,  // 4-byte slots
    eight, // 8-byte slots
    ten,   // 8-byte slots, and the 2 digits before them from a second gather
};

// The two layouts of a register of values. Numbers of up to 4 digits: one in
// each 32-bit lane, 16 to a register (dense). Longer ones: one in the low
// half of each 64-bit lane, the high half zero, 8 to a register (sparse).
template <slots s> inline constexpr int kPerRegister = s == slots::four ? 16 : 8;

// The values of numbers first, first + 1, ... gathered into slots, exact in
// the sparse layout, modulo 2^32 in the dense one.
template <slots s>
inline __m512i convert_slots(__m512i here, const number_list& n, int first,
                             const loop_constants& k) {
    const slot_positions at = positions_of < s == slots::four ? 2 : 3 > (n, first);
    const __m512i low = groups_of_4(gather(at, here));
    __m512i v;
    if constexpr (s == slots::four) {
        v = low;
    } else {
        // high group * 10^4 + low group: the last 8 digits
        v = _mm512_add_epi64(
            _mm512_mul_epu32(low, _mm512_set1_epi64(static_cast<long long>(kTen4))),
            _mm512_srli_epi64(low, 32));
    }
    if constexpr (s == slots::ten) {
        // The 2 digits before those, in the last two bytes of a second gather
        // from the same places (the bytes before them are not the number's):
        // 10 * d + d in the top 16 bits of each slot.
        const __m512i pairs =
            _mm512_maddubs_epi16(gather_8_before(at, here, k), _mm512_set1_epi16(kPairFactors));
        v = _mm512_add_epi64(v, _mm512_mul_epu32(_mm512_srli_epi64(pairs, 48),
                                                 _mm512_set1_epi64(static_cast<long long>(kTen8))));
    }
    return v;
}

// The values of numbers first, first + 1, ... modulo 2^32, negated after a
// '-'; lanes past the list's count are zero.
template <slots s>
inline __m512i convert(__m512i here, const number_list& n, int first, const loop_constants& k) {
    __m512i v = convert_slots<s>(here, n, first, k);
    if constexpr (s == slots::ten) v = _mm512_and_si512(v, _mm512_set1_epi64(0xffffffff));
    const std::uint32_t negative = n.negative >> first;
    if (negative != 0) {
        const __mmask16 lanes = s == slots::four
                                    ? static_cast<__mmask16>(negative)
                                    : static_cast<__mmask16>(_pdep_u32(negative, 0x5555));
        v = _mm512_mask_sub_epi32(v, lanes, _mm512_setzero_si512(), v);
    }
    return v;
}

// Whether a value of the register may wrap s1: only 9 digits or more, or a
// '-', can reach the threshold. (In either layout the lanes not in use are
// zero.)
template <slots s>
inline bool may_wrap(__m512i v, std::uint32_t negative, const loop_constants& k) {
    if ((s == slots::four || s == slots::eight) && negative == 0) return false;
    return _mm512_cmpge_epu32_mask(v, k.wrap_from) != 0;
}

// Adds a register of values whose place in the run starts at `place`.
template <slots s> inline void accumulate(avx512::pending& acc, __m512i v, std::uint32_t place) {
    if constexpr (s == slots::four) {
        const __m512i index = _mm512_add_epi32(
            _mm512_set1_epi32(static_cast<int>(place)),
            _mm512_set_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0));
        const __m512i odd_v = _mm512_srli_epi64(v, 32);
        const __m512i odd_i = _mm512_srli_epi64(index, 32);
        const __m512i even_v = _mm512_and_si512(v, _mm512_set1_epi64(0xffffffff));
        acc.sa = _mm512_add_epi64(acc.sa, _mm512_add_epi64(even_v, odd_v));
        acc.si = _mm512_add_epi64(
            acc.si, _mm512_add_epi64(_mm512_mul_epu32(v, index), _mm512_mul_epu32(odd_v, odd_i)));
    } else {
        const __m512i index =
            _mm512_add_epi64(_mm512_set1_epi64(place), _mm512_set_epi64(7, 6, 5, 4, 3, 2, 1, 0));
        acc.sa = _mm512_add_epi64(acc.sa, v);
        acc.si = _mm512_add_epi64(acc.si, _mm512_mul_epu32(v, index));
    }
}

// (Always inlined: out of line, the loop's constants would be passed in
// memory.)
template <slots s>
[[gnu::always_inline]] inline void fold_list(avx512::pending& acc, adler_sums& sums, __m512i here,
                                             const number_list& n, const loop_constants& k) {
    constexpr int per_register = kPerRegister<s>;
    if (acc.count + static_cast<std::uint32_t>(n.count) > kLaneBlock) avx512::flush(acc, sums);
    for (int first = 0; first < n.count; first += per_register) {
        const __m512i v = convert<s>(here, n, first, k);
        if (may_wrap<s>(v, n.negative, k)) [[unlikely]] {
            // Such a value needs the true s1 before it: the rest one at a
            // time, with s1 kept reduced, so that a value from the wrap
            // threshold up (as a small one after a '-' gives) takes no
            // division.
            acc.count += static_cast<std::uint32_t>(first);
            avx512::flush(acc, sums);
            count_values(sums, static_cast<std::uint32_t>(n.count - first));
            std::int64_t s1 = static_cast<std::int64_t>(sums.s1 % kModulus);
            std::uint64_t s2 = sums.s2;
            for (__m512i values = v;; values = convert<s>(here, n, first, k)) {
                alignas(64) std::uint32_t lane[16];
                _mm512_store_si512(lane, values);
                for (int i = 0; i < per_register && first + i < n.count; ++i) {
                    // (numbers of up to 4 digits are below kModulus)
                    s1 = step_reduced_any<s == slots::four>(s1, lane[s == slots::four ? i : 2 * i]);
                    s2 += static_cast<std::uint64_t>(s1);
                }
                first += per_register;
                if (first >= n.count) break;
            }
            sums.s1 = static_cast<std::uint64_t>(s1);
            sums.s2 = s2;
            return;
        }
        accumulate<s>(acc, v, acc.count + static_cast<std::uint32_t>(first));
    }
    acc.count += static_cast<std::uint32_t>(n.count);
}

// One window, classified: bit i of each mask for byte i.
struct window {
    __m512i digit_values; // byte - '0' for digits, 0 for the rest
    std::uint64_t digits;
    std::uint64_t others; // neither digit, white space nor sign
    std::uint64_t signs;
    std::uint64_t minus;
    std::uint64_t low; // bytes up to ' ': white space, or a byte that stops the reading
};

// What each byte below 64 is, by its value: bit 0 a digit, bit 1 white
// space, bit 2 a sign, bit 3 a '-'. Every byte from 64 up is none of these.
inline __m512i byte_classes() {
    return _mm512_set_epi64(0x0000000000000101, 0x0101010101010101, 0x00000c0004000000,
                            0x0000000000000002, 0, 0, 0x0000020202020200, 0);
}

inline window look(const unsigned char* p, const loop_constants& k) {
    const __m512i v = _mm512_loadu_si512(p);
    const __m512i c =
        _mm512_maskz_permutexvar_epi8(_mm512_cmplt_epu8_mask(v, k.below_64), v, byte_classes());
    const std::uint64_t digits = _mm512_test_epi8_mask(c, k.digit_bit);
    window w{_mm512_maskz_sub_epi8(digits, v, k.zero_char),
             digits,
             0,
             0,
             0,
             _mm512_cmple_epu8_mask(v, k.space)};
    // Most windows hold only digits and white space.
    if (_mm512_test_epi8_mask(c, k.plain_bits) != ~std::uint64_t{0}) {
        w.others = _mm512_testn_epi8_mask(c, bytes(7));
        w.signs = _mm512_test_epi8_mask(c, bytes(4));
        w.minus = _mm512_test_epi8_mask(c, bytes(8));
    }
    return w;
}

// The shapes whose runs of windows this kernel's own loop (run_windows)
// takes, by width (the row) and sign (the column): numbers of up to 10
// digits, and signed ones only in windows of 9 or 10 digits (signed 32-bit
// values), where a gather from the window's register spares a load at each
// number. The loops of windows (avx512_loops) take the others: their
// loops of one shape, their 64-byte loops, and their forms of s1 for small
// negative numbers (docs/design.md, rows X1 and X5, has the figures).
inline constexpr bool kOwnRuns[static_cast<int>(width::longer) + 1][2] = {
    {true, false},  // up_to_4
    {true, false},  // up_to_8
    {true, true},   // up_to_10
    {false, false}, // up_to_16
    {false, false}, // up_to_20
    {false, false}, // longer
};

// Inside a run of run_windows, a window of another shape goes to the loops
// of windows at once, and so does the second signed window in a row with a
// sign before a number of at most kShortSigned digits: a '-' before such a
// number gives a value from the wrap threshold up, which here sends the
// rest of a window one value at a time, where those loops keep s1 reduced
// or as a fraction.
//
// After a '-', the values from the wrap threshold up are those of 1 to
// 2^32 - kWrapThreshold = 65520, of at most 5 digits.
inline constexpr int kShortSigned = 5;
static_assert((std::uint64_t{1} << 32) - kWrapThreshold < 100000);

// Folds the numbers of list n by the slot class of their width w (at most
// 10 digits: kOwnRuns), from the window's digit values.
[[gnu::always_inline]] inline void fold_window(avx512::pending& acc, adler_sums& sums,
                                               __m512i digit_values, const number_list& n, width w,
                                               const loop_constants& k) {
    switch (w) {
    case width::up_to_4:
        return fold_list<slots::four>(acc, sums, digit_values, n, k);
    case width::up_to_8:
        return fold_list<slots::eight>(acc, sums, digit_values, n, k);
    default: // up_to_10
        return fold_list<slots::ten>(acc, sums, digit_values, n, k);
    }
}

// The list of the numbers that begin at `starts` and end at `ends` (the
// bits of one window), those after a '-' at `negative`.
inline number_list list_of(std::uint64_t starts, std::uint64_t ends, std::uint64_t negative,
                           const loop_constants& k) {
    return {_mm512_mask_compress_epi8(_mm512_set1_epi8(-1), ends, k.positions),
            static_cast<int>(_mm_popcnt_u64(ends)),
            negative == 0 ? 0 : static_cast<std::uint32_t>(_pext_u64(negative, starts))};
}

// Converts the windows from p (after a cut) for as long as each holds,
// before its cut, only digits, white space and signs, and a digit after
// each sign, is of a shape of kOwnRuns, and is not the second signed
// window in a row with a short signed number (at those two, `theirs`, and
// the window at p has 64 bytes: it was looked at). Returns where the first
// other window begins, or less than a window before the end. Out of line,
// with its own copy of the held-back sums, so that they and the loop's
// constants stay in registers.
[[gnu::noinline]] const unsigned char* run_windows(avx512::pending& into, adler_sums& sums,
                                                   const unsigned char* p, const unsigned char* end,
                                                   bool& theirs) {
    const loop_constants k = make_constants();
    avx512::pending acc = into;
    // Where the last window of the loops' shapes ends: the next one
    // there is the second in a row (no state is kept for the others).
    const unsigned char* theirs_end = nullptr;
    for (;;) {
        if (end - p < kWindow) break;
        const window cur = look(p, k);
        // The cut: after the last white space (a byte below it that stops
        // the reading is found below, among the others) or before the last
        // sign, which begins the next window. The next window waits on it,
        // the price of never carrying a number.
        const std::uint64_t cut_after = cur.low | cur.signs >> 1;
        if (cut_after == 0) break; // a long number or a stray byte
        const unsigned take = kWindow - static_cast<unsigned>(_lzcnt_u64(cut_after));
        const std::uint64_t d = _bzhi_u64(cur.digits, take);
        const std::uint64_t ends = d & ~(d >> 1);
        const std::uint64_t starts = d & ~(d << 1);
        std::uint64_t negative_starts = 0;
        bool signed_window = false;
        if (_bzhi_u64(cur.others | cur.signs, take) != 0) [[unlikely]] {
            // Each sign before the cut must have a digit right after it.
            const std::uint64_t bad = cur.others | (cur.signs & ~(d >> 1));
            if (_bzhi_u64(bad, take) != 0) break;
            signed_window = true;
            negative_starts = starts & cur.minus << 1;
            // A sign before a number of at most kShortSigned digits (r6:
            // kShortSigned + 1 in a row), a shape of the loops of windows.
            static_assert(kShortSigned == 5);
            if ((starts & ~runs_of(d).r6 & cur.signs << 1) != 0) [[unlikely]] {
                theirs = p == theirs_end; // (one among others is folded here)
                if (theirs) break;
                theirs_end = p + take;
            }
        }
        const width w = longest_run(d);
        if (!kOwnRuns[static_cast<int>(w)][signed_window]) {
            theirs = true;
            break;
        }
        if (ends != 0)
            fold_window(acc, sums, cur.digit_values, list_of(starts, ends, negative_starts, k), w,
                        k);
        p += take;
    }
    into = acc;
    return p;
}

const unsigned char* avx512::fold_steady(pending& acc, adler_sums& sums, const unsigned char* p,
                                         const unsigned char* end, width w, bool any_sign,
                                         window_masks& next, bool& known) {
    known = false;
    if (kOwnRuns[static_cast<int>(w)][any_sign]) {
        bool theirs = false;
        p = run_windows(acc, sums, p, end, theirs);
        if (!theirs) return p;
        // The shape of the window run_windows stopped at (64 bytes are
        // there), for the loops' routing (the driver's is that of the
        // windows before p). A window with a stray byte after run_windows'
        // cut has no cut of the driver's, and goes as unsigned numbers of
        // up to 4 digits, whose loop returns at once: any shape gives exact
        // sums, as each loop tests each window itself.
        const window_masks m = classify(p);
        const std::uint64_t in = before_cut(m);
        w = longest_run(m.digits & in);
        any_sign = (m.signs & in) != 0;
    }
    flush(acc, sums);
    avx512_loops::pending none;
    return avx512_loops::fold_steady(none, sums, p, end, w, any_sign, next, known);
}

} // namespace

const unsigned char* scan_avx512(scan_state& st, const unsigned char* p, const unsigned char* end) {
    return scan_windows<avx512>(st, p, end);
}

} // namespace adlersum
