// Runs a built program with chosen standard streams and collects what it did.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace testing_support {

enum class input_from { file, pipe, path, closed };
// full_pipe: a non-blocking pipe, already full when the program starts and
// drained only after a pause.
enum class output_to { capture, path, closed, full_pipe };

struct run_options {
    std::string input; // the bytes on standard input (file or pipe)
    input_from in = input_from::file;
    std::string in_path; // for input_from::path
    output_to out = output_to::capture;
    std::string out_path; // for output_to::path
    std::vector<std::string> args;
    unsigned pipe_seed = 0;       // varies the sizes of the writes into a pipe
    bool hold_pipe_open = false;  // keep the pipe open after the input, as `sleep` would
    bool nonblocking = false;     // O_NONBLOCK on the input pipe, fed with pauses
    std::size_t stack_limit = 0;  // RLIMIT_STACK in bytes for the program, 0 to leave it
    std::vector<std::string> env; // NAME=VALUE added to the environment
};

struct run_result {
    int status = -1; // exit status, 128 + signal, or -1 when it had to be killed
    std::string out;
    std::string err;
    std::size_t in_offset = 0; // where the program left the input file's offset
};

// Runs binary, under the command in ADLERSUM_TEST_WRAPPER when that is set
// (a qemu-user command line, such as "qemu-x86_64 -cpu Haswell").
run_result run_program(const std::string& binary, const run_options& opt);

// The words of ADLERSUM_TEST_WRAPPER, none when it is unset.
std::vector<std::string> test_wrapper();

} // namespace testing_support
