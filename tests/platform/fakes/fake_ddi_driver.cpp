// A small printer graphics driver for the DDI host's tests. It keeps a PDEV
// with a tag at both ends, makes its surface and palette through the engine,
// and writes one short line per document event with EngWritePrinter, so that
// a test can read GDI's order back from the spooled data. Its drawing calls
// record what they receive (fake_ddi.h). Fake_Set switches failures on by
// name.
#include "fake_ddi.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Written to both ends of each FakePdev and checked by valid. A pointer that is not a live
// FakePdev then fails the check instead of being used.
constexpr ULONG kTag = 0x46414B45; // "EKAF"

// Per-PDEV state. pages counts StartPage calls and carries across ResetPDEV. fromReset makes
// StartDoc write a "continue" line instead of a "doc" line.
struct FakePdev {
    ULONG head = kTag;
    HANDLE printer = nullptr;
    HDEV hdev = nullptr;
    HSURF hsurf = nullptr;
    HPALETTE palette = nullptr;
    LONG pages = 0;
    bool fromReset = false;
    ULONG tail = kTag;
};

// One global set of switches, restored by Fake_Reset with Switches{}. For hooks and caps, -1 means
// FAKE_HOOKS and FAKE_CAPS. For dropIndex and duplicateIndex, -1 means off.
struct Switches {
    int failEnablePdev = 0, failStartDoc = 0, failStartPage = 0, failResetPdev = 0;
    int noAssociate = 0, dropIndex = -1, duplicateIndex = -1;
    long long hooks = -1, caps = -1;
    int fetchBrush = 0, failRealize = 0, puntBitBlt = 0, puntStretchBlt = 0;
    int glyphMode = FO_GLYPHBITS;
    long long readColour = -1;
} g_sw;

// The pixels of the last bitmap copied to the device (24 bpp, device
// colours), row by row over the destination rectangle.
std::vector<ULONG> g_copied;

// Guards g_calls and g_copied. keep, CopyBits' capture, Fake_Reset, Fake_DrawCalls and
// Fake_CopiedPixels each take it.
std::mutex g_callLock;
std::vector<FakeDrawCall> g_calls;

// A null pointer, or a mismatch at either end, is invalid. DisablePDEV zeroes head before freeing,
// so the object no longer passes.
bool valid(const FakePdev* p) {
    return p && p->head == kTag && p->tail == kTag;
}

// Document and escape hooks reach their PDEV through the surface's dhpdev. When that fails, the
// hook sees null with ERROR_INVALID_PARAMETER already set.
FakePdev* fromSurface(SURFOBJ* so) {
    FakePdev* p = so ? reinterpret_cast<FakePdev*>(so->dhpdev) : nullptr;
    if (!valid(p)) {
        EngSetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return p;
}

// Each record ends with a newline. Success needs EngWritePrinter to succeed and to report every
// byte written, so a short write counts as failure.
BOOL emit(FakePdev* p, const std::string& line) {
    DWORD written = 0;
    std::string s = line + "\n";
    return EngWritePrinter(p->printer, s.data(), (DWORD)s.size(), &written) && written == s.size();
}

// Fails with ERROR_INVALID_PARAMETER when failEnablePdev is set or when caps, devinfo, device,
// printer or name is missing. A pdm with dmOrientation 2 swaps the resolution to 7000 by 4960. The
// engine palette is kept for DisablePDEV to delete.
DHPDEV EnablePDEV(DEVMODEW* pdm, LPWSTR, ULONG cPat, HSURF* patterns, ULONG cjCaps, ULONG* caps,
                  ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev, LPWSTR deviceName, HANDLE printer) {
    if (g_sw.failEnablePdev || !caps || !pdi || !hdev || !printer || !deviceName) {
        EngSetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* p = new FakePdev;
    p->printer = printer;
    p->hdev = hdev;
    GDIINFO gi{};
    gi.ulVersion = 0x400;
    gi.ulTechnology = 2;
    gi.ulLogPixelsX = gi.ulLogPixelsY = 600;
    // The application's orientation shows through, so ResetDC can be seen.
    gi.ulHorzRes = pdm && pdm->dmOrientation == 2 ? 7000 : 4960;
    gi.ulVertRes = pdm && pdm->dmOrientation == 2 ? 4960 : 7000;
    // Copies no more than the caller's cjCaps, so a shorter buffer takes a truncated GDIINFO.
    // DEVINFO below is handled the same way.
    std::memcpy(caps, &gi, cjCaps < sizeof gi ? cjCaps : sizeof gi);
    DEVINFO di{};
    di.flGraphicsCaps = g_sw.caps < 0 ? FAKE_CAPS : (FLONG)g_sw.caps;
    di.iDitherFormat = BMF_24BPP;
    p->palette = di.hpalDefault = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
    std::memcpy(pdi, &di, cjDevInfo < sizeof di ? cjDevInfo : sizeof di);
    // Every standard pattern slot is left null.
    for (ULONG i = 0; i < cPat; ++i)
        patterns[i] = nullptr;
    return reinterpret_cast<DHPDEV>(p);
}

// When the engine passes a different device from the one EnablePDEV saw, hdev is cleared.
// EnableSurface then refuses, so the mismatch shows up as a failure.
void CompletePDEV(DHPDEV dhpdev, HDEV hdev) {
    auto* p = reinterpret_cast<FakePdev*>(dhpdev);
    // The engine hands back the device it gave DrvEnablePDEV.
    if (valid(p) && p->hdev != hdev) p->hdev = nullptr;
}

// The new PDEV takes over the page count, so numbering continues. Its fromReset flag turns the
// next StartDoc into "continue <job>".
BOOL ResetPDEV(DHPDEV oldPdev, DHPDEV newPdev) {
    auto* o = reinterpret_cast<FakePdev*>(oldPdev);
    auto* n = reinterpret_cast<FakePdev*>(newPdev);
    if (!valid(o) || !valid(n) || g_sw.failResetPdev) {
        EngSetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    n->pages = o->pages;
    n->fromReset = true;
    return TRUE;
}

void DisablePDEV(DHPDEV dhpdev) {
    auto* p = reinterpret_cast<FakePdev*>(dhpdev);
    if (!valid(p)) return;
    EngDeletePalette(p->palette);
    p->head = 0;
    delete p;
}

// Needs the hdev that CompletePDEV confirmed. The surface is always 4960 by 7000 at 24 bpp,
// whatever the orientation. With noAssociate the surface is not associated.
HSURF EnableSurface(DHPDEV dhpdev) {
    auto* p = reinterpret_cast<FakePdev*>(dhpdev);
    if (!valid(p) || !p->hdev) {
        EngSetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    SIZEL size{4960, 7000};
    p->hsurf = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(p), size, BMF_24BPP);
    if (!p->hsurf) return nullptr;
    if (!g_sw.noAssociate &&
        !EngAssociateSurface(p->hsurf, p->hdev, g_sw.hooks < 0 ? FAKE_HOOKS : (FLONG)g_sw.hooks)) {
        // A failed association deletes the surface and answers null, so no half-made surface stays
        // in hsurf.
        EngDeleteSurface(p->hsurf);
        return p->hsurf = nullptr;
    }
    return p->hsurf;
}

void DisableSurface(DHPDEV dhpdev) {
    auto* p = reinterpret_cast<FakePdev*>(dhpdev);
    if (!valid(p) || !p->hsurf) return;
    EngDeleteSurface(p->hsurf);
    p->hsurf = nullptr;
}

// Characters from 0x80 up become '?', and a null string gives an empty one.
std::string narrow(const WCHAR* w) {
    std::string s;
    for (; w && *w; ++w)
        s.push_back(*w < 0x80 ? (char)*w : '?');
    return s;
}

// A PDEV that came from ResetPDEV writes "continue <job>". Otherwise the line is "doc <name>
// <job>", for example "doc report 7".
BOOL StartDoc(SURFOBJ* so, LPWSTR name, DWORD job) {
    FakePdev* p = fromSurface(so);
    if (!p) return FALSE;
    if (g_sw.failStartDoc) {
        EngSetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (p->fromReset) return emit(p, "continue " + std::to_string(job));
    return emit(p, "doc " + narrow(name) + " " + std::to_string(job));
}

BOOL StartPage(SURFOBJ* so) {
    FakePdev* p = fromSurface(so);
    if (!p || g_sw.failStartPage) return FALSE;
    // pages is incremented before writing, so the first page is "page 1".
    return emit(p, "page " + std::to_string(++p->pages));
}

BOOL SendPage(SURFOBJ* so) {
    FakePdev* p = fromSurface(so);
    // Writes the current count without changing it.
    return p && emit(p, "send " + std::to_string(p->pages));
}

BOOL EndDoc(SURFOBJ* so, FLONG fl) {
    FakePdev* p = fromSurface(so);
    return p && emit(p, fl & ED_ABORTDOC ? "abort" : "end");
}

// Copies the input to the output and answers the bytes copied.
ULONG Escape(SURFOBJ* so, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
    // The copy runs for any escape, min(cjIn, cjOut) bytes: 10 in and 4 out copies 4. Only escape
    // 0x1234 answers that count; every other escape answers 0.
    if (!fromSurface(so)) return 0;
    ULONG n = cjIn < cjOut ? cjIn : cjOut;
    if (pvIn && pvOut && n) std::memcpy(pvOut, pvIn, n);
    return iEsc == 0x1234 ? n : 0;
}

// Drawing: each call is recorded with what came with it; the path is
// enumerated and, when asked, the brush realised, as a driver would.
FakeDrawCall received(ULONG index, SURFOBJ* target) {
    // Zero-initialised, so fields a hook does not fill read as 0.
    FakeDrawCall c{};
    c.index = index;
    c.target = target;
    return c;
}

// A bitmap's pixel as its rows hold it.
bool pixel(const SURFOBJ* so, POINTL at, ULONG& v) {
    // A point outside the bitmap, or a bitmap with no bits, gives false and leaves v unchanged. 1
    // bpp is read most significant bit first, so x=9 is bit 6 of byte 1. At 4 bpp an even x is the
    // high nibble.
    if (!so->pvScan0 || at.x < 0 || at.y < 0 || at.x >= so->sizlBitmap.cx ||
        at.y >= so->sizlBitmap.cy)
        return false;
    const BYTE* row = static_cast<const BYTE*>(so->pvScan0) + (LONG_PTR)at.y * so->lDelta;
    const LONG x = at.x;
    switch (so->iBitmapFormat) {
    case BMF_1BPP:
        v = row[x / 8] >> (7 - x % 8) & 1;
        return true;
    case BMF_4BPP:
        v = row[x / 2] >> (x % 2 ? 0 : 4) & 0xF;
        return true;
    case BMF_8BPP:
        v = row[x];
        return true;
    case BMF_16BPP:
        v = row[2 * x] | row[2 * x + 1] << 8;
        return true;
    case BMF_24BPP:
        v = row[3 * x] | row[3 * x + 1] << 8 | (ULONG)row[3 * x + 2] << 16;
        return true;
    case BMF_32BPP:
        std::memcpy(&v, row + 4 * x, 4);
        return true;
    default:
        return false;
    }
}

// Snapshots the objects while the call is in progress, because the pointers may mean nothing after
// the hook returns.
void look(FakeDrawCall& c) {
    c.clipComplexity = c.clip ? c.clip->iDComplexity : 0xFF;
    if (c.clip) c.clipBounds = c.clip->rclBounds;
    if (c.line) c.lineAttrs = *c.line;
    // RealizeBrush's source is the pattern, so its pixel is not sampled.
    if (c.source && c.index != INDEX_DrvRealizeBrush) {
        c.sourceFormat = c.source->iBitmapFormat;
        c.sourceSize = c.source->sizlBitmap;
        c.sourceScan0 = c.source->pvScan0;
        const POINTL at =
            c.index == INDEX_DrvStretchBlt ? POINTL{c.srcRect.left, c.srcRect.top} : c.srcPoint;
        ULONG v = 0;
        // The pixel is recorded after translation when a translation is given, so a test sees
        // device colours.
        if (pixel(c.source, at, v)) c.sourcePixel = c.xlate ? XLATEOBJ_iXlate(c.xlate, v) : v;
    }
    if (c.path) {
        c.pathFlags = c.path->fl;
        PATHDATA pd;
        PATHOBJ_vEnumStart(c.path);
        BOOL more;
        // Enumeration runs until PATHOBJ_bEnum answers FALSE. Batches that carry no points are not
        // counted.
        do {
            more = PATHOBJ_bEnum(c.path, &pd);
            if (pd.count) ++c.batches;
            c.points += pd.count;
        } while (more);
        PATHOBJ_vGetBounds(c.path, &c.bounds);
    }
    // The fill brush is preferred, so StrokeAndFillPath records its fill rather than its stroke.
    BRUSHOBJ* b = c.fill ? c.fill : c.brush;
    if (g_sw.fetchBrush && b) {
        c.solidColor = b->iSolidColor;
        // An iSolidColor of 0xFFFFFFFF marks a brush with no solid colour. Only such a brush is
        // asked for its realisation.
        if (b->iSolidColor == 0xFFFFFFFF) c.rbrush = BRUSHOBJ_pvGetRbrush(b);
    }
}

// Stores a copy under the lock and hands back result, so each hook answers exactly what it
// recorded.
BOOL keep(FakeDrawCall c, BOOL result = TRUE) {
    c.result = result;
    std::lock_guard<std::mutex> g(g_callLock);
    g_calls.push_back(c);
    return result;
}

BOOL BitBlt(SURFOBJ* trg, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dst,
            POINTL* srcPt, POINTL* maskPt, BRUSHOBJ* brush, POINTL* org, ROP4 rop4) {
    FakeDrawCall c = received(INDEX_DrvBitBlt, trg);
    c.source = src, c.mask = mask, c.clip = clip, c.xlate = xlate, c.brush = brush;
    if (dst) c.dstRect = *dst;
    if (srcPt) c.srcPoint = *srcPt;
    c.rop4 = rop4;
    look(c);
    // When punted, the engine's result is both recorded and returned.
    if (g_sw.puntBitBlt)
        return keep(c,
                    EngBitBlt(trg, src, mask, clip, xlate, dst, srcPt, maskPt, brush, org, rop4));
    return keep(c);
}

BOOL StretchBlt(SURFOBJ* trg, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                COLORADJUSTMENT* ca, POINTL* ht, RECTL* dst, RECTL* srcRect, POINTL* maskPt,
                ULONG mode) {
    FakeDrawCall c = received(INDEX_DrvStretchBlt, trg);
    c.source = src, c.mask = mask, c.clip = clip, c.xlate = xlate, c.mode = mode;
    if (dst) c.dstRect = *dst;
    if (srcRect) c.srcRect = *srcRect;
    look(c);
    if (g_sw.puntStretchBlt)
        return keep(c,
                    EngStretchBlt(trg, src, mask, clip, xlate, ca, ht, dst, srcRect, maskPt, mode));
    return keep(c);
}

BOOL CopyBits(SURFOBJ* trg, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dst,
              POINTL* srcPt) {
    FakeDrawCall c = received(INDEX_DrvCopyBits, trg);
    c.source = src, c.clip = clip, c.xlate = xlate;
    if (dst) c.dstRect = *dst;
    if (srcPt) c.srcPoint = *srcPt;
    look(c);
    // A read is a copy from a non-bitmap source into a bitmap. With readColour set, it fills the
    // destination with that colour instead.
    const bool read = src && src->iType != STYPE_BITMAP && trg && trg->iType == STYPE_BITMAP;
    if (read && dst && g_sw.readColour >= 0)
        return keep(c, EngEraseSurface(trg, dst, (ULONG)g_sw.readColour));
    // Any other copy from a 24-bpp bitmap is captured row by row over the destination size. A
    // 2-by-2 destination gives 4 values, with source coordinates offset by srcPt.
    if (!read && src && src->iType == STYPE_BITMAP && src->iBitmapFormat == BMF_24BPP && dst) {
        std::lock_guard<std::mutex> g(g_callLock);
        g_copied.clear();
        const POINTL at = srcPt ? *srcPt : POINTL{0, 0};
        // Pixels outside the bitmap are kept as 0.
        for (LONG y = 0; y < dst->bottom - dst->top; ++y)
            for (LONG x = 0; x < dst->right - dst->left; ++x) {
                const LONG sx = x + at.x, sy = y + at.y;
                ULONG v = 0;
                if (sx >= 0 && sy >= 0 && sx < src->sizlBitmap.cx && sy < src->sizlBitmap.cy) {
                    const BYTE* px = static_cast<const BYTE*>(src->pvScan0) +
                                     (ptrdiff_t)sy * src->lDelta + 3 * (size_t)sx;
                    v = px[0] | (ULONG)px[1] << 8 | (ULONG)px[2] << 16;
                }
                g_copied.push_back(v);
            }
    }
    return keep(c);
}

BOOL StrokePath(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* brush,
                POINTL*, LINEATTRS* line, MIX mix) {
    FakeDrawCall c = received(INDEX_DrvStrokePath, so);
    c.path = path, c.clip = clip, c.xform = xform, c.brush = brush, c.line = line, c.mix = mix;
    look(c);
    return keep(c);
}

BOOL FillPath(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL*, MIX mix,
              FLONG options) {
    FakeDrawCall c = received(INDEX_DrvFillPath, so);
    c.path = path, c.clip = clip, c.fill = brush, c.mix = mix, c.options = options;
    look(c);
    return keep(c);
}

BOOL StrokeAndFillPath(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* stroke,
                       LINEATTRS* line, BRUSHOBJ* fill, POINTL*, MIX mix, FLONG options) {
    FakeDrawCall c = received(INDEX_DrvStrokeAndFillPath, so);
    c.path = path, c.clip = clip, c.xform = xform, c.brush = stroke, c.line = line;
    c.fill = fill, c.mix = mix, c.options = options;
    look(c);
    return keep(c);
}

// With failRealize, the hook records FALSE and sets ERROR_NOT_ENOUGH_MEMORY. Otherwise the
// realisation is allocated through the engine and holds the hatch, the pattern's format and the
// translations of indices 0 and 1. look is not called here.
BOOL RealizeBrush(BRUSHOBJ* bo, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask, XLATEOBJ* xlate,
                  ULONG iHatch) {
    FakeDrawCall c = received(INDEX_DrvRealizeBrush, target);
    c.brush = bo, c.source = pattern, c.mask = mask, c.xlate = xlate, c.iHatch = iHatch;
    if (g_sw.failRealize) {
        EngSetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return keep(c, FALSE);
    }
    auto* r = static_cast<FakeRbrush*>(BRUSHOBJ_pvAllocRbrush(bo, sizeof(FakeRbrush)));
    if (!r) return keep(c, FALSE);
    r->iHatch = iHatch;
    r->patternFormat = pattern ? pattern->iBitmapFormat : 0;
    r->entry0 = xlate ? XLATEOBJ_iXlate(xlate, 0) : 0;
    r->entry1 = xlate ? XLATEOBJ_iXlate(xlate, 1) : 0;
    return keep(c);
}

BOOL TextOut(SURFOBJ* so, STROBJ* str, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra, RECTL* opaque,
             BRUSHOBJ* fore, BRUSHOBJ* opaqueBrush, POINTL* org, MIX mix) {
    FakeDrawCall c = received(INDEX_DrvTextOut, so);
    c.str = str, c.font = font, c.clip = clip, c.brush = fore, c.fill = opaqueBrush, c.mix = mix;
    if (opaque) c.dstRect = *opaque;
    if (extra) c.extraRect = *extra;
    if (org) c.brushOrigin = *org;
    ULONG n = 0;
    GLYPHPOS* gp = nullptr;
    BOOL more;
    // Enumerates every batch. points counts all glyphs, but only the first FAKE_TEXT_GLYPHS are
    // kept: 40 glyphs give points 40 and glyphs[0..31]. firstGlyph comes from the first non-empty
    // batch.
    do {
        more = STROBJ_bEnum(str, &n, &gp);
        if (n && !c.batches) c.firstGlyph = gp[0].hg;
        if (n) ++c.batches;
        for (ULONG i = 0; i < n && c.points + i < FAKE_TEXT_GLYPHS; ++i)
            c.glyphs[c.points + i] = gp[i];
        c.points += n;
    } while (more);
    for (ULONG i = 0; i < c.points && i < FAKE_TEXT_GLYPHS && str->pwszOrg; ++i)
        c.chars[i] = str->pwszOrg[i];
    c.strAccel = str->flAccel;
    c.charInc = str->ulCharInc;
    c.bkGround = str->rclBkGround;
    c.fontType = font->flFontType;
    // Reads extra rectangles up to the all-zero one that ends them, or up to FAKE_TEXT_EXTRAS.
    for (; extra && c.extraCount < FAKE_TEXT_EXTRAS; ++c.extraCount) {
        const RECTL& r = extra[c.extraCount];
        if (!r.left && !r.top && !r.right && !r.bottom) break;
        c.extras[c.extraCount] = r;
    }
    c.ifi = FONTOBJ_pifi(font);
    c.fontXform = FONTOBJ_pxoGetXform(font);
    PVOID data = nullptr;
    HGLYPH hg = c.firstGlyph;
    // The glyph width is fetched only when the string had a glyph, and only when exactly one glyph
    // came back.
    if (c.points && FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &hg, &data) == 1)
        c.firstGlyphWidth = static_cast<GLYPHDATA*>(data)->gdf.pgb->sizlBitmap.cx;
    look(c);
    return keep(c);
}

ULONG GetGlyphMode(DHPDEV dhpdev, FONTOBJ*) {
    // A valid PDEV answers the glyphMode switch. Any other pointer answers FO_HGLYPHS.
    return valid(reinterpret_cast<FakePdev*>(dhpdev)) ? (ULONG)g_sw.glyphMode : FO_HGLYPHS;
}

// Global, so the table passed to the engine outlives DrvEnableDriver. 20 hooks plus one duplicate
// fit in its 24 slots.
DRVFN g_table[24];

// The cast goes through void* so any hook's signature converts to PFN.
template <class F> PFN pfn(F f) {
    return reinterpret_cast<PFN>(reinterpret_cast<void*>(f));
}

} // namespace

// Each name is compared on its own, and an unknown name changes nothing.
extern "C" __attribute__((visibility("default"))) void Fake_Set(const char* name, int value) {
    std::string n = name;
    if (n == "failEnablePdev") g_sw.failEnablePdev = value;
    if (n == "failStartDoc") g_sw.failStartDoc = value;
    if (n == "failStartPage") g_sw.failStartPage = value;
    if (n == "failResetPdev") g_sw.failResetPdev = value;
    if (n == "noAssociate") g_sw.noAssociate = value;
    if (n == "dropIndex") g_sw.dropIndex = value;
    if (n == "duplicateIndex") g_sw.duplicateIndex = value;
    if (n == "hooks") g_sw.hooks = value;
    if (n == "caps") g_sw.caps = value;
    if (n == "fetchBrush") g_sw.fetchBrush = value;
    if (n == "failRealize") g_sw.failRealize = value;
    if (n == "puntBitBlt") g_sw.puntBitBlt = value;
    if (n == "puntStretchBlt") g_sw.puntStretchBlt = value;
    if (n == "glyphMode") g_sw.glyphMode = value;
    if (n == "readColour") g_sw.readColour = value;
}

// Restores every switch, then clears both records under the lock.
extern "C" __attribute__((visibility("default"))) void Fake_Reset(void) {
    g_sw = Switches{};
    std::lock_guard<std::mutex> g(g_callLock);
    g_calls.clear();
    g_copied.clear();
}

// Copies at most max values and answers the full count, so a null buffer or a zero max just asks
// the size.
extern "C" __attribute__((visibility("default"))) ULONG Fake_CopiedPixels(ULONG* pixels,
                                                                          ULONG max) {
    std::lock_guard<std::mutex> g(g_callLock);
    for (ULONG i = 0; pixels && i < max && i < g_copied.size(); ++i)
        pixels[i] = g_copied[i];
    return (ULONG)g_copied.size();
}

extern "C" __attribute__((visibility("default"))) ULONG Fake_DrawCalls(FakeDrawCall* calls,
                                                                       ULONG max) {
    // Like Fake_CopiedPixels: copies up to max records and answers how many there are.
    std::lock_guard<std::mutex> g(g_callLock);
    for (ULONG i = 0; calls && i < max && i < g_calls.size(); ++i)
        calls[i] = g_calls[i];
    return (ULONG)g_calls.size();
}

extern "C" __attribute__((visibility("default"))) BOOL DrvEnableDriver(ULONG version, ULONG cj,
                                                                       DRVENABLEDATA* ded) {
    // Refuses an older DDI version, a cj under 12 or a null ded, and sets last error 119.
    if (version < DDI_DRIVER_VERSION_NT4 || cj < 12 || !ded) {
        EngSetLastError(119);
        return FALSE;
    }
    const DRVFN all[] = {{INDEX_DrvEnablePDEV, pfn(EnablePDEV)},
                         {INDEX_DrvResetPDEV, pfn(ResetPDEV)},
                         {INDEX_DrvCompletePDEV, pfn(CompletePDEV)},
                         {INDEX_DrvDisablePDEV, pfn(DisablePDEV)},
                         {INDEX_DrvEnableSurface, pfn(EnableSurface)},
                         {INDEX_DrvDisableSurface, pfn(DisableSurface)},
                         {INDEX_DrvSendPage, pfn(SendPage)},
                         {INDEX_DrvStartPage, pfn(StartPage)},
                         {INDEX_DrvStartDoc, pfn(StartDoc)},
                         {INDEX_DrvEscape, pfn(Escape)},
                         {INDEX_DrvEndDoc, pfn(EndDoc)},
                         {INDEX_DrvBitBlt, pfn(BitBlt)},
                         {INDEX_DrvStretchBlt, pfn(StretchBlt)},
                         {INDEX_DrvCopyBits, pfn(CopyBits)},
                         {INDEX_DrvStrokePath, pfn(StrokePath)},
                         {INDEX_DrvFillPath, pfn(FillPath)},
                         {INDEX_DrvStrokeAndFillPath, pfn(StrokeAndFillPath)},
                         {INDEX_DrvRealizeBrush, pfn(RealizeBrush)},
                         {INDEX_DrvTextOut, pfn(TextOut)},
                         {INDEX_DrvGetGlyphMode, pfn(GetGlyphMode)}};
    // The table is rebuilt on each call from the current switches, so dropIndex and duplicateIndex
    // must be set before the driver is enabled.
    ULONG c = 0;
    for (const DRVFN& f : all)
        if ((int)f.iFunc != g_sw.dropIndex) g_table[c++] = f;
    // The duplicate entry always points at SendPage, whatever index it claims.
    if (g_sw.duplicateIndex >= 0) g_table[c++] = {(ULONG)g_sw.duplicateIndex, pfn(SendPage)};
    ded->iDriverVersion = DDI_DRIVER_VERSION_NT4;
    ded->c = c;
    ded->pdrvfn = g_table;
    return TRUE;
}
