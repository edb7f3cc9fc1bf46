/*
 * Starts a program in a forked child whose descriptors 0, 1 and 2 are redirected, and gathers its
 * exit status, its output and how far it read. Regular files carry input and captured output, so
 * the parent can read them after the exit, while pipes must be served during the run. The order in
 * the parent matters: set up descriptors, fork, feed the input pipe, drain the full output pipe,
 * reap the child, and only then read the files and remove them.
 */
#include "run_process.hpp"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace testing_support {

namespace {

std::string temp_path(const char* tag) {
    const char* dir = std::getenv("TMPDIR");
    std::string path = std::string(dir ? dir : "/tmp") + "/adlersum-test-" + tag + "-XXXXXX";
    // mkstemp replaces the X's in place and creates the file, which run_program relies on: it
    // opens the output files without O_CREAT.
    int fd = mkstemp(path.data());
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    close(fd);
    return path;
}

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void write_chunks(int fd, const std::string& data, unsigned seed, bool pause) {
    std::signal(SIGPIPE, SIG_IGN); // a reader that stops early must not kill the test
    std::mt19937 rng(seed);
    std::size_t pos = 0;
    while (pos < data.size()) {
        // Sizes run from 1 to 70000 bytes, and the same seed gives the same sequence. A write may
        // take fewer bytes than asked, so pos moves by what was taken.
        std::size_t n = std::min<std::size_t>(data.size() - pos, 1 + rng() % 70000);
        ssize_t w = write(fd, data.data() + pos, n);
        if (w <= 0) return; // the reader stopped early, which is allowed
        pos += static_cast<std::size_t>(w);
        // Long enough for a reader to find the pipe empty.
        if (pause) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// A pipe whose write end is non-blocking and already full; returns how many
// bytes fill it.
std::size_t make_full_pipe(int (&fds)[2]) {
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK);
    const char fill[4096] = {};
    std::size_t filled = 0;
    // Blocks of 4096 go in until one is refused, then single bytes top up what room is left; the
    // loop ends when both fail. A pipe of 65536 bytes takes sixteen blocks.
    for (ssize_t n; (n = write(fds[1], fill, sizeof fill)) > 0 || (n = write(fds[1], fill, 1)) > 0;)
        filled += static_cast<std::size_t>(n);
    return filled;
}

// Everything left in a pipe once its writers are done.
std::string drain(int fd) {
    std::string s;
    char buf[65536];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
        s.append(buf, static_cast<std::size_t>(n));
    return s;
}

} // namespace

std::vector<std::string> test_wrapper() {
    std::vector<std::string> words;
    std::istringstream in(
        std::getenv("ADLERSUM_TEST_WRAPPER") ? std::getenv("ADLERSUM_TEST_WRAPPER") : "");
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

run_result run_program(const std::string& binary, const run_options& opt) {
    std::string in_file, out_file = temp_path("out"), err_file = temp_path("err");
    int in_fd = -1; // opened here, so that its offset can be read afterwards
    if (opt.in == input_from::file) {
        in_file = temp_path("in");
        // The temporary stream is flushed and closed at the end of this statement, before the file
        // is opened for reading.
        std::ofstream(in_file, std::ios::binary) << opt.input;
        in_fd = open(in_file.c_str(), O_RDONLY);
    }
    int pipefd[2] = {-1, -1};
    if (opt.in == input_from::pipe && pipe(pipefd) != 0) throw std::runtime_error("pipe failed");
    if (opt.nonblocking) fcntl(pipefd[0], F_SETFL, fcntl(pipefd[0], F_GETFL) | O_NONBLOCK);
    int outpipe[2] = {-1, -1};
    std::size_t prefill = 0;
    if (opt.out == output_to::full_pipe) prefill = make_full_pipe(outpipe);

    const std::vector<std::string> wrapper = test_wrapper();
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        int in = -1;
        switch (opt.in) {
        case input_from::file:
            in = in_fd;
            break;
        case input_from::path:
            in = open(opt.in_path.c_str(), O_RDONLY);
            break;
        case input_from::pipe:
            in = pipefd[0];
            // If the child kept this write end, it would never see the end of its own input.
            close(pipefd[1]);
            break;
        case input_from::closed:
            break;
        }
        if (in >= 0) {
            dup2(in, 0);
            if (in != 0) close(in);
        } else {
            close(0);
        }
        if (opt.out == output_to::closed) {
            close(1);
        } else if (opt.out == output_to::full_pipe) {
            dup2(outpipe[1], 1);
            close(outpipe[0]);
            close(outpipe[1]);
        } else {
            const std::string& p = opt.out == output_to::path ? opt.out_path : out_file;
            int out = open(p.c_str(), O_WRONLY | O_TRUNC);
            dup2(out, 1);
            close(out);
        }
        // After close(0) or close(1) this open may return that very number; closing it after dup2
        // leaves the stream closed again, as the options ask.
        int err = open(err_file.c_str(), O_WRONLY | O_TRUNC);
        dup2(err, 2);
        close(err);
        if (opt.stack_limit != 0) {
            rlimit lim{opt.stack_limit, opt.stack_limit};
            setrlimit(RLIMIT_STACK, &lim);
        }
        // Under an emulator the settings are the emulated program's own
        // (qemu's -E), not the emulator's.
        std::vector<std::string> words = wrapper;
        for (const auto& e : opt.env) {
            if (wrapper.empty()) {
                putenv(const_cast<char*>(e.c_str()));
            } else {
                words.push_back("-E");
                words.push_back(e);
            }
        }
        words.push_back(binary);
        words.insert(words.end(), opt.args.begin(), opt.args.end());
        // The pointers are taken only once words is complete, since growing it could move the
        // strings.
        std::vector<char*> argv;
        for (auto& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        // An ignored signal stays ignored across exec, and write_chunks leaves SIGPIPE ignored in
        // the parent after an earlier run.
        std::signal(SIGPIPE, SIG_DFL);
        execvp(argv[0], argv.data());
        // _exit skips the exit handlers and stdio buffers copied from the test process.
        _exit(127);
    }
    if (opt.in == input_from::pipe) {
        // With no reader left in the parent, a write fails once the program has gone, which ends
        // write_chunks.
        close(pipefd[0]);
        write_chunks(pipefd[1], opt.input, opt.pipe_seed, opt.nonblocking);
        if (!opt.hold_pipe_open) close(pipefd[1]);
    }
    std::string piped_out;
    if (opt.out == output_to::full_pipe) {
        // drain reads up to end of file, which comes only when the parent's write end is closed
        // too.
        close(outpipe[1]);
        // The program meets the full pipe first; then it is emptied.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // The first prefill bytes are the filler, not the program's output.
        piped_out = drain(outpipe[0]).substr(prefill);
        close(outpipe[0]);
    }
    // A program that hangs, or waits for more input, is killed after a
    // generous bound.
    int wstatus = 0;
    bool killed = false;
    auto waited = std::chrono::microseconds(0), pause = std::chrono::microseconds(20);
    while (waitpid(pid, &wstatus, WNOHANG) == 0) {
        if (waited > std::chrono::seconds(20) && !killed) {
            kill(pid, SIGKILL);
            killed = true;
        }
        std::this_thread::sleep_for(pause);
        waited += pause;
        // Pauses double from 20 microseconds to 2560 and then stay at 5000, so short runs are
        // noticed quickly. After a kill the loop goes on until the child is reaped.
        pause = std::min(pause * 2, std::chrono::microseconds(5000));
    }
    if (opt.in == input_from::pipe && opt.hold_pipe_open) close(pipefd[1]);

    run_result r;
    // A program ended by signal 11 gives 139.
    r.status = killed ? -1 : WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    r.out = opt.out == output_to::full_pipe ? piped_out : slurp(out_file);
    r.err = slurp(err_file);
    if (in_fd >= 0) {
        // The child's descriptor 0 shares its open file with in_fd, so the program's reads moved
        // this offset as well.
        r.in_offset = static_cast<std::size_t>(lseek(in_fd, 0, SEEK_CUR));
        close(in_fd);
    }
    for (const auto& p : {in_file, out_file, err_file})
        if (!p.empty()) std::remove(p.c_str());
    return r;
}

} // namespace testing_support
