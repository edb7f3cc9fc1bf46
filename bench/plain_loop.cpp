// The checksum read by a plain hand-written loop, for the benchmark to
// compare the program with: 64 KiB read() calls, digits into a 64-bit value
// by hand, and the fold with two remainders a number. It gives the
// program's result on text of numbers and white space, signs included, and
// stops where the program stops; it does not give back what it read past
// the stop.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// One read: a size such a loop is commonly written with.
constexpr std::size_t kReadSize = 64 * 1024;

// The largest prime below 2^16, the modulus of both sums.
constexpr std::uint32_t kModulus = 65521;

// A value v takes one more digit d without passing 2^64 - 1 =
// 18446744073709551615 when v < kTenth, or v == kTenth and d <= kLastDigit.
constexpr std::uint64_t kTenth = UINT64_MAX / 10;
constexpr unsigned kLastDigit = UINT64_MAX % 10;

enum class at { between, sign, digits };

} // namespace

int main() {
    static unsigned char buf[kReadSize];
    std::uint32_t s1 = 1, s2 = 0;
    at where = at::between;
    std::uint64_t value = 0;
    bool negative = false, saturated = false;

    auto fold = [&] {
        // Past 2^64 - 1 the value saturates and the sign is not applied.
        const std::uint32_t v =
            saturated ? UINT32_MAX : static_cast<std::uint32_t>(negative ? 0 - value : value);
        s1 = (s1 + v) % kModulus; // s1 + v wraps in 32 bits first
        s2 = (s2 + s1) % kModulus;
        value = 0;
        negative = saturated = false;
        where = at::between;
    };

    for (;;) {
        const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            std::fprintf(stderr, "plain_loop: read error: %s\n", std::strerror(errno));
            return 1;
        }
        if (n == 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            const unsigned c = buf[i];
            const unsigned d = c - '0';
            if (d < 10) {
                if (value < kTenth || (value == kTenth && d <= kLastDigit))
                    value = value * 10 + d;
                else
                    saturated = true;
                where = at::digits;
                continue;
            }
            if (where == at::digits)
                fold();
            else if (where == at::sign)
                goto done; // a sign without a digit after it ends the reading
            if (c == ' ' || (c >= '\t' && c <= '\r')) continue;
            if (c == '+' || c == '-') {
                negative = c == '-';
                where = at::sign;
                continue;
            }
            goto done;
        }
    }
    if (where == at::digits) fold();
done:
    std::printf("%u\n", s2 << 16 | s1);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
