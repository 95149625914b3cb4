// DrawImage of a large 24-bpp photograph on a bare device record, straight,
// mirrored and turned: row assembly, the byte swap of the colours and the
// one ReadImage block, written to nowhere.
#include "gdi/blit.h"
#include "gdi/image.h"
#include "gdi/job.h"
#include "gdi/xlpdev.h"

#include "standin/win32k_draw.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

namespace {

BOOL discard(void*, const void*, DWORD length, DWORD* written) {
    *written = length;
    return TRUE;
}

struct Device {
    std::unique_ptr<XLPDEV> p{new XLPDEV{}};
    Device() {
        std::memcpy(p->headMagic, XLPDEV_MAGIC, 4);
        std::memcpy(p->tailMagic, XLPDEV_MAGIC, 4);
        p->heap = HEAPCREATE();
        psinitbuf(&p->xl);
        XlInitCgs(&p->xl);
        p->xl.pfnWritePrinter = discard;
        p->physicalPage = 1;
        p->pageColorMode = XL_PCM_UNDECIDED;
    }
    ~Device() { HEAPDESTROY(p->heap); }
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;
};

constexpr LONG kWidth = 2400, kHeight = 1600;

enum Placement { Straight, Mirrored, Turned };

void DrawImage24(benchmark::State& state) {
    const auto placement = (Placement)state.range(0);
    Device d;
    HBITMAP h = EngCreateBitmap(SIZEL{kWidth, kHeight}, 0, BMF_24BPP, 0, nullptr);
    SURFOBJ* so = EngLockSurface((HSURF)h);
    auto* bits = static_cast<BYTE*>(so->pvBits);
    for (ULONG i = 0; i < so->cjBits; ++i)
        bits[i] = (BYTE)(i * 2654435761u >> 24);
    XLATEOBJ* swap = Standin_XlateCreate(STANDIN_XLATE_BYTESWAP);
    const RECTL src{0, 0, kWidth, kHeight};
    const RECTL dst = placement == Mirrored ? RECTL{100 + kWidth, 100, 100, 100 + kHeight}
                                            : RECTL{100, 100, 100 + kWidth, 100 + kHeight};
    POINTL at{0, 0};
    for (auto _ : state) {
        ImageInfo info{};
        info.rotate = placement == Turned;
        SIZEL size;
        SetImageInfo(d.p.get(), &src, &dst, &size, nullptr, &info);
        if (!DrawImage(d.p.get(), so, nullptr, kWidth, kHeight, &at, nullptr, &info.dstRect, swap,
                       0xCC, &info, nullptr))
            state.SkipWithError("DrawImage failed");
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kWidth * kHeight * 3);
    Standin_XlateDelete(swap);
    EngUnlockSurface(so);
    EngDeleteSurface((HSURF)h);
}
BENCHMARK(DrawImage24)->Arg(Straight)->Arg(Mirrored)->Arg(Turned)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
