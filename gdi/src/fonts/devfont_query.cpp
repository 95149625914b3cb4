// The engine's font queries for the driver's registered device fonts:
// metrics, kerning pairs, glyph sets, glyph metrics and advance widths, all
// from the font's NTFM and scaled through the font's transform.
#include "gdi/devfont.h"
#include "gdi/xfm.h"
#include "gdi/xlpdev.h"

#include "common/ddmid.h"

#include "win/win32k.h"

#include <climits>
#include <limits>
#include <cmath>
#include <cstdlib>

namespace {

// The width scale comes from transforming (4096, 0) font units into 28.4 device units and taking
// the length L. Example: L = 1600 (100 px) and width 500 give (500 * 1600) >> 12 = 195, which px
// rounds to 192, that is 12 px.
constexpr LONG FONT_TO_28_4 = 4096; // the widths' unit length: 1000 units scale by L / 4096
// The size the engine is told to supply when QFD_MAXEXTENTS arrives without a buffer.
constexpr LONG MAXEXTENTS_SIZE = (LONG)sizeof(FD_DEVICEMETRICS);

// A face number of a registered font; any other sets the last error.
bool validFace(const XLPDEV* pdev, ULONG iFace) {
    // Face numbers are 1-based, up to regDevFontCount.
    if (iFace >= 1 && iFace <= pdev->regDevFontCount) return true;
    EngSetLastError(ERROR_INVALID_PARAMETER);
    return false;
}

// The NTFM of a valid face; null without a table, which sets no error.
NTFM* ntfmOf(const XLPDEV* pdev, ULONG iFace) {
    // Call only after validFace, because iFace - 1 indexes the table.
    return pdev->ntfmTable ? pdev->ntfmTable[iFace - 1] : nullptr;
}

const IFIMETRICS* ifiOf(const NTFM* ntfm) {
    return (const IFIMETRICS*)((const BYTE*)ntfm + ntfm->loIFIMetrics);
}

// 28.4 to a whole pixel.
LONG px(LONGLONG v) {
    // Rounds to the nearest multiple of 16. Example: 23 becomes 16, 24 becomes 32, -8 becomes 0
    // and -9 becomes -16.
    return (LONG)((v + 8) & ~(LONGLONG)15);
}

bool apply(XFORMOBJ* xo, ULONG mode, LONG x, LONG y, POINTL* out) {
    POINTL in{x, y};
    return XFORMOBJ_bApplyXform(xo, mode, 1, &in, out) != FALSE;
}

LONG hipot(const POINTL& p) {
    return iHipot(p.x, p.y);
}

// The advance of a code in font units: the XFM's own width, else the
// average width.
LONGLONG widthOf(NTFM* ntfm, HGLYPH hg) {
    // bVrmReady is set by vXfmValues; a width of -1 means the XFM knows no width for that code.
    if (ntfm->bVrmReady) {
        int w = xfm_getCharWidth(&ntfm->vrm, (WORD)(hg & 0xFFFF));
        if (w != -1) return w;
    }
    return ifiOf(ntfm)->fwdAveCharWidth;
}

// Scales a width by a length given for 4096 font units, in 64 bits so that
// a stored width with bit 15 set does not overflow.
LONGLONG scaled(LONGLONG w, LONGLONG length) {
    // The shift divides by 4096 and rounds toward minus infinity for negative products.
    return (w * length) >> 12;
}

// The transformed length of (0, y), given y's sign and rounded to a whole pixel. A failed
// transform only clears *ok, and the caller checks it.
LONG signedLength(XFORMOBJ* xo, LONG y, bool* ok) {
    POINTL p;
    if (!apply(xo, XF_LTOFX, 0, y, &p)) *ok = false;
    LONG len = hipot(p);
    return px(y < 0 ? -(LONGLONG)len : len);
}

// One component of a unit vector. A zero length gives 0 instead of dividing.
FLOATL unitPart(LONG v, LONG length) {
    if (length == 0) return 0;
    FLOATOBJ f;
    FLOATOBJ_SetLong(&f, v);
    FLOATOBJ_DivLong(&f, length);
    return FLOATOBJ_GetFloat(&f);
}

// Fills the ink extent and advance from the NTFM alone; no bitmap is made, so the size returned is
// 0. It returns -1 when any transform fails. The advance vector is (4096, 0) transformed and
// scaled by the glyph width in the same way as its length.
LONG glyphMetrics(NTFM* ntfm, XFORMOBJ* xo, HGLYPH hg, GLYPHDATA* gd) {
    const IFIMETRICS* ifi = ifiOf(ntfm);
    const LONGLONG w = widthOf(ntfm, hg);
    bool ok = true;
    // The ink extent comes from the font box, which vPscriptFill_IFIMETRICS set to the typographic
    // ascender and descender.
    const LONG inkBottom = signedLength(xo, ifi->rclFontBox.bottom, &ok);
    const LONG inkTop = signedLength(xo, ifi->rclFontBox.top, &ok);
    POINTL a;
    if (!apply(xo, XF_LTOFX, FONT_TO_28_4, 0, &a) || !ok) return -1;
    const LONG L = hipot(a);
    gd->hg = hg;
    gd->fxInkBottom = inkBottom;
    gd->fxInkTop = inkTop;
    // With fxA at 0, the whole advance is the ink-box width.
    gd->fxD = gd->fxAB = px(scaled(w, L));
    gd->fxA = 0;
    gd->ptqD.x.HighPart = px(scaled(w, a.x));
    gd->ptqD.x.LowPart = 0;
    gd->ptqD.y.HighPart = px(scaled(w, a.y));
    gd->ptqD.y.LowPart = 0;
    return 0;
}

LONG maxExtents(const XLPDEV* pdev, const NTFM* ntfm, XFORMOBJ* xo, FD_DEVICEMETRICS* dm) {
    const IFIMETRICS* ifi = ifiOf(ntfm);
    const LONG upem = ifi->fwdUnitsPerEm, top = ifi->rclFontBox.top,
               bottom = ifi->rclFontBox.bottom;
    const BYTE pf = ifi->jWinPitchAndFamily;
    const FLONG fl = ifi->flInfo;
    // Fixed pitch here means bit 0 of the pitch byte or the DBCS fixed-pitch flag.
    const bool fixedPitch = (pf & 1) || (fl & FM_INFO_DBCS_FIXED_PITCH);
    const LONG yres = DDMS_GetShort(pdev, DDMID_Y_RESOLUTION);
    // upem is a divisor below and also the length transformed for the base and side vectors.
    if (upem <= 0) return -1;

    POINTL b, s, maxInc, ul, so, ulSize, ascender, descender;
    LONG d = std::labs(bottom);
    // Only for bit 0 without DBCS fixed pitch: d becomes |bottom| + upem - top + bottom, at least
    // 0. Example: upem 1000, top 900, bottom -250 give 250 + 1000 - 900 - 250 = 100.
    if ((pf & 1) && !(fl & FM_INFO_DBCS_FIXED_PITCH)) {
        d = d + upem - top + bottom;
        if (d < 0) d = 0;
    }
    // All eight transforms must succeed. Values kept in 28.4 use XF_LTOFX; those reported in
    // device units use XF_LTOL.
    if (!apply(xo, XF_LTOFX, upem, 0, &b) || !apply(xo, XF_LTOFX, 0, -upem, &s) ||
        !apply(xo, XF_LTOL, ifi->fwdMaxCharInc, 0, &maxInc) ||
        !apply(xo, XF_LTOFX, 0, top, &ascender) || !apply(xo, XF_LTOFX, 0, d, &descender) ||
        !apply(xo, XF_LTOL, 0, -ifi->fwdUnderscorePosition, &ul) ||
        !apply(xo, XF_LTOL, 0, -ifi->fwdStrikeoutPosition, &so) ||
        !apply(xo, XF_LTOL, 0, ifi->fwdUnderscoreSize, &ulSize))
        return -1;

    dm->flRealizedType = 0;
    const LONG lb = hipot(b), ls = hipot(s);
    // Unit vectors along the transformed baseline (upem, 0) and the transformed upward side (0,
    // -upem).
    dm->pteBase.x = unitPart(b.x, lb);
    dm->pteBase.y = unitPart(b.y, lb);
    dm->pteSide.x = unitPart(s.x, ls);
    dm->pteSide.y = unitPart(s.y, ls);

    // em is the side length in whole pixels and pt is its size in points. Example: yres 600 and em
    // 100 px give pt = 12.
    const LONG em = std::labs(ls >> 4);
    const LONG pt = EngMulDiv(em, 72, yres);
    LONG extra;
    // Extra leading in points is chosen from bits of the pitch-and-family byte. Otherwise it is pt
    // * 196 / upem. Example: pt 14 and upem 1000 give 2.
    if (pf & 0x10)
        extra = 2;
    else if (pf & 0x20)
        extra = pt <= 12 ? 2 : pt == 13 ? 3 : 4;
    else
        extra = pt * 196 / upem;
    // Internal leading in pixels. Example: top 900, bottom -250, upem 1000 and em 100 give 150 *
    // 100 / 1000 = 15.
    LONG il = (LONG)((LONGLONG)(top - bottom - upem) * em / upem);
    if (il < 0) il = 0;
    // Pixels of extra leading beyond the internal leading, in 28.4. Example: extra 2 at yres 600
    // is 16 px, minus il 15, times 16, gives 16.
    LONG ext = (extra * yres / 72 - il) * 16;
    dm->lNonLinearExtLeading = ext < 0 || fixedPitch ? 0 : ext;
    dm->lNonLinearIntLeading = fixedPitch ? 0 : il;

    dm->cxMax = (ULONG)hipot(maxInc);
    // A nonzero average advance is reported only for constant-width faces.
    dm->lD = (fl & FM_INFO_CONSTANT_WIDTH) ? (LONG)dm->cxMax : 0;
    dm->fxMaxAscender = px(hipot(ascender));
    dm->fxMaxDescender = px(hipot(descender));
    dm->ptlUnderline1 = ul;
    dm->ptlStrikeOut = so;
    dm->ptlULThickness = ulSize;
    dm->ptlSOThickness = ulSize;
    return MAXEXTENTS_SIZE;
}

} // namespace

// Rounds the hypotenuse up to a whole number: (3, 4) gives 5 and (1, 1) gives 2. With one leg 0,
// the result is the other leg's absolute value.
LONG iHipot(LONG x, LONG y) {
    const ULONGLONG ax = (ULONGLONG)std::llabs((LONGLONG)x),
                    ay = (ULONGLONG)std::llabs((LONGLONG)y);
    ULONGLONG r = ax + ay;
    if (ax != 0 && ay != 0) {
        // Both legs are at most 2^31, so the square fits 64 bits; the root's
        // estimate is corrected to the smallest r with r² >= x² + y².
        const ULONGLONG n = ax * ax + ay * ay;
        r = (ULONGLONG)std::sqrt((long double)n);
        while (r * r < n)
            ++r;
        while (r > 0 && (r - 1) * (r - 1) >= n)
            --r;
    }
    // LONG is 32 bits wide (the host's long may be wider): a longer
    // hypotenuse saturates instead of wrapping to a negative length.
    constexpr LONG kMax = std::numeric_limits<LONG>::max();
    return r > (ULONGLONG)kMax ? kMax : (LONG)r;
}

// Returns the IFIMETRICS inside the face's NTFM and sets no file id. An invalid face or a missing
// NTFM gives null.
extern "C" IFIMETRICS* DrvQueryFont(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid) {
    (void)iFile;
    if (pid) *pid = 0;
    if (!bValidatePDEV(dhpdev)) {
        EngSetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* pdev = (const XLPDEV*)dhpdev;
    if (!validFace(pdev, iFace)) return nullptr;
    const NTFM* ntfm = ntfmOf(pdev, iFace);
    return ntfm ? const_cast<IFIMETRICS*>(ifiOf(ntfm)) : nullptr;
}

// Kerning pairs are returned as a pointer into the NTFM. vFillKernPairs ended that array with a
// zeroed pair.
extern "C" PVOID DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode,
                                  ULONG_PTR* pid) {
    (void)iFile;
    if (pid) *pid = 0;
    if (!bValidatePDEV(dhpdev)) {
        EngSetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* pdev = (XLPDEV*)dhpdev;
    if (!validFace(pdev, iFace)) return nullptr;
    NTFM* ntfm = ntfmOf(pdev, iFace);
    switch (iMode) {
    case QFT_KERNPAIRS:
        if (!ntfm || !ntfm->cKernPairs || !ntfm->loKernPairs) return nullptr;
        return (BYTE*)ntfm + ntfm->loKernPairs;
    case QFT_GLYPHSET: {
        // The row's glyph set may be built during this call, so other devices are kept out while
        // it happens.
        if (hGlyphSetSemaphore) EngAcquireSemaphore(hGlyphSetSemaphore);
        FD_GLYPHSET* gs = GetVRMGlyphSet(pdev, iFace);
        if (hGlyphSetSemaphore) EngReleaseSemaphore(hGlyphSetSemaphore);
        return gs;
    }
    default:
        EngSetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

// A null font returns 0 instead of FD_ERROR. A null GLYPHDATA also returns 0, and QFD_MAXEXTENTS
// without a buffer returns the size it needs.
extern "C" LONG DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* font, ULONG iMode, HGLYPH hg,
                                 GLYPHDATA* gd, PVOID pv, ULONG cjSize) {
    (void)cjSize;
    if (!font) {
        EngSetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!bValidatePDEV(dhpdev)) {
        EngSetLastError(ERROR_INVALID_PARAMETER);
        return (LONG)FD_ERROR;
    }
    auto* pdev = (XLPDEV*)dhpdev;
    if (!validFace(pdev, font->iFace)) return (LONG)FD_ERROR;
    NTFM* ntfm = ntfmOf(pdev, font->iFace);
    XFORMOBJ* xo = ntfm ? FONTOBJ_pxoGetXform(font) : nullptr;
    if (!xo) return (LONG)FD_ERROR;
    switch (iMode) {
    case QFD_GLYPHANDBITMAP:
        return gd ? glyphMetrics(ntfm, xo, hg, gd) : 0;
    case QFD_MAXEXTENTS:
        return pv ? maxExtents(pdev, ntfm, xo, (FD_DEVICEMETRICS*)pv) : MAXEXTENTS_SIZE;
    default:
        return (LONG)FD_ERROR;
    }
}

extern "C" BOOL DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* font, ULONG iMode, HGLYPH* glyphs,
                                      PVOID widths, ULONG cGlyphs) {
    // Both width modes are answered the same way.
    if (!font || !glyphs || !widths || !bValidatePDEV(dhpdev) ||
        (iMode != QAW_GETWIDTHS && iMode != QAW_GETEASYWIDTHS)) {
        EngSetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // An empty request succeeds before the face is even checked.
    if (cGlyphs == 0) return TRUE;
    auto* pdev = (XLPDEV*)dhpdev;
    if (!validFace(pdev, font->iFace)) return FALSE;
    NTFM* ntfm = ntfmOf(pdev, font->iFace);
    XFORMOBJ* xo = ntfm ? FONTOBJ_pxoGetXform(font) : nullptr;
    POINTL a;
    if (!xo || !apply(xo, XF_LTOFX, FONT_TO_28_4, 0, &a)) return FALSE;
    const LONG L = hipot(a);
    auto* out = (USHORT*)widths;
    for (ULONG i = 0; i < cGlyphs; ++i)
        out[i] = (USHORT)px(scaled(widthOf(ntfm, glyphs[i]), L));
    return TRUE;
}
