// Rectangles of the stand-in's own drawing (the engine's punted blits, GDI's
// blits): right and bottom edges exclusive. Only the platform's own
// libraries use this.
#pragma once

#include "win/types.h"

#include <algorithm>

namespace standin_rect {

// The rectangle with its corners ordered.
inline RECTL normalised(const RECTL& r) {
    return RECTL{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                 std::max(r.top, r.bottom)};
}

// `a` cut to `b`; false when nothing is left.
inline bool intersect(RECTL& a, const RECTL& b) {
    a.left = std::max(a.left, b.left);
    a.top = std::max(a.top, b.top);
    a.right = std::min(a.right, b.right);
    a.bottom = std::min(a.bottom, b.bottom);
    return a.left < a.right && a.top < a.bottom;
}

} // namespace standin_rect
