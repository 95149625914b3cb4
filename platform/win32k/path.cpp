// Engine paths: figures of lines and Béziers in 28.4, handed to drivers in
// batches as the engine enumerates them.
#include "engine.h"

#include "standin/win32k_draw.h"
#include "win/kernel32.h"

#include <algorithm>
#include <cstring>

namespace {

// Owns every live path; allocated once and never freed, so it outlives the statics that might
// still call in.
eng::Registry<eng::Path>& paths() {
    static auto* r = new eng::Registry<eng::Path>;
    return *r;
}

// An unknown or deleted PATHOBJ gives null with error 87 set.
eng::Path* live(const PATHOBJ* po) {
    eng::Path* p = paths().find(po);
    if (!p) SetLastError(ERROR_INVALID_PARAMETER);
    return p;
}

// A figure that takes lines and curves, else error 87.
eng::Subpath* openFigure(eng::Path* p) {
    // `open` is true only from a MoveTo until CloseFigure or closedRect, so the last subpath is
    // the open one.
    if (!p || !p->open) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return &p->subs.back();
}

// Points and kinds stay paired index for index: PT_START first, then one PT_LINE per line or three
// PT_CURVE per Bézier.
void add(eng::Subpath& s, FIX x, FIX y, BYTE kind) {
    s.pts.push_back({x, y});
    s.kinds.push_back(kind);
}

// Anything added after the ellipse makes the path more than one.
void grown(eng::Path* p) {
    p->po.fl &= ~PO_ELLIPSE;
}

// Rounds halves away from zero: lerp(0, 3, 0.5) gives 1.5, so 2, and lerp(0, -3, 0.5) gives -2.
FIX lerp(FIX a, FIX b, double t) {
    double v = a + (b - a) * t;
    return (FIX)(v < 0 ? v - 0.5 : v + 0.5);
}

} // namespace

namespace eng {

Path* path(const PATHOBJ* po) {
    return paths().find(po);
}

// The registry takes the pointer over; only EngDeletePath deletes it.
PATHOBJ* addPath(std::unique_ptr<Path> p) {
    Path* raw = p.release();
    paths().add(raw);
    return &raw->po;
}

// The copy cannot take more lines, and its enumeration position is not copied from the source.
std::unique_ptr<Path> copyFigures(const Path& from) {
    auto p = std::make_unique<Path>();
    p->po = from.po;
    p->subs = from.subs;
    p->open = false;
    p->batch = from.batch;
    return p;
}

void closedRect(Path& p, FIX left, FIX top, FIX right, FIX bottom) {
    // From the bottom-left corner right and then up, the way the printer's
    // own rectangle paths run.
    Subpath s;
    add(s, left, bottom, PT_START);
    add(s, right, bottom, PT_LINE);
    add(s, right, top, PT_LINE);
    add(s, left, top, PT_LINE);
    s.closed = true;
    p.subs.push_back(std::move(s));
    // Three edges are counted; the closing edge is implied by `closed`, not counted.
    p.po.cCurves += 3;
    p.open = false;
}

} // namespace eng

QOVA_API PATHOBJ* Standin_PathCreate(void) {
    return eng::addPath(std::make_unique<eng::Path>());
}

// A new figure starts even if the last one is still open; that one is left unclosed.
QOVA_API BOOL Standin_PathMoveTo(PATHOBJ* ppo, FIX x, FIX y) {
    eng::Path* p = live(ppo);
    if (!p) return FALSE;
    eng::Subpath s;
    add(s, x, y, eng::PT_START);
    p->subs.push_back(std::move(s));
    p->open = true;
    grown(p);
    return TRUE;
}

QOVA_API BOOL Standin_PathLineTo(PATHOBJ* ppo, FIX x, FIX y) {
    eng::Path* p = live(ppo);
    eng::Subpath* s = p ? openFigure(p) : nullptr;
    if (!s) return FALSE;
    add(*s, x, y, eng::PT_LINE);
    // cCurves counts each line once and each Bézier once, not its points.
    ++p->po.cCurves;
    grown(p);
    return TRUE;
}

QOVA_API BOOL Standin_PathBezierTo(PATHOBJ* ppo, const POINTFIX* three) {
    eng::Path* p = live(ppo);
    eng::Subpath* s = p ? openFigure(p) : nullptr;
    if (!s) return FALSE;
    if (!three) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Two control points and then the end point.
    for (int i = 0; i < 3; ++i)
        add(*s, three[i].x, three[i].y, eng::PT_CURVE);
    ++p->po.cCurves;
    p->po.fl |= PO_BEZIERS;
    grown(p);
    return TRUE;
}

QOVA_API BOOL Standin_PathCloseFigure(PATHOBJ* ppo) {
    eng::Path* p = live(ppo);
    eng::Subpath* s = p ? openFigure(p) : nullptr;
    if (!s) return FALSE;
    s->closed = true;
    p->open = false;
    grown(p);
    return TRUE;
}

QOVA_API BOOL Standin_PathEllipse(PATHOBJ* ppo, const RECTFX* r) {
    eng::Path* p = live(ppo);
    if (!p) return FALSE;
    if (!r || r->xRight < r->xLeft || r->yBottom < r->yTop) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Taken before adding anything: the calls below run grown() and clear PO_ELLIPSE, so the flag
    // is set again only afterwards.
    bool alone = p->subs.empty();
    // A quarter circle as a cubic: the control points sit this fraction of
    // the radius along the tangents.
    const double k = 0.5522847498307936;
    FIX l = r->xLeft, t = r->yTop, rt = r->xRight, b = r->yBottom;
    FIX cx = lerp(l, rt, 0.5), cy = lerp(t, b, 0.5);
    // Starting at the right middle, each quarter ends at the bottom, left, top and right middle in
    // turn. For a rect 0..16, cx is 8 and the first control x is lerp(8, 16, k), 12.418, so 12.
    const POINTFIX quarters[4][3] = {
        {{rt, lerp(cy, b, k)}, {lerp(cx, rt, k), b}, {cx, b}},
        {{lerp(cx, l, k), b}, {l, lerp(cy, b, k)}, {l, cy}},
        {{l, lerp(cy, t, k)}, {lerp(cx, l, k), t}, {cx, t}},
        {{lerp(cx, rt, k), t}, {rt, lerp(cy, t, k)}, {rt, cy}},
    };
    Standin_PathMoveTo(ppo, rt, cy);
    for (const auto& q : quarters)
        Standin_PathBezierTo(ppo, q);
    Standin_PathCloseFigure(ppo);
    if (alone) p->po.fl |= PO_ELLIPSE;
    return TRUE;
}

QOVA_API BOOL Standin_PathSetBatchSize(PATHOBJ* ppo, ULONG points) {
    eng::Path* p = live(ppo);
    if (!p) return FALSE;
    if (points == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    p->batch = points;
    return TRUE;
}

QOVA_API void PATHOBJ_vEnumStart(PATHOBJ* ppo) {
    eng::Path* p = live(ppo);
    if (!p) return;
    p->sub = p->next = 0;
    p->out.reset();
}

QOVA_API BOOL PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd) {
    eng::Path* p = live(ppo);
    if (!p || !ppd) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The points of the last batch go now; a fresh block for every batch
    // keeps a driver from reading a batch it has moved past.
    p->out.reset();
    *ppd = PATHDATA{};
    // After the last subpath the call gives FALSE with count 0.
    if (p->sub >= p->subs.size()) return FALSE;
    const eng::Subpath& s = p->subs[p->sub];
    size_t n = s.pts.size(), first = p->next, i = first;
    // The first batch of a subpath carries its start point; counting of segments begins after it.
    if (i == 0) {
        ppd->flags |= PD_BEGINSUBPATH;
        i = 1;
    }
    if (i < n) {
        BYTE kind = s.kinds[i];
        size_t unit = kind == eng::PT_CURVE ? 3 : 1;
        // With batch 4 at a subpath of curves, first is 0 and i is 1: room is 3, units is 1, so
        // points 0 to 3 go out, count 4. At least one unit always goes, so a batch smaller than a
        // Bézier still moves on.
        size_t room = p->batch > i - first ? p->batch - (i - first) : 0;
        size_t units = std::max<size_t>(1, room / unit);
        // A batch holds one kind only, since PD_BEZIERS marks the whole batch.
        for (size_t taken = 0; taken < units && i < n && s.kinds[i] == kind; ++taken)
            i += unit;
        if (kind == eng::PT_CURVE) ppd->flags |= PD_BEZIERS;
    }
    if (i >= n) {
        ppd->flags |= PD_ENDSUBPATH | (s.closed ? PD_CLOSEFIGURE : 0);
        ++p->sub;
        p->next = 0;
    } else {
        p->next = i;
    }
    ppd->count = (ULONG)(i - first);
    p->out = std::make_unique<POINTFIX[]>(ppd->count);
    std::memcpy(p->out.get(), s.pts.data() + first, ppd->count * sizeof(POINTFIX));
    ppd->pptfx = p->out.get();
    // The last batch returns FALSE yet carries points, so a driver must use the data before
    // testing the result.
    return p->sub < p->subs.size();
}

QOVA_API void PATHOBJ_vGetBounds(PATHOBJ* ppo, PRECTFX prectfx) {
    eng::Path* p = live(ppo);
    if (!p || !prectfx) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return;
    }
    *prectfx = RECTFX{};
    // A path with no points gives an all-zero rectangle.
    bool any = false;
    for (const eng::Subpath& s : p->subs)
        for (const POINTFIX& pt : s.pts) {
            if (!any) {
                *prectfx = RECTFX{pt.x, pt.y, pt.x, pt.y};
                any = true;
                continue;
            }
            prectfx->xLeft = std::min(prectfx->xLeft, pt.x);
            prectfx->yTop = std::min(prectfx->yTop, pt.y);
            prectfx->xRight = std::max(prectfx->xRight, pt.x);
            prectfx->yBottom = std::max(prectfx->yBottom, pt.y);
        }
}

QOVA_API void EngDeletePath(PATHOBJ* ppo) {
    eng::Path* p = live(ppo);
    // Only the call that takes the path out of the registry deletes it.
    if (!p || !paths().remove(p)) return;
    delete p;
}

QOVA_API long Standin_EngLivePaths(void) {
    return paths().size();
}
