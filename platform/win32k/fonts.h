// The engine's font table, shared by the font objects and the strings built
// on them: glyph lookups and renderings of a live font.
#pragma once

#include "win/winddi_text.h"

#include <string>
#include <vector>

namespace eng {

// A font file (fontfile.cpp), shared while fonts of it live.
struct FontFile {
    ULONG_PTR id = 0; // never reused
    std::string host;
    BYTE* data = nullptr; // pool block, once read
    bool unreadable = false;
    ULONG size = 0;
    long refs = 0;
    long keptRefs = 0;     // of `refs`, those of fonts kept after deletion
    long long mtimeNs = 0; // the file's change time when it was checked
    // The change time lay well before the check: a later change of the
    // file shows in its change time.
    bool settled = false;
};
// The file with a well-formed directory for every member and `member`
// among them; null with the last error set otherwise. Only the directories
// are read.
FontFile* openFontFile(LPCWSTR path, ULONG member);
// The file's bytes, read whole on the first call; null when the file can no
// longer be read as it was checked (or memory is short).
const BYTE* fontFileData(FontFile* f);
void releaseFontFile(FontFile* f);
// Whether the file on disk is surely the one that was checked: it was
// settled then and still has the size and change time it had. A file
// changed shortly before it was checked may change again within the same
// tick of the file system's clock, unseen: it is never taken as unchanged.
bool fontFileUnchanged(const FontFile* f);
// A font of the file is kept after its deletion, or taken up again: only
// live fonts make the open copy answer for a file that may have changed.
void fontFileKept(FontFile* f, bool kept);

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
// A string's glyphs at once: the glyph of each character of `text` through
// the font's character map (0 when the map has none; the character itself
// for a printer font) when given, else `hg` holds the glyphs; and for a
// TrueType font each glyph's image, with its bits when asked, into `img`
// (n of them). False for a stale font or a glyph the font cannot give.
bool fontGlyphs(FONTOBJ* pfo, const WCHAR* text, size_t n, bool bits, HGLYPH* hg, GlyphImage* img);

} // namespace eng
