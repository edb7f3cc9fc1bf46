// Every kernel from sums at the edge of the deferred block: pending is
// kFoldBlock - j (j from 1: between steps, pending stays below the block),
// and s1 and s2 are what that many of the largest deferred values leave
// from kModulus - 1, the most the block allows. Past the block, one value
// more than that carries s2 past 2^64 (what is left of 2^64 is about j
// times s1), so a kernel that counts a value too few, or reduces a step
// late, in any of its loops, gives a wrong checksum.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "kernels.hpp"

using namespace adlersum;
using namespace testing_support;

namespace {

// How far below the block's end the sums start: past the values a kernel
// takes before its loops of one shape begin, and a few of their steps.
constexpr std::uint32_t kEdgeSweep = 200;

// The sums after kFoldBlock - j of the largest deferred values from
// kModulus - 1, for j from 1 to kEdgeSweep.
const std::vector<adler_sums>& edge_sums() {
    static const std::vector<adler_sums> edge = [] {
        std::vector<adler_sums> e(kEdgeSweep + 1);
        adler_sums a{kModulus - 1, kModulus - 1, 0};
        for (std::uint32_t n = 1; n <= kFoldBlock; ++n) {
            a.s1 += kLargestDeferred;
            a.s2 += a.s1;
            a.pending = n;
            if (kFoldBlock - n <= kEdgeSweep) e[kFoldBlock - n] = a;
        }
        return e;
    }();
    return edge;
}

std::uint32_t defined_checksum(adler_sums from, const std::vector<std::uint32_t>& values) {
    std::uint32_t s1 = static_cast<std::uint32_t>(from.s1 % kModulus);
    std::uint32_t s2 = static_cast<std::uint32_t>(from.s2 % kModulus);
    for (std::uint32_t v : values) {
        s1 = static_cast<std::uint32_t>(s1 + v) % kModulus; // s1 + v wraps in 32 bits
        s2 = (s2 + s1) % kModulus;
    }
    return s2 << 16 | s1;
}

// Lines of one shape, each piece's values in order; the largest values that
// cannot wrap s1 where the shape allows.
struct edge_case {
    const char* name;
    std::string piece;
    std::vector<std::uint32_t> values;
    friend void PrintTo(const edge_case& c, std::ostream* os) { *os << c.name; }
};

class DeferredEdge : public ::testing::TestWithParam<edge_case> {};

TEST_P(DeferredEdge, EveryKernelReducesInTime) {
    const edge_case& c = GetParam();
    std::string text;
    std::vector<std::uint32_t> values;
    // Several windows' worth past the sweep, so that the loops of one shape
    // take the values where the block ends.
    while (values.size() < 3 * kEdgeSweep || text.size() < 16 * 64) {
        text += c.piece;
        values.insert(values.end(), c.values.begin(), c.values.end());
    }
    text += '\n';
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (const auto& k : all_kernels()) {
        for (std::uint32_t j = 1; j <= kEdgeSweep; ++j) {
            scan_state st;
            st.sums = edge_sums()[j];
            // In two reads, the second from a place that moves with j.
            const std::size_t cut = text.size() / 2 + j;
            ASSERT_EQ(k.scan(st, p, p + cut), p + cut) << k.name;
            ASSERT_EQ(k.scan(st, p + cut, p + text.size()), p + text.size()) << k.name;
            finish(st);
            ASSERT_EQ(checksum(st.sums), defined_checksum(edge_sums()[j], values))
                << k.name << ", " << j << " values below the block's end";
        }
    }
}

// A number among `ones` one-digit numbers, as a line.
edge_case among_one_digit(const char* name, const std::string& number, std::uint32_t value,
                          int ones) {
    edge_case c{name, number, {value}};
    for (int i = 0; i < ones; ++i) {
        c.piece += " 9";
        c.values.push_back(9);
    }
    c.piece += '\n';
    return c;
}

const edge_case kEdgeCases[] = {
    {"ten_digits", "4294901775\n", {4294901775u}},
    {"sixteen_digits", "9999998125015055 ", {4294901775u}},
    {"nineteen_digits", "9999999997686251535 ", {4294901775u}},
    {"twenty_digits_after_minus", "-9999999997686382577 ", {4294901775u}},
    {"twenty_digits", "18446744073709486095 ", {4294901775u}},
    {"eight_digits", "99999999 ", {99999999u}},
    {"four_digits", "9999 ", {9999u}},
    {"one_digit", "9 ", {9u}},
    {"three_spaces", "4294901775   ", {4294901775u}},
    {"joined_by_signs", "+4294901775", {4294901775u}},
    {"short_signed", "-9999 +9999\t", {4294957297u, 9999u}},
    {"small_negatives", "-1 -32768 12345 -99 ", {4294967295u, 4294934528u, 12345u, 4294967197u}},
    {"small_negatives_among_long",
     "4294901775 -1 -2 -3 ",
     {4294901775u, 4294967295u, 4294967294u, 4294967293u}},
    {"mixed_to_twenty_digits",
     "-7 18446744073709551615\t+123456789012 -65520 ",
     {4294967289u, 4294967295u, 3197704724u, 4294901776u}},
    {"signed_to_nineteen_digits",
     "1844674407370955161 -12345678901234567\n",
     {2576980377u, 2727654521u}},
    {"zero_padded", "000000000000000000004294901775 ", {4294901775u}},
    // a number of 5 or 10 digits among one-digit ones: 30 and 27 numbers a
    // window, more than a window of such widths mostly holds
    among_one_digit("five_among_one_digit", "99999", 99999u, 29),
    among_one_digit("ten_among_one_digit", "4294901775", 4294901775u, 26),
    {"longer_than_a_window", std::string(70, '0') + "4294901775 ", {4294901775u}},
    {"longer_than_twenty_digits",
     "123456789012345678901234567890 4294901775 ",
     {4294967295u, 4294901775u}},
};

INSTANTIATE_TEST_SUITE_P(Shapes, DeferredEdge, ::testing::ValuesIn(kEdgeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Natural text that meets the same edge: three numbers of 20 digits, the
// largest value each, fill each window the kernels cut (63 bytes), so that
// kFoldBlock / 3 windows count the block exactly full; then one number
// more, read where the span ends, in one span.
TEST(DeferredEdgeText, WindowsThatFillTheBlockThenOneNumberMore) {
    static_assert(kFoldBlock % 3 == 0);
    std::string text;
    for (std::uint32_t i = 0; i < kFoldBlock; ++i)
        text += "18446744073709486095 ";
    text += "7";
    std::vector<std::uint32_t> values(kFoldBlock, 4294901775u);
    values.push_back(7);
    const std::uint32_t want = defined_checksum(adler_sums{}, values);
    for (const auto& k : all_kernels())
        EXPECT_EQ(scan_pieces(k.scan, text).checksum, want) << k.name;
}

} // namespace
