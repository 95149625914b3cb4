// The path calls on a bare device record: a fill under a large complex clip
// that has not changed since it was sent, so that each call only compares
// the clip with its copy, and a long polyline stroke.
#include "gdi/ddi.h"
#include "gdi/job.h"
#include "gdi/xl_path.h"
#include "gdi/xlpdev.h"

#include "standin/win32k_draw.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

BOOL discard(void*, const void*, DWORD length, DWORD* written) {
    *written = length;
    return TRUE;
}

// A zeroed record with a page open, writing to nowhere.
struct Device {
    std::unique_ptr<XLPDEV> p{new XLPDEV{}};
    SURFOBJ surface{};
    BRUSHOBJ* brush = Standin_BrushCreateSolid(0x00FF0000);
    Device() {
        std::memcpy(p->headMagic, XLPDEV_MAGIC, 4);
        std::memcpy(p->tailMagic, XLPDEV_MAGIC, 4);
        p->heap = HEAPCREATE();
        psinitbuf(&p->xl);
        XlInitCgs(p.get());
        p->xl.pfnWritePrinter = discard;
        p->physicalPage = 1;
        p->pageColorMode = XL_PCM_UNDECIDED;
        surface.dhpdev = (DHPDEV)p.get();
        surface.iType = STYPE_DEVICE;
    }
    ~Device() {
        Standin_BrushDelete(brush);
        HEAPDESTROY(p->heap);
    }
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;
};

// A grid of `count` separate cells as the complex clip.
CLIPOBJ* grid(size_t count) {
    std::vector<RECTL> cells;
    for (size_t i = 0; i < count; ++i) {
        const LONG x = (LONG)(i % 64) * 60, y = (LONG)(i / 64) * 60;
        cells.push_back({x, y, x + 50, y + 50});
    }
    return Standin_ClipCreateRegion(cells.data(), (ULONG)cells.size());
}

void FillUnderUnchangedComplexClip(benchmark::State& state) {
    Device d;
    CLIPOBJ* clip = grid((size_t)state.range(0));
    PATHOBJ* triangle = Standin_PathCreate();
    Standin_PathMoveTo(triangle, 16 * 10, 16 * 10);
    Standin_PathLineTo(triangle, 16 * 3000, 16 * 400);
    Standin_PathLineTo(triangle, 16 * 900, 16 * 2500);
    Standin_PathCloseFigure(triangle);
    // The first call sends the clip; the timed ones find it unchanged.
    if (!DrvFillPath(&d.surface, triangle, clip, d.brush, nullptr, R2_COPYPEN, FP_ALTERNATEMODE))
        state.SkipWithError("the first fill failed");
    for (auto _ : state) {
        benchmark::DoNotOptimize(DrvFillPath(&d.surface, triangle, clip, d.brush, nullptr,
                                             R2_COPYPEN, FP_ALTERNATEMODE));
    }
    if (d.p->clipState != XL_CLIP_PATH) state.SkipWithError("the clip was not kept");
    state.SetItemsProcessed(state.iterations());
    EngDeletePath(triangle);
    Standin_ClipDelete(clip);
}
BENCHMARK(FillUnderUnchangedComplexClip)->Arg(64)->Arg(2048);

void LongPolylineStroke(benchmark::State& state) {
    Device d;
    const XFORML identity = {1, 0, 0, 1, 0, 0};
    XFORMOBJ* xform = Standin_XformCreate(&identity);
    LINEATTRS pen{};
    PATHOBJ* line = Standin_PathCreate();
    Standin_PathMoveTo(line, 0, 0);
    for (LONG i = 1; i < (LONG)state.range(0); ++i)
        Standin_PathLineTo(line, 16 * ((i * 7) % 4000), 16 * ((i * 13) % 6000));
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            DrvStrokePath(&d.surface, line, nullptr, xform, d.brush, nullptr, &pen, R2_COPYPEN));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    EngDeletePath(line);
    Standin_XformDelete(xform);
}
BENCHMARK(LongPolylineStroke)->Arg(1000)->Arg(100000);

} // namespace

BENCHMARK_MAIN();
