#include "fuzz_program.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

#include "fuzz_input.hpp"
#include "io.hpp"

// src/main.cpp, built with main and read_block renamed (CMakeLists.txt):
// its reads come here.
int adlersum_main();

namespace adlersum {
ssize_t split_read_block(int fd, unsigned char* buf, std::size_t size);
} // namespace adlersum

namespace {

// The cuts of the run under way: main's reads take no argument of ours.
const std::vector<std::size_t>* cuts_now = nullptr;

[[noreturn]] void fail(const char* what) {
    std::perror(what);
    std::abort();
}

int new_file(const char* name) {
    const int fd = memfd_create(name, 0);
    if (fd < 0) fail("memfd_create");
    return fd;
}

} // namespace

// A read of main's, ended at the next cut past the offset.
ssize_t adlersum::split_read_block(int fd, unsigned char* buf, std::size_t size) {
    if (size != fuzz_input::kReadBlock) {
        std::fprintf(stderr, "main reads %zu bytes at a time, not fuzz_input::kReadBlock\n", size);
        std::abort();
    }
    const off_t at = lseek(fd, 0, SEEK_CUR);
    if (at < 0) fail("lseek");
    const auto next =
        std::upper_bound(cuts_now->begin(), cuts_now->end(), static_cast<std::size_t>(at));
    if (next != cuts_now->end()) size = std::min(size, *next - static_cast<std::size_t>(at));
    return read_block(fd, buf, size);
}

testing_support::scan_outcome fuzz_program::run_main(const std::string& text,
                                                     const std::vector<std::size_t>& cuts) {
    // Made once: the files are emptied for each run, and the target's own
    // standard input and output put back after it.
    static const int input = new_file("adlersum-input");
    static const int output = new_file("adlersum-output");
    static const int saved_in = dup(STDIN_FILENO);
    static const int saved_out = dup(STDOUT_FILENO);
    if (saved_in < 0 || saved_out < 0) fail("dup");

    if (ftruncate(input, 0) != 0 || ftruncate(output, 0) != 0) fail("ftruncate");
    if (pwrite(input, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()))
        fail("pwrite");
    if (lseek(input, 0, SEEK_SET) != 0 || lseek(output, 0, SEEK_SET) != 0) fail("lseek");
    // Descriptors 0 and 1 share the files' offsets: the input's is where
    // the program left it.
    if (dup2(input, STDIN_FILENO) < 0 || dup2(output, STDOUT_FILENO) < 0) fail("dup2");
    cuts_now = &cuts;
    const int status = adlersum_main(); // (closes standard output)
    cuts_now = nullptr;
    const off_t position = lseek(input, 0, SEEK_CUR);
    if (dup2(saved_in, STDIN_FILENO) < 0 || dup2(saved_out, STDOUT_FILENO) < 0) fail("dup2");
    if (status != 0) {
        std::fprintf(stderr, "the program's main returned %d\n", status);
        std::abort();
    }

    char line[16] = {};
    const ssize_t n = pread(output, line, sizeof line - 1, 0);
    unsigned long value = 0;
    int used = 0;
    if (n <= 0 || std::sscanf(line, "%lu\n%n", &value, &used) != 1 || used != n ||
        line[n - 1] != '\n') {
        std::fprintf(stderr, "the program printed \"%s\"\n", line);
        std::abort();
    }
    return {static_cast<std::uint32_t>(value), static_cast<std::size_t>(position)};
}
