// Colour and line state of a drawing call as PCL XL source and pen state:
// solid colours, the six hatches, two-colour and full pattern brushes, the
// stamp pattern of a transparent watermark, and the line attributes. Every
// colour written here also feeds the sheet's automatic colour decision: the
// first colour of a recorded sheet starts its page before it goes out.
//
// Colours are device colours (blue in the low byte); the stream carries
// their bytes low byte first and the spool side turns them round. Every
// function answers TRUE, or FALSE when a write failed.
#pragma once

#include "gdi/xlpdev.h"

#include "win/winddi_draw.h"

#include <cstdint>
#include <cmath>

struct RealizedBrush;

// Targets of a colour or pattern.
constexpr int XL_TARGET_PEN = 1;
constexpr int XL_TARGET_BRUSH = 2;
constexpr int XL_TARGET_BOTH = 3; // pen first, then brush

// Kinds of a two-colour pattern.
constexpr int XL_PATTERN_OPAQUE = 1;      // 0 bits foreground, 1 bits background
constexpr int XL_PATTERN_TRANSPARENT = 2; // 0 bits foreground, 1 bits unpainted

// Size modes of XlSetMaskPattern.
constexpr int XL_PATSIZE_STAMP = -1;
constexpr int XL_PATSIZE_PATTERN = 0;
constexpr int XL_PATSIZE_HATCH = 1;

// Kinds of GetPatternStretchSize.
constexpr int XL_STRETCH_HATCH = 0;
constexpr int XL_STRETCH_PATTERN = 1; // patterns and the stamp
constexpr int XL_STRETCH_LINESTYLE = 2;

// The six 16 x 16 hatches, rows of 4 bytes (2 meaningful), 0 bits on the
// lines, in their stored order: horizontal, vertical, cross, forward
// diagonal, backward diagonal, diagonal cross.
extern const BYTE XlHatchPattern[6][64];

// ---- IEEE singles and integers through the engine's FLOATOBJ ------------------
// The integer part, saturated to the LONG range (NaN gives 0).
inline LONG FLOATLONG2LONG(FLOATL e) {
    FLOATOBJ f;
    FLOATOBJ_SetFloat(&f, e);
    if (std::isnan(FLOATOBJ_GetFloat(&f))) return 0;
    if (FLOATOBJ_GetFloat(&f) >= 2147483648.0f) return INT32_MAX;
    if (FLOATOBJ_GetFloat(&f) <= -2147483648.0f) return INT32_MIN;
    return FLOATOBJ_GetLong(&f);
}
inline LONG PFLOAT2LONG(const FLOATL* e) {
    return FLOATLONG2LONG(*e);
}
inline FLOATL LONG2FLOATLONG(LONG l) {
    FLOATOBJ f;
    FLOATOBJ_SetLong(&f, l);
    return FLOATOBJ_GetFloat(&f);
}
inline FLOATL PFLOAT2FLOATLONG(const FLOATL* e) {
    FLOATOBJ f;
    FLOATOBJ_SetFloat(&f, *e);
    return FLOATOBJ_GetFloat(&f);
}

// ---- Colours and patterns -------------------------------------------------------
// Whether the colour of the current sheet is decided automatically and no
// colour object has been seen on it yet.
bool XlColorUndecided(PXLPDEV pdev);
// The first colour object of such a sheet starts the recorded sheet as a
// colour page. FALSE when that start could not be written.
BOOL XlMarkColorSeen(PXLPDEV pdev);
// The size factor of a pattern kind by the large and small pattern switches.
ULONG GetPatternStretchSize(PXLPDEV pdev, int kind);

// A solid colour for pen, brush or both, its SetColorSpace carrying
// `objectType`. While a transparent watermark is drawn (and the stamp ROP
// switch is clear) the stamp pattern in the colour takes its place.
BOOL XlSetSolidColor(PXLPDEV pdev, ULONG color, int type, BYTE objectType);
// The 8 x 8 stamp that paints 2 of every 8 pixels of a row in the colour,
// grown on pages shrunk to a quarter or less.
BOOL XlSetTransparentStampPattern(PXLPDEV pdev, int type, ULONG color);
// A two-colour raster pattern of `width` x `height` 1-bit pixels, rows
// padded to 4 bytes. Equal colours (opaque) and uniform patterns go out as
// a solid colour, or as no paint at all.
BOOL XlSetMaskPattern(PXLPDEV pdev, int type, int kind, ULONG foreground, ULONG background,
                      const POINTL* brushOrigin, LONG width, LONG height, const BYTE* rows,
                      int sizeMode);
// Hatch style HS_HORIZONTAL .. HS_DIAGCROSS; any other style writes nothing.
BOOL XlSetHatchPattern(PXLPDEV pdev, int type, int kind, ULONG foreground, ULONG background,
                       const POINTL* brushOrigin, ULONG style);
// An indexed or 24-bit pattern brush as a raster pattern; one of a single
// colour as that solid colour.
BOOL XlSetPattern(PXLPDEV pdev, int type, const POINTL* brushOrigin, const RealizedBrush* rb);
// TRUE when any pixel of the brush is not grey (equal bytes).
BOOL IsColorPatternBrush(const RealizedBrush* rb);

// ---- Lines -----------------------------------------------------------------------
// Join, cap, miter limit, width and dash pattern of a pen.
BOOL XlSetLineAttrs(PXLPDEV pdev, const LINEATTRS* line);
BOOL XlSetLineCap(PXLPDEV pdev, ULONG endCap);
BOOL XlSetLineJoin(PXLPDEV pdev, ULONG join);
BOOL XlSetFillMode(PXLPDEV pdev, FLONG fillMode);
// Limits below 1 are written as 1.
BOOL XlSetMiterLimit(PXLPDEV pdev, FLOATL limit);
BOOL XlSetPenWidth(PXLPDEV pdev, FLOATL width);
// The style entries (IEEE singles for LA_GEOMETRIC, else integers) times
// `factor` as the dash pattern; no entries: a solid line.
BOOL XlSetLineStyle(PXLPDEV pdev, ULONG count, const FLOAT_LONG* style, FLOAT_LONG styleState,
                    FLONG flags, ULONG factor);
// Fills `ctm` with the transform to set around the stroke of a geometric
// pen, so that its width and dashes in world units scale with the line; the
// identity for pens that need none. FALSE for a missing `ctm` or a foreign
// transform object.
BOOL XlSetGeoLineCtm(PXLPDEV pdev, const LINEATTRS* line, XFORMOBJ* xform, XLCONVCTM* ctm);
// sqrt(x^2 + y^2) without overflow in between.
FLOATOBJ foHypot(FLOATOBJ x, FLOATOBJ y);
