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

// A table tag as the file holds it, read big-endian ("cmap": 0x636D6170).
constexpr ULONG xltext_Tag(const char (&t)[5]) {
    return (ULONG)(BYTE)t[0] << 24 | (ULONG)(BYTE)t[1] << 16 | (ULONG)(BYTE)t[2] << 8 |
           (ULONG)(BYTE)t[3];
}

// The tables the info keeps; it holds them in the order of the font's
// directory.
extern const ULONG TableInfoNames[XL_TT_TABLES_MAX];

// The tables of the font's file image (FONTOBJ_pvTrueTypeFontFile); a face
// of a collection is found by its full name. 0, or -1 when the font gives no
// table info (the run then goes as bitmaps).
int xltext_CreateTableInfo(PXLPDEV pdev, FONTOBJ* font, const WCHAR* faceName, TTTableInfo* info);
// The same over a file image of `size` bytes and a face name of
// `faceUnits` UTF-16 units (a leading "@" marks a vertical face). Every
// table the info keeps lies whole inside the image.
int xltext_ReadTableInfo(PXLPDEV pdev, const BYTE* file, ULONG size, const WCHAR* faceName,
                         ULONG faceUnits, TTTableInfo* info);
// The offset table of the member of a collection whose Windows full name
// equals the face name (without a leading "@"). 0, or -1 with *font null.
int xltext_GetTTFHead(PXLPDEV pdev, const WCHAR* faceName, ULONG faceUnits, const BYTE* file,
                      ULONG size, const BYTE** font);

// A table of the info: its bytes and real length. 0, or -1 with both
// outputs 0 when the font lacks it.
int xltext_GetTable(PXLPDEV pdev, const TTTableInfo* info, ULONG tag, ULONG* length,
                    const BYTE** data);
// The same with the length rounded up to a multiple of 4, the room the
// table takes padded; only the real length (xltext_GetTable) is the
// table's to read.
int xltext_GetTable_4B(PXLPDEV pdev, const TTTableInfo* info, ULONG tag, ULONGLONG* length,
                       const BYTE** data);
// The sum of the padded lengths of the listed tables the font has. 0.
int xltext_GetAllTableSize(PXLPDEV pdev, const TTTableInfo* info, ULONGLONG* total,
                           const ULONG* tags, ULONG count);
// The TrueType checksum of `length` bytes: big-endian u32 words, the last
// one padded with zeros, summed modulo 2^32. Nothing past `length` is read. 0.
int xltext_CalcCheckSum(PXLPDEV pdev, ULONG length, const BYTE* data, ULONG* checksum);

// Fields of the info from their tables: 'maxp' numGlyphs, 'hhea'
// numberOfHMetrics, 'vhea' numOfLongVerMetrics, 'head' indexToLocFormat.
// 0, or -1 with the field 0 when the table is missing or too short.
int xltext_GetNumGlyphs(PXLPDEV pdev, TTTableInfo* info);
int xltext_GetNumOfHMetrics(PXLPDEV pdev, TTTableInfo* info);
int xltext_GetNumOfVMetrics(PXLPDEV pdev, TTTableInfo* info);
int xltext_GetLocFormat(PXLPDEV pdev, TTTableInfo* info);
