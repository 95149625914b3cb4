// Drawing into a memory DC's 1000 x 1000, 32-bit bitmap: 10,000 lines,
// 1,000 filled ellipses and 1,000 runs of text a round, counted in drawing
// calls a second.
#include "win/gdi32.h"

#include <benchmark/benchmark.h>

namespace {

// Owns a memory DC with a DIB selected into it, and puts the DC's previous object back before
// deleting the bitmap and the DC.
struct MemoryCanvas {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    MemoryCanvas() {
        BITMAPINFO info{};
        // A negative height makes the 1000 × 1000 DIB top-down. It is 32 bits per pixel and
        // uncompressed.
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), 1000, -1000, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        // The bits pointer is not used. Each benchmark checks bitmap and skips when it is null.
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        old = SelectObject(dc, bitmap);
    }
    ~MemoryCanvas() {
        // Reselecting the old object first means the bitmap is no longer selected when it is
        // deleted.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
};

void BM_MemoryLines(benchmark::State& state) {
    MemoryCanvas c;
    if (!c.bitmap) {
        state.SkipWithError("no bitmap");
        return;
    }
    constexpr int kLines = 10000;
    for (auto _ : state) {
        for (int i = 0; i < kLines; ++i) {
            // The coordinates are taken modulo 1000, so every endpoint lies inside the bitmap.
            MoveToEx(c.dc, (i * 37) % 1000, (i * 91) % 1000, nullptr);
            LineTo(c.dc, (i * 53) % 1000, (i * 17) % 1000);
        }
        // Makes the writes into the bitmap count as observable, so the drawing is not dropped.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_MemoryLines)->Unit(benchmark::kMillisecond);

void BM_MemoryEllipses(benchmark::State& state) {
    MemoryCanvas c;
    if (!c.bitmap) {
        state.SkipWithError("no bitmap");
        return;
    }
    // Ellipses are filled with the gray stock brush. A stock object is not deleted.
    SelectObject(c.dc, GetStockObject(GRAY_BRUSH));
    constexpr int kShapes = 1000;
    for (auto _ : state) {
        for (int i = 0; i < kShapes; ++i) {
            // With x and y below 900 and sizes of 20 to 99 by 10 to 99, each ellipse ends at most
            // at 998, inside the bitmap.
            const int x = (i * 37) % 900, y = (i * 91) % 900;
            Ellipse(c.dc, x, y, x + 20 + i % 80, y + 10 + i % 90);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kShapes);
}
BENCHMARK(BM_MemoryEllipses)->Unit(benchmark::kMillisecond);

void BM_MemoryTextRuns(benchmark::State& state) {
    MemoryCanvas c;
    HFONT font =
        CreateFontW(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"DejaVu Sans");
    HGDIOBJ old = SelectObject(c.dc, font);
    static const char16_t kRun[] = u"The quick brown fox jumps over the lazy dog 0123";
    // The length leaves out the terminating null: 48 characters.
    constexpr int kLength = (int)(sizeof kRun / sizeof kRun[0]) - 1, kRuns = 1000;
    // One untimed TextOutW checks that text can be drawn before anything is timed.
    if (!c.bitmap || !TextOutW(c.dc, 0, 0, kRun, kLength)) {
        state.SkipWithError("no bitmap or no font");
    } else {
        for (auto _ : state) {
            for (int i = 0; i < kRuns; ++i)
                TextOutW(c.dc, (i * 37) % 700, (i * 91) % 980, kRun, kLength);
            benchmark::ClobberMemory();
        }
        state.SetItemsProcessed(state.iterations() * kRuns);
    }
    // The font is deselected before it is deleted, on both the skip path and the success path.
    SelectObject(c.dc, old);
    DeleteObject(font);
}
BENCHMARK(BM_MemoryTextRuns)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
