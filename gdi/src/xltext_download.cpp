// Fonts downloaded for text: the cache decision for a run's font, its
// header and the glyphs the printer has not seen yet.
#include "gdi/xltext.h"

// TODO(seam): the downloaded-font cache decision (xlfont_CheckOverflow,
// xlfont_CheckAndAddFont) and the TrueType or bitmap font header; until
// font download is built no font can reach the printer, so the run fails.
int xltext_SendFontHeader(PXLPDEV pdev, FONTOBJ* font, STROBJ* str, ULONG count, FontKind kind,
                          const FontGS* gs, TTTableInfo* info) {
    (void)pdev;
    (void)font;
    (void)str;
    (void)count;
    (void)kind;
    (void)gs;
    (void)info;
    return -1;
}

// TODO(seam): BeginChar, the glyphs not sent before (outlines or bitmaps)
// and their char codes from xlfont_CheckAndAddGlyphID; without font
// download no glyph has a code, so the run fails.
int xltext_SendChar(PXLPDEV pdev, FONTOBJ* font, STROBJ* str, ULONG count, GLYPHPOS* glyphs,
                    FontKind kind, const FontGS* gs, TTTableInfo* info, WORD* codes,
                    const WCHAR* text) {
    (void)pdev;
    (void)font;
    (void)str;
    (void)count;
    (void)glyphs;
    (void)kind;
    (void)gs;
    (void)info;
    (void)codes;
    (void)text;
    return -1;
}
