// What a fuzz input stands for: a text, the points where its reads end, and
// whether the whole program reads it too.
//
// An input is a header and then either the text itself (raw, or mapped onto
// the bytes numbers are made of) or a short program that expands into a
// long text: runs of numbers of a chosen count, width, sign and separator,
// long digit runs, white space, literal fragments, repeated fragments, and a
// byte that ends the reading put at a chosen place. A few bytes so reach
// lengths past every bound of the kernels and of the program's read loop,
// which raw bytes of a fuzzer's usual lengths never do. The layout is
// written out beside the decoder (fuzz_input.cpp); tests/make_fuzz_seeds.sh
// writes inputs in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz_input {

// The program's read size (kBlockSize in src/main.cpp): cuts are put at its
// multiples, and the program run checks that it asks for reads of this size.
inline constexpr std::size_t kReadBlock = 256 * 1024;

// The longest text a program expands into: past four read blocks, with
// room for the most values the sums may defer (kFoldBlock, 92682) of 10
// digits and a separator each (1019502 bytes), which is past every
// kernel's other bounds too.
inline constexpr std::size_t kLongestText = 4 * kReadBlock + 65536;

struct decoded {
    std::string text;
    std::vector<std::size_t> cuts; // ascending, each at most text.size()
    bool through_program = false;  // also read by src/main.cpp's loop
};

decoded decode(const std::uint8_t* data, std::size_t size);

} // namespace fuzz_input
