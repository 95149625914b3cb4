// The encoder's hot paths: small operators through the buffer, bulk image
// rows, cached state, and point-list packing.
#include "testkit/xl_test_sink.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

BOOL discard(void*, const void*, DWORD length, DWORD* written) {
    *written = length;
    return TRUE;
}

// An encoder with its buffer initialised and its output discarded.
struct Enc {
    XLENC e{};
    Enc() {
        psinitbuf(&e);
        XlInitCgs(&e);
        e.pfnWritePrinter = discard;
    }
};

// Each iteration issues four operators, which is the item count.
void SmallOperators(benchmark::State& state) {
    Enc x;
    for (auto _ : state) {
        xl_newpath(&x.e);
        xl_rectanglepath(&x.e, 100, 200, 3000, 4000);
        xl_setbrushsource_rgb(&x.e, 1, 2, 3);
        xl_paintpath(&x.e);
    }
    state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(SmallOperators);

// These untimed calls set the values first, so each timed call repeats a value the encoder already
// holds. No item count is set.
void CachedStateHits(benchmark::State& state) {
    Enc x;
    xl_setlinecap(&x.e, 1);
    xl_setrop(&x.e, 204);
    for (auto _ : state) {
        benchmark::DoNotOptimize(xl_setlinecap(&x.e, 1));
        benchmark::DoNotOptimize(xl_setrop(&x.e, 204));
    }
}
BENCHMARK(CachedStateHits);

// A ReadImage header followed by the row bytes. It is run with 300 and 20,000 bytes of 0x55.
void ImageRows(benchmark::State& state) {
    Enc x;
    std::vector<uint8_t> rows((size_t)state.range(0), 0x55);
    for (auto _ : state) {
        xl_readimage_hdr(&x.e, 0, 1, 0, 4, (ULONG)rows.size());
        xl_embeddeddata_data(&x.e, rows.data(), (ULONG)rows.size());
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)rows.size());
}
BENCHMARK(ImageRows)->Arg(300)->Arg(20000);

void PolyLine(benchmark::State& state) {
    Enc x;
    std::vector<POINTL> pts((size_t)state.range(0));
    // The points stay in a 200 × 150 box whose corner is at (1000, 2000).
    for (size_t i = 0; i < pts.size(); ++i)
        pts[i] = {(LONG)(1000 + (i * 37) % 200), (LONG)(2000 + (i * 53) % 150)};
    for (auto _ : state) {
        // The start point is reset every iteration, so each call packs the same relative offsets.
        POINTL last = {1000, 2000};
        xl_linepath_multi_nt(&x.e, (ULONG)pts.size(), pts.data(), &last);
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)pts.size());
}
BENCHMARK(PolyLine)->Arg(16)->Arg(4096);

} // namespace

BENCHMARK_MAIN();
