// The multiply-add ladder that every kernel converts digits with, named
// once: pairs of digits a, b become 10 * a + b, pairs of those 100 * ab +
// cd, pairs of those 10^4 * abcd + efgh, and 10^8 and 10^16 weight the
// 8-digit groups above. Also the one test of a value for passing 2^64 - 1
// as high * scale + low.
#pragma once

#include <cstdint>

namespace adlersum {
namespace {

// The weight of the first of two neighbouring groups of 1, 2 and 4 digits.
inline constexpr std::uint64_t kTen = 10;
inline constexpr std::uint64_t kTen2 = kTen * kTen;
inline constexpr std::uint64_t kTen4 = kTen2 * kTen2;
// The weights of the 8-digit groups above the last.
inline constexpr std::uint64_t kTen8 = kTen4 * kTen4;
inline constexpr std::uint64_t kTen16 = kTen8 * kTen8;

// The same ladder as the factors of a vector's multiply-adds, where the
// first (lower-addressed) of two neighbours is the low byte or the low
// 16 bits of a lane, weighted by the low part of the factor, and the
// second by the high part, 1:
// - pairs of digit bytes, unsigned bytes times signed (maddubs): 0x010a;
inline constexpr int kPairFactors = 1 << 8 | static_cast<int>(kTen);
// - pairs of 16-bit pairs (madd): 0x00010064;
inline constexpr int kFourFactors = 1 << 16 | static_cast<int>(kTen2);
// - pairs of 16-bit fours, packed from 32 bits (madd): 0x00012710.
inline constexpr int kEightFactors = 1 << 16 | static_cast<int>(kTen4);
static_assert(kPairFactors == 0x010a && kFourFactors == 0x00010064 && kEightFactors == 0x00012710);

// v = high * scale + low, and whether that passes 2^64 - 1 (then v is
// whatever the wrapped operations left). This is the test of each digit
// step and each group step that may pass it.
inline bool passes_64(std::uint64_t high, std::uint64_t scale, std::uint64_t low,
                      std::uint64_t& v) {
    return __builtin_mul_overflow(high, scale, &v) || __builtin_add_overflow(v, low, &v);
}

} // namespace
} // namespace adlersum
