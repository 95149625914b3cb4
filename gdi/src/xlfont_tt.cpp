// The TrueType tables of a font the engine hands over.
#include "gdi/xlfont_tt.h"

#include <cstring>

// TODO(seam): read the table directory of FONTOBJ_pvTrueTypeFontFile (and
// the member of a collection); until the table reader is built no font
// offers tables, so TrueType runs are downloaded as bitmaps.
int xltext_CreateTableInfo(PXLPDEV pdev, FONTOBJ* font, const WCHAR* faceName, TTTableInfo* info) {
    (void)pdev;
    (void)font;
    (void)faceName;
    if (info) std::memset(info, 0, sizeof *info);
    return -1;
}

// TODO(seam): 'maxp' bytes 4-5 through the table reader; no table is found
// before it exists.
int xltext_GetNumGlyphs(PXLPDEV pdev, TTTableInfo* info) {
    (void)pdev;
    if (info) info->numGlyphs = 0;
    return -1;
}
