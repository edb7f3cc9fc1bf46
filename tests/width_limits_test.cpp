// Numbers at every width where a kernel's loop changes its way of reading,
// and one digit either side of it, among runs of numbers of that loop's own
// shape (several windows of them before and after, so that the loop is
// entered and the number is not left to the tail), with every separator of
// 1 to 3 white-space bytes: between all the numbers, or only around the one
// that is tried. Every kernel must read what the byte loop reads, whole,
// cut into reads near the number, and at other alignments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kernels.hpp"

using namespace testing_support;

namespace {

// One loop, or a few that take the same text: the numbers it takes, and the
// widths (digits after any leading zeros) where it stops taking a number,
// or converts it another way.
struct loop_limits {
    std::string name;
    // Numbers of the loop's shape, repeated in turn before and after the
    // number that is tried.
    std::vector<std::string> run;
    // Between the numbers of the run when the separator is tried only
    // around the number (none: joined by signs).
    std::string own_separator;
    std::vector<int> limits;
    bool signs;    // the number tried after a '-' and a '+' too
    int zeros = 0; // leading zeros of the number tried (a column padded wider)
};

// Separators of 1 to 3 bytes: each white-space byte alone, twice and three
// times, and mixed ones (CRLF line ends among them).
const std::vector<std::string> kSeparators = {
    " ",      "\t",     "\n",     "\v",     "\f",    "\r",    "  ",    "\t\t", "\n\n",
    "\v\v",   "\f\f",   "\r\r",   "\r\n",   " \t",   "\n ",   "\f\v",  "   ",  "\t\t\t",
    "\n\n\n", "\v\v\v", "\f\f\f", "\r\r\r", "\r\n ", " \t\n", "\f\v\r"};

// Bytes of the run before the number tried, and after it: enough windows
// that a loop of one shape has taken over when the number comes.
constexpr std::size_t kRunBytes = 5 * 64;
// Up to this many numbers more before it, one more from case to case: where
// a loop begins is found from the run's first windows, and the numbers
// after that put the one tried at a place of a 64-byte block that changes
// with their count (numbers of 11 bytes: 16 places of the 64).
constexpr std::size_t kPlaces = 16;
// The text is scanned at an alignment that changes from case to case too:
// 1 to this many bytes off.
constexpr std::size_t kMostOff = 63;

// The words of the word loop end 7, 15 and 23 digits from the first byte of
// a step; the separator (1 to 3 bytes) and a sign come before the digits in
// that first word.
constexpr int kMostBeforeDigits = 3 + 1;
std::vector<int> word_ends() {
    std::vector<int> w;
    for (int before = 1; before <= kMostBeforeDigits; ++before)
        for (int end : {7, 15, 23})
            w.push_back(end - before);
    return w;
}

std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The limits, each loop's own with its derivation:
// - every window kernel's choice of conversion by a window's longest run
//   (longest_run): 4, 8, 10, 16 and 20 digits;
// - the word loop (run_numbers, for the word kernel and after the portable
//   kernel's other loops): 4 digits in two steps (swar_up_to_8), at most 10
//   with at most 2 above the last 8 (swar_16), the ends of its words
//   (word_ends), 20 where 2^64 - 1 may be passed;
// - the loop of numbers one white-space byte apart (run_spaced): 4, 7 in
//   one word, 10, 15 in two, 20, 23 in three;
// - the AVX2 kernel's 64-byte loops (stream_run: 5 to 16 digits, a number
//   carried past a block's end too; fraction_run: up to 20), its loops
//   of one shape (steady_run: 4, 16, 20 and 24 digits, those of up to 16
//   and 24 after leading zeros, 5 digits with s1 kept reduced), and its 4-digit
//   windows folded without conversion (fold_linear);
// - the AVX-512 kernel's slots of 4, 8 and 10 digits;
// - numbers of more than 20 digits one at a time (fold_long_run,
//   fold_near_long): 20 digits after the zeros, the 256 bytes looked at at
//   once, the 1024 at most, and a number that fills a window (63 digits and
//   a sign, fold_filling_number).
const std::vector<int> kWindowWidths = {4, 8, 10, 16, 20};
const std::vector<int> kWordWidths = std::vector<int>{4, 10, 20, 23} + word_ends();
const std::vector<int> kSpacedWidths = {4, 7, 10, 15, 16, 20, 23};

const loop_limits kLoops[] = {
    {"unsigned_4_digits", {"4321", "9876", "1005", "6789", "0042", "7"}, " ", kWindowWidths, false},
    {"signed_4_digits", {"-4321", "+9876", "1005", "-6789", "-42", "+7"}, " ", kWindowWidths, true},
    {"unsigned_8_digits",
     {"87654321", "12345678", "99999999", "10000001", "50505050"},
     "\n",
     kWindowWidths,
     false},
    {"unsigned_10_digits",
     {"4294967295", "1234567890", "4294901775", "3000000007", "9999999999"},
     "\n",
     kWindowWidths + kWordWidths + kSpacedWidths,
     false},
    {"signed_10_digits",
     {"-4294967295", "+1234567890", "4294901775", "-3000000007", "-999999999"},
     "\n",
     kWindowWidths + kWordWidths + kSpacedWidths,
     true},
    {"joined_by_signs",
     {"+1234567890", "-4294967295", "+3000000007", "-42", "+99999999"},
     "",
     kSpacedWidths,
     true},
    {"unsigned_16_digits",
     {"1234567890123456", "9999999999999999", "0000000000000001", "4294967295000000"},
     "\n",
     {10, 16, 20},
     false},
    {"unsigned_20_digits",
     {"18446744073709551615", "12345678901234567890", "10000000000000000000",
      "18446744073709551616", "99999999999999999"},
     "\n",
     {16, 20, 23},
     false},
    {"signed_20_digits",
     {"-12345678901234567890", "+18446744073709551615", "-99999999999999999", "12345678901234567",
      "-18446744073709551616"},
     "\n",
     {5, 16, 20},
     true},
    // small numbers after a '-' take the loops that keep s1 reduced
    {"signed_10_digits_among_small_negative_ones",
     {"-1234567890", "-5", "-65520", "+7", "-65521", "-1", "4294901776"},
     "\n",
     {4, 5, 8, 10, 16, 20},
     true},
    {"signed_20_digits_among_small_negative_ones",
     {"-12345678901234567890", "-1", "+1844674407370955161", "-65520", "18446744073709551615",
      "-7"},
     " ",
     {5, 16, 20},
     true},
    // od -td2 columns: 5 digits whose first is at most 5 stay below 65521
    // (and unsigned ones one byte apart, whose digits a 5-digit value must not take)
    {"signed_5_digits",
     {"-32768", "32767", "-12345", "-1", "55555", "+5000", "42", "17", "9"},
     " ",
     {4, 5},
     true},
    // columns padded wider than their values
    {"padded_to_24_digits",
     {"000012345678901234567890", "000018446744073709551615", "000000000000000000000000",
      "000018446744073709551616"},
     "\n",
     {16, 20},
     false,
     4},
    // up to 24 digits, padded or not, are taken as they are (kWideSlotDigits)
    {"unsigned_24_digits",
     {"000012345678901234567890", "123456789012345678901234", "000018446744073709551616",
      "000000000000000000000001", "999999999999999999999999"},
     "\n",
     {20, 24},
     false},
    {"padded_past_16_digits_among_10",
     {"1234567890", "4294967295", "1234567890", "0000000001234567890", "4294901776"},
     "\n",
     {16},
     false,
     1},
    {"longer_than_20_digits",
     {"123456789012345678901234567", "0000000000000000000000000042", "-000000000000000000000001",
      "99999999999999999999999"},
     "\n",
     {20, 23, 63, 256, 1024},
     true},
};

// n digits, none of them repeated near each other, the first not 0.
std::string mixed_digits(int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "9876543210"[(3 * i + n) % 10];
    if (!s.empty() && s[0] == '0') s[0] = '1';
    return s;
}

// Numbers of n digits worth trying: the largest, one of varied digits,
// zeros alone, one as long only by a leading zero, and those at the values
// where the conversion or the sums change: 2^32 and the wrap threshold (10
// digits), 2^64 and its digits above the last 16 (20 digits), 65521 and
// 2^16, and a first digit past 5 (5 digits). Past 20 digits, 2^64 - 1 and
// 2^64 after leading zeros, and a 1 before zeros.
std::vector<std::string> numbers_of_width(int n) {
    std::vector<std::string> v = {std::string(n, '9'), mixed_digits(n), std::string(n, '0')};
    if (n >= 2) v.push_back(std::string(1, '0').append(mixed_digits(n - 1)));
    if (n == 5) v.insert(v.end(), {"59999", "60000", "65520", "65521", "65535", "65536", "69999"});
    if (n == 10) v.insert(v.end(), {"4294967295", "4294967296", "4294901776", "4294901775"});
    if (n == 20)
        v.insert(v.end(), {"18446744073709551614", "18446744073709551615", "18446744073709551616",
                           "18439999999999999999", "18440000000000000000", "18450000000000000000"});
    if (n > 20) {
        // (10^(n - 1): past 2^64 - 1 by its first digit alone)
        v.push_back("1" + std::string(n - 1, '0'));
        v.push_back(std::string(n - 20, '0') + "18446744073709551615");
        v.push_back(std::string(n - 20, '0') + "18446744073709551616");
    }
    return v;
}

// The numbers of the run, in turn from `next`, each followed by sep, for
// at least `bytes` bytes, and `more` numbers after those.
std::string run_text(const loop_limits& loop, std::size_t bytes, const std::string& sep,
                     std::size_t& next, std::size_t more = 0) {
    std::string s;
    auto add_one = [&] {
        const std::string& number = loop.run[next++ % loop.run.size()];
        // (joined by signs, a number without its own sign takes one)
        s += sep.empty() && number[0] != '-' && number[0] != '+' ? "+" + number : number;
        s += sep;
    };
    while (s.size() < bytes)
        add_one();
    for (std::size_t i = 0; i < more; ++i)
        add_one();
    return s;
}

std::string escaped(const std::string& s) {
    static const std::pair<char, const char*> kNames[] = {
        {' ', "\\s"}, {'\t', "\\t"}, {'\n', "\\n"}, {'\v', "\\v"}, {'\f', "\\f"}, {'\r', "\\r"}};
    std::string out;
    for (const char c : s) {
        const auto* named = std::find_if(std::begin(kNames), std::end(kNames),
                                         [c](const auto& n) { return n.first == c; });
        out += named != std::end(kNames) ? named->second : std::string(1, c);
    }
    return out;
}

// One text: the number tried, at `at`, between two runs of the loop.
struct width_case {
    std::string input;
    std::size_t at;
    std::size_t length;
    std::size_t off;  // bytes off its alignment (scan_shifted)
    std::string what; // the number and its separators, for a failure
};

// Every number of every width around each limit of the loop, after each sign
// the loop takes, with each separator between all the numbers, and only
// around the one tried (the run keeping its own).
std::vector<width_case> cases_of(const loop_limits& loop) {
    std::set<int> widths;
    for (const int w : loop.limits)
        for (const int n : {w - 1, w, w + 1})
            if (n >= 1) widths.insert(n);
    std::vector<std::string> signs = {""};
    if (loop.signs) signs.insert(signs.end(), {"-", "+"});
    std::vector<width_case> cases;
    std::size_t next = 0; // the run's numbers go on from case to case
    for (const std::string& separator : kSeparators) {
        for (const bool only_around : {false, true}) {
            // (joined by signs, the separator is only around the number; and
            // the run's own separator throughout is the case before)
            if (only_around ? separator == loop.own_separator : loop.own_separator.empty())
                continue;
            const std::string& between = only_around ? loop.own_separator : separator;
            for (const int width : widths) {
                for (const std::string& digits : numbers_of_width(width)) {
                    for (const std::string& sign : signs) {
                        const std::string number = sign + std::string(loop.zeros, '0') + digits;
                        const std::string before =
                            run_text(loop, kRunBytes, between, next, cases.size() % kPlaces);
                        cases.push_back(
                            {before + separator + number + separator +
                                 run_text(loop, kRunBytes, between, next),
                             before.size() + separator.size(), number.size(),
                             1 + cases.size() % kMostOff,
                             number + " (" + std::to_string(width) + " digits) after " +
                                 (only_around ? "a run apart by \"" + escaped(loop.own_separator) +
                                                    "\", then "
                                              : "") +
                                 "\"" + escaped(separator) + "\""});
                    }
                }
            }
        }
    }
    return cases;
}

void PrintTo(const loop_limits& loop, std::ostream* os) {
    *os << loop.name;
}

class WidthLimits : public ::testing::TestWithParam<loop_limits> {};

TEST_P(WidthLimits, EveryKernelReadsWhatTheByteLoopReads) {
    const auto kernels = all_kernels();
    // (a slip shows in most cases: the first few are enough to see it by)
    constexpr int kMostFailuresShown = 20;
    int failures = 0;
    for (const width_case& c : cases_of(GetParam())) {
        const scan_outcome expected = scan_pieces(adlersum::scan_scalar, c.input);
        // Reads that begin a few windows before the number, or just before
        // it, or inside it, or just after it.
        const std::size_t cuts[] = {c.at - 3, c.at - 69, c.at - 150, c.at + c.length / 2,
                                    c.at + c.length + 1};
        for (const auto& k : kernels) {
            auto check = [&](const scan_outcome& got, const std::string& how) {
                if (got == expected) return;
                ++failures;
                ADD_FAILURE() << k.name << ": " << got << ", not " << expected << ", for " << c.what
                              << ", " << how << " (the number at " << c.at << ")";
            };
            check(scan_pieces(k.scan, c.input), "whole");
            for (const std::size_t cut : cuts)
                check(scan_pieces(k.scan, c.input, {cut}), "cut at " + std::to_string(cut));
            check(scan_shifted(k.scan, c.input, c.off),
                  std::to_string(c.off) + " bytes off its alignment");
            if (failures >= kMostFailuresShown) {
                ADD_FAILURE() << "(the other cases are not tried)";
                return;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Loops, WidthLimits, ::testing::ValuesIn(kLoops),
                         [](const auto& info) { return info.param.name; });

} // namespace
