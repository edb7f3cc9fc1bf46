// adlersum: reads unsigned decimal integers from standard input and prints
// their Adler-32 style checksum as one line of decimal text.
#include <cerrno>
#include <unistd.h>

#include "io.hpp"
#include "scan.hpp"

using namespace adlersum;

namespace {

// Size of one read: a call's fixed cost (a microsecond or so) is small
// against scanning 256 KiB, and the block stays small next to the caches.
constexpr std::size_t kBlockSize = 256 * 1024;

// Pipe buffer asked for when standard input is a pipe: fewer, larger reads.
constexpr int kPipeSize = 1024 * 1024;

} // namespace

int main() {
    const scan_fn scan = select_scan();
    widen_pipe(STDIN_FILENO, kPipeSize);

    scan_state st;
    // Not on the stack, which a caller may have made small (ulimit -s).
    alignas(64) static unsigned char block[kBlockSize];
    for (;;) {
        ssize_t n = read_block(STDIN_FILENO, block, sizeof block);
        if (n < 0) {
            // A checksum of part of the input would be a wrong answer.
            report_failure("read error", errno);
            return 1;
        }
        if (n == 0) {
            finish(st);
            break;
        }
        const unsigned char* end = block + n;
        const unsigned char* stop = scan(st, block, end);
        if (stop != end) {
            // The rest of the input is not read; what this block holds of it
            // goes back to whoever reads standard input next.
            give_back(STDIN_FILENO, static_cast<std::size_t>(end - stop));
            break;
        }
    }

    char line[16];
    std::size_t len = format_line(checksum(st.sums), line);
    // close() reports what a delayed write could not.
    if (!write_all(STDOUT_FILENO, line, len) || (close(STDOUT_FILENO) != 0 && errno != EINTR)) {
        report_failure("write error", errno);
        return 1;
    }
    return 0;
}
