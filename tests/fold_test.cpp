#include <gtest/gtest.h>

#include <random>

#include "adler.hpp"
#include "model.hpp"

using namespace adlersum;
using testing_support::model_checksum;

namespace {

std::uint32_t fold_all(const std::vector<std::uint32_t>& values) {
    adler_sums a;
    for (std::uint32_t v : values)
        fold(a, v);
    return checksum(a);
}

struct fold_case {
    std::vector<std::uint32_t> values;
    std::uint32_t expected;
};

class FoldTable : public ::testing::TestWithParam<fold_case> {};

TEST_P(FoldTable, GivesTheChecksum) {
    EXPECT_EQ(fold_all(GetParam().values), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FoldTable,
    ::testing::Values(fold_case{{}, 1}, fold_case{{97, 98, 99}, 38600999}, fold_case{{0}, 65537},
                      fold_case{{65520}, 0}, fold_case{{65521}, 65537},
                      // 1 + 4294967295 wraps to 0 in 32 bits
                      fold_case{{4294967295u}, 0}, fold_case{{4294967295u, 4294967295u}, 14680288},
                      fold_case{{1, 4294967295u}, 196609},
                      // just below and at the threshold where a wrap becomes possible
                      fold_case{{4294901775u}, 14811362}, fold_case{{4294901776u}, 14876899},
                      fold_case{{4294901775u, 4294901775u, 4294901775u}, 88670884},
                      // s1 = 65520, then + 4294901776 = 2^32 wraps to 0
                      fold_case{{65519, 4294901776u}, 4293918720u},
                      fold_case{{65520, 4294901776u}, 14811362}));

// The deferred reduction at its limit: the largest deferred value, as many
// times as one block may hold and one more, with the sums starting high.
TEST(FoldBlock, LargestValuesAtTheBlockEdge) {
    for (std::uint32_t extra : {0u, 1u, 2u}) {
        std::vector<std::uint32_t> values{65519}; // s1 = 65520 before the block
        values.insert(values.end(), kFoldBlock + extra,
                      static_cast<std::uint32_t>(kLargestDeferred));
        EXPECT_EQ(fold_all(values), model_checksum(values)) << "extra " << extra;
    }
}

TEST(FoldBlock, RandomMixOfWrappingAndDeferredValues) {
    std::mt19937_64 rng(7);
    std::vector<std::uint32_t> values;
    for (int i = 0; i < 3 * static_cast<int>(kFoldBlock); ++i) {
        std::uint32_t v = static_cast<std::uint32_t>(rng());
        if (rng() % 4 == 0)
            v = 4294967295u - static_cast<std::uint32_t>(rng() % 140000); // around the threshold
        values.push_back(v);
    }
    EXPECT_EQ(fold_all(values), model_checksum(values));
}

} // namespace
