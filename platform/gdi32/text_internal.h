// What the text pieces of the GDI stand-in share: a run of glyphs laid out
// along the baseline (text.cpp) for output, measurement and paths.
#pragma once

#include "fonts_internal.h"

#include <new>
#include <vector>

namespace gdi {

struct Run {
    std::vector<HGLYPH> glyphs;
    // Where each glyph's origin lies from the first one's, device pixels.
    struct Offset {
        double x, y;
    };
    std::vector<Offset> offsets;
    double endX = 0, endY = 0; // past the last glyph
    double width = 0;          // along the baseline
    bool plain = true;         // the font's own advances, nothing added
};
// The glyphs of `text` (characters, or glyph indices) with their advances:
// the font's at the device size, with the DC's character extra and
// justification, or the caller's spacing (`dx` in logical units along the
// baseline, or x and y pairs with `pdy`). False with the error set when the
// font cannot give a glyph.
bool layoutRun(const Dc& dc, const RealFont& rf, LPCWSTR text, UINT count, bool glyphIndex,
               const INT* dx, bool pdy, Run& out);
// ExtTextOutW on a DC.
BOOL textOut(Dc& dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count,
             const INT* dx);
// A text call that runs out of memory fails instead of throwing through
// the caller.
template <class F> auto guarded(F f) -> decltype(f()) {
    try {
        return f();
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return decltype(f())();
    }
}
// The glyph outlines of a placed run added to the DC's open path.
bool addTextToPath(Dc& dc, const RealFont& rf, const Run& run, const std::vector<POINTL>& pos);

} // namespace gdi
