// The engine's own blits, which a driver calls for what it does not draw
// itself. On a device surface the engine keeps no pixels, so it does what it
// does for any device-managed surface: it reads the destination back through
// the driver's DrvCopyBits into a 24-bpp bitmap, combines source, brush and
// mask with it by the ROP4, and hands the result to DrvCopyBits again. What
// a driver handed over is also recorded for tests.
#include "engine.h"
#include "standin_rect.h"
#include "standin_rop.h"

#include "standin/win32k_draw.h"
#include "win/kernel32.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using standin_rect::intersect;
using standin_rect::normalised;

std::mutex g_lock;
std::vector<STANDIN_ENG_PUNT>& punts() {
    static auto* v = new std::vector<STANDIN_ENG_PUNT>;
    return *v;
}

template <class T> T copyOf(const T* p) {
    return p ? *p : T{};
}

// A target the engine can take the call for: a live device surface. Bitmaps
// are not drawn into yet.
bool deviceTarget(SURFOBJ* pso) {
    eng::Surface* s = eng::surfaceOf(pso);
    if (!s) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (s->so.iType == STYPE_BITMAP) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return false;
    }
    return true;
}

void record(const STANDIN_ENG_PUNT& p) {
    std::lock_guard<std::mutex> g(g_lock);
    punts().push_back(p);
}

void put3(BYTE* out, ULONG c) {
    out[0] = (BYTE)c;
    out[1] = (BYTE)(c >> 8);
    out[2] = (BYTE)(c >> 16);
}

// A live bitmap with rows to read, or null: the engine reads no device
// surface's pixels, it keeps none.
const SURFOBJ* readable(const SURFOBJ* so) {
    eng::Surface* s = so ? eng::surfaceOf(so) : nullptr;
    return s && s->so.iType == STYPE_BITMAP && s->so.pvScan0 ? &s->so : nullptr;
}

// Null for none, else the readable bitmap; false (with ERROR_NOT_SUPPORTED)
// for an operand the engine cannot read.
bool operand(SURFOBJ* so, const SURFOBJ*& out) {
    out = readable(so);
    if (so && !out) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return false;
    }
    return true;
}

// A pixel of a source or pattern as a device colour; false outside it.
bool colourAt(const SURFOBJ& so, XLATEOBJ* xlo, LONG x, LONG y, ULONG& c) {
    ULONG v;
    if (!eng::getPixel(so, x, y, v)) return false;
    c = xlo ? XLATEOBJ_iXlate(xlo, v) : v;
    return true;
}

// A mask pixel: set for any value but 0; pixels outside the mask are clear.
bool maskAt(const SURFOBJ* mask, LONG x, LONG y) {
    ULONG v;
    return mask && eng::getPixel(*mask, x, y, v) && v != 0;
}

LONG floorMod(int64_t v, LONG m) {
    const int64_t r = v % m;
    return (LONG)(r < 0 ? r + m : r);
}

// What the brush paints at device pixel (x, y).
struct Paint {
    ULONG solid = 0;
    SURFOBJ* pattern = nullptr;
    XLATEOBJ* xlate = nullptr;
    POINTL origin{};
    ULONG at(LONG x, LONG y) const {
        if (!pattern) return solid;
        ULONG c = 0;
        colourAt(*pattern, xlate, floorMod((int64_t)x - origin.x, pattern->sizlBitmap.cx),
                 floorMod((int64_t)y - origin.y, pattern->sizlBitmap.cy), c);
        return c;
    }
};

bool paintOf(BRUSHOBJ* pbo, POINTL* origin, Paint& paint) {
    if (!pbo) return true;
    if (pbo->iSolidColor != 0xFFFFFFFF) {
        paint.solid = pbo->iSolidColor;
        return true;
    }
    SURFOBJ* pattern = nullptr;
    XLATEOBJ* xlate = nullptr;
    if (!eng::brushPattern(pbo, &pattern, &xlate) || !readable(pattern) ||
        pattern->sizlBitmap.cx <= 0 || pattern->sizlBitmap.cy <= 0) {
        // A brush without a pattern the engine can read cannot be painted.
        SetLastError(ERROR_NOT_SUPPORTED);
        return false;
    }
    paint.pattern = pattern;
    paint.xlate = xlate;
    paint.origin = copyOf(origin);
    return true;
}

// The operands of `count` destination pixels from (x, y) on: the source and
// brush colours (3 bytes a pixel) and the mask (a bit a pixel, cleared).
using RowFill = std::function<void(LONG x, LONG y, LONG count, BYTE* src, BYTE* pat, BYTE* mask)>;

// Reads `area` of the device back, evaluates the ROP4 over it with the
// operands of each row and writes the result through the driver under the
// clip.
BOOL simulate(SURFOBJ* trg, RECTL area, CLIPOBJ* pco, ROP4 rop4, const RowFill& fill) {
    EngCopyBitsFn copyBits = eng::deviceCopyBits(trg->hdev);
    if (!copyBits) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    if (!intersect(area, RECTL{0, 0, trg->sizlBitmap.cx, trg->sizlBitmap.cy})) return TRUE;
    if (pco && pco->iDComplexity != DC_TRIVIAL && !intersect(area, pco->rclBounds)) return TRUE;
    const LONG w = area.right - area.left, h = area.bottom - area.top;
    HSURF hs =
        reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{w, h}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr));
    if (!hs) return FALSE;
    SURFOBJ* tmp = EngLockSurface(hs);
    RECTL whole{0, 0, w, h};
    POINTL from{area.left, area.top};
    BOOL ok = copyBits(tmp, trg, nullptr, nullptr, &whole, &from);
    if (ok) {
        const standin_rop::Rop4 rop(rop4);
        std::vector<BYTE> src((size_t)w * 3), pat((size_t)w * 3), mask(((size_t)w + 7) / 8);
        for (LONG y = 0; y < h; ++y) {
            std::fill(mask.begin(), mask.end(), 0);
            fill(area.left, area.top + y, w, src.data(), pat.data(), mask.data());
            BYTE* row = static_cast<BYTE*>(tmp->pvScan0) + (ptrdiff_t)y * tmp->lDelta;
            rop.row(row, src.data(), pat.data(), mask.data(), 0, (size_t)w, 3);
        }
        POINTL zero{0, 0};
        ok = copyBits(trg, tmp, pco, nullptr, &area, &zero);
    }
    EngUnlockSurface(tmp);
    EngDeleteSurface(hs);
    return ok;
}

void setMask(BYTE* mask, LONG i) {
    mask[i >> 3] |= (BYTE)(0x80 >> (i & 7));
}

} // namespace

QOVA_API BOOL EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                        XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask,
                        BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
    if (!deviceTarget(psoTrg)) return FALSE;
    STANDIN_ENG_PUNT p{};
    p.iCall = STANDIN_PUNT_BITBLT;
    p.target = psoTrg;
    p.source = psoSrc;
    p.mask = psoMask;
    p.clip = pco;
    p.xlate = pxlo;
    p.brush = pbo;
    p.pDstRect = prclTrg;
    p.dstRect = copyOf(prclTrg);
    p.pSrcPoint = pptlSrc;
    p.srcPoint = copyOf(pptlSrc);
    p.pMaskPoint = pptlMask;
    p.maskPoint = copyOf(pptlMask);
    p.pBrushOrigin = pptlBrush;
    p.brushOrigin = copyOf(pptlBrush);
    p.rop4 = rop4;
    record(p);

    if (!prclTrg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Paint paint;
    if (!paintOf(pbo, pptlBrush, paint)) return FALSE;
    const SURFOBJ *src, *mask;
    if (!operand(psoSrc, src) || !operand(psoMask, mask)) return FALSE;
    const RECTL dst = normalised(*prclTrg);
    const POINTL s = copyOf(pptlSrc), m = copyOf(pptlMask);
    return simulate(psoTrg, dst, pco, rop4,
                    [&](LONG x0, LONG y, LONG count, BYTE* sr, BYTE* pr, BYTE* mr) {
                        // Source and mask at the same offset from their points
                        // as the pixel from the target's corner; the brush at
                        // its origin.
                        const int64_t dy = (int64_t)y - dst.top;
                        for (LONG i = 0; i < count; ++i) {
                            const LONG x = x0 + i;
                            const int64_t dx = (int64_t)x - dst.left;
                            ULONG c = 0;
                            if (src) colourAt(*src, pxlo, (LONG)(s.x + dx), (LONG)(s.y + dy), c);
                            put3(sr + 3 * (size_t)i, c);
                            put3(pr + 3 * (size_t)i, paint.at(x, y));
                            if (!mask || maskAt(mask, (LONG)(m.x + dx), (LONG)(m.y + dy)))
                                setMask(mr, i);
                        }
                    });
}

QOVA_API BOOL EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                            XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg,
                            RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode) {
    if (!deviceTarget(psoDest)) return FALSE;
    STANDIN_ENG_PUNT p{};
    p.iCall = STANDIN_PUNT_STRETCHBLT;
    p.target = psoDest;
    p.source = psoSrc;
    p.mask = psoMask;
    p.clip = pco;
    p.xlate = pxlo;
    p.colorAdjustment = pca;
    p.pHalftoneOrigin = pptlHTOrg;
    p.halftoneOrigin = copyOf(pptlHTOrg);
    p.pDstRect = prclDest;
    p.dstRect = copyOf(prclDest);
    p.pSrcRect = prclSrc;
    p.srcRect = copyOf(prclSrc);
    p.pMaskPoint = pptlMask;
    p.maskPoint = copyOf(pptlMask);
    p.mode = iMode;
    record(p);

    if (!prclDest || !prclSrc || !psoSrc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const SURFOBJ *src, *mask;
    if (!operand(psoSrc, src) || !operand(psoMask, mask)) return FALSE;
    const RECTL d = normalised(*prclDest), sr = normalised(*prclSrc);
    const int64_t dw = (int64_t)d.right - d.left, dh = (int64_t)d.bottom - d.top;
    const int64_t sw = (int64_t)sr.right - sr.left, sh = (int64_t)sr.bottom - sr.top;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return TRUE;
    // A rectangle given right to left (or bottom to top) against the other
    // mirrors the image.
    const bool flipX = (prclDest->left > prclDest->right) != (prclSrc->left > prclSrc->right);
    const bool flipY = (prclDest->top > prclDest->bottom) != (prclSrc->top > prclSrc->bottom);
    const POINTL m = copyOf(pptlMask);
    // The source copied where the mask is set, the destination kept elsewhere.
    const ROP4 rop4 = mask ? 0xAACC : 0xCCCC;
    return simulate(psoDest, d, pco, rop4,
                    [&](LONG x0, LONG y, LONG count, BYTE* srow, BYTE*, BYTE* mr) {
                        // Each destination pixel takes the source pixel under
                        // its centre.
                        int64_t v = (int64_t)y - d.top;
                        if (flipY) v = dh - 1 - v;
                        const LONG sy = (LONG)(sr.top + (2 * v + 1) * sh / (2 * dh));
                        for (LONG i = 0; i < count; ++i) {
                            int64_t u = (int64_t)x0 + i - d.left;
                            if (flipX) u = dw - 1 - u;
                            const LONG sx = (LONG)(sr.left + (2 * u + 1) * sw / (2 * dw));
                            ULONG c = 0;
                            colourAt(*src, pxlo, sx, sy, c);
                            put3(srow + 3 * (size_t)i, c);
                            if (!mask || maskAt(mask, m.x + (sx - sr.left), m.y + (sy - sr.top)))
                                setMask(mr, i);
                        }
                    });
}

QOVA_API ULONG Standin_EngPunts(STANDIN_ENG_PUNT* out, ULONG max) {
    std::lock_guard<std::mutex> g(g_lock);
    for (ULONG i = 0; out && i < max && i < punts().size(); ++i)
        out[i] = punts()[i];
    return (ULONG)punts().size();
}

QOVA_API void Standin_EngClearPunts(void) {
    std::lock_guard<std::mutex> g(g_lock);
    punts().clear();
}
