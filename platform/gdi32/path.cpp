// Paths of a DC: the figures drawing calls add between BeginPath and EndPath,
// curves flattened into lines, and CloseFigure.
#include "gdi32_internal.h"

#include <algorithm>
#include <cmath>

namespace gdi {

// pts and kinds are parallel and always the same length; start resets both to a single Start
// point.
void Figure::start(POINTFIX p) {
    pts.assign(1, p);
    kinds.assign(1, Start);
    closed = false;
}

void Figure::line(POINTFIX p) {
    pts.push_back(p);
    kinds.push_back(Line);
}

// The three points are two controls and an end point. flattened reads them as a cubic that starts
// at the point before them.
void Figure::curve(POINTFIX a, POINTFIX b, POINTFIX c) {
    for (POINTFIX p : {a, b, c}) {
        pts.push_back(p);
        kinds.push_back(Curve);
    }
}

// Figures are taken by value and moved in. Empty ones are dropped, and nothing is added unless the
// path is open.
bool appendToPath(Dc& dc, std::vector<Figure> figures) {
    Path& path = dc.st.path;
    if (path.state != Path::Open) {
        SetLastError(ERROR_CAN_NOT_COMPLETE);
        return false;
    }
    for (Figure& f : figures)
        if (!f.pts.empty()) path.figures.push_back(std::move(f));
    path.joins = false;
    return true;
}

namespace {

struct Pt {
    double x, y;
};

POINTFIX fix(Pt p) {
    return {(FIX)std::lround(p.x), (FIX)std::lround(p.y)};
}

// The farthest either control point lies from the chord, squared.
double flatness(Pt a, Pt b, Pt c, Pt d) {
    // The squared distance from the chord is cross² / len. When a and d coincide there is no
    // chord, so the distance from a is used instead.
    double dx = d.x - a.x, dy = d.y - a.y, len = dx * dx + dy * dy;
    auto off = [&](Pt p) {
        if (len == 0) return (p.x - a.x) * (p.x - a.x) + (p.y - a.y) * (p.y - a.y);
        double cross = (p.x - a.x) * dy - (p.y - a.y) * dx;
        return cross * cross / len;
    };
    return std::max(off(b), off(c));
}

// A quarter pixel in 28.4, squared.
constexpr double kTolerance = 4.0 * 4.0;

// The curve is split at t = 1/2 by repeated midpoints. depth bounds the recursion to at most 2^16
// pieces. Only each flat piece's end point is added, and one equal to the previous point is
// skipped, so out must already hold a point.
void subdivide(Figure& out, Pt a, Pt b, Pt c, Pt d, int depth) {
    if (depth == 0 || flatness(a, b, c, d) <= kTolerance) {
        POINTFIX end = fix(d);
        const POINTFIX& last = out.pts.back();
        if (end.x != last.x || end.y != last.y) out.line(end);
        return;
    }
    auto mid = [](Pt p, Pt q) { return Pt{(p.x + q.x) / 2, (p.y + q.y) / 2}; };
    Pt ab = mid(a, b), bc = mid(b, c), cd = mid(c, d);
    Pt abc = mid(ab, bc), bcd = mid(bc, cd), m = mid(abc, bcd);
    subdivide(out, a, ab, abc, m, depth - 1);
    subdivide(out, m, bcd, cd, d, depth - 1);
}

} // namespace

// Line and Start points are copied; each run of three Curve points is replaced by lines at depth
// 16. Fewer than three points left after a Curve tag end the figure, dropping those points and any
// that follow.
Figure flattened(const Figure& f) {
    Figure out;
    if (f.pts.empty()) return out;
    out.start(f.pts[0]);
    out.closed = f.closed;
    for (size_t i = 1; i < f.pts.size(); ++i) {
        if (f.kinds[i] != Figure::Curve) {
            out.line(f.pts[i]);
            continue;
        }
        if (i + 2 >= f.pts.size()) break; // a curve cut short
        auto pt = [](POINTFIX p) { return Pt{(double)p.x, (double)p.y}; };
        const POINTFIX from = f.pts[i - 1];
        subdivide(out, pt(from), pt(f.pts[i]), pt(f.pts[i + 1]), pt(f.pts[i + 2]), 16);
        i += 2;
    }
    return out;
}

// Each figure becomes one point list; its closed flag is not carried over.
std::vector<std::vector<POINTFIX>> polygons(const std::vector<Figure>& figures) {
    std::vector<std::vector<POINTFIX>> out;
    for (const Figure& f : figures)
        out.push_back(flattened(f).pts);
    return out;
}

} // namespace gdi

using namespace gdi;

QOVA_API BOOL CloseFigure(HDC hdc) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return FALSE;
    Call call(dc.get(), "CloseFigure");
    Path& path = dc->st.path;
    // A second CloseFigure on the same figure fails, as does one with no figure or outside an open
    // path.
    if (path.state != Path::Open || path.figures.empty() || path.figures.back().closed) {
        SetLastError(ERROR_CAN_NOT_COMPLETE);
        return call(FALSE);
    }
    path.figures.back().closed = true;
    path.joins = false;
    return call(TRUE);
}
