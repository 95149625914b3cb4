// Printer fonts in place of TrueType faces: the substitution table's choice
// and the check that the printer font holds every character of a run.
#include "gdi/xltext.h"

// TODO(seam): xltext_SelectSubstFont through the TrueType substitution
// table and the device-font table; until printer fonts can stand in, every
// face is answered as on a printer without device fonts.
int xltext_SubstituteIFace(PXLPDEV pdev, FONTOBJ* font, WORD* devFont) {
    if (!pdev || !font || !devFont) return -1;
    *devFont = XL_NO_DEVFONT;
    if (!FONTOBJ_pifi(font)) return -1;
    return 0;
}

// TODO(seam): the charset rules and the coverage rows of the resident
// fonts; no run reaches it before a face is substituted, and without the
// coverage table the run cannot be checked.
int xltext_ChangeUnicode(PXLPDEV pdev, ULONG count, FontKind* kind, WORD* codes, WORD devFont) {
    (void)pdev;
    (void)count;
    (void)kind;
    (void)codes;
    (void)devFont;
    return -1;
}
