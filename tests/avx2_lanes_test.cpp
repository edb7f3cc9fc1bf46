// The AVX2 kernel's lane sums at their bounds (avx2_probe.hpp): brought
// into the sums with the most values they hold, each the largest, and the
// wraps of a group of values told from every s1; its steps of s1 as a
// fraction from every s1, at the largest X too; and its routing table,
// each shape sent to a loop that takes it. Skipped where the CPU does not
// run that kernel.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "adler.hpp"
#include "avx2_probe.hpp"
#include "kernels.hpp"

using namespace testing_support;

namespace {

constexpr std::uint32_t kM = 65521;

// As the program asks the CPU (__builtin_cpu_supports and cpuid, in
// select.cpp): whether it lists the AVX2 kernel.
bool cpu_runs_avx2() {
    for (const adlersum::kernel& k : all_kernels())
        if (std::string_view(k.name) == "avx2") return true;
    return false;
}
std::uint32_t defined_checksum(std::uint64_t s1_from, std::uint64_t s2_from,
                               const std::vector<std::uint32_t>& values) {
    std::uint32_t s1 = static_cast<std::uint32_t>(s1_from % kM);
    std::uint32_t s2 = static_cast<std::uint32_t>(s2_from % kM);
    for (std::uint32_t v : values) {
        s1 = static_cast<std::uint32_t>(s1 + v) % kM; // s1 + v wraps in 32 bits
        s2 = (s2 + s1) % kM;
    }
    return s2 << 16 | s1;
}

// The lane totals of values after sums with s1, by their definitions.
lane_totals totals_of(std::uint64_t s1_from, const std::vector<std::uint32_t>& values) {
    lane_totals t{0, 0, 0, 0, 0};
    std::uint64_t s1 = s1_from % kM;
    for (std::uint32_t v : values) {
        const bool wraps = s1 + v >= (std::uint64_t{1} << 32);
        t.values += v;
        t.weighted += std::uint64_t{t.count} * v;
        t.wraps += wraps;
        t.wrapped_at += wraps ? t.count : 0;
        s1 = static_cast<std::uint32_t>(s1 + v) % kM;
        ++t.count;
    }
    return t;
}

// The most values the lanes hold, each the largest that cannot wrap s1, or
// 2^32 - 1, which wraps it from s1 = 1 on, or both by turns, brought into
// sums reduced or at the deferred block's edge (flush_lanes reduces them
// first).
TEST(Avx2Lanes, FlushTheMostValuesTheyHold) {
    if (!cpu_runs_avx2()) GTEST_SKIP() << "the CPU does not run the AVX2 kernel";
    const std::uint32_t n = avx2_most_lane_values();
    const auto largest = static_cast<std::uint32_t>(adlersum::kLargestDeferred);
    const std::vector<std::vector<std::uint32_t>> runs = {
        std::vector<std::uint32_t>(n, largest), std::vector<std::uint32_t>(n, 4294967295u), [&] {
            std::vector<std::uint32_t> v(n, largest);
            for (std::uint32_t i = 0; i < n; i += 2)
                v[i] = 4294967295u;
            return v;
        }()};
    // (s1, s2) reduced, and as kFoldBlock of the largest values leave them.
    const std::uint64_t edge_s1 = (kM - 1) + std::uint64_t{adlersum::kFoldBlock} * largest;
    const std::uint64_t edge_s2 =
        (kM - 1) * std::uint64_t{adlersum::kFoldBlock + 1} +
        largest * (std::uint64_t{adlersum::kFoldBlock} * (adlersum::kFoldBlock + 1) / 2);
    const std::uint64_t starts[][2] = {{kM - 1, kM - 1}, {0, 0}, {edge_s1, edge_s2}};
    for (const auto& values : runs) {
        for (const auto& start : starts) {
            const lane_totals t = totals_of(start[0], values);
            EXPECT_EQ(avx2_flushed_checksum(start[0], start[1], t),
                      defined_checksum(start[0], start[1], values))
                << "from s1 " << start[0] << ", " << t.wraps << " wraps";
        }
    }
}

// lane_wraps tells which of a group of six values wrap s1 from s1 as the
// lanes leave it: every s1, groups of values about the wrap threshold,
// after empty lanes and after lanes near the most they hold.
TEST(Avx2Lanes, WrapsOfAGroupFromEveryS1) {
    if (!cpu_runs_avx2()) GTEST_SKIP() << "the CPU does not run the AVX2 kernel";
    const std::uint32_t groups[][6] = {
        {4294967295u, 4294967295u, 4294967295u, 4294967295u, 4294967295u, 4294967295u},
        {adlersum::kWrapThreshold, 65520, adlersum::kWrapThreshold, 1, 4294967295u, 0},
        {adlersum::kWrapThreshold - 1, 4294967295u - kM, 4294967295u - kM + 1, 65521, 4294901777u,
         2147483648u}};
    const std::vector<std::uint32_t> lots(avx2_most_lane_values() - 6, 4294967295u);
    int faults = 0;
    std::string first;
    for (const bool after_lots : {false, true}) {
        for (std::uint64_t s1 = 0; s1 < kM; ++s1) {
            // (after full lanes: every 97th s1, and those at the ends and
            // where 2^32 - 1 first leaves s1, which each take n steps)
            if (after_lots && s1 % 97 != 0 && s1 > 1 && s1 != 224 && s1 != 225 && s1 < kM - 2)
                continue;
            const lane_totals before =
                after_lots ? totals_of(s1, lots) : lane_totals{0, 0, 0, 0, 0};
            // s1 as the lanes leave it, by the definition.
            std::uint64_t at = s1;
            if (after_lots)
                for (std::uint32_t v : lots)
                    at = static_cast<std::uint32_t>(at + v) % kM;
            for (const auto& six : groups) {
                std::uint32_t wraps = 0;
                std::uint64_t wrapped_at = 0, step = at;
                for (int j = 0; j < 6; ++j) {
                    if (step + six[j] >= (std::uint64_t{1} << 32)) {
                        ++wraps;
                        wrapped_at += before.count + static_cast<std::uint32_t>(j);
                    }
                    step = static_cast<std::uint32_t>(step + six[j]) % kM;
                }
                const wraps_found got = avx2_lane_wraps(s1, before, six);
                if ((got.wraps != wraps || got.wrapped_at != wrapped_at) && faults++ == 0)
                    first = "s1 " + std::to_string(s1) + ", group " + std::to_string(six[0]) +
                            (after_lots ? " after full lanes" : "");
            }
        }
    }
    EXPECT_EQ(faults, 0) << "first at " << first;
}

// Text of one shape, and the loop (design.md section 7) that the routing
// table (kRoutes) must send it to: one that takes it to its end. A slip in
// the table leaves the text to the window loop instead, which folds it as
// exactly, so that only this shows it.
struct shape_case {
    const char* name;
    std::vector<std::string> numbers; // repeated in turn, a space between
};

const shape_case kShapes[] = {
    {"unsigned_4_digits_linear_4_A1", {"1234", "5", "67", "890"}},
    {"signed_4_digits_short_signed_A2", {"-1234", "+5", "67", "-890"}},
    {"unsigned_10_digits_stream_16_A3", {"4294967295", "1234567", "99999"}},
    {"signed_10_digits_signed_stream_16_A4", {"-4294967295", "+1234567", "99999", "-123456"}},
    {"unsigned_20_digits_slots_20_A12", {"18446744073709551615", "12345678901234567"}},
    {"padded_24_digits_slots_20_A12", {"000018446744073709551615", "000000012345678901234567"}},
    {"unsigned_24_digits_slots_20_A12", {"123456789012345678901234", "999999999999999999999999"}},
    {"od_td2_signed_reduced_A14", {"-32768", "12345", "-5", "-17", "32767", "-1"}},
    {"signed_20_digits_signed_stream_20_A16", {"-18446744073709551615", "+12345678901234567"}},
    {"signed_10_digits_among_small_negative_ones_A16", {"-1234567890", "-5", "-65520", "+7"}},
};

// Bytes of text after the first window, and the most that the loops may
// leave of them: less than a window, and the number under way there.
constexpr std::size_t kShapeBytes = 32 * 64;
constexpr std::size_t kMostLeft = 64 + 24;

TEST(Avx2Routes, EachShapeGoesToALoopThatTakesIt) {
    if (!cpu_runs_avx2()) GTEST_SKIP() << "the CPU does not run the AVX2 kernel";
    for (const shape_case& c : kShapes) {
        SCOPED_TRACE(c.name);
        // A window of white space first: the loops may read before the
        // second, where they are handed the text.
        std::string text(64, ' ');
        for (std::size_t i = 0; text.size() < 64 + kShapeBytes; ++i)
            text += c.numbers[i % c.numbers.size()] + " ";
        EXPECT_GE(avx2_steady_reach(text, 64), text.size() - kMostLeft);
    }
}

// The loop of four numbers a turn keeps s1 as the fraction of an
// unreduced X: from every s1, as itself and as the largest X congruent to
// it that the loop may hold, four values about the wrap threshold step s1
// as defined (each wraps it exactly where s1 >= 2^32 - v), and the sum of
// the fractions after each gives the sum of s1 after each.
TEST(Avx2Lanes, FractionTurnsFromEveryS1) {
    if (!cpu_runs_avx2()) GTEST_SKIP() << "the CPU does not run the AVX2 kernel";
    const std::uint32_t groups[][4] = {
        {4294967295u, 4294967295u, 4294967295u, 4294967295u},
        {adlersum::kWrapThreshold, 65520, adlersum::kWrapThreshold - 1, 4294967071u},
        {4294967295u - kM, 0, 4294901777u, 2147483648u}};
    const std::uint64_t largest = avx2_largest_fraction_of();
    int faults = 0;
    std::string first;
    for (std::uint64_t s1 = 0; s1 < kM; ++s1) {
        for (const std::uint64_t x : {s1, s1 + (largest - s1) / kM * kM}) {
            for (const auto& four : groups) {
                std::uint64_t step = s1, s2_part = 0;
                for (std::uint32_t v : four) {
                    step = static_cast<std::uint32_t>(step + v) % kM; // s1 + v wraps in 32 bits
                    s2_part += step;
                }
                const fraction_turn got = avx2_fraction_turn(x, four);
                if ((got.s1 != step || got.s2_part != s2_part % kM) && faults++ == 0)
                    first = "s1 " + std::to_string(s1) + " as " + std::to_string(x) + ", group " +
                            std::to_string(four[0]);
            }
        }
    }
    EXPECT_EQ(faults, 0) << "first at " << first;
}

// The same through the loop's own fold of a turn of text, with its empty
// slots: for every m that may wrap, from s1 = m - 1 (it does not) and m
// (it does), as itself and as the largest X, a turn of "-m" alone, of
// three numbers, and of more than four (the fifth left to the next turn).
TEST(Avx2Lanes, FractionTextTurnsAtEveryWrapEdge) {
    if (!cpu_runs_avx2()) GTEST_SKIP() << "the CPU does not run the AVX2 kernel";
    const std::uint64_t largest = avx2_largest_fraction_of();
    int faults = 0;
    std::string first;
    for (std::uint32_t m = 1; m <= kM - 1; ++m) {
        std::string neg = "-";
        neg += std::to_string(m); // (g++ 12 warns, wrongly, on "-" + a temporary)
        const std::pair<std::string, std::vector<std::uint32_t>> turns[] = {
            {neg + " ", {0u - m}},
            {neg + "+7" + neg + " ", {0u - m, 7, 0u - m}},
            {neg + " 18446744073709551616 " + neg + " 1 " + neg + " ",
             {0u - m, 4294967295u, 0u - m, 1}},
        };
        for (std::uint64_t s1 : {m - 1u, m}) {
            for (const std::uint64_t x : {s1, s1 + (largest - s1) / kM * kM}) {
                for (const auto& [text, values] : turns) {
                    std::uint64_t step = s1, s2_part = 0;
                    for (std::uint32_t v : values) {
                        step = static_cast<std::uint32_t>(step + v) % kM;
                        s2_part += step;
                    }
                    const fraction_turn got = avx2_fraction_text_turn(x, text);
                    if ((got.s1 != step || got.s2_part != s2_part % kM) && faults++ == 0)
                        first = "s1 " + std::to_string(s1) + " as " + std::to_string(x) +
                                ", text " + text;
                }
            }
        }
    }
    EXPECT_EQ(faults, 0) << "first at " << first;
}

} // namespace
