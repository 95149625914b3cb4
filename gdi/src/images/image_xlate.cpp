// Source rows as device colours: the translation plan of a source, and rows
// translated to 3-byte colours or to one bit a pixel for mask images.
#include "gdi/image.h"

#include "win/win32k.h"

#include <cstring>

namespace {

ULONG read24(const BYTE* p) {
    return p[0] | (ULONG)p[1] << 8 | (ULONG)p[2] << 16;
}

ULONG read32(const BYTE* p) {
    return read24(p) | (ULONG)p[3] << 24;
}

void put3(BYTE* out, ULONG c) {
    out[0] = (BYTE)c;
    out[1] = (BYTE)(c >> 8);
    out[2] = (BYTE)(c >> 16);
}

// The device colour of an indexed pixel; an index past the table, or no
// table at all, is no colour the caller can rely on.
bool tableEntry(XLATEOBJ* xlate, ULONG index, ULONG* colour) {
    if (!xlate || !(xlate->flXlate & XO_TABLE) || !xlate->pulXlate || index >= xlate->cEntries)
        return false;
    *colour = xlate->pulXlate[index];
    return true;
}

} // namespace

ULONG CheckXlateObj(XLATEOBJ* xlate, ULONG bpp) {
    if (!xlate || bpp < 16) return 0;
    if (bpp == 16) return XL_XLATE_PIXEL;
    const ULONG b = XLATEOBJ_iXlate(xlate, 0xFF), g = XLATEOBJ_iXlate(xlate, 0xFF00),
                r = XLATEOBJ_iXlate(xlate, 0xFF0000), top = XLATEOBJ_iXlate(xlate, 0xFF000000);
    if (b == 0xFF0000 && g == 0xFF00 && r == 0xFF && top == 0)
        return XL_XLATE_PIXEL | XL_XLATE_SWAP;
    // An identity keeps the bytes as they are: a copy, not a call per pixel.
    if (b == 0xFF && g == 0xFF00 && r == 0xFF0000) return XL_XLATE_PIXEL | XL_XLATE_LOW3;
    return XL_XLATE_PIXEL;
}

void XlateColor(const BYTE* src, BYTE* out, XLATEOBJ* xlate, ULONG plan, ULONG bpp, ULONG count) {
    // The plan is the same for every pixel of a row: one loop for each.
    const ULONG step = bpp / 8;
    if (bpp == 16) {
        for (ULONG i = 0; i < count; ++i, src += step, out += 3)
            put3(out, xlate ? XLATEOBJ_iXlate(xlate, src[0] | (ULONG)src[1] << 8) : 0);
    } else if (plan & XL_XLATE_SWAP) {
        for (ULONG i = 0; i < count; ++i, src += step, out += 3) {
            out[0] = src[2];
            out[1] = src[1];
            out[2] = src[0];
        }
    } else if ((plan & XL_XLATE_LOW3) || !xlate) {
        if (step == 3) {
            std::memcpy(out, src, (size_t)count * 3);
            return;
        }
        for (ULONG i = 0; i < count; ++i, src += step, out += 3) {
            out[0] = src[0];
            out[1] = src[1];
            out[2] = src[2];
        }
    } else {
        for (ULONG i = 0; i < count; ++i, src += step, out += 3)
            put3(out, XLATEOBJ_iXlate(xlate, bpp == 24 ? read24(src) : read32(src)));
    }
}

void XlateColorAndXbppTo1bppForRop184(const BYTE* src, BYTE* out, XLATEOBJ* xlate, ULONG plan,
                                      ULONG bpp, ULONG count) {
    for (ULONG i = 0; i < (count + 7) / 8; ++i)
        out[i] = 0;
    for (ULONG i = 0; i < count; ++i) {
        bool white;
        if (bpp <= 8) {
            ULONG c;
            white = tableEntry(xlate, XlPixelIndex(src, i, bpp), &c) && (c & 0xFFFFFF) == 0xFFFFFF;
        } else {
            BYTE dev[3];
            XlateColor(src + (size_t)i * (bpp / 8), dev, xlate, plan, bpp, 1);
            white = dev[0] == 0xFF && dev[1] == 0xFF && dev[2] == 0xFF;
        }
        if (white) out[i >> 3] |= (BYTE)(0x80 >> (i & 7));
    }
}
