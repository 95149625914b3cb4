// Where a logical page lands on its sheet: the cells of the layout, the
// binding-margin shifts, the booklet creep, the zoom, the turns, and the
// page transform that follows from them. Computation only; nothing is
// written here.
#include "gdi/layout.h"

namespace {

FLOATOBJ num(LONG v) {
    FLOATOBJ f;
    FLOATOBJ_SetLong(&f, v);
    return f;
}
FLOATOBJ plus(FLOATOBJ a, const FLOATOBJ& b) {
    FLOATOBJ_Add(&a, &b);
    return a;
}
FLOATOBJ minus(FLOATOBJ a, const FLOATOBJ& b) {
    FLOATOBJ_Sub(&a, &b);
    return a;
}
FLOATOBJ times(FLOATOBJ a, const FLOATOBJ& b) {
    FLOATOBJ_Mul(&a, &b);
    return a;
}
FLOATOBJ timesLong(FLOATOBJ a, LONG l) {
    FLOATOBJ_MulLong(&a, l);
    return a;
}
FLOATOBJ over(FLOATOBJ a, const FLOATOBJ& b) {
    FLOATOBJ_Div(&a, &b);
    return a;
}
FLOATOBJ overLong(FLOATOBJ a, LONG l) {
    FLOATOBJ_DivLong(&a, l);
    return a;
}
bool positive(const FLOATOBJ& a) {
    return FLOATOBJ_GreaterThanLong(&a, 0);
}
FLOATOBJ widthOf(const XLAREA& a) {
    return minus(a.right, a.left);
}
FLOATOBJ heightOf(const XLAREA& a) {
    return minus(a.bottom, a.top);
}

// A count of cells, tiles or copies: below 1 counts as 1, so that nothing
// divides by zero.
WORD atLeastOne(SHORT v) {
    return v < 1 ? 1 : (WORD)v;
}

// k mod m for any k, m >= 1.
ULONG wrap(LONG k, ULONG m) {
    LONG r = (LONG)((long long)k % (long long)m);
    return (ULONG)(r < 0 ? r + (LONG)m : r);
}

void set(NUPSTYLE* s, WORD columns, WORD rows, WORD order) {
    s->columns = columns;
    s->rows = rows;
    s->order = order;
}

// N-up codes that put two, eight or thirty-two pages on a side turn the
// cells against the sheet.
bool crosswiseNup(SHORT nup) {
    return nup == 1 || nup == 2 || (nup >= 7 && nup <= 10) || (nup >= 15 && nup <= 18);
}

// The page's own width and height along the cell's x and y.
void pageExtents(const PAGEINFO* info, SHORT cellOrientation, FLOATOBJ* w, FLOATOBJ* h) {
    FLOATOBJ lw = widthOf(info->logArea), lh = heightOf(info->logArea);
    bool cross = cellOrientation != info->logOrientation;
    *w = cross ? lh : lw;
    *h = cross ? lw : lh;
}

} // namespace

// ---- Step 1: the cells of a side ----------------------------------------------------

void GetXlNormalNupStyle(const PAGEINFO* info, NUPSTYLE* style) {
    // Per N-up code: the style on a portrait output, then on a landscape one.
    struct Entry {
        NUPSTYLE portrait, landscape;
    };
    static const Entry table[18] = {
        {{1, 2, 5}, {2, 1, 2}}, {{1, 2, 1}, {2, 1, 0}}, {{2, 2, 0}, {2, 2, 0}},
        {{2, 2, 1}, {2, 2, 1}}, {{2, 2, 2}, {2, 2, 2}}, {{2, 2, 3}, {2, 2, 3}},
        {{2, 4, 5}, {4, 2, 3}}, {{2, 4, 4}, {4, 2, 2}}, {{2, 4, 1}, {4, 2, 7}},
        {{2, 4, 0}, {4, 2, 6}}, {{4, 4, 0}, {4, 4, 0}}, {{4, 4, 1}, {4, 4, 1}},
        {{4, 4, 2}, {4, 4, 2}}, {{4, 4, 3}, {4, 4, 3}}, {{4, 8, 5}, {8, 4, 3}},
        {{4, 8, 4}, {8, 4, 2}}, {{4, 8, 1}, {8, 4, 7}}, {{4, 8, 0}, {8, 4, 6}},
    };
    if (info->nup < 1 || info->nup > 18) {
        set(style, 1, 1, 0);
        return;
    }
    const Entry& e = table[info->nup - 1];
    *style = info->outOrientation == 1 ? e.portrait : e.landscape;
}

void GetXlMNupStyle(const PAGEINFO* info, NUPSTYLE* style) {
    SHORT order = info->customOrder;
    set(style, atLeastOne(info->columns), atLeastOne(info->rows),
        order >= 1 && order <= 3 ? (WORD)order : 0);
}

void GetXlRenshaStyle(const PAGEINFO* info, NUPSTYLE* style) {
    WORD n = atLeastOne(info->repeatCount);
    set(style, n, n, 0);
}

void GetXlPosterStyle(const PAGEINFO*, NUPSTYLE* style) {
    set(style, 1, 1, 0);
}

void GetXlBookletStyle(const PAGEINFO* info, NUPSTYLE* style) {
    bool portrait = info->outOrientation == 1;
    if (info->rightBinding)
        portrait ? set(style, 1, 2, 1) : set(style, 2, 1, 0);
    else
        portrait ? set(style, 1, 2, 5) : set(style, 2, 1, 2);
}

void GetXlNupStyle(PAGEINFO* info, NUPSTYLE* style) {
    switch (info->layout) {
    case XL_LAYOUT_CUSTOM:
        GetXlMNupStyle(info, style);
        break;
    case XL_LAYOUT_REPEAT:
        GetXlRenshaStyle(info, style);
        break;
    case XL_LAYOUT_POSTER:
        GetXlPosterStyle(info, style);
        break;
    case XL_LAYOUT_BOOKLET:
        GetXlBookletStyle(info, style);
        break;
    default:
        GetXlNormalNupStyle(info, style);
        break;
    }
    bool single = style->columns == 1 && style->rows == 1;
    if (single || info->layout == XL_LAYOUT_POSTER) info->centre = 0;
    if (info->layout == XL_LAYOUT_REPEAT ||
        (info->layout == XL_LAYOUT_POSTER && info->tileIndex < 0) ||
        info->layout == XL_LAYOUT_BOOKLET || !single)
        info->fixedZoom = 0;
    if (info->fixedZoom) info->keepWidth = 0;
}

// ---- Step 2: the area of the sheet ----------------------------------------------------

WORD GetPhysicalMarginSide(WORD setting) {
    switch (setting) {
    case 1:
    case 3:
        return 1;
    case 2:
        return 2;
    case 4:
        return 4;
    case 5:
    case 6:
        return 3;
    default:
        return 0;
    }
}

void GetXlNupPhyPageArea(const PAGEINFO* info, WORD physicalPage, XLAREA* area) {
    *area = info->sheetTurned.area;
    if (info->layout == XL_LAYOUT_BOOKLET && info->creepOn && !info->creepInside) {
        area->left = minus(area->left, info->creep);
        area->right = plus(area->right, info->creep);
    }
    WORD side = info->marginSide;
    if (side < 1 || side > 4) return;
    bool landscape = info->outOrientation != 1;
    int edge = side == 1   ? (landscape ? XL_EDGE_TOP : XL_EDGE_LEFT)
               : side == 2 ? (landscape ? XL_EDGE_BOTTOM : XL_EDGE_RIGHT)
               : side == 3 ? (landscape ? XL_EDGE_RIGHT : XL_EDGE_TOP)
                           : (landscape ? XL_EDGE_LEFT : XL_EDGE_BOTTOM);
    const FLOATOBJ* shift = nullptr;
    if (physicalPage % 2 == 1) {
        shift = &info->frontShift;
    } else if (info->duplex != 1) {
        // The back of a sheet turned over its binding edge has that edge on
        // the other side.
        shift = &info->backShift;
        if ((info->duplex == 2 && side <= 2) || (info->duplex == 3 && side >= 3))
            edge = XL_EDGE_RIGHT - edge;
    }
    if (!shift) return;

    const FLOATOBJ& w = info->sheetTurned.width;
    const FLOATOBJ& h = info->sheetTurned.height;
    bool keep = info->keepWidth != 0;
    FLOATOBJ v;
    switch (edge) {
    case XL_EDGE_LEFT:
        v = minus(*shift, area->left);
        if (!positive(v)) return;
        area->left = plus(area->left, v);
        if (!keep) area->right = plus(area->right, v);
        break;
    case XL_EDGE_TOP:
        v = minus(*shift, area->top);
        if (!positive(v)) return;
        area->top = plus(area->top, v);
        if (!keep) area->bottom = plus(area->bottom, v);
        break;
    case XL_EDGE_BOTTOM:
        v = minus(*shift, minus(h, area->bottom));
        if (!positive(v)) return;
        area->bottom = minus(area->bottom, v);
        if (!keep) area->top = minus(area->top, v);
        break;
    default:
        v = minus(*shift, minus(w, area->right));
        if (!positive(v)) return;
        area->right = minus(area->right, v);
        if (!keep) area->left = minus(area->left, v);
        break;
    }
}

// ---- Step 3: the cell of the page --------------------------------------------------------

void NupCellOrder(const NUPSTYLE* style, ULONG k, ULONG* x, ULONG* y) {
    ULONG c = style->columns ? style->columns : 1, r = style->rows ? style->rows : 1;
    switch (style->order) {
    case 1: // columns top to bottom, left to right
        *y = k % r;
        *x = k / r;
        break;
    case 2:
        *y = k / c;
        *x = c - 1 - k % c;
        break;
    case 3:
        *y = k % r;
        *x = c - 1 - k / r;
        break;
    case 4:
        *y = r - 1 - k / c;
        *x = k % c;
        break;
    case 5:
        *y = r - 1 - k % r;
        *x = k / r;
        break;
    case 6:
        *y = r - 1 - k / c;
        *x = c - 1 - k % c;
        break;
    case 7:
        *y = r - 1 - k % r;
        *x = c - 1 - k / r;
        break;
    default: // rows left to right, top to bottom
        *y = k / c;
        *x = k % c;
        break;
    }
}

void GetXlNupLogPageArea(const PAGEINFO* info, const NUPSTYLE* style, const XLAREA* area, LONG n,
                         XLAREA* cell) {
    ULONG c = style->columns ? style->columns : 1, r = style->rows ? style->rows : 1;
    bool creep = info->layout == XL_LAYOUT_BOOKLET && info->creepOn;
    FLOATOBJ w = overLong(widthOf(*area), (LONG)c);
    FLOATOBJ h = overLong(heightOf(*area), (LONG)r);
    if (creep) w = minus(w, info->creep);
    ULONG k = info->layout == XL_LAYOUT_REPEAT   ? wrap(info->cellIndex, c * r)
              : info->layout == XL_LAYOUT_POSTER ? 0
                                                 : wrap(n - 1, c * r);
    ULONG x = 0, y = 0;
    NupCellOrder(style, k, &x, &y);
    cell->left = plus(area->left, timesLong(w, (LONG)x));
    cell->top = plus(area->top, timesLong(h, (LONG)y));
    cell->right = plus(area->left, timesLong(w, (LONG)x + 1));
    cell->bottom = plus(area->top, timesLong(h, (LONG)y + 1));
    if (creep && x > 0) {
        FLOATOBJ twice = timesLong(info->creep, 2);
        cell->left = plus(cell->left, twice);
        cell->right = plus(cell->right, twice);
    }
}

// ---- Steps 4 and 5: orientation of the cell and the turn of the page ------------------------

SHORT GetXlNupLogOri(const PAGEINFO* info) {
    SHORT u = info->outOrientation;
    switch (info->layout) {
    case XL_LAYOUT_CUSTOM:
        return info->sideOrientation;
    case XL_LAYOUT_REPEAT:
    case XL_LAYOUT_POSTER:
        return u;
    case XL_LAYOUT_BOOKLET:
        return u == 1 ? 2 : 1;
    default:
        if (crosswiseNup(info->nup)) return u == 1 ? 2 : 1;
        return u;
    }
}

ULONG GetXlNupAngle(const PAGEINFO* info, SHORT t) {
    SHORT o = info->logOrientation, u = info->outOrientation;
    ULONG a = 0;
    if (info->layout == XL_LAYOUT_CUSTOM) {
        a = o == 1 && t == 2 ? 270 : o == 2 && t == 1 ? 90 : 0;
    } else {
        a = t == 1 && u == 2 ? 270 : t == 2 && u == 1 ? 90 : 0;
        a += o == 1 && u == 2 ? 270 : o == 2 && u == 1 ? 90 : 0;
    }
    if (info->landscapeTurned && o == 2) a += 180;
    // The booklet's halves are placed on the sheet as seen turned onto its
    // landscape side; the pages must read upright from that side too, or
    // the odd pages end up on the left and the booklet binds on the wrong
    // edge.
    if (info->layout == XL_LAYOUT_BOOKLET) a += 180;
    return a % 360;
}

// ---- Step 6: the zoom --------------------------------------------------------------------

void GetXlZoom(const PAGEINFO* info, SHORT t, XLAREA* cell, FLOATOBJ* zoom) {
    *zoom = num(1);
    if (info->layout == XL_LAYOUT_POSTER && info->tileIndex < 0) return;
    if (info->fixedZoom) {
        // A scale of 0 or below makes a page no printer prints; a percentage
        // that slipped past the settings check prints the page at its size.
        if (info->scale > 0) *zoom = overLong(num(info->scale), 100);
        return;
    }
    FLOATOBJ pw, ph;
    pageExtents(info, t, &pw, &ph);
    FLOATOBJ cw = widthOf(*cell), ch = heightOf(*cell);
    if (info->layout == XL_LAYOUT_POSTER) {
        // The whole page spreads over n x n sheets.
        LONG n = atLeastOne(info->posterSize);
        cw = timesLong(cw, n);
        ch = timesLong(ch, n);
    }
    // A page or cell without extent has nothing to fit.
    if (!positive(pw) || !positive(ph) || !positive(cw) || !positive(ch)) return;
    FLOATOBJ zx = over(cw, pw), zy = over(ch, ph);
    bool byWidth = FLOATOBJ_LessThan(&zx, &zy);
    *zoom = byWidth ? zx : zy;
    if (!info->centre) return;
    if (byWidth) {
        FLOATOBJ half = overLong(minus(heightOf(*cell), times(ph, *zoom)), 2);
        cell->top = plus(cell->top, half);
        cell->bottom = minus(cell->bottom, half);
    } else {
        FLOATOBJ half = overLong(minus(widthOf(*cell), times(pw, *zoom)), 2);
        cell->left = plus(cell->left, half);
        cell->right = minus(cell->right, half);
    }
}

// ---- Step 7: the part of a poster page on this tile ---------------------------------------

void GetPosterOrigin(const PAGEINFO* info, ULONG angle, FLOATOBJ* x, FLOATOBJ* y) {
    *x = num(0);
    *y = num(0);
    if (info->layout != XL_LAYOUT_POSTER || info->tileIndex < 0) return;
    FLOATOBJ tw = widthOf(info->sheetTurned.area), th = heightOf(info->sheetTurned.area);
    if (info->logOrientation != info->outOrientation) {
        FLOATOBJ s = tw;
        tw = th;
        th = s;
    }
    ULONG n = atLeastOne(info->posterSize);
    ULONG i = (ULONG)info->tileIndex % (n * n);
    if (info->landscapeTurned && info->logOrientation == 2) i = n * n - 1 - i;
    *x = timesLong(tw, (LONG)(i % n));
    *y = timesLong(th, (LONG)(i / n));
    // The turned page's origin is at a far corner of the whole page.
    FLOATOBJ farX = timesLong(tw, (LONG)n - 1), farY = timesLong(th, (LONG)n - 1);
    if (angle == 90 || angle == 180) *x = minus(*x, farX);
    if (angle == 180 || angle == 270) *y = minus(*y, farY);
}

// ---- Step 8: the page placed in its cell ---------------------------------------------------

void GetXlNupOutPageArea(const PAGEINFO* info, SHORT t, const XLAREA* cell, const FLOATOBJ* zoom,
                         XLAREA* placed) {
    if (info->layout == XL_LAYOUT_POSTER && info->tileIndex < 0) {
        *placed = *cell;
        return;
    }
    FLOATOBJ pw, ph;
    pageExtents(info, t, &pw, &ph);
    placed->left = cell->left;
    placed->top = cell->top;
    placed->right = plus(cell->left, times(pw, *zoom));
    placed->bottom = plus(cell->top, times(ph, *zoom));
}

// ---- Step 9: the transform on the portrait sheet -------------------------------------------

void GetXlCtm(const PAGEINFO* info, const XLAREA* placed, ULONG angle, const FLOATOBJ* zoom,
              const FLOATOBJ* posterX, const FLOATOBJ* posterY, XLPAGECTM* ctm) {
    ULONG base = info->outOrientation == 2 ? 90 : 0;
    if (info->turned180) base += 180;
    base %= 360;
    const FLOATOBJ& w = info->sheet.width;
    const FLOATOBJ& h = info->sheet.height;
    const XLAREA& p = *placed;
    FLOATOBJ x1, y1, x2, y2;
    switch (base) {
    case 90:
        x1 = p.top, y1 = minus(h, p.right), x2 = p.bottom, y2 = minus(h, p.left);
        break;
    case 180:
        x1 = minus(w, p.right), y1 = minus(h, p.bottom), x2 = minus(w, p.left),
        y2 = minus(h, p.top);
        break;
    case 270:
        x1 = minus(w, p.bottom), y1 = p.left, x2 = minus(w, p.top), y2 = p.right;
        break;
    default:
        x1 = p.left, y1 = p.top, x2 = p.right, y2 = p.bottom;
        break;
    }
    ULONG a = (angle + base) % 360;
    const FLOATOBJ &ox = *posterX, &oy = *posterY;
    switch (a) {
    case 90:
        ctm->originX = minus(x1, oy);
        ctm->originY = plus(y2, ox);
        break;
    case 180:
        ctm->originX = plus(x2, ox);
        ctm->originY = plus(y2, oy);
        break;
    case 270:
        ctm->originX = plus(x2, oy);
        ctm->originY = minus(y1, ox);
        break;
    default:
        ctm->originX = minus(x1, ox);
        ctm->originY = minus(y1, oy);
        break;
    }
    ctm->scaleX = *zoom;
    ctm->scaleY = *zoom;
    ctm->angle = a;
}

BOOL comm_Page_Layout(XLPAGECTM* ctm, const PAGEINFO* info, LONG n, WORD physicalPage) {
    if (!ctm || !info) return FALSE;
    // The steps turn switches off that do not apply; the caller's record
    // stays as it was, so that it can be computed again for another page.
    PAGEINFO work = *info;
    NUPSTYLE style;
    GetXlNupStyle(&work, &style);
    XLAREA area, cell;
    GetXlNupPhyPageArea(&work, physicalPage, &area);
    GetXlNupLogPageArea(&work, &style, &area, n, &cell);
    if (work.layout == XL_LAYOUT_BOOKLET && work.creepOn && !positive(widthOf(cell))) {
        // A creep wider than the cell would mirror the page: this page
        // goes without it.
        work.creepOn = 0;
        GetXlNupPhyPageArea(&work, physicalPage, &area);
        GetXlNupLogPageArea(&work, &style, &area, n, &cell);
    }
    SHORT t = GetXlNupLogOri(&work);
    ULONG angle = GetXlNupAngle(&work, t);
    FLOATOBJ zoom, ox, oy;
    GetXlZoom(&work, t, &cell, &zoom);
    GetPosterOrigin(&work, angle, &ox, &oy);
    XLAREA placed;
    GetXlNupOutPageArea(&work, t, &cell, &zoom, &placed);
    GetXlCtm(&work, &placed, angle, &zoom, &ox, &oy, ctm);
    return TRUE;
}
