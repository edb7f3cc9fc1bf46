// The AVX2 kernel's lane sums, called from tests built without its
// instruction set: avx2_probe.cpp is compiled with the kernel's flags and
// holds its own copy of the kernel's helpers. Call only where the CPU runs
// the AVX2 kernel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace testing_support {

// What a run of values leaves in the kernel's lane sums (lane_sums): n
// values, their sum, the sum of each times its index in the run, how many
// wrapped s1 and the sum of their indices.
struct lane_totals {
    std::uint32_t count;
    std::uint64_t values;
    std::uint64_t weighted;
    std::uint32_t wraps;
    std::uint64_t wrapped_at;
};

// The most values the lanes hold when they are brought in: a window or a
// block of 64 bytes joins them while they hold at most kLaneBlock -
// kWindow, and brings at most kWindow / 2 (a digit and the byte after it).
std::uint32_t avx2_most_lane_values();

// The checksum after flush_lanes brings such lanes into sums s1, s2.
std::uint32_t avx2_flushed_checksum(std::uint64_t s1, std::uint64_t s2, const lane_totals& lanes);

// What lane_wraps finds for six values joining lanes of `before`, from sums
// with s1: how many of them wrap s1, and the sum of their indices in the run.
struct wraps_found {
    std::uint32_t wraps;
    std::uint64_t wrapped_at;
};
wraps_found avx2_lane_wraps(std::uint64_t s1, const lane_totals& before,
                            const std::uint32_t (&six)[6]);

// Where the AVX2 kernel's loops (fold_steady) stop in text when they are
// handed byte `from` (after a cut, at least kReadBefore bytes in) with the
// width and sign of the window there, as the window loop hands it on.
std::size_t avx2_steady_reach(std::string_view text, std::size_t from);

// What the loop of four numbers a turn (fraction_run) leaves after four
// values, from s1 kept as the fraction of an unreduced x (congruent to
// s1): s1 after them, and the remainder of the sum of s1 after each, which
// is what s2 takes.
struct fraction_turn {
    std::uint32_t s1;
    std::uint32_t s2_part;
};
fraction_turn avx2_fraction_turn(std::uint64_t x, const std::uint32_t (&four)[4]);

// The same for one turn of fraction_run's own fold (fold_four_fractions)
// over text: the first four numbers that end in it, or all where fewer do
// (the others empty slots), from s1 kept as the fraction of x. text: at
// most 63 bytes of numbers parted by white space or signs, ending in white
// space.
fraction_turn avx2_fraction_text_turn(std::uint64_t x, std::string_view text);

// The largest x the loop holds before a turn: kModulus - 1, and less than
// 2^32 from each of the most values it steps between two times it takes x
// back to s1 (kMostFractionSteps).
std::uint64_t avx2_largest_fraction_of();

} // namespace testing_support
