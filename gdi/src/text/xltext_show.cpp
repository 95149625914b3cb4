// Writing a run: the ROP and text colour, the codes, and the char state,
// font, position and Text with the spacing of the glyphs.
#include "gdi/brush.h"
#include "gdi/xl_attr.h"
#include "gdi/xl_tags.h"
#include "gdi/xltext.h"

#include <cstdint>
#include <cstring>

namespace {

// One spacing entry; false when it does not fit a signed 16-bit value.
bool entry(int64_t v, SHORT* out) {
    if (v < INT16_MIN || v > INT16_MAX) return false;
    *out = (SHORT)v;
    return true;
}

} // namespace

// The low byte of the ROP4 is the ROP sent; under EXTRA_HP_COMPATIBLE 0xF0 is sent as 0xFC.
BOOL xltext_SetStringColor(PXLPDEV pdev, BRUSHOBJ* brush, int target, MIX mix) {
    if (!pdev) return FALSE;
    PXLENC xl = &pdev->xl;
    BYTE rop = (BYTE)(MixToRop4(mix) & 0xFF);
    if (DDMS_GetBool(pdev, EXTRA_HP_COMPATIBLE) && rop == 0xF0) rop = 0xFC;
    if (xl_setrop(xl, rop)) return FALSE;
    if (brush) {
        // An iSolidColor of 0xFFFFFFFF, a brush with no solid colour, is sent as colour 0; a null
        // brush leaves the colour unchanged.
        const ULONG color = brush->iSolidColor == 0xFFFFFFFF ? 0 : brush->iSolidColor;
        if (!XlSetSolidColor(pdev, color, target, XL_OBJ_TEXT)) return FALSE;
    }
    return xl_setpainttxmode(xl, 0) == 0 && xl_setsourcetxmode(xl, 0) == 0 &&
           XlSetFillMode(pdev, FP_WINDINGMODE);
}

int xltext_CreateXLText(PXLPDEV pdev, ULONG count, const WCHAR* text, WORD* codes) {
    (void)pdev;
    // WCHAR and WORD are both 16 bits, so units copy one for one.
    if (count && text && codes) std::memcpy(codes, text, count * sizeof(WORD));
    return 0;
}

// Decides which axes carry per-glyph advances, builds them, then sends char state, font, cursor
// and angle before the Text.
int xltext_Show(PXLPDEV pdev, FONTOBJ* font, STROBJ* str, ULONG count, const GLYPHPOS* glyphs,
                const WORD* codes, const FontGS* gs, const WCHAR* text) {
    (void)font;
    (void)text;
    if (!pdev || !str || !glyphs || !codes || !gs || count == 0) return -1;
    PXLENC xl = &pdev->xl;

    bool xs = false, ys = false;
    // A single glyph takes an x array only.
    if (count == 1) {
        xs = true;
    } else if (str->ulCharInc) {
        (str->flAccel & SO_HORIZONTAL ? xs : ys) = true;
    } else {
        bool sameX = true, sameY = true;
        for (ULONG i = 1; i < count; ++i) {
            sameX = sameX && glyphs[i].ptl.x == glyphs[0].ptl.x;
            sameY = sameY && glyphs[i].ptl.y == glyphs[0].ptl.y;
        }
        // Equal y values give x advances only, and equal x values with differing y give y only;
        // when both vary, both arrays are sent.
        xs = sameY || !sameX;
        ys = !sameY;
    }
    XlSmallArray<SHORT, 256> xd(xs ? count : 0), yd(ys ? count : 0);
    if ((xs && !xd.p) || (ys && !yd.p)) return -1;
    int64_t inc = (int64_t)str->ulCharInc;
    // Reversed strings step backward: ulCharInc 12 becomes -12 per glyph.
    if (str->flAccel & SO_REVERSED) inc = -inc;
    // Entry i is the step from glyph i to glyph i+1, leaving count-1 steps.
    for (ULONG i = 0; i + 1 < count; ++i) {
        const POINTL& a = glyphs[i].ptl;
        const POINTL& b = glyphs[i + 1].ptl;
        // A step outside 16 bits fails the whole run with -1.
        if (xs && !entry(str->ulCharInc ? inc : (int64_t)b.x - a.x, &xd.p[i])) return -1;
        if (ys && !entry(str->ulCharInc ? inc : (int64_t)b.y - a.y, &yd.p[i])) return -1;
    }

    // The name may fill its array without a NUL, so strnlen bounds the length.
    const ULONG nameLength = (ULONG)strnlen(gs->fontName, sizeof gs->fontName);
    // Char state comes before the font; the cursor sits at the first glyph's origin; any nonzero
    // return fails.
    if (xl_SetCharBoldValue(xl, &gs->bold) || xl_SetCharShear(xl, &gs->shearX, &gs->shearY) ||
        xl_SetCharScale(xl, &gs->scaleX, &gs->scaleY) || xl_SetCharSubMode(xl, 1, &gs->subMode) ||
        xl_SetCharAttributes(xl, gs->writingMode) ||
        xl_SetFont(xl, nameLength, (const BYTE*)gs->fontName, &gs->charSize, gs->symbolSet) ||
        xl_setcursor(xl, glyphs[0].ptl.x, glyphs[0].ptl.y) || xl_SetCharAngle(xl, gs->charAngle))
        return -1;
    return xl_Text(xl, count, codes, xs, ys, xd.p, yd.p);
}
