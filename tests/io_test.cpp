// The built program on descriptors that misbehave: short, interrupted and
// failing reads, writes, polls and closes, refused seeks and pipe sizes,
// non-blocking pipes, a small stack, and where it leaves a seekable input
// for the next reader.
#include <gtest/gtest.h>

#include "generate.hpp"
#include "run_process.hpp"

using namespace testing_support;

namespace {

const std::string kBinary = ADLERSUM_BINARY;

std::string repeat(const std::string& piece, std::size_t times) {
    std::string s;
    for (std::size_t i = 0; i < times; ++i)
        s += piece;
    return s;
}

// More than one read's worth, with numbers of every kind, and a short text
// for the faults that make a system call per byte.
const std::string kLong = repeat("4294967295 12 -7 +99999999999 0\t255\r\n", 12'000);
const std::string kShort = repeat("4294967295 12 -7 +99999999999 0\t255\r\n", 300);
// Numbers, then text the program stops at and gives back to a seekable input.
const std::string kShortThenText = kShort + "end of the numbers\n";

std::string checksum_line(const std::string& input) {
    return std::to_string(reference_scan(input).checksum) + "\n";
}

struct fault_case {
    std::string name;
    std::vector<std::string> env;
    const std::string* input;
    std::string message;         // on standard error; empty when the run must succeed
    bool line_out_first = false; // the failure comes after the line was written
};

// Faults the program must ride through, then faults it must report.
const fault_case kFaults[] = {
    {"reads_of_one_byte", {"FAULT_READ_MAX=1"}, &kShort, ""},
    {"reads_of_random_lengths", {"FAULT_READ_SHORT=7"}, &kLong, ""},
    {"reads_interrupted", {"FAULT_READ_EINTR=2"}, &kLong, ""},
    {"reads_would_block", {"FAULT_READ_EAGAIN=2"}, &kLong, ""},
    {"writes_of_one_byte", {"FAULT_WRITE_MAX=1"}, &kShort, ""},
    {"writes_interrupted", {"FAULT_WRITE_EINTR=2"}, &kShort, ""},
    {"writes_would_block", {"FAULT_WRITE_EAGAIN=2"}, &kShort, ""},
    // poll is reached when a read or write would block.
    {"polls_interrupted_while_reading", {"FAULT_READ_EAGAIN=2", "FAULT_POLL_EINTR=2"}, &kLong, ""},
    {"polls_would_block_while_reading", {"FAULT_READ_EAGAIN=2", "FAULT_POLL_EAGAIN=2"}, &kLong, ""},
    {"polls_interrupted_while_writing",
     {"FAULT_WRITE_MAX=1", "FAULT_WRITE_EAGAIN=2", "FAULT_POLL_EINTR=2"},
     &kShort,
     ""},
    {"polls_would_block_while_writing",
     {"FAULT_WRITE_MAX=1", "FAULT_WRITE_EAGAIN=2", "FAULT_POLL_EAGAIN=2"},
     &kShort,
     ""},
    // Linux closes the descriptor whatever close reports; EINTR says
    // nothing about the data.
    {"close_interrupted", {"FAULT_CLOSE_EINTR=1"}, &kShort, ""},
    // Best efforts, whose failure costs only the next reader's position or speed.
    {"seek_back_fails", {"FAULT_LSEEK_EINVAL=1"}, &kShortThenText, ""},
    {"pipe_size_refused", {"FAULT_SETPIPE_EPERM=1"}, &kLong, ""},
    {"read_fails_after_1000_bytes",
     {"FAULT_READ_EIO_AFTER=1000"},
     &kLong,
     "adlersum: read error: Input/output error\n"},
    {"poll_fails_while_reading",
     {"FAULT_READ_EAGAIN=1", "FAULT_POLL_ENOMEM=1"},
     &kShort,
     "adlersum: read error: Cannot allocate memory\n"},
    {"write_returns_zero",
     {"FAULT_WRITE_ZERO=1"},
     &kShort,
     "adlersum: write error: No space left on device\n"},
    {"write_fails", {"FAULT_WRITE_EIO=1"}, &kShort, "adlersum: write error: Input/output error\n"},
    {"close_fails",
     {"FAULT_CLOSE_EIO=1"},
     &kShort,
     "adlersum: write error: Input/output error\n",
     true},
    {"poll_fails_while_writing",
     {"FAULT_WRITE_EAGAIN=1", "FAULT_POLL_ENOMEM=1"},
     &kShort,
     "adlersum: write error: Cannot allocate memory\n"},
    {"message_through_short_and_interrupted_writes",
     {"FAULT_READ_EIO_AFTER=1000", "FAULT_WRITE_FD=2", "FAULT_WRITE_MAX=1", "FAULT_WRITE_EINTR=2",
      "FAULT_WRITE_EAGAIN=3"},
     &kLong,
     "adlersum: read error: Input/output error\n"},
};

void PrintTo(const fault_case& c, std::ostream* os) {
    *os << c.name;
}

class Fault : public ::testing::TestWithParam<fault_case> {};

TEST_P(Fault, IsRiddenThroughOrReported) {
    const fault_case& c = GetParam();
    for (input_from in : {input_from::file, input_from::pipe}) {
        SCOPED_TRACE(in == input_from::file ? "from a file" : "from a pipe");
        run_options opt;
        opt.input = *c.input;
        opt.in = in;
        opt.env = c.env;
        opt.env.push_back("LD_PRELOAD=" FAULT_SHIM);
        // The sanitizers' runtime wants to come first; the shim does not mind.
        opt.env.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
        run_result r = run_program(kBinary, opt);
        EXPECT_EQ(r.err, c.message);
        if (c.message.empty()) {
            EXPECT_EQ(r.out, checksum_line(*c.input));
            EXPECT_EQ(r.status, 0);
        } else {
            if (c.line_out_first)
                EXPECT_EQ(r.out, checksum_line(*c.input)) << "the line, then the failure";
            else
                EXPECT_EQ(r.out, "") << "no checksum after a failure";
            EXPECT_EQ(r.status, 1);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Fault, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return info.param.name; });

// Descriptors an event loop may hand over: they say "not yet" and the
// program must wait, not fail.
TEST(NonBlocking, InputPipeThatRunsDry) {
    run_options opt;
    opt.input = kLong;
    opt.in = input_from::pipe;
    opt.nonblocking = true;
    run_result r = run_program(kBinary, opt);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, checksum_line(kLong));
    EXPECT_EQ(r.status, 0);
}

TEST(NonBlocking, OutputPipeThatIsFull) {
    run_options opt;
    opt.input = kShort;
    opt.out = output_to::full_pipe;
    run_result r = run_program(kBinary, opt);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, checksum_line(kShort));
    EXPECT_EQ(r.status, 0);
}

TEST(SmallStack, At128KiB) {
    for (input_from in : {input_from::file, input_from::pipe}) {
        run_options opt;
        opt.input = kLong;
        opt.in = in;
        opt.stack_limit = 128 * 1024;
        run_result r = run_program(kBinary, opt);
        EXPECT_EQ(r.out, checksum_line(kLong));
        EXPECT_EQ(r.status, 0);
    }
}

struct rest_case {
    std::string name;
    std::string input;
    std::string rest; // left on the input for the next reader
};

const std::string kBlocks = repeat("  7 255  16   0\n", 40'000); // past a few reads

const rest_case kRests[] = {
    {"letter", "1 2 x 3 4\n", "x 3 4\n"},
    {"sign_then_letter", "5 +x tail", "x tail"},
    {"sign_then_space", "5 + 6 tail", " 6 tail"},
    {"two_signs", "--5 rest", "-5 rest"},
    {"letters_after_digits", "12abc", "abc"},
    {"nul", std::string("3 \0 4", 5), std::string("\0 4", 3)},
    {"high_byte", "3 \xc3\xa9 4", "\xc3\xa9 4"},
    {"end_of_input", "1 2 3\n", ""},
    {"end_inside_number", "1 2 3", ""},
    {"after_several_reads", kBlocks + "x" + kBlocks, "x" + kBlocks},
    {"at_the_start_of_a_read", repeat(" ", 256 * 1024) + "y rest", "y rest"},
};

void PrintTo(const rest_case& c, std::ostream* os) {
    *os << c.name;
}

class Rest : public ::testing::TestWithParam<rest_case> {};

TEST_P(Rest, IsLeftOnASeekableInput) {
    const rest_case& c = GetParam();
    ASSERT_TRUE(c.input.ends_with(c.rest));
    run_options opt;
    opt.input = c.input;
    run_result r = run_program(kBinary, opt);
    EXPECT_EQ(r.out, checksum_line(c.input));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.in_offset, c.input.size() - c.rest.size());
}

INSTANTIATE_TEST_SUITE_P(Cases, Rest, ::testing::ValuesIn(kRests),
                         [](const auto& info) { return info.param.name; });

} // namespace
