// Loaded with LD_PRELOAD into the built program: makes reads of standard
// input and writes to standard output misbehave as real descriptors may.
// Each fault is turned on by an environment variable:
//   FAULT_READ_MAX=N          no read returns more than N bytes
//   FAULT_READ_SHORT=SEED     each read returns a random length, 1 up to what was asked
//   FAULT_READ_EINTR=K        the first of every K reads fails with EINTR
//   FAULT_READ_EAGAIN=K       the first of every K reads fails with EAGAIN
//   FAULT_READ_EIO_AFTER=N    once N bytes have been read, reads fail with EIO
//   FAULT_WRITE_MAX=N, FAULT_WRITE_EINTR=K, FAULT_WRITE_EAGAIN=K   the same for writes
//   FAULT_WRITE_ZERO=1        writes return 0 and write nothing
//   FAULT_WRITE_EIO=1         writes fail with EIO
//   FAULT_POLL_ENOMEM=1       poll fails with ENOMEM
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <dlfcn.h>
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
    if (fd != STDOUT_FILENO || size == 0) return real(fd, buf, size);
    if (setting("FAULT_WRITE_ZERO") != 0) return 0;
    if (setting("FAULT_WRITE_EIO") != 0) return fail(EIO);
    if (every(setting("FAULT_WRITE_EINTR"), f.eintr_writes)) return fail(EINTR);
    if (every(setting("FAULT_WRITE_EAGAIN"), f.eagain_writes)) return fail(EAGAIN);
    return real(fd, buf, capped(size, setting("FAULT_WRITE_MAX")));
}

extern "C" int poll(pollfd* fds, nfds_t n, int timeout) {
    static const auto real = next<int (*)(pollfd*, nfds_t, int)>("poll");
    if (setting("FAULT_POLL_ENOMEM") != 0) return static_cast<int>(fail(ENOMEM));
    return real(fds, n, timeout);
}
