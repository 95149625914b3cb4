// Drawing through a printer DC on the renderer: a page of 10,000 lines and
// 1,000 rectangles, counted in the driver's drawing calls a second.
#include "printer_fixture.h"

#include "standin/winspool.h"
#include "win/gdi32.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

void BM_PageOfLinesAndRectangles(benchmark::State& state) {
    // The model's source and the renderer are found from any working folder.
    if (!std::getenv("QOVA_BUILD_DIR")) setenv("QOVA_BUILD_DIR", QOVA_BENCH_BUILD_DIR, 1);
    if (!std::getenv("QOVA_SOURCE_DIR")) setenv("QOVA_SOURCE_DIR", QOVA_BENCH_SOURCE_DIR, 1);
    qt::PrinterFixture fx;
    const std::u16string renderer = qt::W(qt::buildDir() + "/lib/libqovagdi.so");
    const std::u16string data = qt::W(fx.model().mainName);
    STANDIN_PRINTER_SETUP s{};
    s.pPrinterName = u"Qova XL";
    s.pDriverName = u"Qova XL Driver";
    s.pDataFile = data.c_str();
    s.pDriverPath = renderer.c_str();
    s.pPortName = u"LPT1:";
    if (!Standin_AddPrinterEx(&s)) {
        state.SkipWithError("no printer");
        return;
    }
    HDC dc = CreateDCW(nullptr, u"Qova XL", nullptr, nullptr);
    DOCINFOW di{sizeof di, u"Bench", nullptr, nullptr, 0};
    if (!dc || StartDocW(dc, &di) <= 0) {
        state.SkipWithError("no document");
        return;
    }
    constexpr int kLines = 10000, kRects = 1000;
    for (auto _ : state) {
        StartPage(dc);
        for (int i = 0; i < kLines; ++i) {
            MoveToEx(dc, 100 + i % 4000, 100 + i / 4, nullptr);
            LineTo(dc, 4000 - i % 3000, 200 + i / 3);
        }
        for (int i = 0; i < kRects; ++i)
            Rectangle(dc, 100 + i * 3, 100 + i * 5, 300 + i * 3, 250 + i * 5);
        EndPage(dc);
    }
    EndDoc(dc);
    DeleteDC(dc);
    // One stroke a line, one stroke-and-fill a rectangle.
    state.SetItemsProcessed(state.iterations() * (kLines + kRects));
}
BENCHMARK(BM_PageOfLinesAndRectangles)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
