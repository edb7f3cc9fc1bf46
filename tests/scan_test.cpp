#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "kernels.hpp"
#include "model.hpp"

using namespace testing_support;

namespace {

struct scan_case {
    std::string name;
    std::string input;
    std::vector<std::uint32_t> values; // what the reading yields, in order
    bool ended;                        // a byte stops the reading early
};

std::string zeros(std::size_t n) {
    return std::string(n, '0');
}

// Text of several windows' length, so that the vector kernels convert it.
std::string repeat(const std::string& piece, int times) {
    std::string s;
    for (int i = 0; i < times; ++i)
        s += piece;
    return s;
}

std::vector<std::uint32_t> repeat_values(const std::vector<std::uint32_t>& values, int times) {
    std::vector<std::uint32_t> all;
    for (int i = 0; i < times; ++i)
        all.insert(all.end(), values.begin(), values.end());
    return all;
}

const scan_case kCases[] = {
    {"empty", "", {}, false},
    {"six_spaces", " \t\n\v\f\r", {}, false},
    {"abc", "97 98 99", {97, 98, 99}, false},
    {"mixed_spaces", "\r\f97\n98\t\v 99\n", {97, 98, 99}, false},
    {"zero", "0", {0}, false},
    {"top_unsigned", "4294967295", {4294967295u}, false},
    {"stop_at_letter", "1 2 x 3", {1, 2}, true},
    {"digits_then_letters", "12abc", {12}, true},
    {"plus_joins", "12+5", {12, 5}, false},
    {"minus_joins", "1-2", {1, 4294967294u}, false},
    {"plus_sign", "+5", {5}, false},
    {"minus_one", "-1", {4294967295u}, false},
    {"minus_zero", "-0", {0}, false},
    {"hex_is_not_read", "0x10", {0}, true},
    {"past_32_bits", "4294967296", {0}, false},
    {"eleven_digits", "99999999999", {1215752191}, false},
    {"top_of_64_bits", "18446744073709551615", {4294967295u}, false},
    {"past_64_bits", "18446744073709551616", {4294967295u}, false},
    {"far_past_64_bits", "1844674407370955161500000", {4294967295u}, false},
    {"minus_top_of_64", "-18446744073709551615", {1}, false},
    {"minus_past_64", "-18446744073709551616", {4294967295u}, false},
    {"minus_2_to_32", "-4294967296", {0}, false},
    {"leading_zeros", zeros(40) + "1", {1}, false},
    {"zeros_then_top_of_64", zeros(70) + "18446744073709551615 3", {4294967295u, 3}, false},
    {"sign_then_space", "5 + 6", {5}, true},
    {"two_signs", "5 +-6", {5}, true},
    {"double_minus", "--5", {}, true},
    {"sign_at_end", "7-", {7}, false},
    {"lone_sign", "-", {}, false},
    {"sign_then_letter", "+x", {}, true},
    {"nul_is_not_space", std::string("1\0 2", 4), {1}, true},
    {"nel_is_not_space", "1\x85 2", {1}, true},
    {"nbsp_is_not_space", "1\xa0 2", {1}, true},
    {"high_byte", "\xff", {}, true},
    {"od_line", "   0 255  16   7\n", {0, 255, 16, 7}, false},
    {"end_inside_number", "10 20 3", {10, 20, 3}, false},
    // long enough for the vector kernels: every slot width, signs, wraps
    {"windows_of_short_numbers", repeat("  7 255  16   0\n", 20),
     repeat_values({7, 255, 16, 0}, 20), false},
    {"windows_of_8_digits", repeat("12345678 9 87654321\n", 12),
     repeat_values({12345678, 9, 87654321}, 12), false},
    {"windows_of_10_digits", repeat("1 2 3 4 5 1000000002 4294967295\n", 8),
     repeat_values({1, 2, 3, 4, 5, 1000000002, 4294967295u}, 8), false},
    {"windows_of_10_digits_past_32_bits", repeat("9999999999 4294967296 1000000000\n", 6),
     repeat_values({1410065407u, 0, 1000000000u}, 6), false},
    {"windows_of_signed_10_digits", repeat("-4294967295 +1000000002 -123\n", 6),
     repeat_values({1, 1000000002, 4294967173u}, 6), false},
    {"windows_of_16_digits", repeat("9999999999999999 0000000000000001 ", 6),
     repeat_values({static_cast<std::uint32_t>(9999999999999999ull), 1}, 6), false},
    {"windows_with_signs", repeat("-1 +2 -300 4-5 -0 ", 14),
     repeat_values({4294967295u, 2, 4294966996u, 4, 4294967291u, 0}, 14), false},
    {"windows_then_a_stop", repeat("11 22 33 ", 20) + "x 44", repeat_values({11, 22, 33}, 20),
     true},
    // a control byte sorts below ' ', where a window may be cut, yet stops the reading
    {"windows_then_a_control_byte", repeat("11 22 33 ", 20) + "\x01" + "44 55",
     repeat_values({11, 22, 33}, 20), true},
    // a signed number open across the first two windows, near the end
    {"signed_run_open_near_end",
     std::string(1, '-') + std::string(70, '1') + std::string(60, ' '),
     {4294967295u},
     false},
    {"signed_number_across_windows",
     std::string(62, ' ').append("-12345678901 ").append(70, ' '),
     {static_cast<std::uint32_t>(-12345678901ll)},
     false},
};

void PrintTo(const scan_case& c, std::ostream* os) {
    *os << c.name;
}

class ScanTable : public ::testing::TestWithParam<scan_case> {};

TEST_P(ScanTable, EveryKernelEveryCut) {
    const scan_case& c = GetParam();
    const scan_outcome expected{model_checksum(c.values), c.ended};
    for (const auto& k : all_kernels()) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(scan_pieces(k.scan, c.input), expected) << "whole";
        for (std::size_t cut = 0; cut <= c.input.size(); ++cut)
            EXPECT_EQ(scan_pieces(k.scan, c.input, {cut}), expected) << "cut at " << cut;
        std::vector<std::size_t> every;
        for (std::size_t i = 1; i < c.input.size(); ++i)
            every.push_back(i);
        EXPECT_EQ(scan_pieces(k.scan, c.input, every), expected) << "one byte at a time";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ScanTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

// A digit run far longer than any read keeps its value and takes no room.
TEST(ScanLongRuns, ZerosAndOverflowAcrossManyPieces) {
    const std::string long_zeros = zeros(3'000'000) + "42 7";
    const std::string long_overflow = "9" + zeros(3'000'000) + " 7";
    for (const auto& k : all_kernels()) {
        SCOPED_TRACE(k.name);
        std::vector<std::size_t> cuts;
        for (std::size_t at = 65536; at < long_zeros.size(); at += 65536 + 17)
            cuts.push_back(at);
        EXPECT_EQ(scan_pieces(k.scan, long_zeros, cuts),
                  (scan_outcome{model_checksum({42, 7}), false}));
        EXPECT_EQ(scan_pieces(k.scan, long_overflow, cuts),
                  (scan_outcome{model_checksum({4294967295u, 7}), false}));
    }
}

} // namespace

namespace {

// More numbers in one span than a kernel may hold back before folding, each
// the largest of its width (the largest value that cannot wrap, written with
// 10 and with 16 digits; the largest of 8 and of 4 digits), so that any
// deferred sum at its limit shows.
TEST(ScanLongSpans, LargestValuesPastEveryLimit) {
    const std::pair<const char*, std::uint32_t> largest[] = {{"4294901775", 4294901775u},
                                                             {"9999998125015055", 4294901775u},
                                                             {"99999999", 99999999u},
                                                             {"9999", 9999u}};
    for (const auto& [number, v] : largest) {
        const int count = 100'000;
        const std::string text = repeat(std::string(number) + ' ', count);
        const std::vector<std::uint32_t> values(count, v);
        for (const auto& k : all_kernels()) {
            SCOPED_TRACE(k.name);
            EXPECT_EQ(scan_pieces(k.scan, text), (scan_outcome{model_checksum(values), false}))
                << number;
        }
    }
}

} // namespace
