// Controls of the graphics-engine stand-in for text: realised fonts over
// TrueType files and printer fonts, strings of glyphs as a text call hands
// them over, and overrides of a font's metrics. The GDI stand-in and the
// tests make their fonts and strings with them; drivers never see them.
#pragma once

#include "standin/ddihost.h"
#include "win/winddi_text.h"

// A font's notional-to-device transform: a notional point (x, y), with y
// pointing as in device space, lands at (x M11 + y M21, x M12 + y M22) in
// device pixels. Upright text has positive M11 and M22; rotated text
// rotates both axes.
struct STANDIN_FONT_XFORM {
    FLOAT eM11;
    FLOAT eM12;
    FLOAT eM21;
    FLOAT eM22;
};

struct STANDIN_FONT_DESC {
    LPCWSTR file; // a TrueType font or collection (Windows or host path)
    ULONG member; // the font of a collection, from 0; 0 for a single font
    STANDIN_FONT_XFORM xform;
    FLONG flSim;     // FO_SIM_BOLD, FO_SIM_ITALIC
    BYTE charSet;    // jWinCharSet the font is realised for
    BOOL vertical;   // a vertical face: "@" before its names
    SIZE resolution; // sizLogResPpi
};

// A TrueType font realised from its file, which the engine reads whole. Null
// (ERROR_INVALID_PARAMETER or ERROR_INVALID_DATA) for a file that cannot be
// read, that is not a well-formed TrueType font or collection, a member that
// is not there, or a transform that cannot be inverted.
QOVA_API FONTOBJ* Standin_CreateFont(const STANDIN_FONT_DESC* desc);
// A printer font of the driver: FO_TYPE_DEVICE with the driver's face number
// in iFace, no file image. FONTOBJ_pifi answers a copy of `ifi` (the record
// with its names, cjThis bytes), or null when none is given.
QOVA_API FONTOBJ* Standin_CreateDeviceFont(ULONG iFace, const STANDIN_FONT_XFORM* xform,
                                           FLONG flSim, SIZE resolution, const IFIMETRICS* ifi);
QOVA_API BOOL Standin_DeleteFont(FONTOBJ* pfo);

// Overrides of the IFIMETRICS fields a test needs to steer; only the fields
// named in `fields` change. The face name is cut at 64 UTF-16 units.
#define STANDIN_IFI_FACENAME 0x0001u
#define STANDIN_IFI_CHARSET 0x0002u
#define STANDIN_IFI_SELECTION 0x0004u
#define STANDIN_IFI_FIRSTCHAR 0x0008u
#define STANDIN_IFI_LASTCHAR 0x0010u
#define STANDIN_IFI_DEFAULTCHAR 0x0020u
struct STANDIN_IFI_OVERRIDE {
    ULONG fields;
    LPCWSTR faceName;
    BYTE jWinCharSet;
    USHORT fsSelection;
    WCHAR wcFirstChar;
    WCHAR wcLastChar;
    WCHAR wcDefaultChar;
};
// FALSE for a stale font or one without IFIMETRICS.
QOVA_API BOOL Standin_OverrideFontMetrics(FONTOBJ* pfo, const STANDIN_IFI_OVERRIDE* ovr);

// A string of glyphs in a font. Either text, each UTF-16 unit one glyph
// through the font's character map (a printer font takes the unit as its
// glyph handle), or glyph indices (SO_GLYPHINDEX_TEXTOUT; pwszOrg then holds
// the indices). Positions are given, one per glyph, or come from the
// advances at the device size rounded to pixels, from `origin`
// (SO_FLAG_DEFAULT_PLACEMENT; TrueType fonts only).
struct STANDIN_STRING_DESC {
    FONTOBJ* font;
    LPCWSTR text;
    const HGLYPH* glyphs; // used when text is null
    ULONG count;          // units of text, or glyphs
    const POINTL* positions;
    POINTL origin;
    ULONG batch;          // glyphs per STROBJ_bEnum; 0: all in one
    BOOL positionsAtOnce; // pgp holds every position
    BOOL withBits;        // each GLYPHPOS pgdf holds the glyph's bits (TrueType only)
};
// Null (ERROR_INVALID_PARAMETER) for a stale font, no glyphs, or what the
// font cannot give.
QOVA_API STROBJ* Standin_CreateString(const STANDIN_STRING_DESC* desc);
QOVA_API BOOL Standin_DeleteString(STROBJ* pstro);

// Live fonts and strings, for leak checks.
QOVA_API long Standin_EngLiveFonts(void);
QOVA_API long Standin_EngLiveStrings(void);

// Each realised TrueType font keeps the glyphs it has loaded, bounded to
// this many bytes (4 MiB, 0 keeps none; fonts realised before keep theirs
// until they next load one); and the glyph loads made so far by all fonts.
QOVA_API void Standin_SetGlyphCacheBytes(size_t bytes);
QOVA_API unsigned long long Standin_EngGlyphLoads(void);
// A deleted TrueType font is kept, with its face and glyphs, for the next
// font realised from the same description; at most `count` of them (16; 0
// keeps none and frees those kept). Answers the count before. And the
// FreeType faces the engine has opened so far.
QOVA_API ULONG Standin_SetKeptFonts(ULONG count);
QOVA_API unsigned long long Standin_EngFaceOpens(void);

// GDI's text call on a DC's surface (the drawing calls' rules hold: see
// standin/win32k_draw.h). Before a font's first text call on a PDEV the
// host asks the driver's DrvGetGlyphMode, once, as the engine does when it
// realises a font for a device; a driver that did not hook text has the
// call logged as refused. The string is enumerated from its start.
QOVA_API BOOL Standin_DdiHostTextOut(STANDIN_DDI_DC* dc, STROBJ* str, FONTOBJ* font, CLIPOBJ* clip,
                                     RECTL* extra, RECTL* opaque, BRUSHOBJ* fore,
                                     BRUSHOBJ* opaqueBrush, POINTL* brushOrigin, MIX mix);

// What GDI measures with, from a live TrueType font (FALSE for a stale or
// printer font): the glyph of a character through the font's character map
// (0 when the map has none), a glyph's metrics at the device size without
// its bits, and the code-page ranges of the font's OS/2 table
// (ulCodePageRange1 and 2; 0 and 0 when it has none).
QOVA_API BOOL Standin_FontGlyphIndex(FONTOBJ* pfo, WCHAR c, HGLYPH* out);
struct STANDIN_GLYPH_METRICS {
    LONG advX64, advY64; // the advance in 26.6 device units, y down
    FIX fxA, fxAB;       // left and right edge of the ink along the baseline
    FIX fxInkTop, fxInkBottom;
};
QOVA_API BOOL Standin_FontGlyphMetrics(FONTOBJ* pfo, HGLYPH hg, STANDIN_GLYPH_METRICS* out);
QOVA_API BOOL Standin_FontCodePages(FONTOBJ* pfo, ULONG ranges[2]);
// A glyph's outline at the device size in 28.4 device units from the glyph
// origin, y down: closed figures, each a start point followed by lines and
// cubic Béziers (quadratic pieces raised to cubics), as PT_* kinds of
// STANDIN_OUTLINE_*. Answers the number of points, which are copied when
// they fit in `max`; FD_ERROR for a stale or printer font or a glyph the
// font cannot give.
#define STANDIN_OUTLINE_START 0
#define STANDIN_OUTLINE_LINE 1
#define STANDIN_OUTLINE_CURVE 2 // one of a cubic's three points
QOVA_API ULONG Standin_FontGlyphOutline(FONTOBJ* pfo, HGLYPH hg, POINTFIX* points, BYTE* kinds,
                                        ULONG max);
