// The two running sums and the ways values are folded into them.
#pragma once

#include <cstdint>

namespace adlersum {

// Largest prime below 2^16; both sums are kept modulo it.
inline constexpr std::uint32_t kModulus = 65521;

// s1 is at most kModulus - 1 before a value is added, so s1 + v stays below
// 2^32 exactly when v < 2^32 - (kModulus - 1) = 4294901776. Values from here
// up may wrap in 32 bits and take the exact, one-at-a-time path.
inline constexpr std::uint32_t kWrapThreshold = 4294901776u;

// Largest value the deferred path ever adds.
inline constexpr std::uint64_t kLargestDeferred = kWrapThreshold - 1;

// True when n deferred values, each at most kLargestDeferred, added to sums
// that start below kModulus, keep s2 (the larger of the two) below 2^64:
// s2 <= (kModulus - 1) * (n + 1) + kLargestDeferred * n * (n + 1) / 2.
constexpr bool deferral_fits(std::uint64_t n) {
    __extension__ using u128 = unsigned __int128;
    u128 bound = static_cast<u128>(kModulus - 1) * (n + 1) +
                 static_cast<u128>(kLargestDeferred) * n * (n + 1) / 2;
    return bound <= UINT64_MAX;
}

// The largest number of values a deferred reduction may cover: 92682.
inline constexpr std::uint32_t kFoldBlock = 92682;
static_assert(deferral_fits(kFoldBlock) && !deferral_fits(kFoldBlock + 1));

// s1 and s2 as congruent stand-ins, reduced at least every kFoldBlock values.
struct adler_sums {
    std::uint64_t s1 = 1;
    std::uint64_t s2 = 0;
    std::uint32_t pending = 0; // values added since the last reduction
};

// Internal linkage for the helpers below: each kernel is compiled for its
// own instruction set, and one kernel's copy must never stand in for another's.
namespace {

inline void reduce(adler_sums& a) {
    a.s1 %= kModulus;
    a.s2 %= kModulus;
    a.pending = 0;
}

// 2^32 modulo kModulus: 65536 leaves 15, and 15 * 15 = 225.
inline constexpr std::int64_t kWrapRemainder = 225;

// One step as defined, with s1 kept reduced (0 to kModulus - 1), for a value
// that adds d to s1, -kModulus < d < kModulus, where a negative d is the
// value 2^32 + d: exact without a division. That value wraps s1 to s1 + d
// when s1 >= -d, and otherwise leaves s1 + 2^32 + d, that is s1 + d + 225
// modulo kModulus.
inline std::int64_t step_reduced_by(std::int64_t s1, std::int64_t d) {
    constexpr std::int64_t modulus = kModulus;
    std::int64_t t = s1 + d;
    t += t < 0 ? modulus + kWrapRemainder : 0;
    t -= t >= modulus ? modulus : 0;
    return t;
}

// One step exactly as defined for a value from the wrap threshold up: s1 +
// v is formed in 32 bits and may wrap, which step_reduced_by tells from
// the true s1 (v is 2^32 + d with d = v - 2^32). Only s1 needs its true
// value for that; s2 stays deferred, and a deferred s1 that starts again
// below kModulus keeps within the block's bound.
inline void add_wrapping(adler_sums& a, std::uint32_t v) {
    a.s1 = static_cast<std::uint64_t>(step_reduced_by(static_cast<std::int64_t>(a.s1 % kModulus),
                                                      std::int64_t{v} - (std::int64_t{1} << 32)));
    a.s2 += a.s1;
}

// One step for a value the caller has already counted in pending.
inline void add_counted(adler_sums& a, std::uint32_t v) {
    if (v >= kWrapThreshold) [[unlikely]] {
        add_wrapping(a, v);
        return;
    }
    a.s1 += v;
    a.s2 += a.s1;
}

// Counts n (fewer than kFoldBlock) values about to be added, reducing
// first when the block would not hold them and one more: between steps,
// pending stays below kFoldBlock, as fold needs (it adds a value before it
// counts it).
inline void count_values(adler_sums& a, std::uint32_t n) {
    if (a.pending + n >= kFoldBlock) [[unlikely]]
        reduce(a);
    a.pending += n;
}

// step_reduced_by's step for a value m below kModulus or, negated, 2^32 - m.
inline std::int64_t step_reduced(std::int64_t s1, std::int64_t m, bool negated) {
    return step_reduced_by(s1, negated ? -m : m);
}

// The same for any value v: from the wrap threshold up, v is 2^32 - m with
// m at most kModulus - 1; below it, s1 + v does not wrap, and v counts as
// v modulo kModulus. No branch on the value (text with signs mixes both
// kinds at random), and the division is off s1's chain of steps; none
// with small, where every v below the threshold is below kModulus.
template <bool small = false>
inline std::int64_t step_reduced_any(std::int64_t s1, std::uint32_t v) {
    const std::int64_t wraps = -static_cast<std::int64_t>(v >= kWrapThreshold); // all ones or 0
    const std::int64_t below = small ? v : v % kModulus;
    const std::int64_t negated = static_cast<std::int64_t>(v) - (std::int64_t{1} << 32);
    return step_reduced_by(s1, (below & ~wraps) | (negated & wraps));
}

// One step exactly as defined, of s1 kept reduced by any value: s1 + v
// formed in 32 bits (it may wrap), then its remainder by kModulus, from two
// multiplies and no branch (which values wrap is as random as they are).
// kFraction * kModulus = 2^64 + e with 0 < e < 2^16. For t = q * kModulus
// + r below 2^32, t * kFraction is q * 2^64 + q * e + r * kFraction, where
// q * e + r * kFraction stays below 2^64 (q * e < 2^33, r * kFraction <=
// 2^64 + e - kFraction), so that it is t * kFraction modulo 2^64. Times
// kModulus that is r * 2^64 + e * t, with e * t < 2^48: its high half is r.
// (The high half of a 128-bit product: one mulx where the kernel has BMI2.)
inline constexpr std::uint64_t kFraction = ~std::uint64_t{0} / kModulus + 1;
static_assert(kFraction * kModulus < std::uint64_t{1} << 16);

inline std::uint64_t step_remainder(std::uint64_t s1, std::uint32_t v) {
    __extension__ using u128 = unsigned __int128;
    const std::uint64_t t = static_cast<std::uint32_t>(s1 + v);
    return static_cast<std::uint64_t>(static_cast<u128>(t * kFraction) * kModulus >> 64);
}

// A loop that keeps s1 reduced adds less than kModulus to s2 a value, and
// may leave s2 unreduced from below kModulus for a whole span (counting
// nothing): fewer than kMostReducedSteps values keep it below 2^64. A value
// takes two bytes of text at least, and no span comes near 2^49 bytes (the
// program's are its reads).
inline constexpr std::uint64_t kMostReducedSteps = std::uint64_t{1} << 48;
static_assert([] {
    __extension__ using u128 = unsigned __int128;
    return (u128{kMostReducedSteps} + 1) * (kModulus - 1) <= UINT64_MAX;
}());

inline void fold(adler_sums& a, std::uint32_t v) {
    add_counted(a, v);
    if (++a.pending >= kFoldBlock) [[unlikely]]
        reduce(a);
}

// s2 in the upper 16 bits, s1 in the lower.
inline std::uint32_t checksum(adler_sums a) {
    reduce(a);
    return static_cast<std::uint32_t>(a.s2 << 16 | a.s1);
}

} // namespace

} // namespace adlersum
