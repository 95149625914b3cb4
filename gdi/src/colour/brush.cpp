// Brush realisation, the conversions between mixes and ROP codes, and the
// step every drawing call takes first: its brush and ROP as PCL XL source
// state.
#include "gdi/brush.h"
#include "gdi/ddi.h"
#include "gdi/xl_attr.h"
#include "gdi/xl_tags.h"

#include <cstring>

const BYTE Rop2ToRop3[16] = {0xFF, 0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A,
                             0x5F, 0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA};

const XLROP3MIX Rop3ToRop2[16] = {
    {0xFF, R2_WHITE},       {0x00, R2_BLACK},      {0x05, R2_NOTMERGEPEN}, {0x0A, R2_MASKNOTPEN},
    {0x0F, R2_NOTCOPYPEN},  {0x50, R2_MASKPENNOT}, {0x55, R2_NOT},         {0x5A, R2_XORPEN},
    {0x5F, R2_NOTMASKPEN},  {0xA0, R2_MASKPEN},    {0xA5, R2_NOTXORPEN},   {0xAA, R2_NOP},
    {0xAF, R2_MERGENOTPEN}, {0xF0, R2_COPYPEN},    {0xF5, R2_MERGEPENNOT}, {0xFA, R2_MERGEPEN},
};

namespace {

constexpr ULONG kHatchEntries = 2;

BYTE mixOf(BYTE rop3) {
    for (const XLROP3MIX& e : Rop3ToRop2)
        if (e.rop3 == rop3) return e.mix;
    return R2_COPYPEN;
}

// What a pattern of `bpp` is kept as: indexed rows as they are, every
// direct format as 3-byte pixels.
ULONG keptBpp(ULONG bpp) {
    return bpp > 8 ? 24 : bpp;
}

// A palette entry of the translation: from its table where it has one
// (0 past a short table), else as the translation answers for the index.
ULONG translated(XLATEOBJ* xlate, ULONG i) {
    if ((xlate->flXlate & XO_TABLE) && xlate->pulXlate)
        return i < xlate->cEntries ? xlate->pulXlate[i] : 0;
    return XLATEOBJ_iXlate(xlate, i);
}

// Rows of a 16- or 32-bpp pattern translated to device colours, 3 bytes a
// pixel; 24-bpp rows as they are.
void copyDirectRow(BYTE* out, const BYTE* in, LONG width, ULONG bpp, XLATEOBJ* xlate) {
    if (bpp == 24) {
        std::memcpy(out, in, (size_t)width * 3);
        return;
    }
    for (LONG x = 0; x < width; ++x) {
        ULONG pixel = bpp == 16 ? in[2 * x] | (ULONG)in[2 * x + 1] << 8
                                : in[4 * x] | (ULONG)in[4 * x + 1] << 8 |
                                      (ULONG)in[4 * x + 2] << 16 | (ULONG)in[4 * x + 3] << 24;
        ULONG c = XLATEOBJ_iXlate(xlate, pixel);
        out[3 * x] = (BYTE)c;
        out[3 * x + 1] = (BYTE)(c >> 8);
        out[3 * x + 2] = (BYTE)(c >> 16);
    }
}

bool ok(int rc) {
    return rc == 0;
}

} // namespace

ROP4 MixToRop4(MIX mix) {
    return (ROP4)Rop2ToRop3[(mix >> 8) & 15] << 8 | Rop2ToRop3[mix & 15];
}

MIX Rop4ToMix(ROP4 rop4) {
    return (MIX)mixOf((BYTE)(rop4 >> 8)) << 8 | mixOf((BYTE)rop4);
}

BYTE XlRop3Convert(PXLPDEV, int kind, ROP4 rop4) {
    const BYTE rop3 = (BYTE)rop4;
    if (kind != XL_OBJ_PEN) return rop3;
    return rop3 == 0xA0 || rop3 == 0xAA || rop3 == 0xF0 || rop3 == 0xFA ? rop3 : 0xF0;
}

BOOL SetObjectColor(PXLPDEV pdev, int kind, POINTL* brushOrigin, BRUSHOBJ* brush, ROP4 rop4) {
    if (!pdev) return FALSE;
    PXLENC xl = &pdev->xl;
    const RealizedBrush* rb = nullptr;
    if (brush && brush->iSolidColor == 0xFFFFFFFF) {
        rb = static_cast<const RealizedBrush*>(BRUSHOBJ_pvGetRbrush(brush));
        if (!rb) return FALSE;
    }
    const BYTE rop3 = XlRop3Convert(pdev, kind, rop4);
    const int pattern =
        (Rop4ToMix(rop4) >> 8) == R2_NOP ? XL_PATTERN_TRANSPARENT : XL_PATTERN_OPAQUE;
    if (!ok(xl_setrop(xl, rop3))) return FALSE;

    if (!rb) {
        if (!ok(xl_setpainttxmode(xl, 0)) || !ok(xl_setsourcetxmode(xl, 0))) return FALSE;
        return !brush || XlSetSolidColor(pdev, brush->iSolidColor, kind, XL_OBJ_GRAPHICS);
    }
    if (rb->style < HS_DDI_MAX)
        // The hatch lines are the 0 bits and take the hatch colour, entry 1.
        return XlSetHatchPattern(pdev, kind, pattern, RBrushPaletteEntry(rb, 1),
                                 RBrushPaletteEntry(rb, 0), brushOrigin, rb->style);
    if (rb->format == BMF_1BPP)
        // A pixel of value v shows entry v: 0 bits are the foreground.
        return XlSetMaskPattern(pdev, kind, pattern, RBrushPaletteEntry(rb, 0),
                                RBrushPaletteEntry(rb, 1), brushOrigin, rb->width, rb->height,
                                RBrushBits(rb), XL_PATSIZE_PATTERN);
    return XlSetPattern(pdev, kind, brushOrigin, rb);
}

extern "C" BOOL DrvRealizeBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ*,
                                XLATEOBJ* xlate, ULONG iHatch) {
    if (!brush || !target || !pattern || !xlate || !bValidatePDEV(target->dhpdev)) {
        EngSetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const bool hatch = iHatch < HS_DDI_MAX;
    ULONG bpp = 0, srcBpp = 0, entries = kHatchEntries;
    LONG width = 0, height = 0;
    ULONGLONG rowBytes = 0, used = 0;
    if (!hatch) {
        srcBpp = ConvertBpp(pattern->iBitmapFormat);
        bpp = keptBpp(srcBpp);
        width = pattern->sizlBitmap.cx;
        height = pattern->sizlBitmap.cy;
        if (!bpp || width <= 0 || height <= 0 || !pattern->pvScan0) return FALSE;
        rowBytes = ((ULONGLONG)width * bpp + 31) >> 5 << 2;
        // Every row read must lie inside the pattern's own rows.
        const ULONGLONG delta = pattern->lDelta < 0 ? -(LONGLONG)pattern->lDelta : pattern->lDelta;
        used = ((ULONGLONG)width * srcBpp + 7) / 8;
        if (delta < used) return FALSE;
        if (bpp <= 8)
            entries = 1u << bpp;
        else
            entries = (xlate->flXlate & XO_TABLE) && xlate->pulXlate ? xlate->cEntries : 0;
    }
    const ULONGLONG bitsSize = rowBytes * (ULONGLONG)height;
    const ULONGLONG total = XL_RBRUSH_BITS + bitsSize + 4ull * entries;
    if (total > 0xFFFFFFFFull) return FALSE;
    auto* rb = static_cast<RealizedBrush*>(BRUSHOBJ_pvAllocRbrush(brush, (ULONG)total));
    if (!rb) return FALSE;
    BYTE* base = reinterpret_cast<BYTE*>(rb);
    rb->style = iHatch;
    rb->paletteCount = entries;
    rb->paletteOffset = (ULONG)(XL_RBRUSH_BITS + bitsSize);
    for (ULONG i = 0; i < entries; ++i) {
        ULONG c = translated(xlate, i);
        std::memcpy(base + rb->paletteOffset + 4 * (size_t)i, &c, sizeof c);
    }

    if (!hatch) {
        rb->width = width;
        rb->height = height;
        rb->flags = pattern->fjBitmap | BMF_TOPDOWN;
        rb->format = bpp <= 8 ? pattern->iBitmapFormat : BMF_24BPP;
        BYTE* out = base + XL_RBRUSH_BITS;
        const BYTE* in = static_cast<const BYTE*>(pattern->pvScan0);
        for (LONG y = 0; y < height; ++y, in += pattern->lDelta) {
            if (bpp <= 8) {
                // The padding stays zero.
                std::memcpy(out, in, (size_t)used);
                out += rowBytes;
            } else {
                copyDirectRow(out, in, width, srcBpp, xlate);
                out += (size_t)width * 3;
            }
        }
    }
    brush->pvRbrush = rb;
    return TRUE;
}
