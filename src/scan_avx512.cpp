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

    static void fold_numbers(adler_sums& sums, const unsigned char* p, std::uint64_t starts,
                             std::uint64_t ends, width w) {
        const __m512i j = iota();
        const __m512i digits = _mm512_sub_epi8(_mm512_loadu_si512(p), _mm512_set1_epi8('0'));
        const __m512i start_list = _mm512_maskz_compress_epi8(starts, j);
        const __m512i end_list = _mm512_maskz_compress_epi8(ends, j);
        const int count = __builtin_popcountll(ends);

        // At most 32 numbers fit in a window; the slots past count hold junk.
        alignas(64) std::uint32_t values[32 + 16];
        if (w == width::up_to_4) {
            for (int first = 0; first < count; first += 16)
                _mm512_store_si512(values + first,
                                   groups_of_4(gather(digits, start_list, end_list, first, 2)));
        } else if (w == width::up_to_8) {
            for (int first = 0; first < count; first += 8) {
                const __m512i v = groups_of_8(groups_of_4(gather(digits, start_list, end_list, first, 3)));
                _mm256_store_si256(reinterpret_cast<__m256i*>(values + first),
                                   _mm512_castsi512_si256(_mm512_maskz_compress_epi32(0x3333, v)));
            }
        } else {
            for (int first = 0; first < count; first += 4) {
                // [high 8 digits, low 8 digits, ...]; high * 10^8 + low, modulo 2^32.
                const __m512i hl = groups_of_8(groups_of_4(gather(digits, start_list, end_list, first, 4)));
                const __m512i lh = _mm512_shuffle_epi32(hl, _MM_PERM_CDAB);
                const __m512i v = _mm512_add_epi32(_mm512_mullo_epi32(hl, _mm512_set1_epi32(100000000)), lh);
                _mm_store_si128(reinterpret_cast<__m128i*>(values + first),
                                _mm512_castsi512_si128(_mm512_maskz_compress_epi32(0x1111, v)));
            }
        }
        for (int i = 0; i < count; ++i)
            fold(sums, values[i]);
    }
};

} // namespace

bool scan_avx512(scan_state& st, const unsigned char* p, const unsigned char* end) {
    return scan_windows<avx512>(st, p, end);
}

} // namespace adlersum
