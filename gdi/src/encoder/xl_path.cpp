// The engine's path calls as PCL XL paths: strokes, fills and both, with
// ellipses and lone rectangles sent as one operator.
#include "gdi/brush.h"
#include "gdi/escape.h"
#include "gdi/ddi.h"
#include "gdi/imagelink.h"
#include "gdi/xl_attr.h"
#include "gdi/xl_path.h"

#include "common/ddmid.h"

#include "win/win32k.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr ULONG kErrInvalidParameter = 87;

// Drops the four fraction bits of a 28.4 fixed-point value, so 53 (3.3125) gives 3; with an
// arithmetic shift, -1 gives -1, so negatives round down rather than toward zero.
LONG px(FIX v) {
    return v >> 4;
}

POINTL pxPoint(const POINTFIX& p) {
    return POINTL{px(p.x), px(p.y)};
}

// The pixels a path touches: right and bottom one past its last pixel.
RECTL pathBounds(PATHOBJ* path) {
    RECTFX b;
    PATHOBJ_vGetBounds(path, &b);
    // The +1 makes right and bottom exclusive: FIX x bounds 0..255 give left 0 and right 16, since
    // 255 >> 4 is 15.
    return RECTL{px(b.xLeft), px(b.yTop), px(b.xRight) + 1, px(b.yBottom) + 1};
}

// The record of a path call, or null (with the error set for missing
// arguments) when the call must fail.
PXLPDEV pathEntry(SURFOBJ* so, PATHOBJ* path) {
    if (!so || !path) {
        EngSetLastError(kErrInvalidParameter);
        return nullptr;
    }
    auto* pdev = (PXLPDEV)so->dhpdev;
    // A PDEV that fails validation, or a stream that has already failed, ends the call without
    // setting an error.
    if (!bValidatePDEV(pdev) || xl_OutputFailed(&pdev->xl)) return nullptr;
    return pdev;
}

// True, with the error set, when the line attributes are missing or a geometric pen comes without
// a transform. A cosmetic pen needs no transform.
bool penArgsMissing(LINEATTRS* line, XFORMOBJ* xform) {
    if (line && (!(line->fl & LA_GEOMETRIC) || xform)) return false;
    EngSetLastError(kErrInvalidParameter);
    return true;
}

// The first batch of the path, and whether more follow.
bool firstBatch(PATHOBJ* path, PATHDATA* pd) {
    // Restarting the enumeration makes the test start at the first batch whatever was enumerated
    // before. A false result means the path is this one batch.
    PATHOBJ_vEnumStart(path);
    return PATHOBJ_bEnum(path, pd) != FALSE;
}

BOOL writeEllipse(PXLPDEV pdev, PATHOBJ* path) {
    RECTFX b;
    PATHOBJ_vGetBounds(path, &b);
    // The ellipse's box is the path bounds in pixels, inclusive on every side, unlike pathBounds.
    return xl_ellipse(&pdev->xl, px(b.xLeft), px(b.yTop), px(b.xRight), px(b.yBottom)) == 0;
}

BOOL writeRectOf(PXLPDEV pdev, const PATHDATA& pd) {
    RECTL r;
    // For a batch accepted by IsOneRect, points 0 and 2 are opposite corners. Ordering them first
    // keeps left at most right and top at most bottom before the shift to pixels.
    VRM_WinRect2DevRectLONG(&r, pd.pptfx[0].x, pd.pptfx[0].y, pd.pptfx[2].x, pd.pptfx[2].y, 0);
    return xl_rectangle(&pdev->xl, px(r.left), px(r.top), px(r.right), px(r.bottom)) == 0;
}

// An ellipse or lone rectangle drawn by one operator when the pen allows:
// 1 drawn, 0 failed, -1 not such a shape.
int penShortcut(PXLPDEV pdev, PATHOBJ* path, LINEATTRS* line, XFORMOBJ* xform) {
    // Ellipses use IsDirect mode 1, which refuses every geometric pen. Lone rectangles use mode 2,
    // which accepts a geometric pen only under an identity transform. The BOOL results of the
    // writers become 1 or 0 here.
    if ((path->fl & PO_ELLIPSE) && IsDirect(line, xform, 1)) return writeEllipse(pdev, path);
    PATHDATA pd;
    if (!firstBatch(path, &pd) && IsOneRect(&pd) && IsDirect(line, xform, 2))
        return writeRectOf(pdev, pd);
    return -1;
}

// PaintPath, inside the transform that scales a geometric pen.
BOOL paintWithPen(PXLPDEV pdev, LINEATTRS* line, XFORMOBJ* xform) {
    if (!(line->fl & LA_GEOMETRIC)) return xl_paintpath(&pdev->xl) == 0;
    XLCONVCTM ctm;
    // For a geometric pen, the transform from XlSetGeoLineCtm is in effect only around PaintPath.
    // If it were not restored, it would stay in effect for later output.
    if (!XlSetGeoLineCtm(pdev, line, xform, &ctm) || xl_set_convctm(&pdev->xl, &ctm)) return FALSE;
    if (xl_paintpath(&pdev->xl)) return FALSE;
    return xl_restore_convctm(&pdev->xl, &ctm) == 0;
}

// Edges of a clip outline that step by one pixel over more than the
// threshold are widened so that the pixels of the step are kept: `points`
// (n, with room for one more) from `cur`, the subpath's start appended when
// the batch closes it. Writes the lines; FALSE on failure.
BOOL writeClipLines(PXLPDEV pdev, POINTL* points, ULONG n, bool closes, const POINTL& start,
                    POINTL* cur) {
    // An edge steps when it moves one pixel on one axis and more than t on the other. The option
    // raises t from 10 to 100.
    const LONG t = DDMS_GetBool(pdev, EXTRA_CLIP_EXPANSION_THRESHOLD) ? 100 : 10;
    const ULONG k = closes ? n + 1 : n;
    // Appending the start gives the closing edge back to it the same test. writeBatch allocates
    // the spare slot for this.
    if (closes) points[n] = start;
    auto steps = [t](const POINTL& a, const POINTL& b) {
        const int64_t dx = std::llabs((int64_t)b.x - a.x), dy = std::llabs((int64_t)b.y - a.y);
        return (dx == 1 && dy > t) || (dy == 1 && dx > t);
    };
    // The first pass only counts, so the buffer can be sized exactly: each widened edge adds one
    // point.
    ULONG widened = 0;
    POINTL prev = *cur;
    for (ULONG j = 0; j < k; ++j) {
        if (steps(prev, points[j])) ++widened;
        prev = points[j];
    }
    if (widened == 0) return xl_linepath_multi_nt(&pdev->xl, n, points, cur) == 0;
    // Rejects counts whose byte size would not fit the ULONG given to EngAllocMem.
    if ((uint64_t)n + widened + 1 > UINT32_MAX / sizeof(POINTL)) return FALSE;
    auto* out = static_cast<POINTL*>(
        EngAllocMem(0, (ULONG)((n + widened) * sizeof(POINTL) + sizeof(POINTL)), XL_POOL_TAG));
    if (!out) return FALSE;
    ULONG m = 0;
    prev = *cur;
    for (ULONG j = 0; j < k; ++j) {
        if (steps(prev, points[j])) {
            // Each widened edge becomes a corner plus the end point. With t at 10, (10,0) to
            // (11,50) becomes (11,0) then (11,50): a horizontal step and then a vertical one
            // instead of a thin diagonal.
            ExpandClipPathPoints(out + m, prev.x, prev.y, points[j].x, points[j].y);
            m += 2;
        } else {
            out[m++] = points[j];
        }
        prev = points[j];
    }
    const BOOL ok = xl_linepath_multi_nt(&pdev->xl, n + widened, out, cur) == 0;
    EngFreeMem(out);
    return ok;
}

// One batch of a path; `cur` and `start` carry the current point and the
// subpath's start from batch to batch.
BOOL writeBatch(PXLPDEV pdev, const PATHDATA& pd, int mode, bool* haveCur, POINTL* cur,
                POINTL* start, BOOL* drawn) {
    PXLENC xl = &pdev->xl;
    const POINTFIX* pts = pd.pptfx;
    ULONG n = pd.count;
    const bool bezier = (pd.flags & PD_BEZIERS) != 0;
    // The closing edge is drawn only when the batch both ends its subpath and closes the figure.
    const bool closes = (pd.flags & PD_ENDSUBPATH) && (pd.flags & PD_CLOSEFIGURE);
    if ((pd.flags & PD_BEGINSUBPATH) && n > 0) {
        int box = 0;
        // A closed four-point line batch that starts a subpath may go out whole as a
        // RectanglePath. _isrightbox returns 1 when written, 0 when it is not such a box and -1
        // when the write failed.
        if (n == 4 && !bezier && (pd.flags & PD_CLOSEFIGURE)) box = _isrightbox(pdev, pts, mode);
        if (box < 0) return FALSE;
        if (box > 0) {
            *drawn = TRUE;
            *start = *cur = pxPoint(pts[0]);
            *haveCur = true;
            // The box already covers every point, so no lines remain. cur and start still take its
            // first corner, so later batches and a close continue from there.
            n = 0;
        } else {
            *start = *cur = pxPoint(pts[0]);
            *haveCur = true;
            // Otherwise the first point becomes a SetCursor and is dropped from the list, leaving
            // only segment end points.
            if (xl_setcursor(xl, cur->x, cur->y)) return FALSE;
            ++pts;
            --n;
        }
    }
    // Once the start point is removed, every curve needs exactly three points.
    if (bezier && n % 3 != 0) {
        EngSetLastError(kErrInvalidParameter);
        return FALSE;
    }
    if (n > 0) {
        if (n > (UINT32_MAX - sizeof(POINTL)) / sizeof(POINTL)) return FALSE;
        // Line lists get one spare POINTL for the closing point that writeClipLines may append;
        // curves never use it.
        const ULONG bytes = n * (ULONG)sizeof(POINTL) + (bezier ? 0 : (ULONG)sizeof(POINTL));
        auto* points = static_cast<POINTL*>(EngAllocMem(0, bytes, XL_POOL_TAG));
        if (!points) return FALSE;
        ConvertPointfixParam(points, pts, n);
        // With no current point the writers get null, so they write absolute coordinates and
        // cannot move cur. cur is then set from the last converted point.
        POINTL* last = *haveCur ? cur : nullptr;
        BOOL ok;
        // Curves go to the Bézier writer. Clip outlines that have a current point, with the
        // expansion option on, go through writeClipLines. Everything else goes out as plain lines.
        if (bezier)
            ok = xl_bezierpath_multi_nt(xl, n, points, last) == 0;
        else if (mode == XL_PATH_CLIP && last && DDMS_GetBool(pdev, EXTRA_CLIP_REGION_EXPANSION))
            ok = writeClipLines(pdev, points, n, closes, *start, cur);
        else
            ok = xl_linepath_multi_nt(xl, n, points, last) == 0;
        if (ok && !last) {
            *cur = points[n - 1];
            *haveCur = true;
        }
        EngFreeMem(points);
        if (!ok) return FALSE;
        *drawn = TRUE;
    }
    // Closing returns the current point to the subpath start, so the next batch continues from
    // there.
    if (closes) {
        if (xl_closesubpath(xl)) return FALSE;
        *cur = *start;
    }
    return TRUE;
}

} // namespace

// Selects RGB and then a null source: true clears the brush for stroking, false clears the pen for
// filling.
BOOL XlSetNullSource(PXLPDEV pdev, bool brush) {
    PXLENC xl = &pdev->xl;
    if (xl_setcolorspace_simple(xl, 0, XL_COLORSPACE_RGB)) return FALSE;
    return (brush ? xl_setbrushsource_null(xl) : xl_setpensource_null(xl)) == 0;
}

// ---- Shape tests ---------------------------------------------------------------------

BOOL IsOneRect(const PATHDATA* batch) {
    if (!batch || !batch->pptfx || (batch->count != 4 && batch->count != 5)) return FALSE;
    if ((batch->flags & PD_BEZIERS) || !(batch->flags & PD_CLOSEFIGURE)) return FALSE;
    const POINTFIX* p = batch->pptfx;
    // Edges must alternate horizontal then vertical, starting with p0 to p1.
    // (0,0),(10,0),(10,5),(0,5) passes; a rotated or slanted quad fails.
    if (p[0].y != p[1].y || p[1].x != p[2].x || p[2].y != p[3].y || p[3].x != p[0].x) return FALSE;
    // A fifth point is accepted only when it repeats the first.
    return batch->count == 4 || (p[4].x == p[0].x && p[4].y == p[0].y);
}

BOOL IsEmptyRect(const PATHDATA* batch, POINTL out[4]) {
    const FLONG need = PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE;
    if (!batch || !batch->pptfx || (batch->flags & need) != need || (batch->flags & PD_BEZIERS))
        return FALSE;
    const POINTFIX* p = batch->pptfx;
    // Only a single segment qualifies: two points, or three with the last back at the first.
    if (batch->count != 2 && !(batch->count == 3 && p[2].x == p[0].x && p[2].y == p[0].y))
        return FALSE;
    out[0] = out[3] = pxPoint(p[0]);
    out[1] = out[2] = pxPoint(p[1]);
    const int64_t dx = std::llabs((int64_t)out[0].x - out[1].x);
    const int64_t dy = std::llabs((int64_t)out[0].y - out[1].y);
    // The segment becomes a one-pixel-thick quad by shifting the copied pair across the longer
    // axis. (0,0) to (10,2) gives (0,0),(10,2),(10,3),(0,1). When dx equals dy, the shift is in x.
    if (dx > dy) {
        ++out[2].y;
        ++out[3].y;
    } else {
        ++out[2].x;
        ++out[3].x;
    }
    return TRUE;
}

BOOL IsDirect(const LINEATTRS* line, XFORMOBJ* xform, int mode) {
    if (!line) return FALSE;
    // A dash style, with both a count and an array, rules out the single-operator path.
    if (line->cstyle && line->pstyle) return FALSE;
    if (!(line->fl & LA_GEOMETRIC)) return TRUE;
    if (mode == 1) return FALSE;
    // A geometric pen qualifies only outside mode 1 and only when the transform is identity.
    return xform && XFORMOBJ_iGetXform(xform, nullptr) == GX_IDENTITY;
}

int _isrightbox(PXLPDEV pdev, const POINTFIX p[4], int mode) {
    (void)mode;
    if (p[0].y != p[1].y || p[1].x != p[2].x || p[2].y != p[3].y || p[3].x != p[0].x) return 0;
    // Boxes where x rises from p0 to p1 and y rises from p0 to p2, or both fall, return 0 and go
    // out as lines. The other two directions, and zero-size sides, are written here.
    if (p[0].x < p[1].x && p[0].y < p[2].y) return 0;
    if (p[0].x > p[1].x && p[0].y > p[2].y) return 0;
    RECTL r;
    VRM_WinRect2DevRectLONG(&r, p[0].x, p[0].y, p[1].x, p[2].y, 0);
    // writeBatch stops the whole path on -1.
    return xl_rectanglepath(&pdev->xl, px(r.left), px(r.top), px(r.right), px(r.bottom)) ? -1 : 1;
}

BOOL IsSelfClip(PATHOBJ* path, CLIPOBJ* clip, const RECTL* bounds) {
    // Only a rectangular clip can be folded into the shape. A clip that already contains the
    // bounds returns FALSE, so it is handled as a normal clip.
    if (!clip || clip->iDComplexity != DC_RECT || !bounds) return FALSE;
    const RECTL& c = clip->rclBounds;
    if (c.left <= bounds->left && c.top <= bounds->top && c.right >= bounds->right &&
        c.bottom >= bounds->bottom)
        return FALSE;
    if (!path) return TRUE;
    PATHDATA pd;
    // The path must also be one batch that forms a rectangle.
    return !firstBatch(path, &pd) && IsOneRect(&pd);
}

void SelfClipFX(RECTL* out, LONG left, LONG top, LONG right, LONG bottom, const CLIPOBJ* clip) {
    // The clip in 28.4, saturated so that far clips do not wrap.
    auto fx = [](LONG v) {
        // Multiplying by 16 gives 28.4, so a clip edge at 5 becomes 80. The clamp keeps far edges
        // at the LONG limits.
        return (LONG)std::clamp<int64_t>((int64_t)v * 16, INT32_MIN, INT32_MAX);
    };
    const RECTL& c = clip->rclBounds;
    // Intersects a 28.4 rectangle with the clip. An empty result has left >= right or top >=
    // bottom.
    out->left = std::max(left, fx(c.left));
    out->top = std::max(top, fx(c.top));
    out->right = std::min(right, fx(c.right));
    out->bottom = std::min(bottom, fx(c.bottom));
}

// ---- Utilities -------------------------------------------------------------------------

void VRM_WinRect2DevRectLONG(RECTL* out, LONG x1, LONG y1, LONG x2, LONG y2, int mode) {
    (void)mode;
    out->left = std::min(x1, x2);
    out->top = std::min(y1, y2);
    out->right = std::max(x1, x2);
    out->bottom = std::max(y1, y2);
}

void ConvertPointfixParam(POINTL* out, const POINTFIX* in, ULONG n) {
    for (ULONG i = 0; i < n; ++i)
        out[i] = pxPoint(in[i]);
}

void ExpandClipPathPoints(POINTL out[2], LONG x0, LONG y0, LONG x1, LONG y1) {
    // When x moves by one, the corner is (x1,y0) moving right and (x0,y1) moving left; otherwise
    // the y direction picks it. out[1] is always the end point.
    if (std::llabs((int64_t)x0 - x1) == 1)
        out[0] = x0 < x1 ? POINTL{x1, y0} : POINTL{x0, y1};
    else
        out[0] = y0 < y1 ? POINTL{x0, y1} : POINTL{x1, y0};
    out[1] = POINTL{x1, y1};
}

// ---- The path ----------------------------------------------------------------------------

BOOL DrvCommonPath(PXLPDEV pdev, PATHOBJ* path, const PATHDATA* batches, ULONG count, BOOL* drawn,
                   int mode) {
    // Requires either a PATHOBJ or a non-empty batch array.
    if (!pdev || (!path && (!batches || count == 0))) return FALSE;
    // NewPath comes first, so the output holds only this path's subpaths.
    if (xl_newpath(&pdev->xl)) return FALSE;
    BOOL any = FALSE;
    bool haveCur = false;
    // writeBatch carries these across batches.
    POINTL cur{}, start{};
    if (path) {
        PATHDATA pd;
        PATHOBJ_vEnumStart(path);
        BOOL more;
        do {
            // PATHOBJ_bEnum returns FALSE along with the last batch, so the do-while still writes
            // that batch. Empty batches are skipped.
            more = PATHOBJ_bEnum(path, &pd);
            if (pd.count && !writeBatch(pdev, pd, mode, &haveCur, &cur, &start, &any)) return FALSE;
        } while (more);
    } else {
        for (ULONG i = 0; i < count; ++i)
            if (!writeBatch(pdev, batches[i], mode, &haveCur, &cur, &start, &any)) return FALSE;
    }
    // TRUE only when some batch wrote a segment or a box.
    if (drawn) *drawn = any;
    return TRUE;
}

// ---- Entry points ------------------------------------------------------------------------

extern "C" BOOL DrvStrokePath(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform,
                              BRUSHOBJ* brush, POINTL* brushOrigin, LINEATTRS* line, MIX mix) {
    PXLPDEV pdev = pathEntry(so, path);
    if (!pesc_FinishImage(pdev)) return FALSE;
    // Clip, line attributes, pen colour and null brush are all set before either the shortcut or
    // the path is written.
    if (!pdev || penArgsMissing(line, xform) || !SendMergeImage(pdev)) return FALSE;
    const RECTL bounds = pathBounds(path);
    if (!bDoClipObj(pdev, clip, &bounds) || !XlSetLineAttrs(pdev, line) ||
        !SetObjectColor(pdev, XL_OBJ_PEN, brushOrigin, brush, MixToRop4(mix)) ||
        !XlSetNullSource(pdev, true))
        return FALSE;
    // A shortcut result of 1 or 0 ends the call.
    if (const int done = penShortcut(pdev, path, line, xform); done >= 0) return done;
    BOOL drawn = FALSE;
    if (!DrvCommonPath(pdev, path, nullptr, 0, &drawn, XL_PATH_STROKE)) return FALSE;
    // A path that wrote nothing is not painted and counts as success.
    if (!drawn) return TRUE;
    return paintWithPen(pdev, line, xform);
}

extern "C" BOOL DrvFillPath(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush,
                            POINTL* brushOrigin, MIX mix, FLONG options) {
    PXLPDEV pdev = pathEntry(so, path);
    if (!pesc_FinishImage(pdev)) return FALSE;
    if (!pdev || !SendMergeImage(pdev)) return FALSE;
    PXLENC xl = &pdev->xl;
    const RECTL bounds = pathBounds(path);
    // A single rectangle that reaches outside a rectangular clip is clipped here rather than by a
    // clip in the stream.
    const bool selfClip = IsSelfClip(path, clip, &bounds);
    PATHDATA pd;
    // pd keeps the first batch for the shape tests below.
    const bool single = !firstBatch(path, &pd);
    RECTL box{};
    if (selfClip) {
        // A rectangle wholly outside its clip leaves nothing to draw.
        RECTL r;
        // When selfClip holds, pd is a one-batch rectangle, so corners 0 and 2 give its box in
        // 28.4. box is that box intersected with the clip, still in 28.4.
        VRM_WinRect2DevRectLONG(&r, pd.pptfx[0].x, pd.pptfx[0].y, pd.pptfx[2].x, pd.pptfx[2].y, 0);
        SelfClipFX(&box, r.left, r.top, r.right, r.bottom, clip);
        if (box.left >= box.right || box.top >= box.bottom) return TRUE;
    }
    // A self-clipped fill sends no clip. Its brush is set only where the clipped rectangle is
    // written.
    if (!bDoClipObj(pdev, selfClip ? nullptr : clip, &bounds)) return FALSE;
    if (!selfClip && (!SetObjectColor(pdev, XL_OBJ_BRUSH, brushOrigin, brush, MixToRop4(mix)) ||
                      !XlSetNullSource(pdev, false)))
        return FALSE;
    if (!XlSetFillMode(pdev, options)) return FALSE;
    if (path->fl & PO_ELLIPSE) return writeEllipse(pdev, path);
    POINTL q[4];
    // With a copy mix in the foreground byte, a segment-shaped subpath is filled as the one-pixel
    // quad from IsEmptyRect, so it still marks pixels.
    if ((mix & 0xFF) == R2_COPYPEN && single && IsEmptyRect(&pd, q)) {
        POINTL cur = q[0];
        return xl_newpath(xl) == 0 && xl_setcursor(xl, q[0].x, q[0].y) == 0 &&
               xl_linepath_multi_nt(xl, 3, q + 1, &cur) == 0 && xl_closesubpath(xl) == 0 &&
               xl_paintpath(xl) == 0;
    }
    if (single && IsOneRect(&pd)) {
        if (!selfClip) return writeRectOf(pdev, pd);
        // A missing brush origin is taken as (0,0).
        POINTL origin = brushOrigin ? *brushOrigin : POINTL{0, 0};
        if (!SetObjectColor(pdev, XL_OBJ_BRUSH, &origin, brush, MixToRop4(mix)) ||
            !XlSetNullSource(pdev, false))
            return FALSE;
        // box is in 28.4, so px brings it to pixels.
        return xl_rectangle(xl, px(box.left), px(box.top), px(box.right), px(box.bottom)) == 0;
    }
    return DrvCommonPath(pdev, path, nullptr, 0, nullptr, XL_PATH_FILL) && xl_paintpath(xl) == 0;
}

extern "C" BOOL DrvStrokeAndFillPath(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform,
                                     BRUSHOBJ* stroke, LINEATTRS* line, BRUSHOBJ* fill,
                                     POINTL* brushOrigin, MIX mix, FLONG options) {
    PXLPDEV pdev = pathEntry(so, path);
    if (!pesc_FinishImage(pdev)) return FALSE;
    if (!pdev || penArgsMissing(line, xform) || !SendMergeImage(pdev)) return FALSE;
    const RECTL bounds = pathBounds(path);
    // Pen and brush share one origin and mix. No null source is set, since both are painted.
    if (!bDoClipObj(pdev, clip, &bounds) || !XlSetLineAttrs(pdev, line) ||
        !SetObjectColor(pdev, XL_OBJ_PEN, brushOrigin, stroke, MixToRop4(mix)) ||
        !SetObjectColor(pdev, XL_OBJ_BRUSH, brushOrigin, fill, MixToRop4(mix)) ||
        !XlSetFillMode(pdev, options))
        return FALSE;
    if (const int done = penShortcut(pdev, path, line, xform); done >= 0) return done;
    // Unlike DrvStrokePath, this paints even when no segment was written.
    return DrvCommonPath(pdev, path, nullptr, 0, nullptr, XL_PATH_STROKEFILL) &&
           paintWithPen(pdev, line, xform);
}
