// Pixel throughput of the colour adjustment and flat gray over one band of
// an A4 page at 600 dpi, in bytes of BGR input per second.
#include "common/cmn_colour.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr WORD kWidth = 4961;
constexpr WORD kHeight = 64;

std::vector<BYTE> band() {
    std::vector<BYTE> px((size_t)kWidth * kHeight * 3);
    unsigned seed = 7;
    for (BYTE& b : px) {
        seed = seed * 1103515245 + 12345;
        b = (BYTE)(seed >> 23);
    }
    return px;
}

void BM_LccConvert(benchmark::State& state) {
    CilLccParam p;
    cil_Create_LCC_Param_sBGR(&p, 10, 30, 20, -5, 0, 5);
    std::vector<BYTE> src = band(), dst(src.size());
    for (auto _ : state) {
        cil_LCC_Conv_sBGR(&p, src.data(), dst.data(), (DWORD)kWidth * kHeight);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)src.size());
}
BENCHMARK(BM_LccConvert);

void BM_FlatGray(benchmark::State& state) {
    std::vector<BYTE> src = band(), dst((size_t)kWidth * kHeight);
    for (auto _ : state) {
        cil_ColorToFlatGray(src.data(), dst.data(), kWidth, kHeight);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)src.size());
}
BENCHMARK(BM_FlatGray);

} // namespace

BENCHMARK_MAIN();
