// The program against the plain scanf("%u") loop, on seeded random inputs.
#include <gtest/gtest.h>

#include <cstdlib>

#include "generate.hpp"
#include "kernels.hpp"
#include "run_process.hpp"

using namespace testing_support;

namespace {

int count_from_env(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v ? std::atoi(v) : fallback;
}

// Sharded so that the test runner can start the processes in parallel.
constexpr int kShards = 8;

class ProgramDifferential : public ::testing::TestWithParam<int> {};

TEST_P(ProgramDifferential, MatchesScanfReference) {
    const std::uint64_t seed = test_seed() + 1000003u * static_cast<unsigned>(GetParam());
    const int count = count_from_env("ADLERSUM_DIFF_COUNT", 2000) / kShards;
    RecordProperty("seed", std::to_string(seed));
    std::mt19937_64 rng(seed);
    for (int i = 0; i < count; ++i) {
        run_options opt;
        opt.input = random_input(rng, 700'000); // up to a few of the program's reads
        opt.in = i % 2 ? input_from::pipe : input_from::file;
        opt.pipe_seed = static_cast<unsigned>(rng());
        run_result ours = run_program(ADLERSUM_BINARY, opt);
        opt.in = input_from::file;
        run_result ref = run_program(REFERENCE_BINARY, opt);
        ASSERT_EQ(ours.out, ref.out) << "seed " << seed << ", input " << i;
        if (i % 2 == 0) { // both read the file: each leaves the rest in the same place
            ASSERT_EQ(ours.in_offset, ref.in_offset) << "seed " << seed << ", input " << i;
        }
        ASSERT_EQ(ours.status, 0);
        ASSERT_EQ(ours.err, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, ProgramDifferential, ::testing::Range(0, kShards));

// Every kernel against the C library's reading, in random pieces and at
// every alignment, many more inputs than starting processes allows.
TEST(Differential, EveryKernelMatchesScanf) {
    const std::uint64_t seed = test_seed() + 1;
    const int count = count_from_env("ADLERSUM_KERNEL_COUNT", 4000);
    std::mt19937_64 rng(seed);
    const auto kernels = all_kernels();
    for (int i = 0; i < count; ++i) {
        const std::string input = random_input(rng, 200'000);
        const scan_outcome expected = reference_scan(input);
        std::vector<std::size_t> cuts;
        for (std::size_t at = rng() % 300; at < input.size(); at += 1 + rng() % 5000)
            cuts.push_back(at);
        const std::size_t shift = rng() % 64;
        for (const auto& k : kernels) {
            ASSERT_EQ(scan_pieces(k.scan, input), expected)
                << k.name << ", seed " << seed << ", input " << i;
            ASSERT_EQ(scan_pieces(k.scan, input, cuts), expected)
                << k.name << " in pieces, seed " << seed << ", input " << i;
            ASSERT_EQ(scan_shifted(k.scan, input, shift), expected)
                << k.name << " shifted by " << shift << ", seed " << seed << ", input " << i;
        }
    }
}

} // namespace

namespace {

// The same text at every start offset within a vector register.
TEST(Differential, EveryKernelAtEveryOffset) {
    const std::uint64_t seed = test_seed() + 2;
    std::mt19937_64 rng(seed);
    const auto kernels = all_kernels();
    for (int i = 0; i < 60; ++i) {
        const std::string input = random_input(rng, 4000);
        const scan_outcome expected = reference_scan(input);
        for (std::size_t shift = 0; shift < 64; ++shift)
            for (const auto& k : kernels)
                ASSERT_EQ(scan_shifted(k.scan, input, shift), expected)
                    << k.name << " shifted by " << shift << ", seed " << seed << ", input " << i;
    }
}

} // namespace
