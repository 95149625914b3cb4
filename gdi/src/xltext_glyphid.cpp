// Glyph ids of symbol fonts and of vertical faces, read from the font's
// 'cmap', 'mort' and 'GSUB' tables.
#include "gdi/xltext.h"

// TODO(seam): walk the 'cmap' encoding records for a Windows format-4
// subtable; without the table reader no 'cmap' is found.
int xltext_CheckCmapSubtable4(PXLPDEV pdev, const TTTableInfo* info, BOOL* format4, BOOL* symbol) {
    (void)pdev;
    (void)info;
    if (format4) *format4 = FALSE;
    if (symbol) *symbol = FALSE;
    return -1;
}

// TODO(seam): the format-4 lookup of the text's codes in the symbol area;
// without a 'cmap' table the run cannot be converted.
int xltext_ConvertSymbolGlyph(PXLPDEV pdev, FONTOBJ* font, const TTTableInfo* info, ULONG count,
                              const WCHAR* text, WORD* glyphs) {
    (void)pdev;
    (void)font;
    (void)info;
    (void)count;
    (void)text;
    (void)glyphs;
    return -1;
}

// TODO(seam): vertical forms from 'mort', else 'GSUB'; without them the
// glyphs keep their horizontal forms.
int xltext_ConvertVerticalText_mort(PXLPDEV pdev, const TTTableInfo* info, ULONG count,
                                    WORD* glyphs) {
    (void)pdev;
    (void)info;
    (void)count;
    (void)glyphs;
    return 0;
}
