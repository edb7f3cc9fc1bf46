#include "generate.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace testing_support {

namespace {

const char kSpaces[] = {' ', '\t', '\n', '\v', '\f', '\r'};
// Bytes that end the reading where a number should start.
const char kStoppers[] = {'x', 'a', '.', ',', '\0', '\x85', '\xa0', '\xff', '_', '#'};

std::string digits(std::mt19937_64& rng, std::size_t n) {
    std::string s(n, '0');
    for (auto& c : s)
        c = static_cast<char>('0' + rng() % 10);
    return s;
}

std::string number(std::mt19937_64& rng) {
    std::string s;
    switch (rng() % 10) {
    case 0:
        s = std::to_string(rng() % 256);
        break;
    case 1:
        s = std::to_string(rng() % 256);
        break;
    case 2:
        s = std::to_string(rng() % 4294967296ull);
        break;
    case 3:
        s = std::to_string(4294967296ull - 1 - rng() % 131072);
        break; // near the wrap
    case 4:
        s = std::to_string(4294967296ull + rng() % 100);
        break;
    case 5:
        s = std::to_string(UINT64_MAX - rng() % 20);
        break; // near 2^64
    case 6:
        s = "1844674407370955161" + std::to_string(rng() % 10);
        break;
    case 7:
        s = digits(rng, 1 + rng() % 25);
        break;
    case 8:
        s = std::string(rng() % 30, '0') + std::to_string(rng() % 100000);
        break;
    default:
        s = std::to_string(rng());
        break;
    }
    switch (rng() % 12) {
    case 0:
        return "-" + s;
    case 1:
        return "+" + s;
    default:
        return s;
    }
}

std::string spaces(std::mt19937_64& rng) {
    std::string s;
    std::size_t n = rng() % 4 == 0 ? rng() % 6 : 1;
    for (std::size_t i = 0; i < n; ++i)
        s += rng() % 3 == 0 ? kSpaces[rng() % 6] : ' ';
    return s;
}

} // namespace

std::string random_input(std::mt19937_64& rng, std::size_t max_size) {
    std::size_t target = rng() % 8 == 0 ? rng() % max_size : rng() % 2000;
    // 1: like od -An -tu1, 2: like od -An -td2
    const unsigned od_style = rng() % 3 == 0 ? 1 + static_cast<unsigned>(rng() % 2) : 0;
    // Some inputs have small negative numbers among the others, one in three
    // (values from the wrap threshold up, or just below it, at random).
    const bool small_negatives = rng() % 4 == 0;
    // Some have numbers of more than 20 digits one after another, one in
    // two: of up to 300 digits, or with leading zeros before at most 25.
    const bool long_numbers = rng() % 8 == 0;
    std::string s;
    if (rng() % 4 == 0) s += spaces(rng);
    while (s.size() < target) {
        unsigned pick = rng() % 1000;
        if (od_style != 0) {
            // right-aligned: bytes, 16 a line, or signed 16-bit values, 8 a line
            const bool bytes = od_style == 1;
            for (int i = 0; i < (bytes ? 16 : 8); ++i) {
                std::string v = std::to_string(bytes ? static_cast<int>(rng() % 256)
                                                     : static_cast<int>(rng() % 65536) - 32768);
                s += std::string((bytes ? 4 : 7) - v.size(), ' ') + v;
            }
            s += '\n';
        } else if (pick < 3) {
            s += digits(rng, rng() % (max_size / 2 + 1)); // a run past a block
            s += spaces(rng);
        } else {
            if (small_negatives && rng() % 3 == 0) {
                s += '-';
                s += std::to_string(1 + rng() % 70000);
            } else if (long_numbers && rng() % 2 == 0) {
                if (rng() % 4 == 0) s += rng() % 2 ? '-' : '+';
                s += rng() % 4 == 0
                         ? std::string(21 + rng() % 20, '0') + digits(rng, 1 + rng() % 25)
                         : digits(rng, 21 + rng() % 280);
            } else {
                s += number(rng);
            }
            if (pick < 40)
                s += rng() % 2 ? "+" : "-"; // 12+5, 1-2, or a sign then a space
            else
                s += spaces(rng);
        }
        if (pick >= 990 && rng() % 2 == 0) {
            s += kStoppers[rng() % sizeof kStoppers];
            s += digits(rng, 3) + " 7 8";
        }
    }
    if (rng() % 2 == 0 && !s.empty()) s.pop_back(); // sometimes the input ends inside a number
    return s;
}

scan_outcome reference_scan(const std::string& bytes) {
    // fmemopen wants at least one byte; a lone space reads the same as nothing.
    std::string data = bytes.empty() ? std::string(" ") : bytes;
    FILE* f = fmemopen(data.data(), data.size(), "r");
    if (!f) throw std::runtime_error("fmemopen failed");
    unsigned s1 = 1, s2 = 0, v;
    while (std::fscanf(f, "%u", &v) == 1) {
        s1 = (s1 + v) % 65521;
        s2 = (s2 + s1) % 65521;
    }
    // ftell counts the byte the conversion looked at and pushed back as unread.
    const long at = std::ftell(f);
    std::fclose(f);
    if (at < 0) throw std::runtime_error("ftell failed");
    return {s2 << 16 | s1, std::min(static_cast<std::size_t>(at), bytes.size())};
}

std::uint64_t test_seed() {
    const char* env = std::getenv("ADLERSUM_TEST_SEED");
    return env ? std::strtoull(env, nullptr, 10) : 20261221;
}

} // namespace testing_support
