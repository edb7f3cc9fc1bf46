// libFuzzer target: every kernel must read a text exactly as the byte loop
// does, to the same checksum and the same count of bytes taken, however it
// is cut into reads; and the whole program (src/main.cpp's loop) must print
// that checksum and leave its input's offset there. The input says what the
// text is and where it is cut (fuzz_input.hpp): a few bytes may stand for a
// text of hundreds of kilobytes.
//
// ADLERSUM_FUZZ_DUMP=FILE writes the text of each input run to FILE, and its
// cuts to standard error: for turning a finding into a test case.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_input.hpp"
#include "fuzz_program.hpp"
#include "kernels.hpp"

namespace {

using testing_support::scan_outcome;

[[noreturn]] void mismatch(const char* who, const scan_outcome& got, const scan_outcome& want) {
    std::fprintf(stderr, "%s: checksum %u, %zu bytes consumed; the byte loop: %u, %zu\n", who,
                 got.checksum, got.consumed, want.checksum, want.consumed);
    std::abort();
}

void dump(const fuzz_input::decoded& d) {
    const char* path = std::getenv("ADLERSUM_FUZZ_DUMP");
    if (path == nullptr) return;
    if (std::FILE* f = std::fopen(path, "wb")) {
        std::fwrite(d.text.data(), 1, d.text.size(), f);
        std::fclose(f);
    }
    std::fprintf(stderr, "%zu bytes, %s; cuts:", d.text.size(),
                 d.through_program ? "kernels and program" : "kernels");
    for (std::size_t c : d.cuts)
        std::fprintf(stderr, " %zu", c);
    std::fprintf(stderr, "\n");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz_input::decoded d = fuzz_input::decode(data, size);
    dump(d);
    // The byte loop in one piece is what every reading must agree with.
    const scan_outcome want = testing_support::scan_pieces(adlersum::scan_scalar, d.text);
    for (const auto& k : testing_support::all_kernels()) {
        const scan_outcome got = testing_support::scan_pieces(k.scan, d.text, d.cuts);
        if (got != want) mismatch(k.name, got, want);
    }
    if (d.through_program) {
        const scan_outcome got = fuzz_program::run_main(d.text, d.cuts);
        if (got != want) mismatch("the program", got, want);
    }
    return 0;
}
