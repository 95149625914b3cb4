// Watermarks: drawn on every printed page through the document events, and
// edited on the watermark page with its preview, its own list and the
// stamps kept per printer model.
//
// Watermarks drawn at print time: the watermark record as the DEVMODE holds
// it, the drawing core that prints it, previews it and measures its text,
// and the page printer that GDI reaches through DrvDocumentEvent.
#pragma once

#include "win/docevent.h"
#include "win/gdi32.h"
#include "win/gdi_text.h"
#include "win/types.h"

#include <cstddef>
#include <cstring>

// The watermark record (a stored format: it travels in the DEVMODE and, with
// a stamp id in front, in the registry). Read it from the DEVMODE with a
// byte copy: inside a record of outside origin it may be unaligned, and its
// texts may be unterminated.
#pragma pack(push, 1)
struct WMInfoFile {
    WCHAR text[65];       // empty: no watermark
    DWORD firstPage;      // 1: the first page only
    WCHAR faceName[64];   // TrueType face of the text
    WORD size;            // character height, tenths of a point
    WORD style;           // 0 regular, 1 italic, 2 bold, 3 bold italic
    COLORREF color;       // of text and frame; WM_CUSTOM_COLOR: the custom colour
    SHORT angle;          // degrees counter-clockwise
    LONG x;               // centre from the page centre, 0.1 mm, right
    LONG y;               // 0.1 mm, up
    DWORD corner;         // non-zero: four copies in the corners
    DWORD transparent;    // non-zero: transparent
    WORD frame;           // WM_FRAME_*
    DWORD centre;         // centred (the editor's; drawing does not read it)
    COLORREF colorChoice; // the shade list's choice
    COLORREF userColor;   // the custom colour
};
#pragma pack(pop)
static_assert(sizeof(WMInfoFile) == 302, "the watermark record is 302 bytes");
static_assert(offsetof(WMInfoFile, firstPage) == 130 && offsetof(WMInfoFile, faceName) == 134 &&
                  offsetof(WMInfoFile, size) == 262 && offsetof(WMInfoFile, color) == 266 &&
                  offsetof(WMInfoFile, angle) == 270 && offsetof(WMInfoFile, x) == 272 &&
                  offsetof(WMInfoFile, corner) == 280 && offsetof(WMInfoFile, frame) == 288 &&
                  offsetof(WMInfoFile, userColor) == 298,
              "watermark record layout");

// The record's texts with their terminators forced, as every GDI call is
// given them: a DEVMODE merged from an application may hold them
// unterminated.
struct WMTexts {
    WCHAR text[65];
    WCHAR face[64];
    explicit WMTexts(const WMInfoFile* wm) {
        std::memcpy(text, wm->text, sizeof text);
        std::memcpy(face, wm->faceName, sizeof face);
        text[64] = 0;
        face[63] = 0;
    }
};

// Where the current watermark lies in the driver's DEVMODE, and the
// renderer's whole-DEVMODE copy that PrintWaterMark reads it from.
constexpr size_t WM_DEVMODE_OFFSET = 1386;
constexpr size_t WM_DEVMODE_SIZE = 2072;
constexpr size_t WM_EXTRA_FIELD_OFFSET = 2000;
// ExtraField bit 31: transparent watermarks are drawn with R2_MASKPEN.
constexpr DWORD WM_EXTRA_TRANSPARENT_STAMP_ROP = 0x80000000u;

constexpr COLORREF WM_CUSTOM_COLOR = 0xFFFFFFFFu;
constexpr WORD WM_FRAME_NONE = 0;
constexpr WORD WM_FRAME_CIRCLE = 1;
constexpr WORD WM_FRAME_SQUARE = 2;
constexpr WORD WM_STYLE_ITALIC = 1;
constexpr WORD WM_STYLE_BOLD = 2;

// The renderer's escapes that bracket and feed the drawing of a page.
constexpr int ESCAPE_GETDEVMODE = 0x6001;
constexpr int ESCAPE_GETPAGENUMBER = 0x6002;
constexpr int ESCAPE_WATERMARKMODE = 0x6003;

enum WMDrawMode {
    WM_DRAW_PREVIEW = 0, // screen: one-entry palette, transparent text lightened, R2_MASKPEN
    WM_DRAW_MASKPEN = 1, // print: transparent with R2_MASKPEN in its own colour
    WM_DRAW_COPYPEN = 2, // print: R2_COPYPEN, the renderer makes transparent fills a pattern
};

// The printable page as the editor computes it: printer pixels and dpi.
struct WMPaperInfo {
    LONG width;
    LONG height;
    LONG xResolution;
    LONG yResolution;
};

// The sine, cosine and tangent the geometry is computed with, so that
// truncated positions come out the same on every build.
double ur_tan(double x, int* quadrant);
double lsin(double x);
double lcos(double x);

// The page's watermark, between the renderer's watermark mode on and off.
// FALSE when a watermark that is set could not be drawn whole: the page
// must not be printed as if it carried it.
BOOL PrintWaterMark(HDC hdc);
// What PrintWaterMark does once the renderer has answered: draws the
// watermark of the whole-DEVMODE copy `devmode` on page `page`. TRUE when
// it was drawn whole or there was none to draw on this page.
BOOL uiWMPrintPage(HDC hdc, const BYTE* devmode, DWORD page);

// The drawing core answers whether every call of the drawing succeeded: no
// face to be had, a font, brush or pen that could not be made, or a call
// the device refused give FALSE. The preview draws whatever it can.
BOOL DrawWaterMark(HDC hdc, const WMInfoFile* wm, const SIZE* page, RECT* bounds, WMDrawMode mode);
BOOL DrawWaterMarkSub(HDC hdc, const WMInfoFile* wm, POINT centre, int w, int h, WMDrawMode mode);
BOOL DrawWaterMarkRect(HDC hdc, const WMInfoFile* wm, POINT centre, int w, int h, WMDrawMode mode);
BOOL DrawWaterMarkCircle(HDC hdc, const WMInfoFile* wm, POINT centre, int w, int h,
                         WMDrawMode mode);
// The corners of the square frame, turned with the text.
void uiWMFrameCorners(HDC hdc, const WMInfoFile* wm, POINT centre, int w, int h, POINT out[4]);
void CalcTextPos(POINT* out, POINT centre, int h, int angle);
void CalcBoundsRectSize(HDC hdc, const WMInfoFile* wm, int w, int h, SIZE* out);
void CalcBoundsRect(HDC hdc, const WMInfoFile* wm, POINT centre, int w, int h, RECT* out);
int WMGetPenWidth(HDC hdc, const WMInfoFile* wm);
BOOL uiWMGetLogFont(const WMInfoFile* wm, int pixelsPerInchY, LOGFONTW* out);
void MakeWMPalette(HDC hdc, COLORREF* color, HPALETTE* palette, HPALETTE* previous);

int WMPreview(HDC hdc, const WMInfoFile* wm, const RECT* pageImage, RECT* bounds,
              const WMPaperInfo* paper);
LONG WMMeasureText(HDC hdc, const WMInfoFile* wm, const RECT* pageImage, const WMPaperInfo* paper);
LONG MeasureText(HDC hdc, const WMInfoFile* wm, const WMPaperInfo* paper);

#ifdef QOVA_UI_BUILD
QOVA_API INT DrvDocumentEvent(HANDLE printer, HDC hdc, INT event, ULONG cbIn, PVOID in, ULONG cbOut,
                              PVOID out);
#endif
