// Test controls of the graphics-engine stand-in's drawing objects: builders
// for the objects GDI would make (paths, clips, transforms, colour
// translations, brushes), pixel access to bitmaps, the record of what the
// engine was asked to draw itself, and the DDI host's drawing calls. Tools and
// tests use them; driver code sees only win/winddi_draw.h.
#pragma once

#include "standin/ddihost.h"
#include "win/winddi_draw.h"

// Live objects of each kind, for leak checks.
QOVA_API long Standin_EngLivePaths(void);
QOVA_API long Standin_EngLiveClips(void);
QOVA_API long Standin_EngLiveXforms(void);
QOVA_API long Standin_EngLiveXlates(void);
QOVA_API long Standin_EngLiveBrushes(void);

// --- Paths ---------------------------------------------------------------
// A path is built figure by figure: a move starts a subpath, lines and
// Béziers extend it from its current point, a close ends it; the next figure
// begins with a move again. Points are 28.4. Every call on a foreign object,
// or a line, curve or close without an open figure, answers FALSE with error
// 87. Free with EngDeletePath.
QOVA_API PATHOBJ* Standin_PathCreate(void);
QOVA_API BOOL Standin_PathMoveTo(PATHOBJ* ppo, FIX x, FIX y);
QOVA_API BOOL Standin_PathLineTo(PATHOBJ* ppo, FIX x, FIX y);
// Two control points and the end point.
QOVA_API BOOL Standin_PathBezierTo(PATHOBJ* ppo, const POINTFIX* three);
QOVA_API BOOL Standin_PathCloseFigure(PATHOBJ* ppo);
// A closed figure of four Béziers inside the rectangle, starting at the
// middle of its right edge and running through the bottom, left and top
// middles. On an empty path it makes the path PO_ELLIPSE; anything added
// later clears the flag.
QOVA_API BOOL Standin_PathEllipse(PATHOBJ* ppo, const RECTFX* bounds);
// The most points a batch holds (at least 1; the default is 256). A batch
// always carries at least one line or curve when any remain, so it may hold
// more than this to carry a subpath's start point or one whole curve.
QOVA_API BOOL Standin_PathSetBatchSize(PATHOBJ* ppo, ULONG points);

// --- Clips ---------------------------------------------------------------
// Rectangles are in device pixels, right and bottom exclusive, and must not
// be empty. Free with Standin_ClipDelete.
QOVA_API CLIPOBJ* Standin_ClipCreateTrivial(const RECTL* bounds);
QOVA_API CLIPOBJ* Standin_ClipCreateRect(const RECTL* rect);
// DC_COMPLEX from rectangles that do not overlap (overlapping ones are
// refused with error 87); the outline keeps their order.
QOVA_API CLIPOBJ* Standin_ClipCreateRegion(const RECTL* rects, ULONG count);
// DC_COMPLEX whose outline is a copy of a prepared path (for outlines that
// no set of rectangles gives, such as slanted steps); the bounds are the
// pixels the path's bounds touch.
QOVA_API CLIPOBJ* Standin_ClipCreatePath(PATHOBJ* outline);
QOVA_API BOOL Standin_ClipDelete(CLIPOBJ* pco);

// --- Transforms ----------------------------------------------------------
// The complexity is computed from the matrix: identity, offset (unit matrix,
// a translation), scale (eM12 = eM21 = 0 with both diagonal entries
// positive), else general; Standin_XformSetComplexity overrides what the
// object reports, the arithmetic still uses the matrix.
QOVA_API XFORMOBJ* Standin_XformCreate(const XFORML* matrix);
QOVA_API BOOL Standin_XformSetComplexity(XFORMOBJ* pxo, ULONG complexity);
QOVA_API BOOL Standin_XformDelete(XFORMOBJ* pxo);

// --- Colour translations -------------------------------------------------
// Forms without a table (cEntries 0, no pulXlate):
#define STANDIN_XLATE_TRIVIAL 1  // XO_TRIVIAL; every value stays as it is
#define STANDIN_XLATE_IDENTITY 2 // 24/32-bpp BGR to BGR: the low 24 bits kept
#define STANDIN_XLATE_BYTESWAP 3 // RGB to BGR: low and third byte exchanged, top byte 0
#define STANDIN_XLATE_565 4      // 16-bpp 5-6-5 to BGR, channels widened to 8 bits
#define STANDIN_XLATE_555 5      // 16-bpp 5-5-5 to BGR
QOVA_API XLATEOBJ* Standin_XlateCreate(ULONG form);
// XO_TABLE with a copy of the entries (device colours).
QOVA_API XLATEOBJ* Standin_XlateCreateTable(const ULONG* entries, ULONG count);
// A test's own translation: XLATEOBJ_iXlate answers fn(context, colour); the
// flags are reported as given.
typedef ULONG (*STANDIN_XLATE_FN)(void* context, ULONG color);
QOVA_API XLATEOBJ* Standin_XlateCreateFunction(STANDIN_XLATE_FN fn, void* context, FLONG flXlate);
QOVA_API BOOL Standin_XlateDelete(XLATEOBJ* pxlo);

// --- Bitmaps -------------------------------------------------------------
// A pixel in the bitmap's own form: 1 and 4 bpp pixels from the high bits of
// a byte, 16 bpp a little-endian word, 24 bpp three bytes low byte first,
// 32 bpp a little-endian double word. FALSE outside the bitmap or for a
// surface that is not a live bitmap.
QOVA_API BOOL Standin_BitmapSetPixel(SURFOBJ* pso, LONG x, LONG y, ULONG value);
QOVA_API BOOL Standin_BitmapGetPixel(SURFOBJ* pso, LONG x, LONG y, ULONG* value);

// --- The engine's own drawing ----------------------------------------------
// What a driver handed to EngBitBlt and EngStretchBlt on a device surface:
// the pointers as given and copies of what they pointed to (zero when null).
#define STANDIN_PUNT_BITBLT 1
#define STANDIN_PUNT_STRETCHBLT 2
struct STANDIN_ENG_PUNT {
    ULONG iCall;
    SURFOBJ* target;
    SURFOBJ* source;
    SURFOBJ* mask;
    CLIPOBJ* clip;
    XLATEOBJ* xlate;
    BRUSHOBJ* brush;
    COLORADJUSTMENT* colorAdjustment;
    RECTL* pDstRect;
    RECTL dstRect;
    RECTL* pSrcRect; // EngStretchBlt
    RECTL srcRect;
    POINTL* pSrcPoint; // EngBitBlt
    POINTL srcPoint;
    POINTL* pMaskPoint;
    POINTL maskPoint;
    POINTL* pBrushOrigin; // EngBitBlt
    POINTL brushOrigin;
    POINTL* pHalftoneOrigin; // EngStretchBlt
    POINTL halftoneOrigin;
    ROP4 rop4;  // EngBitBlt
    ULONG mode; // EngStretchBlt
};
// Copies up to `max` records, oldest first, and answers how many there are.
QOVA_API ULONG Standin_EngPunts(STANDIN_ENG_PUNT* punts, ULONG max);
QOVA_API void Standin_EngClearPunts(void);

// --- Brushes of a DC -----------------------------------------------------
// The device colour of a COLORREF in the DC's default palette (PAL_BGR puts
// blue in the low byte); 0xFFFFFFFF for a DC without one or an indexed one.
QOVA_API ULONG Standin_DdiHostDeviceColor(STANDIN_DDI_DC* dc, COLORREF color);
// iSolidColor is the device colour.
QOVA_API BRUSHOBJ* Standin_DdiHostCreateSolidBrush(STANDIN_DDI_DC* dc, COLORREF color);
// A hatch of style 0..5. It is realised with a 1-bpp 8 x 8 pattern whose 1
// bits lie on the hatch lines and a two-entry table translating 0 to the
// background and 1 to the hatch colour.
QOVA_API BRUSHOBJ* Standin_DdiHostCreateHatchBrush(STANDIN_DDI_DC* dc, ULONG hatch,
                                                   COLORREF hatchColor, COLORREF background);
// A pattern brush over a bitmap of any format and its translation, both the
// caller's and kept alive by it while the brush is in use; realised with
// hatch index `index` (HS_DDI_MAX or more).
QOVA_API BRUSHOBJ* Standin_DdiHostCreatePatternBrush(STANDIN_DDI_DC* dc, SURFOBJ* pattern,
                                                     XLATEOBJ* xlate, ULONG index);
// Brushes outside any DC, for a driver's own tests: a solid device colour,
// and a hatch or pattern brush (iSolidColor 0xFFFFFFFF) realised on first
// use by `realize` (brush, target, pattern, no mask, xlate, index), as a
// DC's brush is realised through its driver. The objects stay the caller's
// and must outlive the brush's realisation.
QOVA_API BRUSHOBJ* Standin_BrushCreateSolid(ULONG deviceColor);
QOVA_API BRUSHOBJ* Standin_BrushCreatePattern(PFN_DrvRealizeBrush realize, SURFOBJ* target,
                                              SURFOBJ* pattern, XLATEOBJ* xlate, ULONG index);
// Frees the brush, its realisation and what the brush owns.
QOVA_API BOOL Standin_BrushDelete(BRUSHOBJ* pbo);

// --- Drawing calls of the DDI host ----------------------------------------
// GDI's drawing on the DC's surface. A call reaches the driver only when its
// surface was associated with the hook and the driver's table holds the
// entry, and a path call only when DEVINFO claims what it needs: curves
// GCAPS_BEZIERS, a geometric pen GCAPS_GEOMETRICWIDE, FP_ALTERNATEMODE
// GCAPS_ALTERNATEFILL, FP_WINDINGMODE GCAPS_WINDINGFILL. Anything else is
// logged as refused and answered FALSE with ERROR_NOT_SUPPORTED. Objects must
// be live objects of their kind (else FALSE with error 87, not logged).
QOVA_API BOOL Standin_DdiHostBitBlt(STANDIN_DDI_DC* dc, SURFOBJ* source, SURFOBJ* mask,
                                    CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect,
                                    POINTL* srcPoint, POINTL* maskPoint, BRUSHOBJ* brush,
                                    POINTL* brushOrigin, ROP4 rop4);
QOVA_API BOOL Standin_DdiHostStretchBlt(STANDIN_DDI_DC* dc, SURFOBJ* source, SURFOBJ* mask,
                                        CLIPOBJ* clip, XLATEOBJ* xlate, COLORADJUSTMENT* ca,
                                        POINTL* halftoneOrigin, RECTL* dstRect, RECTL* srcRect,
                                        POINTL* maskPoint, ULONG mode);
// A bitmap copied to the device.
QOVA_API BOOL Standin_DdiHostCopyBits(STANDIN_DDI_DC* dc, SURFOBJ* source, CLIPOBJ* clip,
                                      XLATEOBJ* xlate, RECTL* dstRect, POINTL* srcPoint);
// The device read back into a bitmap, as the engine does when it needs the
// pixels under a drawing it simulates.
QOVA_API BOOL Standin_DdiHostReadBits(STANDIN_DDI_DC* dc, SURFOBJ* target, CLIPOBJ* clip,
                                      XLATEOBJ* xlate, RECTL* dstRect, POINTL* srcPoint);
QOVA_API BOOL Standin_DdiHostStrokePath(STANDIN_DDI_DC* dc, PATHOBJ* path, CLIPOBJ* clip,
                                        XFORMOBJ* xform, BRUSHOBJ* brush, POINTL* brushOrigin,
                                        LINEATTRS* line, MIX mix);
QOVA_API BOOL Standin_DdiHostFillPath(STANDIN_DDI_DC* dc, PATHOBJ* path, CLIPOBJ* clip,
                                      BRUSHOBJ* brush, POINTL* brushOrigin, MIX mix, FLONG options);
QOVA_API BOOL Standin_DdiHostStrokeAndFillPath(STANDIN_DDI_DC* dc, PATHOBJ* path, CLIPOBJ* clip,
                                               XFORMOBJ* xform, BRUSHOBJ* stroke, LINEATTRS* line,
                                               BRUSHOBJ* fill, POINTL* brushOrigin, MIX mix,
                                               FLONG options);
