// Bitmap characters of a bitmap download: the engine's glyph images, and for
// fonts that simulate bold an emboldened image grown by the char size.
#include "gdi/xlfont_char.h"

#include "common/cmn_bytes.h"
#include "common/ddmid.h"

#include <cstring>

namespace {

// Ten header bytes: format, class, then left, top, width and height as big-endian 16-bit values.
constexpr ULONG kRecordHead = 10;
// Width and height must fit their 16-bit header fields.
constexpr LONG kMaxSide = 0xFFFF;

// Rows are padded to whole bytes, so a width of 9 takes 2.
ULONG rowBytes(LONG width) {
    return ((ULONG)width + 7) / 8;
}

// Growth by the char size in 1/100 point: rows of the table by their lower
// bound.
struct GrowthRow {
    LONG from;
    XLBOLDGROWTH growth;
};
// The last row whose bound is at most the size wins; below 650 there is no growth. For example,
// 1800 gives {1, 1, 1, 1}.
constexpr GrowthRow kGrowth[] = {
    {650, {0, 1, 1, 0}},
    {1500, {1, 1, 1, 1}},
    {2100, {1, 2, 2, 1}},
    {2500, {2, 2, 2, 2}},
};
// From here on, the growth is g = (p - 2900) / 600 + 5, split into a = g / 2 and b = g - a. At
// 2900 that is g = 5, giving {2, 3, 3, 2}.
constexpr LONG kGrowthOpenRow = 2900;

} // namespace

// Turns the pixel char size into 1/100 point as size × 7200 / xres; a size of 50 at 600 dpi gives
// 600, which means no growth. A resolution of 0 counts as 72. A value that is not positive becomes
// 0, and large values are capped. The output size is the bitmap plus the growth, capped at
// 0x7FFFFFFF.
int xltext_CalcSimBoldBitmap(PXLPDEV pdev, const GLYPHBITS* bits, const FontGS* gs, SIZEL* size,
                             XLBOLDGROWTH* growth, BOOL* embolden) {
    if (!bits || !gs || !size || !growth || !embolden) return -1;
    *growth = {0, 0, 0, 0};
    LONG xres = pdev ? (LONG)DDMS_GetWord(pdev, DDMID_X_RESOLUTION) : 0;
    if (xres == 0) xres = 72;
    FLOATOBJ points = gs->charSize;
    FLOATOBJ_MulLong(&points, 7200);
    FLOATOBJ_DivLong(&points, xres);
    const FLOATL f = FLOATOBJ_GetFloat(&points);
    const LONG p = !(f > 0) ? 0 : f >= 2.0e9f ? 2000000000 : FLOATOBJ_GetLong(&points);
    if (p >= kGrowthOpenRow) {
        const LONG g = (p - kGrowthOpenRow) / 600 + 5;
        const LONG a = g / 2, b = g - a;
        *growth = {a, b, b, a};
    } else {
        for (const GrowthRow& row : kGrowth)
            if (p >= row.from) *growth = row.growth;
    }
    *embolden = growth->left || growth->top || growth->right || growth->bottom;
    size->cx = (LONG)((LONGLONG)bits->sizlBitmap.cx + growth->left + growth->right > 0x7FFFFFFF
                          ? 0x7FFFFFFF
                          : bits->sizlBitmap.cx + growth->left + growth->right);
    size->cy = (LONG)((LONGLONG)bits->sizlBitmap.cy + growth->top + growth->bottom > 0x7FFFFFFF
                          ? 0x7FFFFFFF
                          : bits->sizlBitmap.cy + growth->top + growth->bottom);
    return 0;
}

// ORs the glyph into out at every border offset and at its own place, so bits already in out
// remain. out must hold rowBytes(w + L + R) × (h + T + B) bytes.
int xltext_MakeSimBoldBitmap(PXLPDEV pdev, const GLYPHBITS* bits, const XLBOLDGROWTH* growth,
                             BYTE* out) {
    (void)pdev;
    if (!bits || !growth || !out) return -1;
    const LONG w = bits->sizlBitmap.cx, h = bits->sizlBitmap.cy;
    const LONG L = growth->left, T = growth->top, R = growth->right, B = growth->bottom;
    if (w < 0 || h < 0 || L < 0 || T < 0 || R < 0 || B < 0 || (LONGLONG)w + L + R > kMaxSide ||
        (LONGLONG)h + T + B > kMaxSide)
        return -1;
    const ULONG inRow = rowBytes(w), outRow = rowBytes(w + L + R);
    // Masks off the padding bits of each row's last byte: a width of 10 gives 0xC0, and 16 gives
    // 0xFF.
    const BYTE lastMask = (BYTE)(0xFF << ((8 - w % 8) % 8));

    // The border of the rectangle (-L, -T)..(R, B), as the emboldening has
    // always walked it, then the glyph's own place.
    auto place = [&](LONG dx, LONG dy) {
        const LONG ox = L + dx, oy = T + dy;
        // An unaligned byte is split across two output bytes; the second part is dropped past the
        // end of the row.
        const ULONG shift = (ULONG)ox % 8;
        for (LONG y = 0; y < h; ++y) {
            const BYTE* src = bits->aj + (size_t)y * inRow;
            BYTE* dst = out + (size_t)(oy + y) * outRow + (ULONG)ox / 8;
            for (ULONG i = 0; i < inRow; ++i) {
                const BYTE b = i + 1 == inRow ? (BYTE)(src[i] & lastMask) : src[i];
                if (!b) continue;
                dst[i] |= (BYTE)(b >> shift);
                if (shift && (ULONG)ox / 8 + i + 1 < outRow) dst[i + 1] |= (BYTE)(b << (8 - shift));
            }
        }
    };
    for (LONG x = -L; x <= R - 1; ++x)
        place(x, -T);
    for (LONG y = -T; y <= B - 1; ++y)
        place(-L, y);
    for (LONG x = R; x >= -L + 1; --x)
        place(x, B);
    for (LONG y = B; y >= -T + 1; --y)
        place(R, y);
    place(0, 0);
    return 0;
}

// Takes the glyph bits from def, or else fetches them from the engine. For simulated bold it grows
// the bitmap, builds the header and pixels, and sends them with xl_ReadChar. Any failure returns
// -1.
int xltext_SendChar_BM(PXLPDEV pdev, FONTOBJ* font, HGLYPH glyph, GLYPHDEF* def, LONG x, LONG y,
                       WORD code, const FontGS* gs) {
    (void)x;
    (void)y;
    if (!pdev || !font || !gs) return -1;
    const GLYPHBITS* bits = def ? def->pgb : nullptr;
    if (!bits) {
        HGLYPH hg = glyph;
        GLYPHDATA* data = nullptr;
        if (FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &hg, (PVOID*)&data) != 1 || !data) return -1;
        bits = data->gdf.pgb;
    }
    if (!bits || bits->sizlBitmap.cx < 0 || bits->sizlBitmap.cy < 0) return -1;

    XLBOLDGROWTH growth{0, 0, 0, 0};
    BOOL embolden = FALSE;
    SIZEL size = bits->sizlBitmap;
    if ((font->flFontType & FO_SIM_BOLD) &&
        xltext_CalcSimBoldBitmap(pdev, bits, gs, &size, &growth, &embolden))
        return -1;
    if (size.cx > kMaxSide || size.cy > kMaxSide) return -1;
    // With origin (-1, -12) and growth left 1 and top 1, the record gets left -2 and top 13.
    const LONGLONG left = (LONGLONG)bits->ptlOrigin.x - growth.left;
    const LONGLONG top = (LONGLONG)growth.top - bits->ptlOrigin.y;
    if (left < -32768 || left > 32767 || top < -32768 || top > 32767) return -1;

    // A 9 × 12 glyph takes 2 × 12 = 24 pixel bytes, so 34 bytes in all.
    const ULONG rows = rowBytes(size.cx) * (ULONG)size.cy;
    const ULONG total = kRecordHead + rows;
    XlPoolArray<BYTE> rec(total);
    if (!rec.p) return -1;
    BYTE* p = rec.p;
    p[0] = 0; // format
    p[1] = 0; // class
    cmn_PutBE16(p + 2, (WORD)(SHORT)left);
    cmn_PutBE16(p + 4, (WORD)(SHORT)top);
    cmn_PutBE16(p + 6, (WORD)size.cx);
    cmn_PutBE16(p + 8, (WORD)size.cy);
    if (embolden) {
        if (xltext_MakeSimBoldBitmap(pdev, bits, &growth, p + kRecordHead)) return -1;
    } else if (rows) {
        std::memcpy(p + kRecordHead, bits->aj, rows);
    }
    return xl_ReadChar(&pdev->xl, code, total, rec.p) ? -1 : 0;
}
