// The image-link state of a device: bands of one image sent as one.
#pragma once

#include "win/types.h"

struct XLPDEV;

BOOL EnableMergeImage(XLPDEV* pdev);
void DisableMergeImage(XLPDEV* pdev);
