// Test controls of the GDI stand-in: a recording DC, the record of what was
// asked of a DC, and the engine objects a DC stands on. Tools and tests use
// them; the system sees only win/gdi32.h.
#pragma once

#include "standin/ddihost.h"
#include "win/gdi32.h"
#include "win/winddi_draw.h"

// A DC of a device without a driver: `width` x `height` pixels at the
// resolution given, a printer as far as GetDeviceCaps tells (no margins).
// Documents and pages are kept track of; escapes answer 0. Its calls are
// recorded from the start. Freed with DeleteDC.
QOVA_API HDC Standin_GdiCreateRecordingDC(LONG width, LONG height, LONG dpiX, LONG dpiY);
// Starts or stops the record of any DC (a printer's too).
QOVA_API BOOL Standin_GdiSetRecording(HDC hdc, BOOL on);

// The DC's state as a call found it, before the call changed anything.
struct STANDIN_GDI_STATE {
    int mapMode;
    POINT windowOrg;
    SIZE windowExt;
    POINT viewportOrg;
    SIZE viewportExt;
    HGDIOBJ pen;
    HGDIOBJ brush;
    HGDIOBJ palette;
    int rop2;
    int bkMode;
    COLORREF bkColor;
    COLORREF textColor;
    int polyFillMode;
    UINT textAlign;
    int charExtra;
    int clip;     // 0: none, else the clip's complexity within the surface
    RECT clipBox; // device pixels; empty without a clip
    int saved;    // depth of the stack of saved states
};
// One call on the DC: its name, its arguments as text (numbers in decimal,
// handles and flags in hex as 0x..., structures in braces), its answer.
struct STANDIN_GDI_RECORD {
    char call[32];
    char args[224];
    INT_PTR result;
    STANDIN_GDI_STATE state;
};
// Copies up to `max` records, oldest first, and answers how many there are.
QOVA_API ULONG Standin_GdiRecords(HDC hdc, STANDIN_GDI_RECORD* records, ULONG max);
QOVA_API void Standin_GdiClearRecords(HDC hdc);

// The DDI host's DC behind a printer DC, or null.
QOVA_API STANDIN_DDI_DC* Standin_GdiHostDC(HDC hdc);

// The DC's clip as the engine hands it to a driver: DC_TRIVIAL when nothing
// of the surface is clipped away, DC_RECT for one rectangle, DC_COMPLEX for
// more. TRUE with null when the clip leaves nothing to draw. Freed with
// Standin_ClipDelete.
QOVA_API BOOL Standin_GdiClipObject(HDC hdc, CLIPOBJ** clip);
// Logical points in device 28.4 fixed point, as drawing calls hand them on.
QOVA_API BOOL Standin_GdiLPtoFix(HDC hdc, const POINT* points, POINTFIX* out, int count);
// A closed polygon figure, in logical units, added to the DC's open path as
// the drawing calls add theirs.
QOVA_API BOOL Standin_GdiPathAddPolygon(HDC hdc, const POINT* points, int count);

// An installed face: its family and the host file (and member of a
// collection) it comes from, for a layout engine that reads the face itself.
struct STANDIN_GDI_FACE_FILE {
    WCHAR family[LF_FACESIZE];
    WCHAR file[1024];
    ULONG member;
};
// The face the DC's font is realised on.
QOVA_API BOOL Standin_GdiFaceFile(HDC hdc, STANDIN_GDI_FACE_FILE* face);
// The system's font fallback for a character the DC's face lacks: the first
// installed face that holds `ch` in the order the host's font configuration
// sorts faces for the DC's font (its family, weight and slant). FALSE with
// ERROR_NOT_FOUND when no installed face holds it.
QOVA_API BOOL Standin_GdiFallbackFace(HDC hdc, UINT ch, STANDIN_GDI_FACE_FILE* face);

// ---- Bitmaps and live objects -----------------------------------------------

// Where a bitmap came from: the module and resource it was loaded from
// (LoadBitmapW, LoadImageW, the bitmaps of icons and cursors), and the
// bitmap and rectangle (its pixels) that the last blit into it read.
struct STANDIN_BITMAP_ORIGIN {
    HMODULE module;     // null when not loaded from a resource
    WCHAR resource[64]; // "#12" for a number, else the name (cut to fit)
    HBITMAP cutFrom;    // null when no blit from another bitmap drew into it
    RECT cut;
};
QOVA_API BOOL Standin_GdiBitmapOrigin(HBITMAP bitmap, STANDIN_BITMAP_ORIGIN* out);

// GDI's live objects by kind, stock objects not counted, nor objects deleted
// while still selected: what a leak check compares before and after.
struct STANDIN_GDI_LIVE {
    long dcs, bitmaps, brushes, pens, fonts, regions, palettes;
};
QOVA_API void Standin_GdiLiveObjects(STANDIN_GDI_LIVE* out);

// ---- Pictures ----------------------------------------------------------------

// Writes a picture as an 8-bit RGB PNG (through libpng) to `hostPath`, a
// UTF-8 path of the host taken as it stands (not mapped into the system
// root). `object` is a bitmap (HBITMAP: its pixels), a memory DC (HDC: the
// bitmap selected into it) or a window's DC (HDC: the window's part of its
// top-level window's surface). Every depth is converted to RGB by the
// colour rules blits follow (a monochrome bitmap without colours shows the
// DC's text and background colours, black and white for a bare bitmap).
// FALSE with the error set, and a line on stderr naming the path, when the
// object has no pixels or the file cannot be written; nothing is left at
// the path then.
QOVA_API BOOL Standin_SavePng(HGDIOBJ object, const char* hostPath);
