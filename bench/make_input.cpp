// Writes a deterministic benchmark input to standard output.
//   make_input od SIZE       like od -An -tu1 -v of random bytes, 16 a line
//   make_input u32 SIZE      random 32-bit values, one a line
//   make_input run SIZE      a single run of digits
//   make_input signed SIZE   random signed 32-bit values, one a line
//   make_input bytes SIZE    random bytes, for od -An -tu1 -v
// SIZE is in bytes; the output stops at the first line that reaches it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_input od|u32|run|signed|bytes SIZE\n");
        return 2;
    }
    const std::string shape = argv[1];
    const unsigned long long size = std::strtoull(argv[2], nullptr, 10);
    std::mt19937_64 rng(12345);
    std::string buf;
    unsigned long long written = 0;
    auto emit = [&](bool force) {
        if (force || buf.size() >= (1 << 20)) {
            std::fwrite(buf.data(), 1, buf.size(), stdout);
            written += buf.size();
            buf.clear();
        }
    };
    while (written + buf.size() < size) {
        if (shape == "od") {
            char line[80];
            int n = 0;
            for (int i = 0; i < 16; ++i)
                n += std::snprintf(line + n, sizeof line - n, "%4u",
                                   static_cast<unsigned>(rng() & 255));
            line[n++] = '\n';
            buf.append(line, n);
        } else if (shape == "u32") {
            buf += std::to_string(static_cast<unsigned>(rng()));
            buf += '\n';
        } else if (shape == "signed") {
            buf += std::to_string(static_cast<int>(rng()));
            buf += '\n';
        } else if (shape == "bytes") {
            buf += static_cast<char>(rng() & 255);
        } else if (shape == "run") {
            buf += static_cast<char>('1' + rng() % 9);
        } else {
            std::fprintf(stderr, "make_input: unknown shape %s\n", shape.c_str());
            return 2;
        }
        emit(false);
    }
    if (shape == "run") buf += '\n';
    emit(true);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
