// The image-link state of a device: bands of one image sent as one.
#pragma once

#include "win/winddi_draw.h"

struct XLPDEV;

BOOL EnableMergeImage(XLPDEV* pdev);
void DisableMergeImage(XLPDEV* pdev);
// Ends an open image link, so that what a drawing call writes next lands
// above the image. TRUE, or FALSE when the end could not be written.
BOOL SendMergeImage(XLPDEV* pdev);

// Callers of CheckLinkImage.
constexpr ULONG XL_LINK_STRETCHBLT = 0;
constexpr ULONG XL_LINK_COPYBITS = 1;
constexpr ULONG XL_LINK_BITBLT = 2;
// Opens or continues the image link for a source band of `caller`, or ends
// it: 1 when the band belongs to a link, else 0.
ULONG CheckLinkImage(XLPDEV* pdev, SURFOBJ* source, const RECTL* dst, BYTE rop3, ULONG caller);
