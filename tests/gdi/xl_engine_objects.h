// Engine objects the renderer's suites build: bitmaps with their pixels set
// and colour translations, freed with the test.
#pragma once

#include "standin/win32k_draw.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace xlt {

// An engine bitmap with its pixels set by `pixel` (in the bitmap's own form).
struct Bitmap {
    HSURF h = nullptr;
    SURFOBJ* so = nullptr;
    Bitmap(ULONG format, LONG w, LONG hgt, bool topDown,
           const std::function<ULONG(LONG, LONG)>& pixel) {
        h = reinterpret_cast<HSURF>(
            EngCreateBitmap(SIZEL{w, hgt}, 0, format, topDown ? BMF_TOPDOWN : 0, nullptr));
        EXPECT_NE(h, nullptr);
        so = EngLockSurface(h);
        for (LONG y = 0; y < hgt; ++y)
            for (LONG x = 0; x < w; ++x)
                EXPECT_TRUE(Standin_BitmapSetPixel(so, x, y, pixel(x, y)));
    }
    ~Bitmap() {
        EngUnlockSurface(so);
        EngDeleteSurface(h);
    }
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;
};

struct Xlate {
    XLATEOBJ* xo;
    explicit Xlate(XLATEOBJ* x) : xo(x) { EXPECT_NE(xo, nullptr); }
    static Xlate table(std::vector<ULONG> entries) {
        return Xlate(Standin_XlateCreateTable(entries.data(), (ULONG)entries.size()));
    }
    ~Xlate() { Standin_XlateDelete(xo); }
    Xlate(Xlate&& o) noexcept : xo(o.xo) { o.xo = nullptr; }
    Xlate(const Xlate&) = delete;
    Xlate& operator=(const Xlate&) = delete;
};

} // namespace xlt
