// Drawing calls and escapes of the DDI that are not built yet: such a call
// reports that it drew nothing. The path calls, the blits and the text live
// with their own code.
#include "gdi/ddi.h"
#include "gdi/xlpdev.h"

namespace {

BOOL refuse(SURFOBJ* so) {
    if (!so || !bValidatePDEV(so->dhpdev)) EngSetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

} // namespace

// TODO(seam): escapes; none is answered yet.
extern "C" ULONG DrvEscape(SURFOBJ* so, ULONG, ULONG, PVOID, ULONG, PVOID) {
    refuse(so);
    return 0;
}

// Glyphs are always asked for as bitmaps.
extern "C" ULONG DrvGetGlyphMode(DHPDEV, FONTOBJ*) {
    return 1; // FO_GLYPHBITS
}
