// The image-link state of a device: bands of one image sent as one.
#pragma once

#include "win/winddi_draw.h"

struct XLPDEV;

// The 28-byte link record of a device, from its heap.
struct XLIMAGELINK {
    ULONG lastCaller; // XL_LINK_*, or XL_LINK_INTERRUPTED
    ULONG open;       // 1 after startimagelink
    ULONG lastWidth;
    ULONG lastHeight;
    ULONG lastFormat;
    ULONG firstWidth;
    ULONG firstHeight;
};
static_assert(sizeof(XLIMAGELINK) == 28);

BOOL EnableMergeImage(XLPDEV* pdev);
void DisableMergeImage(XLPDEV* pdev);
// startimagelink when no link is open; endimagelink when one is. FALSE when
// the command could not be written.
BOOL LinkImageStart(XLPDEV* pdev);
BOOL LinkImageEnd(XLPDEV* pdev);
// Ends an open image link, so that what a drawing call writes next lands
// above the image. TRUE, or FALSE when the end could not be written.
BOOL SendMergeImage(XLPDEV* pdev);

// Callers of CheckLinkImage.
constexpr ULONG XL_LINK_STRETCHBLT = 0;
constexpr ULONG XL_LINK_COPYBITS = 1;
constexpr ULONG XL_LINK_BITBLT = 2;
// The last band was followed by other drawing.
constexpr ULONG XL_LINK_INTERRUPTED = 3;
// Opens or continues the image link for a source band of `caller`, or ends
// it: 1 when the band belongs to a link, else 0.
ULONG CheckLinkImage(XLPDEV* pdev, SURFOBJ* source, const RECTL* dst, BYTE rop3, ULONG caller);
