#include "io.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace adlersum {

namespace {

bool would_block(int err) {
    return err == EAGAIN || err == EWOULDBLOCK;
}

// Waits until a non-blocking fd is ready; false with errno set when poll
// fails. A hang-up or an error counts as ready: the next call reports it.
// poll's EAGAIN (POSIX: its own allocation failed, and may succeed if tried
// again) is retried like EINTR, not taken for the fd's.
bool wait_until_ready(int fd, short events) {
    pollfd p{fd, events, 0};
    for (;;) {
        if (poll(&p, 1, -1) >= 0) return true;
        if (errno != EINTR && errno != EAGAIN) return false;
    }
}

} // namespace

ssize_t read_block(int fd, unsigned char* buf, std::size_t size) {
    for (;;) {
        ssize_t n = read(fd, buf, size);
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        if (!would_block(errno) || !wait_until_ready(fd, POLLIN)) return -1;
    }
}

bool write_all(int fd, const char* buf, std::size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, buf, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (!would_block(errno) || !wait_until_ready(fd, POLLOUT)) return false;
            continue;
        }
        if (n == 0) {
            // No progress and no reason given: retrying could go on forever.
            errno = ENOSPC;
            return false;
        }
        buf += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void give_back(int fd, std::size_t count) {
    (void)lseek(fd, -static_cast<off_t>(count), SEEK_CUR);
}

void widen_pipe(int fd, int size) {
#ifdef F_SETPIPE_SZ
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode)) (void)fcntl(fd, F_SETPIPE_SZ, size);
#else
    (void)fd;
    (void)size;
#endif
}

std::size_t format_line(std::uint32_t value, char (&line)[16]) {
    // A 32-bit value has at most 10 digits (4294967295), so a line takes at most 11 of its 16
    // bytes. For 120 the loop stores 0, 2, 1, which the copy below reverses; do-while gives 0 its
    // one digit.
    char digits[10];
    std::size_t n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (std::size_t i = 0; i < n; ++i)
        line[i] = digits[n - 1 - i];
    line[n] = '\n';
    return n + 1;
}

void report_failure(const char* what, int err) {
    const char* parts[] = {"adlersum: ", what, ": ", std::strerror(err), "\n"};
    // Gathered first, so that the message can go out in one write; text past 256 bytes is cut, the
    // line feed with it.
    char msg[256];
    std::size_t len = 0;
    for (const char* part : parts)
        for (; *part != '\0' && len < sizeof msg; ++part)
            msg[len++] = *part;
    (void)write_all(STDERR_FILENO, msg, len);
}

} // namespace adlersum
