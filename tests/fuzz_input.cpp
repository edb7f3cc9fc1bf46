// The layout of a fuzz input (16- and 24-bit numbers little-endian; a byte
// past the end of the input reads as 0):
//
// byte 0, flags:
//   bits 0-1  0: the rest of the input is the text; 1: the rest mapped onto
//             kAlphabet; 2 or 3: the rest is a program (below)
//   bit 2     the program's read loop (src/main.cpp) reads the text too
//   bits 3-5  how many cuts follow, 3 bytes each: a kind byte k, then v (16 bits)
//               k % 4 = 0  at the text's length * v / 65536
//               k % 4 = 1  v bytes past the cut before (the start, for the first)
//               k % 4 = 2  at (k / 4 % 8) read blocks plus v % 1024 - 512
//               k % 4 = 3  at v windows of 64 bytes plus k / 4 - 32
//   bit 6     a cut at each multiple of the read block
//   bit 7     one more byte r follows: cuts at random points too, one in
//             (r + 1) * 16 bytes on average (in a long text, fewer: about
//             4096 in all), from a generator seeded by r
//
// A program is a list of operations until the input ends or the text is
// kLongestText bytes long; each is an op byte b (op b % 8, m = b / 8):
//   0 literal     n, then n bytes appended as they are
//   1 repeat      n, then 1 + n % 64 bytes, then count (16 bits): the
//                 fragment appended count * 2^(m % 8) times
//   2 numbers     count (16 bits), lo, span, kind, sep, seed: count * 2^(m % 8)
//                 numbers, each followed by a separator
//                   digits   1 + lo % 32 up to that plus span % 32
//                   kind     bits 0-1  value: random digits, near 2^32 (from
//                                      the wrap threshold - 32 to 2^32 + 31),
//                                      near 2^64 (2^64 - 32 to 2^64 + 31),
//                                      or below 2^16
//                            bits 2-3  sign: none, '-', '-' one in two, or
//                                      '+', '-' or none
//                            bits 4-5  leading zeros: none, up to 3, 15 or 63
//                            bits 6-7  random digits are: random, nines,
//                                      zeros, or random but one in four a
//                                      small number after a '-'
//                   sep      bits 0-5  the white-space bytes it is made of
//                                      (' ', \t, \n, \v, \f, \r); none: the
//                                      numbers are joined by their signs
//                            bits 6-7  its length, 1 up to 1, 2, 3 or 16
//   3 digit run   length (24 bits), kind, seed: a number of that many
//                 digits, kind bits 0-1: random; zeros, then 1 to 20
//                 random digits; nines; a 1, then zeros; bit 2: a '-'
//                 before it, bit 3: a '+'
//   4 white space length (16 bits) * 2^(m % 8), kinds (as sep's bits 0-5;
//                 none: spaces), seed
//   5 stop        a byte that ends the reading (kStoppers[m % its size])
//   6 put         byte, position (24 bits): the byte put in place of the
//                 text's byte at that position modulo the length, counted
//                 from the start (m even) or back from the end (m odd)
//   7 cut         d: a cut at the text's length so far plus d (signed)
#include "fuzz_input.hpp"

#include <algorithm>
#include <array>

#include "adler.hpp"
#include "decimal.hpp"

namespace fuzz_input {

namespace {

// Bytes mapped onto the characters numbers are made of, so that most inputs
// reach the kernels' vector paths rather than stopping at once.
const char kAlphabet[] = "0123456789012345678901234567890123456789          \n\n\t\v\f\r-+-+x\0";

const char kSpaces[] = {' ', '\t', '\n', '\v', '\f', '\r'};

// What ends the reading where a number may start, or go on: a sign with no
// digit after it among them.
const char kStoppers[] = {'x', '\0', '.', '/', ':', '\x1f', '\x7f', '\x80', '\xff', '-', '+', '#'};

// Random cuts in a text, about as many at most (each piece is a read, and
// the kernels' steps at a read's ends are what they test).
constexpr std::size_t kMostRandomCuts = 4096;

struct reader {
    const std::uint8_t* p;
    const std::uint8_t* end;
    bool done() const { return p == end; }
    std::uint8_t byte() { return p != end ? *p++ : 0; }
    std::uint32_t u16() {
        std::uint32_t lo = byte();
        return lo | static_cast<std::uint32_t>(byte()) << 8;
    }
    std::uint32_t u24() {
        std::uint32_t lo = u16();
        return lo | static_cast<std::uint32_t>(byte()) << 16;
    }
};

// splitmix64: a generator seeded by a byte of the input, so that one byte
// stands for a long stretch of random text.
struct random_bits {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = state += 0x9e3779b97f4a7c15;
        z = (z ^ z >> 30) * 0xbf58476d1ce4e5b9;
        z = (z ^ z >> 27) * 0x94d049bb133111eb;
        return z ^ z >> 31;
    }
    std::uint64_t below(std::uint64_t n) { return next() % n; }
};

// The text grows through this, and stops at kLongestText.
struct text_out {
    std::string& s;
    bool full() const { return s.size() >= kLongestText; }
    std::size_t room() const { return kLongestText - std::min(s.size(), kLongestText); }
    void put(char c) {
        if (!full()) s.push_back(c);
    }
    void put(const std::string& part) { s.append(part, 0, room()); }
};

char space_from(random_bits& rng, unsigned mask) {
    mask &= 63;
    if (mask == 0) return ' ';
    for (;;) {
        const unsigned k = static_cast<unsigned>(rng.below(6));
        if (mask >> k & 1) return kSpaces[k];
    }
}

using testing_support::decimal;
using testing_support::u128;

std::string random_digits(random_bits& rng, std::size_t n) {
    std::string s(n, '0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>('0' + rng.below(i == 0 && n > 1 ? 9 : 10) + (i == 0 && n > 1));
    return s;
}

void numbers(text_out& out, reader& in, unsigned m) {
    const std::uint64_t count = std::uint64_t{in.u16()} << (m % 8);
    const unsigned lo = 1 + in.byte() % 32;
    const unsigned hi = lo + in.byte() % 32;
    const unsigned kind = in.byte(), sep = in.byte();
    random_bits rng{in.byte()};
    const unsigned value = kind & 3, sign = kind >> 2 & 3, zeros = kind >> 4 & 3,
                   mix = kind >> 6 & 3;
    const unsigned joined = (sep & 63) == 0;
    const unsigned longest_sep = std::array<unsigned, 4>{1, 2, 3, 16}[sep >> 6 & 3];
    constexpr u128 kTwo64 = static_cast<u128>(1) << 64;
    for (std::uint64_t i = 0; i < count && !out.full(); ++i) {
        std::string number;
        const unsigned width = lo + static_cast<unsigned>(rng.below(hi - lo + 1));
        bool small_negative = false;
        switch (value) {
        case 0:
            if (mix == 3 && rng.below(4) == 0) {
                small_negative = true;
                number = random_digits(rng, 1 + rng.below(5));
            } else {
                number = mix == 1   ? std::string(width, '9')
                         : mix == 2 ? std::string(width, '0')
                                    : random_digits(rng, width);
            }
            break;
        case 1: { // from the wrap threshold - 32 to 2^32 + 31
            constexpr std::uint64_t from = adlersum::kWrapThreshold - 32;
            number = decimal(from + rng.below((std::uint64_t{1} << 32) + 32 - from));
            break;
        }
        case 2:
            number = decimal(kTwo64 - 32 + rng.below(64));
            break;
        default:
            number = decimal(rng.below(1u << 16));
            break;
        }
        const unsigned most_zeros = std::array<unsigned, 4>{0, 3, 15, 63}[zeros];
        number.insert(0, rng.below(most_zeros + 1), '0');
        char sign_byte = 0;
        switch (small_negative ? 1 : sign) {
        case 1:
            sign_byte = '-';
            break;
        case 2:
            sign_byte = rng.below(2) ? '-' : 0;
            break;
        case 3:
            sign_byte = "+- "[rng.below(3)];
            break;
        }
        // Joined numbers need a sign between them.
        if (joined && i > 0 && (sign_byte == 0 || sign_byte == ' ')) sign_byte = '+';
        if (sign_byte != 0 && sign_byte != ' ') out.put(sign_byte);
        out.put(number);
        if (!joined) {
            const std::uint64_t n = 1 + rng.below(longest_sep);
            for (std::uint64_t k = 0; k < n; ++k)
                out.put(space_from(rng, sep));
        }
    }
}

void digit_run(text_out& out, reader& in) {
    const std::size_t length = std::min<std::size_t>(in.u24(), out.room());
    const unsigned kind = in.byte();
    random_bits rng{in.byte()};
    if (kind & 4) out.put('-');
    if (kind & 8) out.put('+');
    std::string run;
    switch (kind & 3) {
    case 0:
        run = random_digits(rng, length);
        break;
    case 1: {
        const std::size_t tail = std::min<std::size_t>(length, 1 + rng.below(20));
        run = std::string(length - tail, '0') + random_digits(rng, tail);
        break;
    }
    case 2:
        run = std::string(length, '9');
        break;
    default:
        run = length ? '1' + std::string(length - 1, '0') : std::string();
        break;
    }
    out.put(run);
}

void expand(std::string& text, std::vector<std::size_t>& cuts, reader in) {
    text_out out{text};
    while (!in.done() && !out.full()) {
        const unsigned b = in.byte(), op = b % 8, m = b / 8;
        switch (op) {
        case 0: {
            const unsigned n = in.byte();
            for (unsigned k = 0; k < n && !in.done(); ++k)
                out.put(static_cast<char>(in.byte()));
            break;
        }
        case 1: {
            std::string fragment;
            const unsigned n = 1 + in.byte() % 64;
            for (unsigned k = 0; k < n; ++k)
                fragment.push_back(static_cast<char>(in.byte()));
            const std::uint64_t count = std::uint64_t{in.u16()} << (m % 8);
            for (std::uint64_t k = 0; k < count && !out.full(); ++k)
                out.put(fragment);
            break;
        }
        case 2:
            numbers(out, in, m);
            break;
        case 3:
            digit_run(out, in);
            break;
        case 4: {
            const std::uint64_t length = std::uint64_t{in.u16()} << (m % 8);
            const unsigned kinds = in.byte();
            random_bits rng{in.byte()};
            for (std::uint64_t k = 0; k < length && !out.full(); ++k)
                out.put(space_from(rng, kinds));
            break;
        }
        case 5:
            out.put(kStoppers[m % sizeof kStoppers]);
            break;
        case 6: {
            const char c = static_cast<char>(in.byte());
            const std::size_t at = in.u24();
            if (!text.empty()) {
                const std::size_t k = at % text.size();
                text[m % 2 ? text.size() - 1 - k : k] = c;
            }
            break;
        }
        default: {
            const auto d = static_cast<std::int8_t>(in.byte());
            const auto at = static_cast<std::ptrdiff_t>(text.size()) + d;
            if (at >= 0) cuts.push_back(static_cast<std::size_t>(at));
            break;
        }
        }
    }
}

} // namespace

decoded decode(const std::uint8_t* data, std::size_t size) {
    decoded d;
    reader in{data, data + size};
    const unsigned flags = in.byte();
    d.through_program = flags & 4;
    struct asked_cut {
        unsigned kind, v;
    };
    std::vector<asked_cut> asked;
    for (unsigned n = flags >> 3 & 7; n > 0; --n) {
        const unsigned kind = in.byte();
        asked.push_back({kind, in.u16()});
    }
    const unsigned random_cuts = flags & 128 ? 1 + in.byte() : 0;

    switch (flags & 3) {
    case 0:
        d.text.assign(in.p, in.end);
        break;
    case 1:
        for (const std::uint8_t* q = in.p; q != in.end; ++q)
            d.text.push_back(kAlphabet[*q % (sizeof kAlphabet - 1)]);
        break;
    default:
        expand(d.text, d.cuts, in);
        break;
    }

    const std::size_t length = d.text.size();
    std::size_t before = 0;
    for (const asked_cut& c : asked) {
        std::size_t at = 0;
        switch (c.kind % 4) {
        case 0:
            at = length * c.v / 65536;
            break;
        case 1:
            at = before + c.v;
            break;
        case 2: {
            const std::size_t block = (c.kind / 4 % 8) * kReadBlock + c.v % 1024;
            at = block >= 512 ? block - 512 : 0;
            break;
        }
        default: {
            const std::size_t window = std::size_t{c.v} * 64 + c.kind / 4;
            at = window >= 32 ? window - 32 : 0;
            break;
        }
        }
        d.cuts.push_back(at);
        before = at;
    }
    if (flags & 64)
        for (std::size_t at = kReadBlock; at <= length; at += kReadBlock)
            d.cuts.push_back(at);
    if (random_cuts != 0) {
        random_bits rng{random_cuts};
        const std::uint64_t mean =
            std::max<std::uint64_t>(random_cuts * 16, length / kMostRandomCuts);
        for (std::size_t at = rng.below(2 * mean); at < length; at += 1 + rng.below(2 * mean))
            d.cuts.push_back(at);
    }

    std::sort(d.cuts.begin(), d.cuts.end());
    d.cuts.erase(std::upper_bound(d.cuts.begin(), d.cuts.end(), length), d.cuts.end());
    return d;
}

} // namespace fuzz_input
