// Pixels per second through the table, plain against MMX, on random pixels
// of an image (no special colours, no pre-table).
#include "qovadlut.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

template <PFN_DLUTFunc Fn> void BM_Dlut(benchmark::State& state) {
    std::mt19937 rng(1);
    std::vector<WORD> table(DLUT_NODES * 3);
    for (auto& w : table)
        w = WORD(rng() % 4081);
    std::vector<BYTE> src(size_t(1000) * 116 * 3), px;
    for (auto& b : src)
        b = BYTE(rng());
    for (auto _ : state) {
        state.PauseTiming();
        px = src;
        state.ResumeTiming();
        Fn(px.data(), DWORD(px.size() / 3), table.data(), 0, nullptr, nullptr, DLUT_OBJ_IMAGE);
        benchmark::DoNotOptimize(px.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(src.size() / 3));
}
BENCHMARK(BM_Dlut<DLUTFunc>)->Name("BM_DLUTFunc");
BENCHMARK(BM_Dlut<DLUTFuncMMX>)->Name("BM_DLUTFuncMMX");

} // namespace

BENCHMARK_MAIN();
