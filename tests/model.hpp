// The checksum by its definition, one value at a time, for comparing with.
#pragma once

#include <cstdint>
#include <vector>

namespace testing_support {

inline std::uint32_t model_checksum(const std::vector<std::uint32_t>& values) {
    std::uint32_t s1 = 1, s2 = 0;
    for (std::uint32_t v : values) {
        s1 = (s1 + v) % 65521; // the sum wraps in 32 bits first
        s2 = (s2 + s1) % 65521;
    }
    return s2 << 16 | s1;
}

} // namespace testing_support
