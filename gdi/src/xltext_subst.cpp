// Printer fonts in place of TrueType faces: the substitution table's choice
// and the check that the printer font holds every character of a run.
#include "gdi/xltext.h"

#include <cstring>

// TODO(seam): xltext_SelectSubstFont through the TrueType substitution
// table and the device-font table; until printer fonts can stand in, every
// face is answered as on a printer without device fonts.
int xltext_SubstituteIFace(PXLPDEV pdev, FONTOBJ* font, WORD* devFont) {
    if (!pdev || !font || !devFont) return -1;
    *devFont = XL_NO_DEVFONT;
    if (!FONTOBJ_pifi(font)) return -1;
    return 0;
}

// TODO(seam): the device font's charset, coverage flag and name for
// xltext_CheckCoverage; no run reaches it before a face is substituted.
int xltext_ChangeUnicode(PXLPDEV pdev, ULONG count, FontKind* kind, WORD* codes, WORD devFont) {
    (void)pdev;
    (void)count;
    (void)kind;
    (void)codes;
    (void)devFont;
    return -1;
}

const XL_DEVFONTROW* xltext_FindDevfontRow(const CHAR* name, ULONG size) {
    if (!name) return nullptr;
    ULONG n = 0;
    while (n < size && name[n])
        ++n;
    if (n != XL_DEVFONT_NAME_BYTES) return nullptr;
    for (ULONG i = 0; i < XL_DEVFONT_ROWS; ++i) {
        const XL_DEVFONTROW& row = XL_DevfontTable[i];
        if (std::memcmp(row.name, name, XL_DEVFONT_NAME_BYTES) == 0) return &row;
        if (!row.more) break;
    }
    return nullptr;
}

int xltext_DownloadCheck(WORD code, const XL_DEVFONTROW* row) {
    if (!row) return 1;
    return (row->missing[code >> 3] >> (7 - (code & 7))) & 1;
}

int xltext_CheckCoverage(BYTE charset, WORD coverage, const CHAR* name, ULONG nameSize, ULONG count,
                         FontKind* kind, WORD* codes) {
    if (!kind || (count && !codes)) return -1;
    // What the printer's fonts of these charsets expect in place of the
    // application's codes: a plain space, and the symbol area's codes as
    // single bytes.
    for (ULONG i = 0; i < count; ++i) {
        if (charset == SHIFTJIS_CHARSET && codes[i] == 0x00A0)
            codes[i] = 0x0020;
        else if (charset == SYMBOL_CHARSET && codes[i] >= 0xF000 && codes[i] <= 0xF0FF)
            codes[i] = (WORD)(codes[i] - 0xF000);
    }
    if (coverage == 0) return 0;
    const XL_DEVFONTROW* row = xltext_FindDevfontRow(name, nameSize);
    // A font said to lack characters that no row describes cannot be
    // trusted with any: the run is downloaded rather than lost.
    if (!row) {
        *kind = XL_FONTKIND_TRUETYPE;
        return 0;
    }
    for (ULONG i = 0; i < count; ++i) {
        const bool outside =
            charset != SHIFTJIS_CHARSET && (codes[i] < row->first || codes[i] > row->last);
        if (outside || xltext_DownloadCheck(codes[i], row)) {
            *kind = XL_FONTKIND_TRUETYPE;
            break;
        }
    }
    return 0;
}
