// Text measurement on GDI's hot path: the extent of a line of DejaVu Sans on
// a 600 dpi page, as layout code asks for it word after word.
#include "standin/gdi32.h"
#include "win/gdi32.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void BM_TextExtentOfALine(benchmark::State& state) {
    HDC dc = Standin_GdiCreateRecordingDC(4960, 7016, 600, 600);
    Standin_GdiSetRecording(dc, FALSE);
    HFONT font = CreateFontW(-(int)state.range(0), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0,
                             0, 0, 0, u"DejaVu Sans");
    SelectObject(dc, font);
    const std::u16string line = u"The quick brown fox jumps over the lazy dog, 0123456789 times.";
    SIZE size{};
    if (!GetTextExtentPoint32W(dc, line.c_str(), (int)line.size(), &size))
        state.SkipWithError("no font installed");
    for (auto _ : state) {
        GetTextExtentPoint32W(dc, line.c_str(), (int)line.size(), &size);
        benchmark::DoNotOptimize(size);
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)line.size());
    DeleteDC(dc);
    DeleteObject(font);
}
BENCHMARK(BM_TextExtentOfALine)->Arg(50)->Arg(200);

} // namespace

BENCHMARK_MAIN();
