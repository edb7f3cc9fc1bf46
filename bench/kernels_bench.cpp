// Each kernel's throughput on each input shape, in memory (no I/O).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>

#include "scan.hpp"
#include "shapes.hpp"

namespace {

// The fixed seed gives each kernel the same text for a shape. The result may pass size by part of
// a piece, and shape must be one append_piece knows, as the loop ends only when s grows.
std::string make(const std::string& shape, std::size_t size) {
    bench::source src{std::mt19937_64(1)};
    std::string s;
    while (s.size() < size)
        bench::append_piece(shape, src, s);
    return s;
}

void scan_block(benchmark::State& state, adlersum::scan_fn scan, const std::string& shape) {
    // One read's worth, as the program sees it.
    const std::string text = make(shape, 256 * 1024);
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (auto _ : state) {
        // Made anew in each iteration, so that no scan starts from the sums the last one left.
        adlersum::scan_state st;
        benchmark::DoNotOptimize(scan(st, p, p + text.size()));
        benchmark::DoNotOptimize(st.sums);
    }
    // Counts text.size(), not 256 KiB, since the last piece may overshoot.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

int register_all() {
    adlersum::kernel k[adlersum::kMaxKernels];
    const int n = adlersum::usable_kernels(k);
    for (const char* shape : bench::kShapes)
        for (int i = 0; i < n; ++i)
            benchmark::RegisterBenchmark((std::string(k[i].name) + "/" + shape).c_str(), scan_block,
                                         k[i].scan, std::string(shape));
    return n;
}

// Its initializer registers the benchmarks before main runs them.
const int registered = register_all();

} // namespace

BENCHMARK_MAIN();
