// libFuzzer target: every kernel must read arbitrary bytes exactly as the
// byte loop does, however the bytes are cut into reads.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kernels.hpp"

namespace {

using testing_support::scan_pieces;

void compare_kernels(const std::string& bytes, std::size_t cut) {
    const auto expected = scan_pieces(adlersum::scan_scalar, bytes, {cut});
    for (const auto& k : testing_support::all_kernels())
        if (scan_pieces(k.scan, bytes, {cut}) != expected) std::abort();
}

// Bytes mapped onto the characters numbers are made of, so that most inputs
// reach the kernels' vector paths rather than stopping at once.
const char kAlphabet[] = "0123456789012345678901234567890123456789          \n\n\t\v\f\r-+-+x\0";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // The first byte says how to use the rest: raw or mapped, and where to cut.
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1)
        for (char& c : text)
            c = kAlphabet[static_cast<unsigned char>(c) % (sizeof kAlphabet - 1)];
    compare_kernels(text, (data[0] >> 1) * text.size() / 127);
    return 0;
}
