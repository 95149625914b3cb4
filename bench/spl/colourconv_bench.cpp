// Throughput of the colour stage's conversion over a large B, G, R array:
// colour kept (turned round only) and host gray by each gray method.
#include "spl/xl_colour.h"
#include "spl/xlcom.h"

#include "common/ddm_field.h"
#include "win/kernel32.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr WORD kWidth = 4961; // an A4 row at 600 dpi
constexpr WORD kHeight = 64;

// Owns one XlComContext with its own heap for the conversion call. The render mode goes in through
// ddm_SetValue as a two-byte WORD field. The gray method is written straight into byte 1156 of the
// DEVMODE. The destructor frees only the heap; the unique_ptr deletes the context afterwards.
struct Context {
    std::unique_ptr<XlComContext> ctx{new XlComContext{}};
    Context(WORD renderMode, WORD grayMethod) {
        ctx->heap = HeapCreate(0, 1, 0);
        ctx->objectType = XL_OBJ_GRAPHICS;
        DWORD v = renderMode;
        ddm_SetValue(275, &ctx->devmode, &ctx->printerData, CDM_TYPE_WORD, 2, &v);
        BYTE* dm = reinterpret_cast<BYTE*>(&ctx->devmode);
        dm[1156] = (BYTE)grayMethod;
    }
    ~Context() { HeapDestroy(ctx->heap); }
};

// The same fixed seed gives every run the same data: 4961 x 64 x 3 = 952,512 bytes, each byte the
// top byte of the generator's state.
std::vector<BYTE> pixels() {
    std::vector<BYTE> p((size_t)kWidth * kHeight * 3);
    unsigned seed = 7;
    for (BYTE& b : p) {
        seed = seed * 1103515245 + 12345;
        b = BYTE(seed >> 24);
    }
    return p;
}

void run(benchmark::State& state, WORD renderMode, WORD grayMethod) {
    Context c(renderMode, grayMethod);
    const std::vector<BYTE> source = pixels();
    std::vector<BYTE> data(source.size());
    for (auto _ : state) {
        // The copy back from source falls inside the timing. It makes every iteration convert
        // identical input even if the conversion rewrites the buffer it is given.
        data = source;
        DWORD bytes = 0;
        benchmark::DoNotOptimize(XLCC_ColorConv(c.ctx.get(), data.data(), kWidth, kHeight, &bytes));
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)source.size());
}

// Render mode 2 with gray method 0; the two gray benchmarks below use render mode 1 with methods 1
// and 2.
void BM_ColourKept(benchmark::State& s) {
    run(s, 2, 0);
}
void BM_GrayNtsc(benchmark::State& s) {
    run(s, 1, 1);
}
void BM_GrayGrid(benchmark::State& s) {
    run(s, 1, 2);
}

BENCHMARK(BM_ColourKept);
BENCHMARK(BM_GrayNtsc);
BENCHMARK(BM_GrayGrid);

} // namespace

BENCHMARK_MAIN();
