// Page-geometry units: PSReal is 1/256 point, 1/18432 inch.
#include "gdi/xlpdev.h"

// Multiplies before dividing, so the result is truncated only once; one inch of micrometres gives
// PSREAL_PER_INCH.
PSReal MicronToPSReal(LONG microns) {
    // 64 bits: an A0 length in micrometres times 18432 does not fit 32.
    return (PSReal)((long long)microns * PSREAL_PER_INCH / MICRONS_PER_INCH);
}

// Multiplies before dividing in FLOATOBJ, so a small value keeps its fraction until the final
// conversion to LONG.
LONG PSRealToMicron(PSReal v) {
    FLOATOBJ f;
    FLOATOBJ_SetLong(&f, v);
    FLOATOBJ_MulLong(&f, MICRONS_PER_INCH);
    FLOATOBJ_DivLong(&f, PSREAL_PER_INCH);
    return FLOATOBJ_GetLong(&f);
}

// Computes v * dpi / PSREAL_PER_INCH; for example 18432 (one inch) at 600 dpi gives 600 pixels.
LONG PSRealToPixel(PSReal v, LONG dpi) {
    FLOATOBJ f;
    FLOATOBJ_SetLong(&f, v);
    FLOATOBJ_MulLong(&f, dpi);
    FLOATOBJ_DivLong(&f, PSREAL_PER_INCH);
    return FLOATOBJ_GetLong(&f);
}

// Rounds to whole micrometres first, so the millimetre value has micrometre resolution.
void PSReal2FloatObjMm(FLOATOBJ* out, PSReal v) {
    if (!out) return;
    FLOATOBJ_SetLong(out, PSRealToMicron(v));
    FLOATOBJ_DivLong(out, 1000);
}

// Gives points, since a PSReal is 1/256 point; for example 512 gives 2.
void FLOATOBJ_SetPSReal(FLOATOBJ* out, PSReal v) {
    if (!out) return;
    FLOATOBJ_SetLong(out, v);
    FLOATOBJ_DivLong(out, 256);
}
