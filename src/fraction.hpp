// s1 kept as a fraction of 2^64 (form 7 in docs/design.md): the form in
// which the loop of signed numbers of up to 20 digits (fraction_run,
// window_loops.hpp) steps s1, an add and a select a value.
#pragma once

#include <cstdint>

#include "adler.hpp"

namespace adlersum {
namespace {

// The loop of signed numbers of up to 20 digits (fraction_run) keeps s1
// as a fraction: f = X * kFraction modulo 2^64, for an X congruent to s1
// modulo kModulus and below kMostFractionOf. With X = q * kModulus + r, X *
// kFraction is q * 2^64 + q * e + r * kFraction (e as at kFraction, in
// step_remainder), and q * e + r * kFraction stays below 2^64 (r *
// kFraction <= 2^64 + e - kFraction, q * e < kFraction - e), so that f is r
// * kFraction plus q * e, less than one kFraction; then
// - r is the high half of f * kModulus (r * 2^64 + e * X, e * X < 2^64:
//   fraction_remainder), and a value's step, X + v, adds v * kFraction to f,
//   off s1's chain of steps;
// - a value 2^32 - m that may wrap s1 (m < kModulus) wraps it where r >= m,
//   that is where f >= m * kFraction, and (2^32 - m) * kFraction - 2^32 *
//   kFraction is 2^64 - m * kFraction modulo 2^64: f plus that carries out
//   of 64 bits exactly where the value wraps, and is then the fraction of X
//   + v - 2^32 (step_fraction).
// A step is an add and a select, where step_remainder's chain is an add and
// two multiplies; s2 takes the sum of the fractions after each value, which
// is the fraction of the sum of their X.
inline constexpr std::uint64_t kFractionError = kFraction * kModulus; // e: 2^64 + e, less 2^64
inline constexpr std::uint64_t kMostFractionOf = std::uint64_t{1} << 50;
static_assert([] {
    __extension__ using u128 = unsigned __int128;
    return (kMostFractionOf / kModulus) * kFractionError < kFraction - kFractionError &&
           u128{kMostFractionOf} * kFractionError < u128{1} << 64;
}());
// 2^32 * kFraction modulo 2^64, the fraction of 2^32, taken off a step
// where the value wraps.
inline constexpr std::uint64_t kWrapFraction = kFraction << 32;

inline std::uint64_t fraction_of(std::uint64_t s1) {
    return s1 * kFraction;
}

inline std::uint64_t fraction_remainder(std::uint64_t f) {
    __extension__ using u128 = unsigned __int128;
    return static_cast<std::uint64_t>(static_cast<u128>(f) * kModulus >> 64);
}

} // namespace
} // namespace adlersum
