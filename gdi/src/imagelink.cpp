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
