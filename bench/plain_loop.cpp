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

struct sums {
    std::uint32_t s1 = 1, s2 = 0;
};

// What the program takes for a number: past 2^64 - 1 the value saturates
// and the sign is not applied; else it is negated modulo 2^64 after a '-';
// then cut to 32 bits.
std::uint32_t number_value(std::uint64_t value, bool negative, bool saturated) {
    return saturated ? UINT32_MAX : static_cast<std::uint32_t>(negative ? 0 - value : value);
}

sums fold(sums s, std::uint32_t v) {
    s.s1 = (s.s1 + v) % kModulus; // s1 + v wraps in 32 bits first
    s.s2 = (s.s2 + s.s1) % kModulus;
    return s;
}

} // namespace

int main() {
    static unsigned char buf[kReadSize];
    sums s;
    at where = at::between;
    std::uint64_t value = 0;
    bool negative = false, saturated = false;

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
            if (where == at::digits) {
                s = fold(s, number_value(value, negative, saturated));
                value = 0;
                negative = saturated = false;
                where = at::between;
            } else if (where == at::sign) {
                goto done; // a sign without a digit after it ends the reading
            }
            if (c == ' ' || (c >= '\t' && c <= '\r')) continue;
            if (c == '+' || c == '-') {
                negative = c == '-';
                where = at::sign;
                continue;
            }
            goto done;
        }
    }
    if (where == at::digits) s = fold(s, number_value(value, negative, saturated));
done:
    std::printf("%u\n", s.s2 << 16 | s.s1);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
