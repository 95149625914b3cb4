// Graphics-state writers that skip what the printer already holds. A value
// goes into the cache only after its operator was written whole, so a failed
// write never leaves the cache claiming a state the printer has not got.
#include "gdi/xl_encoder.h"
#include "gdi/xl_tags.h"

#include <cstring>

namespace {

// Writes value, attribute and operator in stream order; || stops at the first non-zero (failed)
// write and yields -1, leaving the later parts unwritten.
int writeU8(PXLENC p, BYTE attr, BYTE v, BYTE op) {
    return (xl_data_ubyte(p, v) || xl_attribute(p, attr) || xl_tag(p, op)) ? -1 : 0;
}

// The one-byte cached setters.
int cachedU8(PXLENC p, BYTE& cache, BYTE attr, BYTE v, BYTE op) {
    // A match costs no output; otherwise the cache changes only after all three parts were
    // written.
    if (cache == v) return 0;
    if (writeU8(p, attr, v, op)) return -1;
    cache = v;
    return 0;
}

// Same pattern as writeU8, for a real32 x/y pair.
int writeRealXY(PXLENC p, BYTE attr, const FLOATOBJ* x, const FLOATOBJ* y, BYTE op) {
    return (xl_data_real32_xy(p, x, y) || xl_attribute(p, attr) || xl_tag(p, op)) ? -1 : 0;
}

// Angles go out as uint16: a negative angle is the same direction in 0..359.
int writeCharAngle(PXLENC p, SHORT angle) {
    // Widened to LONG before the modulo; for example -90 gives -90 % 360 = -90, +360 = 270, % 360
    // = 270. Positive angles are sent unchanged.
    LONG a = angle;
    if (a < 0) a = (a % 360 + 360) % 360;
    return (xl_data_uint16(p, (WORD)a) || xl_attribute(p, XLA_CharAngle) ||
            xl_tag(p, XLO_SetCharAngle))
               ? -1
               : 0;
}

// Initial cached font name set by xlfont_InitXLCGS.
const char kNoFont[] = "No Font";

} // namespace

// Sets charInvalid. While it is set, every char setter in this file writes even when its value
// matches the cache.
void xlfont_InitXLCGS(PXLENC pdev) {
    XLCGS& c = pdev->cgs;
    c.charInvalid = 1;
    c.charAngle = 0;
    FLOATOBJ_SetLong(&c.charScaleX, 1);
    FLOATOBJ_SetLong(&c.charScaleY, 1);
    FLOATOBJ_SetLong(&c.charShearX, 0);
    FLOATOBJ_SetLong(&c.charShearY, 0);
    FLOATOBJ_SetLong(&c.charBold, 0);
    c.charSubMode = 0;
    c.writingMode = 0;
    std::memset(c.fontName, 0, sizeof c.fontName);
    // sizeof kNoFont includes the terminator, so strnlen on the cache later finds the name's
    // length.
    std::memcpy(c.fontName, kNoFont, sizeof kNoFont);
    // Marks the cached name as a valid base for SetFont's comparison.
    c.fontNameKnown = 1;
    FLOATOBJ_SetLong(&c.charSize, 0);
    c.symbolSet = 0;
}

void XlInitCgs(PXLENC pdev) {
    XLCGS& c = pdev->cgs;
    c.fillMode = 0;
    c.miterLimit = 10;
    // The real form starts at -1, so the first real setter call with any other value is written.
    FLOATOBJ_SetLong(&c.miterLimitR, -1);
    c.lineCap = 0;
    c.lineJoin = 0;
    c.dashCount = 0;
    std::memset(c.dash, 0, sizeof c.dash);
    c.dashOffset = 0;
    c.penWidth = 1;
    c.paintTxMode = 0;
    c.sourceTxMode = 0;
    c.rop3 = 252;
    // The char state is reset as part of the whole graphics state.
    xlfont_InitXLCGS(pdev);
}

int xl_setfillmode(PXLENC pdev, BYTE mode) {
    return cachedU8(pdev, pdev->cgs.fillMode, XLA_FillMode, mode, XLO_SetFillMode);
}
int xl_setlinecap(PXLENC pdev, BYTE cap) {
    return cachedU8(pdev, pdev->cgs.lineCap, XLA_LineCapStyle, cap, XLO_SetLineCap);
}
int xl_setlinejoin(PXLENC pdev, BYTE join) {
    return cachedU8(pdev, pdev->cgs.lineJoin, XLA_LineJoinStyle, join, XLO_SetLineJoin);
}
int xl_setpainttxmode(PXLENC pdev, BYTE mode) {
    return cachedU8(pdev, pdev->cgs.paintTxMode, XLA_TxMode, mode, XLO_SetPaintTxMode);
}
int xl_setsourcetxmode(PXLENC pdev, BYTE mode) {
    // Shares XLA_TxMode with the paint setter, but keeps its own cache field and operator.
    return cachedU8(pdev, pdev->cgs.sourceTxMode, XLA_TxMode, mode, XLO_SetSourceTxMode);
}
int xl_setrop(PXLENC pdev, BYTE rop3) {
    return cachedU8(pdev, pdev->cgs.rop3, XLA_ROP3, rop3, XLO_SetROP);
}

int xl_setpenwidth(PXLENC pdev, SHORT width) {
    // Same cache-after-write rule as cachedU8; the value is sent as uint16.
    if (pdev->cgs.penWidth == width) return 0;
    if (xl_data_uint16(pdev, (WORD)width) || xl_attribute(pdev, XLA_PenWidth) ||
        xl_tag(pdev, XLO_SetPenWidth))
        return -1;
    pdev->cgs.penWidth = width;
    return 0;
}

int xl_setmiterlimit(PXLENC pdev, SHORT limit) {
    XLCGS& c = pdev->cgs;
    if (c.miterLimit == limit) return 0;
    if (xl_data_uint16(pdev, (WORD)limit) || xl_attribute(pdev, XLA_MiterLength) ||
        xl_tag(pdev, XLO_SetMiterLimit))
        return -1;
    c.miterLimit = limit;
    // Both forms use XLA_MiterLength. Each one invalidates the other's cache, so switching forms
    // is always written.
    FLOATOBJ_SetLong(&c.miterLimitR, -1); // the real form must be sent again
    return 0;
}

int xl_setmiterlimit_r32(PXLENC pdev, const FLOATOBJ* limit) {
    XLCGS& c = pdev->cgs;
    if (FLOATOBJ_Equal(&c.miterLimitR, limit)) return 0;
    if (xl_data_real32(pdev, limit) || xl_attribute(pdev, XLA_MiterLength) ||
        xl_tag(pdev, XLO_SetMiterLimit))
        return -1;
    c.miterLimitR = *limit;
    // (SHORT)0xFFFF is -1, which makes the next integer call differ unless it passes -1.
    c.miterLimit = (SHORT)0xFFFF; // the integer form must be sent again
    return 0;
}

int xl_setlinedash_solid(PXLENC pdev) {
    XLCGS& c = pdev->cgs;
    // A dashCount of 0 means solid, so a solid line after init or after another solid call writes
    // nothing.
    if (c.dashCount == 0) return 0;
    if (writeU8(pdev, XLA_SolidLine, 0, XLO_SetLineDash)) return -1;
    c.dashCount = 0;
    return 0;
}

int xl_setlinedash_dash(PXLENC pdev, ULONG count, const WORD* values, SHORT offset) {
    XLCGS& c = pdev->cgs;
    // A null array is rejected only when there are elements to read.
    if (count && !values) return -1;
    // Only patterns the cache can hold whole can match it.
    if (count <= XL_DASH_MAX && c.dashCount == count && c.dashOffset == offset &&
        std::memcmp(c.dash, values, count * sizeof(WORD)) == 0)
        return 0;
    if (xl_data_uint16_array(pdev, values, count) || xl_attribute(pdev, XLA_LineDashStyle))
        return -1;
    // The offset attribute is left out of the operator when it is zero.
    if (offset != 0 && (xl_data_uint16(pdev, (WORD)offset) || xl_attribute(pdev, XLA_DashOffset)))
        return -1;
    if (xl_tag(pdev, XLO_SetLineDash)) return -1;
    c.dashOffset = offset;
    // A pattern longer than the cache is not stored truncated; it is marked XL_DASH_UNKNOWN
    // instead.
    if (count <= XL_DASH_MAX) {
        c.dashCount = (WORD)count;
        if (count) std::memcpy(c.dash, values, count * sizeof(WORD));
    } else {
        c.dashCount = XL_DASH_UNKNOWN;
    }
    return 0;
}

// ---- Char state ---------------------------------------------------------------------------

int xl_SetCharAngle(PXLENC pdev, SHORT angle) {
    XLCGS& c = pdev->cgs;
    // Skips the write only when the char state is valid and the angle matches.
    if (!c.charInvalid && c.charAngle == angle) return 0;
    if (writeCharAngle(pdev, angle)) return -1;
    c.charAngle = angle;
    return 0;
}

namespace {

// Scale and shear share their rule: after one written on a valid char
// state, the angle follows so that the printer applies it last.
int charXY(PXLENC p, FLOATOBJ& cx, FLOATOBJ& cy, const FLOATOBJ* x, const FLOATOBJ* y, BYTE attr,
           BYTE op) {
    XLCGS& c = p->cgs;
    // The check requires both coordinates to match on a valid char state.
    if (!c.charInvalid && FLOATOBJ_Equal(&cx, x) && FLOATOBJ_Equal(&cy, y)) return 0;
    if (writeRealXY(p, attr, x, y, op)) return -1;
    cx = *x;
    cy = *y;
    // The angle is re-sent from the cache only on a valid char state; on an invalid one it is not
    // rewritten here.
    if (!c.charInvalid && writeCharAngle(p, c.charAngle)) return -1;
    return 0;
}

} // namespace

int xl_SetCharScale(PXLENC pdev, const FLOATOBJ* x, const FLOATOBJ* y) {
    return charXY(pdev, pdev->cgs.charScaleX, pdev->cgs.charScaleY, x, y, XLA_CharScale,
                  XLO_SetCharScale);
}

int xl_SetCharShear(PXLENC pdev, const FLOATOBJ* x, const FLOATOBJ* y) {
    return charXY(pdev, pdev->cgs.charShearX, pdev->cgs.charShearY, x, y, XLA_CharShear,
                  XLO_SetCharShear);
}

int xl_SetCharBoldValue(PXLENC pdev, const FLOATOBJ* bold) {
    XLCGS& c = pdev->cgs;
    if (!c.charInvalid && FLOATOBJ_Equal(&c.charBold, bold)) return 0;
    if (xl_data_real32(pdev, bold) || xl_attribute(pdev, XLA_CharBoldValue) ||
        xl_tag(pdev, XLO_SetCharBoldValue))
        return -1;
    c.charBold = *bold;
    return 0;
}

int xl_SetCharSubMode(PXLENC pdev, ULONG count, const BYTE* modes) {
    XLCGS& c = pdev->cgs;
    // Rejects an empty or null array. Only modes[0] is cached and compared, so later bytes do not
    // affect the skip.
    if (count == 0 || !modes) return -1;
    if (!c.charInvalid && c.charSubMode == modes[0]) return 0;
    if (xl_data_ubyte_array(pdev, modes, count) || xl_attribute(pdev, XLA_CharSubModeArray) ||
        xl_tag(pdev, XLO_SetCharSubMode))
        return -1;
    c.charSubMode = modes[0];
    return 0;
}

int xl_SetCharAttributes(PXLENC pdev, BYTE writingMode) {
    XLCGS& c = pdev->cgs;
    if (!c.charInvalid && c.writingMode == writingMode) return 0;
    if (writeU8(pdev, XLA_WritingMode, writingMode, XLO_SetCharAttributes)) return -1;
    c.writingMode = writingMode;
    return 0;
}

int xl_SetFont(PXLENC pdev, ULONG nameLength, const BYTE* name, const FLOATOBJ* charSize,
               WORD symbolSet) {
    XLCGS& c = pdev->cgs;
    if (!name || !charSize) return -1;
    // Strictly less, so a stored name always keeps a terminating zero for strnlen.
    bool fits = nameLength < sizeof c.fontName;
    // A match also needs the cached name's length to equal nameLength, so a cached name that is
    // longer but shares a prefix is still written.
    if (!c.charInvalid && c.fontNameKnown && fits && FLOATOBJ_Equal(&c.charSize, charSize) &&
        c.symbolSet == symbolSet && strnlen(c.fontName, sizeof c.fontName) == nameLength &&
        std::memcmp(c.fontName, name, nameLength) == 0)
        return 0;
    // Name, size and symbol set go out as three attribute pairs before the single SetFont
    // operator.
    if (xl_data_ubyte_array(pdev, name, nameLength) || xl_attribute(pdev, XLA_FontName) ||
        xl_data_real32(pdev, charSize) || xl_attribute(pdev, XLA_CharSize) ||
        xl_data_uint16(pdev, symbolSet) || xl_attribute(pdev, XLA_SymbolSet) ||
        xl_tag(pdev, XLO_SetFont))
        return -1;
    // A name too long for the copy leaves the cache unknown, so the next
    // SetFont is written whatever it names.
    std::memset(c.fontName, 0, sizeof c.fontName);
    // The copy happens only after the whole operator was written.
    if (fits) std::memcpy(c.fontName, name, nameLength);
    // Cleared when the name did not fit, so the next SetFont comparison fails.
    c.fontNameKnown = fits ? 1 : 0;
    c.charSize = *charSize;
    c.symbolSet = symbolSet;
    return 0;
}
