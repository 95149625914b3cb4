// Text output: the font kind of every run, the text state built from the
// engine's font transform, the PCL XL font name, and the writers that put
// a run on the page. The FLOATOBJ mathematics the text state needs lives
// here as well.
#pragma once

#include "gdi/xlfont_cache.h"
#include "gdi/xlpdev.h"

#include "win/win32k.h"
#include "win/winddi_text.h"

struct TTTableInfo;

// How a run is printed.
typedef BYTE FontKind;
enum : FontKind {
    XL_FONTKIND_DEVICE = 0,   // a printer-resident font, by name, Unicode codes
    XL_FONTKIND_TRUETYPE = 1, // a TrueType font downloaded as outlines
    XL_FONTKIND_BITMAP = 2,   // a font downloaded as glyph bitmaps
};

// No device font chosen.
constexpr WORD XL_NO_DEVFONT = 0xFFFF;

// Symbol sets of downloaded fonts.
constexpr WORD XL_SYMSET_TRUETYPE = 590;
constexpr WORD XL_SYMSET_BITMAP = 309;

// The text state of one run, built on the stack.
struct FontGS {
    SHORT charAngle; // degrees, 0..359
    FLOATOBJ scaleX;
    FLOATOBJ scaleY;
    FLOATOBJ shearX;
    FLOATOBJ shearY; // always 0
    FLOATOBJ bold;
    BYTE subMode;     // 1 for a vertical face
    BYTE writingMode; // 1 for a vertical face
    CHAR fontName[XL_FONTNAME_MAX];
    FLOATOBJ charSize;
    WORD symbolSet;
};

// ---- FLOATOBJ mathematics ----------------------------------------------------------
// Single-precision pi, as the engine's arithmetic holds it.
constexpr FLOATL XL_PI = 3.1415920f;

FLOATOBJ DegToRad(LONG degrees);
// The nearest whole degree, then the remainder by 360 (sign of r).
LONG RadToDeg(FLOATOBJ r);
FLOATOBJ foFact(LONG n);
// x to the n-th power; a negative n divides.
FLOATOBJ foPow(FLOATOBJ x, LONG n);
FLOATOBJ foSin(FLOATOBJ x);
FLOATOBJ foCos(FLOATOBJ x);
FLOATOBJ foAbs(FLOATOBJ x);
FLOATOBJ foSqrt(FLOATOBJ x);
FLOATOBJ foArctan(FLOATOBJ x);
FLOATOBJ foArcsin(FLOATOBJ x);
// The length of (a, b).
FLOATOBJ GetOblique(FLOATOBJ a, FLOATOBJ b);
// The direction of (x, y) in whole degrees, 0..359.
LONG GetAngle(FLOATOBJ x, FLOATOBJ y);
// The emboldening of simulated bold: device-data message 5000 / 1000, or
// 0.015 when the message is missing, empty or not a number.
FLOATOBJ GetBoldValue(PXLPDEV pdev);

// ---- Runs ------------------------------------------------------------------------
// One run of `count` glyphs; `text` holds one UTF-16 unit per glyph.
BOOL xltext_DrawGlyphs(PXLPDEV pdev, BRUSHOBJ* fore, ULONG count, GLYPHPOS* glyphs, FONTOBJ* font,
                       STROBJ* str, const WCHAR* text, MIX mix);
// SetROP and, with a brush, the text colour for `target` (XL_TARGET_*).
BOOL xltext_SetStringColor(PXLPDEV pdev, BRUSHOBJ* brush, int target, MIX mix);
// The UTF-16 units of the text as codes; 0.
int xltext_CreateXLText(PXLPDEV pdev, ULONG count, const WCHAR* text, WORD* codes);
// The kind of a run, the device font it uses (XL_NO_DEVFONT: none) and
// whether it is a glyph-index run. 0 or -1.
int xltext_SelectFont(PXLPDEV pdev, FONTOBJ* font, STROBJ* str, FontKind* kind, WORD* devFont,
                      BOOL* glyphIndex);
// Printer fonts for TrueType faces through the substitution table: 0, with
// the device-font index of the printer font or XL_NO_DEVFONT, or -1.
int xltext_SubstituteIFace(PXLPDEV pdev, FONTOBJ* font, WORD* devFont);
// Answers of xltext_SelectSubstFont.
enum : int {
    XL_SUBST_NOT_FOUND = 1,
    XL_SUBST_FOUND = 2,
    XL_SUBST_BAD_ARGUMENTS = 5,
};
// The printer font for `face`: the first of the device fonts whose face name
// is the substitution table's name for it and whose charset is the font's.
// The table is read into `*table` when it holds none yet.
int xltext_SelectSubstFont(WCHAR** table, FONTOBJ* font, const WCHAR* face, HANDLE printer,
                           HDEV device, ULONG devFontCount, DEVFONTINFO* const* devFonts,
                           WORD* index);
// The codes of a run on a substituted printer font, checked against what
// the printer font holds; switches the kind to 1 when it lacks one. 0 or -1.
int xltext_ChangeUnicode(PXLPDEV pdev, ULONG count, FontKind* kind, WORD* codes, WORD devFont);

// ---- What the resident fonts hold ---------------------------------------------------
constexpr ULONG XL_DEVFONT_ROWS = 40;
constexpr ULONG XL_DEVFONT_NAME_BYTES = 16;

// One resident font: the codes it may be asked for and those it lacks.
struct XL_DEVFONTROW {
    ULONG more;                       // 1 while rows follow, 0 in the last
    CHAR name[XL_DEVFONT_NAME_BYTES]; // PCL XL font name, blank-padded, no terminator
    WORD reserved;                    // 0
    WORD first;
    WORD last;
    BYTE missing[8192]; // bit 7 - c % 8 of byte c / 8 set: the font lacks code c
};
static_assert(sizeof(XL_DEVFONTROW) == 8220, "the rows keep their stored size");

// Generated at build time from the fonts' code lists; shared by every device.
extern const XL_DEVFONTROW XL_DevfontTable[XL_DEVFONT_ROWS];

// The row of a PCL XL font name of exactly 16 bytes (the terminator, if
// any, within `size` bytes of `name`); null for any other name.
const XL_DEVFONTROW* xltext_FindDevfontRow(const CHAR* name, ULONG size);
// 1 when the row's font lacks the code, so that the run must be downloaded.
int xltext_DownloadCheck(WORD code, const XL_DEVFONTROW* row);
// The codes of a run on a printer font of `charset` whose coverage flag is
// `coverage` and whose PCL XL name is `name`: the charset's code changes,
// then the kind moved to 1 when the font cannot print them all. 0 or -1.
int xltext_CheckCoverage(BYTE charset, WORD coverage, const CHAR* name, ULONG nameSize, ULONG count,
                         FontKind* kind, WORD* codes);

// ---- Text state ------------------------------------------------------------------
// Fills `gs` for the run; may move the kind to bitmaps. `info` receives the
// TrueType tables of an outline run, `symbol` whether the font is a symbol
// font. 0 or -1.
int xltext_CreateFontGS(PXLPDEV pdev, FONTOBJ* font, STROBJ* str, FontKind* kind, WORD devFont,
                        FontGS* gs, TTTableInfo* info, BOOL* symbol, ULONG count,
                        const WORD* codes);
// Angle, scale and shear of the font transform (the offsets do not matter
// to text). 0.
int xltext_CalcCharMatrix(FLOATOBJ m11, FLOATOBJ m12, FLOATOBJ m21, FLOATOBJ m22, FLOATOBJ dx,
                          FLOATOBJ dy, FontGS* gs);
// The PCL XL font name and symbol set of the kind. 0 or -1.
int xltext_SetXLFontName(PXLPDEV pdev, FONTOBJ* font, STROBJ* str, FontKind kind, WORD devFont,
                         const IFIMETRICS* ifi, FontGS* gs);
// The longest font name, without its terminator, that every holder of a
// name takes whole: the text state, the encoder's copy of the last SetFont
// and the cache node of a downloaded font.
constexpr ULONG XLTEXT_NAME_MAX =
    (XLFONT_NAME_SIZE < XL_FONTNAME_MAX ? XLFONT_NAME_SIZE : XL_FONTNAME_MAX) - 1;

// The char state, the font, the position and the Text of a run whose codes
// are final. 0 or -1.
int xltext_Show(PXLPDEV pdev, FONTOBJ* font, STROBJ* str, ULONG count, const GLYPHPOS* glyphs,
                const WORD* codes, const FontGS* gs, const WCHAR* text);

// ---- Font download -----------------------------------------------------------------
// The cache decision for the run's font and, for a new font, its header. 0 or -1.
int xltext_SendFontHeader(PXLPDEV pdev, FONTOBJ* font, STROBJ* str, ULONG count, FontKind kind,
                          const FontGS* gs, TTTableInfo* info);
// Downloads the run's new glyphs and replaces the glyph ids in `codes` by
// the font's char codes. 0 or -1.
int xltext_SendChar(PXLPDEV pdev, FONTOBJ* font, STROBJ* str, ULONG count, GLYPHPOS* glyphs,
                    FontKind kind, const FontGS* gs, TTTableInfo* info, WORD* codes,
                    const WCHAR* text);

// ---- Glyph ids of symbol and vertical fonts ------------------------------------------
// Whether the font has a Windows format-4 cmap, and whether it is the
// symbol encoding. 0, or -1 without a 'cmap' table.
int xltext_CheckCmapSubtable4(PXLPDEV pdev, const TTTableInfo* info, BOOL* format4, BOOL* symbol);
// Glyph ids of a symbol font looked up from the text. 0 or -1.
int xltext_ConvertSymbolGlyph(PXLPDEV pdev, FONTOBJ* font, const TTTableInfo* info, ULONG count,
                              const WCHAR* text, WORD* glyphs);
// The vertical forms of the glyphs of a vertical face. 0.
int xltext_ConvertVerticalText_mort(PXLPDEV pdev, const TTTableInfo* info, ULONG count,
                                    WORD* glyphs);
// The vertical forms from the 'GSUB' 'vert' feature; without one, or with
// one of another shape, nothing changes. 0.
int xltext_ConvertVerticalText_GSUB(PXLPDEV pdev, const TTTableInfo* info, ULONG count,
                                    WORD* glyphs);
// One single-substitution subtable of format 1 (delta) or 2 (substitutes)
// over the run; `end` is the end of the 'GSUB' table. 0, or -1 (nothing
// changed) when the subtable or its coverage does not fit the table.
int xltext_ConvertVerticalText_GSUB_1(PXLPDEV pdev, const BYTE* lookup, const BYTE* end,
                                      ULONG count, WORD* glyphs);
int xltext_ConvertVerticalText_GSUB_2(PXLPDEV pdev, const BYTE* lookup, const BYTE* end,
                                      ULONG count, WORD* glyphs);
// The coverage index of a glyph in a coverage table of format 1 (glyph
// array) or 2 (ranges). 0, or -1 when the table does not fit.
int xltext_ConvertVerticalGlyph_GSUB_1(PXLPDEV pdev, const BYTE* coverage, const BYTE* end,
                                       WORD glyph, ULONG* index, BOOL* found);
int xltext_ConvertVerticalGlyph_GSUB_2(PXLPDEV pdev, const BYTE* coverage, const BYTE* end,
                                       WORD glyph, ULONG* index, BOOL* found);

// The same over the bytes of the tables, for the calls above and their tests.
// The first platform-3 format-4 subtable of a 'cmap' that fits the table.
BOOL xltext_FindCmapSubtable4(const BYTE* cmap, ULONG length, const BYTE** subtable,
                              ULONG* subLength, WORD* encoding);
// The glyph of a code in a format-4 subtable; FALSE when the code is missing
// or its entry lies outside the subtable.
BOOL xltext_LookupCmap4(const BYTE* subtable, ULONG length, WORD code, WORD* glyph);
// The glyphs of a symbol font's text: codes below 0x100 move to U+F000 + code,
// the default character too; a code outside [first, last] or missing gets
// the default character's glyph (0 when that is missing). 0 or -1.
int xltext_MapSymbolCodes(const BYTE* subtable, ULONG length, WCHAR defaultChar, WCHAR first,
                          WCHAR last, ULONG count, const WCHAR* text, WORD* glyphs);
// The {glyph, vertical glyph} pairs of a 'mort' table over the run.
void xltext_ApplyMortPairs(const BYTE* mort, ULONG length, ULONG count, WORD* glyphs);
// The 'vert' single substitution of a 'GSUB' table over the run.
void xltext_ApplyVerticalGSUB(PXLPDEV pdev, const BYTE* gsub, ULONG length, ULONG count,
                              WORD* glyphs);

// ---- Faces -------------------------------------------------------------------------
// The face name inside the record, bounded by it, and its length in units;
// null when the record holds none.
const WCHAR* xltext_FaceName(const IFIMETRICS* ifi, ULONG* length);
// A face whose name starts with "@".
BOOL xltext_IsVerticalFace(const IFIMETRICS* ifi);

// A temporary block of the drawing code (pool, tag "Dpsm"), freed on every
// way out of the scope that holds it.
template <typename T> struct XlPoolArray {
    T* p = nullptr;
    explicit XlPoolArray(ULONG count)
        : p(count && count <= 0x7FFFFFFFu / sizeof(T)
                ? static_cast<T*>(
                      EngAllocMem(FL_ZERO_MEMORY, count * (ULONG)sizeof(T), XL_POOL_TAG))
                : nullptr) {
        // The pool sets no error: the drawing call that fails for want of the
        // block says why.
        if (count && !p) EngSetLastError(ERROR_NOT_ENOUGH_MEMORY);
    }
    ~XlPoolArray() {
        if (p) EngFreeMem(p);
    }
    XlPoolArray(const XlPoolArray&) = delete;
    XlPoolArray& operator=(const XlPoolArray&) = delete;
};

// The same for the short arrays of every text call: up to `N` elements in
// room of its own, zeroed as the pool's are, longer ones from the pool.
template <typename T, ULONG N> struct XlSmallArray {
    T* p = nullptr;
    explicit XlSmallArray(ULONG count) : pool_(count > N ? count : 0) {
        if (count > N) {
            p = pool_.p;
        } else if (count) {
            for (ULONG i = 0; i < count; ++i)
                own_[i] = T{};
            p = own_;
        }
    }
    XlSmallArray(const XlSmallArray&) = delete;
    XlSmallArray& operator=(const XlSmallArray&) = delete;

  private:
    XlPoolArray<T> pool_;
    T own_[N];
};
