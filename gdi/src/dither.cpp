// The halftone patterns of the document type.
#include "gdi/dither.h"

// TODO(seam): the layout test of halftoning, CheckDitherConvert(const
// VrmDevmode*) -> 1 or 0; until the dither patterns are read no layout
// allows it.
ULONG CheckDitherConvert(const VrmDevmode* devmode) {
    (void)devmode;
    return 0;
}

// TODO(seam): the dither-pattern reader and its cache, GetDitherPattern(PXLPDEV,
// WORD*, WORD*, const BYTE**); until it is built there is no pattern, as for
// a document type that does not allow halftoning.
const BYTE* GetDitherPattern(PXLPDEV pdev, WORD* width, WORD* height, const BYTE** toneTable) {
    (void)pdev;
    if (width) *width = 0;
    if (height) *height = 0;
    if (toneTable) *toneTable = nullptr;
    return nullptr;
}
