#include "kernels.hpp"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#if ADLERSUM_EMULATED_AVX512
#include <cpuid.h>

namespace adlersum {
// The AVX-512 kernel built on emulated intrinsics (see CMakeLists.txt).
const unsigned char* scan_avx512_emulated(scan_state& st, const unsigned char* p,
                                          const unsigned char* end);
} // namespace adlersum
#endif

namespace testing_support {

#if ADLERSUM_EMULATED_AVX512
namespace {
// Whether the CPU runs the emulated build: it is compiled with the AVX2
// kernel's flags (-mavx2 -mbmi -mbmi2 -mlzcnt -mpopcnt), so it needs what
// the CPU probe asks for that kernel (src/select.cpp), whether or not that
// kernel is built.
bool runs_emulated_avx512() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    const bool lzcnt =
        __get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_LZCNT) != 0;
    return lzcnt && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
           __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
}
} // namespace
#endif

std::vector<adlersum::kernel> all_kernels() {
    adlersum::kernel k[adlersum::kMaxKernels];
    int n = adlersum::usable_kernels(k);
    std::vector<adlersum::kernel> all(k, k + n);
#if ADLERSUM_EMULATED_AVX512
    // Where the CPU cannot run the kernel itself, or where
    // ADLERSUM_TEST_EMULATED_AVX512 is set (so that a CPU with AVX-512 checks
    // the emulated build too); it runs only where the AVX2 kernel could (its
    // loops of windows use the compiler's 256-bit intrinsics).
    bool native = false;
    for (const auto& kernel : all)
        native = native || std::string_view(kernel.name) == "avx512";
    if ((!native || std::getenv("ADLERSUM_TEST_EMULATED_AVX512") != nullptr) &&
        runs_emulated_avx512())
        all.push_back({"avx512 (emulated)", adlersum::scan_avx512_emulated});
#endif
    return all;
}

scan_outcome scan_pieces(adlersum::scan_fn scan, const std::string& bytes,
                         const std::vector<std::size_t>& cuts) {
    adlersum::scan_state st;
    std::size_t from = 0;
    bool ended = false;
    auto piece = [&](std::size_t to) {
        if (ended) return;
        // A copy of exactly the piece, so reading past it shows up under ASan.
        std::unique_ptr<unsigned char[]> buf(new unsigned char[to - from]);
        std::memcpy(buf.get(), bytes.data() + from, to - from);
        const unsigned char* end = buf.get() + (to - from);
        const unsigned char* stop = scan(st, buf.get(), end);
        ended = stop != end;
        from += static_cast<std::size_t>(stop - buf.get());
    };
    for (std::size_t cut : cuts)
        piece(cut);
    piece(bytes.size());
    if (!ended) adlersum::finish(st);
    return {adlersum::checksum(st.sums), from};
}

scan_outcome scan_shifted(adlersum::scan_fn scan, const std::string& bytes, std::size_t shift) {
    std::unique_ptr<unsigned char[]> buf(new unsigned char[bytes.size() + shift + 1]);
    std::memcpy(buf.get() + shift, bytes.data(), bytes.size());
    adlersum::scan_state st;
    const unsigned char* begin = buf.get() + shift;
    const unsigned char* stop = scan(st, begin, begin + bytes.size());
    if (stop == begin + bytes.size()) adlersum::finish(st);
    return {adlersum::checksum(st.sums), static_cast<std::size_t>(stop - begin)};
}

} // namespace testing_support
