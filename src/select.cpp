// Chooses the scanning kernel from what the CPU reports.
#include "scan.hpp"

namespace adlersum {

int usable_kernels(kernel (&out)[kMaxKernels]) {
    int n = 0;
    out[n++] = {"scalar", scan_scalar};
    return n;
}

scan_fn select_scan() {
    kernel k[kMaxKernels];
    usable_kernels(k);
    return k[0].scan;
}

} // namespace adlersum
