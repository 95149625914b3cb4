// The engine's blits by raster operation: black and white rectangles, brush
// rectangles, nothing, source images and mask images, and the calls handed
// back to the engine because PCL XL cannot express them.
#include "gdi/blit.h"
#include "gdi/escape.h"
#include "gdi/brush.h"
#include "gdi/ddi.h"
#include "gdi/dither.h"
#include "gdi/imagelink.h"
#include "gdi/job.h"
#include "gdi/xl_attr.h"
#include "gdi/xl_path.h"
#include "gdi/xl_rop.h"

#include "common/ddmid.h"

#include "win/win32k.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace {

// Implements the engine's bit-block calls for a printing device. Each entry point checks its
// arguments and device record through blitEntry, ends any image an escape left open, and fills an
// ImageInfo whose rotation and halftone flags are set by decideTurn. DrvBitBlt sorts calls by ROP
// into black or white fills, brush-filled rectangles, no drawing, or a source copy; DrvStretchBlt
// and DrvCopyBits always copy their source with ROP 0xCC. DoSourceCopy clips the source to its
// bitmap and writes the brush and ROP state. It then draws a mask image when IsRop184 finds a
// black and white source, or an ordinary image after the automatic colour check. Most calls whose
// two ROP bytes differ, and stretches with a mask, flush the merge image and are handed back to
// the engine.
constexpr ULONG kErrInvalidParameter = 87;

// Encoder calls report success as 0.
bool ok(int rc) {
    return rc == 0;
}

// Saturates a 64-bit result to the LONG range, so edge arithmetic that would overflow 32 bits ends
// at INT32_MIN or INT32_MAX.
LONG clampLong(int64_t v) {
    return (LONG)std::clamp<int64_t>(v, INT32_MIN, INT32_MAX);
}

// Swaps coordinates so that left ≤ right and top ≤ bottom: {100, 50, 10, 20} becomes {10, 20, 100,
// 50}.
RECTL normalised(const RECTL& r) {
    return RECTL{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                 std::max(r.top, r.bottom)};
}

LONG widthOf(const RECTL& r) {
    // The difference is taken in 64 bits: right INT32_MAX with left −1 yields INT32_MAX rather
    // than overflowing.
    return clampLong((int64_t)r.right - r.left);
}

LONG heightOf(const RECTL& r) {
    return clampLong((int64_t)r.bottom - r.top);
}

// The record behind a blit's target, or null when the call must fail:
// missing arguments (error 87), a record not ours, or output that failed.
PXLPDEV blitEntry(SURFOBJ* dst, bool argsMissing) {
    if (!dst || argsMissing) {
        EngSetLastError(kErrInvalidParameter);
        return nullptr;
    }
    auto* pdev = (PXLPDEV)dst->dhpdev;
    // The error code is set only for missing arguments; an invalid record or failed output returns
    // null without setting it.
    if (!bValidatePDEV(pdev) || xl_OutputFailed(&pdev->xl)) return nullptr;
    return pdev;
}

bool isBitmap(const SURFOBJ* so) {
    return so && so->iType == STYPE_BITMAP;
}

// A source of more than 8 bpp goes out as 24-bit colour and may be turned.
bool directSource(const SURFOBJ* so) {
    // A format ConvertBpp does not know gives 0 bpp, so it is not treated as direct.
    return isBitmap(so) && ConvertBpp(so->iBitmapFormat) > 8;
}

// Halftoned images are neither turned nor reduced; every other direct
// source may be turned with the page.
void decideTurn(PXLPDEV pdev, SURFOBJ* source, ImageInfo* info, BOOL stretch) {
    // A halftoned blit sets only the halftone flag, so rotate stays as the caller left it, which
    // is zero in every caller here. Direct sources use the paper lists of CheckPageRotate2 when
    // EXTRA_BITMAP_ROTATION_A4_MC is set, else those of CheckPageRotate; indexed sources are never
    // turned.
    if (IsHalftoneBlit(pdev, source, info, stretch)) {
        info->halftone = 1;
        return;
    }
    if (directSource(source))
        info->rotate = DDMS_GetBool(pdev, EXTRA_BITMAP_ROTATION_A4_MC) ? CheckPageRotate2(pdev)
                                                                       : CheckPageRotate(pdev);
}

// Bands of photographs are linked for the spool side's photo correction
// only when it runs on colour output.
void linkBand(PXLPDEV pdev, SURFOBJ* source, const RECTL* dst, BYTE rop3, ULONG caller) {
    if (DDMS_GetWord(pdev, DDMID_PHOTO_CORRECTION) != 0 &&
        DDMS_GetWord(pdev, DDMID_GRAY_NO_MATCHING) != 1 &&
        DDMS_GetWord(pdev, DDMID_RENDER_MODE) != 1)
        CheckLinkImage(pdev, source, dst, rop3, caller);
}

// The thirteen ROPs of pattern and destination alone.
bool brushOnly(BYTE rop3) {
    // These are the Rop2ToRop3 codes other than 0x00, 0xFF and 0xAA, which DrvBitBlt handles
    // itself: 0x00 and 0xFF before this test, 0xAA after it.
    switch (rop3) {
    case 0x05:
    case 0x0A:
    case 0x0F:
    case 0x50:
    case 0x55:
    case 0x5A:
    case 0x5F:
    case 0xA0:
    case 0xA5:
    case 0xAF:
    case 0xF0:
    case 0xF5:
    case 0xFA:
        return true;
    default:
        return false;
    }
}

BOOL blackOrWhite(PXLPDEV pdev, bool white, const ImageInfo& info, const SIZEL& size,
                  CLIPOBJ* clip) {
    PXLENC xl = &pdev->xl;
    // The merge image goes out first, then a grey brush of 0 or 255 copied with ROP 0xF0 and
    // opaque modes. The rectangle is therefore solid black or white whatever brush or state was
    // current.
    if (!SendMergeImage(pdev) || !ok(xl_setcolorspace_simple(xl, 0, XL_COLORSPACE_GRAY)) ||
        !ok(xl_setbrushsource_gray(xl, white ? 255 : 0)) ||
        !XlSetFillMode(pdev, FP_ALTERNATEMODE) || !XlSetNullSource(pdev, false) ||
        !ok(xl_setrop(xl, 0xF0)) || !ok(xl_setpainttxmode(xl, 0)) || !ok(xl_setsourcetxmode(xl, 0)))
        return FALSE;
    return OutputClipRect(pdev, &info.dstRect, size.cx, size.cy, clip);
}

BOOL brushRect(PXLPDEV pdev, BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop4, const ImageInfo& info,
               const SIZEL& size, CLIPOBJ* clip) {
    // A missing brush origin becomes 0,0. SetObjectColor writes the ROP, transfer modes and brush
    // before the null source and fill mode are set.
    POINTL origin = brushOrigin ? *brushOrigin : POINTL{0, 0};
    if (!SendMergeImage(pdev) || !SetObjectColor(pdev, XL_OBJ_BRUSH, &origin, brush, rop4) ||
        !XlSetNullSource(pdev, false) || !XlSetFillMode(pdev, FP_ALTERNATEMODE))
        return FALSE;
    return OutputClipRect(pdev, &info.dstRect, size.cx, size.cy, clip);
}

// Whether every pixel of a device colour row is black or white.
bool blackAndWhite(const BYTE* row, LONG pixels) {
    // Exact test on 3-byte device colours: any pixel that is neither all 0 nor all 0xFF makes the
    // row fail.
    for (LONG i = 0; i < pixels; ++i, row += 3) {
        const bool black = row[0] == 0 && row[1] == 0 && row[2] == 0;
        const bool white = row[0] == 0xFF && row[1] == 0xFF && row[2] == 0xFF;
        if (!black && !white) return false;
    }
    return true;
}

bool blackOrWhiteEntry(XLATEOBJ* xlate, ULONG index) {
    // Only a translation table can prove an index black or white. A missing table, or an index
    // past its end, counts as neither. The top byte is masked off before comparing.
    if (!xlate || !(xlate->flXlate & XO_TABLE) || !xlate->pulXlate || index >= xlate->cEntries)
        return false;
    const ULONG c = xlate->pulXlate[index] & 0xFFFFFF;
    return c == 0 || c == 0xFFFFFF;
}

const BYTE* scanLine(const SURFOBJ* so, LONG y) {
    // lDelta may be negative for bottom-up bitmaps. The product is taken as ptrdiff_t, so it is
    // not limited to 32 bits.
    return static_cast<const BYTE*>(so->pvScan0) + (ptrdiff_t)y * so->lDelta;
}

} // namespace

// ---- Placement and tests ----------------------------------------------------------

void SetImageInfo(PXLPDEV pdev, const RECTL* src, const RECTL* dst, SIZEL* size, CLIPOBJ* clip,
                  ImageInfo* info) {
    (void)pdev, (void)clip;
    // Flips come from the raw dst, the rectangles are stored normalised, and size is the source
    // size. info->rotate must already be set, since it selects the layout. When the image is
    // turned, outRect is the destination rotated a quarter turn: d = {10, 20, 110, 70} gives
    // outRect {−70, 10, −20, 110}, outWidth 50 and outHeight 100, and the source sides swap too.
    info->flipX = dst->left > dst->right;
    info->flipY = dst->top > dst->bottom;
    info->reduction = 1;
    const RECTL s = normalised(*src), d = normalised(*dst);
    info->srcRect = s;
    info->dstRect = d;
    const SIZEL sz{widthOf(s), heightOf(s)};
    if (size) *size = sz;
    if (info->rotate) {
        info->outRect =
            RECTL{clampLong(-(int64_t)d.bottom), d.left, clampLong(-(int64_t)d.top), d.right};
        info->outWidth = heightOf(d);
        info->outHeight = widthOf(d);
        info->srcWidth = sz.cy;
        info->srcHeight = sz.cx;
    } else {
        info->outRect = d;
        info->outWidth = widthOf(d);
        info->outHeight = heightOf(d);
        info->srcWidth = sz.cx;
        info->srcHeight = sz.cy;
    }
}

namespace {

// Record ids of the output papers whose images are turned under portrait
// and under landscape; and the one set of EXTRA_BITMAP_ROTATION_A4_MC, all
// turned under landscape.
constexpr WORD kTurnPortrait[] = {1, 9, 11, 13};
constexpr WORD kTurnLandscape[] = {3, 5, 8, 12, 43, 260, 261, 272};
constexpr WORD kTurnLandscapeA4Mc[] = {1, 3, 5, 7, 8, 9, 11, 12, 13, 41, 43, 260, 261, 272};

template <size_t N> bool listed(const WORD (&ids)[N], WORD id) {
    // Linear search of a fixed id list.
    return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

// The rotation decision: `wanted` is the orientation (1 portrait, 2
// landscape) under which the output paper's images are turned, 0 for a paper
// that never turns them.
ULONG pageRotate(PXLPDEV pdev, WORD (*wanted)(WORD paperId)) {
    // Order matters. EXTRA_BITMAP_ROTATION_ALWAYS turns everything, even under layout 1 or with no
    // paper. Otherwise the rotation option must be on, layout must not be 1, and the paper must be
    // listed. Example: paper 3 under wantedByPaper wants 2, so orientation 2 with N-up 0 gives 1,
    // while the same with N-up 1 gives 0.
    if (DDMS_GetBool(pdev, EXTRA_BITMAP_ROTATION_ALWAYS)) return 1;
    if (!DDMS_GetBool(pdev, EXTRA_BITMAP_ROTATION)) return 0;
    if (DDMS_GetWord(pdev, DDMID_LAYOUT) == 1) return 0;
    const DddPaper* paper = pdev->outForm.paper;
    const WORD want = paper ? wanted(paper->head.id) : 0;
    if (!want) return 0;
    const bool r = DDMS_GetShort(pdev, DDMID_ORIENTATION) == (SHORT)want;
    // The N-up layouts whose cells turn the page turn the answer round.
    const WORD nup = DDMS_GetWord(pdev, DDMID_NUP);
    const bool turned =
        (nup >= 1 && nup <= 2) || (nup >= 7 && nup <= 10) || (nup >= 15 && nup <= 18);
    return (turned ? !r : r) ? 1 : 0;
}

WORD wantedByPaper(WORD id) {
    // The portrait list is searched first; the two lists share no id.
    return listed(kTurnPortrait, id) ? 1 : listed(kTurnLandscape, id) ? 2 : 0;
}

WORD wantedLandscape(WORD id) {
    return listed(kTurnLandscapeA4Mc, id) ? 2 : 0;
}

} // namespace

ULONG CheckPageRotate(PXLPDEV pdev) {
    return pageRotate(pdev, wantedByPaper);
}

ULONG CheckPageRotate2(PXLPDEV pdev) {
    return pageRotate(pdev, wantedLandscape);
}

BOOL IsHalftoneBlit(PXLPDEV pdev, SURFOBJ* source, const ImageInfo* info, BOOL stretch) {
    // Halftoning needs the black-and-white dither option, render mode 1, a direct source, a dither
    // conversion and a dither pattern; the pattern is probed with null outputs. A stretch
    // halftones only at 1:1, comparing the source and output sizes SetImageInfo stored; a
    // non-stretch call never reads info.
    if (!DDMS_GetBool(pdev, EXTRA_BW_DITHER) || DDMS_GetWord(pdev, DDMID_RENDER_MODE) != 1 ||
        !directSource(source) || !CheckDitherConvert(&pdev->devmode) ||
        !GetDitherPattern(pdev, nullptr, nullptr, nullptr))
        return FALSE;
    return !stretch || (info->srcWidth == info->outWidth && info->srcHeight == info->outHeight);
}

ULONG IsRop184(PXLPDEV pdev, SURFOBJ* source, LONG width, LONG height, POINTL* srcPoint,
               XLATEOBJ* xlate, BRUSHOBJ* brush, BYTE rop3) {
    (void)pdev;
    // Only ROPs 0xB8 and 0xE2 qualify, with a solid brush and a bitmap source that has bits. A
    // realised brush, marked by iSolidColor 0xFFFFFFFF, rules it out.
    if ((rop3 != 0xB8 && rop3 != 0xE2) || !brush || brush->iSolidColor == 0xFFFFFFFF ||
        !isBitmap(source) || !source->pvScan0)
        return 0;
    const ULONG bpp = ConvertBpp(source->iBitmapFormat);
    // A 1-bpp source needs only its two translation entries checked, with no pixel read and no
    // bounds check.
    if (bpp == 1) return blackOrWhiteEntry(xlate, 0) && blackOrWhiteEntry(xlate, 1) ? 1 : 0;
    // Only pixels inside the bitmap are read.
    const POINTL sp = srcPoint ? *srcPoint : POINTL{0, 0};
    if (!bpp || width <= 0 || height <= 0 || sp.x < 0 || sp.y < 0 ||
        (int64_t)sp.x + width > source->sizlBitmap.cx ||
        (int64_t)sp.y + height > source->sizlBitmap.cy)
        return 0;
    if (bpp <= 8) {
        for (LONG y = 0; y < height; ++y) {
            const BYTE* row = scanLine(source, sp.y + y);
            for (LONG x = 0; x < width; ++x) {
                const LONG i = sp.x + x;
                // At 4 bpp the high nibble holds the even pixel: pixel 5 is the low nibble of byte
                // 2. Other indexed depths read one byte per pixel.
                const ULONG index =
                    bpp == 4 ? (i & 1 ? row[i >> 1] & 0x0F : row[i >> 1] >> 4) : row[i];
                if (!blackOrWhiteEntry(xlate, index)) return 0;
            }
        }
        return 1;
    }
    // Direct sources other than 24 bpp need a translation. Each row is translated into width × 3
    // bytes of device colour and tested, and the scan stops at the first failing row. An
    // allocation failure answers 0.
    if (!xlate && bpp != 24) return 0;
    const ULONG plan = CheckXlateObj(xlate, bpp);
    auto* colours = static_cast<BYTE*>(EngAllocMem(0, (ULONG)width * 3, XL_POOL_TAG));
    if (!colours) return 0;
    ULONG answer = 1;
    for (LONG y = 0; y < height && answer; ++y) {
        // The row starts sp.x × bytes-per-pixel in: sp.x 10 at 24 bpp is 30 bytes.
        XlateColor(scanLine(source, sp.y + y) + (size_t)sp.x * (bpp / 8), colours, xlate, plan, bpp,
                   (ULONG)width);
        if (!blackAndWhite(colours, width)) answer = 0;
    }
    EngFreeMem(colours);
    return answer;
}

BOOL IsSelfClipImage(LONG width, LONG height, CLIPOBJ* clip, const RECTL* rect) {
    // Holds only when the given size equals the rectangle's size, so only an unscaled image can
    // take the self-clip path.
    return width == widthOf(*rect) && height == heightOf(*rect) && IsSelfClip(nullptr, clip, rect);
}

void SelfClipImage(CLIPOBJ* clip, RECTL* out, LONG left, LONG top, LONG right, LONG bottom) {
    // The intersection of the rectangle with the clip bounds. It may be empty; the caller checks
    // for that.
    const RECTL& c = clip->rclBounds;
    out->left = std::max(left, c.left);
    out->top = std::max(top, c.top);
    out->right = std::min(right, c.right);
    out->bottom = std::min(bottom, c.bottom);
}

BOOL OutputClipRect(PXLPDEV pdev, const RECTL* rect, LONG width, LONG height, CLIPOBJ* clip) {
    // In the self-clip case, the clip object is replaced by the intersection rectangle, passed
    // with a null clip, and that rectangle is drawn. Otherwise the full clip object is applied to
    // the normalised rectangle.
    RECTL r = normalised(*rect);
    if (IsSelfClipImage(width, height, clip, &r)) {
        RECTL c;
        SelfClipImage(clip, &c, r.left, r.top, r.right, r.bottom);
        // Wholly outside its clip: nothing to draw.
        if (c.left >= c.right || c.top >= c.bottom) return TRUE;
        if (!bDoClipObj(pdev, nullptr, &c)) return FALSE;
        r = c;
    } else if (!bDoClipObj(pdev, clip, &r)) {
        return FALSE;
    }
    return ok(xl_rectangle(&pdev->xl, r.left, r.top, r.right, r.bottom));
}

// ---- Source images ------------------------------------------------------------------

BOOL DoSourceCopy(PXLPDEV pdev, CLIPOBJ* clip, SURFOBJ* source, SURFOBJ* mask, LONG width,
                  LONG height, POINTL* srcPoint, POINTL* maskPoint, RECTL* dst, XLATEOBJ* xlate,
                  BRUSHOBJ* brush, POINTL* brushOrigin, BYTE rop3, ImageInfo* info) {
    // width and height are the source size and srcPoint is its top-left. Without a translation,
    // only 24-bit sources can be read. wField and hField alias the ImageInfo source sides, which
    // SetImageInfo swapped when rotate is set.
    POINTL sp = srcPoint ? *srcPoint : POINTL{0, 0};
    if (source) {
        if (!xlate && ConvertBpp(source->iBitmapFormat) != 24) return FALSE;
        // The source is clipped to its bitmap; the destination stays, so the
        // image is stretched over it.
        LONG& wField = info->rotate ? info->srcHeight : info->srcWidth;
        LONG& hField = info->rotate ? info->srcWidth : info->srcHeight;
        // Example: sp.x −5 with width 100 leaves width 95 starting at x 0. In an 80-pixel-wide
        // bitmap, sp.x 10 with width 100 is cut to width 70.
        if (sp.x < 0) {
            width = clampLong((int64_t)width + sp.x);
            wField = clampLong((int64_t)wField + sp.x);
            sp.x = 0;
        }
        if (sp.y < 0) {
            height = clampLong((int64_t)height + sp.y);
            hField = clampLong((int64_t)hField + sp.y);
            sp.y = 0;
        }
        if ((int64_t)sp.x + width > source->sizlBitmap.cx) {
            width = clampLong((int64_t)source->sizlBitmap.cx - sp.x);
            wField = width;
        }
        if ((int64_t)sp.y + height > source->sizlBitmap.cy) {
            height = clampLong((int64_t)source->sizlBitmap.cy - sp.y);
            hField = height;
        }
        // A source left empty by clipping draws nothing and succeeds.
        if (width <= 0 || height <= 0) return TRUE;
    }
    POINTL mp = maskPoint ? *maskPoint : POINTL{0, 0};
    // Negative mask offsets are clamped to 0.
    mp.x = std::max<LONG>(mp.x, 0);
    mp.y = std::max<LONG>(mp.y, 0);

    // Repeating the ROP in both bytes (0xCC gives 0xCCCC) makes the background mix equal the
    // foreground mix, so SetObjectColor picks an opaque pattern unless the ROP is 0xAA.
    const ROP4 rop4 = (ROP4)rop3 * 0x101;
    // ROPs that use the brush get it with its origin. The others call SetObjectColor with no
    // brush, which writes the ROP and opaque transfer modes and sets no colour.
    if (CheckUseBrushNTKM(rop3)) {
        POINTL origin = brushOrigin ? *brushOrigin : POINTL{0, 0};
        if (!SetObjectColor(pdev, XL_OBJ_BRUSH, &origin, brush, rop4)) return FALSE;
    } else if (!SetObjectColor(pdev, XL_OBJ_BRUSH, nullptr, nullptr, rop4)) {
        return FALSE;
    }
    // The mask-image path is skipped when EXTRA_BITMAP_WITHOUT_MASKS is set. The clip is written
    // before either drawing path.
    const bool maskImage = !DDMS_GetBool(pdev, EXTRA_BITMAP_WITHOUT_MASKS) &&
                           IsRop184(pdev, source, width, height, &sp, xlate, brush, rop3);
    if (!bDoClipObj(pdev, clip, dst)) return FALSE;
    if (maskImage)
        return DrawImageMask(pdev, source, width, height, &sp, dst, xlate, brush, rop3, info);
    // The source is scanned for colour only while the page colour is undecided. If colour is
    // found, the page is flagged and flushed before the image is drawn.
    if (XlColorUndecided(pdev) && IsColorImage(pdev, source, width, height, &sp, xlate, info) &&
        !XlMarkColorSeen(pdev))
        return FALSE;
    return DrawImage(pdev, source, mask, width, height, &sp, &mp, dst, xlate, rop3, info, clip);
}

// ---- Entry points ------------------------------------------------------------------------

extern "C" BOOL DrvBitBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                          RECTL* dstRect, POINTL* srcPoint, POINTL* maskPoint, BRUSHOBJ* brush,
                          POINTL* brushOrigin, ROP4 rop4) {
    // Only dst and dstRect are required here. A null src reaches DoSourceCopy, which then skips
    // source clipping.
    PXLPDEV pdev = blitEntry(dst, !dstRect);
    if (!pdev) return FALSE;
    if (!pesc_FinishImage(pdev)) return FALSE;
    // The low byte is the foreground ROP and the next byte is the background ROP.
    const BYTE fore = (BYTE)rop4, back = (BYTE)(rop4 >> 8);
    BYTE rop3 = fore;
    if (fore != back) {
        // With 0xAAF0, rop4 is kept as passed, so brushRect below sees a background of 0xAA, whose
        // mix is R2_NOP, and the brush pattern goes out transparent. Any other split ROP, or this
        // one with a mask, is drawn by the engine after the merge image is flushed.
        if (!mask && (rop4 & 0xFFFF) == 0xAAF0) {
            // The brush over a background left as it is.
            rop3 = 0xF0;
        } else {
            if (!SendMergeImage(pdev)) return FALSE;
            return EngBitBlt(dst, src, mask, clip, xlate, dstRect, srcPoint, maskPoint, brush,
                             brushOrigin, rop4);
        }
    }
    ImageInfo info{};
    SIZEL size{};
    // decideTurn runs first on the zeroed info with stretch FALSE, so IsHalftoneBlit reads no
    // sizes, and rotate is known before SetImageInfo lays out the rectangles.
    decideTurn(pdev, src, &info, FALSE);
    // dstRect also serves as the source rectangle, so size is the destination size; a plain blit
    // never scales.
    SetImageInfo(pdev, dstRect, dstRect, &size, clip, &info);

    if (rop3 == 0x00 || rop3 == 0xFF)
        return blackOrWhite(pdev, (rop4 & 0xFFFF) == 0xFFFF, info, size, clip);
    if (brushOnly(rop3))
        return brushRect(pdev, brush, brushOrigin, rop4 & 0xFFFF, info, size, clip);
    // 0xAA leaves the destination as it is; only the pending merge image is sent.
    if (rop3 == 0xAA) return SendMergeImage(pdev);
    linkBand(pdev, src, &info.dstRect, rop3, XL_LINK_BITBLT);
    return DoSourceCopy(pdev, clip, src, nullptr, size.cx, size.cy, srcPoint, nullptr,
                        &info.dstRect, xlate, brush, brushOrigin, rop3, &info);
}

extern "C" BOOL DrvStretchBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip,
                              XLATEOBJ* xlate, COLORADJUSTMENT* ca, POINTL* halftoneOrigin,
                              RECTL* dstRect, RECTL* srcRect, POINTL* maskPoint, ULONG mode) {
    // Both rectangles are required.
    PXLPDEV pdev = blitEntry(dst, !srcRect || !dstRect);
    if (!pdev) return FALSE;
    if (!pesc_FinishImage(pdev)) return FALSE;
    if (mask) {
        // Image output would print the masked-out pixels; the engine honours
        // the mask.
        if (!SendMergeImage(pdev)) return FALSE;
        return EngStretchBlt(dst, src, mask, clip, xlate, ca, halftoneOrigin, dstRect, srcRect,
                             maskPoint, mode);
    }
    ImageInfo info{};
    SIZEL size{};
    // The first SetImageInfo gives IsHalftoneBlit the source and output sizes to compare. The
    // second lays the rectangles out again once decideTurn has set rotate.
    SetImageInfo(pdev, srcRect, dstRect, &size, clip, &info);
    decideTurn(pdev, src, &info, TRUE);
    SetImageInfo(pdev, srcRect, dstRect, &size, clip, &info);
    linkBand(pdev, src, &info.dstRect, 0xCC, XL_LINK_STRETCHBLT);
    // The source point is the top-left of the normalised source rectangle.
    POINTL sp{info.srcRect.left, info.srcRect.top};
    return DoSourceCopy(pdev, clip, src, nullptr, size.cx, size.cy, &sp, maskPoint, &info.dstRect,
                        xlate, nullptr, nullptr, 0xCC, &info);
}

extern "C" BOOL DrvCopyBits(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate,
                            RECTL* dstRect, POINTL* srcPoint) {
    if (!dst || !src || !dstRect) {
        EngSetLastError(kErrInvalidParameter);
        return FALSE;
    }
    // The page is kept by the printer: what the engine reads of it is white.
    if (!isBitmap(src)) return EngEraseSurface(dst, dstRect, 0xFFFFFFFF);
    // A non-bitmap source is answered above by painting dst white. A bitmap destination is refused
    // with the invalid-parameter error.
    if (isBitmap(dst)) {
        EngSetLastError(kErrInvalidParameter);
        return FALSE;
    }
    PXLPDEV pdev = blitEntry(dst, false);
    if (!pdev) return FALSE;
    if (!pesc_FinishImage(pdev)) return FALSE;
    // The source is the destination's size at the source point.
    const RECTL d = normalised(*dstRect);
    // Without a source point, the source starts at the destination's normalised top-left; s has
    // the destination's size.
    const POINTL sp = srcPoint ? *srcPoint : POINTL{d.left, d.top};
    const RECTL s{sp.x, sp.y, clampLong((int64_t)sp.x + widthOf(d)),
                  clampLong((int64_t)sp.y + heightOf(d))};
    ImageInfo info{};
    SIZEL size{};
    // Laid out twice, as in DrvStretchBlt: first for the halftone size test, then again once
    // rotate is known.
    SetImageInfo(pdev, &s, dstRect, &size, clip, &info);
    decideTurn(pdev, src, &info, TRUE);
    SetImageInfo(pdev, &s, dstRect, &size, clip, &info);
    linkBand(pdev, src, &info.dstRect, 0xCC, XL_LINK_COPYBITS);
    POINTL at{s.left, s.top};
    return DoSourceCopy(pdev, clip, src, nullptr, size.cx, size.cy, &at, nullptr, &info.dstRect,
                        xlate, nullptr, nullptr, 0xCC, &info);
}
