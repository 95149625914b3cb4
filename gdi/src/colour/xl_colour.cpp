// Colours and patterns as PCL XL sources: solid colours, the two-colour
// raster patterns of hatches, mono brushes and the watermark stamp, and the
// indexed and 24-bit pattern brushes. Each colour feeds the automatic page
// colour before its SetColorSpace, and every SetColorSpace stands directly
// before the source, pen or pattern that uses it: the spool side converts
// the two as one.
#include "gdi/brush.h"
#include "gdi/colour_detect.h"
#include "gdi/image.h"
#include "gdi/job.h"
#include "gdi/xl_attr.h"
#include "gdi/xl_tags.h"

#include <algorithm>

// Turns a colour or a realised brush into PCL XL source state for the pen, the brush or both. A
// solid colour becomes an RGB colour space plus an RGB source. Hatch, mono, stamp and pattern
// brushes become a temporary raster pattern 0, written between the begin and end pattern records
// and then selected as the source. XlSetHatchPattern and the stamp both go through
// XlSetMaskPattern, which falls back to XlSetSolidColor when the rows show a single colour;
// XlSetPattern does the same for multi-bit brushes through uniformColor. The automatic page colour
// is state shared in the XLPDEV: while XlColorUndecided holds, the paths that emit colour test it
// through noteColor or IsColorPatternBrush, and XlMarkColorSeen flags the page and flushes the
// spooled output. The hatch table below holds 16 rows of 4 bytes each (two pattern bytes, then two
// 0xFF padding bytes), which matches the 4-byte stride XlSetMaskPattern computes for a 16-pixel
// width.
const BYTE XlHatchPattern[6][64] = {
#define R(v) (BYTE)((v) >> 8), (BYTE)(v), 0xFF, 0xFF
#define R7(v) R(v), R(v), R(v), R(v), R(v), R(v), R(v)
    // horizontal
    {R7(0xFFFF), R(0x0000), R(0x0000), R7(0xFFFF)},
    // vertical
    {R7(0xFE7F), R7(0xFE7F), R(0xFE7F), R(0xFE7F)},
    // cross
    {R7(0xFE7F), R(0x0000), R(0x0000), R7(0xFE7F)},
    // forward diagonal
    {R(0x3FFF), R(0x9FFF), R(0xCFFF), R(0xE7FF), R(0xF3FF), R(0xF9FF), R(0xFCFF), R(0xFE7F),
     R(0xFF3F), R(0xFF9F), R(0xFFCF), R(0xFFE7), R(0xFFF3), R(0xFFF9), R(0xFFFC), R(0x7FFE)},
    // backward diagonal
    {R(0x7FFE), R(0xFFFC), R(0xFFF9), R(0xFFF3), R(0xFFE7), R(0xFFCF), R(0xFF9F), R(0xFF3F),
     R(0xFE7F), R(0xFCFF), R(0xF9FF), R(0xF3FF), R(0xE7FF), R(0xCFFF), R(0x9FFF), R(0x3FFF)},
    // diagonal cross
    {R(0x3FFE), R(0x9FFC), R(0xCFF9), R(0xE7F3), R(0xF3E7), R(0xF9CF), R(0xFC9F), R(0xFE3F),
     R(0xFE3F), R(0xFC9F), R(0xF9CF), R(0xF3E7), R(0xE7F3), R(0xCFF9), R(0x9FFC), R(0x3FFE)},
#undef R7
#undef R
};

namespace {

// Stored position of each GDI hatch style.
constexpr int kHatchSlot[6] = {0, 1, 3, 4, 2, 5};

// The stamp: 2 of every 8 pixels of a row are 0 bits (painted).
const BYTE kStampRows[32] = {0xBB, 0xFF, 0xFF, 0xFF, 0xBB, 0xFF, 0xFF, 0xFF, 0xEE, 0xFF, 0xFF,
                             0xFF, 0xEE, 0xFF, 0xFF, 0xFF, 0xBB, 0xFF, 0xFF, 0xFF, 0xBB, 0xFF,
                             0xFF, 0xFF, 0xEE, 0xFF, 0xFF, 0xFF, 0xEE, 0xFF, 0xFF, 0xFF};

// The second palette entry of transparent mask patterns. All three colour bytes are 0xFF, so it
// reads as white in either byte order.
constexpr ULONG kWhite = 0x00FFFFFF;

// Factors by (large pattern) + 2 x (small pattern), then by kind.
constexpr ULONG kStretch[4][3] = {{4, 8, 16}, {3, 6, 12}, {6, 12, 24}, {8, 16, 32}};

// Byte i of a colour, counting from the low byte: for 0x00336699, byte 0 is 0x99 and byte 2 is
// 0x33.
inline BYTE byteOf(ULONG c, int i) {
    return (BYTE)(c >> (8 * i));
}

// Exact test: the three low bytes must match and the top byte is ignored. It never applies the
// tolerance isColorPixel may use, so 0x00808081 is not grey here.
bool grey(ULONG c) {
    return byteOf(c, 0) == byteOf(c, 1) && byteOf(c, 1) == byteOf(c, 2);
}

bool ok(int rc) {
    return rc == 0;
}

// Records the colour for the automatic page decision. It returns TRUE at once when the page is
// already decided or the colour is not judged colour, so only a failed flush in XlMarkColorSeen
// yields FALSE.
BOOL noteColor(PXLPDEV pdev, ULONG c) {
    if (!XlColorUndecided(pdev)) return TRUE;
    if (isColorPixel(&pdev->devmode, byteOf(c, 0), byteOf(c, 1), byteOf(c, 2)) != XL_PIXEL_COLOR)
        return TRUE;
    return XlMarkColorSeen(pdev);
}

// Sets the paint and source transfer modes to 0 (opaque). The source mode is not written if
// writing the paint mode fails.
BOOL opaqueModes(PXLENC xl) {
    return ok(xl_setpainttxmode(xl, 0)) && ok(xl_setsourcetxmode(xl, 0));
}

// The stream carries the device colour low byte first; the writers take
// the three bytes high byte first.
int rgbSource(PXLENC xl, int type, ULONG c) {
    // Byte 2 goes out as red and byte 0 as blue: 0x00336699 gives r 0x33, g 0x66, b 0x99. Any type
    // other than XL_TARGET_BRUSH selects the pen.
    BYTE r = byteOf(c, 2), g = byteOf(c, 1), b = byteOf(c, 0);
    return type == XL_TARGET_BRUSH ? xl_setbrushsource_rgb(xl, r, g, b)
                                   : xl_setpensource_rgb(xl, r, g, b);
}

BOOL patternSource(PXLENC xl, int type, const POINTL* origin) {
    // The origin is cast to SHORT; a null origin gives 0,0.
    SHORT x = origin ? (SHORT)origin->x : 0, y = origin ? (SHORT)origin->y : 0;
    return ok(type == XL_TARGET_BRUSH ? xl_setbrushsource_pattern(xl, 0, x, y, 0, 0)
                                      : xl_setpensource_pattern(xl, 0, x, y, 0, 0));
}

// Drawn size of a pattern side: source pixels at 1200 dpi times the factor,
// at the device resolution.
WORD destinationSize(PXLPDEV pdev, LONG pixels, ULONGLONG factor) {
    // Example: 16 pixels at 600 dpi with factor 4 give 16 × 600 × 4 / 1200 = 32. patternSizeOk
    // holds pixels to 0xFFFF, the resolution is a WORD and the factor is capped at 0xFFFF, so the
    // product stays below 2^48 before the result is capped to a WORD.
    ULONGLONG dpi = DDMS_GetWord(pdev, DDMID_X_RESOLUTION);
    factor = std::min<ULONGLONG>(factor, 0xFFFF);
    return (WORD)std::min<ULONGLONG>((ULONGLONG)pixels * dpi * factor / 1200, 0xFFFF);
}

// Both sides are cast to WORD later, so each must lie in 1..0xFFFF.
bool patternSizeOk(LONG width, LONG height) {
    return width > 0 && height > 0 && width <= 0xFFFF && height <= 0xFFFF;
}

// Raster pattern 0, temporary, its rows, and the source that selects it.
BOOL rasterPattern(PXLPDEV pdev, int type, const POINTL* origin, BYTE mapping, BYTE depth,
                   LONG width, LONG height, ULONGLONG factor, BYTE pad, ULONGLONG bytes,
                   const BYTE* rows) {
    // The row data length is passed as a ULONG, so larger blocks fail. All rows go in one read
    // starting at row 0, then the pattern is ended and selected. pad is 4 for 32-bit aligned
    // indexed rows and 1 for packed 24-bit rows.
    PXLENC xl = &pdev->xl;
    if (bytes > 0xFFFFFFFFull) return FALSE;
    return ok(xl_beginrastpattern(xl, mapping, depth, (WORD)width, (WORD)height,
                                  destinationSize(pdev, width, factor),
                                  destinationSize(pdev, height, factor), 0, 0)) &&
           ok(xl_readrastpattern(xl, 0, (WORD)height, 0, pad, (ULONG)bytes, rows)) &&
           ok(xl_endrastpattern(xl)) && patternSource(xl, type, origin);
}

// The bit of the first pixel when every pixel of the rows has it, else -1.
int uniformBit(const BYTE* rows, LONG width, LONG height, ULONG stride) {
    // Only pixels inside width are compared. With width 10, full is 1 and rest is 2, so lastMask
    // becomes 0xC0. The padding bits of each row, such as the 0xFF bytes of the hatch rows, never
    // count.
    const int b = rows[0] >> 7;
    const BYTE all = b ? 0xFF : 0x00;
    const ULONG full = (ULONG)width / 8, rest = (ULONG)width % 8;
    const BYTE lastMask = (BYTE)(0xFF00 >> rest);
    for (LONG y = 0; y < height; ++y) {
        const BYTE* r = rows + (size_t)y * stride;
        for (ULONG i = 0; i < full; ++i)
            if (r[i] != all) return -1;
        if (rest && (r[full] & lastMask) != (all & lastMask)) return -1;
    }
    return b;
}

// Reads three bytes low byte first, the order in which copyDirectRow in brush realisation writes
// them.
ULONG packedPixel(const BYTE* p) {
    return p[0] | (ULONG)p[1] << 8 | (ULONG)p[2] << 16;
}

// Rows are padded to 32 bits, as DrvRealizeBrush lays them out: width 10 at 4 bpp is 40 bits,
// which gives 8 bytes.
ULONG indexedStride(const RealizedBrush* rb, ULONG bpp) {
    return (ULONG)(((ULONGLONG)rb->width * bpp + 31) / 32 * 4);
}

// The one colour of a brush that shows a single colour.
bool uniformColor(const RealizedBrush* rb, ULONG bpp, ULONG* color) {
    // At 24 bpp every pixel is compared with the first. For indexed brushes only the palette is
    // checked, up to 256 entries, so a brush whose entries are all equal counts as one colour
    // whatever its pixels. Callers have already checked that width and height are positive.
    if (bpp == 24) {
        const BYTE* p = RBrushBits(rb);
        const ULONGLONG n = (ULONGLONG)rb->width * rb->height;
        for (ULONGLONG i = 1; i < n; ++i)
            if (packedPixel(p + 3 * i) != packedPixel(p)) return false;
        *color = packedPixel(p);
        return true;
    }
    const ULONG entries = std::min<ULONG>(1u << bpp, 256);
    for (ULONG i = 1; i < entries; ++i)
        if (RBrushPaletteEntry(rb, i) != RBrushPaletteEntry(rb, 0)) return false;
    *color = RBrushPaletteEntry(rb, 0);
    return true;
}

} // namespace

// The flag is set before the flush, so the page stays marked as colour even when the flush fails
// and FALSE is returned.
BOOL XlMarkColorSeen(PXLPDEV pdev) {
    pdev->colorSeen = 1;
    return FlushAutoColorSpool(pdev);
}

// InitPageColorMode runs first on each query, so pageColorMode is set before it is read. The
// answer is true only in automatic mode before any colour has been seen.
bool XlColorUndecided(PXLPDEV pdev) {
    InitPageColorMode(pdev, FALSE);
    return pdev->pageColorMode == XL_PCM_AUTO && !pdev->colorSeen;
}

ULONG GetPatternStretchSize(PXLPDEV pdev, int kind) {
    // Rows: 0 for neither option, 1 for extra large, 2 for extra small, 3 for both.
    int row = (DDMS_GetBool(pdev, EXTRA_LARGE_PATTERN) ? 1 : 0) +
              (DDMS_GetBool(pdev, EXTRA_SMALL_PATTERN) ? 2 : 0);
    // A kind outside the hatch-to-line-style range falls back to the pattern column.
    if (kind < XL_STRETCH_HATCH || kind > XL_STRETCH_LINESTYLE) kind = XL_STRETCH_PATTERN;
    return kStretch[row][kind];
}

BOOL XlSetSolidColor(PXLPDEV pdev, ULONG color, int type, BYTE objectType) {
    if (!pdev) return FALSE;
    // Under a transparent watermark, unless EXTRA_TRANSPARENT_STAMP_ROP is set, the solid colour
    // is drawn as the dotted stamp instead.
    if (pdev->watermarkMode && !DDMS_GetBool(pdev, EXTRA_TRANSPARENT_STAMP_ROP) &&
        pdev->devmode.wmTransparent)
        return XlSetTransparentStampPattern(pdev, type, color);
    if (!noteColor(pdev, color)) return FALSE;
    PXLENC xl = &pdev->xl;
    // Each target gets its own colour space, followed directly by its source. XL_TARGET_BOTH
    // writes the pen pair, then the brush pair; any type other than brush or both means the pen.
    auto one = [&](int t) {
        return ok(xl_setcolorspace_simple(xl, objectType, XL_COLORSPACE_RGB)) &&
               ok(rgbSource(xl, t, color));
    };
    if (type == XL_TARGET_BRUSH) return one(XL_TARGET_BRUSH);
    if (type == XL_TARGET_BOTH) return one(XL_TARGET_PEN) && one(XL_TARGET_BRUSH);
    return one(XL_TARGET_PEN);
}

BOOL XlSetTransparentStampPattern(PXLPDEV pdev, int type, ULONG color) {
    // The stamp is an 8 × 8 transparent mask with 4-byte rows. Only its 0 bits take the colour;
    // the rest leave the page as it is.
    return XlSetMaskPattern(pdev, type, XL_PATTERN_TRANSPARENT, color, kWhite, nullptr, 8, 8,
                            kStampRows, XL_PATSIZE_STAMP);
}

BOOL XlSetMaskPattern(PXLPDEV pdev, int type, int kind, ULONG foreground, ULONG background,
                      const POINTL* brushOrigin, LONG width, LONG height, const BYTE* rows,
                      int sizeMode) {
    if (!pdev) return FALSE;
    // XL_TARGET_BOTH is split into a pen call, then a brush call, each writing its own colour
    // space and pattern.
    if (type == XL_TARGET_BOTH)
        return XlSetMaskPattern(pdev, XL_TARGET_PEN, kind, foreground, background, brushOrigin,
                                width, height, rows, sizeMode) &&
               XlSetMaskPattern(pdev, XL_TARGET_BRUSH, kind, foreground, background, brushOrigin,
                                width, height, rows, sizeMode);
    PXLENC xl = &pdev->xl;
    const bool transparent = kind == XL_PATTERN_TRANSPARENT;
    // An opaque pattern whose two colours match is just a solid colour.
    if (!transparent && foreground == background)
        return opaqueModes(xl) && XlSetSolidColor(pdev, foreground, type, 0);
    if (!rows || !patternSizeOk(width, height)) return FALSE;
    // One bit a pixel, rows padded to 32 bits: widths 8 and 16 both give 4 bytes.
    const ULONG stride = ((ULONG)width + 31) / 32 * 4;

    // Rows of a single bit value need no pattern. All 0 bits show the foreground. All 1 bits show
    // the background when opaque, and nothing when transparent, which is set as a null source.
    switch (uniformBit(rows, width, height, stride)) {
    case 0:
        return opaqueModes(xl) && XlSetSolidColor(pdev, foreground, type, 0);
    case 1:
        if (!transparent) return opaqueModes(xl) && XlSetSolidColor(pdev, background, type, 0);
        return opaqueModes(xl) &&
               ok(xl_setcolorspace_simple(xl, XL_OBJ_GRAPHICS, XL_COLORSPACE_RGB)) &&
               ok(type == XL_TARGET_BRUSH ? xl_setbrushsource_null(xl) : xl_setpensource_null(xl));
    default:
        break;
    }

    // The background of a transparent pattern is never painted, so only an opaque pattern notes
    // it.
    if (!noteColor(pdev, foreground)) return FALSE;
    if (!transparent && !noteColor(pdev, background)) return FALSE;
    // Transparent patterns set both transfer modes to 1; opaque ones set them to 0.
    const BYTE mode = transparent ? 1 : 0;
    if (!ok(xl_setpainttxmode(xl, mode)) || !ok(xl_setsourcetxmode(xl, mode))) return FALSE;
    // Entry 0 is the foreground and entry 1 the background or white. The bytes go low byte first,
    // unlike rgbSource, which sends byte 2 first.
    const ULONG second = transparent ? kWhite : background;
    const BYTE palette[6] = {byteOf(foreground, 0), byteOf(foreground, 1), byteOf(foreground, 2),
                             byteOf(second, 0),     byteOf(second, 1),     byteOf(second, 2)};

    // Hatches use the hatch stretch column; the stamp and mono brushes use the pattern column.
    ULONGLONG factor = GetPatternStretchSize(
        pdev, sizeMode == XL_PATSIZE_HATCH ? XL_STRETCH_HATCH : XL_STRETCH_PATTERN);
    if (sizeMode == XL_PATSIZE_STAMP) {
        // The dots grow on pages shrunk to a quarter or less, so that the
        // stamp stays visible.
        const FLOATL s = FLOATOBJ_GetFloat(&pdev->curPageCtm.scaleX);
        // Example: a page scale of 0.1 gives 0.25 / 0.1 = 2.5, truncated to 2, plus 1, which
        // triples the factor. At a scale of 0.5 the added term is 0 and the factor stays the same.
        // A scale of 0 or below leaves the factor unchanged.
        if (s > 0) factor *= (ULONGLONG)std::min(0.25 / s, 65535.0) + 1;
    }
    // A 16-row hatch sends 4 × 16 = 64 bytes, which is one XlHatchPattern entry.
    return ok(xl_setcolorspace_palette(xl, XL_OBJ_GRAPHICS, XL_COLORSPACE_RGB, XL_PALETTEDEPTH_8,
                                       sizeof palette, palette)) &&
           rasterPattern(pdev, type, brushOrigin, XL_COLORMAPPING_INDEXED, XL_COLORDEPTH_1, width,
                         height, factor, 4, (ULONGLONG)stride * (ULONG)height, rows);
}

BOOL XlSetHatchPattern(PXLPDEV pdev, int type, int kind, ULONG foreground, ULONG background,
                       const POINTL* brushOrigin, ULONG style) {
    if (!pdev) return FALSE;
    // Styles at or past HS_DDI_MAX succeed without output. Other styles are mapped through
    // kHatchSlot to their stored 16 × 16 rows.
    if (style >= HS_DDI_MAX) return TRUE;
    return XlSetMaskPattern(pdev, type, kind, foreground, background, brushOrigin, 16, 16,
                            XlHatchPattern[kHatchSlot[style]], XL_PATSIZE_HATCH);
}

BOOL XlSetPattern(PXLPDEV pdev, int type, const POINTL* brushOrigin, const RealizedBrush* rb) {
    if (!pdev || !rb) return FALSE;
    if (type == XL_TARGET_BOTH)
        return XlSetPattern(pdev, XL_TARGET_PEN, brushOrigin, rb) &&
               XlSetPattern(pdev, XL_TARGET_BRUSH, brushOrigin, rb);
    const ULONG bpp = RBrushBpp(rb);
    if (!bpp || !patternSizeOk(rb->width, rb->height)) return FALSE;
    PXLENC xl = &pdev->xl;
    // The transfer modes are set to opaque before anything else. A brush of one colour goes out as
    // that solid colour, which notes the colour itself; otherwise the automatic colour is decided
    // from the brush before the pattern is written.
    if (!opaqueModes(xl)) return FALSE;
    ULONG solid = 0;
    if (uniformColor(rb, bpp, &solid)) return XlSetSolidColor(pdev, solid, type, 0);
    if (XlColorUndecided(pdev) && IsColorPatternBrush(rb) && !XlMarkColorSeen(pdev)) return FALSE;

    const ULONG factor = GetPatternStretchSize(pdev, XL_STRETCH_PATTERN);
    // 24-bit brush rows are packed at 3 bytes a pixel with no row padding. So pad is 1, the size
    // is width × height × 3, and the rows are sent with direct mapping.
    if (bpp == 24)
        return ok(xl_setcolorspace_simple(xl, XL_OBJ_GRAPHICS, XL_COLORSPACE_RGB)) &&
               rasterPattern(pdev, type, brushOrigin, XL_COLORMAPPING_DIRECT, XL_COLORDEPTH_8,
                             rb->width, rb->height, factor, 1,
                             (ULONGLONG)rb->width * (ULONG)rb->height * 3, RBrushBits(rb));

    // Room for up to 256 entries of three bytes each, written low byte first.
    BYTE palette[256 * 3];
    const ULONG entries = 1u << bpp;
    for (ULONG i = 0; i < entries; ++i)
        for (int k = 0; k < 3; ++k)
            palette[3 * i + k] = byteOf(RBrushPaletteEntry(rb, i), k);
    // Only depths 1 and 4 are named; any other indexed depth is sent as 8.
    const BYTE depth = bpp == 1 ? XL_COLORDEPTH_1 : bpp == 4 ? XL_COLORDEPTH_4 : XL_COLORDEPTH_8;
    return ok(xl_setcolorspace_palette(xl, XL_OBJ_GRAPHICS, XL_COLORSPACE_RGB, XL_PALETTEDEPTH_8,
                                       3 * entries, palette)) &&
           rasterPattern(pdev, type, brushOrigin, XL_COLORMAPPING_INDEXED, depth, rb->width,
                         rb->height, factor, 4,
                         (ULONGLONG)indexedStride(rb, bpp) * (ULONG)rb->height, RBrushBits(rb));
}

// Uses the exact grey test. A 24-bit brush is colour at its first non-grey pixel. For an indexed
// brush, the palette alone decides when it has fewer entries than the brush has pixels and is all
// grey or all colour. For example, an 8 × 8 brush at 1 bpp has 2 entries for 64 pixels, while an 8
// × 8 brush at 8 bpp, with 256 entries, goes straight to its pixels.
BOOL IsColorPatternBrush(const RealizedBrush* rb) {
    if (!rb) return FALSE;
    const ULONG bpp = RBrushBpp(rb);
    if (!bpp || rb->width <= 0 || rb->height <= 0) return FALSE;
    const ULONGLONG pixels = (ULONGLONG)rb->width * (ULONG)rb->height;
    if (bpp == 24) {
        const BYTE* p = RBrushBits(rb);
        for (ULONGLONG i = 0; i < pixels; ++i)
            if (!grey(packedPixel(p + 3 * i))) return TRUE;
        return FALSE;
    }
    const ULONG entries = 1u << bpp;
    if (entries < pixels) {
        ULONG greys = 0;
        for (ULONG i = 0; i < entries; ++i)
            greys += grey(RBrushPaletteEntry(rb, i)) ? 1 : 0;
        if (greys == entries) return FALSE;
        if (greys == 0) return TRUE;
    }
    // A mixed palette: only the entries the pixels use count.
    const ULONG stride = indexedStride(rb, bpp);
    for (LONG y = 0; y < rb->height; ++y) {
        const BYTE* row = RBrushBits(rb) + (size_t)y * stride;
        for (LONG x = 0; x < rb->width; ++x)
            if (!grey(RBrushPaletteEntry(rb, XlPixelIndex(row, (ULONG)x, bpp)))) return TRUE;
    }
    return FALSE;
}
