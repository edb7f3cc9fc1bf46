// The fast portable kernel: the vector kernels' window design
// (scan_window.hpp) in plain C++ on 64-bit words (swar.hpp). A window is
// classified eight bytes at a time and the byte masks gathered into bit
// masks; its numbers are then taken one after another from the bit masks
// alone, each converted from the words that end at its last digit. No
// conversion waits for the one before, as one number at a time must
// (scan_words.cpp), where each number's end is looked for from where the
// one before ended: only the sums are carried. That pays where numbers are
// short and many share a window: numbers of up to 4 digits are converted
// two at a time, and runs of windows of short unsigned numbers take a loop
// of their own. Where numbers are long or signed, the loop over a window's
// numbers ends at a different count each time, which a branch predictor
// cannot follow, and one number at a time is faster: runs of such windows
// are taken that way, a stretch at a time (fold_stretch).
#include <algorithm>
#include <bit>

#include "scan_window.hpp"

namespace adlersum {
namespace {

// Bit k of the result is bit 7 of byte k of flags (a mask of bit 7s): the
// multiply moves the bit of byte k to bit 56 + k, and no two of its
// partial products fall on one bit, so nothing carries.
inline std::uint64_t byte_bits(std::uint64_t flags) {
    return (flags >> 7) * 0x0102040810204080 >> 56;
}

// The most numbers a window holds: one digit, one byte that ends it.
inline constexpr std::uint32_t kMostNumbers = kWindow / 2;

// How far one number at a time goes before the windows look at the shape
// of the text again.
inline constexpr std::ptrdiff_t kStretch = 4096;

// kShortDigits[b]: for the digit bits b of the 4 bytes that end at a
// number's last digit (bit 3 for the last), the bytes of the number in the
// top bytes of 32 bits: the run of bits from bit 3 down.
inline constexpr std::uint32_t kShortDigits[16] = {
    0,          0,          0,          0,          0,          0,          0,          0,
    0xff000000, 0xff000000, 0xff000000, 0xff000000, 0xffff0000, 0xffff0000, 0xffffff00, 0xffffffff};

// The digit values of the number of up to 4 digits whose last is byte
// `last` of the window at p, digits the window's digit bytes, in the top
// bytes of 32 bits, as swar_4 takes them. The window's digit bits are
// turned so that those of the 4 bytes end at bit 3; the bytes before the
// window come round from its end, where the bit of the last byte is white
// space, not a digit, or past the cut.
inline std::uint64_t short_number(const unsigned char* p, std::uint64_t digits, int last) {
    const std::uint64_t bits = std::rotr(digits, (last - 3) & 63) & 15;
    return (load_word(p + last - 7) ^ kZeroChars) >> 32 & kShortDigits[bits];
}

// Folds a window of unsigned numbers of up to 4 digits, two at a time: one
// in each half of a word, converted side by side.
inline void fold_short(adler_sums& into, const unsigned char* p, std::uint64_t digits,
                       std::uint64_t ends) {
    adler_sums sums = into;
    // Counted as the most numbers a window holds, which keeps within the
    // block and costs nothing per number.
    count_values(sums, kMostNumbers);
    while (ends != 0) {
        const int last_a = __builtin_ctzll(ends);
        ends &= ends - 1;
        std::uint64_t x = short_number(p, digits, last_a);
        if (ends == 0) { // an odd one out
            sums.s1 += swar_4(x);
            sums.s2 += sums.s1;
            break;
        }
        const int last_b = __builtin_ctzll(ends);
        ends &= ends - 1;
        x = swar_4_pair(x | short_number(p, digits, last_b) << 32);
        sums.s1 += x & 0xffff;
        sums.s2 += sums.s1;
        sums.s1 += x >> 32;
        sums.s2 += sums.s1;
    }
    into = sums;
}

// Folds a window of numbers of up to 4 digits, some after a '-', keeping s1
// reduced: then each step, negated values included, is exact without a
// division (step_reduced), where the general step takes two for a small
// negated value.
inline void fold_short_signed(adler_sums& into, const unsigned char* p, std::uint64_t starts,
                              std::uint64_t ends, std::uint64_t negative) {
    adler_sums sums = into;
    count_values(sums, kMostNumbers);
    std::int64_t s1 = static_cast<std::int64_t>(sums.s1 % kModulus);
    while (ends != 0) {
        const int first = __builtin_ctzll(starts), last = __builtin_ctzll(ends);
        starts &= starts - 1;
        ends &= ends - 1;
        const std::uint64_t low = load_word(p + last - 7) ^ kZeroChars;
        const std::int64_t m =
            static_cast<std::int64_t>(swar_4((low & kTopBytes[last - first + 1]) >> 32));
        s1 = step_reduced(s1, m, (negative >> first & 1) != 0);
        sums.s2 += static_cast<std::uint64_t>(s1);
    }
    sums.s1 = static_cast<std::uint64_t>(s1);
    into = sums;
}

// Folds a window's numbers (starts and ends as the driver gives them), all
// of width w or less; any_negative when some follow a '-'.
template <width w, bool any_negative>
inline void fold_window(adler_sums& into, const unsigned char* p, std::uint64_t starts,
                        std::uint64_t ends, std::uint64_t negative) {
    static_assert(w != width::up_to_4); // fold_short and fold_short_signed take those
    adler_sums sums = into;
    // Counted as the most numbers a window holds (a count of the ends' bits
    // costs a call where the CPU has no instruction for it).
    count_values(sums, kMostNumbers);
    while (ends != 0) {
        const int first = __builtin_ctzll(starts), last = __builtin_ctzll(ends);
        const int n = last - first + 1;
        starts &= starts - 1;
        ends &= ends - 1;
        const unsigned char* const at = p + last;
        // The 8 bytes that end at the last digit, as digit values.
        const std::uint64_t low = load_word(at - 7) ^ kZeroChars;
        std::uint64_t v;
        if constexpr (w == width::up_to_8) {
            v = swar_8(low & kTopBytes[n]);
        } else {
            const int n_low = n < 8 ? n : 8;
            const int n_high = n > 16 ? 8 : n - n_low;
            const std::uint64_t high = (load_word(at - 15) ^ kZeroChars) & kTopBytes[n_high];
            v = swar_16(low & kTopBytes[n_low], high, w == width::up_to_10);
        }
        const std::uint32_t value = stored_value<w == width::up_to_20, any_negative>(
            v, at, n, (negative >> first & 1) != 0);
        if constexpr (!any_negative && w == width::up_to_8) {
            // Below 10^8: no value can wrap s1.
            sums.s1 += value;
            sums.s2 += sums.s1;
        } else {
            add_counted(sums, value);
        }
    }
    into = sums;
}

struct swar {
    // Values are folded as they are converted; nothing is held back.
    struct pending {};
    static void flush(pending&, adler_sums&) {}

    static window_masks classify(const unsigned char* p) {
        std::uint64_t non_digit = 0, neither = 0;
        std::uint64_t neither_in[kWindow / 8]; // each word's bytes that are neither
        for (int k = 0; k < kWindow / 8; ++k) {
            const std::uint64_t x = load_word(p + 8 * k);
            const std::uint64_t nd = non_digits(x ^ kZeroChars);
            non_digit |= byte_bits(nd) << 8 * k;
            neither_in[k] = nd & non_spaces(x);
            neither |= neither_in[k];
        }
        // Most windows hold only digits and white space: then every other
        // byte is white space, and none is a sign.
        if (neither == 0) return {~non_digit, non_digit, 0, 0};
        // Else the bytes that are neither may be signs; if any is not, the
        // window is not folded here, and its other masks do not matter.
        std::uint64_t signs = 0, minus = 0, other = 0;
        for (int k = 0; k < kWindow / 8; ++k) {
            const std::uint64_t x = load_word(p + 8 * k);
            const std::uint64_t sign = equal_bytes(x, '+') | equal_bytes(x, '-');
            other |= neither_in[k] & ~sign;
            signs |= byte_bits(sign) << 8 * k;
            minus |= byte_bits(sign & x << 5) << 8 * k; // '-' has bit 2 set, '+' not
        }
        if (other != 0) return {~non_digit, 0, 0, 0};
        return {~non_digit, non_digit & ~signs, signs, minus};
    }

    // Windows of one shape, from the second of them: of long or signed
    // ones, a stretch one number at a time, which stops between numbers;
    // those of up to 4 digits, and unsigned ones of up to 8, stay window by
    // window (there are many numbers to a window, and the stretch's steps
    // are made for longer ones). After a window with a number of more than
    // 20 digits, one number at a time while long ones keep coming: windows
    // of them hold few numbers, and their classification costs more than
    // the byte loop's way through them.
    static const unsigned char* fold_steady(pending&, adler_sums& sums, const unsigned char* p,
                                            const unsigned char* end, width w, bool any_sign,
                                            window_masks&, bool& known) {
        known = false;
        if (w == width::up_to_4 || (!any_sign && w == width::up_to_8)) return p;
        if (w == width::longer) return fold_near_long(sums, p, end);
        return fold_stretch(sums, p, p + std::min(end - p, kStretch), any_sign);
    }

    template <width w>
    static void fold_width(adler_sums& sums, const unsigned char* p, std::uint64_t starts,
                           std::uint64_t ends, std::uint64_t negative) {
        // ((ends << 1) - starts: the digits from each start to its end)
        if constexpr (w == width::up_to_4) {
            if (negative != 0)
                fold_short_signed(sums, p, starts, ends, negative);
            else
                fold_short(sums, p, (ends << 1) - starts, ends);
        } else if (negative != 0) {
            fold_window<w, true>(sums, p, starts, ends, negative);
        } else {
            fold_window<w, false>(sums, p, starts, ends, 0);
        }
    }

    static void fold_numbers(pending&, adler_sums& sums, const unsigned char* p,
                             std::uint64_t starts, std::uint64_t ends, std::uint64_t negative,
                             width w) {
        switch (w) {
        case width::up_to_4:
            return fold_width<width::up_to_4>(sums, p, starts, ends, negative);
        case width::up_to_8:
            return fold_width<width::up_to_8>(sums, p, starts, ends, negative);
        case width::up_to_10:
            return fold_width<width::up_to_10>(sums, p, starts, ends, negative);
        case width::up_to_16:
            return fold_width<width::up_to_16>(sums, p, starts, ends, negative);
        default: // up to 20 (the driver folds longer ones)
            return fold_width<width::up_to_20>(sums, p, starts, ends, negative);
        }
    }
};

} // namespace

const unsigned char* scan_swar(scan_state& st, const unsigned char* p, const unsigned char* end) {
    return scan_windows<swar>(st, p, end);
}

} // namespace adlersum
