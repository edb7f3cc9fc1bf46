// The built program, run as a user would run it.
#include <gtest/gtest.h>

#include <filesystem>

#include "run_process.hpp"

using namespace testing_support;

namespace {

const std::string kBinary = ADLERSUM_BINARY;

// The name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
struct cli_case {
    std::string name;
    std::string input;
    std::string output;
};

// The sums start at a = 1, b = 0; each number is added to a, then a to b, both modulo 65521, and
// the output is b * 65536 + a. "1 2 x 3" gives a = 2, b = 2, then a = 4, b = 6, so 393220. The
// addition to a wraps at 32 bits before the modulo: 1 + 4294967295 is 0, and a second 4294967295
// leaves 224 in both sums, 14680288.
const cli_case kCases[] = {
    {"empty", "", "1\n"},
    {"white_space_only", " \t\n\v\f\r  \n", "1\n"},
    {"abc", "97 98 99\n", "38600999\n"},
    {"any_white_space", "97\n98\t99", "38600999\n"},
    {"zero", "0", "65537\n"},
    {"one_below_modulus", "65520", "0\n"},
    {"modulus", "65521", "65537\n"},
    {"wraps_in_32_bits", "4294967295", "0\n"},
    {"wraps_twice", "4294967295 4294967295", "14680288\n"},
    {"stops_at_x", "1 2 x 3", "393220\n"},
    {"digits_then_letters", "12abc", "851981\n"},
    {"plus_joins", "12+5", "2031634\n"},
    {"plus_sign", "+5", "393222\n"},
    {"decimal_only", "0x10", "65537\n"},
    {"top_bit_set", "32767", "2147516416\n"},
    {"largest_output", "65519", "4293984240\n"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// cli_case; without it a failure would show the struct as raw bytes.
void PrintTo(const cli_case& c, std::ostream* os) {
    *os << c.name;
}

class Edge : public ::testing::TestWithParam<cli_case> {};

TEST_P(Edge, PrintsTheChecksumAndSucceedsQuietly) {
    for (input_from in : {input_from::file, input_from::pipe}) {
        run_options opt;
        opt.input = GetParam().input;
        opt.in = in;
        run_result r = run_program(kBinary, opt);
        EXPECT_EQ(r.out, GetParam().output);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Edge, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

TEST(Arguments, AreIgnored) {
    run_options opt;
    opt.input = "97 98 99";
    opt.args = {"--help", "--version", "-x", "/nonexistent"};
    run_result r = run_program(kBinary, opt);
    // The sum of the "abc" case: no option replaces it with other text, and the path that does not
    // exist causes no error.
    EXPECT_EQ(r.out, "38600999\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

// The rest of the input is never waited for once a non-number is met.
TEST(Stopping, DoesNotWaitForTheRestOfTheInput) {
    run_options opt;
    opt.in = input_from::pipe;
    opt.input = "1 2 x 3\n";
    opt.hold_pipe_open = true;
    run_result r = run_program(kBinary, opt);
    EXPECT_EQ(r.status, 0) << "still reading after the x";
    EXPECT_EQ(r.out, "393220\n");
}

struct failure_case {
    std::string name;
    input_from in;
    std::string in_path;
    output_to out;
    std::string out_path;
    std::string message;
};

// The messages end in the system's text for the error number: reading a directory gives EISDIR, a
// closed descriptor EBADF, and /dev/full fails each write with ENOSPC.
const failure_case kFailures[] = {
    {"input_is_a_directory", input_from::path, "/", output_to::capture, "",
     "adlersum: read error: Is a directory\n"},
    {"input_closed", input_from::closed, "", output_to::capture, "",
     "adlersum: read error: Bad file descriptor\n"},
    {"output_full", input_from::file, "", output_to::path, "/dev/full",
     "adlersum: write error: No space left on device\n"},
    {"output_closed", input_from::file, "", output_to::closed, "",
     "adlersum: write error: Bad file descriptor\n"},
};

void PrintTo(const failure_case& c, std::ostream* os) {
    *os << c.name;
}

class Failure : public ::testing::TestWithParam<failure_case> {};

TEST_P(Failure, IsReportedWithStatusOne) {
    const failure_case& c = GetParam();
    run_options opt;
    // Valid numbers, so that in the output cases only the write can fail.
    opt.input = "97 98 99";
    opt.in = c.in;
    opt.in_path = c.in_path;
    opt.out = c.out;
    opt.out_path = c.out_path;
    run_result r = run_program(kBinary, opt);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(r.out, "") << "no checksum after a failure";
}

INSTANTIATE_TEST_SUITE_P(Cases, Failure, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return info.param.name; });

} // namespace
