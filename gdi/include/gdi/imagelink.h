// The image-link state of a device: bands of one image sent as one.
#pragma once

#include "win/types.h"

struct XLPDEV;

BOOL EnableMergeImage(XLPDEV* pdev);
void DisableMergeImage(XLPDEV* pdev);
// Ends an open image link, so that what a drawing call writes next lands
// above the image. TRUE, or FALSE when the end could not be written.
BOOL SendMergeImage(XLPDEV* pdev);
