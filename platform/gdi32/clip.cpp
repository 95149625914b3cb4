// The clip of a DC: selected regions, clip rectangles, clip paths, and the
// CLIPOBJ the engine makes of it for a driver.
#include "gdi32_internal.h"

#include "standin/win32k_draw.h"

#include <algorithm>

namespace gdi {

namespace {

Rgn surfaceRgn(const Dc& dc) {
    // A window's DC draws only where its window shows.
    if (dc.type == Dc::Window && dc.bitmap) return dc.visible;
    Caps c = caps(dc);
    return Rgn::rect(0, 0, c.surfaceWidth, c.surfaceHeight);
}

} // namespace

// Yields the clip cut to the surface when the DC has one, else the surface itself. The return
// tells whether a clip was set, which clipObject uses to choose a trivial CLIPOBJ.
bool surfaceClip(const Dc& dc, Rgn& out) {
    if (!dc.st.hasClip) {
        out = surfaceRgn(dc);
        return false;
    }
    out = combine(dc.st.clip, surfaceRgn(dc), RGN_AND);
    return true;
}

} // namespace gdi

using namespace gdi;

namespace {

// The complexity of what can really be drawn, the clip cut to the surface, which is what the clip
// calls return.
int complexityOf(const Dc& dc) {
    Rgn within;
    surfaceClip(dc, within);
    return within.complexity();
}

// The clip combined with a region; without a clip, with the whole surface.
bool combineClip(Dc& dc, const Rgn* rgn, int mode) {
    State& st = dc.st;
    // RGN_COPY replaces the clip, and a null region removes it; only here may the region be null.
    if (mode == RGN_COPY) {
        st.hasClip = rgn != nullptr;
        st.clip = rgn ? *rgn : Rgn{};
        return true;
    }
    // Every other mode needs a region and must lie from RGN_AND to RGN_DIFF.
    if (!rgn || mode < RGN_AND || mode > RGN_DIFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    Rgn current;
    // Without a clip the other operand is the whole surface, so RGN_DIFF removes the region from
    // everything. With a clip, the stored clip is used as it is, not cut to the surface.
    surfaceClip(dc, current);
    if (st.hasClip) current = st.clip;
    st.clip = combine(current, *rgn, mode);
    st.hasClip = true;
    return true;
}

// Shared body of SelectClipRgn and ExtSelectClipRgn. A non-null handle that is not a region fails
// instead of counting as null.
int selectClip(HDC hdc, const char* name, HRGN region, int mode) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return RGN_ERROR;
    Call call(dc.get(), name, "%s, %d", hex(region).c_str(), mode);
    std::shared_ptr<Region> r;
    if (region && !(r = get<Region>(region, Kind::Region))) return call(RGN_ERROR);
    if (!combineClip(*dc, r ? &r->rgn : nullptr, mode)) return call(RGN_ERROR);
    return call(complexityOf(*dc));
}

} // namespace

// Always a copy: a null region removes the clip.
QOVA_API int SelectClipRgn(HDC hdc, HRGN region) {
    return selectClip(hdc, "SelectClipRgn", region, RGN_COPY);
}

QOVA_API int ExtSelectClipRgn(HDC hdc, HRGN region, int mode) {
    return selectClip(hdc, "ExtSelectClipRgn", region, mode);
}

QOVA_API int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return RGN_ERROR;
    Call call(dc.get(), "IntersectClipRect", "%d, %d, %d, %d", left, top, right, bottom);
    // The corners are mapped to device units, the space the clip is stored in.
    POINT a = toDevice(dc->st, {left, top}), b = toDevice(dc->st, {right, bottom});
    Rgn rect = Rgn::rect(a.x, a.y, b.x, b.y);
    State& st = dc->st;
    // Without a clip the rectangle itself becomes the clip; the surface cuts it only when it is
    // read.
    st.clip = st.hasClip ? combine(st.clip, rect, RGN_AND) : rect;
    st.hasClip = true;
    return call(complexityOf(*dc));
}

QOVA_API int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return RGN_ERROR;
    Call call(dc.get(), "ExcludeClipRect", "%d, %d, %d, %d", left, top, right, bottom);
    POINT a = toDevice(dc->st, {left, top}), b = toDevice(dc->st, {right, bottom});
    // The corners are ordered after mapping, since flipped extents can swap them.
    const Rgn rect =
        Rgn::rect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
    if (!combineClip(*dc, &rect, RGN_DIFF)) return call(RGN_ERROR);
    return call(complexityOf(*dc));
}

QOVA_API int GetClipRgn(HDC hdc, HRGN region) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return -1;
    Call call(dc.get(), "GetClipRgn", "%s", hex(region).c_str());
    auto r = get<Region>(region, Kind::Region);
    if (!r) return call(-1);
    // With no clip it returns 0 and leaves the region as it was. Otherwise it copies the stored
    // device-unit clip, not cut to the surface, and returns 1.
    if (!dc->st.hasClip) return call(0);
    r->rgn = dc->st.clip;
    return call(1);
}

QOVA_API int GetClipBox(HDC hdc, RECT* box) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return RGN_ERROR;
    Call call(dc.get(), "GetClipBox");
    if (!box) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return call(RGN_ERROR);
    }
    Rgn within;
    surfaceClip(*dc, within);
    // These are the bounds of the drawable area, mapped back to logical units and reordered
    // because mapping may flip the axes.
    RECT d = within.box();
    POINT a = toLogical(dc->st, {d.left, d.top}), b = toLogical(dc->st, {d.right, d.bottom});
    *box = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    return call(within.complexity());
}

QOVA_API BOOL BeginPath(HDC hdc) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return FALSE;
    Call call(dc.get(), "BeginPath");
    // Any earlier path, open or closed, is discarded.
    dc->st.path = Path{};
    dc->st.path.state = Path::Open;
    return call(TRUE);
}

QOVA_API BOOL EndPath(HDC hdc) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return FALSE;
    Call call(dc.get(), "EndPath");
    // Only an open path can be ended. Once closed, it can be used by SelectClipPath and by
    // FillPath, StrokePath and StrokeAndFillPath.
    if (dc->st.path.state != Path::Open) {
        SetLastError(ERROR_CAN_NOT_COMPLETE);
        return call(FALSE);
    }
    dc->st.path.state = Path::Closed;
    return call(TRUE);
}

QOVA_API BOOL AbortPath(HDC hdc) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return FALSE;
    Call call(dc.get(), "AbortPath");
    dc->st.path = Path{};
    return call(TRUE);
}

QOVA_API BOOL SelectClipPath(HDC hdc, int mode) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return FALSE;
    Call call(dc.get(), "SelectClipPath", "%d", mode);
    State& st = dc->st;
    if (st.path.state != Path::Closed) {
        SetLastError(ERROR_CAN_NOT_COMPLETE);
        return call(FALSE);
    }
    // Unlike ExtSelectClipRgn, RGN_COPY here replaces the clip with the path's area, since the
    // region is never null.
    if (mode < RGN_AND || mode > RGN_COPY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return call(FALSE);
    }
    // The path's figures are filled into a region by the DC's fill mode. The path is consumed
    // before the clip changes.
    Rgn rgn = polygon(polygons(st.path.figures), st.polyFillMode);
    st.path = Path{};
    return call((BOOL)combineClip(*dc, &rgn, mode));
}

QOVA_API BOOL Standin_GdiPathAddPolygon(HDC hdc, const POINT* points, int count) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return FALSE;
    Call call(dc.get(), "Standin_GdiPathAddPolygon", "%d", count);
    // This needs at least two points and an open path. Each point is converted to device 28.4, and
    // the figure is closed before it is appended.
    if (!points || count < 2 || dc->st.path.state != Path::Open) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return call(FALSE);
    }
    Figure figure;
    figure.start(toFix(dc->st, points[0]));
    for (int i = 1; i < count; ++i)
        figure.line(toFix(dc->st, points[i]));
    figure.closed = true;
    return call((BOOL)appendToPath(*dc, {std::move(figure)}));
}

// Builds the CLIPOBJ a driver call gets: the clip cut to the surface, and further cut by `cut`
// when one is given. TRUE with a null object means everything is clipped away; EngineCall::clip
// then reports no clip, and paint draws nothing.
BOOL gdi::clipObject(const Dc& dc, const Rgn* cut, CLIPOBJ** out) {
    *out = nullptr;
    Caps c = caps(dc);
    const RECTL surface{0, 0, c.surfaceWidth, c.surfaceHeight};
    Rgn within;
    bool clipped = surfaceClip(dc, within);
    if (cut) {
        within = combine(within, *cut, RGN_AND);
        clipped = true;
    }
    // With neither a clip nor a cut, the driver gets a trivial clip spanning the surface.
    if (!clipped) {
        *out = Standin_ClipCreateTrivial(&surface);
        return *out != nullptr;
    }
    std::vector<RECT> rects = within.rects();
    if (rects.empty()) return TRUE; // nothing can be drawn
    // A single rectangle goes to the driver as a rectangle clip.
    if (rects.size() == 1) {
        const RECT& r = rects[0];
        const RECTL rl{r.left, r.top, r.right, r.bottom};
        // A clip that keeps the whole surface clips nothing.
        bool whole =
            r.left == 0 && r.top == 0 && r.right == surface.right && r.bottom == surface.bottom;
        *out = whole ? Standin_ClipCreateTrivial(&surface) : Standin_ClipCreateRect(&rl);
        return *out != nullptr;
    }
    // Several rectangles go to the driver as a region of RECTLs, in the order rects() gives them.
    std::vector<RECTL> rl;
    for (const RECT& r : rects)
        rl.push_back({r.left, r.top, r.right, r.bottom});
    *out = Standin_ClipCreateRegion(rl.data(), (ULONG)rl.size());
    return *out != nullptr;
}

// The DC's own clip for a driver call, with no further cut.
QOVA_API BOOL Standin_GdiClipObject(HDC hdc, CLIPOBJ** out) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return FALSE;
    if (!out) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return clipObject(*dc, nullptr, out);
}
