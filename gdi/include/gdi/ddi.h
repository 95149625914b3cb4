// The renderer's DDI entry points: the function table that DrvEnableDriver
// hands to the graphics engine, and the engine objects they take.
#pragma once

#include "win/winddi_draw.h"
#include "win/winddi_text.h"

// The engine's interface version the driver is written for.
#define XL_DRIVER_VERSION DDI_DRIVER_VERSION_NT4
// The bound of gadrvfn: how many index and function pairs the table gives the engine.
#define XL_DDI_FUNCTIONS 24

// The engine is older than the interface the driver needs.
#ifndef ERROR_INVALID_CATEGORY
#define ERROR_INVALID_CATEGORY 119L
#endif

extern const DRVFN gadrvfn[XL_DDI_FUNCTIONS];

extern "C" {
// Hands the engine gadrvfn through pded, of which the engine gives cj bytes.
QOVA_API BOOL DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded);

// rop4 keeps the foreground ROP3 in its low byte and the background ROP3 in the next; they differ
// only where mask picks between them.
BOOL DrvBitBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
               RECTL* dstRect, POINTL* srcPoint, POINTL* maskPoint, BRUSHOBJ* brush,
               POINTL* brushOrigin, ROP4 rop4);
BOOL DrvStretchBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                   COLORADJUSTMENT* ca, POINTL* halftoneOrigin, RECTL* dstRect, RECTL* srcRect,
                   POINTL* maskPoint, ULONG mode);
// dstRect and the area at srcPoint are the same size: nothing is stretched.
BOOL DrvCopyBits(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect,
                 POINTL* srcPoint);
// mix holds the foreground mix in its low byte and the background mix in the high byte; opaque,
// when given, is filled with opaqueBrush.
BOOL DrvTextOut(SURFOBJ* so, STROBJ* str, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra, RECTL* opaque,
                BRUSHOBJ* fore, BRUSHOBJ* opaqueBrush, POINTL* origin, MIX mix);
IFIMETRICS* DrvQueryFont(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid);
PVOID DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode, ULONG_PTR* pid);
LONG DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* font, ULONG iMode, HGLYPH hg, GLYPHDATA* gd, PVOID pv,
                      ULONG cjSize);
BOOL DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* font, ULONG iMode, HGLYPH* glyphs, PVOID widths,
                           ULONG cGlyphs);
BOOL DrvSendPage(SURFOBJ* so);
BOOL DrvStrokePath(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* brush,
                   POINTL* brushOrigin, LINEATTRS* line, MIX mix);
BOOL DrvFillPath(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brushOrigin,
                 MIX mix, FLONG options);
BOOL DrvStrokeAndFillPath(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform,
                          BRUSHOBJ* stroke, LINEATTRS* line, BRUSHOBJ* fill, POINTL* brushOrigin,
                          MIX mix, FLONG options);
// Builds the RealizedBrush record in the block the engine allocates; iHatch becomes its style,
// below 6 a hatch, else a pattern.
BOOL DrvRealizeBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask,
                     XLATEOBJ* xlate, ULONG iHatch);
BOOL DrvStartPage(SURFOBJ* so);
BOOL DrvStartDoc(SURFOBJ* so, LPWSTR docName, DWORD jobId);
// cjIn and cjOut are the application's sizes of pvIn and pvOut, and limit every read and write.
ULONG DrvEscape(SURFOBJ* so, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);
BOOL DrvEndDoc(SURFOBJ* so, FLONG fl);
ULONG DrvGetGlyphMode(DHPDEV dhpdev, FONTOBJ* font);
}
