// The TrueType tables of a font the engine hands over, as an outline
// download needs them: the table directory read from the engine's file
// image and the few counts the records use.
#pragma once

#include "gdi/xlpdev.h"

#include "win/winddi_text.h"

// One table of the font: its tag and where its bytes lie in the file image.
struct TTTableRecord {
    ULONG tag;
    ULONG reserved; // 0
    const BYTE* data;
    ULONG length;
};

// Tables kept of a font; the list ends with a record of this tag.
constexpr ULONG XL_TT_TABLES_MAX = 18;
constexpr ULONG XL_TT_TABLE_END = 0xFFFFFFFFu;

// Filled per run; the pointers point into the engine's font file, valid
// while the engine holds the font.
struct TTTableInfo {
    ULONG sfntVersion; // host order; "ttcf" for a member of a collection
    const BYTE* font;  // the font's offset table in the file image
    WORD numGlyphs;
    WORD numberOfHMetrics;
    ULONG verticalMetrics; // 1: a vertical face with 'vmtx' and 'vhea'
    WORD numOfLongVerMetrics;
    SHORT indexToLocFormat;
    TTTableRecord tables[XL_TT_TABLES_MAX + 1];
};

// The tables of the font's file image. 0, or -1 when the font has none that
// an outline download can use (the run then goes as bitmaps).
int xltext_CreateTableInfo(PXLPDEV pdev, FONTOBJ* font, const WCHAR* faceName, TTTableInfo* info);
// 'maxp' numGlyphs into the info. 0, or -1 with the field 0 without the table.
int xltext_GetNumGlyphs(PXLPDEV pdev, TTTableInfo* info);
