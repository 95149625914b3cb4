// Engine bitmaps: rows the engine allocates or the caller's own, top-down or
// bottom-up, with pixel access in each format and the engine's erase.
#include "engine.h"

#include "standin/win32k_draw.h"
#include "win/bitmap_formats.h"
#include "win/kernel32.h"

#include <atomic>
#include <climits>
#include <cstdlib>

namespace {

// Each new bitmap takes the next value as its iUniq, starting at 1; the atomic increment gives
// concurrent creations distinct values.
std::atomic<ULONG> g_uniq{1};

// Row y is reached by stepping lDelta bytes from pvScan0, so a negative lDelta walks backwards
// through memory; the ptrdiff_t cast keeps y * lDelta from overflowing LONG.
BYTE* row(const SURFOBJ& so, LONG y) {
    return static_cast<BYTE*>(so.pvScan0) + (ptrdiff_t)y * so.lDelta;
}

// Both pixel accessors call this before touching any row, so coordinates outside sizlBitmap never
// reach memory.
bool inside(const SURFOBJ& so, LONG x, LONG y) {
    return x >= 0 && y >= 0 && x < so.sizlBitmap.cx && y < so.sizlBitmap.cy;
}

} // namespace

namespace eng {

// Gives the SURFOBJ of a live engine bitmap, or null with ERROR_INVALID_PARAMETER for an unknown
// surface or one of another type.
SURFOBJ* bitmapObj(SURFOBJ* so) {
    Surface* s = surfaceOf(so);
    if (!s || s->so.iType != STYPE_BITMAP) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return &s->so;
}

// Writes only the low bits of v that the format holds; returns false outside the bitmap or for a
// format not listed.
bool putPixel(const SURFOBJ& so, LONG x, LONG y, ULONG v) {
    if (!inside(so, x, y)) return false;
    BYTE* r = row(so, y);
    switch (so.iBitmapFormat) {
    case BMF_1BPP: {
        // The leftmost pixel sits in the high bit: x = 10 goes to byte 1, bit 0x80 >> 2 = 0x20,
        // and the other bits of that byte are kept.
        BYTE bit = (BYTE)(0x80 >> (x & 7));
        r[x >> 3] = (BYTE)((v & 1) ? r[x >> 3] | bit : r[x >> 3] & ~bit);
        break;
    }
    case BMF_4BPP: {
        BYTE& b = r[x >> 1];
        // An even x takes the high nibble and an odd x the low one; the other nibble is preserved.
        b = (x & 1) ? (BYTE)((b & 0xF0) | (v & 0x0F)) : (BYTE)((b & 0x0F) | ((v & 0x0F) << 4));
        break;
    }
    case BMF_8BPP:
        r[x] = (BYTE)v;
        break;
    case BMF_16BPP:
        // Multi-byte pixels are stored low byte first, here and in the 24- and 32-bpp loops.
        r[2 * x] = (BYTE)v;
        r[2 * x + 1] = (BYTE)(v >> 8);
        break;
    case BMF_24BPP:
        for (int i = 0; i < 3; ++i)
            r[3 * (size_t)x + i] = (BYTE)(v >> (8 * i));
        break;
    case BMF_32BPP:
        for (int i = 0; i < 4; ++i)
            r[4 * (size_t)x + i] = (BYTE)(v >> (8 * i));
        break;
    default:
        return false;
    }
    return true;
}

bool getPixel(const SURFOBJ& so, LONG x, LONG y, ULONG& v) {
    if (!inside(so, x, y)) return false;
    const BYTE* r = row(so, y);
    // Cleared first so the 24- and 32-bpp loops can OR bytes into it, and an unknown format leaves
    // 0.
    v = 0;
    switch (so.iBitmapFormat) {
    case BMF_1BPP:
        // Same bit order as putPixel: 7 - (x & 7) moves the pixel's bit down to bit 0.
        v = (r[x >> 3] >> (7 - (x & 7))) & 1;
        break;
    case BMF_4BPP:
        v = (x & 1) ? r[x >> 1] & 0x0F : r[x >> 1] >> 4;
        break;
    case BMF_8BPP:
        v = r[x];
        break;
    case BMF_16BPP:
        v = r[2 * x] | (ULONG)r[2 * x + 1] << 8;
        break;
    case BMF_24BPP:
        for (int i = 0; i < 3; ++i)
            v |= (ULONG)r[3 * (size_t)x + i] << (8 * i);
        break;
    case BMF_32BPP:
        for (int i = 0; i < 4; ++i)
            v |= (ULONG)r[4 * (size_t)x + i] << (8 * i);
        break;
    default:
        return false;
    }
    return true;
}

} // namespace eng

QOVA_API HBITMAP EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits) {
    ULONG bpp = bmf::bitsOf(iFormat);
    // Caller-supplied bits need a positive lWidth, which is used as their stride unchanged.
    if (sizl.cx <= 0 || sizl.cy <= 0 || !bpp || (pvBits && lWidth <= 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Sizes in 64 bits: a row or a whole bitmap that does not fit the
    // surface's fields is refused rather than wrapped.
    unsigned long long used = ((unsigned long long)sizl.cx * bpp + 7) / 8;
    // Engine rows are padded to 4 bytes: cx = 5 at 24 bpp gives used = 15 and stride = 16. A
    // caller's stride must cover at least the used bytes.
    unsigned long long stride =
        pvBits ? (unsigned long long)lWidth : ((unsigned long long)sizl.cx * bpp + 31) / 32 * 4;
    unsigned long long total = stride * (unsigned long long)sizl.cy;
    // The stride must fit a LONG because lDelta holds it, negated for bottom-up bitmaps; the total
    // must fit the ULONG cjBits.
    if (stride < used || stride > (unsigned long long)INT32_MAX || total > 0xFFFFFFFFull) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    BYTE* bits = static_cast<BYTE*>(pvBits);
    void* own = nullptr;
    if (!bits) {
        // calloc zeroes the rows; ownBits holds only this engine-allocated block and stays null
        // for caller bits.
        own = std::calloc(1, (size_t)total);
        if (!own) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        bits = static_cast<BYTE*>(own);
    }
    auto* s = new eng::Surface;
    s->ownBits = own;
    SURFOBJ& so = s->so;
    so.sizlBitmap = sizl;
    so.cjBits = (ULONG)total;
    so.pvBits = bits;
    so.iBitmapFormat = iFormat;
    so.iType = STYPE_BITMAP;
    // Of the creation flags, fjBitmap keeps only the top-down bit.
    so.fjBitmap = (USHORT)(fl & BMF_TOPDOWN);
    so.iUniq = g_uniq++;
    if (fl & BMF_TOPDOWN) {
        so.pvScan0 = bits;
        so.lDelta = (LONG)stride;
    } else {
        // For a bottom-up bitmap, scan0 points at the last row in memory: with cy = 3 and stride
        // 16, scan0 is bits + 32, and image row 2 is bits.
        so.pvScan0 = bits + (size_t)stride * (size_t)(sizl.cy - 1);
        so.lDelta = -(LONG)stride;
    }
    return reinterpret_cast<HBITMAP>(eng::addSurface(s));
}

QOVA_API BOOL EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor) {
    eng::Surface* s = eng::surfaceOf(pso);
    if (!s || !prcl) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (s->so.iType != STYPE_BITMAP) {
        // The driver draws its own surface; erasing one needs a punt that
        // the engine does not make yet.
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    const SURFOBJ& so = s->so;
    // The rectangle is clamped to the bitmap. One that is empty or inverted after clamping erases
    // nothing but still returns TRUE, as does a format putPixel rejects.
    LONG left = prcl->left < 0 ? 0 : prcl->left;
    LONG top = prcl->top < 0 ? 0 : prcl->top;
    LONG right = prcl->right > so.sizlBitmap.cx ? so.sizlBitmap.cx : prcl->right;
    LONG bottom = prcl->bottom > so.sizlBitmap.cy ? so.sizlBitmap.cy : prcl->bottom;
    for (LONG y = top; y < bottom; ++y)
        for (LONG x = left; x < right; ++x)
            eng::putPixel(so, x, y, iColor);
    return TRUE;
}

QOVA_API BOOL Standin_BitmapSetPixel(SURFOBJ* pso, LONG x, LONG y, ULONG value) {
    SURFOBJ* so = eng::bitmapObj(pso);
    return so && eng::putPixel(*so, x, y, value);
}

QOVA_API BOOL Standin_BitmapGetPixel(SURFOBJ* pso, LONG x, LONG y, ULONG* value) {
    SURFOBJ* so = eng::bitmapObj(pso);
    // A null value pointer fails without setting an error; only an invalid surface sets one,
    // inside bitmapObj.
    return so && value && eng::getPixel(*so, x, y, *value);
}
