// The benchmark's input shapes, made deterministically from a seed: each
// call appends one piece (a line, or a run of joined numbers) to out.
#pragma once

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

namespace bench {

inline constexpr const char* kShapes[] = {
    "od",  "od_td2",   "od_td4", "u32",   "signed", "u64", "crlf",      "padded",
    "tsv", "tsv_crlf", "joined", "mixed", "long",   "run", "small_neg", "seq"};

// Where a shape's pieces come from: the random numbers, and the count of
// pieces asked for, this one included (seq's number).
struct source {
    std::mt19937_64 rng;
    std::uint64_t pieces = 0;
};

// Appends one piece of the shape; false for a shape it does not know.
inline bool append_piece(const std::string& shape, source& src, std::string& out) {
    char buf[32];
    std::mt19937_64& rng = src.rng;
    auto u32 = [&] { return static_cast<unsigned>(rng()); };
    ++src.pieces;
    if (shape == "od") { // like od -An -tu1 -v of random bytes: 16 a line, right-aligned
        for (int i = 0; i < 16; ++i) {
            std::snprintf(buf, sizeof buf, "%4u", u32() & 255);
            out += buf;
        }
        out += '\n';
    } else if (shape == "od_td2") { // like od -An -td2 -v: signed 16-bit values, 8 a line
        for (int i = 0; i < 8; ++i) {
            std::snprintf(buf, sizeof buf, "%7d", static_cast<int>(u32() & 0xffff) - 32768);
            out += buf;
        }
        out += '\n';
    } else if (shape == "od_td4") { // like od -An -td4 -v: signed 32-bit values, 4 a line
        for (int i = 0; i < 4; ++i) {
            std::snprintf(buf, sizeof buf, "%12d", static_cast<int>(u32()));
            out += buf;
        }
        out += '\n';
    } else if (shape == "u32") {
        out += std::to_string(u32()) + '\n';
    } else if (shape == "signed") {
        out += std::to_string(static_cast<int>(u32())) + '\n';
    } else if (shape == "u64") {
        out += std::to_string(rng()) + '\n';
    } else if (shape == "crlf") {
        out += std::to_string(u32()) + "\r\n";
    } else if (shape == "padded") { // zero-padded 10-digit columns, 6 a line
        for (int i = 0; i < 6; ++i) {
            std::snprintf(buf, sizeof buf, "%s%010u", i ? " " : "", u32());
            out += buf;
        }
        out += '\n';
    } else if (shape == "tsv") { // byte values, tab-separated, 8 a line
        for (int i = 0; i < 8; ++i) {
            if (i != 0) out += '\t';
            out += std::to_string(u32() & 255);
        }
        out += '\n';
    } else if (shape == "tsv_crlf") { // 0-99999, tab-separated, 6 a line, CRLF line ends
        for (int i = 0; i < 6; ++i) {
            if (i != 0) out += '\t';
            out += std::to_string(u32() % 100000);
        }
        out += "\r\n";
    } else if (shape == "seq") { // like seq 1 N: 1, 2, 3, ... one a line
        out += std::to_string(src.pieces) + '\n';
    } else if (shape == "joined") { // 12+5-7...: numbers of 1-4 digits, signs between
        for (int i = 0; i < 16; ++i) {
            out += std::to_string(u32() % (rng() % 2 ? 10000 : 100));
            out += u32() % 2 ? '+' : '-';
        }
    } else if (shape == "mixed") { // 1-3 white-space bytes, optional sign, 1- to 64-bit values
        static const char kSpaces[] = " \t\n\v\f\r";
        for (unsigned n = 1 + u32() % 3; n > 0; --n)
            out += kSpaces[u32() % 6];
        switch (u32() % 4) {
        case 0:
            out += '-';
            break;
        case 1:
            out += '+';
            break;
        default:
            break;
        }
        out += std::to_string(rng() >> (u32() % 64));
    } else if (shape == "small_neg") { // 64-bit values or, as often, negative ones of 1-65520
        if (u32() % 2 != 0)
            out += std::to_string(rng()) + '\n';
        else
            out += '-' + std::to_string(1 + u32() % 65520) + ' ';
    } else if (shape == "long") { // numbers of 21 to 200 digits, one a line
        for (unsigned n = 21 + u32() % 180; n > 0; --n)
            out += static_cast<char>('0' + u32() % 10);
        out += '\n';
    } else if (shape == "run") { // one run of digits, as long as the input
        for (int i = 0; i < 64; ++i)
            out += static_cast<char>('1' + u32() % 9);
    } else {
        return false;
    }
    return true;
}

} // namespace bench
