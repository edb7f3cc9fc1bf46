// Writes a deterministic benchmark input to standard output.
//   make_input SHAPE SIZE [SEED]
// SHAPE is one of bench/shapes.hpp's, or bytes (random bytes, for od);
// SIZE is in bytes, and the output stops at the first piece
// that reaches it. A joined input ends with a digit; a run, with a line feed.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "shapes.hpp"

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: make_input SHAPE SIZE [SEED]\n");
        return 2;
    }
    const std::string shape = argv[1];
    const unsigned long long size = std::strtoull(argv[2], nullptr, 10);
    bench::source src{std::mt19937_64(argc == 4 ? std::strtoull(argv[3], nullptr, 10) : 12345)};
    std::string buf;
    unsigned long long written = 0;
    while (written + buf.size() < size) {
        if (shape == "bytes") {
            buf += static_cast<char>(src.rng() & 255);
        } else if (!bench::append_piece(shape, src, buf)) {
            std::fprintf(stderr, "make_input: unknown shape %s\n", shape.c_str());
            return 2;
        }
        if (buf.size() >= (1 << 20)) {
            std::fwrite(buf.data(), 1, buf.size(), stdout);
            written += buf.size();
            buf.clear();
        }
    }
    if (shape == "joined") buf += '0';
    if (shape == "run") buf += '\n';
    std::fwrite(buf.data(), 1, buf.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
