// Eight bytes in a 64-bit word at a time (SWAR), in plain C++: loads in a
// fixed byte order, byte classes as masks, and the conversion of up to
// eight digits with three multiplies. Byte k of a word is the k-th byte in
// memory on every machine, so the same code is right on either endianness.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "ladder.hpp"

namespace adlersum {
namespace {

inline constexpr std::uint64_t kEveryByte = 0x0101010101010101;
inline constexpr std::uint64_t kHighBits = 0x8080808080808080; // bit 7 of each byte
inline constexpr std::uint64_t kLowBits = 0x7f7f7f7f7f7f7f7f;  // bits 0..6 of each byte
inline constexpr std::uint64_t kZeroChars = kEveryByte * '0';  // "00000000"

// The 8 bytes at p, the first in the low byte.
inline std::uint64_t load_word(const unsigned char* p) {
    std::uint64_t x;
    std::memcpy(&x, p, 8);
    if constexpr (std::endian::native == std::endian::big) x = __builtin_bswap64(x);
    return x;
}

// kTopBytes[n]: the top n bytes of a word set.
inline constexpr std::uint64_t kTopBytes[9] = {0,
                                               0xff00000000000000,
                                               0xffff000000000000,
                                               0xffffff0000000000,
                                               0xffffffff00000000,
                                               0xffffffffff000000,
                                               0xffffffffffff0000,
                                               0xffffffffffffff00,
                                               0xffffffffffffffff};

// Bit 7 set in each byte of x ^ "00000000" that is not a digit: a digit is
// 0..9 there, every other byte 10 or more, or 128 or more. Bits 0..6 plus
// 128 - 10 reach bit 7 from 10 up, and never carry into the next byte.
inline std::uint64_t non_digits(std::uint64_t digits_xor) {
    return (((digits_xor & kLowBits) + kEveryByte * (0x80 - 10)) | digits_xor) & kHighBits;
}

// Bit 7 set in each byte equal to c.
inline std::uint64_t equal_bytes(std::uint64_t x, unsigned char c) {
    const std::uint64_t t = x ^ (kEveryByte * c);
    return ~(((t & kLowBits) + kLowBits) | t) & kHighBits;
}

// Bit 7 set in each byte that is not white space (' ', \t, \n, \v, \f, \r).
// On the low 7 bits t of each byte (sums below 256, so no carries): t + 127
// reaches bit 7 unless t ^ ' ' is 0; t + (128 - 9) and t + (128 - 14) tell
// \t..\r; a byte from 128 up is never white space.
inline std::uint64_t non_spaces(std::uint64_t x) {
    const std::uint64_t t = x & kLowBits;
    const std::uint64_t not_blank = (t ^ (kEveryByte * ' ')) + kLowBits;
    const std::uint64_t control =
        (t + kEveryByte * (0x80 - '\t')) & ~(t + kEveryByte * (0x80 - '\r' - 1));
    return ((not_blank & ~control) | x) & kHighBits;
}

// How many bytes before the first one flagged in a mask of bit 7s: 8 when
// none is.
inline int bytes_before(std::uint64_t flagged) {
    return std::countr_zero(flagged) >> 3;
}

// bytes_before for a mask known to flag some byte: no test for none.
inline int bytes_before_flagged(std::uint64_t flagged) {
    return __builtin_ctzll(flagged) >> 3;
}

// Up to 8 digit values, 0..9, in the top bytes of a word (the last digit in
// byte 7, zero bytes before the first) to their value: pairs, then fours,
// then eight (ladder.hpp). Each step is one multiply: x * (1 + 10 * 2^8)
// puts 10 times each byte on the byte above it (at most 90 + 9: no carry),
// and a shift brings each pair down to its even byte; fours and eight
// likewise, with 100 and 10^4.
inline std::uint64_t swar_8(std::uint64_t x) {
    x = (x * (1 + (kTen << 8)) >> 8) & 0x00ff00ff00ff00ff;
    x = (x * (1 + (kTen2 << 16)) >> 16) & 0x0000ffff0000ffff;
    return x * (1 + (kTen4 << 32)) >> 32;
}

// Up to 4 digit values in the top bytes of 32 bits, as swar_8 takes 8.
inline std::uint64_t swar_4(std::uint64_t x) {
    x = (x * (1 + (kTen << 8)) >> 8) & 0x00ff00ff;
    return (x * (1 + (kTen2 << 16)) >> 16) & 0xffff;
}

// Two numbers of up to 4 digits, one in each half of a word as swar_4 takes
// it, converted side by side: the low half's value in bits 0..15, the high
// half's in bits 32..47. (No step carries a digit across the halves into
// a byte that is kept.)
inline std::uint64_t swar_4_pair(std::uint64_t x) {
    x = (x * (1 + (kTen << 8)) >> 8) & 0x00ff00ff00ff00ff;
    return (x * (1 + (kTen2 << 16)) >> 16) & 0x0000ffff0000ffff;
}

// Up to 2 digit values in the top bytes of 16 bits.
inline std::uint64_t swar_2(std::uint64_t x) {
    return (x & 0xff) * kTen + (x >> 8);
}

// Up to 8 digit values, n of them, in the top bytes of a word, as swar_8
// takes them: up to 4 in two steps.
inline std::uint64_t swar_up_to_8(std::uint64_t top, int n) {
    return n <= 4 ? swar_4(top >> 32) : swar_8(top);
}

// Up to 16 digit values: the last 8 in low and those before in high, each
// as swar_8 takes them; up_to_2_high when high has at most 2.
inline std::uint64_t swar_16(std::uint64_t low, std::uint64_t high, bool up_to_2_high) {
    return swar_8(low) + kTen8 * (up_to_2_high ? swar_2(high >> 48) : swar_8(high));
}

} // namespace
} // namespace adlersum
