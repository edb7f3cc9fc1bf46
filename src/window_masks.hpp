// What the window kernels pass from one translation unit to another: a
// window's masks, its width, and the AVX2 kernel's loops of windows of one
// shape, which the AVX-512 kernel hands runs of windows to.
//
// Types and declarations only, with external linkage: code here would be
// compiled once for each kernel's instruction set and could not be shared
// (see the anonymous namespaces of the other headers).
#pragma once

#include <cstdint>

#include "adler.hpp"

namespace adlersum {

// The bytes of a window of 64, bit i for byte i.
struct window_masks {
    std::uint64_t digits;
    std::uint64_t spaces;
    std::uint64_t signs; // '+' and '-'
    std::uint64_t minus;
};

// Which conversion a window's numbers need, by the longest digit run.
enum class width { up_to_4, up_to_8, up_to_10, up_to_16, up_to_20, longer };

// The AVX2 kernel's fold_steady (scan_avx2.cpp), compiled with its flags:
// folds from p (between numbers or at the first byte of one, with 32
// readable bytes before it) the windows of width w, with signs or
// without (a shape its routing table sends to a loop: the AVX2 kernel's
// driver passes that of the windows before p, the AVX-512 kernel that of
// the window at p), for as long as one of its loops takes them, and returns
// where it stopped (between numbers or at the first byte of one), with
// the masks of the window there in `next` when `known`.
const unsigned char* fold_steady_avx2(adler_sums& sums, const unsigned char* p,
                                      const unsigned char* end, width w, bool any_sign,
                                      window_masks& next, bool& known);

} // namespace adlersum
