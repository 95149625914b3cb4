// Line attributes of a pen: join, cap, miter limit, width, the dash pattern,
// and the transform that scales a geometric pen with its world.
#include "gdi/xl_attr.h"

#include "win/win32k.h"

#include <algorithm>
#include <cmath>

namespace {

// GDI values to PCL XL values, indexed by the GDI value.
constexpr BYTE kCapMap[3] = {1, 2, 0};  // round, square, butt
constexpr BYTE kJoinMap[3] = {1, 2, 0}; // round, bevel, miter

// The encoder calls return 0 on success, which becomes TRUE here.
bool ok(int rc) {
    return rc == 0;
}

// A 16-bit operand from the integer part of a single: 0..65535.
SHORT u16Of(FLOATL e) {
    // Negative values become 0 and values above 65535 become 65535. The result is carried in a
    // SHORT, so 40000 keeps its bit pattern but reads as negative there.
    return (SHORT)(WORD)std::clamp<LONG>(FLOATLONG2LONG(e), 0, 0xFFFF);
}

// No origin, no rotation, unit scales: the result XlSetGeoLineCtm leaves whenever no transform is
// needed.
void setIdentity(XLCONVCTM* t) {
    t->originX = t->originY = 0;
    t->rotation = 0;
    FLOATOBJ_SetLong(&t->scaleX, 1);
    FLOATOBJ_SetLong(&t->scaleY, 1);
}

FLOATOBJ absOf(const FLOATOBJ& v) {
    FLOATOBJ r = v;
    if (FLOATOBJ_LessThanLong(&r, 0)) FLOATOBJ_Neg(&r);
    return r;
}

// A scale is usable only when it is finite and nonzero.
bool usableScale(const FLOATOBJ& s) {
    FLOATL f = FLOATOBJ_GetFloat(&s);
    return std::isfinite(f) && f != 0;
}

} // namespace

BOOL XlSetLineCap(PXLPDEV pdev, ULONG endCap) {
    if (!pdev) return FALSE;
    // Values of 3 or more send 0, the same value kCapMap gives for GDI value 2. Joins below are
    // treated alike.
    return ok(xl_setlinecap(&pdev->xl, endCap < 3 ? kCapMap[endCap] : 0));
}

BOOL XlSetLineJoin(PXLPDEV pdev, ULONG join) {
    if (!pdev) return FALSE;
    return ok(xl_setlinejoin(&pdev->xl, join < 3 ? kJoinMap[join] : 0));
}

BOOL XlSetFillMode(PXLPDEV pdev, FLONG fillMode) {
    if (!pdev) return FALSE;
    // Only FP_ALTERNATEMODE sends 1. Every other mode sends 0.
    return ok(xl_setfillmode(&pdev->xl, fillMode == FP_ALTERNATEMODE ? 1 : 0));
}

BOOL XlSetMiterLimit(PXLPDEV pdev, FLOATL limit) {
    if (!pdev) return FALSE;
    FLOATOBJ f;
    FLOATOBJ_SetFloat(&f, PFLOAT2FLOATLONG(&limit));
    // The negated test also catches NaN, so both NaN and limits below 1 become 1.
    if (!(FLOATOBJ_GetFloat(&f) >= 1)) FLOATOBJ_SetLong(&f, 1);
    // With the HP-compatible option, only the integer part is sent as a 16-bit value. Otherwise
    // the limit is sent as a real32.
    if (DDMS_GetBool(pdev, EXTRA_HP_COMPATIBLE))
        return ok(xl_setmiterlimit(&pdev->xl, u16Of(FLOATOBJ_GetFloat(&f))));
    return ok(xl_setmiterlimit_r32(&pdev->xl, &f));
}

BOOL XlSetPenWidth(PXLPDEV pdev, FLOATL width) {
    if (!pdev) return FALSE;
    return ok(xl_setpenwidth(&pdev->xl, u16Of(width)));
}

BOOL XlSetLineStyle(PXLPDEV pdev, ULONG count, const FLOAT_LONG* style, FLOAT_LONG styleState,
                    FLONG flags, ULONG factor) {
    // Sends a dash pattern scaled by factor, or a solid line when there are no entries or all are
    // zero. Geometric styles read the float part of each entry, cosmetic styles the integer part.
    if (!pdev) return FALSE;
    PXLENC xl = &pdev->xl;
    if (count == 0 || !style) return ok(xl_setlinedash_solid(xl));
    // The count must fit the array header's 16-bit limit.
    if (count > 0xFFFF) return FALSE;
    const bool geometric = (flags & LA_GEOMETRIC) != 0;
    const bool startGap = (flags & LA_STARTGAP) != 0;
    auto value = [&](FLOAT_LONG v) -> LONGLONG { return geometric ? FLOATLONG2LONG(v.e) : v.l; };
    // factor is capped at 65535 so the products below stay within 64 bits.
    const LONGLONG f = std::min<ULONG>(factor, 0xFFFF);

    bool any = false;
    for (ULONG i = 0; i < count; ++i)
        any = any || value(style[i]) != 0;
    if (!any) return ok(xl_setlinedash_solid(xl));

    auto* dash = static_cast<WORD*>(EngAllocMem(0, count * sizeof(WORD), XL_POOL_TAG));
    if (!dash) return FALSE;
    // With a start gap the pattern begins on its last entry (the gap before
    // the first dash) and the offset steps over it again.
    LONGLONG period = 0;
    for (ULONG i = 0; i < count; ++i) {
        // With a start gap, i = 0 takes the last entry. For example, entries a,b,c are sent as
        // c,a,b.
        const ULONG from = startGap ? (i + count - 1) % count : i;
        // Each scaled entry is clamped to 1..65535, so no dash or gap shrinks to nothing.
        dash[i] = (WORD)std::clamp<LONGLONG>(value(style[from]) * f, 1, 0xFFFF);
        period += dash[i];
    }
    // An odd count repeats with dashes and gaps exchanged.
    if (count % 2) period *= 2;
    // The offset is the style state, plus the start gap when there is one, scaled by factor and
    // reduced to 0..period-1. With no gap, a style state of 20, a period of 18 and a factor of 1
    // give 2. A negative remainder is moved up by one period.
    LONGLONG offset = ((startGap ? value(style[count - 1]) : 0) + value(styleState)) * f % period;
    if (offset < 0) offset += period;
    offset = std::min<LONGLONG>(offset, 0xFFFF);
    BOOL done = ok(xl_setlinedash_dash(xl, count, dash, (SHORT)(WORD)offset));
    EngFreeMem(dash);
    return done;
}

// Sends join, cap, miter limit, width and then the dash pattern. It stops at the first failure,
// and the attributes already written stay sent.
BOOL XlSetLineAttrs(PXLPDEV pdev, const LINEATTRS* line) {
    if (!pdev || !line) return FALSE;
    const bool geometric = (line->fl & LA_GEOMETRIC) != 0;
    if (!XlSetLineJoin(pdev, line->iJoin) || !XlSetLineCap(pdev, line->iEndCap) ||
        !XlSetMiterLimit(pdev, line->eMiterLimit) ||
        !XlSetPenWidth(pdev, geometric ? line->elWidth.e : LONG2FLOATLONG(line->elWidth.l)))
        return FALSE;
    if (geometric)
        return XlSetLineStyle(pdev, line->cstyle, line->pstyle, line->elStyleState, line->fl, 1);
    // LA_ALTERNATE is sent as a one-on, one-off pattern with a factor of 1, whatever cstyle holds.
    if (line->fl & LA_ALTERNATE) {
        FLOAT_LONG alternate[2];
        alternate[0].l = alternate[1].l = 1;
        return XlSetLineStyle(pdev, 2, alternate, line->elStyleState, line->fl, 1);
    }
    // Cosmetic styles are scaled by the stretch size times resolution over 1200, with integer
    // division. For example, a stretch of 8 at 600 gives 4.
    const ULONG factor = GetPatternStretchSize(pdev, XL_STRETCH_LINESTYLE) *
                         DDMS_GetWord(pdev, DDMID_X_RESOLUTION) / 1200;
    return XlSetLineStyle(pdev, line->cstyle, line->pstyle, line->elStyleState, line->fl, factor);
}

// Fills ctm with the rotation and axis scales of a geometric pen's world transform. It leaves the
// identity and returns TRUE whenever the transform is absent, not needed, or unusable. FALSE means
// ctm is null or the transform could not be read.
BOOL XlSetGeoLineCtm(PXLPDEV pdev, const LINEATTRS* line, XFORMOBJ* xform, XLCONVCTM* ctm) {
    if (!ctm) return FALSE;
    setIdentity(ctm);
    if (!pdev || !line || !xform || !(line->fl & LA_GEOMETRIC)) return TRUE;
    // A width below 1 world unit is a hairline, which needs no transform.
    const bool styled = line->cstyle != 0 && line->pstyle;
    if (!styled && FLOATLONG2LONG(line->elWidth.e) < 1) return TRUE;

    FLOATOBJ_XFORM m;
    const ULONG kind = XFORMOBJ_iGetFloatObjXform(xform, &m);
    if (kind == DDI_ERROR) return FALSE;
    if (kind == GX_IDENTITY || kind == GX_OFFSET) return TRUE;

    SHORT rotation = 0;
    FLOATOBJ sx, sy;
    // Axis-aligned case: the scales are the diagonal magnitudes. Rotation 180 needs neither
    // diagonal entry to be positive and at least one to be negative, and is never chosen for
    // GX_SCALE. For example, eM11 -2 and eM22 -3 give 180 with scales 2 and 3.
    if (kind == GX_SCALE || (FLOATOBJ_EqualLong(&m.eM12, 0) && FLOATOBJ_EqualLong(&m.eM21, 0))) {
        if (kind != GX_SCALE && !FLOATOBJ_GreaterThanLong(&m.eM11, 0) &&
            !FLOATOBJ_GreaterThanLong(&m.eM22, 0) &&
            (FLOATOBJ_LessThanLong(&m.eM11, 0) || FLOATOBJ_LessThanLong(&m.eM22, 0)))
            rotation = 180;
        sx = absOf(m.eM11);
        sy = absOf(m.eM22);
    } else if (FLOATOBJ_EqualLong(&m.eM11, 0) && FLOATOBJ_EqualLong(&m.eM22, 0)) {
        const bool m12pos = FLOATOBJ_GreaterThanLong(&m.eM12, 0);
        const bool m12neg = FLOATOBJ_LessThanLong(&m.eM12, 0);
        const bool m21pos = FLOATOBJ_GreaterThanLong(&m.eM21, 0);
        const bool m21neg = FLOATOBJ_LessThanLong(&m.eM21, 0);
        rotation = (!m12neg && !m21pos) || m12pos || m21neg ? 90 : 270;
        sx = absOf(m.eM12);
        sy = absOf(m.eM21);
    } else {
        // General case: each scale is the length of one row of the matrix.
        sx = foHypot(m.eM11, m.eM12);
        sy = foHypot(m.eM21, m.eM22);
    }
    // A singular transform would spoil the page: its reciprocal at the
    // restore is no transform at all.
    if (!usableScale(sx) || !usableScale(sy)) return TRUE;
    ctm->rotation = rotation;
    ctm->scaleX = sx;
    ctm->scaleY = sy;
    return TRUE;
}

// Finds the square root of x² + y² without taking a root. p starts as the larger magnitude and q
// as the smaller. Each round grows p and shrinks q while p² + q² stays the same, so p closes in on
// the answer. For example, 3 and 4 give about 4.986 after one round and 4.9997 after two.
FLOATOBJ foHypot(FLOATOBJ x, FLOATOBJ y) {
    FLOATOBJ ax = absOf(x), ay = absOf(y);
    FLOATOBJ p = FLOATOBJ_LessThan(&ax, &ay) ? ay : ax;
    FLOATOBJ q = FLOATOBJ_LessThan(&ax, &ay) ? ax : ay;
    // An exact answer when the smaller part is zero. This also covers both inputs being zero,
    // which would otherwise divide 0 by 0.
    if (FLOATOBJ_EqualLong(&q, 0)) return p;
    for (int i = 0; i < 3; ++i) {
        FLOATOBJ r = q;
        FLOATOBJ_Div(&r, &p);
        FLOATOBJ_Mul(&r, &r);
        FLOATOBJ s = r;
        FLOATOBJ four = r;
        FLOATOBJ_AddLong(&four, 4);
        FLOATOBJ_Div(&s, &four);
        FLOATOBJ step = s;
        FLOATOBJ_MulLong(&step, 2);
        FLOATOBJ_Mul(&step, &p);
        FLOATOBJ_Add(&p, &step);
        FLOATOBJ_Mul(&q, &s);
    }
    return p;
}
