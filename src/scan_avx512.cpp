// The AVX-512 kernel (BW, VBMI and VBMI2): one register holds a window.
//
// Windows of 64 bytes follow each other at fixed steps, so that reading the
// next one never waits on the work of the last. The numbers that end in a
// window are converted side by side: where they start and end is compressed
// into two lists, each number's digits are gathered from this window and the
// one before (for a number that began there) into a slot of fixed width,
// right-aligned and zero-filled, and multiply-adds turn slots into values.
// A sign is taken in the window when a digit follows it; a '-' negates the
// number's value modulo 2^32, as the conversion does.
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

struct avx512 {
    // For skipping long runs of digits; the window loop has its own.
    static window_masks classify(const unsigned char* p) {
        const __m512i v = _mm512_loadu_si512(p);
        const std::uint64_t minus = _mm512_cmpeq_epi8_mask(v, bytes('-'));
        return {_mm512_cmplt_epu8_mask(_mm512_sub_epi8(v, bytes('0')), bytes(10)),
                _mm512_cmpeq_epi8_mask(v, bytes(' ')) |
                    _mm512_cmplt_epu8_mask(_mm512_sub_epi8(v, bytes('\t')), bytes(5)),
                _mm512_cmpeq_epi8_mask(v, bytes('0')),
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
};

// The two lists of one window's numbers. Positions count from the start of
// the window before (0..63) through this one (64..127).
struct number_list {
    __m512i starts;
    __m512i ends;
    int count;
    std::uint32_t negative; // bit k: the k-th number follows a '-'
};

// Gathers numbers first, first + 1, ... into slots of 1 << shift bytes.
template <int shift>
inline __m512i gather(__m512i before, __m512i here, const number_list& n, int first) {
    const int slot = 1 << shift;
    const __m512i j = iota();
    // Byte j of the result is byte j % slot of number first + j / slot's slot.
    const __m512i which = _mm512_add_epi8(
        _mm512_and_si512(_mm512_srli_epi16(j, shift), bytes(63 >> shift)), bytes(first));
    const __m512i in_slot = _mm512_and_si512(j, bytes(slot - 1));
    const __m512i e = _mm512_permutexvar_epi8(which, n.ends);
    const __m512i s = _mm512_permutexvar_epi8(which, n.starts);
    // Slot byte k reads the byte slot - 1 - k before the number's last digit,
    // which is one of its digits when it is not before its first.
    const __m512i pos = _mm512_add_epi8(_mm512_sub_epi8(e, bytes(slot - 1)), in_slot);
    const __mmask64 mine = _mm512_cmpge_epu8_mask(pos, s);
    return _mm512_maskz_permutex2var_epi8(mine, before, pos, here);
}

// Adjacent digits, then adjacent pairs: 32-bit lanes of 4-digit groups.
inline __m512i groups_of_4(__m512i slots) {
    const __m512i pairs = _mm512_maddubs_epi16(slots, _mm512_set1_epi16(0x010a));
    return _mm512_madd_epi16(pairs, _mm512_set1_epi32(0x00010064));
}

// Adjacent 4-digit groups: [A, B, A, B] in each 128 bits, for A the first
// two groups and B the last two.
inline __m512i groups_of_8(__m512i g4) {
    return _mm512_madd_epi16(_mm512_packus_epi32(g4, g4), _mm512_set1_epi32(0x00012710));
}

// Adds values whose 32-bit lanes in use hold numbers and the rest zeros;
// index holds each number's place in the run.
inline void accumulate(avx512::pending& acc, __m512i values, __m512i index) {
    const __m512i odd_v = _mm512_srli_epi64(values, 32);
    const __m512i odd_i = _mm512_srli_epi64(index, 32);
    const __m512i even_v = _mm512_and_si512(values, _mm512_set1_epi64(0xffffffff));
    acc.sa = _mm512_add_epi64(acc.sa, _mm512_add_epi64(even_v, odd_v));
    acc.si = _mm512_add_epi64(
        acc.si, _mm512_add_epi64(_mm512_mul_epu32(values, index), _mm512_mul_epu32(odd_v, odd_i)));
}

// The same when only the low 32 bits of each 64-bit lane are in use.
inline void accumulate_sparse(avx512::pending& acc, __m512i values, __m512i index) {
    acc.sa = _mm512_add_epi64(acc.sa, values);
    acc.si = _mm512_add_epi64(acc.si, _mm512_mul_epu32(values, index));
}

// Lane L's number, counted from the register's first: L for 4-byte slots;
// for 8-byte slots, [A, B, A, B] holds 2q, 2q + 1 in the q-th 128 bits; for
// 16-byte slots, lanes 0 and 2 of the q-th 128 bits hold q and 4 + q.
inline __m512i lane_places(int shift) {
    const __m512i l = _mm512_set_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    const __m512i q = _mm512_srli_epi32(l, 2);
    if (shift == 2) return l;
    const __m512i within = _mm512_and_si512(l, _mm512_set1_epi32(shift == 3 ? 1 : 2));
    if (shift == 3) return _mm512_add_epi32(_mm512_slli_epi32(q, 1), within);
    return _mm512_add_epi32(q, _mm512_slli_epi32(within, 1));
}

inline __m512i places(const avx512::pending& acc, int first, int shift) {
    return _mm512_add_epi32(_mm512_set1_epi32(static_cast<int>(acc.count) + first),
                            lane_places(shift));
}

// Slots are 1 << shift bytes. With 4- and 8-byte slots a register of values
// holds the numbers of one gather, 16 or 8; with 16-byte slots it holds two
// gathers' worth, 8. kLayout has the 32-bit lanes that hold numbers.
template <int shift> inline constexpr int kPerRegister = shift == 2 ? 16 : 8;
template <int shift>
inline constexpr std::uint32_t kLayout = shift == 2   ? 0xffff
                                         : shift == 3 ? 0x3333
                                                      : 0x5555;

// The lane of the k-th number of a register.
template <int shift> inline int lane_of(int k) {
    if constexpr (shift == 2)
        return k;
    else if constexpr (shift == 3)
        return k / 2 * 4 + k % 2;
    else
        return k < 4 ? 4 * k : 4 * (k - 4) + 2;
}

// Bit k of bits (the k-th number from first) to its lane in the layout.
template <int shift> inline __mmask16 to_lanes(std::uint32_t bits) {
    if constexpr (shift == 4)
        return static_cast<__mmask16>(_pdep_u32(bits & 0xf, 0x1111) |
                                      _pdep_u32(bits >> 4 & 0xf, 0x4444));
    else
        return static_cast<__mmask16>(
            _pdep_u32(bits & ((1u << kPerRegister<shift>)-1), kLayout<shift>));
}

// The values of numbers first, first + 1, ... in the lanes of kLayout,
// modulo 2^32 and negated after a '-'; the other lanes zero.
template <int shift>
inline __m512i convert(__m512i before, __m512i here, const number_list& n, int first) {
    const std::uint32_t in_use = static_cast<std::uint32_t>((std::uint64_t{1} << n.count) - 1);
    __m512i v;
    if constexpr (shift == 2) {
        v = groups_of_4(gather<2>(before, here, n, first));
    } else if constexpr (shift == 3) {
        v = groups_of_8(groups_of_4(gather<3>(before, here, n, first)));
    } else {
        // Two gathers of 4 numbers, their 4-digit groups packed side by side:
        // [high 8 digits, low 8 digits] of each, then high * 10^8 + low,
        // modulo 2^32, in lanes 0 and 2 of each 128 bits.
        const __m512i a = groups_of_4(gather<4>(before, here, n, first));
        const __m512i b = groups_of_4(gather<4>(before, here, n, first + 4));
        const __m512i hl =
            _mm512_madd_epi16(_mm512_packus_epi32(a, b), _mm512_set1_epi32(0x00012710));
        v = _mm512_add_epi32(_mm512_mullo_epi32(hl, _mm512_set1_epi32(100000000)),
                             _mm512_shuffle_epi32(hl, _MM_PERM_CDAB));
    }
    if (n.negative != 0)
        v = _mm512_mask_sub_epi32(v, to_lanes<shift>(n.negative >> first), _mm512_setzero_si512(),
                                  v);
    return _mm512_maskz_mov_epi32(to_lanes<shift>(in_use >> first), v);
}

template <int shift> inline void accumulate_values(avx512::pending& acc, __m512i v, int first) {
    if constexpr (shift == 4)
        accumulate_sparse(acc, v, places(acc, first, 4));
    else
        accumulate(acc, v, places(acc, first, shift));
}

template <int shift>
void fold_list(avx512::pending& acc, adler_sums& sums, __m512i before, __m512i here,
               const number_list& n) {
    constexpr int per_register = kPerRegister<shift>;
    if (acc.count + static_cast<std::uint32_t>(n.count) > avx512::kMaxPending)
        avx512::flush(acc, sums);

    // Each register of values in turn; the first apart from the loop, so
    // that its offset is known when it is converted.
    auto each_register = [&](auto&& take) {
        take(0);
        for (int first = per_register; first < n.count; first += per_register)
            take(first);
    };

    // Up to 8 digits and no sign: no value can reach the wrap threshold.
    if (shift < 4 && n.negative == 0) {
        each_register([&](int first) {
            accumulate_values<shift>(acc, convert<shift>(before, here, n, first), first);
        });
        acc.count += static_cast<std::uint32_t>(n.count);
        return;
    }

    // Otherwise the sums are formed aside, and dropped if a value may wrap.
    const __m512i wrap_from = _mm512_set1_epi32(static_cast<int>(kWrapThreshold));
    avx512::pending next = acc;
    __mmask16 wraps = 0;
    each_register([&](int first) {
        const __m512i v = convert<shift>(before, here, n, first);
        wraps |= _mm512_cmpge_epu32_mask(v, wrap_from);
        accumulate_values<shift>(next, v, first);
    });
    if (wraps == 0) [[likely]] {
        acc = next;
        acc.count += static_cast<std::uint32_t>(n.count);
        return;
    }
    // Such a value needs the true s1 before it: one at a time.
    avx512::flush(acc, sums);
    alignas(64) std::uint32_t lane[16];
    for (int first = 0; first < n.count; first += per_register) {
        _mm512_store_si512(lane, convert<shift>(before, here, n, first));
        for (int k = 0; k < per_register && first + k < n.count; ++k)
            fold(sums, lane[lane_of<shift>(k)]);
    }
}

// Where the byte loop has to take over: from `from`, through `to`.
struct handover {
    const unsigned char* from;
    const unsigned char* to;
};

// One window, classified: bit i of each mask for byte i.
struct window {
    __m512i digit_values; // byte - '0'
    std::uint64_t digits;
    std::uint64_t others; // neither digit, white space nor sign
    std::uint64_t signs;
    std::uint64_t minus;
};

// What each byte below 64 is, by its value: bit 0 a digit, bit 1 white
// space, bit 2 a sign, bit 3 a '-'. Every byte from 64 up is none of these.
inline __m512i byte_classes() {
    return _mm512_set_epi64(0x0000000000000101, 0x0101010101010101, 0x00000c0004000000,
                            0x0000000000000002, 0, 0, 0x0000020202020200, 0);
}

inline window look(const unsigned char* p) {
    const __m512i v = _mm512_loadu_si512(p);
    const __m512i c =
        _mm512_maskz_permutexvar_epi8(_mm512_cmplt_epu8_mask(v, bytes(64)), v, byte_classes());
    return {_mm512_sub_epi8(v, bytes('0')), _mm512_test_epi8_mask(c, bytes(1)),
            _mm512_testn_epi8_mask(c, bytes(7)), _mm512_test_epi8_mask(c, bytes(4)),
            _mm512_test_epi8_mask(c, bytes(8))};
}

// Converts windows from p, which follows white space or starts the scan,
// while a full window after the current one is there to look ahead into.
handover run_windows(avx512::pending& acc, adler_sums& sums, const unsigned char* p,
                     const unsigned char* end) {
    const __m512i positions = _mm512_add_epi8(iota(), bytes(64));
    __m512i before = _mm512_setzero_si512();
    // A number still open at the end of the window before: where it began
    // (its sign included), whether after a '-', and its first digit.
    const unsigned char* open = nullptr;
    bool open_negative = false;
    int open_digit = 0;
    std::uint64_t minus_before = 0, signs_before = 0; // of the window before
    window cur = look(p);
    for (;; p += kWindow) {
        // The byte loop takes over from the number still open, or from a
        // sign that ended the window before.
        const unsigned char* from = open ? open : p - (signs_before >> 63);
        if (end - p < 2 * kWindow) return {from, from};
        const window next = look(p + kWindow);
        const std::uint64_t d = cur.digits;
        // Each sign must have a digit right after it.
        const std::uint64_t bad_sign = cur.signs & ~(d >> 1 | next.digits << 63);
        if (cur.others != 0 || bad_sign != 0 || d == ~std::uint64_t{0})
            return {from, p + kWindow}; // a stray byte, a sign alone, all digits

        const std::uint64_t ends = d & ~(d >> 1 | next.digits << 63);
        const std::uint64_t starts = d & ~(d << 1 | (open ? 1 : 0));
        const std::uint64_t negative_starts = starts & (cur.minus << 1 | minus_before >> 63);
        if (ends != 0) {
            number_list n;
            n.count = __builtin_popcountll(ends);
            const std::uint64_t listed_starts = starts | (open ? 1 : 0);
            n.ends = _mm512_maskz_compress_epi8(ends, positions);
            n.starts = _mm512_maskz_compress_epi8(listed_starts, positions);
            n.negative = static_cast<std::uint32_t>(_pext_u64(negative_starts, listed_starts));
            // Without a branch: the open number's start replaces the list's first.
            n.starts = _mm512_mask_mov_epi8(n.starts, open ? 1 : 0, bytes(open_digit));
            n.negative |= static_cast<std::uint32_t>(open && open_negative);
            const __mmask64 listed = (std::uint64_t{1} << n.count) - 1;
            const __m512i span = _mm512_sub_epi8(n.ends, n.starts); // digits - 1
            if (_mm512_mask_cmpge_epu8_mask(listed, span, bytes(8)) != 0) {
                if (_mm512_mask_cmpge_epu8_mask(listed, span, bytes(16)) != 0)
                    return {from, p + kWindow}; // more than 16 digits
                fold_list<4>(acc, sums, before, cur.digit_values, n);
            } else if (_mm512_mask_cmpge_epu8_mask(listed, span, bytes(4)) != 0) {
                fold_list<3>(acc, sums, before, cur.digit_values, n);
            } else {
                fold_list<2>(acc, sums, before, cur.digit_values, n);
            }
        }
        open = nullptr;
        if (d >> 63 & next.digits & 1) {
            open_digit = 63 - __builtin_clzll(starts);
            open_negative = negative_starts >> open_digit & 1;
            const bool signed_ =
                open_digit > 0 ? cur.signs >> (open_digit - 1) & 1 : signs_before >> 63;
            open = p + open_digit - signed_;
        }
        minus_before = cur.minus;
        signs_before = cur.signs;
        before = cur.digit_values;
        cur = next;
    }
}

} // namespace

bool scan_avx512(scan_state& st, const unsigned char* p, const unsigned char* end) {
    avx512::pending acc{};
    for (;;) {
        if (st.tok.at != phase::between && finish_number<avx512>(st, p, end)) return true;
        if (end - p < 2 * kWindow) return scan_scalar(st, p, end);
        const handover h = run_windows(acc, st.sums, p, end);
        avx512::flush(acc, st.sums);
        if (h.to == h.from) // too near the end for another window
            return scan_scalar(st, h.from, end);
        if (scan_scalar(st, h.from, h.to)) return true;
        p = h.to;
    }
}

} // namespace adlersum
