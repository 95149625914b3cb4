// The downloaded-font cache and the font-stream cache of a device.
#include "gdi/xlfont_cache.h"

// TODO(seam): the cache of downloaded fonts; no font is downloaded until
// font download is built, so there is nothing to forget.
void xlfont_InitCache(PXLPDEV pdev) {
    if (!pdev) return;
    pdev->dlFontList = nullptr;
    pdev->dlFontCount = 0;
    pdev->dlFontBytes = 0;
}

// TODO(seam): RemoveFont for each downloaded font; none is downloaded yet.
int xlfont_DeleteCache(PXLPDEV pdev) {
    return pdev && !xl_OutputFailed(&pdev->xl) ? 0 : -1;
}

// TODO(seam): the font-stream cache of the device fonts; this printer has
// no device fonts, so none is made.
BOOL fts_CreateCache(PXLPDEV pdev, DWORD size) {
    (void)size;
    return pdev != nullptr;
}

// TODO(seam): releases the font-stream cache once there is one.
BOOL fts_ReleaseCache(PXLPDEV pdev) {
    return pdev != nullptr;
}
