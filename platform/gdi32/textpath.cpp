// Text in a path: the outlines of the placed glyphs, as the engine gives
// them at the device size, added to the DC's open path as closed figures.
#include "fonts_internal.h"
#include "text_internal.h"

#include <cmath>

namespace gdi {

namespace {

// Segments a cubic piece of an outline is flattened into.
constexpr int kCurveSteps = 8;

} // namespace

bool addTextToPath(Dc& dc, const RealFont& rf, const Run& run, const std::vector<POINTL>& pos) {
    std::vector<std::vector<POINTFIX>> figures;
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
        std::vector<POINTFIX>* fig = nullptr;
        for (ULONG k = 0; k < n;) {
            POINTFIX p{pts[k].x + ox, pts[k].y + oy};
            if (kinds[k] == STANDIN_OUTLINE_START || !fig) {
                figures.emplace_back();
                fig = &figures.back();
                fig->push_back(p);
                ++k;
            } else if (kinds[k] == STANDIN_OUTLINE_LINE) {
                fig->push_back(p);
                ++k;
            } else {
                if (k + 2 >= n) break;
                POINTFIX a = fig->back();
                POINTFIX c1 = p, c2{pts[k + 1].x + ox, pts[k + 1].y + oy},
                         e{pts[k + 2].x + ox, pts[k + 2].y + oy};
                for (int s = 1; s <= kCurveSteps; ++s) {
                    double t = (double)s / kCurveSteps, u = 1 - t;
                    double x = u * u * u * a.x + 3 * u * u * t * c1.x + 3 * u * t * t * c2.x +
                               t * t * t * e.x;
                    double y = u * u * u * a.y + 3 * u * u * t * c1.y + 3 * u * t * t * c2.y +
                               t * t * t * e.y;
                    fig->push_back({(FIX)std::lround(x), (FIX)std::lround(y)});
                }
                k += 3;
            }
        }
    }
    for (auto& f : figures)
        if (f.size() >= 2) dc.st.path.figures.push_back(std::move(f));
    return true;
}

} // namespace gdi
