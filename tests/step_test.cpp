// The shortcuts that step s1 without the plain remainder (adler.hpp), each
// against the step as defined: s1 + v formed in 32 bits, where it may wrap,
// then reduced modulo 65521. Every s1 below the modulus meets the values at
// the edges of each shortcut's bounds, and every value that may wrap s1
// meets the s1 on either side of the one from which it wraps.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "adler.hpp"

using namespace adlersum;

namespace {

constexpr std::uint32_t kM = 65521;

std::uint32_t defined_step(std::uint32_t s1, std::uint32_t v) {
    return static_cast<std::uint32_t>(s1 + v) % kM;
}

// The values at the edges: 0 and the modulus, either side of the wrap
// threshold and of 2^31, and the largest.
const std::vector<std::uint32_t> kEdgeValues = {0u,
                                                1u,
                                                2u,
                                                kM - 2,
                                                kM - 1,
                                                kM,
                                                kM + 1,
                                                2 * kM - 1,
                                                2 * kM,
                                                1u << 16,
                                                (1u << 31) - 1,
                                                1u << 31,
                                                kWrapThreshold - 2,
                                                kWrapThreshold - 1,
                                                kWrapThreshold,
                                                kWrapThreshold + 1,
                                                4294967295u - kM,
                                                4294967295u - kM + 1,
                                                4294967294u,
                                                4294967295u};

// Each shortcut, for s1 below the modulus and v as the caller may hand it
// (the step for a value below the modulus or from the threshold up only
// for those: small).
struct step_checks {
    std::string first_fault; // empty while every step agrees
    int faults = 0;

    void expect(const char* what, std::uint32_t s1, std::uint32_t v, std::uint64_t got) {
        const std::uint32_t want = defined_step(s1, v);
        if (got == want) return;
        if (faults++ == 0) {
            std::ostringstream os;
            os << what << "(s1 " << s1 << ", v " << v << ") gave " << got << ", not " << want;
            first_fault = os.str();
        }
    }

    void all_steps(std::uint32_t s1, std::uint32_t v) {
        const std::int64_t signed_s1 = s1;
        const bool wraps = v >= kWrapThreshold;
        const bool small = v < kM || wraps;
        expect("step_remainder", s1, v, step_remainder(s1, v));
        expect("step_reduced_any", s1, v,
               static_cast<std::uint64_t>(step_reduced_any(signed_s1, v)));
        if (small) {
            expect("step_reduced_any<small>", s1, v,
                   static_cast<std::uint64_t>(step_reduced_any<true>(signed_s1, v)));
            const std::int64_t d = wraps ? std::int64_t{v} - (std::int64_t{1} << 32) : v;
            expect("step_reduced_by", s1, v,
                   static_cast<std::uint64_t>(step_reduced_by(signed_s1, d)));
            const std::int64_t m = wraps ? (std::int64_t{1} << 32) - v : v;
            expect("step_reduced", s1, v,
                   static_cast<std::uint64_t>(step_reduced(signed_s1, m, wraps)));
        }
        if (wraps) {
            // From a deferred s1 too: one at its largest, congruent to s1.
            for (const std::uint64_t deferred :
                 {std::uint64_t{s1},
                  s1 + kM * (std::uint64_t{kLargestDeferred} * kFoldBlock / kM)}) {
                adler_sums a{deferred, 7, 0};
                add_wrapping(a, v);
                expect("add_wrapping", s1, v, a.s1);
                expect("add_wrapping's s2", s1, v, a.s2 - 7);
                adler_sums b{deferred, 7, 0};
                add_counted(b, v);
                expect("add_counted", s1, v, b.s1);
            }
        }
    }
};

TEST(ReducedSteps, EveryS1AgainstTheEdgeValues) {
    step_checks c;
    for (std::uint32_t s1 = 0; s1 < kM; ++s1)
        for (const std::uint32_t v : kEdgeValues)
            c.all_steps(s1, v);
    EXPECT_EQ(c.faults, 0) << c.first_fault;
}

// A value 2^32 - m (m from 1 to kM - 1) wraps s1 from s1 = m on: each
// with the s1 either side of that, and the least and largest s1.
TEST(ReducedSteps, EveryWrappingValueWhereItBeginsToWrap) {
    step_checks c;
    for (std::uint32_t m = 1; m < kM; ++m) {
        const std::uint32_t v = static_cast<std::uint32_t>((std::uint64_t{1} << 32) - m);
        for (const std::int64_t s1 :
             {std::int64_t{0}, std::int64_t{1}, std::int64_t{m} - 2, std::int64_t{m} - 1,
              std::int64_t{m}, std::int64_t{m} + 1, std::int64_t{kM} - 2, std::int64_t{kM} - 1})
            if (s1 >= 0 && s1 < kM) c.all_steps(static_cast<std::uint32_t>(s1), v);
    }
    EXPECT_EQ(c.faults, 0) << c.first_fault;
}

// step_remainder's remainder of t = s1 + v (mod 2^32) from two multiplies
// holds for every t below 2^32; the error terms of its derivation are
// largest for the largest quotient and remainder: every quotient, with the
// remainders at both ends, and every t at either end of the range.
TEST(ReducedSteps, RemainderByTwoMultipliesAtEveryQuotient) {
    int faults = 0;
    std::uint64_t first = 0;
    auto check = [&](std::uint64_t t) {
        if (step_remainder(0, static_cast<std::uint32_t>(t)) == t % kM) return;
        if (faults++ == 0) first = t;
    };
    for (std::uint64_t q = 0; q * kM < (std::uint64_t{1} << 32); ++q)
        for (const std::uint64_t r : {0u, 1u, kM - 2, kM - 1})
            if (q * kM + r < (std::uint64_t{1} << 32)) check(q * kM + r);
    for (std::uint64_t t = 0; t < (1u << 20); ++t) {
        check(t);
        check((std::uint64_t{1} << 32) - 1 - t);
    }
    EXPECT_EQ(faults, 0) << "first at t = " << first;
}

// The deferred block at its edge: kFoldBlock values of kLargestDeferred
// from sums at kModulus - 1 fit 64 bits, and one more would not (the
// bound deferral_fits states, taken step by step in 128 bits).
TEST(DeferredBlock, LargestValuesFitExactlyTheBlock) {
    __extension__ using u128 = unsigned __int128;
    u128 s1 = kM - 1, s2 = kM - 1;
    adler_sums a{kM - 1, kM - 1, 0};
    for (std::uint32_t n = 1; n <= kFoldBlock + 1; ++n) {
        s1 += kLargestDeferred;
        s2 += s1;
        if (n <= kFoldBlock) add_counted(a, static_cast<std::uint32_t>(kLargestDeferred));
    }
    EXPECT_TRUE(s2 - s1 <= UINT64_MAX) << "the block's s2 fits 64 bits";
    EXPECT_EQ(a.s2, static_cast<std::uint64_t>(s2 - s1)) << "s2 after the block is exact";
    EXPECT_TRUE(s2 > UINT64_MAX) << "one more value past the block would not fit";
}

// Values counted in groups (count_values, as a kernel counts a window's)
// and values folded one at a time, mixed, with the largest values: pending
// stays below the block between steps. Each group size that divides
// kFoldBlock fills the block exactly (three numbers of 20 digits a window
// do), and the value folded after that must not pass it.
TEST(DeferredBlock, CountedAndFoldedValuesKeepWithinTheBlock) {
    const auto largest = static_cast<std::uint32_t>(kLargestDeferred);
    for (const std::uint32_t n :
         {1u, 2u, 3u, 6u, 9u, 18u, 19u, 31u, 32u, 38u, 57u, 64u, 1000u, kFoldBlock - 1}) {
        adler_sums a{kM - 1, kM - 1, 0};
        std::uint32_t s1 = kM - 1, s2 = kM - 1;
        auto defined = [&] {
            s1 = defined_step(s1, largest);
            s2 = (s2 + s1) % kM;
        };
        for (int round = 0; round < 3; ++round) {
            for (std::uint32_t group = 0; group < kFoldBlock / n; ++group) {
                count_values(a, n);
                for (std::uint32_t i = 0; i < n; ++i) {
                    add_counted(a, largest);
                    defined();
                }
                ASSERT_LT(a.pending, kFoldBlock) << "groups of " << n;
            }
            fold(a, largest);
            defined();
            ASSERT_LT(a.pending, kFoldBlock) << "groups of " << n << ", then one folded";
        }
        EXPECT_EQ(checksum(a), s2 << 16 | s1) << "groups of " << n;
    }
}

} // namespace
