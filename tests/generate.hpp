// Seeded random inputs for the differential tests, and the C library's own
// reading of them.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "kernels.hpp"

namespace testing_support {

// Text that mixes everything the reader must get right: all six white-space
// bytes, signs, leading zeros, values near 2^32 and 2^64, long digit runs,
// and now and then a byte that ends the reading. Large inputs (up to about
// max_size bytes) carry numbers across the program's read boundaries.
std::string random_input(std::mt19937_64& rng, std::size_t max_size);

// What a plain fscanf("%u") loop makes of the bytes: the checksum, and how
// many bytes the C library consumed before the reading stopped.
scan_outcome reference_scan(const std::string& bytes);

// The seed for a run: ADLERSUM_TEST_SEED if set, otherwise a fixed one.
std::uint64_t test_seed();

} // namespace testing_support
