// Coordinates for a printer whose numbers are 16 bits: a temporary page
// transform that centres and scales far coordinates, the shape writers that
// use it, and the packing of point lists into the smallest point type.
#include "gdi/xl_encoder.h"
#include "gdi/xl_tags.h"
#include "win/win32k.h"

#include <algorithm>
#include <cstring>

namespace {

// The sint16 range that every coordinate written to the stream must fit.
constexpr LONGLONG kS16Min = -32768;
constexpr LONGLONG kS16Max = 32767;

inline bool unitScale(const XLCONVCTM* t) {
    // A scale of 1 on both axes needs no page-scale operator.
    return FLOATOBJ_EqualLong(&t->scaleX, 1) && FLOATOBJ_EqualLong(&t->scaleY, 1);
}

void setIdentity(XLCONVCTM* t) {
    t->originX = t->originY = 0;
    t->rotation = 0;
    FLOATOBJ_SetLong(&t->scaleX, 1);
    FLOATOBJ_SetLong(&t->scaleY, 1);
}

// A scale the point packing can divide by: a whole number of at least 1.
bool wholeScale(const FLOATOBJ* s, LONGLONG* out) {
    FLOATL f = FLOATOBJ_GetFloat(s);
    // Scales below 1 and NaN fail this comparison. The equality check below rejects fractions such
    // as 2.5.
    if (!(f >= 1 && f <= 2147483647.0f)) return false;
    *out = FLOATOBJ_GetLong(s);
    return FLOATOBJ_EqualLong(s, (LONG)*out);
}

// The smallest integer divisor that brings c into sint16 when the result is
// truncated toward zero.
LONGLONG divisorFor(LONGLONG c) {
    // Non-negative c divides by 32768, so 32767 gives 1 and 32768 gives 2. Negative c divides by
    // 32769 because truncation lets -32769/2 = -16384 fit: -32768 gives 1, and -65537 gives 2
    // (-32768).
    return c >= 0 ? c / (kS16Max + 1) + 1 : (-c) / (-kS16Min + 1) + 1;
}

// A page origin can move at most a sint16 in one step.
int originSteps(PXLENC p, LONGLONG x, LONGLONG y) {
    // Steps are clamped to sint16 on each axis. x 70000 goes 32767, 32767 and then 4466, while y
    // steps alongside until both reach zero.
    while (x != 0 || y != 0) {
        LONGLONG sx = std::clamp(x, kS16Min, kS16Max);
        LONGLONG sy = std::clamp(y, kS16Min, kS16Max);
        if (xl_setpageorigin(p, (SHORT)sx, (SHORT)sy)) return -1;
        x -= sx;
        y -= sy;
    }
    return 0;
}

// The shape writers: bring the points into range, write under the
// temporary transform, undo it.
template <typename Body> int withRange(PXLENC p, ULONG n, POINTL* pts, Body body) {
    XLCONVCTM t;
    // xl_check_range rewrites pts in place, and the body captures them by reference, so it writes
    // the centred, scaled coordinates.
    if (xl_check_range(p, n, pts, &t) || xl_set_convctm(p, &t)) return -1;
    if (body()) return -1;
    return xl_restore_convctm(p, &t);
}

int box(PXLENC p, LONG l, LONG t, LONG r, LONG b, BYTE op) {
    POINTL pts[2] = {{l, t}, {r, b}};
    return withRange(p, 2, pts, [&] {
        return (xl_data_s16or8_box(p, pts[0].x, pts[0].y, pts[1].x, pts[1].y) ||
                xl_attribute(p, XLA_BoundingBox) || xl_tag(p, op))
                   ? -1
                   : 0;
    });
}

int point(PXLENC p, LONG x, LONG y, BYTE attr, BYTE op) {
    POINTL pt = {x, y};
    return withRange(p, 1, &pt, [&] {
        return (xl_data_s16or8_xy(p, pt.x, pt.y) || xl_attribute(p, attr) || xl_tag(p, op)) ? -1
                                                                                            : 0;
    });
}

} // namespace

int xl_check_range(PXLENC, ULONG count, POINTL* points, XLCONVCTM* ctm) {
    if (!ctm || (count && !points)) return -1;
    // The result starts as identity, so a list that already fits keeps its points and needs no
    // page change.
    setIdentity(ctm);
    bool fits = true;
    LONGLONG minx = 0, maxx = 0, miny = 0, maxy = 0;
    for (ULONG i = 0; i < count; ++i) {
        LONGLONG x = points[i].x, y = points[i].y;
        if (i == 0) {
            minx = maxx = x;
            miny = maxy = y;
        } else {
            minx = std::min(minx, x);
            maxx = std::max(maxx, x);
            miny = std::min(miny, y);
            maxy = std::max(maxy, y);
        }
        if (x < kS16Min || x > kS16Max || y < kS16Min || y > kS16Max) fits = false;
    }
    if (fits) return 0;
    // The origin moves to the centre of the bounding box before scaling.
    LONGLONG ox = minx + (maxx - minx) / 2;
    LONGLONG oy = miny + (maxy - miny) / 2;
    // The smallest scale for which every centred coordinate fits: a span of
    // 0xFFFF centres to -32767..32768, which needs a scale of 2.
    LONGLONG l = std::max({divisorFor(minx - ox), divisorFor(maxx - ox), divisorFor(miny - oy),
                           divisorFor(maxy - oy)});
    // The division truncates, losing up to l-1 units. For x 0 and 70000, ox is 35000, l is 2, and
    // the points become -17500 and 17500.
    for (ULONG i = 0; i < count; ++i) {
        points[i].x = (LONG)((points[i].x - ox) / l);
        points[i].y = (LONG)((points[i].y - oy) / l);
    }
    // Rotation stays 0; only origin and scale are set.
    ctm->originX = (LONG)ox;
    ctm->originY = (LONG)oy;
    FLOATOBJ_SetLong(&ctm->scaleX, (LONG)l);
    FLOATOBJ_SetLong(&ctm->scaleY, (LONG)l);
    return 0;
}

int xl_set_convctm(PXLENC pdev, const XLCONVCTM* ctm) {
    // Applied in the order origin, rotation, scale.
    if (originSteps(pdev, ctm->originX, ctm->originY)) return -1;
    if (ctm->rotation != 0 && xl_setpagerotation(pdev, ctm->rotation)) return -1;
    if (!unitScale(ctm) && xl_setpagescale(pdev, &ctm->scaleX, &ctm->scaleY)) return -1;
    return 0;
}

int xl_restore_convctm(PXLENC pdev, const XLCONVCTM* ctm) {
    // Undone in reverse order: scale by 1/s, rotation by -r, then origin by -o.
    if (!unitScale(ctm)) {
        FLOATOBJ sx, sy;
        FLOATOBJ_SetLong(&sx, 1);
        FLOATOBJ_SetLong(&sy, 1);
        FLOATOBJ_Div(&sx, &ctm->scaleX);
        FLOATOBJ_Div(&sy, &ctm->scaleY);
        if (xl_setpagescale(pdev, &sx, &sy)) return -1;
    }
    if (ctm->rotation != 0 && xl_setpagerotation(pdev, -ctm->rotation)) return -1;
    return originSteps(pdev, -(LONGLONG)ctm->originX, -(LONGLONG)ctm->originY);
}

// Every single-point and box writer goes through point or box, so coordinates beyond sint16 are
// sent under a temporary transform.
int xl_setcursor(PXLENC pdev, LONG x, LONG y) {
    return point(pdev, x, y, XLA_Point, XLO_SetCursor);
}
int xl_linepath_single(PXLENC pdev, LONG x, LONG y) {
    return point(pdev, x, y, XLA_EndPoint, XLO_LinePath);
}
int xl_rectangle(PXLENC pdev, LONG l, LONG t, LONG r, LONG b) {
    return box(pdev, l, t, r, b, XLO_Rectangle);
}
int xl_rectanglepath(PXLENC pdev, LONG l, LONG t, LONG r, LONG b) {
    return box(pdev, l, t, r, b, XLO_RectanglePath);
}
int xl_ellipse(PXLENC pdev, LONG l, LONG t, LONG r, LONG b) {
    return box(pdev, l, t, r, b, XLO_Ellipse);
}

int xl_setcliprectangle(PXLENC pdev, BYTE region, LONG l, LONG t, LONG r, LONG b) {
    POINTL pts[2] = {{l, t}, {r, b}};
    return withRange(pdev, 2, pts, [&] {
        return (xl_data_ubyte(pdev, region) || xl_attribute(pdev, XLA_ClipRegion) ||
                xl_data_s16or8_box(pdev, pts[0].x, pts[0].y, pts[1].x, pts[1].y) ||
                xl_attribute(pdev, XLA_BoundingBox) || xl_tag(pdev, XLO_SetClipRectangle))
                   ? -1
                   : 0;
    });
}

// ---- Point lists ---------------------------------------------------------------------------

namespace {

// Point types that can hold a value, one bit per PointType.
enum : unsigned {
    kUByte = 1u << XL_POINTTYPE_UBYTE,
    kSByte = 1u << XL_POINTTYPE_SBYTE,
    kUInt16 = 1u << XL_POINTTYPE_UINT16,
    kSInt16 = 1u << XL_POINTTYPE_SINT16,
    kAll = kUByte | kSByte | kUInt16 | kSInt16,
};

unsigned typesFor(LONGLONG v) {
    // Returns the set of point types that hold v, empty when none does. For example, 200 fits
    // UBYTE, UINT16 and SINT16.
    if (v < -32768) return 0;
    if (v < -128) return kSInt16;
    if (v < 0) return kSByte | kSInt16;
    if (v <= 127) return kAll;
    if (v <= 255) return kUByte | kUInt16 | kSInt16;
    if (v <= 32767) return kUInt16 | kSInt16;
    if (v <= 65535) return kUInt16;
    return 0;
}

// Preference among the possible types: the 8-bit ones first.
BYTE pickType(unsigned set) {
    if (set & kSByte) return XL_POINTTYPE_SBYTE;
    if (set & kUByte) return XL_POINTTYPE_UBYTE;
    if (set & kSInt16) return XL_POINTTYPE_SINT16;
    return XL_POINTTYPE_UINT16;
}

inline ULONG pointBytes(BYTE type) {
    // Bytes per point: x and y take one byte each for 8-bit types, two each otherwise.
    return (type == XL_POINTTYPE_UBYTE || type == XL_POINTTYPE_SBYTE) ? 2 : 4;
}

struct Conv {
    LONGLONG ox, oy, sx, sy;
    // The same truncating map as xl_check_range: (v - origin) / scale.
    LONGLONG x(LONG v) const { return ((LONGLONG)v - ox) / sx; }
    LONGLONG y(LONG v) const { return ((LONGLONG)v - oy) / sy; }
};

} // namespace

int xl_convert_points_range(PXLENC, ULONG count, const POINTL* points, const POINTL* last,
                            const XLCONVCTM* ctm, BOOL bezier, XLPOINTRUN* run) {
    LONGLONG sx = 0, sy = 0;
    // Only whole-number scales are accepted, because the packing divides integers.
    if (!points || !ctm || !run || !wholeScale(&ctm->scaleX, &sx) || !wholeScale(&ctm->scaleY, &sy))
        return -1;
    *run = XLPOINTRUN{};
    const Conv cv{ctm->originX, ctm->originY, sx, sy};
    const ULONG step = bezier ? 3 : 1;
    // NumberOfPoints is written as a uint16, so a run holds at most 0xFFFF points. Curves round
    // down to whole curves: 7 points give a limit of 6.
    const ULONG limit = std::min<ULONG>(count, 0xFFFF) / step * step;

    // Grow the run while either form can still hold every coordinate; for
    // curves the run grows a whole curve at a time.
    unsigned absSet = kAll, relSet = last ? (unsigned)kAll : 0u;
    // Relative coordinates start from the last point written, mapped by the same transform.
    // Without one, the relative form is excluded.
    LONGLONG px = last ? cv.x(last->x) : 0, py = last ? cv.y(last->y) : 0;
    ULONG n = 0;
    while (n < limit) {
        unsigned a = absSet, r = relSet;
        LONGLONG qx = px, qy = py;
        for (ULONG k = 0; k < step; ++k) {
            LONGLONG x = cv.x(points[n + k].x), y = cv.y(points[n + k].y);
            // The sets only narrow, so once a form is lost it stays lost for the run.
            a &= typesFor(x) & typesFor(y);
            r &= typesFor(x - qx) & typesFor(y - qy);
            // Line points are relative to the previous point. All three curve points are relative
            // to the previous curve's end.
            if (!bezier) qx = x, qy = y;
        }
        // A point or curve that fits neither form ends the run; the caller starts a new run with
        // it.
        if (!a && !r) break;
        absSet = a;
        relSet = r;
        if (bezier) {
            qx = cv.x(points[n + 2].x);
            qy = cv.y(points[n + 2].y);
        }
        px = qx;
        py = qy;
        n += step;
    }
    // -1 means even the first point or curve fits neither form.
    if (n == 0) return -1;

    bool relative;
    // Relative wins unless absolute is strictly smaller. Absolute SINT16 (4 bytes) against
    // relative SBYTE (2) picks relative, and so does a tie.
    if (absSet && relSet)
        relative = !(pointBytes(pickType(absSet)) < pointBytes(pickType(relSet)));
    else
        relative = relSet != 0;
    BYTE type = pickType(relative ? relSet : absSet);

    ULONG bytes = n * pointBytes(type);
    BYTE* out = static_cast<BYTE*>(EngAllocMem(0, bytes, XL_POOL_TAG));
    if (!out) return -1;
    BYTE* o = out;
    LONGLONG bx = last ? cv.x(last->x) : 0, by = last ? cv.y(last->y) : 0;
    for (ULONG i = 0; i < n; ++i) {
        LONGLONG x = cv.x(points[i].x), y = cv.y(points[i].y);
        LONGLONG vx = relative ? x - bx : x, vy = relative ? y - by : y;
        if (!bezier || i % 3 == 2) bx = x, by = y;
        // Values are packed little-endian, x before y, truncated to the chosen width.
        if (pointBytes(type) == 2) {
            *o++ = (BYTE)vx;
            *o++ = (BYTE)vy;
        } else {
            WORD wx = (WORD)vx, wy = (WORD)vy;
            *o++ = (BYTE)wx;
            *o++ = (BYTE)(wx >> 8);
            *o++ = (BYTE)wy;
            *o++ = (BYTE)(wy >> 8);
        }
    }
    run->count = n;
    run->pointType = type;
    run->relative = relative;
    // The buffer passes to the run, and writeRun frees it.
    run->data = out;
    run->dataLength = bytes;
    return 0;
}

namespace {

int writeRun(PXLENC p, const XLCONVCTM* t, const XLPOINTRUN& run, BYTE absOp, BYTE relOp) {
    int rc = -1;
    if (!xl_set_convctm(p, t) && !xl_data_uint16(p, (WORD)run.count) &&
        !xl_attribute(p, XLA_NumberOfPoints) && !xl_data_ubyte(p, run.pointType) &&
        !xl_attribute(p, XLA_PointType) && !xl_tag(p, run.relative ? relOp : absOp) &&
        !xl_embeddeddata(p, run.data, run.dataLength) && !xl_restore_convctm(p, t))
        rc = 0;
    // The data is freed whether or not the writes succeeded.
    EngFreeMem(run.data);
    return rc;
}

} // namespace

int xl_linepath_multi_nt(PXLENC pdev, ULONG count, const POINTL* points, POINTL* last) {
    if (count && !points) return -1;
    XLCONVCTM t;
    setIdentity(&t);
    // t carries over from run to run, so an origin set for an earlier run still applies to later
    // ones.
    ULONG done = 0;
    while (done < count) {
        XLPOINTRUN run;
        if (xl_convert_points_range(pdev, count - done, points + done, last, &t, FALSE, &run)) {
            // Not even the first point fits: put the origin on it, which
            // always makes that point (0, 0).
            if (xl_OutputFailed(pdev)) return -1;
            t.originX = points[done].x;
            t.originY = points[done].y;
            FLOATOBJ_SetLong(&t.scaleX, 1);
            FLOATOBJ_SetLong(&t.scaleY, 1);
            if (xl_convert_points_range(pdev, count - done, points + done, last, &t, FALSE, &run))
                return -1;
        }
        if (writeRun(pdev, &t, run, XLO_LinePath, XLO_LineRelPath)) return -1;
        done += run.count;
        // last becomes the run's final original point, so the next run's relative coordinates
        // start there.
        if (last) *last = points[done - 1];
    }
    return 0;
}

int xl_bezierpath_multi_nt(PXLENC pdev, ULONG count, const POINTL* points, POINTL* last) {
    if (count % 3 != 0 || (count && !points)) return -1;
    XLCONVCTM t;
    setIdentity(&t);
    ULONG done = 0;
    while (done < count) {
        XLPOINTRUN run;
        if (xl_convert_points_range(pdev, count - done, points + done, last, &t, TRUE, &run)) {
            if (xl_OutputFailed(pdev)) return -1;
            // A transform made for the next curve alone; the converted
            // copy is only needed for the transform.
            POINTL next[3];
            // A copy is needed because xl_check_range rewrites its points, while the run must be
            // converted from the originals.
            std::memcpy(next, points + done, sizeof next);
            if (xl_check_range(pdev, 3, next, &t) ||
                xl_convert_points_range(pdev, count - done, points + done, last, &t, TRUE, &run))
                return -1;
        }
        if (writeRun(pdev, &t, run, XLO_BezierPath, XLO_BezierRelPath)) return -1;
        done += run.count;
        if (last) *last = points[done - 1];
    }
    return 0;
}
