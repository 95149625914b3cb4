// GDI for applications: device contexts on printers and the screen, their
// documents, coordinates and attributes, pens, brushes, palettes and regions.
// A printer DC hands what it is asked to the printer's graphics driver as the
// graphics engine does, and calls the printer's user-interface library with
// the document events (win/docevent.h).
//
// Handles are checked: a stale handle, one of another kind or one this
// library did not make fails as documented (0, FALSE, CLR_INVALID,
// GDI_ERROR), with ERROR_INVALID_HANDLE, and is never dereferenced.
#pragma once

#ifdef QOVA_KERNEL_MODE
#error "kernel-mode code may not call GDI"
#endif

#include "win/devmode.h"
#include "win/docevent.h"
#include "win/errors.h"
#include "win/gdi_values.h"
#include "win/types.h"

typedef void* HGDIOBJ;
typedef struct HPEN__* HPEN;
typedef struct HBRUSH__* HBRUSH;
typedef struct HRGN__* HRGN;
typedef struct HBITMAP__* HBITMAP;
typedef struct HPALETTE__* HPALETTE;

#define RGB(r, g, b)                                                                               \
    ((COLORREF)(((BYTE)(r)) | ((WORD)((BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(c) ((BYTE)(c))
#define GetGValue(c) ((BYTE)((c) >> 8))
#define GetBValue(c) ((BYTE)((c) >> 16))
#define CLR_INVALID 0xFFFFFFFFu
#define GDI_ERROR 0xFFFFFFFFu
#define HGDI_ERROR ((HGDIOBJ)(intptr_t)-1)

#ifndef ERROR_CANCELLED
#define ERROR_CANCELLED 1223L // a document event refused the call
#endif
#ifndef ERROR_CAN_NOT_COMPLETE
#define ERROR_CAN_NOT_COMPLETE 1003L
#endif

// --- Device contexts ---------------------------------------------------------

// A printer DC: `device` names the printer; `driver` may be null or
// "WINSPOOL"; the port is not used. The printer's graphics driver and its
// user-interface library (the driver files the spooler names) are loaded
// for the DC's life. `driver` "DISPLAY" with no device gives a screen DC.
QOVA_API HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR port, const DEVMODEW* devmode);
// Aborts an open document first.
QOVA_API BOOL DeleteDC(HDC hdc);
// A new DEVMODE for a printer DC between pages; the DC keeps its state.
QOVA_API HDC ResetDCW(HDC hdc, const DEVMODEW* devmode);

// SaveDC answers the new depth of the stack of saved states (0 on failure).
// RestoreDC takes a depth (1 the oldest) or, when negative, a count back from
// the newest; the states above the one restored are dropped.
QOVA_API int SaveDC(HDC hdc);
QOVA_API BOOL RestoreDC(HDC hdc, int savedDc);

// GetDeviceCaps indexes. A printer answers from its driver's capabilities;
// the screen DC is 1024 x 768 pixels at 96 dpi with 32 bits a pixel. Sizes
// are in millimetres, PHYSICAL* in device pixels; indexes not listed answer 0.
#define DRIVERVERSION 0
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMCOLORS 24
#define TEXTCAPS 34
#define CLIPCAPS 36
#define ASPECTX 40
#define ASPECTY 42
#define ASPECTXY 44
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define SIZEPALETTE 104
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113
#define DT_RASDISPLAY 1
#define DT_RASPRINTER 2
#define CP_RECTANGLE 1
QOVA_API int GetDeviceCaps(HDC hdc, int index);

// --- Documents -----------------------------------------------------------------

struct DOCINFOW {
    int cbSize;
    LPCWSTR lpszDocName;
    LPCWSTR lpszOutput; // not used: the job goes to the printer's port
    LPCWSTR lpszDatatype;
    DWORD fwType;
};
#define SP_ERROR (-1)
// The job id, or SP_ERROR. cbSize must cover the document name.
QOVA_API int StartDocW(HDC hdc, const DOCINFOW* info);
QOVA_API int StartPage(HDC hdc);
QOVA_API int EndPage(HDC hdc);
QOVA_API int EndDoc(HDC hdc);
QOVA_API int AbortDoc(HDC hdc);
// The driver's answer, passed through with the sizes as given; 0 when the
// driver has no escapes; -1 for a negative size or a missing buffer of a
// non-zero size, or when the document event refuses the escape.
QOVA_API int ExtEscape(HDC hdc, int escape, int cjInput, LPCSTR inData, int cjOutput,
                       LPSTR outData);

// --- Coordinates ---------------------------------------------------------------

#define MM_TEXT 1
#define MM_LOMETRIC 2
#define MM_HIMETRIC 3
#define MM_LOENGLISH 4
#define MM_HIENGLISH 5
#define MM_TWIPS 6
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8
// The previous mode, 0 for an unknown one. MM_TEXT and the metric modes set
// the extents of their own (the metric modes from the device's resolution,
// y up); MM_ISOTROPIC and MM_ANISOTROPIC keep the current ones.
QOVA_API int SetMapMode(HDC hdc, int mode);
QOVA_API int GetMapMode(HDC hdc);
// The previous value goes to the last argument when it is not null. Extents
// are taken only in MM_ISOTROPIC and MM_ANISOTROPIC (elsewhere TRUE and
// nothing changes); a zero extent fails. In MM_ISOTROPIC the viewport extent
// is then shrunk on one axis so that a logical unit is as long on both.
QOVA_API BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* previous);
QOVA_API BOOL SetWindowExtEx(HDC hdc, int x, int y, SIZE* previous);
QOVA_API BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* previous);
QOVA_API BOOL SetViewportExtEx(HDC hdc, int x, int y, SIZE* previous);
QOVA_API BOOL GetWindowOrgEx(HDC hdc, POINT* point);
QOVA_API BOOL GetWindowExtEx(HDC hdc, SIZE* size);
QOVA_API BOOL GetViewportOrgEx(HDC hdc, POINT* point);
QOVA_API BOOL GetViewportExtEx(HDC hdc, SIZE* size);
// Logical to device points as the engine hands them to a driver: first to
// 28.4 fixed point, then to whole pixels, halves rounded up each time.
// DPtoLP rounds halves up. FALSE for a negative count or missing points.
QOVA_API BOOL LPtoDP(HDC hdc, POINT* points, int count);
QOVA_API BOOL DPtoLP(HDC hdc, POINT* points, int count);

// --- Attributes ----------------------------------------------------------------

#define TRANSPARENT 1
#define OPAQUE 2
#define ALTERNATE 1
#define WINDING 2
#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
#define TA_RTLREADING 256
// Each answers the previous value; failures: 0 (ROP2, background mode, fill
// mode), CLR_INVALID (colours), GDI_ERROR (alignment), 0x80000000 (extra).
QOVA_API int SetROP2(HDC hdc, int rop2);
QOVA_API int GetROP2(HDC hdc);
QOVA_API int SetBkMode(HDC hdc, int mode);
QOVA_API int GetBkMode(HDC hdc);
QOVA_API COLORREF SetBkColor(HDC hdc, COLORREF color);
QOVA_API COLORREF GetBkColor(HDC hdc);
QOVA_API COLORREF SetTextColor(HDC hdc, COLORREF color);
QOVA_API COLORREF GetTextColor(HDC hdc);
QOVA_API int SetPolyFillMode(HDC hdc, int mode);
QOVA_API int GetPolyFillMode(HDC hdc);
QOVA_API UINT SetTextAlign(HDC hdc, UINT align);
QOVA_API UINT GetTextAlign(HDC hdc);
QOVA_API int SetTextCharacterExtra(HDC hdc, int extra);
QOVA_API int GetTextCharacterExtra(HDC hdc);

// --- Objects -------------------------------------------------------------------

#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_PAL 5
#define OBJ_BITMAP 7
#define OBJ_REGION 8
#define OBJ_EXTPEN 11

// Stock objects; DeleteObject leaves them alone.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define DEFAULT_PALETTE 15
QOVA_API HGDIOBJ GetStockObject(int index);

// A pen, brush or region into a DC; the answer is the object it replaces (for
// a region: the clip's complexity as SelectClipRgn answers it). Palettes go
// through SelectPalette; bitmaps only into memory DCs (CreateCompatibleDC).
QOVA_API HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
// An object still selected into a DC (or held by a saved state) goes when
// the last DC lets it go; its handle stays valid until then.
QOVA_API BOOL DeleteObject(HGDIOBJ object);
QOVA_API HGDIOBJ GetCurrentObject(HDC hdc, UINT type);
// OBJ_* of a live handle, 0 otherwise.
QOVA_API DWORD GetObjectType(HGDIOBJ object);

// Pens. Styles of CreatePen; width 0 is one pixel whatever the mapping.
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6
#define PS_USERSTYLE 7
#define PS_ALTERNATE 8
#define PS_STYLE_MASK 0x0000000Fu
#define PS_ENDCAP_ROUND 0x00000000u
#define PS_ENDCAP_SQUARE 0x00000100u
#define PS_ENDCAP_FLAT 0x00000200u
#define PS_ENDCAP_MASK 0x00000F00u
#define PS_JOIN_ROUND 0x00000000u
#define PS_JOIN_BEVEL 0x00001000u
#define PS_JOIN_MITER 0x00002000u
#define PS_JOIN_MASK 0x0000F000u
#define PS_COSMETIC 0x00000000u
#define PS_GEOMETRIC 0x00010000u
#define PS_TYPE_MASK 0x000F0000u

struct LOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    ULONG_PTR lbHatch;
};
QOVA_API HPEN CreatePen(int style, int width, COLORREF color);
// A cosmetic pen is one pixel wide with a solid brush (its caps and joins are
// not used); PS_INSIDEFRAME belongs to geometric pens, PS_ALTERNATE to
// cosmetic ones.
// PS_USERSTYLE takes 1 to 16 dash lengths, not all 0; other styles none.
QOVA_API HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount,
                           const DWORD* styles);

// Brushes.
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
#define BS_PATTERN 3
#define BS_DIBPATTERNPT 6
#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1
QOVA_API HBRUSH CreateSolidBrush(COLORREF color);
QOVA_API HBRUSH CreateHatchBrush(int hatch, COLORREF color);
// The bitmap is copied: it may be deleted while the brush lives.
QOVA_API HBRUSH CreatePatternBrush(HBITMAP bitmap);
// A packed DIB: the header, its colour table (RGBQUADs, or WORD palette
// indexes with DIB_PAL_COLORS) and the rows. The header is checked for what
// it claims: a known format, sizes that fit, and with biSizeImage set, rows
// that fit in it.
QOVA_API HBRUSH CreateDIBPatternBrushPt(const void* packedDib, UINT usage);
// BS_SOLID, BS_NULL, BS_HATCHED, BS_PATTERN (lbHatch an HBITMAP) and
// BS_DIBPATTERNPT (lbHatch a packed DIB, lbColor the usage).
QOVA_API HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);

// Bitmaps: 1 plane of 1, 4, 8, 16, 24 or 32 bits a pixel, rows of the bits
// (when given) padded to 16 bits, top row first.
QOVA_API HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel,
                              const void* bits);

#define BI_RGB 0
#define BI_BITFIELDS 3
struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};

// What GetObjectW tells of a bitmap; bmBits is a DIB section's bits, null
// for other bitmaps, whose rows are counted in bmWidthBytes padded to 16
// bits (a section's to 32).
struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    void* bmBits;
};
struct DIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3];
    HANDLE dshSection;
    DWORD dsOffset;
};
struct LOGPEN {
    UINT lopnStyle;
    POINT lopnWidth;
    COLORREF lopnColor;
};
// The object's record copied into `out`: BITMAP (DIBSECTION for a section
// when `size` holds one), LOGPEN for pens, LOGBRUSH, LOGFONTW; the answer is
// the bytes copied, or with a null `out` the bytes needed; 0 for a bad
// handle, a `size` too small or another kind of object.
QOVA_API int GetObjectW(HGDIOBJ object, int size, void* out);
struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};
static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER layout");

// Palettes. A printer or the screen has no hardware palette: RealizePalette
// maps nothing and answers 0.
struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};
struct LOGPALETTE {
    WORD palVersion; // 0x300
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
};
QOVA_API HPALETTE CreatePalette(const LOGPALETTE* palette);
// The palette it replaces, or null.
QOVA_API HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL forceBackground);
QOVA_API UINT RealizePalette(HDC hdc);
// Entries from `start` (at most `count`), the number copied; with null
// `entries` the palette's size. 0 for a handle that is no palette.
QOVA_API UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);

// --- Regions and clipping ------------------------------------------------------

// Regions are in device pixels, right and bottom exclusive. Complexity:
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_ERROR 0
#define ERROR 0
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5
QOVA_API HRGN CreateRectRgn(int left, int top, int right, int bottom);
QOVA_API HRGN CreateRectRgnIndirect(const RECT* rect);
// The ellipse that fits the rectangle.
QOVA_API HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
// Pixels whose centres lie inside the polygon (ALTERNATE or WINDING); on an
// edge, those with the inside to their right or below. At least 2 points.
QOVA_API HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode);
// `dest` must be a region already; RGN_COPY reads only src1.
QOVA_API int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode);
QOVA_API int GetRgnBox(HRGN region, RECT* box);
// Moves the region by (x, y); ERROR when it would leave the range of
// coordinates.
QOVA_API int OffsetRgn(HRGN region, int x, int y);

#define RDH_RECTANGLES 1
struct RGNDATAHEADER {
    DWORD dwSize; // sizeof(RGNDATAHEADER)
    DWORD iType;  // RDH_RECTANGLES
    DWORD nCount;
    DWORD nRgnSize;
    RECT rcBound;
};
struct RGNDATA {
    RGNDATAHEADER rdh;
    char Buffer[1];
};
// The region's rectangles, top band first and left to right in a band. The
// answer is the size needed (the header and the rectangles), also when `data`
// is null; 0 when `bytes` is too small or the handle is bad.
QOVA_API DWORD GetRegionData(HRGN region, DWORD bytes, RGNDATA* data);

// The clip of a DC, in device pixels, is copied from the region given; null
// removes it (RGN_COPY only). The answer is the complexity of the clip within
// the device's surface, or ERROR.
QOVA_API int SelectClipRgn(HDC hdc, HRGN region);
QOVA_API int ExtSelectClipRgn(HDC hdc, HRGN region, int mode);
// The rectangle is in logical units.
QOVA_API int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
// The rectangle, in logical units, taken out of the clip (out of the whole
// surface when the DC has none).
QOVA_API int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
// 1 and a copy in `region` when the DC has a clip, 0 when it has none, -1 on
// failure.
QOVA_API int GetClipRgn(HDC hdc, HRGN region);
// The bounds of what can be drawn, in logical units; the answer is the
// complexity.
QOVA_API int GetClipBox(HDC hdc, RECT* box);

// Paths: BeginPath opens a new one (discarding the old), EndPath closes it,
// AbortPath discards it. The drawing calls made in between add figures.
QOVA_API BOOL BeginPath(HDC hdc);
QOVA_API BOOL EndPath(HDC hdc);
QOVA_API BOOL AbortPath(HDC hdc);
// The closed path, filled with the DC's fill mode, combined into the clip;
// the path is used up. ERROR_CAN_NOT_COMPLETE without a closed path.
QOVA_API BOOL SelectClipPath(HDC hdc, int mode);

// --- Drawing -------------------------------------------------------------------
//
// Each call hands its figures, in device 28.4, to the printer's driver as one
// path with the DC's clip, pen and brush; between BeginPath and EndPath it
// adds them to the DC's path instead. Point counts are checked: a count the
// call cannot take fails with ERROR_INVALID_PARAMETER before a point is read.
// Rectangles (of shapes and of blits) take their left and top edges and leave
// the right and bottom ones out.

#define AD_COUNTERCLOCKWISE 1
#define AD_CLOCKWISE 2
// The previous direction, 0 for an unknown one. Arcs run this way on the page
// (y down).
QOVA_API int SetArcDirection(HDC hdc, int direction);
QOVA_API int GetArcDirection(HDC hdc);

QOVA_API BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous);
QOVA_API BOOL GetCurrentPositionEx(HDC hdc, POINT* point);
// A line from the current position, which moves to its end.
QOVA_API BOOL LineTo(HDC hdc, int x, int y);
// At least 2 points; the current position is neither used nor moved.
QOVA_API BOOL Polyline(HDC hdc, const POINT* points, int count);
QOVA_API BOOL PolylineTo(HDC hdc, const POINT* points, int count);
// 1 + 3n points: a start and each curve's two control points and end.
QOVA_API BOOL PolyBezier(HDC hdc, const POINT* points, DWORD count);
// 3n points from the current position, which moves to the last.
QOVA_API BOOL PolyBezierTo(HDC hdc, const POINT* points, DWORD count);
// Filled with the DC's fill mode and outlined with its pen; at least 2 points
// a figure.
QOVA_API BOOL Polygon(HDC hdc, const POINT* points, int count);
QOVA_API BOOL PolyPolygon(HDC hdc, const POINT* points, const INT* counts, int polygons);
QOVA_API BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
// Corners of the ellipse `width` x `height`.
QOVA_API BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height);
QOVA_API BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
// The part of the ellipse in the box from the ray through (x1, y1) to the ray
// through (x2, y2), in the DC's arc direction; Pie adds the centre, Chord the
// straight line back, and both are filled.
QOVA_API BOOL Arc(HDC hdc, int left, int top, int right, int bottom, int x1, int y1, int x2,
                  int y2);
QOVA_API BOOL Pie(HDC hdc, int left, int top, int right, int bottom, int x1, int y1, int x2,
                  int y2);
QOVA_API BOOL Chord(HDC hdc, int left, int top, int right, int bottom, int x1, int y1, int x2,
                    int y2);

// Closes the last figure of the open path.
QOVA_API BOOL CloseFigure(HDC hdc);
// Draw the closed path and use it up; ERROR_CAN_NOT_COMPLETE without one.
QOVA_API BOOL FillPath(HDC hdc);
QOVA_API BOOL StrokePath(HDC hdc);
QOVA_API BOOL StrokeAndFillPath(HDC hdc);

// --- Bitmaps and blits -----------------------------------------------------------

// Raster operations: ROP3 codes in the third byte of the DWORD, as
// documented.
#define SRCCOPY 0x00CC0020u
#define SRCPAINT 0x00EE0086u
#define SRCAND 0x008800C6u
#define SRCINVERT 0x00660046u
#define SRCERASE 0x00440328u
#define NOTSRCCOPY 0x00330008u
#define NOTSRCERASE 0x001100A6u
#define MERGECOPY 0x00C000CAu
#define MERGEPAINT 0x00BB0226u
#define PATCOPY 0x00F00021u
#define PATPAINT 0x00FB0A09u
#define PATINVERT 0x005A0049u
#define DSTINVERT 0x00550009u
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u

#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4
QOVA_API int SetStretchBltMode(HDC hdc, int mode);
QOVA_API int GetStretchBltMode(HDC hdc);
QOVA_API BOOL SetBrushOrgEx(HDC hdc, int x, int y, POINT* previous);

// A memory DC: no device of its own, a 1 x 1 monochrome bitmap selected until
// SelectObject selects another (that stock bitmap stays undrawn). Its bitmap
// is a source of blits and the target of blits with any ROP3 (solid,
// hatched and pattern brushes) and of lines, shapes and paths in the DC's
// mix. `hdc` is not used.
QOVA_API HDC CreateCompatibleDC(HDC hdc);
// A bitmap of the DC's format (24 bits a pixel for a printer, 32 for the
// screen and windows, a memory DC's selected bitmap's depth), its bits zero.
QOVA_API HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
#define DIB_SECTION 0
// A bitmap whose bits the application writes: *bits points at the rows as
// the header lays them out (bottom up for a positive height). The header is
// checked as a pattern brush's is; `section` must be null.
QOVA_API HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits,
                                  HANDLE section, DWORD offset);

// The brush over the rectangle with the ROP3 of `rop` (no source).
QOVA_API BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop);
// Entries of the colour table of the DIB section selected into a memory DC
// (1 to 8 bits, DIB_RGB_COLORS); the answer is the entries read or written.
QOVA_API UINT GetDIBColorTable(HDC hdc, UINT start, UINT count, RGBQUAD* colours);
QOVA_API UINT SetDIBColorTable(HDC hdc, UINT start, UINT count, const RGBQUAD* colours);
// The foreground ROP3 of `rop4` where the 1-bit `mask` holds 1, the
// background one (MAKEROP4) where it holds 0; into memory DCs only.
#define MAKEROP4(fore, back) ((DWORD)((((back) << 8) & 0xFF000000u) | (fore)))
QOVA_API BOOL MaskBlt(HDC hdc, int x, int y, int width, int height, HDC source, int sx, int sy,
                      HBITMAP mask, int mx, int my, DWORD rop4);
// The region (logical units) filled with the brush, or its frame `width`
// pixels across and `height` down.
QOVA_API BOOL FillRgn(HDC hdc, HRGN region, HBRUSH brush);
QOVA_API BOOL FrameRgn(HDC hdc, HRGN region, HBRUSH brush, int width, int height);
// One pixel in the colour; the answer is the colour it shows (on a printer
// the colour given), CLR_INVALID outside the bitmap or the clip.
QOVA_API COLORREF SetPixel(HDC hdc, int x, int y, COLORREF colour);
// A memory DC's pixel; CLR_INVALID outside its bitmap or clip and for other
// DCs.
QOVA_API COLORREF GetPixel(HDC hdc, int x, int y);
// A rectangle of the source DC's bitmap (null without a source in the ROP).
QOVA_API BOOL BitBlt(HDC hdc, int x, int y, int width, int height, HDC source, int sx, int sy,
                     DWORD rop);
QOVA_API BOOL StretchBlt(HDC hdc, int x, int y, int width, int height, HDC source, int sx, int sy,
                         int sw, int sh, DWORD rop);
// Rows of a DIB from the application's buffer. The header is checked against
// what the call reads: a header that claims more rows or bits than the rows
// it describes hold fails with ERROR_INVALID_PARAMETER. The answer is the
// number of scan lines drawn, 0 on failure.
QOVA_API int StretchDIBits(HDC hdc, int x, int y, int width, int height, int sx, int sy, int sw,
                           int sh, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
// `lines` rows of the DIB, from `startScan` (counted from the bottom of a
// bottom-up DIB), copied unscaled.
QOVA_API int SetDIBitsToDevice(HDC hdc, int x, int y, DWORD width, DWORD height, int sx, int sy,
                               UINT startScan, UINT lines, const void* bits, const BITMAPINFO* info,
                               UINT usage);

// Rows of a bitmap in the DIB format `info` asks for (DIB_RGB_COLORS): with
// a zero biBitCount the header is filled in from the bitmap; with null
// `bits` the colour table and biSizeImage only. The scan lines from
// `start` (from the bottom of a bottom-up buffer, as its positive biHeight
// says) are converted by the colour rules of blits, a format of up to 8
// bits taking the bitmap's own table of its depth, else black and white,
// the sixteen VGA colours, or a 6 x 6 x 6 cube and forty greys. The answer
// is the lines copied (the bitmap's height without bits), 0 on failure.
QOVA_API int GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, void* bits,
                       BITMAPINFO* info, UINT usage);
// Rows of an application's DIB into a bitmap, each pixel the bitmap's
// value for its colour (the nearest entry of a table); scan lines land from
// the bitmap's bottom row for a bottom-up DIB. `hdc` (its palette) is
// needed for DIB_PAL_COLORS only. The answer is the lines read, 0 on
// failure.
QOVA_API int SetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, const void* bits,
                       const BITMAPINFO* info, UINT usage);
#define CBM_INIT 0x04u
// A bitmap compatible with the DC (monochrome without one) of the header's
// size, its rows set from `bits` with CBM_INIT as SetDIBits sets them.
QOVA_API HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init,
                                const void* bits, const BITMAPINFO* info, UINT usage);

#include "win/gdi_text.h"

// Colour profiles of a DC's device: for a printer DC, each profile
// associated with the printer, first associated first, handed to `proc`
// until it answers 0. The answer is the last answer of `proc`; -1 when there
// was no profile to hand over, 0 for a DC that is not a printer's.
typedef int (*ICMENUMPROCW)(LPWSTR fileName, LPARAM data);
QOVA_API int EnumICMProfilesW(HDC hdc, ICMENUMPROCW proc, LPARAM data);
