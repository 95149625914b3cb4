// The DDI host's drawing: GDI's drawing calls on a DC's surface, made only
// when the driver hooked them and claims what they need, and the brushes GDI
// makes for a DC, realised through the driver on first use.
#include "ddihost_internal.h"
#include "fonts.h"
#include "standin_hatch.h"

#include "standin/win32k_draw.h"
#include "standin/win32k_text.h"
#include "win/kernel32.h"

#include <initializer_list>
#include "standin/ddihost.h"

using namespace host;

namespace {

// Each object given is a live one of its kind; else error 87.
bool liveObjects(std::initializer_list<bool> each) {
    // The list is built at the call site, so every lookup runs even when an earlier one already
    // failed.
    for (bool ok : each)
        if (!ok) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
    return true;
}
bool anySurface(SURFOBJ* so) {
    // Null passes here, for optional sources and masks. `bitmap` below refuses null and non-bitmap
    // surfaces.
    return !so || eng::surfaceOf(so);
}
bool bitmap(SURFOBJ* so) {
    eng::Surface* s = eng::surfaceOf(so);
    return s && s->so.iType == STYPE_BITMAP;
}
bool clip(CLIPOBJ* c) {
    return !c || eng::isClip(c);
}
bool xlate(XLATEOBJ* x) {
    return !x || eng::isXlate(x);
}
bool brush(BRUSHOBJ* b) {
    return !b || eng::isBrush(b);
}
bool xform(XFORMOBJ* x) {
    return !x || eng::isXform(x);
}
bool path(PATHOBJ* p) {
    // Paths, fonts and strings are required: null is refused.
    return eng::path(p) != nullptr;
}

bool font(FONTOBJ* f) {
    return eng::isFont(f);
}
bool string(STROBJ* s) {
    return eng::isString(s);
}

// The driver's entry for a drawing call on the DC's surface when the surface
// was associated with its hook and DEVINFO claims `caps`; otherwise the call
// is logged as refused and null is answered with ERROR_NOT_SUPPORTED.
template <class T> T hooked(STANDIN_DDI_DC* dc, ULONG index, FLONG hook, FLONG caps) {
    STANDIN_DDI_DRIVER* d = dc->driver;
    eng::Surface* s = eng::surface(dc->pdev.hsurf);
    T fn = entry<T>(d, index);
    // Every bit of `caps` must be claimed; a `caps` of 0 always passes. A refusal is still logged,
    // with result 0 and the refused flag.
    if (fn && s && s->associated && (s->hooks & hook) &&
        (dc->pdev.devinfo.flGraphicsCaps & caps) == caps)
        return fn;
    SetLastError(ERROR_NOT_SUPPORTED);
    record(d, index, dc->pdev.dhpdev, 0, TRUE);
    return nullptr;
}

// What a path call needs the driver to claim.
bool pathCaps(PATHOBJ* po, LINEATTRS* line, bool fill, FLONG options, FLONG& caps) {
    // Béziers need `GCAPS_BEZIERS`, and geometric lines need `GCAPS_GEOMETRICWIDE`. Fill modes
    // matter only for fills, so a stroke ignores `options`.
    caps = (po->fl & PO_BEZIERS) ? GCAPS_BEZIERS : 0;
    if (line && (line->fl & LA_GEOMETRIC)) caps |= GCAPS_GEOMETRICWIDE;
    if (!fill) return true;
    // Only one exact mode is accepted; combined or unknown flags are refused.
    if (options == FP_ALTERNATEMODE) {
        caps |= GCAPS_ALTERNATEFILL;
    } else if (options == FP_WINDINGMODE) {
        caps |= GCAPS_WINDINGFILL;
    } else {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

SURFOBJ* device(STANDIN_DDI_DC* dc) {
    return surfobj(dc->pdev.hsurf);
}

// One 8-bit channel placed into a palette's bit field.
ULONG place(ULONG channel, FLONG mask) {
    // An empty mask yields 0 before it reaches `ctz`. The channel is scaled to the field's width;
    // for example, mask 0xF800 gives 0xFF>>3 = 0x1F, shifted to 0xF800, and mask 0x3FF gives
    // 0xFF<<2 = 0x3FC.
    if (!mask) return 0;
    int low = __builtin_ctz(mask), width = __builtin_popcount(mask);
    ULONG v = width >= 8 ? channel << (width - 8) : channel >> (8 - width);
    return (v << low) & mask;
}

ULONG deviceColor(const DEVINFO& di, COLORREF c) {
    eng::Palette pal;
    // An unknown or indexed palette yields 0xFFFFFFFF, the not-solid value, so a solid brush on
    // such a device carries no colour.
    if (!eng::palette(di.hpalDefault, pal) || pal.mode == PAL_INDEXED) return 0xFFFFFFFF;
    // `COLORREF` holds red in its low byte, then green, then blue.
    return place(c & 0xFF, pal.red) | place(c >> 8 & 0xFF, pal.green) |
           place(c >> 16 & 0xFF, pal.blue);
}

// A brush realised through the DC's driver with its surface as the target.
BRUSHOBJ* patternBrush(STANDIN_DDI_DC* dc, SURFOBJ* pattern, XLATEOBJ* xl, ULONG index,
                       std::function<void()> release) {
    // The brush can outlive the DC, so the DC, pattern and xlate are checked again each time the
    // brush is realised. A driver without `DrvRealizeBrush` is logged as refused.
    auto realize = [dc, pattern, xl, index](BRUSHOBJ* bo) -> BOOL {
        if (!liveDc(dc)) return FALSE;
        if (!liveObjects({bitmap(pattern), xlate(xl)})) return FALSE;
        STANDIN_DDI_DRIVER* d = dc->driver;
        auto fn = entry<PFN_DrvRealizeBrush>(d, INDEX_DrvRealizeBrush);
        if (!fn) {
            SetLastError(ERROR_NOT_SUPPORTED);
            record(d, INDEX_DrvRealizeBrush, dc->pdev.dhpdev, 0, TRUE);
            return FALSE;
        }
        SURFOBJ* target = device(dc);
        return call<BOOL>(d, INDEX_DrvRealizeBrush, dc->pdev.dhpdev,
                          [&] { return fn(bo, target, pattern, nullptr, xl, index); });
    };
    // The pattern and xlate are attached so `eng::brushPattern` can return them.
    return eng::createBrush(0xFFFFFFFF, realize, std::move(release), pattern, xl);
}

} // namespace

QOVA_API ULONG Standin_DdiHostDeviceColor(STANDIN_DDI_DC* dc, COLORREF color) {
    if (!liveDc(dc)) return 0xFFFFFFFF;
    return deviceColor(dc->pdev.devinfo, color);
}

QOVA_API BRUSHOBJ* Standin_DdiHostCreateSolidBrush(STANDIN_DDI_DC* dc, COLORREF color) {
    if (!liveDc(dc)) return nullptr;
    // A solid brush has no realiser, so `BRUSHOBJ_pvGetRbrush` answers `ERROR_NOT_SUPPORTED` for
    // it.
    return eng::createBrush(deviceColor(dc->pdev.devinfo, color), nullptr, nullptr);
}

QOVA_API BRUSHOBJ* Standin_DdiHostCreateHatchBrush(STANDIN_DDI_DC* dc, ULONG hatch,
                                                   COLORREF hatchColor, COLORREF background) {
    if (!liveDc(dc)) return nullptr;
    if (hatch >= HS_DDI_MAX) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // An 8×8 top-down 1 bpp bitmap whose bits the engine allocates.
    HSURF h =
        reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{8, 8}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr));
    if (!h) return nullptr;
    SURFOBJ* so = &eng::surface(h)->so;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            eng::putPixel(*so, x, y, standin_hatch::row(hatch, y) >> (7 - x) & 1);
    // Pixel value 0 maps to the background colour and value 1 to the hatch colour.
    const ULONG table[2] = {deviceColor(dc->pdev.devinfo, background),
                            deviceColor(dc->pdev.devinfo, hatchColor)};
    XLATEOBJ* xl = Standin_XlateCreateTable(table, 2);
    if (!xl) {
        // If the xlate cannot be made, the bitmap is deleted so nothing is left behind.
        EngDeleteSurface(h);
        return nullptr;
    }
    // The release callback owns the bitmap and the xlate and runs at `Standin_BrushDelete`. The
    // hatch style is passed as the pattern index.
    return patternBrush(dc, so, xl, hatch, [h, xl] {
        EngDeleteSurface(h);
        Standin_XlateDelete(xl);
    });
}

QOVA_API BRUSHOBJ* Standin_DdiHostCreatePatternBrush(STANDIN_DDI_DC* dc, SURFOBJ* pattern,
                                                     XLATEOBJ* xl, ULONG index) {
    if (!liveDc(dc)) return nullptr;
    // Indices below `HS_DDI_MAX` are reserved for hatch brushes. The caller keeps ownership of the
    // pattern and xlate, since no release is given.
    if (index < HS_DDI_MAX || !liveObjects({bitmap(pattern), xlate(xl)})) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return patternBrush(dc, pattern, xl, index, nullptr);
}

QOVA_API BOOL Standin_DdiHostBitBlt(STANDIN_DDI_DC* dc, SURFOBJ* source, SURFOBJ* mask,
                                    CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* dstRect, POINTL* srcPoint,
                                    POINTL* maskPoint, BRUSHOBJ* pbo, POINTL* brushOrigin,
                                    ROP4 rop4) {
    if (!liveDc(dc) ||
        !liveObjects({anySurface(source), anySurface(mask), clip(pco), xlate(pxlo), brush(pbo)}))
        return FALSE;
    // A caps value of 0 means only the hook is required.
    auto fn = hooked<PFN_DrvBitBlt>(dc, INDEX_DrvBitBlt, HOOK_BITBLT, 0);
    if (!fn) return FALSE;
    SURFOBJ* target = device(dc);
    return call<BOOL>(dc->driver, INDEX_DrvBitBlt, dc->pdev.dhpdev, [&] {
        return fn(target, source, mask, pco, pxlo, dstRect, srcPoint, maskPoint, pbo, brushOrigin,
                  rop4);
    });
}

QOVA_API BOOL Standin_DdiHostStretchBlt(STANDIN_DDI_DC* dc, SURFOBJ* source, SURFOBJ* mask,
                                        CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* ca,
                                        POINTL* halftoneOrigin, RECTL* dstRect, RECTL* srcRect,
                                        POINTL* maskPoint, ULONG mode) {
    if (!liveDc(dc) || !liveObjects({anySurface(source), anySurface(mask), clip(pco), xlate(pxlo)}))
        return FALSE;
    auto fn = hooked<PFN_DrvStretchBlt>(dc, INDEX_DrvStretchBlt, HOOK_STRETCHBLT, 0);
    if (!fn) return FALSE;
    SURFOBJ* target = device(dc);
    return call<BOOL>(dc->driver, INDEX_DrvStretchBlt, dc->pdev.dhpdev, [&] {
        return fn(target, source, mask, pco, pxlo, ca, halftoneOrigin, dstRect, srcRect, maskPoint,
                  mode);
    });
}

QOVA_API BOOL Standin_DdiHostCopyBits(STANDIN_DDI_DC* dc, SURFOBJ* source, CLIPOBJ* pco,
                                      XLATEOBJ* pxlo, RECTL* dstRect, POINTL* srcPoint) {
    if (!liveDc(dc) || !liveObjects({bitmap(source), clip(pco), xlate(pxlo)})) return FALSE;
    auto fn = hooked<PFN_DrvCopyBits>(dc, INDEX_DrvCopyBits, HOOK_COPYBITS, 0);
    if (!fn) return FALSE;
    SURFOBJ* target = device(dc);
    return call<BOOL>(dc->driver, INDEX_DrvCopyBits, dc->pdev.dhpdev,
                      [&] { return fn(target, source, pco, pxlo, dstRect, srcPoint); });
}

// The reverse of `CopyBits`: the device surface is the source and the caller's bitmap the target,
// through the same entry and hook.
QOVA_API BOOL Standin_DdiHostReadBits(STANDIN_DDI_DC* dc, SURFOBJ* target, CLIPOBJ* pco,
                                      XLATEOBJ* pxlo, RECTL* dstRect, POINTL* srcPoint) {
    if (!liveDc(dc) || !liveObjects({bitmap(target), clip(pco), xlate(pxlo)})) return FALSE;
    auto fn = hooked<PFN_DrvCopyBits>(dc, INDEX_DrvCopyBits, HOOK_COPYBITS, 0);
    if (!fn) return FALSE;
    SURFOBJ* source = device(dc);
    return call<BOOL>(dc->driver, INDEX_DrvCopyBits, dc->pdev.dhpdev,
                      [&] { return fn(target, source, pco, pxlo, dstRect, srcPoint); });
}

QOVA_API BOOL Standin_DdiHostStrokePath(STANDIN_DDI_DC* dc, PATHOBJ* po, CLIPOBJ* pco,
                                        XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* brushOrigin,
                                        LINEATTRS* line, MIX mix) {
    FLONG caps;
    if (!liveDc(dc) || !liveObjects({path(po), clip(pco), xform(pxo), brush(pbo)}) ||
        !pathCaps(po, line, false, 0, caps))
        return FALSE;
    auto fn = hooked<PFN_DrvStrokePath>(dc, INDEX_DrvStrokePath, HOOK_STROKEPATH, caps);
    if (!fn) return FALSE;
    SURFOBJ* target = device(dc);
    return call<BOOL>(dc->driver, INDEX_DrvStrokePath, dc->pdev.dhpdev,
                      [&] { return fn(target, po, pco, pxo, pbo, brushOrigin, line, mix); });
}

QOVA_API BOOL Standin_DdiHostFillPath(STANDIN_DDI_DC* dc, PATHOBJ* po, CLIPOBJ* pco, BRUSHOBJ* pbo,
                                      POINTL* brushOrigin, MIX mix, FLONG options) {
    FLONG caps;
    if (!liveDc(dc) || !liveObjects({path(po), clip(pco), brush(pbo)}) ||
        !pathCaps(po, nullptr, true, options, caps))
        return FALSE;
    auto fn = hooked<PFN_DrvFillPath>(dc, INDEX_DrvFillPath, HOOK_FILLPATH, caps);
    if (!fn) return FALSE;
    SURFOBJ* target = device(dc);
    return call<BOOL>(dc->driver, INDEX_DrvFillPath, dc->pdev.dhpdev,
                      [&] { return fn(target, po, pco, pbo, brushOrigin, mix, options); });
}

QOVA_API BOOL Standin_DdiHostStrokeAndFillPath(STANDIN_DDI_DC* dc, PATHOBJ* po, CLIPOBJ* pco,
                                               XFORMOBJ* pxo, BRUSHOBJ* stroke, LINEATTRS* line,
                                               BRUSHOBJ* fill, POINTL* brushOrigin, MIX mix,
                                               FLONG options) {
    FLONG caps;
    if (!liveDc(dc) ||
        !liveObjects({path(po), clip(pco), xform(pxo), brush(stroke), brush(fill)}) ||
        !pathCaps(po, line, true, options, caps))
        return FALSE;
    auto fn = hooked<PFN_DrvStrokeAndFillPath>(dc, INDEX_DrvStrokeAndFillPath,
                                               HOOK_STROKEANDFILLPATH, caps);
    if (!fn) return FALSE;
    SURFOBJ* target = device(dc);
    return call<BOOL>(dc->driver, INDEX_DrvStrokeAndFillPath, dc->pdev.dhpdev, [&] {
        return fn(target, po, pco, pxo, stroke, line, fill, brushOrigin, mix, options);
    });
}

QOVA_API BOOL Standin_DdiHostTextOut(STANDIN_DDI_DC* dc, STROBJ* str, FONTOBJ* fo, CLIPOBJ* pco,
                                     RECTL* extra, RECTL* opaque, BRUSHOBJ* fore,
                                     BRUSHOBJ* opaqueBrush, POINTL* brushOrigin, MIX mix) {
    if (!liveDc(dc) ||
        !liveObjects({string(str), font(fo), clip(pco), brush(fore), brush(opaqueBrush)}))
        return FALSE;
    STANDIN_DDI_DRIVER* d = dc->driver;
    Pdev& p = dc->pdev;
    // Realising the font for the device asks the driver how it wants glyphs,
    // whether or not it draws text itself.
    if (p.realisedFonts.insert(fo->iUniq).second) {
        if (auto mode = entry<PFN_DrvGetGlyphMode>(d, INDEX_DrvGetGlyphMode)) {
            DWORD saved = GetLastError();
            SetLastError(0);
            ULONG m = mode(p.dhpdev, fo);
            record(d, INDEX_DrvGetGlyphMode, p.dhpdev, (INT_PTR)m);
            // Restores the caller's error, so asking for the glyph mode never changes it; the
            // answer goes only to the log.
            SetLastError(saved);
        }
    }
    auto fn = hooked<PFN_DrvTextOut>(dc, INDEX_DrvTextOut, HOOK_TEXTOUT, 0);
    if (!fn) return FALSE;
    SURFOBJ* target = device(dc);
    // Every call hands the string over from its first glyph.
    STROBJ_vEnumStart(str);
    return call<BOOL>(d, INDEX_DrvTextOut, p.dhpdev, [&] {
        return fn(target, str, fo, pco, extra, opaque, fore, opaqueBrush, brushOrigin, mix);
    });
}
