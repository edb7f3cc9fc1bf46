// The AVX-512 kernel's own source, compiled on the intrinsics of the
// immintrin.h beside this file instead of the compiler's (see the
// top-level CMakeLists.txt), and without the AVX-512 instruction flags.
#include "../../src/scan_avx512.cpp"
