// Loaded with LD_PRELOAD into the built program: makes the calls it makes on
// standard input and output misbehave as real descriptors may.
// Each fault is turned on by an environment variable:
//   FAULT_READ_MAX=N          no read returns more than N bytes
//   FAULT_READ_SHORT=SEED     each read returns a random length, 1 up to what was asked
//   FAULT_READ_EINTR=K        the first of every K reads fails with EINTR
//   FAULT_READ_EAGAIN=K       the first of every K reads fails with EAGAIN
//   FAULT_READ_EIO_AFTER=N    once N bytes have been read, reads fail with EIO
//   FAULT_WRITE_MAX=N, FAULT_WRITE_EINTR=K, FAULT_WRITE_EAGAIN=K   the same for writes
//   FAULT_WRITE_ZERO=1        writes return 0 and write nothing
//   FAULT_WRITE_EIO=1         writes fail with EIO
//   FAULT_WRITE_FD=2          the write faults hit standard error instead
//   FAULT_POLL_EINTR=K, FAULT_POLL_EAGAIN=K   the first of every K polls fails so
//   FAULT_POLL_ENOMEM=1       poll fails with ENOMEM
//   FAULT_CLOSE_EINTR=1, FAULT_CLOSE_EIO=1    closing standard output fails so,
//                             after the descriptor is closed, as Linux does it
//   FAULT_LSEEK_EINVAL=1      seeking on standard input fails with EINVAL
//   FAULT_SETPIPE_EPERM=1     a new pipe size for standard input is refused, as
//                             one above /proc/sys/fs/pipe-max-size is
#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <random>
#include <unistd.h>

namespace {

long setting(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::atol(v) : 0;
}

template <class Fn> Fn next(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

// True for the first of every k calls counted by calls.
bool every(long k, unsigned long& calls) {
    return k > 0 && calls++ % static_cast<unsigned long>(k) == 0;
}

struct faults {
    unsigned long reads = 0, eintr_reads = 0, eagain_reads = 0;
    unsigned long eintr_writes = 0, eagain_writes = 0;
    unsigned long eintr_polls = 0, eagain_polls = 0;
    std::size_t bytes_read = 0;
    std::mt19937_64 rng{static_cast<unsigned long>(setting("FAULT_READ_SHORT"))};
};

faults& state() {
    static faults f;
    return f;
}

// A failed call, as the kernel reports one.
ssize_t fail(int err) {
    errno = err;
    return -1;
}

// How much of a transfer of size bytes goes through, at most max (0: all).
std::size_t capped(std::size_t size, long max) {
    return max > 0 && size > static_cast<std::size_t>(max) ? static_cast<std::size_t>(max) : size;
}

} // namespace

extern "C" ssize_t read(int fd, void* buf, std::size_t size) {
    static const auto real = next<ssize_t (*)(int, void*, std::size_t)>("read");
    faults& f = state();
    if (fd != STDIN_FILENO || size == 0) return real(fd, buf, size);
    if (every(setting("FAULT_READ_EINTR"), f.eintr_reads)) return fail(EINTR);
    if (every(setting("FAULT_READ_EAGAIN"), f.eagain_reads)) return fail(EAGAIN);
    size = capped(size, setting("FAULT_READ_MAX"));
    if (setting("FAULT_READ_SHORT") != 0) size = 1 + f.rng() % size;
    if (const char* eio = std::getenv("FAULT_READ_EIO_AFTER")) {
        const std::size_t limit = static_cast<std::size_t>(std::atol(eio));
        if (f.bytes_read >= limit) return fail(EIO);
        size = capped(size, static_cast<long>(limit - f.bytes_read));
    }
    const ssize_t n = real(fd, buf, size);
    if (n > 0) f.bytes_read += static_cast<std::size_t>(n);
    return n;
}

// With _FORTIFY_SOURCE, calls to read may go here instead.
extern "C" ssize_t __read_chk(int fd, void* buf, std::size_t size, std::size_t) {
    return read(fd, buf, size);
}

extern "C" ssize_t write(int fd, const void* buf, std::size_t size) {
    static const auto real = next<ssize_t (*)(int, const void*, std::size_t)>("write");
    faults& f = state();
    const long target = setting("FAULT_WRITE_FD");
    if (fd != (target != 0 ? target : STDOUT_FILENO) || size == 0) return real(fd, buf, size);
    if (setting("FAULT_WRITE_ZERO") != 0) return 0;
    if (setting("FAULT_WRITE_EIO") != 0) return fail(EIO);
    if (every(setting("FAULT_WRITE_EINTR"), f.eintr_writes)) return fail(EINTR);
    if (every(setting("FAULT_WRITE_EAGAIN"), f.eagain_writes)) return fail(EAGAIN);
    return real(fd, buf, capped(size, setting("FAULT_WRITE_MAX")));
}

extern "C" int poll(pollfd* fds, nfds_t n, int timeout) {
    static const auto real = next<int (*)(pollfd*, nfds_t, int)>("poll");
    faults& f = state();
    if (setting("FAULT_POLL_ENOMEM") != 0) return static_cast<int>(fail(ENOMEM));
    if (every(setting("FAULT_POLL_EINTR"), f.eintr_polls)) return static_cast<int>(fail(EINTR));
    if (every(setting("FAULT_POLL_EAGAIN"), f.eagain_polls)) return static_cast<int>(fail(EAGAIN));
    return real(fds, n, timeout);
}

extern "C" int close(int fd) {
    static const auto real = next<int (*)(int)>("close");
    const int r = real(fd);
    if (fd != STDOUT_FILENO || r != 0) return r;
    if (setting("FAULT_CLOSE_EINTR") != 0) return static_cast<int>(fail(EINTR));
    if (setting("FAULT_CLOSE_EIO") != 0) return static_cast<int>(fail(EIO));
    return r;
}

extern "C" off_t lseek(int fd, off_t offset, int whence) {
    static const auto real = next<off_t (*)(int, off_t, int)>("lseek");
    if (fd == STDIN_FILENO && setting("FAULT_LSEEK_EINVAL") != 0) return fail(EINVAL);
    return real(fd, offset, whence);
}

// Every command of fcntl takes one argument or none, passed on as one word,
// as the C library's own fcntl takes it.
extern "C" int fcntl(int fd, int cmd, ...) {
    static const auto real = next<int (*)(int, int, ...)>("fcntl");
    va_list args;
    va_start(args, cmd);
    void* arg = va_arg(args, void*);
    va_end(args);
#ifdef F_SETPIPE_SZ
    if (fd == STDIN_FILENO && cmd == F_SETPIPE_SZ && setting("FAULT_SETPIPE_EPERM") != 0)
        return static_cast<int>(fail(EPERM));
#endif
    return real(fd, cmd, arg);
}
