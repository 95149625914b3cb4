// The mathematics of the text state, in the engine's single-precision
// FLOATOBJ arithmetic: angles of the font transform, lengths of its axes and
// the emboldening of simulated bold.
#include "gdi/xltext.h"

#include "common/cmn_platform.h"
#include "common/ddd.h"
#include "common/ddd_query.h"

#include <cmath>
#include <cstdint>

namespace {

FLOATOBJ fo(FLOATL f) {
    FLOATOBJ o;
    FLOATOBJ_SetFloat(&o, f);
    return o;
}

FLOATOBJ halfPi() {
    FLOATOBJ h = fo(XL_PI);
    FLOATOBJ_DivLong(&h, 2);
    return h;
}

FLOATOBJ square(FLOATOBJ x) {
    FLOATOBJ_Mul(&x, &x);
    return x;
}

} // namespace

// Example: 90 degrees becomes 90 × pi / 180, which is pi/2; any LONG is taken, with no reduction
// to one turn.
FLOATOBJ DegToRad(LONG degrees) {
    FLOATOBJ r;
    FLOATOBJ_SetLong(&r, degrees);
    FLOATOBJ_MulFloat(&r, XL_PI);
    FLOATOBJ_DivLong(&r, 180);
    return r;
}

// The inverse of DegToRad; the result lies strictly between −360 and 360, and a value not finite
// or beyond 2e9 gives 0.
LONG RadToDeg(FLOATOBJ r) {
    FLOATOBJ_MulLong(&r, 180);
    FLOATOBJ_DivFloat(&r, XL_PI);
    const FLOATL d = FLOATOBJ_GetFloat(&r);
    // Rounded, not truncated: 60 degrees computed as 59.99998 is 60, and
    // the two axes of an upright transform get the same angle.
    if (!std::isfinite(d) || std::fabs(d) > 2.0e9f) return 0;
    // % keeps the sign: −30.2 rounds to −30 and stays −30, and 370 becomes 10; GetAngle adds a
    // turn to a negative angle.
    return (LONG)std::lround(d) % 360;
}

// An n below 2 gives 1; foSin asks for odd n up to 19.
FLOATOBJ foFact(LONG n) {
    FLOATOBJ f;
    FLOATOBJ_SetLong(&f, 1);
    for (LONG i = 2; i <= n; ++i)
        FLOATOBJ_MulLong(&f, i);
    return f;
}

// A negative n divides instead, so foPow(x, -2) is 1 / x / x; an n of 0 gives 1.
FLOATOBJ foPow(FLOATOBJ x, LONG n) {
    FLOATOBJ p;
    FLOATOBJ_SetLong(&p, 1);
    for (LONG i = 0; i < n; ++i)
        FLOATOBJ_Mul(&p, &x);
    for (LONG i = 0; i > n; --i)
        FLOATOBJ_Div(&p, &x);
    return p;
}

// Ten Taylor terms, from x to x^19/19!. Above pi, sin x = −sin(x − pi) brings an x of up to 2pi
// back into 0..pi; this is the only reduction, and a negative x is taken as it stands.
FLOATOBJ foSin(FLOATOBJ x) {
    bool negate = false;
    const FLOATOBJ pi = fo(XL_PI);
    if (FLOATOBJ_GreaterThan(&x, &pi)) {
        FLOATOBJ_Sub(&x, &pi);
        negate = true;
    }
    FLOATOBJ sum;
    FLOATOBJ_SetLong(&sum, 0);
    for (LONG k = 0; k < 10; ++k) {
        FLOATOBJ term = foPow(x, 2 * k + 1);
        const FLOATOBJ f = foFact(2 * k + 1);
        FLOATOBJ_Div(&term, &f);
        if (k % 2) FLOATOBJ_Neg(&term);
        FLOATOBJ_Add(&sum, &term);
    }
    if (negate) FLOATOBJ_Neg(&sum);
    return sum;
}

// cos x = sin(x + pi/2). Above pi, cos x = cos(2pi − x) first brings x under pi, so the sum stays
// within foSin's one reduction; 3pi/2 becomes pi/2, then pi, and sin pi is 0.
FLOATOBJ foCos(FLOATOBJ x) {
    const FLOATOBJ pi = fo(XL_PI);
    if (FLOATOBJ_GreaterThan(&x, &pi)) {
        FLOATOBJ t = pi;
        FLOATOBJ_MulLong(&t, 2);
        FLOATOBJ_Sub(&t, &x);
        x = t;
    }
    const FLOATOBJ h = halfPi();
    FLOATOBJ_Add(&x, &h);
    return foSin(x);
}

FLOATOBJ foAbs(FLOATOBJ x) {
    if (FLOATOBJ_LessThanLong(&x, 0)) FLOATOBJ_Neg(&x);
    return x;
}

FLOATOBJ foSqrt(FLOATOBJ x) {
    // Zero and negative values give 0.
    if (!FLOATOBJ_GreaterThanLong(&x, 0)) return fo(0);
    FLOATOBJ g = x;
    // Below 1 the root exceeds x (the root of 0.25 is 0.5), so the start is 1, which keeps every
    // step above the root.
    if (!FLOATOBJ_GreaterThanLong(&x, 1)) FLOATOBJ_SetLong(&g, 1);
    // Newton's steps come down from above; the first that does not is the
    // end. The bound only guards against a value that never settles.
    for (int i = 0; i < 200; ++i) {
        FLOATOBJ n = x;
        FLOATOBJ_Div(&n, &g);
        FLOATOBJ_Add(&n, &g);
        FLOATOBJ_DivLong(&n, 2);
        if (!FLOATOBJ_LessThan(&n, &g)) break;
        g = n;
    }
    return g;
}

FLOATOBJ foArctan(FLOATOBJ x) {
    const bool above = FLOATOBJ_GreaterThanLong(&x, 1), below = FLOATOBJ_LessThanLong(&x, -1);
    FLOATOBJ v = x;
    if (above || below) {
        FLOATOBJ_SetLong(&v, 1);
        FLOATOBJ_Div(&v, &x);
    }
    const FLOATOBJ v2 = square(v);
    FLOATOBJ t;
    FLOATOBJ_SetLong(&t, 0);
    // The continued fraction arctan v = v / (1 + v²/(3 + 4v²/(5 + 9v²/(7 + …)))), ten levels
    // evaluated from the innermost out, for |v| at most 1.
    for (LONG k = 10; k >= 1; --k) {
        FLOATOBJ num = v2;
        FLOATOBJ_MulLong(&num, k * k);
        FLOATOBJ den;
        FLOATOBJ_SetLong(&den, 2 * k + 1);
        FLOATOBJ_Add(&den, &t);
        FLOATOBJ_Div(&num, &den);
        t = num;
    }
    FLOATOBJ_AddLong(&t, 1);
    FLOATOBJ r = v;
    FLOATOBJ_Div(&r, &t);
    // For |x| above 1, arctan x = ±pi/2 − arctan(1/x): x = 2 gives pi/2 − 0.4636, about 1.107.
    if (!above && !below) return r;
    FLOATOBJ out = halfPi();
    if (below) FLOATOBJ_Neg(&out);
    FLOATOBJ_Sub(&out, &r);
    return out;
}

FLOATOBJ foArcsin(FLOATOBJ x) {
    if (FLOATOBJ_EqualLong(&x, 1)) return halfPi();
    if (FLOATOBJ_EqualLong(&x, -1)) {
        FLOATOBJ h = halfPi();
        FLOATOBJ_Neg(&h);
        return h;
    }
    FLOATOBJ s;
    FLOATOBJ_SetLong(&s, 1);
    const FLOATOBJ x2 = square(x);
    FLOATOBJ_Sub(&s, &x2);
    // asin x = atan(x / sqrt(1 − x²)); for x = 0.5 that is atan(0.577), which is 30 degrees.
    s = foSqrt(s);
    if (FLOATOBJ_EqualLong(&s, 0)) return fo(0);
    FLOATOBJ q = x;
    FLOATOBJ_Div(&q, &s);
    return foArctan(q);
}

FLOATOBJ GetOblique(FLOATOBJ a, FLOATOBJ b) {
    if (FLOATOBJ_EqualLong(&a, 0)) return foAbs(b);
    if (FLOATOBJ_EqualLong(&b, 0)) return foAbs(a);
    FLOATOBJ s = square(a);
    const FLOATOBJ b2 = square(b);
    FLOATOBJ_Add(&s, &b2);
    // A sum of exactly 1 is a unit axis and skips the Newton steps. Example: (3, 4) gives the root
    // of 25, which is 5.
    if (FLOATOBJ_EqualLong(&s, 1)) return s;
    return foSqrt(s);
}

LONG GetAngle(FLOATOBJ x, FLOATOBJ y) {
    const bool x0 = FLOATOBJ_EqualLong(&x, 0), y0 = FLOATOBJ_EqualLong(&y, 0);
    // With both parts zero the angle is 0.
    if (y0) return FLOATOBJ_LessThanLong(&x, 0) ? 180 : 0;
    if (x0) return FLOATOBJ_GreaterThanLong(&y, 0) ? 90 : 270;
    const FLOATOBJ h = GetOblique(x, y);
    FLOATOBJ q = y;
    FLOATOBJ_Div(&q, &h);
    const LONG a = RadToDeg(foArcsin(q));
    // asin gives −90..90; a negative x mirrors it into 90..270, and a negative angle with positive
    // x is taken up a turn. Example: (−1, 1) gives 45, then 135; (1, −1) gives −45, then 315.
    if (FLOATOBJ_LessThanLong(&x, 0)) return 180 - a;
    return a < 0 ? a + 360 : a;
}

FLOATOBJ GetBoldValue(PXLPDEV pdev) {
    // Without a setting the bold value is 0.015; message 5000, when present, gives it in
    // thousandths, so 20 gives 0.020.
    FLOATOBJ v = fo(0.015f);
    if (!pdev) return v;
    // An empty message reads as the number 0; it stands for no setting.
    WCHAR* text = nullptr;
    const bool present =
        ddd_GetMessage(pdev->dddMain, pdev->dddLinked, 5000, &text) == DDD_OK && text && *text;
    cmn_Free(text);
    WORD n = 0;
    if (present && ddd_GetWordMessage(pdev->dddMain, pdev->dddLinked, 5000, &n) == DDD_OK) {
        FLOATOBJ_SetLong(&v, n);
        FLOATOBJ_DivLong(&v, 1000);
    }
    return v;
}
