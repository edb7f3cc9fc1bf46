// Writes the differential inputs as files, a file an input, for running the
// program where the test programs cannot start it (.ci/avx512-under-bochs
// runs them inside an emulated machine and compares with the scanf
// reference): shaped ones for each kind of text the kernels take apart,
// numbers across the program's read blocks, readings that stop early (at a
// block's edge too), and seeded random ones from the tests' generator.
//
// Usage: write_differential_inputs DIRECTORY RANDOM_COUNT
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "adler.hpp"
#include "generate.hpp"

using testing_support::random_input;
using testing_support::test_seed;

namespace {

// The program's read (src/main.cpp's kBlockSize): numbers across it meet a
// kernel in two calls.
constexpr std::size_t kReadBlock = 256 * 1024;
// s1 + v wraps 32 bits from this value up when s1 is at its largest.
using adlersum::kWrapThreshold;
constexpr std::uint64_t kMax32 = 4294967295ull;
// Multiples of 2^32 below this one have at most 16 digits with what is
// added to them below 2^32: 2^21 * 2^32 = 2^53 < 10^16.
constexpr std::uint64_t kUpTo16Digits = 1ull << 21;

const char kSpaces[] = {' ', '\t', '\n', '\v', '\f', '\r'};

struct input {
    std::string name;
    std::string text;
};

std::string digits(std::mt19937_64& rng, std::size_t n) {
    std::string s(n, '0');
    for (auto& c : s)
        c = static_cast<char>('0' + rng() % 10);
    return s;
}

// Numbers from make(rng), each followed by sep(rng), to about size bytes.
template <class Number, class Separator>
std::string text_of(std::mt19937_64& rng, std::size_t size, Number make, Separator sep) {
    std::string s;
    while (s.size() < size) {
        s += make(rng);
        s += sep(rng);
    }
    return s;
}

std::string space(std::mt19937_64&) {
    return " ";
}
std::string newline_every_8(std::mt19937_64& rng) {
    return rng() % 8 == 0 ? "\n" : " ";
}
std::string mixed_space(std::mt19937_64& rng) {
    std::string s;
    for (std::size_t n = 1 + rng() % 4; n > 0; --n)
        s += kSpaces[rng() % sizeof kSpaces];
    return s;
}
std::string crlf_every_6(std::mt19937_64& rng) {
    return rng() % 6 == 0 ? "\r\n" : " ";
}

// Like od -An -tu1 -v: 16 bytes a line, each right-aligned in 4 columns.
std::string od_bytes(std::mt19937_64& rng, std::size_t count) {
    std::string s;
    char cell[8];
    for (std::size_t i = 0; i < count; ++i) {
        std::snprintf(cell, sizeof cell, "%4u", static_cast<unsigned>(rng() % 256));
        s += cell;
        if (i % 16 == 15 || i + 1 == count) s += '\n';
    }
    return s;
}

// (appended, not sign + number: GCC 12 warns, wrongly, of an overlapping copy
// in operator+ of a pointer and a temporary string)
std::string with_sign(const char* sign, const std::string& number) {
    std::string s = sign;
    s += number;
    return s;
}

std::string value32(std::mt19937_64& rng) {
    return std::to_string(rng() % (kMax32 + 1));
}
std::string value64(std::mt19937_64& rng) {
    return std::to_string(rng());
}
std::string signed_value(std::mt19937_64& rng) {
    const char* sign[] = {"", "+", "-"};
    return with_sign(sign[rng() % 3], rng() % 2 ? value32(rng) : std::to_string(rng() % 1000));
}
std::string small_negative_among_bytes(std::mt19937_64& rng) {
    return rng() % 3 == 0 ? with_sign("-", std::to_string(1 + rng() % 70000))
                          : std::to_string(rng() % 256);
}
// Values at the two places where s1 + v wraps: around the threshold, and
// at 2^32 - 1 (which a '-' before 1 makes as well), with small ones between;
// of 10 digits, and of up to 16 and 20 that cut to 32 bits near there (a
// window's numbers take a layout by the longest of them).
std::string around_the_wraps(std::mt19937_64& rng) {
    const std::uint64_t near_wrap = kWrapThreshold + rng() % 65520;
    switch (rng() % 9) {
    case 0:
        return std::to_string(kWrapThreshold - 70 + rng() % 141);
    case 1:
        return std::to_string(kMax32 - rng() % 70);
    case 2:
        return std::to_string(kMax32 + 1 + rng() % 70); // cut to 32 bits: small
    case 3:
        return with_sign("-", std::to_string(1 + rng() % 3));
    case 4:
        return std::to_string((rng() % kUpTo16Digits << 32) + near_wrap);
    case 5:
        return std::to_string((rng() % (kMax32 + 1) << 32) + near_wrap);
    case 6:
        return digits(rng, 11 + rng() % 6);
    default:
        return std::to_string(rng() % 65521);
    }
}
// Columns: right-aligned in 12 spaces, or padded with zeros to up to 30 digits.
std::string padded(std::mt19937_64& rng) {
    char cell[40];
    if (rng() % 2)
        std::snprintf(cell, sizeof cell, "%12u", static_cast<unsigned>(rng()));
    else
        std::snprintf(cell, sizeof cell, "%0*u", static_cast<int>(1 + rng() % 30),
                      static_cast<unsigned>(rng() % 100000));
    return cell;
}
// Numbers of 17 to 300 digits, some that fill a 64-byte window or more,
// some past 2^64 - 1 by little, some all zeros before a short tail.
std::string long_number(std::mt19937_64& rng) {
    switch (rng() % 5) {
    case 0:
        return digits(rng, 17 + rng() % 4);
    case 1:
        return "1844674407370955161" + std::to_string(rng() % 10);
    case 2:
        return std::string(21 + rng() % 60, '0') + digits(rng, 1 + rng() % 20);
    case 3:
        return with_sign(rng() % 2 ? "-" : "+", digits(rng, 21 + rng() % 80));
    default:
        return digits(rng, 60 + rng() % 240);
    }
}
std::string any_number(std::mt19937_64& rng) {
    switch (rng() % 5) {
    case 0:
        return long_number(rng);
    case 1:
        return around_the_wraps(rng);
    case 2:
        return signed_value(rng);
    default:
        return std::to_string(rng() % 256);
    }
}

// Filler of mixed numbers to exactly `at` bytes, ending in white space, so
// that what is put next starts at offset `at`.
void fill_to(std::mt19937_64& rng, std::string& s, std::size_t at) {
    while (s.size() < at) {
        s += any_number(rng);
        s += mixed_space(rng);
    }
    s.resize(at);
    if (at == 0) return;
    // A sign before white space would end the reading here.
    s[at - 1] = ' ';
    for (std::size_t j = at - 1; j > 0 && (s[j - 1] == '-' || s[j - 1] == '+'); --j)
        s[j - 1] = ' ';
}

void shaped(std::mt19937_64& rng, std::vector<input>& out) {
    // Sizes around and past the read block, and small ones.
    const std::size_t sizes[] = {0, 1, 63, 64, 65, 1000, 70000, kReadBlock + 5000};
    for (std::size_t size : sizes) {
        const std::string n = std::to_string(size);
        out.push_back({"od-" + n, od_bytes(rng, size / 4)});
        out.push_back({"u32-" + n, text_of(rng, size, value32, newline_every_8)});
        out.push_back({"u64-" + n, text_of(rng, size, value64, space)});
        out.push_back({"signed-" + n, text_of(rng, size, signed_value, mixed_space)});
        out.push_back({"crlf-" + n, text_of(rng, size, value32, crlf_every_6)});
        out.push_back({"padded-" + n, text_of(rng, size, padded, newline_every_8)});
        out.push_back({"long-" + n, text_of(rng, size, long_number, mixed_space)});
        out.push_back({"wraps-" + n, text_of(rng, size, around_the_wraps, space)});
        out.push_back({"negatives-" + n, text_of(rng, size, small_negative_among_bytes, space)});
        out.push_back({"mixed-" + n, text_of(rng, size, any_number, mixed_space)});
    }
    // Readings that end at once, or on a sign, or with nothing but space.
    const char* tiny[] = {"",
                          " ",
                          "\n\t\v\f\r ",
                          "-",
                          "+",
                          "-x",
                          "x",
                          "7",
                          "7-",
                          "7 +",
                          "00000000000000000000000000000000000000000000000000000000000000000001",
                          "18446744073709551616",
                          "-18446744073709551615",
                          "4294967295 1",
                          "-1 -1 -1",
                          "1+2-3",
                          "12x34",
                          "5 - 6",
                          "+-5"};
    for (std::size_t i = 0; i < sizeof tiny / sizeof tiny[0]; ++i)
        out.push_back({"tiny-" + std::to_string(i), tiny[i]});
}

// Each read block's edge at offset k * kReadBlock meets a different thing,
// a few bytes either side of it: a number, a long number, a sign, a '-' and
// the digit after it, white space.
void across_blocks(std::mt19937_64& rng, std::vector<input>& out) {
    const std::string things[] = {
        "4294967295", "-1", "18446744073709551615",   std::string(70, '9'), "+12",
        "-",          "1",  "00000000000000000000042"};
    const int shifts[] = {-3, -1, 0, 1, 5, 20};
    int file = 0;
    for (int shift : shifts) {
        std::string s;
        for (int edge = 1; edge <= 3; ++edge) {
            const std::string& thing = things[(file + edge) % (sizeof things / sizeof things[0])];
            // The thing starts `shift` bytes before the edge (or after it).
            const std::size_t at =
                edge * kReadBlock -
                static_cast<std::size_t>(static_cast<int>(thing.size()) / 2 + shift);
            fill_to(rng, s, at);
            s += thing + (thing == "-" ? "7" : "") + " ";
        }
        s += text_of(rng, 1000, any_number, space);
        out.push_back({"block-edges-" + std::to_string(file++), s});
    }
    // Ending exactly at the edge, inside a number.
    std::string s;
    fill_to(rng, s, kReadBlock - 6);
    out.push_back({"block-exact", s + "123456"});
    out.push_back({"block-plus-one", s + "1234567"});
}

// The reading stops at a byte that is no number (or a sign without a
// digit), here and there, at the read block's edge too: the rest stays
// unread, for whoever reads the input next.
void stopping_early(std::mt19937_64& rng, std::vector<input>& out) {
    const std::size_t stops[] = {
        0, 1, 100, 4095, 4096, kReadBlock - 1, kReadBlock, kReadBlock + 1, 300000};
    const char* stoppers[] = {"x", "-x", "+ 5", ".5", "\xff", "-\n3", "_"};
    int i = 0;
    for (std::size_t at : stops) {
        std::string s;
        fill_to(rng, s, at);
        const char* stopper = stoppers[i % (sizeof stoppers / sizeof stoppers[0])];
        s += stopper;
        s += " 12 34 the rest\n" + text_of(rng, 500, value32, space);
        out.push_back({"stop-" + std::to_string(i++) + "-at-" + std::to_string(at), s});
        // The number before the stop runs up to it.
        if (at > 0 && at % 2 == 1) {
            s.resize(at - 1);
            s += "9";
            s += stopper;
            s += " 5 6";
            out.push_back(
                {"stop-" + std::to_string(i++) + "-after-digit-" + std::to_string(at), s});
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s DIRECTORY RANDOM_COUNT\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const int random_count = std::atoi(argv[2]);
    const std::uint64_t seed = test_seed();
    std::printf("write_differential_inputs: seed %llu\n", static_cast<unsigned long long>(seed));
    std::mt19937_64 rng(seed);
    std::vector<input> inputs;
    shaped(rng, inputs);
    across_blocks(rng, inputs);
    stopping_early(rng, inputs);
    for (int i = 0; i < random_count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "random-%03d", i);
        inputs.push_back({name, random_input(rng, 700'000)});
    }
    for (const auto& in : inputs) {
        std::ofstream f(dir + "/" + in.name, std::ios::binary);
        f << in.text;
        if (!f.flush()) {
            std::fprintf(stderr, "write_differential_inputs: cannot write %s/%s\n", dir.c_str(),
                         in.name.c_str());
            return 1;
        }
    }
    return 0;
}
