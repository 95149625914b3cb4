// Regions: rows of pixel spans in bands, their combinations, the pixels of
// polygons and ellipses, and the region calls.
#include "gdi32_internal.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <utility>

namespace gdi {
namespace {

// The spans of one row where `op` holds for membership in a and b.
std::vector<LONG> combineSpans(const std::vector<LONG>& a, const std::vector<LONG>& b, int mode) {
    // Any mode other than AND, OR and XOR is treated as RGN_DIFF.
    auto inside = [mode](bool x, bool y) {
        switch (mode) {
        case RGN_AND:
            return x && y;
        case RGN_OR:
            return x || y;
        case RGN_XOR:
            return x != y;
        default: // RGN_DIFF
            return x && !y;
        }
    };
    std::vector<LONG> out;
    // Sweeps both sorted edge lists together. Each x toggles membership in its list, and x is
    // emitted where the combined result changes. For example, AND of a={0,10} and b={5,15} emits 5
    // (both inside) and 10 (a ends), giving {5,10}.
    size_t i = 0, j = 0;
    bool inA = false, inB = false, was = false;
    while (i < a.size() || j < b.size()) {
        LONG x =
            std::min(i < a.size() ? a[i] : LONG(INT32_MAX), j < b.size() ? b[j] : LONG(INT32_MAX));
        // Edges at the same x in both lists are taken in one step, so touching spans merge. For
        // example, OR of {0,5} and {5,10}: at x=5 both toggle, the result stays inside, and the
        // output is {0,10}.
        while (i < a.size() && a[i] == x) {
            inA = !inA;
            ++i;
        }
        while (j < b.size() && b[j] == x) {
            inB = !inB;
            ++j;
        }
        bool now = inside(inA, inB);
        if (now != was) out.push_back(x);
        was = now;
    }
    return out;
}

// Appends a band, joining it to the one above when they touch and hold the
// same spans.
void push(Rgn& r, LONG top, LONG bottom, std::vector<LONG> xs) {
    // Rows with no spans and bands of no height are dropped, so every stored band holds pixels.
    if (xs.empty() || top >= bottom) return;
    // Joining touching bands that hold the same spans gives equal regions the same bands.
    if (!r.bands.empty() && r.bands.back().bottom == top && r.bands.back().xs == xs) {
        r.bands.back().bottom = bottom;
        return;
    }
    r.bands.push_back({top, bottom, std::move(xs)});
}

// The spans of a region's row y (empty when no band holds it); `k` walks on.
const std::vector<LONG>& spansAt(const Rgn& r, LONG y, size_t& k) {
    // k is a cursor and must start at 0 with y not decreasing between calls. The empty vector is
    // static so that a reference to it can be returned.
    static const std::vector<LONG> none;
    while (k < r.bands.size() && r.bands[k].bottom <= y)
        ++k;
    // A y that falls in a gap between bands, or past the last band, gets no spans.
    if (k < r.bands.size() && r.bands[k].top <= y) return r.bands[k].xs;
    return none;
}

// Rows and spans merged into a region.
Rgn fromRows(LONG top, const std::vector<std::vector<LONG>>& rows) {
    Rgn r;
    // Each row becomes a band one pixel high; push then joins equal neighbours.
    for (size_t i = 0; i < rows.size(); ++i)
        push(r, top + (LONG)i, top + (LONG)i + 1, rows[i]);
    return r;
}

} // namespace

Rgn spanRows(LONG top, std::vector<std::vector<LONG>> rows) {
    for (std::vector<LONG>& row : rows) {
        // Pairs in any order, overlapping or touching, as one sorted union.
        std::vector<std::pair<LONG, LONG>> pairs;
        // A trailing odd value is ignored, and pairs with start ≥ end are dropped.
        for (size_t i = 0; i + 1 < row.size(); i += 2)
            if (row[i] < row[i + 1]) pairs.emplace_back(row[i], row[i + 1]);
        std::sort(pairs.begin(), pairs.end());
        row.clear();
        for (const auto& [a, b] : pairs) {
            // Touching pairs join as well as overlapping ones. For example, {5,8, 0,3, 2,6} sorts
            // to (0,3),(2,6),(5,8), which becomes {0,6} and then {0,8}.
            if (!row.empty() && a <= row.back())
                row.back() = std::max(row.back(), b);
            else
                row.insert(row.end(), {a, b});
        }
    }
    return fromRows(top, rows);
}

Rgn Rgn::rect(LONG left, LONG top, LONG right, LONG bottom) {
    // Corners may come in either order. A zero width yields an empty region, and push drops a zero
    // height.
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    Rgn r;
    if (left < right) push(r, top, bottom, {left, right});
    return r;
}

size_t Rgn::rectCount() const {
    size_t n = 0;
    for (const Band& b : bands)
        n += b.xs.size() / 2;
    return n;
}

int Rgn::complexity() const {
    size_t n = rectCount();
    // No rectangles gives NULLREGION, one gives SIMPLEREGION, and more give COMPLEXREGION.
    return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

RECT Rgn::box() const {
    if (bands.empty()) return RECT{0, 0, 0, 0};
    // Top and bottom come from the first and last band, since bands run top-down. Left and right
    // come from each band's outermost edges.
    RECT r{INT32_MAX, bands.front().top, INT32_MIN, bands.back().bottom};
    for (const Band& b : bands) {
        r.left = std::min(r.left, b.xs.front());
        r.right = std::max(r.right, b.xs.back());
    }
    return r;
}

std::vector<RECT> Rgn::rects() const {
    std::vector<RECT> out;
    for (const Band& b : bands)
        for (size_t i = 0; i + 1 < b.xs.size(); i += 2)
            out.push_back({b.xs[i], b.top, b.xs[i + 1], b.bottom});
    return out;
}

Rgn moved(Rgn r, LONG x, LONG y) {
    for (Band& b : r.bands) {
        // OffsetRgn checks the range before it calls this.
        b.top += y, b.bottom += y;
        for (LONG& v : b.xs)
            v += x;
    }
    return r;
}

Rgn combine(const Rgn& a, const Rgn& b, int mode) {
    // The distinct band edges of both regions cut y into intervals, and within each interval both
    // inputs have fixed spans. Because the ys increase, the cursors ka and kb only move forward.
    std::vector<LONG> ys;
    for (const Rgn* r : {&a, &b})
        for (const Band& band : r->bands) {
            ys.push_back(band.top);
            ys.push_back(band.bottom);
        }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    Rgn out;
    size_t ka = 0, kb = 0;
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        const std::vector<LONG>& sa = spansAt(a, ys[i], ka);
        const std::vector<LONG>& sb = spansAt(b, ys[i], kb);
        // For example, AND of rect(0,0,10,10) and rect(5,5,15,15): ys are {0,5,10,15}. Only [5,10)
        // has spans in both, giving one band {5,10}.
        push(out, ys[i], ys[i + 1], combineSpans(sa, sb, mode));
    }
    return out;
}

Rgn polygon(const std::vector<std::vector<POINTFIX>>& figures, int fillMode) {
    // Edges are stored top-down, and dir records the original direction (+1 downward) for winding
    // counts.
    struct Edge {
        FIX x0, y0, x1, y1; // y0 < y1
        int dir;
    };
    std::vector<Edge> edges;
    FIX minY = INT32_MAX, maxY = INT32_MIN;
    for (const auto& f : figures)
        for (size_t i = 0; i < f.size(); ++i) {
            POINTFIX p = f[i], q = f[(i + 1) % f.size()];
            // Horizontal edges cross no row centre and are skipped. Each figure closes back to its
            // first point.
            if (p.y == q.y) continue;
            Edge e = p.y < q.y ? Edge{p.x, p.y, q.x, q.y, 1} : Edge{q.x, q.y, p.x, p.y, -1};
            edges.push_back(e);
            minY = std::min(minY, e.y0);
            maxY = std::max(maxY, e.y1);
        }
    if (edges.empty()) return {};
    // Pixel centres stand at whole pixels: row y is sampled at 16 y, and an
    // edge holds the rows from its top (included) to its bottom (excluded).
    LONG firstRow = (LONG)floorDiv((__int128)minY + 15, 16);
    LONG lastRow = (LONG)floorDiv((__int128)maxY + 15, 16); // excluded
    std::vector<std::vector<LONG>> rows;
    std::vector<std::pair<LONG, int>> crossings;
    for (LONG y = firstRow; y < lastRow; ++y) {
        const __int128 sy = (__int128)y * 16;
        crossings.clear();
        for (const Edge& e : edges) {
            if (sy < e.y0 || sy >= e.y1) continue;
            // The first pixel centre at or right of the crossing.
            __int128 dy = e.y1 - e.y0;
            // num/dy is the crossing's x in 28.4 at sy. -floorDiv(-num, dy*16) is its ceiling in
            // pixels. For example, a crossing at 40 (2.5 pixels) gives pixel 3.
            __int128 num = (__int128)e.x0 * dy + (sy - e.y0) * (e.x1 - e.x0);
            crossings.push_back({clampLong(-floorDiv(-num, dy * 16)), e.dir});
        }
        // Crossings are sorted by x, and then by direction.
        std::sort(crossings.begin(), crossings.end());
        std::vector<LONG> xs;
        int winding = 0;
        for (size_t i = 0; i < crossings.size(); ++i) {
            // ALTERNATE is inside after an even-indexed crossing; WINDING is inside while the
            // winding sum is nonzero. Only crossings that change the inside state emit an edge.
            bool before = fillMode == WINDING ? winding != 0 : (i % 2) == 1;
            winding += crossings[i].second;
            bool after = fillMode == WINDING ? winding != 0 : (i % 2) == 0;
            if (before == after) continue;
            LONG x = crossings[i].first;
            if (!xs.empty() && xs.back() == x)
                xs.pop_back(); // a span of no pixels, or two that touch
            else
                xs.push_back(x);
        }
        // Empty rows are kept so that row indexes stay aligned with y; push drops them later.
        rows.push_back(std::move(xs));
    }
    return fromRows(firstRow, rows);
}

Rgn ellipse(LONG left, LONG top, LONG right, LONG bottom) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    if (right - left < 1 || bottom - top < 1) return {};
    // The ellipse touching the rectangle's edges; each row takes the pixels
    // whose centres lie inside it at the row's centre.
    const double cx = (left + (double)right) / 2, cy = (top + (double)bottom) / 2;
    const double a = (right - (double)left) / 2, b = (bottom - (double)top) / 2;
    std::vector<std::vector<LONG>> rows;
    for (LONG y = top; y < bottom; ++y) {
        // t is the row centre's normalised distance from cy, and half is the ellipse's half-width
        // there. For rect 0,0,4,4 row 0: t=-0.75, half≈1.32, x0=ceil(0.18)=1, x1=floor(2.82)+1=3,
        // giving pixels 1 and 2.
        double t = (y + 0.5 - cy) / b;
        double half = a * std::sqrt(std::max(0.0, 1 - t * t));
        // The span is clamped to the rectangle.
        LONG x0 = std::max(left, (LONG)std::ceil(cx - half - 0.5));
        LONG x1 = std::min(right, (LONG)std::floor(cx + half - 0.5) + 1);
        rows.push_back(x0 < x1 ? std::vector<LONG>{x0, x1} : std::vector<LONG>{});
    }
    return fromRows(top, rows);
}

} // namespace gdi

using namespace gdi;

namespace {

// The region object is registered through add, and the handle is what add returns.
HRGN newRegion(Rgn rgn) {
    auto r = std::make_shared<Region>();
    r->rgn = std::move(rgn);
    return reinterpret_cast<HRGN>(add(r));
}

std::shared_ptr<Region> region(HRGN h) {
    return get<Region>(h, Kind::Region);
}

} // namespace

QOVA_API HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    return newRegion(Rgn::rect(left, top, right, bottom));
}

QOVA_API HRGN CreateRectRgnIndirect(const RECT* rect) {
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

QOVA_API HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
    return newRegion(ellipse(left, top, right, bottom));
}

QOVA_API HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode) {
    // Fewer than two points, or a fill mode other than ALTERNATE or WINDING, is refused.
    if (!points || count < 2 || (fillMode != ALTERNATE && fillMode != WINDING)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<POINTFIX> figure;
    for (int i = 0; i < count; ++i) {
        // Whole pixels in 28.4; coordinates beyond what 28.4 holds are refused.
        if (std::abs((long long)points[i].x) >= (1LL << 27) ||
            std::abs((long long)points[i].y) >= (1LL << 27)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        figure.push_back({points[i].x * 16, points[i].y * 16});
    }
    return newRegion(polygon({figure}, fillMode));
}

QOVA_API int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode) {
    auto d = region(dest), a = region(src1);
    if (!d || !a) return RGN_ERROR;
    // RGN_COPY uses only src1, so src2 is not looked up.
    if (mode == RGN_COPY) {
        d->rgn = a->rgn;
        return d->rgn.complexity();
    }
    auto b = region(src2);
    if (!b) return RGN_ERROR;
    // Relies on RGN_AND through RGN_DIFF forming a contiguous range.
    if (mode < RGN_AND || mode > RGN_DIFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return RGN_ERROR;
    }
    // dest may also be a source: combine reads both inputs before the assignment.
    d->rgn = combine(a->rgn, b->rgn, mode);
    return d->rgn.complexity();
}

QOVA_API int OffsetRgn(HRGN h, int x, int y) {
    auto r = region(h);
    if (!r) return RGN_ERROR;
    // A region moved off the range of coordinates is refused whole.
    const RECT box = r->rgn.box();
    auto fits = [](long long v) { return v >= INT32_MIN && v <= INT32_MAX; };
    if (!r->rgn.empty() && !(fits((long long)box.left + x) && fits((long long)box.right + x) &&
                             fits((long long)box.top + y) && fits((long long)box.bottom + y))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return RGN_ERROR;
    }
    r->rgn = moved(std::move(r->rgn), x, y);
    return r->rgn.complexity();
}

QOVA_API int GetRgnBox(HRGN h, RECT* box) {
    auto r = region(h);
    if (!r) return RGN_ERROR;
    if (!box) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return RGN_ERROR;
    }
    *box = r->rgn.box();
    return r->rgn.complexity();
}

QOVA_API DWORD GetRegionData(HRGN h, DWORD bytes, RGNDATA* data) {
    auto r = region(h);
    if (!r) return 0;
    std::vector<RECT> rects = r->rgn.rects();
    // A null data pointer makes the call a size query that returns the bytes needed.
    const size_t need = sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT);
    if (!data) return (DWORD)need;
    if (bytes < need) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // The rectangles follow in band order, top to bottom and left to right within a band.
    RGNDATAHEADER head{sizeof(RGNDATAHEADER), RDH_RECTANGLES, (DWORD)rects.size(),
                       (DWORD)(rects.size() * sizeof(RECT)), r->rgn.box()};
    std::memcpy(data, &head, sizeof head);
    if (!rects.empty())
        std::memcpy(reinterpret_cast<BYTE*>(data) + sizeof head, rects.data(),
                    rects.size() * sizeof(RECT));
    return (DWORD)need;
}
