// The engine's font table, shared by the font objects and the strings built
// on them: glyph lookups and renderings of a live font.
#pragma once

#include "win/winddi_text.h"

#include <string>
#include <vector>

namespace eng {

// A font file read whole (fontfile.cpp), shared while fonts of it live.
struct FontFile {
    ULONG_PTR id = 0; // never reused
    std::string host;
    BYTE* data = nullptr; // pool block
    ULONG size = 0;
    long refs = 0;
};
// The file with a well-formed directory for every member and `member`
// among them; null with the last error set otherwise.
FontFile* openFontFile(LPCWSTR path, ULONG member);
void releaseFontFile(FontFile* f);

// A notional-to-device transform (row vectors, notional y pointing as in
// device space).
struct FontXform {
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1;
};

// One glyph at the font's device size.
struct GlyphImage {
    POINTL origin{};        // top-left pixel from the glyph origin
    SIZEL size{};           // at least 1 x 1
    std::vector<BYTE> rows; // (cx + 7) / 8 bytes a row, empty unless asked for
    LONG advX64 = 0;        // the advance, 26.6 device units, y down
    LONG advY64 = 0;
    FIX fxA = 0, fxAB = 0, fxInkTop = 0, fxInkBottom = 0;
    bool blank = false; // no ink
};

// Live fonts and strings made by the engine (fonts.cpp, strobj.cpp).
bool isFont(const FONTOBJ* pfo);
bool isString(const STROBJ* pstro);

// What a string needs of a live font; false for a stale font.
struct FontFacts {
    bool device = false;
    FontXform xform;
    bool fixedPitch = false;
    LONG ascent = 0, descent = 0; // notional units
    LONG aveWidth = 0;            // notional units
};
bool fontFacts(FONTOBJ* pfo, FontFacts& out);
// The glyph of a character through the font's character map (0 when the
// font has none for it); false for a stale or printer font.
bool fontGlyphIndex(FONTOBJ* pfo, WCHAR c, HGLYPH& out);
// Loads one glyph of a live TrueType font, with its bits when asked.
bool fontGlyph(FONTOBJ* pfo, HGLYPH hg, bool bits, GlyphImage& out);

} // namespace eng
