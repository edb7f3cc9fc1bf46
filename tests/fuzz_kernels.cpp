// libFuzzer target: every kernel must read arbitrary bytes exactly as the
// byte loop does, however the bytes are cut into reads.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "scan.hpp"

namespace {

struct outcome {
    std::uint32_t checksum;
    bool ended;
};

// The first byte picks a cut: the input is scanned as two reads.
outcome run(adlersum::scan_fn scan, const unsigned char* data, std::size_t size, std::size_t cut) {
    adlersum::scan_state st;
    bool ended = false;
    std::size_t from = 0;
    for (std::size_t to : {cut, size}) {
        if (ended) break;
        // An exact copy of each piece, so reading past it is caught.
        std::unique_ptr<unsigned char[]> piece(new unsigned char[to - from + 1]);
        std::memcpy(piece.get(), data + from, to - from);
        ended = scan(st, piece.get(), piece.get() + (to - from));
        from = to;
    }
    if (!ended) adlersum::finish(st);
    return {adlersum::checksum(st.sums), ended};
}

void compare_kernels(const unsigned char* text, std::size_t len, std::size_t cut) {
    adlersum::kernel k[adlersum::kMaxKernels];
    const int n = adlersum::usable_kernels(k);
    const outcome expected = run(adlersum::scan_scalar, text, len, cut);
    for (int i = 0; i < n; ++i) {
        const outcome got = run(k[i].scan, text, len, cut);
        if (got.checksum != expected.checksum || got.ended != expected.ended) std::abort();
    }
}

// Bytes mapped onto the characters numbers are made of, so that most inputs
// reach the kernels' vector paths rather than stopping at once.
const char kAlphabet[] = "0123456789012345678901234567890123456789          \n\n\t\v\f\r-+-+x\0";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // The first byte says how to use the rest: raw or mapped, and where to cut.
    const bool mapped = data[0] & 1;
    const unsigned char* text = data + 1;
    const std::size_t len = size - 1;
    const std::size_t cut = (data[0] >> 1) * len / 127;
    if (!mapped) {
        compare_kernels(text, len, cut > len ? len : cut);
        return 0;
    }
    std::unique_ptr<unsigned char[]> m(new unsigned char[len]);
    for (std::size_t i = 0; i < len; ++i)
        m[i] = static_cast<unsigned char>(kAlphabet[text[i] % (sizeof kAlphabet - 1)]);
    compare_kernels(m.get(), len, cut > len ? len : cut);
    return 0;
}
