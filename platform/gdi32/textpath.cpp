// Text in a path: the outlines of the placed glyphs, as the engine gives
// them at the device size (quadratic pieces raised to Béziers), added to the
// DC's open path as closed figures.
#include "fonts_internal.h"
#include "text_internal.h"

namespace gdi {

bool addTextToPath(Dc& dc, const RealFont& rf, const Run& run, const std::vector<POINTL>& pos) {
    std::vector<Figure> figures;
    for (size_t i = 0; i < run.glyphs.size(); ++i) {
        ULONG n = Standin_FontGlyphOutline(rf.fo, run.glyphs[i], nullptr, nullptr, 0);
        if (n == FD_ERROR) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        std::vector<POINTFIX> pts(n);
        std::vector<BYTE> kinds(n);
        if (n && Standin_FontGlyphOutline(rf.fo, run.glyphs[i], pts.data(), kinds.data(), n) != n) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        const FIX ox = pos[i].x * 16, oy = pos[i].y * 16;
        auto at = [&](ULONG k) { return POINTFIX{pts[k].x + ox, pts[k].y + oy}; };
        Figure* fig = nullptr;
        for (ULONG k = 0; k < n;) {
            if (kinds[k] == STANDIN_OUTLINE_START || !fig) {
                figures.emplace_back();
                fig = &figures.back();
                fig->closed = true;
                fig->start(at(k++));
            } else if (kinds[k] == STANDIN_OUTLINE_LINE) {
                fig->line(at(k++));
            } else if (k + 2 < n) {
                fig->curve(at(k), at(k + 1), at(k + 2));
                k += 3;
            } else {
                break;
            }
        }
    }
    return appendToPath(dc, std::move(figures));
}

} // namespace gdi
