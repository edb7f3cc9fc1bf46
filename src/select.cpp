// Chooses the scanning kernel from what the CPU reports.
#include "scan.hpp"

namespace adlersum {

int usable_kernels(kernel (&out)[kMaxKernels]) {
    int n = 0;
#if ADLERSUM_HAVE_AVX512
    // __builtin_cpu_supports also checks that the OS saves the wide registers.
    if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi") &&
        __builtin_cpu_supports("avx512vbmi2"))
        out[n++] = {"avx512", scan_avx512};
#endif
#if ADLERSUM_HAVE_AVX2
    if (__builtin_cpu_supports("avx2")) out[n++] = {"avx2", scan_avx2};
#endif
    out[n++] = {"swar", scan_swar};
    out[n++] = {"words", scan_words};
    out[n++] = {"scalar", scan_scalar};
    return n;
}

scan_fn select_scan() {
    kernel k[kMaxKernels];
    usable_kernels(k);
    return k[0].scan;
}

} // namespace adlersum
