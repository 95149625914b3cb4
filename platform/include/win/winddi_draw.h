// The drawing half of the device-driver interface: the objects the engine
// hands a driver's drawing calls (paths, clips, transforms, brushes, colour
// translations, line attributes, bitmaps), the services a driver calls on
// them, and the shapes of the drawing entry points.
#pragma once

#include "win/floatobj.h"
#include "win/gdi_values.h"
#include "win/winddi.h"

typedef struct HBITMAP__* HBITMAP;
typedef ULONG ROP4;
typedef ULONG MIX;

// Answer of an engine service that failed where the result is a count or a
// kind rather than a BOOL.
#define DDI_ERROR 0xFFFFFFFFu

// 28.4 fixed point: device pixels in sixteenths.
typedef LONG FIX;
struct POINTFIX {
    FIX x;
    FIX y;
};
typedef POINTFIX* PPOINTFIX;
struct RECTFX {
    FIX xLeft;
    FIX yTop;
    FIX xRight;
    FIX yBottom;
};
typedef RECTFX* PRECTFX;

// --- Paths ---------------------------------------------------------------

#define PO_BEZIERS 0x00000001u
#define PO_ELLIPSE 0x00000002u

#define PD_BEGINSUBPATH 0x00000001u
#define PD_ENDSUBPATH 0x00000002u
#define PD_RESETSTYLE 0x00000004u
#define PD_CLOSEFIGURE 0x00000008u
#define PD_BEZIERS 0x00000010u

struct PATHOBJ {
    FLONG fl;      // PO_ flags
    ULONG cCurves; // lines and curves of the whole path
};
typedef PATHOBJ* PPATHOBJ;

// One batch of points of a subpath.
struct PATHDATA {
    FLONG flags; // PD_ flags
    ULONG count;
    POINTFIX* pptfx;
};
typedef PATHDATA* PPATHDATA;

// Enumeration hands a path out in batches, each within one subpath:
// PD_BEGINSUBPATH on the first batch of a subpath, whose first point is the
// subpath's start; PD_ENDSUBPATH on its last, with PD_CLOSEFIGURE when the
// figure is closed. A subpath splits into further batches at the engine's
// batch size and wherever lines and curves change; a PD_BEZIERS batch holds
// three points per curve after the start point, the curve beginning at the
// point before it. PATHOBJ_bEnum answers TRUE while more batches follow and
// FALSE with the last (an empty path: FALSE with a count of 0). The points stay
// valid until the next PATHOBJ_bEnum, PATHOBJ_vEnumStart or EngDeletePath.
QOVA_API void PATHOBJ_vEnumStart(PATHOBJ* ppo);
QOVA_API BOOL PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd);
// The smallest rectangle holding every point, control points included.
QOVA_API void PATHOBJ_vGetBounds(PATHOBJ* ppo, PRECTFX prectfx);
// Frees a path the engine handed out (CLIPOBJ_ppoGetPath).
QOVA_API void EngDeletePath(PATHOBJ* ppo);

// --- Clipping ------------------------------------------------------------

#define DC_TRIVIAL 0
#define DC_RECT 1
#define DC_COMPLEX 3

#define FC_RECT 1
#define FC_COMPLEX 3

#define TC_RECTANGLES 0
#define TC_PATHOBJ 2

struct CLIPOBJ {
    ULONG iUniq;
    RECTL rclBounds; // right and bottom exclusive
    BYTE iDComplexity;
    BYTE iFComplexity;
    BYTE iMode;
    BYTE fjOptions;
};
typedef CLIPOBJ* PCLIPOBJ;

// The outline of the clip region as a new path, freed with EngDeletePath:
// one closed rectangle subpath per rectangle of the region, corners on pixel
// corners, whose union under the even-odd rule is the region.
QOVA_API PATHOBJ* CLIPOBJ_ppoGetPath(CLIPOBJ* pco);

// --- Transforms ----------------------------------------------------------

// x' = x eM11 + y eM21 + eDx, y' = x eM12 + y eM22 + eDy.
struct XFORML {
    FLOATL eM11;
    FLOATL eM12;
    FLOATL eM21;
    FLOATL eM22;
    FLOATL eDx;
    FLOATL eDy;
};
typedef XFORML* PXFORML;

struct XFORMOBJ {
    ULONG ulReserved;
};
typedef XFORMOBJ* PXFORMOBJ;

// Complexity of a transform.
#define GX_IDENTITY 0
#define GX_OFFSET 1
#define GX_SCALE 2
#define GX_GENERAL 3

// Modes of XFORMOBJ_bApplyXform: POINTL to POINTL forward and back, POINTL
// to POINTFIX forward, POINTFIX to POINTL back.
#define XF_LTOL 0
#define XF_INV_LTOL 1
#define XF_LTOFX 2
#define XF_INV_FXTOL 3

// Both answer the complexity (DDI_ERROR for a foreign object); the matrix is
// copied when an output is given.
QOVA_API ULONG XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform);
QOVA_API ULONG XFORMOBJ_iGetFloatObjXform(XFORMOBJ* pxo, FLOATOBJ_XFORM* pfxo);
// Results are rounded to the nearest integer (halves away from zero); input
// and output may be the same array. FALSE for a singular matrix in the
// inverse modes and for a result that does not fit.
QOVA_API BOOL XFORMOBJ_bApplyXform(XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn,
                                   PVOID pvOut);

// --- Colour translation --------------------------------------------------

#define XO_TRIVIAL 0x00000001u
#define XO_TABLE 0x00000002u
#define XO_TO_MONO 0x00000004u

struct XLATEOBJ {
    ULONG iUniq;
    FLONG flXlate;
    USHORT iSrcType; // PAL_ mode of the source
    USHORT iDstType; // PAL_ mode of the target
    ULONG cEntries;  // entries of pulXlate (XO_TABLE)
    ULONG* pulXlate;
};
typedef XLATEOBJ* PXLATEOBJ;

// The target colour of a source colour or index; an index outside a table
// gives 0.
QOVA_API ULONG XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor);

// --- Brushes -------------------------------------------------------------

// Hatch styles (HS_*, win/gdi_values.h) are 0 to 5; a realised pattern
// brush is passed a hatch index of HS_DDI_MAX or more.
#define HS_DDI_MAX 6

struct BRUSHOBJ {
    ULONG iSolidColor; // a device colour, or 0xFFFFFFFF for hatch and pattern brushes
    PVOID pvRbrush;    // the driver's realisation, once made
    FLONG flColorType;
};
typedef BRUSHOBJ* PBRUSHOBJ;

// A zeroed block for the driver's realisation, owned by the brush; a second
// call replaces the first block.
QOVA_API PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj);
// The realisation, made on first use through the driver's DrvRealizeBrush;
// null while realising fails (the next call tries again).
QOVA_API PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo);

// Mixes: a binary raster operation (R2_*, win/gdi_values.h) in the low
// byte of a MIX, the background mix in the second byte.

// --- Lines ---------------------------------------------------------------

#define LA_GEOMETRIC 0x00000001u
#define LA_ALTERNATE 0x00000002u
#define LA_STARTGAP 0x00000004u
#define LA_STYLED 0x00000008u

#define JOIN_ROUND 0
#define JOIN_BEVEL 1
#define JOIN_MITER 2

#define ENDCAP_ROUND 0
#define ENDCAP_SQUARE 1
#define ENDCAP_BUTT 2

// A cosmetic line's width and style entries are integers, a geometric one's
// IEEE singles.
struct LINEATTRS {
    FLONG fl; // LA_ flags
    ULONG iJoin;
    ULONG iEndCap;
    FLOAT_LONG elWidth;
    FLOATL eMiterLimit;
    ULONG cstyle;
    FLOAT_LONG* pstyle;
    FLOAT_LONG elStyleState;
};
typedef LINEATTRS* PLINEATTRS;

// Fill modes of DrvFillPath.
#define FP_ALTERNATEMODE 1
#define FP_WINDINGMODE 2

// --- Bitmaps -------------------------------------------------------------

// Bitmap flags: rows stored top line first.
#define BMF_TOPDOWN 0x0001u
#define BMF_NOZEROINIT 0x0002u

// A bitmap of format BMF_1BPP .. BMF_32BPP. Without bits of the caller's the
// engine allocates zeroed rows aligned to 4 bytes; with them, lWidth is the
// byte length of a row and the rows lie bottom line first unless
// BMF_TOPDOWN is given. The locked SURFOBJ has pvScan0 at the top line and a
// negative lDelta for bottom-up rows.
QOVA_API HBITMAP EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits);
QOVA_API SURFOBJ* EngLockSurface(HSURF hsurf);
QOVA_API void EngUnlockSurface(SURFOBJ* pso);
// Fills the rectangle (cut to the bitmap) with the colour in the bitmap's
// own form: an index, a 16-bit word or the low 24 or 32 bits.
QOVA_API BOOL EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor);

struct COLORADJUSTMENT;

// The engine's own drawing, to which a driver hands what it does not draw
// itself.
QOVA_API BOOL EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                        XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask,
                        BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4);
QOVA_API BOOL EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                            XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg,
                            RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode);

// --- Drawing entry points of a driver ------------------------------------

typedef BOOL (*PFN_DrvBitBlt)(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                              XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask,
                              BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4);
typedef BOOL (*PFN_DrvStretchBlt)(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                  XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg,
                                  RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode);
typedef BOOL (*PFN_DrvCopyBits)(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                RECTL* prclDest, POINTL* pptlSrc);
typedef BOOL (*PFN_DrvStrokePath)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                  BRUSHOBJ* pbo, POINTL* pptlBrushOrg, LINEATTRS* plineattrs,
                                  MIX mix);
typedef BOOL (*PFN_DrvFillPath)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo,
                                POINTL* pptlBrushOrg, MIX mix, FLONG flOptions);
typedef BOOL (*PFN_DrvStrokeAndFillPath)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                         BRUSHOBJ* pboStroke, LINEATTRS* plineattrs,
                                         BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                                         FLONG flOptions);
typedef BOOL (*PFN_DrvRealizeBrush)(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern,
                                    SURFOBJ* psoMask, XLATEOBJ* pxlo, ULONG iHatch);
