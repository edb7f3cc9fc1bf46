// Feeding bytes to a kernel the way the program does, in pieces.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "scan.hpp"

namespace testing_support {

std::vector<adlersum::kernel> all_kernels();

struct scan_outcome {
    std::uint32_t checksum;
    std::size_t consumed; // bytes taken before the reading stopped: all of them at the end
    bool operator==(const scan_outcome&) const = default;
    friend std::ostream& operator<<(std::ostream& os, const scan_outcome& o) {
        return os << "checksum " << o.checksum << ", " << o.consumed << " bytes consumed";
    }
};

// Scans bytes cut at the given offsets (ascending), as successive reads.
scan_outcome scan_pieces(adlersum::scan_fn scan, const std::string& bytes,
                         const std::vector<std::size_t>& cuts = {});

// Scans bytes from a buffer with room around it, starting at offset shift,
// so kernels meet the same text at every alignment.
scan_outcome scan_shifted(adlersum::scan_fn scan, const std::string& bytes, std::size_t shift);

} // namespace testing_support
