// The AVX-512 kernel (BW, VBMI and VBMI2): one register holds a window.
//
// The numbers of a window are converted side by side: the positions where
// they start and end are compressed into a list, every number's digits are
// gathered into a slot of fixed width, right-aligned and zero-filled, and
// multiply-adds turn the slots into values.
#include <immintrin.h>

#include "scan_window.hpp"

namespace adlersum {
namespace {

struct avx512 {
    static window_masks classify(const unsigned char* p) {
        const __m512i v = _mm512_loadu_si512(p);
        const __m512i d = _mm512_sub_epi8(v, _mm512_set1_epi8('0'));
        const __m512i c = _mm512_sub_epi8(v, _mm512_set1_epi8('\t'));
        return {_mm512_cmplt_epu8_mask(d, _mm512_set1_epi8(10)),
                _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(' ')) |
                    _mm512_cmplt_epu8_mask(c, _mm512_set1_epi8(5)),
                _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('0'))};
    }

    // Byte j of the result: j, 0 to 63.
    static __m512i iota() {
        return _mm512_set_epi64(0x3f3e3d3c3b3a3938, 0x3736353433323130, 0x2f2e2d2c2b2a2928,
                                0x2726252423222120, 0x1f1e1d1c1b1a1918, 0x1716151413121110,
                                0x0f0e0d0c0b0a0908, 0x0706050403020100);
    }

    // Gathers the digits of numbers first, first + 1, ... into slots of
    // 1 << shift bytes, right-aligned, zeros before the number's first digit.
    static __m512i gather(__m512i digits, __m512i starts, __m512i ends, int first, int shift) {
        const int slot = 1 << shift;
        const __m512i j = iota();
        // Byte j belongs to number first + j / slot, at j % slot within its slot.
        const __m512i number = _mm512_add_epi8(
            _mm512_and_si512(_mm512_srli_epi16(j, shift), _mm512_set1_epi8(static_cast<char>(63 >> shift))),
            _mm512_set1_epi8(static_cast<char>(first)));
        const __m512i in_slot = _mm512_and_si512(j, _mm512_set1_epi8(static_cast<char>(slot - 1)));
        const __m512i e = _mm512_permutexvar_epi8(number, ends);
        const __m512i s = _mm512_permutexvar_epi8(number, starts);
        // The byte the slot position reads: the number's end minus (slot - 1 - in_slot);
        // it belongs to the number when it is not before its start (may be negative).
        const __m512i pos = _mm512_add_epi8(_mm512_sub_epi8(e, _mm512_set1_epi8(static_cast<char>(slot - 1))), in_slot);
        const __mmask64 mine = _mm512_cmpge_epi8_mask(pos, s);
        return _mm512_maskz_permutexvar_epi8(mine, pos, digits);
    }

    // Adjacent digit pairs, then pairs of pairs: 32-bit lanes of 4-digit groups.
    static __m512i groups_of_4(__m512i slots) {
        const __m512i pairs = _mm512_maddubs_epi16(slots, _mm512_set1_epi16(0x010a));
        return _mm512_madd_epi16(pairs, _mm512_set1_epi32(0x00010064));
    }

    // Two 4-digit groups per 64 bits into one 8-digit value in the low half
    // of each 32-bit pair... arranged as [A, B, A, B] per 128-bit lane.
    static __m512i groups_of_8(__m512i g4) {
        const __m512i packed = _mm512_packus_epi32(g4, g4);
        return _mm512_madd_epi16(packed, _mm512_set1_epi32(0x00012710));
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
        if (acc.count == 0)
            return;
        // For v_0..v_{n-1} after sums s1, s2:
        // s2 += n * s1 + n * sum(v) - sum(i * v), s1 += sum(v).
        reduce(sums);
        const std::uint64_t n = acc.count % kModulus;
        const std::uint64_t a = static_cast<std::uint64_t>(_mm512_reduce_add_epi64(acc.sa)) % kModulus;
        const std::uint64_t iv = static_cast<std::uint64_t>(_mm512_reduce_add_epi64(acc.si)) % kModulus;
        const std::uint64_t s1 = sums.s1 + a;
        sums.s2 = ((sums.s2 + n * s1) % kModulus + kModulus - iv) % kModulus;
        sums.s1 = s1 % kModulus;
        acc = pending{};
    }

    // Adds values whose 32-bit lanes in `keep` are numbers and whose other
    // lanes are zero; index holds each number's place in the run.
    static void accumulate(pending& acc, __m512i values, __m512i index) {
        const __m512i low = _mm512_set1_epi64(0xffffffff);
        const __m512i odd_v = _mm512_srli_epi64(values, 32);
        const __m512i odd_i = _mm512_srli_epi64(index, 32);
        acc.sa = _mm512_add_epi64(acc.sa, _mm512_add_epi64(_mm512_and_si512(values, low), odd_v));
        acc.si = _mm512_add_epi64(acc.si, _mm512_add_epi64(_mm512_mul_epu32(values, index),
                                                           _mm512_mul_epu32(odd_v, odd_i)));
    }

    // 32-bit lane L: L, or for the layouts with gaps, the number it holds.
    static __m512i lane_numbers(int per_lane_shift) {
        const __m512i l = _mm512_set_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
        if (per_lane_shift == 0)
            return l;
        // [A, B, A, B] per 128 bits holds numbers 2L, 2L + 1; [V, -, -, -] holds L.
        const __m512i quad = _mm512_srli_epi32(l, 2);
        const __m512i within = _mm512_and_si512(l, _mm512_set1_epi32(1));
        return per_lane_shift == 1 ? _mm512_add_epi32(_mm512_slli_epi32(quad, 1), within) : quad;
    }

    static void fold_numbers(pending& acc, adler_sums& sums, const unsigned char* p,
                             std::uint64_t starts, std::uint64_t ends, width w) {
        const int count = __builtin_popcountll(ends);
        if (acc.count + count > kMaxPending)
            flush(acc, sums);
        const __m512i j = iota();
        const __m512i digits = _mm512_sub_epi8(_mm512_loadu_si512(p), _mm512_set1_epi8('0'));
        const __m512i start_list = _mm512_maskz_compress_epi8(starts, j);
        const __m512i end_list = _mm512_maskz_compress_epi8(ends, j);
        // At most 32 numbers fit in a window; numbers[k] has bit k for each
        // number still to come, as many bits as slots.
        const std::uint64_t numbers = (std::uint64_t{1} << count) - 1;
        const __m512i base = _mm512_set1_epi32(static_cast<int>(acc.count));

        if (w == width::up_to_4) {
            const __m512i lanes = lane_numbers(0);
            for (int first = 0; first < count; first += 16) {
                const __mmask16 keep = static_cast<__mmask16>(numbers >> first);
                const __m512i v = groups_of_4(gather(digits, start_list, end_list, first, 2));
                accumulate(acc, _mm512_maskz_mov_epi32(keep, v),
                           _mm512_add_epi32(_mm512_add_epi32(base, _mm512_set1_epi32(first)), lanes));
            }
        } else if (w == width::up_to_8) {
            const __m512i lanes = lane_numbers(1);
            for (int first = 0; first < count; first += 8) {
                const auto keep = static_cast<__mmask16>(_pdep_u32(static_cast<std::uint32_t>(numbers >> first) & 0xff, 0x3333));
                const __m512i v = groups_of_8(groups_of_4(gather(digits, start_list, end_list, first, 3)));
                accumulate(acc, _mm512_maskz_mov_epi32(keep, v),
                           _mm512_add_epi32(_mm512_add_epi32(base, _mm512_set1_epi32(first)), lanes));
            }
        } else {
            // [high 8 digits, low 8 digits, ...]; high * 10^8 + low, modulo 2^32.
            __m512i values[8];
            __mmask16 wraps = 0;
            for (int first = 0; first < count; first += 4) {
                const auto keep = static_cast<__mmask16>(_pdep_u32(static_cast<std::uint32_t>(numbers >> first) & 0xf, 0x1111));
                const __m512i hl = groups_of_8(groups_of_4(gather(digits, start_list, end_list, first, 4)));
                const __m512i lh = _mm512_shuffle_epi32(hl, _MM_PERM_CDAB);
                const __m512i v = _mm512_maskz_add_epi32(keep, _mm512_mullo_epi32(hl, _mm512_set1_epi32(100000000)), lh);
                wraps |= _mm512_cmpge_epu32_mask(v, _mm512_set1_epi32(static_cast<int>(kWrapThreshold)));
                values[first / 4] = v;
            }
            if (wraps != 0) [[unlikely]] {
                // Such a value needs the true s1 before it: one at a time.
                flush(acc, sums);
                alignas(64) std::uint32_t lane[16];
                for (int first = 0; first < count; first += 4) {
                    _mm512_store_si512(lane, values[first / 4]);
                    for (int k = 0; k < 4 && first + k < count; ++k)
                        fold(sums, lane[4 * k]);
                }
                return;
            }
            const __m512i lanes = lane_numbers(2);
            for (int first = 0; first < count; first += 4)
                accumulate(acc, values[first / 4],
                           _mm512_add_epi32(_mm512_add_epi32(base, _mm512_set1_epi32(first)), lanes));
        }
        acc.count += static_cast<std::uint32_t>(count);
    }
};

} // namespace

bool scan_avx512(scan_state& st, const unsigned char* p, const unsigned char* end) {
    return scan_windows<avx512>(st, p, end);
}

} // namespace adlersum
