// The conversions' shortcuts at their bounds, against the value as
// defined (the digits in 128 bits, saturating past 2^64 - 1, negated
// modulo 2^64 after a '-', cut to 32 bits): push_digit's test-free step
// below kNoOverflowBelow, stored_value's check of the digits above the last
// 16 from kHighAtLimit, and swar_16's two halves.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "decimal.hpp"
#include "long_number.hpp"

using namespace adlersum;

namespace {

using testing_support::decimal;
using testing_support::u128;

u128 digits_value(const std::string& digits) {
    u128 v = 0;
    for (char c : digits)
        v = v * 10 + static_cast<unsigned>(c - '0');
    return v;
}

std::uint32_t defined_value(const std::string& digits, bool negative) {
    const u128 v = digits_value(digits);
    if (v > UINT64_MAX) return UINT32_MAX;
    const auto m = static_cast<std::uint64_t>(v);
    return static_cast<std::uint32_t>(negative ? 0 - m : m);
}

// Numbers of up to 20 digits about 2^64 - 1 and about the place where the
// digits above the last 16 reach kHighAtLimit, each converted from its
// words (word_value), and digit by digit (long_number_value, push_digit).
TEST(Conversions, TwentyDigitsAboutTheSaturation) {
    std::vector<std::string> numbers;
    const u128 top = UINT64_MAX;
    for (u128 d = 0; d <= 1000; ++d) {
        numbers.push_back(decimal(top - d));
        numbers.push_back(decimal(top + 1 + d));
    }
    constexpr u128 ten16 = kTen16;
    for (u128 high = kHighAtLimit - 2; high <= kHighAtLimit + 2; ++high)
        for (const u128 low :
             {u128{0}, u128{1}, ten16 - 1, top % ten16 - 1, top % ten16, top % ten16 + 1})
            numbers.push_back(decimal(high * ten16 + low));
    numbers.push_back(std::string(20, '9'));
    numbers.push_back("1" + std::string(19, '0'));
    numbers.push_back(std::string(17, '9'));
    numbers.push_back(std::string(16, '9'));
    for (const std::string& digits : numbers) {
        // 23 bytes before the last digit are read: white space before the number.
        unsigned char text[48];
        std::memset(text, ' ', sizeof text);
        std::memcpy(text + sizeof text - digits.size(), digits.data(), digits.size());
        const unsigned char* last = text + sizeof text - 1;
        const auto n = static_cast<std::ptrdiff_t>(digits.size());
        for (const bool negative : {false, true}) {
            const std::uint32_t want = defined_value(digits, negative);
            ASSERT_EQ(word_value(last, n, negative), want) << (negative ? "-" : "") << digits;
            ASSERT_EQ(long_number_value(last + 1 - n, last + 1, negative), want)
                << (negative ? "-" : "") << digits;
        }
    }
}

// push_digit steps without a test while the magnitude is below
// kNoOverflowBelow, where magnitude * 10 + 9 cannot pass 2^64 - 1: each
// digit after the magnitudes about that bound and about 2^64 / 10.
TEST(Conversions, DigitAfterEveryMagnitudeAboutTheOverflow) {
    for (const std::uint64_t from : {kNoOverflowBelow, UINT64_MAX / 10}) {
        for (std::uint64_t m = from - 3; m <= from + 3; ++m) {
            for (unsigned digit = 0; digit < 10; ++digit) {
                token t{m, phase::digits, false, false};
                push_digit(t, digit);
                const u128 want = u128{m} * 10 + digit;
                EXPECT_EQ(t.overflow, want > UINT64_MAX) << m << " then " << digit;
                if (want <= UINT64_MAX) {
                    EXPECT_EQ(t.magnitude, static_cast<std::uint64_t>(want))
                        << m << " then " << digit;
                }
                EXPECT_EQ(token_value(t),
                          want > UINT64_MAX ? UINT32_MAX : static_cast<std::uint32_t>(want))
                    << m << " then " << digit;
            }
        }
    }
}

// swar_16 from its two halves, each digit place at 0 and at 9 among the
// others at 9 and at 0, and the 10-digit shortcut (up_to_2_high).
TEST(Conversions, SixteenDigitsFromTwoWords) {
    auto top_digits = [](const std::string& s) { // up to 8 digits, the last in byte 7
        std::uint64_t x = 0;
        for (std::size_t i = 0; i < s.size(); ++i)
            x |= std::uint64_t(s[s.size() - 1 - i] - '0') << (56 - 8 * i);
        return x;
    };
    for (const char base : {'0', '9'}) {
        for (std::size_t n = 9; n <= 16; ++n) {
            for (std::size_t at = 0; at < n; ++at) {
                std::string digits(n, base);
                digits[at] = base == '0' ? '9' : '0';
                const std::uint64_t low = top_digits(digits.substr(n - 8));
                const std::uint64_t high = top_digits(digits.substr(0, n - 8));
                const auto want = static_cast<std::uint64_t>(digits_value(digits));
                EXPECT_EQ(swar_16(low, high, false), want) << digits;
                if (n <= 10) {
                    EXPECT_EQ(swar_16(low, high, true), want) << digits;
                }
            }
        }
    }
}

} // namespace
