// The loops of windows of the vector kernels, written once over their
// primitives: a kernel's Blocks (the classification of a window, and the
// bytes of a window equal to or above a byte) and the conversions of its
// instruction set's conversions header (conversions_x86.hpp for the x86-64
// kernels), included before this one. window_loops<Blocks> is a kernel for
// scan_windows: its routing table (kRoutes, kLimits) decides which of these
// loops takes a run of windows of each shape, and how a window alone is
// folded.
//
// The numbers of a window are folded in one of three ways, by their shape
// (the conversions named are those of conversions_x86.hpp).
//
// Unsigned numbers of up to 4 digits: none can wrap s1, so the window's
// sums are linear in its digits and no number is converted. With d a digit,
// 10^k its place and P the count of numbers that end before it in the
// window, n numbers add V = sum(d * 10^k) to s1 and n * s1 + n * V -
// sum(d * 10^k * P) to s2. The bytes of each place are marked with a mask
// made from the number ends; three places at a time get byte weights 1, 10
// and 100, and byte multiply-adds form both sums. That costs a step per
// three places, where converting costs one per number: it pays for the up
// to 16 numbers of a window of short ones, and not for numbers of 5 to 8
// digits, which are fewer to a window and converted two at a time.
//
// Signed numbers of up to 4 digits, and in a run of windows with small
// negative numbers those of 5 whose values stay below 65521 (od -td2
// text): every byte's value as the end of a number is formed at once from
// the bytes before it, and s1 is kept reduced. The numbers are then stepped
// one at a time, each step, negated values included, an add and a select
// without a division; in a run of such windows, the values of one are
// formed before the window before is stepped.
//
// Up to 20 digits, a window at a time: two numbers at a time are loaded as
// the 32 bytes that end at their last digits, the bytes before their first
// digits masked off, and converted side by side with multiply-adds, the
// values formed modulo 2^32 (which is all that is stored), and a number
// that may pass 2^64 - 1 compared with the digits of that; the values are
// then folded one by one as defined. The same slots take numbers of up to
// 24 digits (kWideSlotDigits: columns of 64-bit values padded to 24 digits
// are taken as they are, their zeros not looked for). The loops below
// convert numbers of up to 16 digits from 16 bytes the same way.
//
// Numbers of up to 16 digits, in a run of windows of them: six at a time,
// slots past the last number empty, with no branch on how many there are;
// as without a wrap s1 and s2 are linear in the values, the values and
// the values times their index in the run are summed in 64-bit lanes and
// brought into the sums at the run's end (lane_sums), and a value that may
// wrap s1 is told from s1 as it is then. Runs of numbers of 5 to 16 digits
// go 64 bytes at a time, not cut at the last white space or sign, a number
// that runs over a block's end folded with the next (stream_run); the
// digits of a number after a '-' are negated in its slot, which gives its
// value modulo 2^32 from the same multiply-adds.
//
// Where small numbers after a '-' keep coming (od -td2 text, or such
// numbers among others), s1 is kept reduced (step_short), or as a fraction
// of 2^64 whose steps are an add and a select (fraction_run: signed numbers
// of up to 20 digits four at a time, the first four that end in the 64
// bytes from where the last four ended), so that no step takes a branch
// that the values make random. Windows that take the same way as the one
// before go to the loops that kRoutes names, which classify only
// what that way needs and test only what could make a window take
// another; numbers of more than 20 digits that keep coming, to
// fold_long_run.
//
// Blocks has
// - constants, the constants of its classification, and loop_constants(),
//   a copy of them that a loop keeps in registers;
// - classify<signs_sought>(p, constants), the masks of the window at p;
// - zeros(p) and above(p, c), the bytes of the window at p that are '0',
//   and that are above c (compared as signed bytes).
// The conversions header has these, each described where it is
// written: lane_sums with kLaneBlock, fold_group and flush_lanes (form 3);
// fold_linear (form 5); fold_slots_wide<any_negative> with
// kWideSlotDigits; short_step_bytes, kIdentityStep, form_short_steps<digits>
// and step_short (form 2); fold_four_fractions with kNumbersAtATime and
// wrap_marks (every_wrap, no_wrap, any_wrap; form 7). What the loops take of them: fold_group folds
// at most six numbers of up to 16 digits and takes their bits off starts and afters;
// fold_slots_wide and fold_four_fractions take up to kWideSlotDigits
// digits, fold_linear and form_short_steps up to 4 (5 below kModulus); no
// conversion reads more than kReadBefore bytes before the window, and
// form_short_steps takes those bytes to be digits, white space or signs.
// classify<signs_sought::never> leaves the signs' masks 0, so that a window
// with a sign fails the loops' test for a window of digits and white
// space. Nothing here uses an instruction set's own types or instructions
// (the bit scans are scan_window.hpp's).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "fraction.hpp"
#include "scan_window.hpp"

namespace adlersum {
namespace {

// Small numbers after a '-' (negated values from the wrap threshold up)
// wrap s1 or not as s1 happens to be, on a branch of add_counted that mixed
// text mispredicts; the loops that keep s1 reduced, or as a fraction, take
// them. Whether a block holds two or more (starts in negative, r6 where 6
// digits begin):
inline bool small_negatives(std::uint64_t negative, std::uint64_t r6) {
    const std::uint64_t small = negative & ~r6;
    return (small & (small - 1)) != 0;
}

// After that many windows in a row without one, the windows' reduced loop
// ends: in mixed text a few windows without one are common, a loop left and
// taken again costs more than some reduced steps, and stream_run's lanes
// take a few at little cost (lane_wraps).
inline constexpr int kWindowsWithoutSmall16 = 8;

// fraction_run goes back to the windows' loops after a period of this many
// bytes (32 blocks) without a value that may wrap s1, or without a number
// of 5 digits or more.
inline constexpr std::ptrdiff_t kSmallPeriod = 32 * kWindow;

// Folds into l a window's unsigned numbers of up to 16 digits, a group of
// six at a time. Each ends before a bit of ends << 1: the last byte of a
// window never ends a number.
[[gnu::always_inline]] inline void fold_lanes(lane_sums& l, adler_sums& sums,
                                              const unsigned char* p, std::uint64_t starts,
                                              std::uint64_t ends) {
    if (l.count > kLaneBlock - kWindow) [[unlikely]]
        flush_lanes(l, sums);
    std::uint64_t afters = ends << 1;
    do {
        const auto first = static_cast<std::ptrdiff_t>(trailing_zeros(starts));
        starts = clear_lowest(starts);
        fold_group(l, sums, p, first, starts, afters);
    } while (afters != 0);
}

// Between two times the loop takes f back to the fraction of s1 (X below
// kModulus: on entry, and at the first turn from kSmallPeriod bytes on),
// its turns begin in kSmallPeriod bytes and each takes numbers that end in
// the 64 bytes it begins at: at most half of kSmallPeriod + kWindow bytes
// (a digit and the byte after it each). Each adds less than 2^32 to X, so
// that X stays below kModulus + that many times 2^32, and the sum that s2
// takes in a turn (the four slots' X, an empty one's the X before it)
// below four times that, well below kMostFractionOf.
inline constexpr std::uint64_t kMostFractionSteps = (kSmallPeriod + kWindow) / 2;
static_assert(kNumbersAtATime * (kModulus + kMostFractionSteps * (std::uint64_t{1} << 32)) <
              kMostFractionOf);

// Steps s1 (reduced) by the numbers that end at `ends`, one at a time in
// their order, and adds s1 after each to s2 (less than kModulus each). Two
// numbers a turn, so that a turn's branches are one back and one rare
// fix-up a step: the second of a turn past the window's last number takes
// kIdentityStep (s1 unchanged), whose s1 is then taken off s2 again.
inline void step_short_window(std::uint64_t& s1_io, std::uint64_t& s2,
                              const short_step_bytes& steps, std::uint64_t ends) {
    constexpr std::uint64_t identity = std::uint64_t{1} << kIdentityStep;
    const auto odd = static_cast<std::uint64_t>(__builtin_popcountll(ends) & 1);
    auto s1 = static_cast<std::int64_t>(s1_io);
    while (ends != 0) {
        const int first = __builtin_ctzll(ends);
        ends &= ends - 1;
        const int second = __builtin_ctzll(ends | identity);
        ends &= ends - 1;
        s1 = step_short(s1, steps, first);
        s2 += static_cast<std::uint64_t>(s1);
        s1 = step_short(s1, steps, second);
        s2 += static_cast<std::uint64_t>(s1);
    }
    s2 -= odd * static_cast<std::uint64_t>(s1);
    s1_io = static_cast<std::uint64_t>(s1);
}

// Folds a window of numbers of up to `digits` digits (4, or 5 as
// short_values<5> takes them), some after a '-', keeping s1 reduced: then
// each step, negated values included, is exact without a division
// (step_short). steady_run takes the two halves apart (the steps of one
// window formed before the window before is stepped).
template <int digits>
inline void fold_short_steps(adler_sums& into, const unsigned char* p, std::uint64_t starts,
                             std::uint64_t ends, std::uint64_t negative) {
    short_step_bytes steps;
    form_short_steps<digits>(steps, p, starts, ends, negative);
    adler_sums sums = into;
    count_values(sums, static_cast<std::uint32_t>(__builtin_popcountll(ends)));
    sums.s1 %= kModulus;
    step_short_window(sums.s1, sums.s2, steps, ends);
    into = sums;
}

// What the 64-byte loops (stream_run) carry from one
// block to the next: the number that runs on past a block's end, and the
// sign that may end one.
struct under_way {
    bool carry = false;              // whether a number runs on from the block before
    std::ptrdiff_t pending = 0;      // with carry, its first digit, from the block (-20 to -1)
    std::uint64_t pending_minus = 0; // with carry, 1 when it follows a '-'
    std::uint64_t sign_before = 0;   // 1 when the block before ends with a sign
    std::uint64_t minus_before = 0;  // 1 when that is a '-'
    std::uint64_t pending_sign = 0;  // with carry, 1 when it follows a sign
};

template <class Blocks> struct window_loops {
    // The driver's classification of a window.
    static window_masks classify(const unsigned char* p) {
        return Blocks::template classify<signs_sought::when_needed>(p,
                                                                    typename Blocks::constants{});
    }

    // Text where numbers of more than 20 digits keep coming goes to
    // fold_long_run.
    static constexpr bool kLongRuns = true;

    // Values are folded as they are converted; nothing is held back.
    struct pending {};
    static void flush(pending&, adler_sums&) {}

    // Each way this kernel folds numbers, a window alone or in a loop of
    // windows or 64-byte blocks (unscoped, so that the tables read short).
    enum fold_kind {
        none,
        linear_4,
        short_signed,
        slots_20,
        signed_slots,
        slots_16,
        signed_reduced,
        stream_16,
        signed_stream_16,
        signed_stream_20
    };

    // What each loop takes: windows (blocks) whose longest run has more than
    // `over` digits and at most `most`, or more only by leading zeros with
    // after_zeros. Every loop ends at a sign without its digit (the loops
    // of unsigned numbers at any sign), a byte that stops the reading, less
    // than a window left; the stream loops at a number under way of more
    // than `most`; (a) at a 5-digit number that begins above '5' (it may
    // pass kModulus), or after more than kWindowsWithoutSmall16 windows
    // without a small negative one; (b) at two in a block
    // (small_negatives); (c) after kSmallPeriod bytes with none that may wrap,
    // or none of more than `over` digits.
    struct fold_limits {
        int over, most;
        bool after_zeros;
    };
    static constexpr fold_limits kLimits[] = {
        {0, 0, false}, // none: the driver's (alone, fold_any_length: D2)
        {0, 4, false}, // linear_4: fold_linear, A5 alone, A1 in steady_run
        {0, 4, false}, // short_signed: fold_short_steps<4>, A6 alone, A2 in steady_run
        {16, kWideSlotDigits, true}, // slots_20: fold_slots_wide<false>, A8 alone (5 to 20), A12
        {4, 20, false},              // signed_slots: fold_slots_wide<true>, A9, alone only
        {4, 16, true},               // slots_16: fold_lanes in steady_run, A10
        {4, 5, false},               // signed_reduced: fold_short_steps<5>, s1 reduced, A14 (a)
        {4, 16, false},              // stream_16: stream_run<false>, A3
        {4, 16, false},              // signed_stream_16: stream_run<true>, A4 (b)
        {4, 20, false},              // signed_stream_20: fraction_run, s1 as a fraction, A16 (c)
    };
    static_assert(sizeof kLimits / sizeof kLimits[0] == signed_stream_20 + 1);

    // Where windows go, by width (the row) and sign (the column): `alone`,
    // fold_numbers, by whether a window holds a '-' (a '+' changes no
    // value); `run`, fold_steady, by whether it holds any sign (the loops
    // that look for signs cut before them), each loop in turn until one
    // takes what is at p.
    struct route {
        fold_kind alone, run[3];
    };
    static constexpr route kUnsigned16{slots_20, {stream_16, slots_16}},
        kSigned16{signed_slots, {signed_stream_16, signed_reduced, signed_stream_20}};
    static constexpr route kRoutes[static_cast<int>(width::longer) + 1][2] = {
        {{linear_4, {linear_4}}, {short_signed, {short_signed}}},     // up_to_4
        {kUnsigned16, kSigned16},                                     // up_to_8
        {kUnsigned16, kSigned16},                                     // up_to_10
        {kUnsigned16, kSigned16},                                     // up_to_16
        {{slots_20, {slots_20}}, {signed_slots, {signed_stream_20}}}, // up_to_20
        {{none, {slots_20}}, {none, {}}}, // longer (slots_20: up to 24 digits, or more by zeros)
    };

    // Whether the loop of `kind` takes a window of digits d.
    template <fold_kind kind> static bool takes(std::uint64_t d) {
        constexpr fold_limits l = kLimits[kind];
        if constexpr (l.over == 0)
            return !longer_than<l.most>(d);
        else
            return longer_than<l.over>(d) && !longer_than<l.most>(d);
    }

    // Folds a window's numbers the way of `kind`, alone or in steady_run.
    template <fold_kind kind>
    [[gnu::always_inline]] static void fold_as(adler_sums& sums, const unsigned char* p,
                                               std::uint64_t starts, std::uint64_t ends,
                                               std::uint64_t negative) {
        static_assert(kind == linear_4 || kind == short_signed || kind == slots_20 ||
                      kind == signed_slots);
        // The digits run from each start to its end.
        if constexpr (kind == linear_4)
            fold_linear(sums, p, (ends << 1) - starts, ends);
        else if constexpr (kind == short_signed)
            fold_short_steps<4>(sums, p, starts, ends, negative);
        else
            fold_slots_wide<kind == signed_slots>(sums, p, starts, ends, negative);
    }

    // Where the numbers of the window at p (its digits d, their starts and
    // ends) begin after their leading zeros (at the last digit of one that
    // is all zeros), or 0 when one of them still has more digits than
    // `most` takes. Out of line, so that it takes no registers from the
    // loops of other shapes.
    template <int most>
    [[gnu::noinline]] static std::uint64_t starts_after_zeros(const unsigned char* p,
                                                              std::uint64_t d, std::uint64_t starts,
                                                              std::uint64_t ends) {
        // A run of ones plus its lowest bit carries through the run and
        // clears it: the zeros cleared that way from a start lead their
        // number.
        const std::uint64_t z = Blocks::zeros(p) & d;
        const std::uint64_t digits = d & ~(z & ~(z + (starts & z)) & ~ends);
        if (longer_than<most>(digits)) return 0;
        return digits & ~(digits << 1);
    }

    // Folds, from p (with kReadBefore readable bytes before it), the windows
    // of `kind`, for as long as they come; returns where the first other
    // window starts, and when it could tell them, that window's masks in
    // `next`. Runs of windows of one shape (numbers one a line, columns of
    // them) take only the tests they need here. With signs, a window is cut
    // before its last sign too.
    template <fold_kind kind>
    [[gnu::noinline]] static const unsigned char*
    steady_run(adler_sums& into, const unsigned char* p, const unsigned char* end,
               window_masks& next, bool& known) {
        constexpr bool reduced = kind == signed_reduced;
        constexpr bool signs = reduced || kind == short_signed;
        const typename Blocks::constants k = Blocks::loop_constants();
        // Copies whose addresses are never taken, so that they can stay in
        // registers; the caller has them back when the loop ends.
        adler_sums sums = into;
        // With signs, s1 is kept reduced and each number adds less than
        // kModulus to s2: from both reduced here, s2 is reduced again only at
        // the end (kMostReducedSteps).
        if constexpr (signs) reduce(sums);
        // The signed loops form the steps of a window (in *forming) before
        // they step s1 by those of the window before (*stepping, its ends in
        // ends_before), so that the vector pass of one does not wait for the
        // branches of the other's steps. (Two pointers swapped, where an
        // index of the buffer would cost an add at each step.)
        short_step_bytes steps[2];
        short_step_bytes *forming = &steps[0], *stepping = &steps[1];
        std::uint64_t ends_before = 0;
        lane_sums lanes; // unsigned numbers of up to 16 digits (fold_lanes)
        int without = 0; // the reduced loops: windows in a row without a small negative number
        window_masks m{};
        bool whole = false; // whether m are the masks of the window at p
        for (;;) {
            if (end - p < kWindow) {
                // (m from the window before is not the next one's: dropped,
                // it need not be kept through the window's fold)
                m = window_masks{};
                whole = false;
                break;
            }
            m = Blocks::template classify < signs ? signs_sought::always
                                                  : signs_sought::never > (p, k);
            // Without signs looked for, the masks are whole only when the
            // window has nothing else.
            whole = signs || (m.digits | m.spaces) == ~std::uint64_t{0};
            // (before_cut's test, written out here: docs/design.md section
            // 9 says why)
            const std::uint64_t cut_after = m.spaces | m.signs >> 1;
            if ((m.digits | m.spaces | m.signs) != ~std::uint64_t{0} || cut_after == 0) break;
            const std::uint64_t in = ~std::uint64_t{0} >> __builtin_clzll(cut_after);
            const std::uint64_t d = m.digits & in;
            if constexpr (signs) {
                if ((m.signs & in & ~(d >> 1)) != 0) break; // a sign without its digit
            }
            std::uint64_t starts = d & ~(d << 1);
            const std::uint64_t ends = d & ~(d >> 1);
            if (!takes<kind>(d)) {
                // Numbers too long for the loops of unsigned ones only by
                // their leading zeros (columns padded wider than their
                // values) are taken from their first other digit, which is
                // all that slots need.
                constexpr int most = kLimits[kind].most;
                if (!kLimits[kind].after_zeros || !longer_than<most>(d)) break; // (no longer run)
                starts = starts_after_zeros<most>(p, d, starts, ends);
                if (starts == 0) break;
            }
            const std::uint64_t negative = starts & m.minus << 1;
            if constexpr (reduced) {
                // Each number after a '-' here is small (at most 5 digits);
                // no branch on whether there is one, as random as the text.
                without = (without + 1) & (static_cast<int>(negative != 0) - 1);
                if (without > kWindowsWithoutSmall16) break;
                // Numbers of up to 5 digits whose first digit, in a number
                // of 5, is at most 5 (od -td2 text) are all below kModulus:
                // their values are formed for the whole window at once.
                if ((runs_of(d).r4 & d >> 4 & Blocks::above(p, '5')) != 0) break;
            }
            if constexpr (signs) {
                form_short_steps<reduced ? 5 : 4>(*forming, p, starts, ends, negative);
                step_short_window(sums.s1, sums.s2, *stepping, ends_before);
                ends_before = ends;
                std::swap(forming, stepping);
            } else if constexpr (kind == slots_16) {
                fold_lanes(lanes, sums, p, starts, ends);
            } else {
                fold_as<kind>(sums, p, starts, ends, negative);
            }
            p += kWindow - __builtin_clzll(cut_after);
        }
        if constexpr (signs) {
            step_short_window(sums.s1, sums.s2, *stepping, ends_before);
            reduce(sums);
        }
        flush_lanes(lanes, sums);
        into = sums;
        next = m;
        known = whole;
        return p;
    }

    // Folds, from p (between numbers, or at the first byte of one, with
    // kReadBefore readable bytes before it), numbers of 5 to 16 digits
    // parted by white space (or with signs, by signs too), for as long as
    // they come, 64 bytes at a time, in the lanes' sums (fold_group). Returns
    // where it stopped: at p, or at the first byte (a sign, maybe) of the
    // number under way there; at p, the masks of the 64 bytes there in
    // `next` when they are whole (`known`). Blocks are not cut at the last
    // white space, so that where the next block begins does not wait for
    // this one's masks; a number that runs on past a block is folded with
    // the next, from its first digit there (`pending`, before the block).
    // With signs, a block with two small numbers after a '-' or more ends
    // the loop: they go faster with s1 kept reduced (reduced_run, or
    // fraction_run). It stops at a block of numbers of up to 4 digits alone
    // (fold_linear's and fold_short_steps'). Bounded by kLimits.
    template <bool signs>
    [[gnu::noinline]] static const unsigned char*
    stream_run(adler_sums& into, const unsigned char* p, const unsigned char* end,
               window_masks& next, bool& known) {
        constexpr fold_kind kind = signs ? signed_stream_16 : stream_16;
        constexpr std::ptrdiff_t kLongest = kLimits[kind].most;
        const typename Blocks::constants k = Blocks::loop_constants();
        adler_sums sums = into;
        lane_sums lanes;
        under_way u;
        window_masks m;
        for (;; p += kWindow) {
            if (end - p < kWindow) {
                // (the masks of the block before are not the next one's:
                // dropped, they need not be kept through the block's folds)
                m = window_masks{};
                break;
            }
            m = Blocks::template classify < signs ? signs_sought::always
                                                  : signs_sought::never > (p, k);
            if ((m.digits | m.spaces | m.signs) != ~std::uint64_t{0}) break;
            const std::uint64_t d = m.digits;
            const std::uint64_t after_digit = d << 1 | static_cast<std::uint64_t>(u.carry);
            // The bytes right after a number (a sign too begins the next).
            std::uint64_t afters = (m.spaces | m.signs) & after_digit;
            if constexpr (signs) {
                // A sign with no digit after it: in this block, or at its start.
                if ((m.signs & ~(d >> 1) & ~(std::uint64_t{1} << 63)) != 0 ||
                    (u.sign_before & ~d & 1) != 0)
                    break;
            }
            if (longer_than<kLongest>(d)) break;
            if (u.carry) {
                // The number under way has at most kLongest digits, and ends here.
                const std::ptrdiff_t n =
                    static_cast<std::ptrdiff_t>(trailing_zeros(afters)) - u.pending;
                if (afters == 0 || n > kLongest) break;
            } else if (!longer_than<kLimits[kind].over>(d)) {
                break; // numbers of up to 4 digits
            }
            const std::uint64_t all_starts = d & ~after_digit;
            // bit i: byte i - 1 is a '-' (and a sign)
            const std::uint64_t minus_at = m.minus << 1 | u.minus_before;
            const std::uint64_t negative = all_starts & minus_at;
            if (signs && small_negatives(negative, runs_of(d).r6)) break;
            if (lanes.count > kLaneBlock - kWindow) [[unlikely]]
                flush_lanes(lanes, sums);
            // The first of the numbers that end in the block (the one under
            // way, or the block's first), where it begins and whether it
            // follows a '-', and the starts of the others: those before the
            // last of afters.
            std::uint64_t starts =
                low_bits(all_starts, 64 - static_cast<unsigned>(leading_zeros(afters)));
            const auto first_start = static_cast<std::ptrdiff_t>(trailing_zeros(starts));
            std::ptrdiff_t first = u.carry ? u.pending : first_start;
            std::uint64_t first_minus =
                u.carry ? u.pending_minus : negative >> (first_start & 63) & 1;
            starts = u.carry ? starts : clear_lowest(starts);
            for (;;) {
                fold_group<signs>(lanes, sums, p, first, starts, afters, first_minus, negative);
                if (afters == 0) break;
                first = static_cast<std::ptrdiff_t>(trailing_zeros(starts));
                starts = clear_lowest(starts);
                first_minus = negative >> (first & 63) & 1;
            }
            // u past the block: the number under way at its end, which
            // begins in the block (none has more than kLongest digits), and
            // with signs, the signs about it.
            u.carry = (m.digits >> 63) != 0;
            const auto last_start = static_cast<unsigned>(63 - leading_zeros(all_starts)) & 63;
            u.pending = static_cast<std::ptrdiff_t>(last_start) - kWindow;
            if constexpr (signs) {
                u.pending_sign = (m.signs << 1 | u.sign_before) >> last_start & 1;
                u.pending_minus = minus_at >> last_start & 1;
                u.sign_before = m.signs >> 63;
                u.minus_before = m.minus >> 63;
            }
        }
        flush_lanes(lanes, sums);
        into = sums;
        // At the first byte of the number under way, its sign if it has
        // one, or at a sign that ends the block before.
        const unsigned char* const to =
            p + (u.carry ? u.pending - static_cast<std::ptrdiff_t>(u.pending_sign)
                         : -static_cast<std::ptrdiff_t>(u.sign_before));
        // Without signs looked for, the masks are whole only when the block
        // has nothing else.
        next = m;
        known = to == p && (m.digits | m.spaces | m.signs) != 0 &&
                (signs || (m.digits | m.spaces) == ~std::uint64_t{0});
        return to;
    }

    // Folds, from p (between numbers, or at the first byte of one, with
    // kReadBefore readable bytes before it), signed numbers of up to 20
    // digits, with s1 kept as a fraction (fold_four_fractions): text that
    // mixes numbers of every length, some of them small ones after a '-',
    // whose values wrap s1 or not as s1 happens to be, and signed 64-bit
    // values, which the windows would take one window at a time. Each turn
    // takes the first four numbers that end in the 64 bytes at p, and goes
    // on from the end of the last (so that no branch depends on how many
    // numbers a block holds, which varies as the text does); it stops before
    // them at a byte of another kind there, a sign without a digit after it,
    // a number of more than 20 digits among them, or a block with no
    // number's end, and after a period without a value that may wrap s1
    // (where the windows' loops are faster for numbers of up to 16 digits)
    // or without a number of 5 digits or more. Always stops at p (between
    // numbers, or at a sign before one), and the masks there are whole
    // unless fewer than 64 bytes are left.
    [[gnu::noinline]] static const unsigned char* fraction_run(adler_sums& into,
                                                               const unsigned char* p,
                                                               const unsigned char* end,
                                                               window_masks& next, bool& known) {
        constexpr std::ptrdiff_t kLongest = kLimits[signed_stream_20].most;
        const typename Blocks::constants k = Blocks::loop_constants();
        adler_sums sums = into;
        // Each turn adds less than kModulus to s2: from s2 below kModulus, it
        // is reduced only at the end (kMostReducedSteps).
        reduce(sums);
        std::uint64_t f = fraction_of(sums.s1), s2 = sums.s2;
        // Values since the last period's end that may wrap s1 (their sign
        // bits), and the numbers of 5 digits or more (their starts), of the
        // ones folded; set at first, so that the loop takes two periods at
        // least.
        wrap_marks wraps = every_wrap();
        std::uint64_t longer = ~std::uint64_t{0};
        const unsigned char* period_end = p + kSmallPeriod;
        window_masks m;
        for (;;) {
            if (end - p < kWindow) {
                m = window_masks{};
                break;
            }
            m = Blocks::template classify<signs_sought::always>(p, k);
            if ((m.digits | m.spaces | m.signs) != ~std::uint64_t{0}) break;
            const std::uint64_t d = m.digits;
            // The bytes right after a number (a sign too begins the next),
            // and the first four of them: the turn takes the bytes before
            // the last of those (p is never inside a number).
            const std::uint64_t afters = (m.spaces | m.signs) & d << 1;
            if (afters == 0) break;
            static_assert(kNumbersAtATime == 4); // (the fourth of afters)
            const std::uint64_t from_fourth = clear_lowest(clear_lowest(clear_lowest(afters)));
            const std::uint64_t four = afters ^ clear_lowest(from_fourth);
            const auto cut = static_cast<unsigned>(63 - leading_zeros(four));
            const std::uint64_t taken = low_bits(~std::uint64_t{0}, cut);
            const auto [r2, r4, r6, r8, r16, r20] = runs_of(d);
            // A sign with no digit after it, or a run of kLongest + 1.
            if (((m.signs & ~(d >> 1)) | (r20 & d >> kLongest)) & taken) break;
            static_assert(kLimits[signed_stream_20].over == 4); // (r4 marks 4 digits in a row)
            longer |= r4 & d >> kLimits[signed_stream_20].over & taken;
            // Back to the windows' loops after a period of blocks without a
            // small negative number, as steady_run leaves its reduced loops,
            // or of numbers of up to 4 digits alone (fold_linear's and
            // fold_short_steps'); f again the fraction of s1 itself.
            if (p >= period_end) {
                if (!any_wrap(wraps) || longer == 0) break;
                wraps = no_wrap();
                longer = 0;
                period_end = p + kSmallPeriod;
                f = fraction_of(fraction_remainder(f));
            }
            const std::uint64_t starts = d & ~(d << 1) & taken;
            const std::uint64_t negative = starts & m.minus << 1;
            f = fold_four_fractions(f, s2, p, starts, afters, negative, __builtin_popcountll(four),
                                    wraps);
            p += cut;
        }
        sums.s1 = fraction_remainder(f);
        sums.s2 = s2;
        reduce(sums);
        into = sums;
        next = m;
        known = (m.digits | m.spaces | m.signs) != 0;
        return p;
    }

    // Folds the windows from p (after a cut, kReadBefore bytes into the
    // span) in kRoutes' loops for w and any_sign; returns where the first
    // that moves stops, or p.
    static const unsigned char* fold_steady(pending&, adler_sums& sums, const unsigned char* p,
                                            const unsigned char* end, width w, bool any_sign,
                                            window_masks& next, bool& known) {
        known = false; // (each loop tells it again)
        auto run = [&](fold_kind kind) {
            switch (kind) {
            case linear_4:
                return steady_run<linear_4>(sums, p, end, next, known);
            case short_signed:
                return steady_run<short_signed>(sums, p, end, next, known);
            case slots_16:
                return steady_run<slots_16>(sums, p, end, next, known);
            case slots_20:
                return steady_run<slots_20>(sums, p, end, next, known);
            case signed_reduced:
                return reduced_run(sums, p, end, next, known);
            case stream_16:
                return stream_run<false>(sums, p, end, next, known);
            case signed_stream_16:
                return stream_run<true>(sums, p, end, next, known);
            case signed_stream_20:
                return fraction_run(sums, p, end, next, known);
            default: // none, or a fold alone
                return p;
            }
        };
        for (const fold_kind kind : kRoutes[static_cast<int>(w)][any_sign].run)
            if (const unsigned char* to = run(kind); to != p || kind == none) return to;
        return p;
    }

    // Out of line: inlined in fold_steady, its constants and the reduced
    // s1 would compete there for the registers the other loops keep theirs in.
    [[gnu::noinline]] static const unsigned char* reduced_run(adler_sums& sums,
                                                              const unsigned char* p,
                                                              const unsigned char* end,
                                                              window_masks& next, bool& known) {
        return steady_run<signed_reduced>(sums, p, end, next, known);
    }

    // Out of line: few windows come this way, and its copies of every fold,
    // inlined in the window loop, would crowd the loops of one shape.
    [[gnu::noinline]] static void fold_numbers(pending&, adler_sums& into, const unsigned char* p,
                                               std::uint64_t starts, std::uint64_t ends,
                                               std::uint64_t negative, width w) {
        switch (kRoutes[static_cast<int>(w)][negative != 0].alone) {
        case linear_4:
            return fold_as<linear_4>(into, p, starts, ends, 0);
        case short_signed:
            return fold_as<short_signed>(into, p, starts, ends, negative);
        case signed_slots:
            return fold_as<signed_slots>(into, p, starts, ends, negative);
        default: // (slots_20; the driver takes longer numbers)
            return fold_as<slots_20>(into, p, starts, ends, 0);
        }
    }
};

} // namespace
} // namespace adlersum
