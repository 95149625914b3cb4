// The photo-correction engine on a 1024 x 64 band: the statistics pass, and
// the correction with the saturation table and with the function per pixel.
#include "testkit/tpe_images.h"
#include "qovaenh.h"
#include "tpe_engine.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

constexpr int kWidth = 1024, kHeight = 64;

const tpeimg::Image& band() {
    static const tpeimg::Image im = tpeimg::ramps(kWidth, kHeight, 0, 255);
    return im;
}

// A handle that corrects with the full saturation work (tuning set 2).
TpeEngineHandle* analysed() {
    TpeEngineHandle* h = cil_Create_Handle();
    cil_Create_TPE_YC_Param_Init(h);
    for (int i = 0; i < 4; ++i)
        cil_Create_TPE_YC_Param(h, band().bgr.data(), kWidth, kHeight);
    cil_SetTPEMode(h, 2);
    cil_Create_TPE_YC_Param_Finish(h);
    return h;
}

void BM_Statistics(benchmark::State& state) {
    TpeEngineHandle* h = cil_Create_Handle();
    for (auto _ : state) {
        cil_Create_TPE_YC_Param_Init(h);
        cil_Create_TPE_YC_Param(h, band().bgr.data(), kWidth, kHeight);
        benchmark::DoNotOptimize(h->sampled);
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)band().bgr.size());
    cil_Delete_Handle(h);
}
BENCHMARK(BM_Statistics);

void BM_Correct(benchmark::State& state) {
    TpeEngineHandle* h = analysed();
    if (state.range(0) == 0) {
        std::free(h->satTable);
        h->satTable = nullptr;
    }
    if (h->satMode != 1) state.SkipWithError("no saturation correction for this band");
    state.SetLabel(h->satTable ? "table" : "function");
    tpeimg::Image out = band();
    for (auto _ : state) {
        cil_TPE_YC_Correct(h, band().bgr.data(), out.bgr.data(), kWidth, kHeight);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)band().bgr.size());
    cil_Delete_Handle(h);
}
BENCHMARK(BM_Correct)->Arg(1)->Arg(0);

} // namespace

BENCHMARK_MAIN();
