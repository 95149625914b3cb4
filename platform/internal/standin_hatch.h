// The six hatch patterns of hatched brushes, shared by the engine's host of
// printer drivers and GDI's blits into memory bitmaps. Only the platform's own
// libraries use this.
#pragma once

#include "win/gdi_values.h"
#include "win/types.h"

namespace standin_hatch {

// Row y (0 .. 7, top row first) of the 8 x 8 pattern of `style`, 1 bits on the
// lines, the leftmost pixel in the high bit. A style past HS_BDIAGONAL draws
// the diagonal cross.
inline BYTE row(ULONG style, int y) {
    const BYTE horizontal = y == 3 ? 0xFF : 0x00, vertical = 0x10;
    const BYTE forward = (BYTE)(0x80 >> y), backward = (BYTE)(0x01 << y);
    switch (style) {
    case HS_HORIZONTAL:
        return horizontal;
    case HS_VERTICAL:
        return vertical;
    case HS_FDIAGONAL:
        return forward;
    case HS_BDIAGONAL:
        return backward;
    case HS_CROSS:
        return horizontal | vertical;
    default:
        return forward | backward;
    }
}

} // namespace standin_hatch
