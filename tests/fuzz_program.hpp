// The whole program, run in the fuzz target's own process: src/main.cpp's
// main, built once more as adlersum_main (CMakeLists.txt), with the text as
// its standard input (a file) and its output caught.
#pragma once

#include <string>
#include <vector>

#include "kernels.hpp"

namespace fuzz_program {

// What the program prints, read back as a number, and where it leaves its
// input's offset. Its reads end at the cuts (ascending), as reads of a pipe
// or a slow device end where they like; past the last, each is as large as
// it asks for. Aborts when the program fails or asks for reads of another
// size than fuzz_input::kReadBlock.
testing_support::scan_outcome run_main(const std::string& text,
                                       const std::vector<std::size_t>& cuts);

} // namespace fuzz_program
