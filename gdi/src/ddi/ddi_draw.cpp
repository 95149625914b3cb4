// The glyph mode of the DDI. The path calls, the blits, the text and the
// escapes live with their own code.
#include "gdi/ddi.h"

// Glyphs are always asked for as bitmaps.
extern "C" ULONG DrvGetGlyphMode(DHPDEV, FONTOBJ*) {
    return 1; // FO_GLYPHBITS
}
