#include "run_process.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

namespace {

std::string temp_path(const char* tag) {
    const char* dir = std::getenv("TMPDIR");
    std::string path = std::string(dir ? dir : "/tmp") + "/adlersum-test-" + tag + "-XXXXXX";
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

void write_chunks(int fd, const std::string& data, unsigned seed) {
    std::signal(SIGPIPE, SIG_IGN); // a reader that stops early must not kill the test
    std::mt19937 rng(seed);
    std::size_t pos = 0;
    while (pos < data.size()) {
        std::size_t n = std::min<std::size_t>(data.size() - pos, 1 + rng() % 70000);
        ssize_t w = write(fd, data.data() + pos, n);
        if (w <= 0) return; // the reader stopped early, which is allowed
        pos += static_cast<std::size_t>(w);
    }
}

} // namespace

run_result run_program(const std::string& binary, const run_options& opt) {
    std::string in_file, out_file = temp_path("out"), err_file = temp_path("err");
    if (opt.in == input_from::file) {
        in_file = temp_path("in");
        std::ofstream(in_file, std::ios::binary) << opt.input;
    }
    int pipefd[2] = {-1, -1};
    if (opt.in == input_from::pipe && pipe(pipefd) != 0) throw std::runtime_error("pipe failed");

    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        int in = -1;
        switch (opt.in) {
        case input_from::file:
            in = open(in_file.c_str(), O_RDONLY);
            break;
        case input_from::path:
            in = open(opt.in_path.c_str(), O_RDONLY);
            break;
        case input_from::pipe:
            in = pipefd[0];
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
        } else {
            const std::string& p = opt.out == output_to::path ? opt.out_path : out_file;
            int out = open(p.c_str(), O_WRONLY | O_TRUNC);
            dup2(out, 1);
            close(out);
        }
        int err = open(err_file.c_str(), O_WRONLY | O_TRUNC);
        dup2(err, 2);
        close(err);
        std::vector<char*> argv{const_cast<char*>(binary.c_str())};
        for (const auto& a : opt.args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::signal(SIGPIPE, SIG_DFL);
        execv(binary.c_str(), argv.data());
        _exit(127);
    }
    if (opt.in == input_from::pipe) {
        close(pipefd[0]);
        write_chunks(pipefd[1], opt.input, opt.pipe_seed);
        if (!opt.hold_pipe_open) close(pipefd[1]);
    }
    // A program that waits for more input is killed after a generous bound.
    int wstatus = 0;
    bool killed = false;
    if (!opt.hold_pipe_open)
        waitpid(pid, &wstatus, 0);
    else
        for (int waited_ms = 0; waitpid(pid, &wstatus, WNOHANG) == 0; waited_ms += 5) {
            if (waited_ms > 20000 && !killed) {
                kill(pid, SIGKILL);
                killed = true;
            }
            usleep(5000);
        }
    if (opt.in == input_from::pipe && opt.hold_pipe_open) close(pipefd[1]);

    run_result r;
    r.status = killed ? -1 : WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    r.out = slurp(out_file);
    r.err = slurp(err_file);
    for (const auto& p : {in_file, out_file, err_file})
        if (!p.empty()) std::remove(p.c_str());
    return r;
}

} // namespace testing_support
