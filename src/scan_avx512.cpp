// The AVX-512 kernel (BW, VBMI and VBMI2): one register holds a window.
//
// Each window of 64 bytes is cut after its last white space or before its
// last sign (either ends the number before it), and the next one starts
// there, so that no number runs from one window into the next.
// The numbers before the cut are converted side by side: where they end is
// compressed into a list, each number's digits are gathered into a slot of
// fixed width, right-aligned and zero-filled (what lies between the end of
// the number before and its first digit is not a digit, and reads as zero),
// and multiply-adds turn slots into values. A sign is taken in the window
// when a digit follows it; a '-' negates the number's value modulo 2^32, as
// the conversion does. Numbers of 17 to 20 digits take a third gather for
// the digits above the last 16, and saturate exactly past 2^64 - 1; one
// that fills a window is folded whole (fold_filling_number), or with those
// after it where such numbers keep coming (fold_long_run), and a window with
// a number of more than 20 digits one number at a time (fold_any_length).
//
// The windows' driver (scan_window.hpp) walks the span: it hands this
// kernel each window alone (fold_numbers) and, from the second of one
// shape, a run of them (fold_steady), which goes on in this kernel's loop
// (run_windows), or, for the shapes the AVX2 kernel's loops take better
// (see kShortSigned), in those (fold_steady_avx2). A window neither takes
// (a byte that ends the reading, a sign without a digit after it) goes to
// the driver's word loop.
#include <immintrin.h>

#include "scan_window.hpp"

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
    __m512i below_64, space, zero_char, digit_bit, plain_bits, back_8, back_16;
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
        opaque(bytes(64)),  opaque(bytes(' ')),
        opaque(bytes('0')), opaque(bytes(1)),
        opaque(bytes(3)),   opaque(bytes(8)),
        opaque(bytes(16)),  opaque(_mm512_set1_epi32(static_cast<int>(kWrapThreshold))),
        opaque(iota()),
    };
}

struct avx512 {
    // The driver's classification; the loop of windows has its own (look).
    static window_masks classify(const unsigned char* p) {
        const __m512i v = _mm512_loadu_si512(p);
        const std::uint64_t minus = _mm512_cmpeq_epi8_mask(v, bytes('-'));
        return {_mm512_cmplt_epu8_mask(_mm512_sub_epi8(v, bytes('0')), bytes(10)),
                _mm512_cmpeq_epi8_mask(v, bytes(' ')) |
                    _mm512_cmplt_epu8_mask(_mm512_sub_epi8(v, bytes('\t')), bytes(5)),
                minus | _mm512_cmpeq_epi8_mask(v, bytes('+')), minus};
    }

    // The numbers of a run of windows, held as lane-wise sums: sa = sum of
    // v, si = sum of i * v, for the i-th number (from 0) since the last flush.
    // That is all s1 and s2 need, as long as no value can wrap.
    struct pending {
        __m512i sa;
        __m512i si;
        std::uint32_t count;
    };

    // Flushed well before si could pass 2^64: with n numbers, sum of i * v
    // < n^2 / 2 * 2^32 = 2^61 for n = 2^15.
    static constexpr std::uint32_t kMaxPending = 1u << 15;
    static_assert([] {
        __extension__ using u128 = unsigned __int128;
        return u128{kMaxPending} * kMaxPending / 2 * UINT32_MAX <= UINT64_MAX;
    }());

    static void flush(pending& acc, adler_sums& sums) {
        if (acc.count == 0) return;
        // For v_0..v_{n-1} after sums s1, s2:
        // s2 += n * s1 + n * sum(v) - sum(i * v), s1 += sum(v).
        reduce(sums);
        const std::uint64_t n = acc.count % kModulus;
        const std::uint64_t a =
            static_cast<std::uint64_t>(_mm512_reduce_add_epi64(acc.sa)) % kModulus;
        const std::uint64_t iv =
            static_cast<std::uint64_t>(_mm512_reduce_add_epi64(acc.si)) % kModulus;
        const std::uint64_t s1 = sums.s1 + a;
        sums.s2 = ((sums.s2 + n * s1) % kModulus + kModulus - iv) % kModulus;
        sums.s1 = s1 % kModulus;
        acc = pending{};
    }

    // Text where numbers of more than 20 digits keep coming goes to
    // fold_long_run.
    static constexpr bool kLongRuns = true;

    // Converts a window's numbers (p the window, its numbers' starts and
    // ends, those after a '-', and their width, at most up_to_20) into acc.
    static void fold_numbers(pending& acc, adler_sums& sums, const unsigned char* p,
                             std::uint64_t starts, std::uint64_t ends, std::uint64_t negative,
                             width w);

    // Folds the windows from p in this kernel's loop (run_windows), or a
    // run of the shapes the AVX2 kernel's loops take better in those
    // (fold_steady_avx2), and returns where it stopped. The held-back sums
    // acc come first, and go on past it.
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

// The same for the 8 bytes before each 8-byte slot, and for the 8 before those.
inline __m512i gather_8_before(const slot_positions& at, __m512i here, const loop_constants& k) {
    return gather({_mm512_sub_epi8(at.pos, k.back_8), at.after}, here);
}

inline __m512i gather_16_before(const slot_positions& at, __m512i here, const loop_constants& k) {
    return gather({_mm512_sub_epi8(at.pos, k.back_16), at.after}, here);
}

// Adjacent digits, then adjacent pairs: 32-bit lanes of 4-digit groups.
inline __m512i groups_of_4(__m512i digits) {
    const __m512i pairs = _mm512_maddubs_epi16(digits, _mm512_set1_epi16(kPairFactors));
    return _mm512_madd_epi16(pairs, _mm512_set1_epi32(kFourFactors));
}

// How a window's numbers are gathered, by the longest of them.
enum class slots {
    four,    // 4-byte slots
    eight,   // 8-byte slots
    ten,     // 8-byte slots, and the 2 digits before them from a second gather
    sixteen, // 8-byte slots, and the 8 digits before them from a second gather
    twenty,  // as sixteen, and the 4 digits before those from a third gather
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
    } else if constexpr (s == slots::sixteen) {
        // The 8 digits before those, in a second gather from the same
        // places; both halves' groups side by side as 16-bit words give
        // [low 8 digits, high 8 digits] of two numbers in each 128 bits,
        // each number then high * 10^8 + low, exact in 64 bits.
        const __m512i high = groups_of_4(gather_8_before(at, here, k));
        const __m512i halves =
            _mm512_madd_epi16(_mm512_packus_epi32(low, high), _mm512_set1_epi32(kEightFactors));
        const __m512i paired =
            _mm512_shuffle_epi32(halves, static_cast<_MM_PERM_ENUM>(_MM_SHUFFLE(1, 3, 0, 2)));
        v = _mm512_add_epi64(
            _mm512_mul_epu32(paired, _mm512_set1_epi64(static_cast<long long>(kTen8))),
            _mm512_srli_epi64(paired, 32));
    }
    return v;
}

// 10^16 modulo 2^32, the weight of the digits above the last 16 in a value
// modulo 2^32.
inline constexpr long long kTen16Low = static_cast<std::uint32_t>(kTen16);
// With kHighAtLimit (1844) above the last 16 digits, the value passes
// 2^64 - 1 when those are more than 2^64 - 1 - 1844 * 10^16.
inline constexpr std::uint64_t kLowAtLimit = UINT64_MAX - kHighAtLimit * kTen16;

// The values of numbers first, first + 1, ... of up to 20 digits, modulo
// 2^32, in the sparse layout (the high halves not yet cleared), and in
// `saturated` the lanes whose value passes 2^64 - 1.
inline __m512i convert_twenty(__m512i here, const number_list& n, int first,
                              const loop_constants& k, __mmask8& saturated) {
    const __m512i low = convert_slots<slots::sixteen>(here, n, first, k); // the last 16 digits
    // The 8 bytes before those: the 4 digits that may be there in the
    // second 4-digit group, the first always zero.
    const __m512i high =
        _mm512_srli_epi64(groups_of_4(gather_16_before(positions_of<3>(n, first), here, k)), 32);
    const __m512i limit = _mm512_set1_epi64(kHighAtLimit);
    saturated =
        _mm512_cmpgt_epu64_mask(high, limit) |
        _mm512_mask_cmpgt_epu64_mask(_mm512_cmpeq_epi64_mask(high, limit), low,
                                     _mm512_set1_epi64(static_cast<long long>(kLowAtLimit)));
    return _mm512_add_epi64(low, _mm512_mul_epu32(high, _mm512_set1_epi64(kTen16Low)));
}

// The values of numbers first, first + 1, ... modulo 2^32, negated after a
// '-'; lanes past the list's count are zero. A value past 2^64 - 1 is
// stored as 2^32 - 1, after a '-' too.
template <slots s>
inline __m512i convert(__m512i here, const number_list& n, int first, const loop_constants& k) {
    __m512i v;
    __mmask8 saturated = 0;
    if constexpr (s == slots::twenty)
        v = convert_twenty(here, n, first, k, saturated);
    else
        v = convert_slots<s>(here, n, first, k);
    if constexpr (s != slots::four && s != slots::eight)
        v = _mm512_and_si512(v, _mm512_set1_epi64(0xffffffff));
    const std::uint32_t negative = n.negative >> first;
    if (negative != 0) {
        const __mmask16 lanes = s == slots::four
                                    ? static_cast<__mmask16>(negative)
                                    : static_cast<__mmask16>(_pdep_u32(negative, 0x5555));
        v = _mm512_mask_sub_epi32(v, lanes, _mm512_setzero_si512(), v);
    }
    if constexpr (s == slots::twenty)
        v = _mm512_mask_mov_epi64(v, saturated, _mm512_set1_epi64(0xffffffff));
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
    if (acc.count + static_cast<std::uint32_t>(n.count) > avx512::kMaxPending)
        avx512::flush(acc, sums);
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

// Whether runs of windows of the shapes the AVX2 kernel's loops take
// better than these windows go to those loops (fold_steady_avx2): only
// where that kernel is built.
#if ADLERSUM_HAVE_AVX2
inline constexpr bool kHandsOver = true;
#else
inline constexpr bool kHandsOver = false;
#endif

// The windows of those shapes: numbers of more than 16 digits without
// signs (its loop of 17 to 20 digits, which also takes columns padded past
// 20 digits), signed ones in windows that also hold a number of at most
// kShortSigned digits (its 64-byte loop that keeps s1 reduced, for text of
// values of every length with signs, where a short number after a '-' may
// wrap s1; signed 64-bit lines, whose values have at most 5 digits with
// odds of about 10^5 / 2^63, these windows take), and a sign before a
// number of at most kShortSigned digits (its loops of short signed
// numbers, and those that keep s1 reduced: a '-' before such a number
// gives a value from the wrap threshold up, which here sends the rest of a
// window one value at a time).
//
// After a '-', the values from the wrap threshold up are those of 1 to
// 2^32 - kWrapThreshold = 65520, of at most 5 digits.
inline constexpr int kShortSigned = 5;
static_assert((std::uint64_t{1} << 32) - kWrapThreshold < 100000);

// Folds the numbers of list n by the slot class of their width w (at most
// 20 digits), from the window's digit values.
[[gnu::always_inline]] inline void fold_window(avx512::pending& acc, adler_sums& sums,
                                               __m512i digit_values, const number_list& n, width w,
                                               const loop_constants& k) {
    switch (w) {
    case width::up_to_4:
        return fold_list<slots::four>(acc, sums, digit_values, n, k);
    case width::up_to_8:
        return fold_list<slots::eight>(acc, sums, digit_values, n, k);
    case width::up_to_10:
        return fold_list<slots::ten>(acc, sums, digit_values, n, k);
    case width::up_to_16:
        return fold_list<slots::sixteen>(acc, sums, digit_values, n, k);
    case width::up_to_20:
    case width::longer: // (never: fold_any_length takes those)
        return fold_list<slots::twenty>(acc, sums, digit_values, n, k);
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

// Out of line: few windows come this way, and its copies of every slot
// class, inlined in the driver, would crowd the loops.
[[gnu::noinline]] void avx512::fold_numbers(pending& acc, adler_sums& sums, const unsigned char* p,
                                            std::uint64_t starts, std::uint64_t ends,
                                            std::uint64_t negative, width w) {
    const loop_constants k = make_constants();
    // The digits run from each start to its end (none ends at the
    // window's last byte, which the cut leaves after it).
    const std::uint64_t digits = (ends << 1) - starts;
    const __m512i digit_values = _mm512_maskz_sub_epi8(digits, _mm512_loadu_si512(p), k.zero_char);
    fold_window(acc, sums, digit_values, list_of(starts, ends, negative, k), w, k);
}

// Converts the windows from p (after a cut) for as long as each holds,
// before its cut, only digits, white space and signs, numbers of at most
// 20 digits, and a digit after each sign, and is not the second signed
// window in a row of the AVX2 kernel's shapes (kHandsOver: then
// `theirs`). Returns where the first other window begins, or less than a
// window before the end. Out of line, with its own copy of the held-back
// sums, so that they and the loop's constants stay in registers.
[[gnu::noinline]] const unsigned char* run_windows(avx512::pending& into, adler_sums& sums,
                                                   const unsigned char* p, const unsigned char* end,
                                                   bool& theirs) {
    const loop_constants k = make_constants();
    avx512::pending acc = into;
    // Where the last window of the AVX2 kernel's shapes ends: the next one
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
        const digit_runs r = runs_of(d);
        std::uint64_t negative_starts = 0;
        if (_bzhi_u64(cur.others | cur.signs, take) != 0) [[unlikely]] {
            // Each sign before the cut must have a digit right after it.
            const std::uint64_t bad = cur.others | (cur.signs & ~(d >> 1));
            if (_bzhi_u64(bad, take) != 0) break;
            negative_starts = starts & cur.minus << 1;
            // Of the AVX2 kernel's shapes: a sign before a number of at
            // most kShortSigned digits, or a run of 17 digits and a number
            // of at most kShortSigned digits (r6: kShortSigned + 1 digits).
            // (Unsigned ones go there from fold_steady only.)
            static_assert(kShortSigned == 5);
            const std::uint64_t others_first = (r.r16 & d >> 16) != 0 ? ~std::uint64_t{0} : 0;
            if (kHandsOver && (starts & ~r.r6 & (others_first | cur.signs << 1)) != 0)
                [[unlikely]] {
                theirs = p == theirs_end; // (one among others is folded here)
                if (theirs) break;
                theirs_end = p + take;
            }
        }
        const width w = longest_run(d);
        if (ends != 0) {
            if (w == width::longer) break;
            fold_window(acc, sums, cur.digit_values, list_of(starts, ends, negative_starts, k), w,
                        k);
        }
        p += take;
    }
    into = acc;
    return p;
}

const unsigned char* avx512::fold_steady(pending& acc, adler_sums& sums, const unsigned char* p,
                                         const unsigned char* end, width w, bool any_sign,
                                         [[maybe_unused]] window_masks& next, bool& known) {
    known = false;
    // The shape of the window at q, when it is one this kernel takes.
    auto shape_at = [end](const unsigned char* q, width& wq, bool& signs) {
        const window_masks m = end - q >= kWindow ? classify(q) : window_masks{};
        const std::uint64_t in = before_cut(m);
        wq = longest_run(m.digits & in);
        signs = (m.signs & in) != 0;
        return in != 0 && (m.signs & in & ~(m.digits >> 1)) == 0;
    };
    // After the driver's windows with a run of 17 digits and no sign (two
    // of up to 20 digits, or one longer), the next such one goes to the
    // AVX2 kernel's loop of them. (Inside a run of this kernel's loop, such
    // windows come among signed 64-bit values, which these windows take,
    // and that loop would end at the next signed window.) w and any_sign
    // are the shape of the windows before p until run_windows is called.
    width w_at = w;
    bool signs_at = any_sign;
    bool theirs = kHandsOver && !any_sign && w >= width::up_to_20 && shape_at(p, w_at, signs_at) &&
                  !signs_at && w_at >= width::up_to_20;
    if (!theirs) p = run_windows(acc, sums, p, end, theirs);
    if constexpr (kHandsOver) {
        if (theirs) {
            flush(acc, sums);
            shape_at(p, w, any_sign);
            return fold_steady_avx2(sums, p, end, w, any_sign, next, known);
        }
    }
    return p;
}

} // namespace

const unsigned char* scan_avx512(scan_state& st, const unsigned char* p, const unsigned char* end) {
    return scan_windows<avx512>(st, p, end);
}

} // namespace adlersum
