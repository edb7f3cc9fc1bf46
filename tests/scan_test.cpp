#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <iterator>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "kernels.hpp"
#include "model.hpp"
#include "swar.hpp"

using namespace testing_support;

namespace {

struct scan_case {
    std::string name;
    std::string input;
    std::vector<std::uint32_t> values; // what the reading yields, in order
    std::string rest;                  // what it leaves unread: empty when it reaches the end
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

std::vector<std::uint32_t> operator+(std::vector<std::uint32_t> a,
                                     const std::vector<std::uint32_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// s1 = 65520 before every 4294901776, the smallest value that wraps it (to 0).
const std::string kWrapsAtThreshold = "65519 " + repeat("4294901776 65520 ", 40) + "4294901776\n";
const std::vector<std::uint32_t> kWrapsAtThresholdValues = std::vector<std::uint32_t>{65519} +
                                                           repeat_values({4294901776u, 65520}, 40) +
                                                           std::vector<std::uint32_t>{4294901776u};

const std::string kWindowsOfSmallNumbers = repeat("11 22 33 ", 20);
const std::vector<std::uint32_t> kWindowsOfSmallValues = repeat_values({11, 22, 33}, 20);

const scan_case kCases[] = {
    {"empty", "", {}, ""},
    {"six_spaces", " \t\n\v\f\r", {}, ""},
    {"abc", "97 98 99", {97, 98, 99}, ""},
    {"mixed_spaces", "\r\f97\n98\t\v 99\n", {97, 98, 99}, ""},
    {"zero", "0", {0}, ""},
    {"top_unsigned", "4294967295", {4294967295u}, ""},
    {"stop_at_letter", "1 2 x 3 4\n", {1, 2}, "x 3 4\n"},
    {"digits_then_letters", "12abc", {12}, "abc"},
    {"plus_joins", "12+5", {12, 5}, ""},
    {"minus_joins", "1-2", {1, 4294967294u}, ""},
    {"plus_sign", "+5", {5}, ""},
    {"minus_one", "-1", {4294967295u}, ""},
    {"minus_zero", "-0", {0}, ""},
    {"hex_is_not_read", "0x10", {0}, "x10"},
    {"past_32_bits", "4294967296", {0}, ""},
    {"eleven_digits", "99999999999", {1215752191}, ""},
    {"top_of_64_bits", "18446744073709551615", {4294967295u}, ""},
    {"past_64_bits", "18446744073709551616", {4294967295u}, ""},
    {"far_past_64_bits", "1844674407370955161500000", {4294967295u}, ""},
    {"minus_top_of_64", "-18446744073709551615", {1}, ""},
    {"minus_past_64", "-18446744073709551616", {4294967295u}, ""},
    {"minus_2_to_32", "-4294967296", {0}, ""},
    {"leading_zeros", zeros(40) + "1", {1}, ""},
    {"zeros_then_top_of_64", zeros(70) + "18446744073709551615 3", {4294967295u, 3}, ""},
    // an overflow is the number's own: the next ones, signed or not, start afresh
    {"overflow_then_signed",
     std::string(30, '9') + " -5 +7 8",
     {4294967295u, 4294967291u, 7, 8},
     ""},
    {"long_overflow_then_signed",
     std::string(300, '9') + "-5 +7 8",
     {4294967295u, 4294967291u, 7, 8},
     ""},
    // a sign is taken even when no digit follows; the byte after it is not
    {"sign_then_space", "5 + 6 tail", {5}, " 6 tail"},
    {"sign_then_letter", "5 +x tail", {5}, "x tail"},
    {"two_signs", "5 +-6", {5}, "-6"},
    {"double_minus", "--5 rest", {}, "-5 rest"},
    {"sign_at_end", "7-", {7}, ""},
    {"lone_sign", "-", {}, ""},
    {"nul_is_not_space", std::string("1\0 2", 4), {1}, std::string("\0 2", 3)},
    {"nel_is_not_space", "1\x85 2", {1}, "\x85 2"},
    {"nbsp_is_not_space", "1\xa0 2", {1}, "\xa0 2"},
    {"high_byte", "\xff", {}, "\xff"},
    // the bytes just outside each class: none is white space, a digit or a sign
    {"backspace", "1 \x08 2", {1}, "\x08 2"},
    {"shift_out", "1 \x0e 2", {1}, "\x0e 2"},
    {"unit_separator", "1 \x1f 2", {1}, "\x1f 2"},
    {"exclamation", "1 !2", {1}, "!2"},
    {"slash", "1 /2", {1}, "/2"},
    {"colon", "1 :2", {1}, ":2"},
    {"delete", "1 \x7f 2", {1}, "\x7f 2"},
    {"byte_0x80", "1 \x80 2", {1}, "\x80 2"},
    {"comma_after_plus", "1 +, 2", {1}, ", 2"},
    {"od_line", "   0 255  16   7\n", {0, 255, 16, 7}, ""},
    {"end_inside_number", "10 20 3", {10, 20, 3}, ""},
    // long enough for the vector kernels: every slot width, signs, wraps
    {"windows_of_short_numbers", repeat("  7 255  16   0\n", 20),
     repeat_values({7, 255, 16, 0}, 20), ""},
    {"windows_of_1_digit", repeat("1 2 3 4 5 6 7 8 9 0\n", 8),
     repeat_values({1, 2, 3, 4, 5, 6, 7, 8, 9, 0}, 8), ""},
    {"windows_of_8_digits", repeat("12345678 9 87654321\n", 12),
     repeat_values({12345678, 9, 87654321}, 12), ""},
    {"windows_of_10_digits", repeat("1 2 3 4 5 1000000002 4294967295\n", 8),
     repeat_values({1, 2, 3, 4, 5, 1000000002, 4294967295u}, 8), ""},
    {"windows_of_10_digits_past_32_bits", repeat("9999999999 4294967296 1000000000\n", 6),
     repeat_values({1410065407u, 0, 1000000000u}, 6), ""},
    {"windows_of_signed_10_digits", repeat("-4294967295 +1000000002 -123\n", 6),
     repeat_values({1, 1000000002, 4294967173u}, 6), ""},
    {"windows_of_16_digits", repeat("9999999999999999 0000000000000001 ", 6),
     repeat_values({static_cast<std::uint32_t>(9999999999999999ull), 1}, 6), ""},
    {"windows_of_20_digits",
     repeat("18446744073709551615 18446744073709551616 -18446744073709551615 99999999999999999 "
            "-12345678901234567890 -18446744073709551616 -99999999999999999999 "
            "-18440000000000000000 ",
            4),
     repeat_values({4294967295u, 4294967295u, 1, 1569325055u, 350287150u, 4294967295u, 4294967295u,
                    97255424u},
                   4),
     ""},
    {"numbers_longer_than_a_window",
     "-" + zeros(80) + "4294967295 +" + std::string(100, '1') + " " + zeros(63) + "7\n" +
         std::string(63, '9') + "+5 " + zeros(200) + "\t-" + zeros(50) + "18446744073709551616 " +
         zeros(60) + "12345678901234567890 -" + zeros(70) + "12345678901234567890 " + zeros(60) +
         "12345678901234567890123 ",
     {1, 4294967295u, 7, 4294967295u, 5, 0, 4294967295u, 3944680146u, 350287150u, 4294967295u},
     ""},
    // s1 at 0 (65521 before it is reduced) before 4294967295, which then
    // does not wrap it, and again after 196339
    {"long_numbers_with_s1_at_zero",
     "65520 " + std::string(100, '9') + " 196339 " + std::string(100, '9') +
         repeat(" " + std::string(90, '9'), 3) + "\n",
     {65520, 4294967295u, 196339, 4294967295u, 4294967295u, 4294967295u, 4294967295u},
     ""},
    {"windows_joined_by_signs", "12" + repeat("+5-7+1234-12", 12) + " ",
     std::vector<std::uint32_t>{12} + repeat_values({5, 4294967289u, 1234, 4294967284u}, 12), ""},
    {"windows_of_one_digit_joined_by_signs", "1" + repeat("+5-7", 40) + " ",
     std::vector<std::uint32_t>{1} + repeat_values({5, 4294967289u}, 40), ""},
    {"windows_joined_then_two_signs", "12" + repeat("+5-12", 12) + "--7 8",
     std::vector<std::uint32_t>{12} + repeat_values({5, 4294967284u}, 12), "-7 8"},
    // runs of windows of one shape, then of another: each run's own loop
    // must hand over the first window it cannot take
    {"windows_of_4_then_8_digits", repeat("1234 5678 ", 14) + repeat("12345678 ", 10),
     repeat_values({1234, 5678}, 14) + repeat_values({12345678}, 10), ""},
    {"windows_of_8_then_10_digits",
     repeat("12345678 87654321 ", 8) + repeat("123456789 1234567890 ", 6),
     repeat_values({12345678, 87654321}, 8) + repeat_values({123456789, 1234567890}, 6), ""},
    {"windows_of_10_then_20_digits", repeat("1234567890 ", 12) + repeat("12345678901234567890 ", 6),
     repeat_values({1234567890}, 12) + repeat_values({3944680146u}, 6), ""},
    {"windows_of_20_then_25_digits",
     repeat("12345678901234567890 ", 8) + "1234567890123456789012345 " +
         repeat("12345678901234567890 ", 4),
     repeat_values({3944680146u}, 8) + std::vector<std::uint32_t>{4294967295u} +
         repeat_values({3944680146u}, 4),
     ""},
    {"windows_of_numbers_longer_than_20_digits",
     repeat("000000000000000000000123456 -0000000000000000000000042 -100000000000000000000 "
            "099999999999999999999 7 00000000000000000000000000000 -0000000000000000000000000001 ",
            4),
     repeat_values({123456, 4294967254u, 4294967295u, 4294967295u, 7, 0, 4294967295u}, 4), ""},
    // columns padded wider than 64-bit values, a run of them: past 2^64 -
    // 1, zeros alone, 20 digits after the zeros; then a number of 40
    // digits after its zeros, and the columns again
    {"columns_padded_past_20_digits",
     repeat("000018446744073709551615 000018446744073709551616 000000000000000000000000 "
            "000012345678901234567890\n",
            4) +
         "00" + repeat("1234567890", 4) + " " +
         repeat("000018446744073709551615 000012345678901234567890\n", 3),
     repeat_values({4294967295u, 4294967295u, 0, 3944680146u}, 4) +
         std::vector<std::uint32_t>{4294967295u} + repeat_values({4294967295u, 3944680146u}, 3),
     ""},
    {"windows_of_signed_4_then_signed_10_digits",
     repeat("-12 +34 ", 16) + repeat("-1234567890 ", 12),
     repeat_values({4294967284u, 34}, 16) + repeat_values({3060399406u}, 12), ""},
    {"windows_of_signed_10_then_signed_20_digits",
     repeat("-1234567890 ", 12) + repeat("-12345678901234567890 ", 6),
     repeat_values({3060399406u}, 12) + repeat_values({350287150u}, 6), ""},
    {"windows_of_short_numbers_then_signs", repeat("11 22 33 ", 20) + repeat("-1 +2 33 ", 20),
     repeat_values({11, 22, 33}, 20) + repeat_values({4294967295u, 2, 33}, 20), ""},
    {"windows_of_plus_signs_of_every_width",
     repeat("+12 +3 ", 12) + repeat("+1234567 +12 ", 8) + repeat("+1234567890123 ", 8) +
         repeat("+12345678901234567890 ", 6) + repeat("+5 -6 ", 12),
     repeat_values({12, 3}, 12) + repeat_values({1234567, 12}, 8) +
         repeat_values({1912276171u}, 8) + repeat_values({3944680146u}, 6) +
         repeat_values({5, 4294967290u}, 12),
     ""},
    {"windows_of_10_digits_then_signs", repeat("1234567890 ", 12) + repeat("-5 +6 ", 20),
     repeat_values({1234567890}, 12) + repeat_values({4294967291u, 6}, 20), ""},
    // runs of windows of long or signed numbers, which the portable kernel
    // takes one number at a time: each way it leaves that, and every width
    // between numbers one white-space byte apart
    {"lines_one_apart_then_two_apart", repeat("1234567890\n", 14) + repeat("1234567890\r\n", 8),
     repeat_values({1234567890}, 22), ""},
    {"lines_one_apart_of_every_width",
     repeat("1234567890\n1\t12\v1234567\f12345678\r123456789 12345678901\n1234567890123 "
            "123456789012345\n",
            4),
     repeat_values(
         {1234567890, 1, 12, 1234567, 12345678, 123456789, 3755744309u, 1912276171u, 2249056121u},
         4),
     ""},
    {"signed_lines_one_apart_of_every_width",
     repeat("-1234567890\n+1\t-12\v1234567\f-12345678\r+123456789 -12345678901\n-1234567890123 "
            "+123456789012345\n",
            4),
     repeat_values({3060399406u, 1, 4294967284u, 1234567, 4282621618u, 123456789, 539222987,
                    2382691125u, 2249056121u},
                   4),
     ""},
    {"lines_a_few_apart", repeat(" 1\t\t22\r\n-333 \v\f 4444\n+55555 \r\n666666\n", 8),
     repeat_values({1, 22, 4294966963u, 4444, 55555, 666666}, 8), ""},
    {"signed_lines_of_20_digits",
     repeat("-18446744073709551615\n-18446744073709551616\n+99999999999999999999999\n"
            "-12345678901234567890\n",
            6),
     repeat_values({1, 4294967295u, 4294967295u, 350287150u}, 6), ""},
    {"lines_one_apart_then_longer_numbers",
     repeat("4294967295\n", 14) + "1234567890123456\n12345678901234567890123\n" +
         "123456789012345678901234567 5\n" + repeat("4294967295\n", 14),
     repeat_values({4294967295u}, 14) +
         std::vector<std::uint32_t>{1015724736, 4294967295u, 4294967295u, 5} +
         repeat_values({4294967295u}, 14),
     ""},
    {"lines_one_apart_then_joined_by_signs",
     repeat("1234567890\n", 14) + "1234567890-5+6\n-1234567890\n+5\n" + repeat("1234567890\n", 14),
     repeat_values({1234567890}, 14) +
         std::vector<std::uint32_t>{1234567890, 4294967291u, 6, 3060399406u, 5} +
         repeat_values({1234567890}, 14),
     ""},
    {"lines_one_apart_then_a_stop", repeat("1234567890\n", 14) + "12x  5" + repeat("5\n", 40),
     repeat_values({1234567890}, 14) + std::vector<std::uint32_t>{12}, "x  5" + repeat("5\n", 40)},
    {"signed_lines_then_a_stop", repeat("-1234567890\n", 14) + "-12x5" + repeat("5\n", 40),
     repeat_values({3060399406u}, 14) + std::vector<std::uint32_t>{4294967284u},
     "x5" + repeat("5\n", 40)},
    {"signed_lines_then_a_lone_sign", repeat("-1234567890\n", 14) + "- " + repeat("5\n", 40),
     repeat_values({3060399406u}, 14), " " + repeat("5\n", 40)},
    {"signed_lines_then_long_numbers",
     repeat("-1234567890\n", 14) + "-" + zeros(30) + "5 -" + std::string(30, '1') + " +" +
         std::string(30, '2') + "\n" + repeat("-1234567890\n", 14),
     repeat_values({3060399406u}, 14) +
         std::vector<std::uint32_t>{4294967291u, 4294967295u, 4294967295u} +
         repeat_values({3060399406u}, 14),
     ""},
    // s1 driven to 65520, then to exactly 65521, and below the size of a
    // negated value (which wraps to s1 - m + 2^32) and to exactly its size
    {"windows_with_signs_at_the_edges_of_s1",
     repeat("9999 9999 9999 9999 9999 9999 5525 1 -5 -220 1 ", 8),
     repeat_values({9999, 9999, 9999, 9999, 9999, 9999, 5525, 1, 4294967291u, 4294967076u, 1}, 8),
     ""},
    // Numbers after a '-' that do not wrap s1 one after another, in byte
    // pairs next to each other: from s1 = 0, -220 leaves 5 and -9 then 221
    // (neither wraps), and -221 brings s1 back to 0.
    {"windows_of_numbers_after_a_minus_that_do_not_wrap_in_a_row", "-1" + repeat("-220-9-221", 20),
     repeat_values({4294967295u}, 1) + repeat_values({4294967076u, 4294967287u, 4294967075u}, 20),
     ""},
    // The largest steps of 4 digits, joined by signs, windows of them one
    // way and then the other: the prefix sums of a window's steps pass
    // several multiples of 65521 both ways.
    {"windows_of_the_largest_steps_joined_by_signs",
     repeat("-9999", 30) + repeat("+9999", 30) + repeat("-9999+9999+9999", 10),
     repeat_values({4294957297u}, 30) + repeat_values({9999}, 30) +
         repeat_values({4294957297u, 9999, 9999}, 10),
     ""},
    // Numbers joined by signs, stepped one at a time with s1 kept reduced:
    // from s1 = 0 (after a large value: 4294967071, not reduced), s1
    // driven to exactly m, m - 1 and m + 1 before a -m, for m = 1, 225 and
    // 9999 (the largest of 4 digits): m wraps s1 to 0, m - 1 leaves 224 (2^32
    // - 1), which -224 wraps to 0, and m + 1 leaves 1.
    {"windows_joined_by_signs_at_the_edges_of_each_wrap",
     "4294901775 65295 " + repeat("+1-1+0-1-224+2-1-1+225-225+224-225-224+226-225-1"
                                  "+9999-9999+9998-9999-224+9999+1-9999-1",
                                  12),
     std::vector<std::uint32_t>{4294901775u, 65295} +
         repeat_values({1,           4294967295u, 0,           4294967295u, 4294967072u,
                        2,           4294967295u, 4294967295u, 225,         4294967071u,
                        224,         4294967071u, 4294967072u, 226,         4294967071u,
                        4294967295u, 9999,        4294957297u, 9998,        4294957297u,
                        4294967072u, 9999,        1,           4294957297u, 4294967295u},
                       12),
     ""},
    // Windows of 31 one-digit numbers joined by a '-' (as many as a window
    // cut before its last sign holds), -0 among them, which is 0 as
    // without a sign.
    {"windows_of_32_one_digit_numbers_joined_by_a_minus", repeat("-1-0-9-5", 40),
     repeat_values({4294967295u, 0, 4294967287u, 4294967291u}, 40), ""},
    // Numbers of 1 to 4 digits joined by signs, in pieces of 21 bytes, so
    // that windows end at every offset of a piece (cut before the last
    // sign), then a stop: the loop ends with the last window it took
    // formed and still to step.
    {"numbers_joined_by_signs_cut_at_every_offset_then_a_stop",
     repeat("-1-22-333-4444+55+0-0", 40) + "-7x-1",
     repeat_values({4294967295u, 4294967274u, 4294966963u, 4294962852u, 55, 0, 0}, 40) +
         std::vector<std::uint32_t>{4294967289u},
     "x-1"},
    // Columns of small negative numbers (values from the wrap threshold up,
    // and just below it) between signed lines: windows of them, one after
    // another, are folded with s1 kept reduced, and the lines after them not.
    {"windows_of_small_negative_numbers",
     repeat(repeat("-1234567890\n", 14) +
                repeat(" -32768  32767 -65520 -65521 -99999     -1      0  +5000 -12345\n", 10),
            2),
     repeat_values(repeat_values({3060399406u}, 14) +
                       repeat_values({4294934528u, 32767, 4294901776u, 4294901775u, 4294867297u,
                                      4294967295u, 0, 5000, 4294954951u},
                                     10),
                   2),
     ""},
    // Columns of numbers of up to 5 digits with signs (od -td2 text), whose
    // windows have their values formed all at once where a number of 5
    // digits begins with 5 or less, and not where one begins with 6 or where
    // a longer number comes among them.
    {"columns_of_signed_numbers_of_up_to_5_digits",
     repeat("-1234567890\n", 14) +
         repeat(" -32768  32767 -59999  59999 -10000     -1      0  +5000 -12345\n", 8) +
         repeat(" -50000  -9999 -60000  12345 -69999  65521\n", 4) +
         repeat(" -1  -2 123456  -3  -4 1000000  -5\n", 4) +
         repeat(" -32768  32767 -59999  59999 -10000     -1      0  +5000 -12345\n", 4),
     repeat_values({3060399406u}, 14) +
         repeat_values({4294934528u, 32767, 4294907297u, 59999, 4294957296u, 4294967295u, 0, 5000,
                        4294954951u},
                       8) +
         repeat_values({4294917296u, 4294957297u, 4294907296u, 12345, 4294897297u, 65521}, 4) +
         repeat_values(
             {4294967295u, 4294967294u, 123456, 4294967293u, 4294967292u, 1000000, 4294967291u},
             4) +
         repeat_values({4294934528u, 32767, 4294907297u, 59999, 4294957296u, 4294967295u, 0, 5000,
                        4294954951u},
                       4),
     ""},
    // The same columns, then (from s1 = 61163 after them) numbers after a
    // '-' that do not wrap s1 with s1 - m = -1, -225, -30000 (from s1 = 0)
    // and -226: 2^32 - m leaves s1 - m + 225 there, which is below 225 for the
    // first two (0 for -225), and 65520 for the last.
    {"columns_of_5_digits_after_a_minus_that_leave_s1_below_225",
     repeat(" -32768  32767 -59999  59999 -10000     -1      0  +5000 -12345\n", 8) +
         "  34358 -30001  29776 -30225 -30000 -35972      1\n" +
         repeat(" -32768  32767 -59999  59999 -10000     -1      0  +5000 -12345\n", 4),
     repeat_values(
         {4294934528u, 32767, 4294907297u, 59999, 4294957296u, 4294967295u, 0, 5000, 4294954951u},
         8) +
         std::vector<std::uint32_t>{34358, 4294937295u, 29776, 4294937071u, 4294937296u,
                                    4294931324u, 1} +
         repeat_values({4294934528u, 32767, 4294907297u, 59999, 4294957296u, 4294967295u, 0, 5000,
                        4294954951u},
                       4),
     ""},
    // The same columns, then (from s1 = 61163 after them, brought to 0)
    // s1 driven to exactly m, m - 1 and m + 1 before a -m, for m = 1, 225
    // and 59999 (the largest these windows take): m wraps s1 to 0, m - 1
    // leaves 224, which -224 wraps to 0, and m + 1 leaves 1.
    {"columns_of_5_digits_at_the_edges_of_each_wrap",
     repeat(" -32768  32767 -59999  59999 -10000     -1      0  +5000 -12345\n", 8) +
         " -30000 -31163      1     -1      0     -1   -224      2     -1\n"
         "     -1    225   -225    224   -225   -224    226   -225     -1\n"
         "  59999 -59999  59998 -59999   -224  59999      1 -59999     -1\n" +
         repeat(" -32768  32767 -59999  59999 -10000     -1      0  +5000 -12345\n", 4),
     repeat_values(
         {4294934528u, 32767, 4294907297u, 59999, 4294957296u, 4294967295u, 0, 5000, 4294954951u},
         8) +
         std::vector<std::uint32_t>{4294937296u, 4294936133u, 1,           4294967295u, 0,
                                    4294967295u, 4294967072u, 2,           4294967295u, 4294967295u,
                                    225,         4294967071u, 224,         4294967071u, 4294967072u,
                                    226,         4294967071u, 4294967295u, 59999,       4294907297u,
                                    59998,       4294907297u, 4294967072u, 59999,       1,
                                    4294907297u, 4294967295u} +
         repeat_values({4294934528u, 32767, 4294907297u, 59999, 4294957296u, 4294967295u, 0, 5000,
                        4294954951u},
                       4),
     ""},
    // Signed lines, then lines of small negative numbers: a run of those
    // is folded with s1 kept reduced, from wherever the sums stood.
    {"lines_of_small_negative_numbers",
     repeat("-1234567890\n", 20) +
         repeat("-1\n-65520\n-65521\n-99999\n-0\n-12345\n+7\n-32768\n", 12) +
         repeat("-1234567890\n", 6),
     repeat_values({3060399406u}, 20) +
         repeat_values(
             {4294967295u, 4294901776u, 4294901775u, 4294867297u, 0, 4294954951u, 7, 4294934528u},
             12) +
         repeat_values({3060399406u}, 6),
     ""},
    // Signed 20-digit lines, then numbers of 17 to 20 digits among small
    // negative ones, three to a line: s1 is kept reduced for those (from a
    // window that ends with a large value, so that s1 has to be reduced
    // first: the spaces put the end of a window there), and driven to
    // exactly 5 before a -5 (which wraps it to 0) and to 4 before another
    // (which does not), and to 65520 before -65520 (the wrap threshold,
    // which wraps it); values past 2^64 - 1 among them; then lines enough
    // windows long without small negative numbers, and the small ones again.
    {"windows_of_20_digits_among_small_negative_numbers",
     repeat("-12345678901234567890\n", 8) + std::string(40, ' ') +
         "-1 -2 -3 10000000000000000000\n" + repeat("12345678901234567890\n", 6) +
         repeat("-7 -7 -7 10000000000064554 -5 10000000000029516 -5 10000000000059793\n", 6) +
         repeat("-1 -2 -3 18446744073709551616 -18446744073709551616 18446744073709551615 "
                "-18446744073709551615\n",
                3) +
         repeat("-1 -2 -3 10000000000064557 -65520 -65521 -99999 -0 +5 10000000000028495\n", 4) +
         repeat("-12345678901234567890\n", 100) +
         repeat("-7 -7 -7 10000000000064554 -5 10000000000029516 -5 10000000000059793\n", 3),
     repeat_values({350287150}, 8) +
         std::vector<std::uint32_t>{4294967295u, 4294967294u, 4294967293u, 2313682944u} +
         repeat_values({3944680146u}, 6) +
         repeat_values({4294967289u, 4294967289u, 4294967289u, 1874983978, 4294967291u, 1874948940,
                        4294967291u, 1874979217},
                       6) +
         repeat_values(
             {4294967295u, 4294967294u, 4294967293u, 4294967295u, 4294967295u, 4294967295u, 1}, 3) +
         repeat_values({4294967295u, 4294967294u, 4294967293u, 1874983981, 4294901776u, 4294901775u,
                        4294867297u, 0, 5, 1874947919},
                       4) +
         repeat_values({350287150}, 100) +
         repeat_values({4294967289u, 4294967289u, 4294967289u, 1874983978, 4294967291u, 1874948940,
                        4294967291u, 1874979217},
                       3),
     ""},
    // Signed 20-digit lines (the loop of four numbers at a time, s1 kept as
    // a fraction), then numbers that drive s1 to exactly m before a -m,
    // which wraps it to 0, and to m - 1 before another, which does not,
    // for m = 1, 225, 65520 and 5000; 2^32 - 1 from s1 = 0 and 1, -1 from 0,
    // -65520 from 65520 and 65519.
    {"turns_of_four_wrapping_at_every_edge",
     repeat("-12345678901234567890\n", 8) +
         "99955495 -1 99919525 -1 -98765432109876543210\n"
         "99919527 -225 99919749 -225 -98765432109876543210\n"
         "99984822 -65520 99985044 -65520 -98765432109876543210\n"
         "99924302 -5000 99924524 -5000 -98765432109876543210\n"
         "99984823 4294967295\n99984823 4294967295\n99919525 -1\n99984821 -65520\n"
         "99985044 -65520\n" +
         repeat("-1 12345678901234567890\n", 4),
     repeat_values({350287150}, 8) +
         std::vector<std::uint32_t>{
             99955495,    4294967295u, 99919525,    4294967295u, 4294967295u, 99919527,
             4294967071u, 99919749,    4294967071u, 4294967295u, 99984822,    4294901776u,
             99985044,    4294901776u, 4294967295u, 99924302,    4294962296u, 99924524,
             4294962296u, 4294967295u, 99984823,    4294967295u, 99984823,    4294967295u,
             99919525,    4294967295u, 99984821,    4294901776u, 99985044,    4294901776u} +
         repeat_values({4294967295u, 3944680146u}, 4),
     ""},
    // Numbers of 20 digits after a '-' and not, at 2^64 - 1 and past it
    // (saturated, after a '-' too), three to the 64 bytes a turn takes, so
    // that a turn has fewer than four; among them numbers of 21 and 25
    // digits, which the loop leaves to the windows.
    {"turns_of_three_20_digit_numbers_at_2_to_the_64",
     repeat("-12345678901234567890\n", 8) +
         repeat("-18446744073709551615 18446744073709551615 -18446744073709551616\n"
                "18446744073709551616 -10000000000000000000 -1\n",
                4) +
         "-100000000000000000000 -1 012345678901234567890 123456789012345678901\n"
         "-1000000000000000000000000 -1\n" +
         repeat("-18446744073709551615 18446744073709551615 -18446744073709551616\n"
                "18446744073709551616 -10000000000000000000 -1\n",
                4),
     repeat_values({350287150}, 8) +
         repeat_values({1, 4294967295u, 4294967295u, 4294967295u, 1981284352, 4294967295u}, 4) +
         std::vector<std::uint32_t>{4294967295u, 4294967295u, 3944680146u, 4294967295u, 4294967295u,
                                    4294967295u} +
         repeat_values({1, 4294967295u, 4294967295u, 4294967295u, 1981284352, 4294967295u}, 4),
     ""},
    // Lines of 14 numbers joined by '-' (each may wrap s1) and a signed
    // 20-digit one, for more than a period of the loop of four at a time.
    {"turns_of_many_values_that_may_wrap",
     repeat("-1-2-3-4-5-6-7-8-9-10-11-12-13-14 -12345678901234567890\n", 48),
     repeat_values({4294967295u, 4294967294u, 4294967293u, 4294967292u, 4294967291u, 4294967290u,
                    4294967289u, 4294967288u, 4294967287u, 4294967286u, 4294967285u, 4294967284u,
                    4294967283u, 4294967282u, 350287150},
                   48),
     ""},
    // Lines of numbers longer than 16 or 20 digits only by their leading
    // zeros (all zeros too) among lines of 10 and of 20 digits, and numbers
    // long by their other digits among them: 2^64 - 1 and 2^64 padded,
    // 10^21, and 17 and 19 digits after zeros among 10-digit lines.
    {"lines_padded_past_their_width",
     repeat("1234567890\n", 14) +
         repeat("0000000001234567890\n000000000000004294967295\n" + zeros(25) +
                    "\n00000000000000000000000012\n",
                6) +
         repeat("1234567890\n", 6) + zeros(4) + "12345678901234567\n" + zeros(21) +
         "1234567890123456789\n" + repeat("12345678901234567890\n", 8) +
         repeat("0000012345678901234567890\n00018446744073709551615\n"
                "000018446744073709551616\n1" +
                    zeros(21) + "\n",
                4) +
         repeat("12345678901234567890\n", 4),
     repeat_values({1234567890}, 14) + repeat_values({1234567890, 4294967295u, 0, 12}, 6) +
         repeat_values({1234567890}, 6) + std::vector<std::uint32_t>{1567312775, 2112454933} +
         repeat_values({3944680146u}, 8) +
         repeat_values({3944680146u, 4294967295u, 4294967295u, 4294967295u}, 4) +
         repeat_values({3944680146u}, 4),
     ""},
    {"windows_with_signs", repeat("-1 +2 -300 4-5 -0 ", 14),
     repeat_values({4294967295u, 2, 4294966996u, 4, 4294967291u, 0}, 14), ""},
    {"windows_wrapping_at_the_threshold", kWrapsAtThreshold, kWrapsAtThresholdValues, ""},
    // s1 + 65297 is 65521 exactly, so that s1 is 0 (and not 65521) before
    // each 4294967295, which then does not wrap it.
    {"windows_reaching_the_modulus_before_the_largest_value",
     "223 " + repeat("65297 4294967295 ", 60),
     std::vector<std::uint32_t>{223} + repeat_values({65297, 4294967295u}, 60), ""},
    {"windows_wrapping_at_the_threshold_in_16_digits",
     "000000000065519 " + repeat("0000004294901776 0000000000065520 ", 6) + "4294901776\n",
     std::vector<std::uint32_t>{65519} + repeat_values({4294901776u, 65520}, 6) +
         std::vector<std::uint32_t>{4294901776u},
     ""},
    {"windows_then_a_stop", kWindowsOfSmallNumbers + "x 44", kWindowsOfSmallValues, "x 44"},
    {"windows_then_a_sign_and_a_stop", kWindowsOfSmallNumbers + "+x 44", kWindowsOfSmallValues,
     "x 44"},
    {"windows_then_a_number_and_a_stop", kWindowsOfSmallNumbers + "55abc" + kWindowsOfSmallNumbers,
     kWindowsOfSmallValues + std::vector<std::uint32_t>{55}, "abc" + kWindowsOfSmallNumbers},
    // a control byte sorts below ' ', where a window may be cut, yet stops the reading
    {"windows_then_a_control_byte", kWindowsOfSmallNumbers + "\x01" + "44 55",
     kWindowsOfSmallValues,
     "\x01"
     "44 55"},
    {"windows_then_shift_out", kWindowsOfSmallNumbers + "\x0e" + "44 55", kWindowsOfSmallValues,
     "\x0e"
     "44 55"},
    {"windows_then_byte_0x80", kWindowsOfSmallNumbers + "\x80" + "44 55", kWindowsOfSmallValues,
     "\x80"
     "44 55"},
    // a signed number open across the first two windows, near the end
    {"signed_run_open_near_end",
     std::string(1, '-') + std::string(70, '1') + std::string(60, ' '),
     {4294967295u},
     ""},
    {"signed_number_across_windows",
     std::string(62, ' ').append("-12345678901 ").append(70, ' '),
     {static_cast<std::uint32_t>(-12345678901ll)},
     ""},
};

void PrintTo(const scan_case& c, std::ostream* os) {
    *os << c.name;
}

class ScanTable : public ::testing::TestWithParam<scan_case> {};

TEST_P(ScanTable, EveryKernelEveryCut) {
    const scan_case& c = GetParam();
    ASSERT_TRUE(c.input.ends_with(c.rest));
    const scan_outcome expected{model_checksum(c.values), c.input.size() - c.rest.size()};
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

// The word classes of the portable kernel, and its test for a byte, for
// every byte value at every place of a word, among neighbours of either
// class.
TEST(SwarClasses, EveryByteAtEveryPlace) {
    for (const unsigned char around : {' ', '7', '\xff'}) {
        for (int b = 0; b < 256; ++b) {
            for (int at = 0; at < 8; ++at) {
                unsigned char bytes[8];
                std::memset(bytes, around, sizeof bytes);
                bytes[at] = static_cast<unsigned char>(b);
                const std::uint64_t x = adlersum::load_word(bytes);
                const std::uint64_t bit = std::uint64_t{0x80} << (8 * at);
                const auto c = static_cast<unsigned char>(b);
                EXPECT_EQ((adlersum::non_spaces(x) & bit) != 0, !adlersum::is_space(c))
                    << "byte " << b << " at " << at;
                EXPECT_EQ((adlersum::non_digits(x ^ adlersum::kZeroChars) & bit) != 0,
                          !adlersum::is_digit(c))
                    << "byte " << b << " at " << at;
                for (const unsigned char sought : {'+', '-', '0'})
                    EXPECT_EQ((adlersum::equal_bytes(x, sought) & bit) != 0, c == sought)
                        << "byte " << b << " at " << at << " for " << sought;
            }
        }
    }
}

// The word conversions, for every value of up to 4 digits (each written with
// every count of digits that holds it, leading zeros included), alone, in
// either half of a pair beside another, and as the last digits of 8.
TEST(SwarConversions, EveryShortValueAtEveryWidth) {
    // Digit values of the last n digits of v, in the top n bytes of 64 bits.
    auto top_digits = [](std::uint64_t v, int n) {
        std::uint64_t x = 0;
        for (int i = 0; i < n; ++i, v /= 10)
            x |= (v % 10) << (56 - 8 * i);
        return x;
    };
    for (std::uint64_t v = 0; v < 10000; ++v) {
        for (int n = 1; n <= 4; ++n) {
            const std::uint64_t want = v % static_cast<std::uint64_t>(std::pow(10, n));
            const std::uint64_t x = top_digits(v, n) >> 32;
            EXPECT_EQ(adlersum::swar_4(x), want) << v << " in " << n;
            const std::uint64_t other = top_digits(9999 - v, 4) >> 32;
            EXPECT_EQ(adlersum::swar_4_pair(x | other << 32), want | (9999 - v) << 32)
                << v << " in " << n;
            EXPECT_EQ(adlersum::swar_4_pair(other | x << 32), (9999 - v) | want << 32)
                << v << " in " << n;
            if (n <= 2) {
                EXPECT_EQ(adlersum::swar_2(x >> 16), want) << v << " in " << n;
            }
        }
        EXPECT_EQ(adlersum::swar_8(top_digits(v * 10000 + 9999 - v, 8)), v * 10000 + 9999 - v);
    }
}

// Each byte just inside or outside a class, put in place of a digit or of
// white space anywhere in a window the vector kernels classify (with
// windows after it, not at the end of the text, where the portable kernels
// take over): every kernel reads what the byte loop reads and stops where
// it stops.
TEST(ScanByteClasses, EveryByteAtEveryPlaceOfAWindow) {
    const std::string text = repeat("11 22 33 ", 40);
    const unsigned char bytes[] = {0x00, 0x08, '\t', '\n', '\v', '\f', '\r', 0x0e, 0x1f, ' ',
                                   0x21, '+',  '-',  '/',  '0',  '9',  ':',  0x7f, 0x80, 0xff};
    for (const unsigned char b : bytes) {
        for (std::size_t at = 64; at < 192; ++at) {
            std::string input = text;
            input[at] = static_cast<char>(b);
            const scan_outcome expected = scan_pieces(adlersum::scan_scalar, input);
            for (const auto& k : all_kernels())
                EXPECT_EQ(scan_pieces(k.scan, input), expected)
                    << k.name << ": byte " << int{b} << " at " << at;
        }
    }
}

// Each piece among lines of one kind, moved on a byte at a time: each byte
// of the piece then comes at every place of a block of 64, and the numbers
// of the lines run over from one block to the next at every digit. Every
// kernel reads what the byte loop reads.
void expect_every_piece_at_every_offset(const std::vector<std::string>& lines,
                                        const std::vector<std::string>& pieces) {
    for (const std::string& line : lines) {
        for (const std::string& piece : pieces) {
            for (int offset = 0; offset < 128; ++offset) {
                // (empty lines, as many as offset % 64, move the piece on by a
                // byte at a time from one place in a block)
                const std::string input = repeat(line, 6 + offset / 64) +
                                          std::string(offset % 64, '\n') + piece + repeat(line, 12);
                const scan_outcome expected = scan_pieces(adlersum::scan_scalar, input);
                for (const auto& k : all_kernels())
                    EXPECT_EQ(scan_pieces(k.scan, input), expected)
                        << k.name << ": " << piece << " at " << offset << " in " << line;
            }
        }
    }
}

// Lines of 10-digit numbers, which a kernel may fold 64 bytes at a time
// whatever the bytes' place in a number, with one other piece among them.
// The lines are unsigned, or with signs, so that a sign may end a block.
TEST(ScanStreams, EveryPieceAtEveryOffset) {
    expect_every_piece_at_every_offset(
        {"4000000007\n", "-4000000007\n+3000000007\t999999999-12345678\n"},
        {
            "1234567890123456\n",              // 16 digits: the most a slot holds
            "12345678901234567\n",             // 17
            "-1234567890123456\n",             // 16 after a '-'
            "1844674407370955161\n",           // 19 (fits 64 bits)
            "00000000000000000004000000007\n", // zero padded past 16 digits
            "4294901776\n",                    // the smallest value that may wrap s1
            "4294901775 4294967295 65520\n",   // the largest that cannot, the largest of all
            "-65520 -1 -65521\n",              // after a '-': may wrap, and cannot
            "99999999999\n",                   // past 32 bits
            "7 8 9 10 11 12 13 14 15\n",       // short numbers
            "-7 -8 -9 -10 -11 -12 -13 -14\n",  // short negative ones
            "\t\r\n\v\f ",                     // white space alone
            "5+6\n",                           // joined by a sign
            "-5\n",                            // after a '-'
            "-0 +0\n",                         // signed zeros
            "- 5\n",                           // a sign without its digit
            "+-5\n",                           // two signs
            "123x",                            // a byte that ends the reading
        });
}

// The same among lines of numbers of more than 20 digits, which a kernel
// may take one at a time, looking for each one's end a few blocks ahead:
// the pieces' numbers, of more than 20 digits whose value is exact after
// their leading zeros, or that run past where that looks, or short ones,
// end at every place of such a stretch.
TEST(ScanStreams, EveryPieceAtEveryOffsetAmongLongNumbers) {
    const std::string digits_70 = repeat("9876543210", 7);
    expect_every_piece_at_every_offset(
        {"000012345678901234567890\n", std::string(100, '7') + "\n",
         std::string("-") + repeat("1234567890", 4) + " +" + digits_70 + "\t" + digits_70 + "-" +
             digits_70 + "\n"},
        {
            zeros(30) + "12345\n",                // exact after its zeros
            zeros(25) + "18446744073709551616\n", // 20 digits after them, past 2^64 - 1
            zeros(24) + "18446744073709551615\n", // 2^64 - 1
            "012345678901234567890\n",            // 21 digits, the first a zero
            zeros(90) + "\n",                     // zeros alone
            std::string("-") + zeros(40) + "5 +" + zeros(21) + "7\n",     // after signs
            std::string("+") + digits_70 + "-" + zeros(30) + "65520-1\n", // joined by signs
            repeat("3", 300) + "-7\n",        // past the blocks looked at at once
            repeat("1234567890", 110) + "\n", // longer than such a stretch takes
            "1 22 333 4444 55555 666666\n",   // short numbers
            "12345678901234567890 -1\n",      // two of them
            std::string(70, ' ') + "\n",      // white space past a block
            digits_70 + "+ 5\n",              // a sign without its digit
            digits_70 + "-",                  // a sign at the end of a piece
            digits_70 + "+-5\n",              // two signs
            digits_70 + "x",                  // a byte that ends the reading
        });
}

// The same among lines that mix numbers of every length up to 20 digits,
// signs and small negative numbers, which a kernel may fold 64 bytes at a
// time with s1 kept reduced: the pieces' numbers of 20 digits (past 2^64 -
// 1 or not, after a '-' too) run over every place of a block's end.
TEST(ScanStreams, EveryPieceAtEveryOffsetAmongMixedNumbers) {
    expect_every_piece_at_every_offset(
        {"-7 18446744073709551615\t+123456789012 -65520\v42 -1234567890123456789\f9\r\n",
         "-3\n12345678901234567890 -99999 +7\t\t-1 4294967295 55\n"},
        {
            "18446744073709551616\n",  // 20 digits, past 2^64 - 1
            "-18446744073709551616\n", // the same after a '-'
            "18446744073709551616 -1 -2 -3 -4 -5 -6 -7 -8 -9 -10 -11 -12 -13\n", // then short ones
            "18446744073709551615 -18446744073709551615\n",                      // 2^64 - 1
            "99999999999999999999 -00000000000000000001\n",                      // 20 digits
            "123456789012345678901\n",                                           // 21
            "000000000000000000000012\n",    // zero padded past 20
            "-65520 -1 -65521 4294901776\n", // values that may wrap s1
            "7 8 9 10\n",                    // short numbers
            "5+6-7\n",                       // joined by signs
            std::string(70, ' ') + "\n",     // white space past a block
            "- 5\n",                         // a sign without its digit
            "+-5\n",                         // two signs
            "123x",                          // a byte that ends the reading
            // white space past a block, then a number over a block's end
            std::string(70, ' ') + "12345678901234567890\n",
        });
}

// A digit run far longer than any read keeps its value and takes no room.
TEST(ScanLongRuns, ZerosAndOverflowAcrossManyPieces) {
    const std::string long_zeros = zeros(3'000'000) + "42 7";
    const std::string long_overflow = std::string(1, '9').append(3'000'000, '0') + " 7";
    for (const auto& k : all_kernels()) {
        SCOPED_TRACE(k.name);
        std::vector<std::size_t> cuts;
        for (std::size_t at = 65536; at < long_zeros.size(); at += 65536 + 17)
            cuts.push_back(at);
        EXPECT_EQ(scan_pieces(k.scan, long_zeros, cuts),
                  (scan_outcome{model_checksum({42, 7}), long_zeros.size()}));
        EXPECT_EQ(scan_pieces(k.scan, long_overflow, cuts),
                  (scan_outcome{model_checksum({4294967295u, 7}), long_overflow.size()}));
    }
}

// Text that changes shape at every distance: plain stretches of short
// numbers (which every window kernel takes) from one number to many reads
// long, each followed by numbers a kernel may give to another way of
// reading (20 digits, numbers joined by signs with no white space, small
// negative ones, or signed 19-digit ones between short ones), from one of
// them to runs of 88 KB and more (the longest two longer than a read of
// 256 KiB). Whichever way a kernel passes the text on (the AVX-512 kernel
// from its own loop to the loops of windows, at the first or second window
// of their shapes), for however long, it must come back where the other
// left off.
TEST(ScanShapeChanges, EveryStretchLength) {
    const std::pair<const char*, std::vector<std::uint32_t>> plain{"123 ", {123}};
    const std::pair<const char*, std::vector<std::uint32_t>> other[] = {
        {"12345678901234567890 ", {3944680146u}},
        {"+1+2-3", {1, 2, 4294967293u}},
        {"-32768 ", {4294934528u}},
        {"-1234567890123456789 42 ", {2182512363u, 42}}};
    std::string text;
    std::vector<std::uint32_t> values;
    int turn = 0;
    for (int plain_count = 1; plain_count < 40'000; plain_count += plain_count / 2 + 1) {
        for (int other_count = 1; other_count < 20'000; other_count *= 11, ++turn) {
            text += repeat(plain.first, plain_count);
            values = values + repeat_values(plain.second, plain_count);
            const auto& [piece, piece_values] = other[turn % std::size(other)];
            text += repeat(piece, other_count);
            values = values + repeat_values(piece_values, other_count);
            text += ' '; // ends the last number joined by signs
        }
    }
    std::vector<std::size_t> reads; // the program's reads, and others
    for (std::size_t at = 256 * 1024; at < text.size(); at += 256 * 1024)
        reads.push_back(at);
    std::vector<std::size_t> odd_reads;
    for (std::size_t at = 4093; at < text.size(); at += 4093 + at % 1000)
        odd_reads.push_back(at);
    const scan_outcome expected{model_checksum(values), text.size()};
    for (const auto& k : all_kernels()) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(scan_pieces(k.scan, text), expected) << "whole";
        EXPECT_EQ(scan_pieces(k.scan, text, reads), expected) << "in reads of 256 KiB";
        EXPECT_EQ(scan_pieces(k.scan, text, odd_reads), expected) << "in reads of about 4 KiB";
    }
}

} // namespace

namespace {

// Enough numbers of one kind to carry s2 past 2^64 had nothing been reduced,
// each the largest of its width (the largest value that cannot wrap, written
// with 10, 16, 19 and 20 digits, and after a '-'; the largest of 8 and of 4
// digits), so that any kernel that defers its sums beyond its limit shows
// it. The text is one block scanned again and again, as reads of a long
// input would be, and then all of it in one span. One test for each number
// and kernel, which ctest runs side by side: four digits take 7 * 10^7
// numbers (350 MB of text).
struct largest_case {
    const char* name;
    const char* number;
    std::uint32_t value; // below the wrap threshold: no step wraps s1
    friend void PrintTo(const largest_case& c, std::ostream* os) { *os << c.number; }
};

const largest_case kLargest[] = {{"ten_digits", "4294901775", 4294901775u},
                                 {"sixteen_digits", "9999998125015055", 4294901775u},
                                 {"nineteen_digits", "9999999997686251535", 4294901775u},
                                 {"twenty_after_minus", "-9999999997686382577", 4294901775u},
                                 {"twenty_digits", "18446744073709486095", 4294901775u},
                                 {"eight_digits", "99999999", 99999999u},
                                 {"four_digits", "9999", 9999u}};

// Each kernel by its place in all_kernels(), as the tests are registered.
std::vector<std::size_t> kernel_places() {
    std::vector<std::size_t> places(all_kernels().size());
    for (std::size_t i = 0; i < places.size(); ++i)
        places[i] = i;
    return places;
}

// The same in the loop of windows that also takes numbers padded past 16
// digits with zeros, where a padded one near the start sends lines of
// 4294901775: in one span, more of them than that loop may hold at once.
TEST(ScanLongSpans, LargestValuesAfterAPaddedOne) {
    const int count = 200'000;
    const std::string text =
        repeat("4294901775 ", 10) + "00000004294901775 " + repeat("4294901775 ", count);
    const scan_outcome expected{model_checksum(repeat_values({4294901775u}, count + 11)),
                                text.size()};
    for (const auto& k : all_kernels())
        EXPECT_EQ(scan_pieces(k.scan, text), expected) << k.name;
}

class LargestValues : public ::testing::TestWithParam<std::tuple<largest_case, std::size_t>> {};

TEST_P(LargestValues, PastEveryLimit) {
    const auto& [c, place] = GetParam();
    const adlersum::kernel k = all_kernels().at(place);
    const std::uint32_t v = c.value;
    // n values sum to more than n^2 / 2 * v in s2 without reductions.
    const double past_2_to_64 = std::sqrt(2.0 * 18446744073709551616.0 / v);
    const std::string piece = std::string(c.number) + ' ';
    const std::string block = repeat(piece, static_cast<int>(256 * 1024 / piece.size()));
    const std::size_t per_block = block.size() / piece.size();
    const std::size_t blocks = static_cast<std::size_t>(past_2_to_64 * 1.2) / per_block + 1;
    // The sums as defined after n steps of v, none of which wraps: s1 = 1 +
    // n * v and s2 = n + v * n * (n + 1) / 2, modulo 65521.
    __extension__ using u128 = unsigned __int128;
    const u128 n = blocks * per_block;
    const auto s1 = static_cast<std::uint32_t>((1 + n * v) % 65521);
    const auto s2 = static_cast<std::uint32_t>((n + v * (n * (n + 1) / 2)) % 65521);
    const auto* p = reinterpret_cast<const unsigned char*>(block.data());
    adlersum::scan_state st;
    for (std::size_t b = 0; b < blocks; ++b)
        ASSERT_EQ(k.scan(st, p, p + block.size()), p + block.size()) << k.name;
    adlersum::finish(st);
    EXPECT_EQ(adlersum::checksum(st.sums), s2 << 16 | s1) << k.name;
    // And all of it in one span, as a caller with a larger buffer hands it over.
    const std::string whole = repeat(block, static_cast<int>(blocks));
    const auto* w = reinterpret_cast<const unsigned char*>(whole.data());
    adlersum::scan_state one;
    ASSERT_EQ(k.scan(one, w, w + whole.size()), w + whole.size()) << k.name;
    adlersum::finish(one);
    EXPECT_EQ(adlersum::checksum(one.sums), s2 << 16 | s1) << k.name << " in one span";
}

INSTANTIATE_TEST_SUITE_P(ScanLongSpans, LargestValues,
                         ::testing::Combine(::testing::ValuesIn(kLargest),
                                            ::testing::ValuesIn(kernel_places())),
                         [](const auto& info) {
                             std::string name = std::string(std::get<0>(info.param).name) + "_" +
                                                all_kernels().at(std::get<1>(info.param)).name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

} // namespace
