// Engine clip objects: the whole target, one rectangle, or a region of
// rectangles or of a prepared outline, each handing out its outline as a path.
#include "engine.h"

#include "standin/win32k_draw.h"
#include "win/kernel32.h"

#include <algorithm>
#include <atomic>

namespace {

// A registered clip. Rectangle clips keep their rectangles in `rects` (empty for path clips), and
// a path clip keeps its own copy of the outline.
struct Clip {
    CLIPOBJ co{};
    std::vector<RECTL> rects;
    std::unique_ptr<eng::Path> outline; // a region given as a path
};

eng::Registry<Clip>& clips() {
    static auto* r = new eng::Registry<Clip>;
    return *r;
}

// Gives each clip a distinct `iUniq`, starting at 1; atomic so concurrent creation never repeats a
// value.
std::atomic<ULONG> g_uniq{1};

// Not empty, and its corners can be given in 28.4.
bool filled(const RECTL& r) {
    // 0x7FFFFFF × 16 = 2147483632, which still fits in a `LONG`, so `CLIPOBJ_ppoGetPath` can scale
    // any accepted corner to 28.4 without overflow.
    const LONG most = 0x7FFFFFF;
    return r.left < r.right && r.top < r.bottom && r.left >= -most && r.top >= -most &&
           r.right <= most && r.bottom <= most;
}

bool overlap(const RECTL& a, const RECTL& b) {
    // Edges are half-open: rectangles that only touch, such as a right of 10 against a left of 10,
    // do not overlap.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

CLIPOBJ* make(BYTE complexity, const RECTL& bounds, std::vector<RECTL> rects,
              std::unique_ptr<eng::Path> outline) {
    auto* c = new Clip;
    c->co.iUniq = g_uniq++;
    c->co.rclBounds = bounds;
    c->co.iDComplexity = complexity;
    // Only complex clips are `FC_COMPLEX`; trivial and single-rectangle clips report `FC_RECT`.
    c->co.iFComplexity = complexity == DC_COMPLEX ? FC_COMPLEX : FC_RECT;
    // A clip with an outline enumerates as a path; all others enumerate as rectangles.
    c->co.iMode = outline ? TC_PATHOBJ : TC_RECTANGLES;
    c->rects = std::move(rects);
    c->outline = std::move(outline);
    clips().add(c);
    return &c->co;
}

CLIPOBJ* refuse() {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

} // namespace

namespace eng {

bool isClip(const CLIPOBJ* pco) {
    return clips().find(pco) != nullptr;
}

} // namespace eng

QOVA_API CLIPOBJ* Standin_ClipCreateTrivial(const RECTL* bounds) {
    if (!bounds || !filled(*bounds)) return refuse();
    // Even a trivial clip keeps its bounds as one rectangle, so `CLIPOBJ_ppoGetPath` still yields
    // an outline.
    return make(DC_TRIVIAL, *bounds, {*bounds}, nullptr);
}

QOVA_API CLIPOBJ* Standin_ClipCreateRect(const RECTL* rect) {
    if (!rect || !filled(*rect)) return refuse();
    return make(DC_RECT, *rect, {*rect}, nullptr);
}

QOVA_API CLIPOBJ* Standin_ClipCreateRegion(const RECTL* rects, ULONG count) {
    // A null array or a count of zero is refused.
    if (!rects || count == 0) return refuse();
    // Bounds start at the first rectangle; the loop includes index 0 so that rectangle is still
    // checked by `filled`.
    RECTL bounds = rects[0];
    for (ULONG i = 0; i < count; ++i) {
        const RECTL& r = rects[i];
        if (!filled(r)) return refuse();
        // The outline is the union only while no two rectangles share pixels.
        for (ULONG j = 0; j < i; ++j)
            if (overlap(r, rects[j])) return refuse();
        bounds.left = std::min(bounds.left, r.left);
        bounds.top = std::min(bounds.top, r.top);
        bounds.right = std::max(bounds.right, r.right);
        bounds.bottom = std::max(bounds.bottom, r.bottom);
    }
    return make(DC_COMPLEX, bounds, std::vector<RECTL>(rects, rects + count), nullptr);
}

QOVA_API CLIPOBJ* Standin_ClipCreatePath(PATHOBJ* outline) {
    eng::Path* p = eng::path(outline);
    if (!p || p->subs.empty()) return refuse();
    RECTFX fx;
    PATHOBJ_vGetBounds(outline, &fx);
    // Every pixel the outline's bounds touch.
    RECTL bounds{fx.xLeft >> 4, fx.yTop >> 4, (fx.xRight + 15) >> 4, (fx.yBottom + 15) >> 4};
    if (!filled(bounds)) return refuse();
    // The clip takes a copy of the figures, so the caller's `PATHOBJ` is not referenced
    // afterwards.
    return make(DC_COMPLEX, bounds, {}, eng::copyFigures(*p));
}

QOVA_API BOOL Standin_ClipDelete(CLIPOBJ* pco) {
    Clip* c = clips().find(pco);
    if (!c || !clips().remove(c)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    delete c;
    return TRUE;
}

QOVA_API PATHOBJ* CLIPOBJ_ppoGetPath(CLIPOBJ* pco) {
    Clip* c = clips().find(pco);
    if (!c) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Each call registers a new path through `eng::addPath`; the clip's own outline is copied, not
    // handed out.
    if (c->outline) return eng::addPath(eng::copyFigures(*c->outline));
    auto p = std::make_unique<eng::Path>();
    for (const RECTL& r : c->rects)
        eng::closedRect(*p, r.left * 16, r.top * 16, r.right * 16, r.bottom * 16);
    return eng::addPath(std::move(p));
}

QOVA_API long Standin_EngLiveClips(void) {
    return clips().size();
}
