// The part every vector kernel shares: walking a span 64 bytes at a time.
//
// A window of 64 bytes is classified into bit masks (bit i for byte i). When
// it holds only digits, signs and white space, the numbers that end inside it are
// converted and folded by the kernel's own code, and the next window starts
// after the last white space of this one. Anything else in a
// window (a byte that ends the reading, a sign without a digit after it, a
// number of more than 16 digits) goes to the byte loop, exact for any input.
//
// A kernel may hold the sums of the numbers it converts in its own form
// (Kernel::pending) as long as Kernel::flush brings them into the exact sums
// before the byte loop runs and before the scan returns.
//
// Include this only from a kernel's own source file: it is compiled with
// that kernel's instruction set.
#pragma once

#include <cstdint>

#include "scan.hpp"

namespace adlersum {
namespace {

inline constexpr int kWindow = 64;

struct window_masks {
    std::uint64_t digits;
    std::uint64_t spaces;
    std::uint64_t zeros; // '0' bytes
    std::uint64_t signs; // '+' and '-'
    std::uint64_t minus;
};

// Which conversion a window's numbers need, by the longest digit run.
enum class width { up_to_4, up_to_8, up_to_10, up_to_16, longer };

inline width longest_run(std::uint64_t d) {
    std::uint64_t r2 = d & d >> 1;    // bit i: bytes i..i+1 are digits
    std::uint64_t r4 = r2 & r2 >> 2;  // i..i+3
    std::uint64_t r8 = r4 & r4 >> 4;  // i..i+7
    std::uint64_t r16 = r8 & r8 >> 8; // i..i+15
    if ((r16 & d >> 16) != 0) return width::longer;
    if ((r8 & r2 >> 8 & d >> 10) != 0) return width::up_to_16;
    if ((r8 & d >> 8) != 0) return width::up_to_10;
    if ((r4 & d >> 4) != 0) return width::up_to_8;
    return width::up_to_4;
}

// Feeds bytes to the byte loop until the number under way is complete.
// Long runs of digits that cannot change the value (after an overflow, or
// zeros while the magnitude is still 0) are skipped a window at a time.
// Returns where the reading stopped, or nullptr when it goes on from p.
template <class Kernel>
const unsigned char* finish_number(scan_state& st, const unsigned char*& p,
                                   const unsigned char* end) {
    while (st.tok.at != phase::between && p != end) {
        if (st.tok.at == phase::digits && end - p >= kWindow &&
            (st.tok.overflow || st.tok.magnitude == 0)) {
            window_masks m = Kernel::classify(p);
            std::uint64_t unchanging = st.tok.overflow ? m.digits : m.zeros;
            if (unchanging == ~std::uint64_t{0}) {
                p += kWindow;
                continue;
            }
        }
        if (scan_scalar(st, p, p + 1) == p) return p;
        ++p;
    }
    return nullptr;
}

template <class Kernel>
const unsigned char* scan_windows(scan_state& st, const unsigned char* p,
                                  const unsigned char* end) {
    typename Kernel::pending acc{};
    for (;;) {
        if (st.tok.at != phase::between) {
            Kernel::flush(acc, st.sums);
            if (const unsigned char* stop = finish_number<Kernel>(st, p, end)) return stop;
        }
        if (end - p < kWindow) {
            Kernel::flush(acc, st.sums);
            return scan_scalar(st, p, end);
        }

        const window_masks m = Kernel::classify(p);
        if ((m.digits | m.spaces | m.signs) != ~std::uint64_t{0} || m.spaces == 0) {
            // A byte that ends the reading, or no white space to end a number.
            Kernel::flush(acc, st.sums);
            if (const unsigned char* stop = scan_scalar(st, p, p + kWindow); stop != p + kWindow)
                return stop;
            p += kWindow;
            continue;
        }

        // Only numbers followed by white space inside the window are taken;
        // whatever follows the window's last white space begins the next.
        const int take = kWindow - __builtin_clzll(m.spaces);
        const std::uint64_t in =
            take == kWindow ? ~std::uint64_t{0} : (std::uint64_t{1} << take) - 1;
        const std::uint64_t d = m.digits & in;
        const std::uint64_t starts = d & ~(d << 1);
        const std::uint64_t ends = d & ~(d >> 1);
        // bit i: byte i begins a number right after a '-'
        const std::uint64_t negative = starts & m.minus << 1;
        const width w = longest_run(d);
        if (w == width::longer || (m.signs & in & ~(d >> 1)) != 0) [[unlikely]] {
            // A long number, or a sign with no digit after it.
            Kernel::flush(acc, st.sums);
            if (const unsigned char* stop = scan_scalar(st, p, p + take); stop != p + take)
                return stop;
        } else if (ends != 0) {
            Kernel::fold_numbers(acc, st.sums, p, starts, ends, negative, w);
        }
        p += take;
    }
}

} // namespace
} // namespace adlersum
