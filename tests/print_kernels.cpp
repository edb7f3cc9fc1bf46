// Prints the kernels this CPU runs, best first: the first is the one the
// program chooses. check_*_kernel_choice.sh run it natively and under
// emulated CPUs.
#include <cstdio>

#include "scan.hpp"

int main() {
    adlersum::kernel k[adlersum::kMaxKernels];
    const int n = adlersum::usable_kernels(k);
    for (int i = 0; i < n; ++i)
        std::printf("%s%s", i ? " " : "", k[i].name);
    std::printf("\n");
    return 0;
}
