// Runs a built program with chosen standard streams and collects what it did.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

enum class input_from { file, pipe, path, closed };
enum class output_to { capture, path, closed };

struct run_options {
    std::string input; // the bytes on standard input (file or pipe)
    input_from in = input_from::file;
    std::string in_path; // for input_from::path
    output_to out = output_to::capture;
    std::string out_path; // for output_to::path
    std::vector<std::string> args;
    unsigned pipe_seed = 0;      // varies the sizes of the writes into a pipe
    bool hold_pipe_open = false; // keep the pipe open after the input, as `sleep` would
};

struct run_result {
    int status = -1; // exit status, 128 + signal, or -1 when it had to be killed
    std::string out;
    std::string err;
};

run_result run_program(const std::string& binary, const run_options& opt);

} // namespace testing_support
