// Printer fonts in place of TrueType faces: the substitution table's choice
// and the check that the printer font holds every character of a run.
#include "gdi/devfont.h"
#include "gdi/xltext.h"

#include "common/ttsb_subst.h"

#include <cstring>

namespace {

// DDMID 329: the private font type that asks for substitution.
constexpr WORD kFontSubstitute = 1;

bool sameText(const WCHAR* a, const WCHAR* b) {
    for (;; ++a, ++b) {
        if (*a != *b) return false;
        if (!*a) return true;
    }
}

} // namespace

int xltext_SelectSubstFont(WCHAR** table, FONTOBJ* font, const WCHAR* face, HANDLE printer,
                           HDEV device, ULONG devFontCount, DEVFONTINFO* const* devFonts,
                           WORD* index) {
    if (!table || !font || !face || !index) return XL_SUBST_BAD_ARGUMENTS;
    *index = XL_NO_DEVFONT;
    const IFIMETRICS* ifi = FONTOBJ_pifi(font);
    if (!ifi) return XL_SUBST_BAD_ARGUMENTS;
    if (devFontCount == 0 || !devFonts || !*face) return XL_SUBST_NOT_FOUND;
    if (!*table) *table = ttsb_CurrentTrueTypeSubstTable(printer, 0, device);
    // A printer that has no table substitutes nothing.
    if (!*table) return XL_SUBST_NOT_FOUND;
    const WCHAR* name = ttsb_FindTrueTypeSubstTable(*table, face);
    if (!name) return XL_SUBST_NOT_FOUND;
    // Indexes travel as WORDs, XL_NO_DEVFONT being none.
    const ULONG count = devFontCount < XL_NO_DEVFONT ? devFontCount : XL_NO_DEVFONT;
    for (ULONG i = 0; i < count; ++i) {
        const DEVFONTINFO* f = devFonts[i];
        if (f && f->faceName && f->charset == ifi->jWinCharSet && sameText(f->faceName, name)) {
            *index = (WORD)i;
            return XL_SUBST_FOUND;
        }
    }
    return XL_SUBST_NOT_FOUND;
}

int xltext_SubstituteIFace(PXLPDEV pdev, FONTOBJ* font, WORD* devFont) {
    if (!pdev || !font || !devFont) return -1;
    *devFont = XL_NO_DEVFONT;
    const IFIMETRICS* ifi = FONTOBJ_pifi(font);
    if (!ifi) return -1;
    if (pdev->devFontCount == 0 || !pdev->devFonts || !(font->flFontType & FO_TYPE_TRUETYPE))
        return 0;
    // Any other private font type leaves the face to be downloaded.
    if (DDMS_GetShort(pdev, DDMID_TT_OPTION) != DMTT_SUBDEV ||
        DDMS_GetWord(pdev, DDMID_FONT_SUBST_MODE) != kFontSubstitute)
        return 0;
    ULONG units = 0;
    const WCHAR* name = xltext_FaceName(ifi, &units);
    XlPoolArray<WCHAR> face(units + 1);
    if (!face.p) return -1;
    if (name) std::memcpy(face.p, name, units * sizeof(WCHAR));
    const int found =
        xltext_SelectSubstFont(&pdev->ttSubstTable, font, face.p, pdev->printer, pdev->engineDevice,
                               pdev->devFontCount, pdev->devFonts, devFont);
    if (found == XL_SUBST_BAD_ARGUMENTS) return -1;
    if (found != XL_SUBST_FOUND) *devFont = XL_NO_DEVFONT;
    return 0;
}

int xltext_ChangeUnicode(PXLPDEV pdev, ULONG count, FontKind* kind, WORD* codes, WORD devFont) {
    if (!pdev || !kind || !pdev->devFonts || devFont >= pdev->devFontCount) return -1;
    const DEVFONTINFO* f = pdev->devFonts[devFont];
    if (!f) return -1;
    return xltext_CheckCoverage(f->charset, f->coverage, f->xlName, sizeof f->xlName, count, kind,
                                codes);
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
