// The image-link state of a device: consecutive bands of one photograph are
// bracketed by startimagelink and endimagelink, so that the spool side
// corrects them as one picture.
#include "gdi/imagelink.h"
#include "gdi/brush.h"
#include "gdi/xl_ntcmd.h"
#include "gdi/xlpdev.h"

#include <cstdint>

namespace {

// Distance between two coordinates, taken in 64 bits so that the difference of two LONGs near
// their limits does not overflow; a reversed rectangle gives the same extent as an ordered one.
ULONG extent(LONG a, LONG b) {
    const int64_t d = (int64_t)b - a;
    return (ULONG)(d < 0 ? -d : d);
}

} // namespace

// The link state is allocated once per device and a second call keeps it; FALSE means no device or
// a failed allocation.
BOOL EnableMergeImage(XLPDEV* pdev) {
    if (!pdev) return FALSE;
    if (!pdev->imageLink)
        pdev->imageLink = static_cast<XLIMAGELINK*>(HEAPALLOC(pdev->heap, sizeof(XLIMAGELINK)));
    return pdev->imageLink != nullptr;
}

void DisableMergeImage(XLPDEV* pdev) {
    if (!pdev || !pdev->imageLink) return;
    HEAPFREE(pdev->heap, pdev->imageLink);
    pdev->imageLink = nullptr;
}

// No link state, or a link already open, returns TRUE without writing; the open flag is set before
// the command goes out, so it stays set even when the write fails.
BOOL LinkImageStart(XLPDEV* pdev) {
    XLIMAGELINK* link = pdev->imageLink;
    if (!link || link->open) return TRUE;
    link->open = 1;
    return xl_nt_startimagelink(&pdev->xl) == 0;
}

BOOL LinkImageEnd(XLPDEV* pdev) {
    XLIMAGELINK* link = pdev->imageLink;
    if (!link || !link->open) return TRUE;
    link->open = 0;
    return xl_nt_endimagelink(&pdev->xl) == 0;
}

// Closes any open link and marks the last caller as interrupted, so the next CheckLinkImage cannot
// take its band for a continuation of the previous one.
BOOL SendMergeImage(XLPDEV* pdev) {
    if (!pdev) return FALSE;
    const BOOL ended = LinkImageEnd(pdev);
    if (pdev->imageLink) pdev->imageLink->lastCaller = XL_LINK_INTERRUPTED;
    return ended;
}

ULONG CheckLinkImage(XLPDEV* pdev, SURFOBJ* source, const RECTL* dst, BYTE rop3, ULONG caller) {
    XLIMAGELINK* link = pdev ? pdev->imageLink : nullptr;
    if (!link) return 0;
    // Linking applies only to sources above 8 bits a pixel copied with rop 0xCC; anything else
    // closes the link, clears its state and returns 0.
    if (!source || !dst || ConvertBpp(source->iBitmapFormat) <= 8 || rop3 != 0xCC) {
        LinkImageEnd(pdev);
        *link = XLIMAGELINK{};
        return 0;
    }
    const ULONG w = extent(dst->left, dst->right), h = extent(dst->top, dst->bottom);
    const ULONG format = source->iBitmapFormat;
    // A band continues the picture when the same caller sends the same format and its width or
    // height matches the previous or the first band, e.g. 800x100 then 800x37 continue on the
    // width.
    const bool continues = link->open && link->lastCaller == caller && link->lastFormat == format &&
                           (w == link->lastWidth || w == link->firstWidth ||
                            h == link->lastHeight || h == link->firstHeight);
    if (!continues) {
        LinkImageEnd(pdev);
        *link = XLIMAGELINK{};
        link->firstWidth = w;
        link->firstHeight = h;
        LinkImageStart(pdev);
    }
    link->lastCaller = caller;
    link->lastWidth = w;
    link->lastHeight = h;
    link->lastFormat = format;
    return 1;
}
