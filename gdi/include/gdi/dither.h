// The halftone patterns of the document type, which the spool side applies
// to the images the renderer keeps for it.
#pragma once

#include "gdi/xlpdev.h"

// 1 when the page layout lets the spool side halftone images, else 0.
ULONG CheckDitherConvert(const VrmDevmode* devmode);
// The threshold matrix for the current resolution, quality and screen, its
// size and tone table through the out arguments (each may be null); null
// when there is none.
const BYTE* GetDitherPattern(PXLPDEV pdev, WORD* width, WORD* height, const BYTE** toneTable);
