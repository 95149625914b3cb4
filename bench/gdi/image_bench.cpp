// DrawImage of a large 24-bpp photograph on a bare device record, straight,
// mirrored and turned: row assembly, the byte swap of the colours and the
// one ReadImage block, written to nowhere; and the same photograph reduced
// to the document type's resolution by the box average and the bilinear
// filter.
#include "gdi/blit.h"
#include "gdi/image.h"
#include "gdi/job.h"
#include "gdi/xlpdev.h"

#include "common/ddmid.h"
#include "common/dtf_presets.h"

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
enum Reduction { None, Average, Bilinear };

// A photograph with pixels that differ from their neighbours.
struct Photo {
    HBITMAP h;
    SURFOBJ* so;
    Photo() {
        h = EngCreateBitmap(SIZEL{kWidth, kHeight}, 0, BMF_24BPP, 0, nullptr);
        so = EngLockSurface((HSURF)h);
        auto* bits = static_cast<BYTE*>(so->pvBits);
        for (ULONG i = 0; i < so->cjBits; ++i)
            bits[i] = (BYTE)(i * 2654435761u >> 24);
    }
    ~Photo() {
        EngUnlockSurface(so);
        EngDeleteSurface((HSURF)h);
    }
    Photo(const Photo&) = delete;
    Photo& operator=(const Photo&) = delete;
};

// At 600 dpi the photograph drawn at its own size is halved for a target of
// 300 dpi, and reduced by 1.33 (8.8 fixed point) for one of 450 in the
// fixed-rate mode.
void reduceBy(XLPDEV* p, Reduction r) {
    if (r == None) return;
    DDMS_SetShort(p, DDMID_X_RESOLUTION, 600);
    DDMS_SetShort(p, DDMID_Y_RESOLUTION, 600);
    dtf_Block(&p->devmode)->unscaledImageDpi = r == Average ? 300 : 450;
    p->devmode.ExtraField |= 1u << (EXTRA_RESOLUTION_CONVERSION - EXTRA_HP_COMPATIBLE);
    if (r == Bilinear)
        p->devmode.ExtraField |= 1u << (EXTRA_RESCONV_FIX_RATE - EXTRA_HP_COMPATIBLE);
}

void draw(benchmark::State& state, Placement placement, Reduction reduction) {
    Device d;
    reduceBy(d.p.get(), reduction);
    Photo photo;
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
        if (!DrawImage(d.p.get(), photo.so, nullptr, kWidth, kHeight, &at, nullptr, &info.dstRect,
                       swap, 0xCC, &info, nullptr) ||
            (reduction != None && info.reduction == 1))
            state.SkipWithError("DrawImage failed or did not reduce");
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kWidth * kHeight * 3);
    Standin_XlateDelete(swap);
}

void DrawImage24(benchmark::State& state) {
    draw(state, (Placement)state.range(0), None);
}
BENCHMARK(DrawImage24)->Arg(Straight)->Arg(Mirrored)->Arg(Turned)->Unit(benchmark::kMillisecond);

void ReduceImage24(benchmark::State& state) {
    draw(state, Straight, (Reduction)state.range(0));
}
BENCHMARK(ReduceImage24)->Arg(Average)->Arg(Bilinear)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
