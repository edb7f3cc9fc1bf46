// Chooses the scanning kernel from what the CPU reports.
#include "scan.hpp"

#if ADLERSUM_HAVE_AVX512 || ADLERSUM_HAVE_AVX2
#include <cpuid.h>
#endif

namespace adlersum {

namespace {

#if ADLERSUM_HAVE_AVX512 || ADLERSUM_HAVE_AVX2
// The bit instructions the vector kernels are built with besides their
// vector ones (-mbmi -mbmi2 -mlzcnt -mpopcnt). A CPU, or a virtual
// machine's, may report AVX2 or AVX-512 without them; without lzcnt, its
// encoding runs as bsr, which gives other answers, not a fault.
bool has_bit_instructions() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // (lzcnt: bit 5 of ecx in leaf 0x80000001; not every compiler's
    // __builtin_cpu_supports has a name for it)
    const bool lzcnt =
        __get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_LZCNT) != 0;
    return lzcnt && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
           __builtin_cpu_supports("popcnt");
}
#endif

} // namespace

int usable_kernels(kernel (&out)[kMaxKernels]) {
    int n = 0;
#if ADLERSUM_HAVE_AVX512 || ADLERSUM_HAVE_AVX2
    const bool bits = has_bit_instructions();
#endif
#if ADLERSUM_HAVE_AVX512
    // __builtin_cpu_supports also checks that the OS saves the wide registers.
    // AVX2 too: the compiler may use it anywhere in this kernel's code
    // (-mavx512f implies it), and the kernel's loops of windows use the
    // 256-bit instructions; a virtual machine may report AVX-512 without it.
    if (bits && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
        __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
        __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2"))
        out[n++] = {"avx512", scan_avx512};
#endif
#if ADLERSUM_HAVE_AVX2
    if (bits && __builtin_cpu_supports("avx2")) out[n++] = {"avx2", scan_avx2};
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
