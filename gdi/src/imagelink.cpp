// The image-link state of a device.
#include "gdi/imagelink.h"

// TODO(seam): the image-link record; a document without linked image bands
// needs none.
BOOL EnableMergeImage(XLPDEV* pdev) {
    return pdev != nullptr;
}

// TODO(seam): frees the image-link record once there is one.
void DisableMergeImage(XLPDEV* pdev) {
    (void)pdev;
}

// TODO(seam): ends the open image link once image output opens one; until
// then no link is ever open and there is nothing to end.
BOOL SendMergeImage(XLPDEV* pdev) {
    return pdev != nullptr;
}

// TODO(seam): the band test of the image link, CheckLinkImage(XLPDEV*,
// SURFOBJ*, const RECTL*, BYTE, ULONG) -> 1 or 0; until image output is
// built no band joins a link.
ULONG CheckLinkImage(XLPDEV* pdev, SURFOBJ* source, const RECTL* dst, BYTE rop3, ULONG caller) {
    (void)pdev, (void)source, (void)dst, (void)rop3, (void)caller;
    return 0;
}
