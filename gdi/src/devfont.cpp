// Printer-resident fonts. The default model offers the engine no device
// font, so the queries answer as for an empty font table.
#include "gdi/devfont.h"
#include "gdi/xlpdev.h"

// TODO(seam): the glyph-set semaphore and the default glyph set; until the
// device fonts are built there is nothing to compute.
BOOL EnableDriverDeviceFonts() {
    return TRUE;
}

// TODO(seam): the DEVFONTINFO and NTFM tables; this printer has no device fonts.
BOOL EnablePDEVDeviceFonts(XLPDEV* pdev) {
    if (pdev) {
        pdev->devFonts = nullptr;
        pdev->devFontCount = 0;
        pdev->regDevFontCount = 0;
    }
    return FALSE;
}

// TODO(seam): faces of registered device fonts; with none every face
// number is bad.
extern "C" IFIMETRICS* DrvQueryFont(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid) {
    (void)dhpdev;
    (void)iFile;
    (void)iFace;
    if (pid) *pid = 0;
    EngSetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

// TODO(seam): kerning pairs and glyph sets of registered device fonts.
extern "C" PVOID DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode,
                                  ULONG_PTR* pid) {
    (void)dhpdev;
    (void)iFile;
    (void)iFace;
    (void)iMode;
    if (pid) *pid = 0;
    EngSetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

// TODO(seam): glyph metrics of registered device fonts; there are none yet.
extern "C" LONG DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* font, ULONG iMode, HGLYPH hg,
                                 GLYPHDATA* gd, PVOID pv, ULONG cjSize) {
    (void)dhpdev;
    (void)iMode;
    (void)hg;
    (void)gd;
    (void)pv;
    (void)cjSize;
    EngSetLastError(ERROR_INVALID_PARAMETER);
    return font ? -1 : 0;
}

// TODO(seam): advance widths of registered device fonts; there are none yet.
extern "C" BOOL DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* font, ULONG iMode, HGLYPH* glyphs,
                                      PVOID widths, ULONG cGlyphs) {
    (void)dhpdev;
    (void)font;
    (void)iMode;
    (void)glyphs;
    (void)widths;
    (void)cGlyphs;
    EngSetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}
