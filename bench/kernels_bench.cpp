// Each kernel's throughput on each input shape, in memory (no I/O).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>

#include "scan.hpp"

namespace {

std::string make(const std::string& shape, std::size_t size) {
    std::mt19937_64 rng(1);
    std::string s;
    while (s.size() < size) {
        if (shape == "od") {
            for (int i = 0; i < 16; ++i) {
                char v[8];
                std::snprintf(v, sizeof v, "%4u", static_cast<unsigned>(rng() & 255));
                s += v;
            }
            s += '\n';
        } else if (shape == "u32") {
            s += std::to_string(static_cast<unsigned>(rng())) + '\n';
        } else if (shape == "signed") {
            s += std::to_string(static_cast<int>(rng())) + '\n';
        } else {
            s += static_cast<char>('1' + rng() % 9);
        }
    }
    return s;
}

void scan_block(benchmark::State& state, adlersum::scan_fn scan, const std::string& shape) {
    // One read's worth, as the program sees it.
    const std::string text = make(shape, 256 * 1024);
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (auto _ : state) {
        adlersum::scan_state st;
        benchmark::DoNotOptimize(scan(st, p, p + text.size()));
        benchmark::DoNotOptimize(st.sums);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

int register_all() {
    adlersum::kernel k[adlersum::kMaxKernels];
    const int n = adlersum::usable_kernels(k);
    for (const char* shape : {"od", "u32", "signed", "run"})
        for (int i = 0; i < n; ++i)
            benchmark::RegisterBenchmark((std::string(k[i].name) + "/" + shape).c_str(), scan_block,
                                         k[i].scan, std::string(shape));
    return n;
}

const int registered = register_all();

} // namespace

BENCHMARK_MAIN();
