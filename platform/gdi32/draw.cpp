// Lines, shapes and paths on a printer DC: each call's figures in device
// 28.4 handed to the driver as one path with the clip, brushes, line
// attributes and transform the engine builds, curves flattened and wide
// lines widened for a driver that does not claim them.
#include "gdi32_internal.h"

#include "standin/win32k_draw.h"
#include "win/bitmap_formats.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gdi {

EngineCall::~EngineCall() {
    for (PATHOBJ* p : paths)
        EngDeletePath(p);
    for (BRUSHOBJ* b : brushes)
        Standin_BrushDelete(b);
    for (XLATEOBJ* x : xlates)
        Standin_XlateDelete(x);
    for (HSURF h : surfaces)
        EngDeleteSurface(h);
    if (xf) Standin_XformDelete(xf);
    if (co) Standin_ClipDelete(co);
}

bool EngineCall::clip(CLIPOBJ*& out) {
    if (!co && !Standin_GdiClipObject(handleOf(dc), &co)) co = nullptr;
    out = co;
    return co != nullptr;
}

namespace {

DWORD maskAt(const Dib& d, int i) {
    DWORD m = 0;
    if (d.table.size() >= (size_t)(i + 1) * 4) std::memcpy(&m, d.table.data() + i * 4, 4);
    return m;
}

} // namespace

bool EngineCall::bitmap(std::shared_ptr<const Dib> dib, SURFOBJ*& so, XLATEOBJ*& xlate) {
    STANDIN_DDI_DC* host = dc.host;
    const Dib& d = *dib;
    XLATEOBJ* xl = nullptr;
    if (d.bitCount <= 8) {
        const size_t colours = size_t(1) << d.bitCount;
        std::vector<ULONG> table(colours, Standin_DdiHostDeviceColor(host, 0));
        const State& st = dc.st;
        const bool noTable = d.table.empty();
        if (noTable && d.bitCount == 1) {
            // A monochrome bitmap without colours takes the DC's.
            table[0] = Standin_DdiHostDeviceColor(host, st.textColor);
            table[1] = Standin_DdiHostDeviceColor(host, st.bkColor);
        } else if (noTable || d.usage == DIB_PAL_COLORS) {
            // Indexes into the DC's palette, themselves without a table.
            const auto& pal = st.palette->entries;
            for (size_t i = 0; i < colours && (noTable || (i + 1) * 2 <= d.table.size()); ++i) {
                WORD index = (WORD)i;
                if (!noTable) std::memcpy(&index, d.table.data() + i * 2, 2);
                const PALETTEENTRY e = index < pal.size() ? pal[index] : PALETTEENTRY{0, 0, 0, 0};
                table[i] = Standin_DdiHostDeviceColor(host, RGB(e.peRed, e.peGreen, e.peBlue));
            }
        } else {
            for (size_t i = 0; i < colours && (i + 1) * 4 <= d.table.size(); ++i) {
                const BYTE* q = d.table.data() + i * 4; // blue, green, red, reserved
                table[i] = Standin_DdiHostDeviceColor(host, RGB(q[2], q[1], q[0]));
            }
        }
        xl = Standin_XlateCreateTable(table.data(), (ULONG)colours);
    } else if (d.bitCount == 16) {
        const bool f565 = d.compression == BI_BITFIELDS && maskAt(d, 0) == 0xF800 &&
                          maskAt(d, 1) == 0x07E0 && maskAt(d, 2) == 0x001F;
        const bool f555 =
            d.compression == BI_RGB ||
            (maskAt(d, 0) == 0x7C00 && maskAt(d, 1) == 0x03E0 && maskAt(d, 2) == 0x001F);
        if (!f565 && !f555) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        xl = Standin_XlateCreate(f565 ? STANDIN_XLATE_565 : STANDIN_XLATE_555);
    } else {
        if (d.compression == BI_BITFIELDS &&
            (maskAt(d, 0) != 0xFF0000 || maskAt(d, 1) != 0xFF00 || maskAt(d, 2) != 0xFF)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        // Blue in the low byte, as the device's colours.
        xl = Standin_XlateCreate(STANDIN_XLATE_IDENTITY);
    }
    if (!xl) return false;
    xlates.push_back(xl);
    const LONG stride = (LONG)Dib::stride(d.width, d.bitCount);
    HBITMAP hbm = EngCreateBitmap(SIZEL{d.width, d.height}, stride, bmf::formatOf(d.bitCount),
                                  d.bottomUp ? 0 : BMF_TOPDOWN, const_cast<BYTE*>(d.rows()));
    if (!hbm) return false;
    surfaces.push_back(reinterpret_cast<HSURF>(hbm));
    dibs.push_back(std::move(dib));
    so = EngLockSurface(reinterpret_cast<HSURF>(hbm));
    if (so) EngUnlockSurface(so); // the surface stays; the lock is not needed
    xlate = xl;
    return so != nullptr;
}

BRUSHOBJ* EngineCall::brush(UINT style, COLORREF color, ULONG hatch,
                            std::shared_ptr<const Dib> pattern) {
    BRUSHOBJ* b = nullptr;
    switch (style) {
    case BS_SOLID:
        b = Standin_DdiHostCreateSolidBrush(dc.host, color);
        break;
    case BS_HATCHED:
        b = Standin_DdiHostCreateHatchBrush(dc.host, hatch, color, dc.st.bkColor);
        break;
    case BS_PATTERN:
    case BS_DIBPATTERNPT: {
        SURFOBJ* so;
        XLATEOBJ* xl;
        if (!pattern || !bitmap(std::move(pattern), so, xl)) return nullptr;
        b = Standin_DdiHostCreatePatternBrush(dc.host, so, xl, HS_DDI_MAX);
        break;
    }
    default:
        return nullptr;
    }
    if (b) brushes.push_back(b);
    return b;
}

PATHOBJ* EngineCall::path(const std::vector<Figure>& figures, bool curves) {
    PATHOBJ* po = Standin_PathCreate();
    if (!po) return nullptr;
    paths.push_back(po);
    for (const Figure& given : figures) {
        Figure flat;
        const Figure& f = curves ? given : (flat = flattened(given));
        if (f.pts.empty()) continue;
        Standin_PathMoveTo(po, f.pts[0].x, f.pts[0].y);
        for (size_t i = 1; i < f.pts.size(); ++i) {
            if (f.kinds[i] == Figure::Curve) {
                if (i + 2 >= f.pts.size()) break;
                Standin_PathBezierTo(po, &f.pts[i]);
                i += 2;
            } else {
                Standin_PathLineTo(po, f.pts[i].x, f.pts[i].y);
            }
        }
        if (f.closed) Standin_PathCloseFigure(po);
    }
    return po;
}

XFORMOBJ* EngineCall::xform() {
    if (xf) return xf;
    // World (logical) to device: the window and viewport of the DC.
    const State& st = dc.st;
    const double sx = (double)st.viewportExt.cx / st.windowExt.cx;
    const double sy = (double)st.viewportExt.cy / st.windowExt.cy;
    XFORML m{(FLOATL)sx,
             0,
             0,
             (FLOATL)sy,
             (FLOATL)(st.viewportOrg.x - st.windowOrg.x * sx),
             (FLOATL)(st.viewportOrg.y - st.windowOrg.y * sy)};
    xf = Standin_XformCreate(&m);
    return xf;
}

FLONG graphicsCaps(const Dc& dc) {
    const DEVINFO* di = dc.type == Dc::Printer ? Standin_DdiHostDevInfo(dc.host) : nullptr;
    return di ? di->flGraphicsCaps : 0;
}

bool drawable(const Dc& dc) {
    switch (dc.type) {
    case Dc::Recording:
    case Dc::Memory:
        return true;
    case Dc::Window:
        // Drawn once user32 placed it on its window's surface.
        if (dc.bitmap) return true;
        SetLastError(ERROR_NOT_SUPPORTED);
        return false;
    case Dc::Printer:
        if (dc.inPage) return true;
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    default:
        // The screen has no device here.
        SetLastError(ERROR_NOT_SUPPORTED);
        return false;
    }
}

// A binary mix as the ROP of a blit of the brush over the destination.
ROP4 rop4OfMix(MIX mix) {
    const ULONG table = ((mix & 0xFF) - 1) & 0xF; // bit (2 p + d) of R2_* - 1
    ROP4 r = 0;
    for (int i = 0; i < 8; ++i) {
        const int p = i >> 2 & 1, d = i & 1;
        if (table >> (2 * p + d) & 1) r |= 1u << i;
    }
    return r | r << 8;
}

DWORD rop3OfMix(int rop2) {
    return (DWORD)(rop4OfMix((MIX)rop2) & 0xFF) << 16;
}

} // namespace gdi

using namespace gdi;

namespace {

struct Pt {
    double x, y;
};
POINTFIX fix(double x, double y) {
    return {(FIX)std::lround(x), (FIX)std::lround(y)};
}
POINTFIX fix(Pt p) {
    return fix(p.x, p.y);
}

// Logical units of the DC on the page's x axis, in device 28.4.
double scaleX(const State& st) {
    return std::fabs((double)st.viewportExt.cx / st.windowExt.cx) * 16;
}

// --- Pens --------------------------------------------------------------------

// A pen as the driver sees it: its line attributes and the brush it draws with.
struct PenLine {
    bool none = false;
    bool geometric = false;
    LINEATTRS la{};
    std::vector<FLOAT_LONG> style;
    double halfWidth = 0; // device 28.4, geometric pens
    bool insideFrame = false;
};

PenLine penLine(const State& st) {
    const Pen& pen = *st.pen;
    PenLine p;
    const DWORD dash = pen.style & PS_STYLE_MASK;
    if (dash == PS_NULL) {
        p.none = true;
        return p;
    }
    // An old-style pen is geometric once it is wider than a pixel on the page.
    p.geometric =
        pen.extended ? (pen.style & PS_TYPE_MASK) == PS_GEOMETRIC : pen.width * scaleX(st) > 16;
    p.insideFrame = dash == PS_INSIDEFRAME && p.geometric;
    LINEATTRS& la = p.la;
    la.eMiterLimit = 10.0f;
    la.elStyleState.l = 0;
    std::vector<LONG> units;
    switch (dash) {
    case PS_DASH:
        units = {6, 2};
        break;
    case PS_DOT:
        units = {1, 1};
        break;
    case PS_DASHDOT:
        units = {3, 1, 1, 1};
        break;
    case PS_DASHDOTDOT:
        units = {3, 1, 1, 1, 1, 1};
        break;
    default:
        break;
    }
    if (p.geometric) {
        la.fl = LA_GEOMETRIC;
        la.elWidth.e = (FLOATL)pen.width;
        la.elStyleState.e = 0;
        p.halfWidth = pen.width * scaleX(st) / 2;
        const DWORD cap = pen.style & PS_ENDCAP_MASK, join = pen.style & PS_JOIN_MASK;
        la.iEndCap = cap == PS_ENDCAP_SQUARE ? ENDCAP_SQUARE
                     : cap == PS_ENDCAP_FLAT ? ENDCAP_BUTT
                                             : ENDCAP_ROUND;
        la.iJoin = join == PS_JOIN_BEVEL   ? JOIN_BEVEL
                   : join == PS_JOIN_MITER ? JOIN_MITER
                                           : JOIN_ROUND;
        // Geometric styles are in logical units, in steps of the pen's width.
        const double w = std::max<DWORD>(pen.width, 1);
        for (LONG u : units)
            p.style.push_back(FLOAT_LONG{(FLOATL)(u * w)});
        for (DWORD d : pen.dashes)
            p.style.push_back(FLOAT_LONG{(FLOATL)d});
    } else {
        la.elWidth.l = 1;
        la.iEndCap = ENDCAP_ROUND;
        la.iJoin = JOIN_ROUND;
        if (dash == PS_ALTERNATE) la.fl |= LA_ALTERNATE;
        for (LONG u : units) {
            FLOAT_LONG v;
            v.l = u;
            p.style.push_back(v);
        }
        for (DWORD d : pen.dashes) {
            FLOAT_LONG v;
            v.l = (LONG)d;
            p.style.push_back(v);
        }
    }
    if (!p.style.empty()) {
        la.fl |= LA_STYLED;
        la.cstyle = (ULONG)p.style.size();
        la.pstyle = p.style.data();
    }
    return p;
}

// --- Widening ------------------------------------------------------------------

// A wide line as closed polygons that, filled with the winding rule, cover
// what the pen covers: one quadrilateral a segment, and the joins and caps.
// Every polygon runs the same way round, so that overlaps stay inside.
class Widener {
  public:
    Widener(const PenLine& pen, double dashScale) : pen_(pen), h_(pen.halfWidth) {
        for (const FLOAT_LONG& v : pen.style)
            dashes_.push_back(std::max(0.0, (double)v.e * dashScale));
    }

    void add(const Figure& figure) {
        Figure f = flattened(figure);
        std::vector<Pt> pts;
        for (const POINTFIX& p : f.pts)
            if (pts.empty() || p.x != pts.back().x || p.y != pts.back().y)
                pts.push_back({(double)p.x, (double)p.y});
        if (f.closed && pts.size() > 2) pts.push_back(pts.front());
        if (pts.size() == 1) {
            // A figure of one point: the caps alone, as GDI draws a dot.
            if (pen_.la.iEndCap == ENDCAP_ROUND) disc(pts[0]);
            return;
        }
        if (dashes_.empty()) {
            piece(pts, f.closed && pts.size() > 2);
            return;
        }
        dash(pts);
    }

    std::vector<Figure> out;

  private:
    void polygon(std::vector<Pt> poly) {
        double area = 0;
        for (size_t i = 0; i < poly.size(); ++i) {
            const Pt a = poly[i], b = poly[(i + 1) % poly.size()];
            area += a.x * b.y - b.x * a.y;
        }
        if (area == 0) return;
        if (area > 0) std::reverse(poly.begin(), poly.end());
        Figure f;
        f.start(fix(poly[0]));
        for (size_t i = 1; i < poly.size(); ++i)
            f.line(fix(poly[i]));
        f.closed = true;
        out.push_back(std::move(f));
    }

    void disc(Pt c) {
        // Enough sides that no edge lies a quarter pixel inside the circle.
        int n = std::clamp(
            (int)std::ceil(M_PI / std::acos(std::max(0.0, 1 - 4 / std::max(h_, 4.0)))), 8, 256);
        std::vector<Pt> poly;
        for (int i = 0; i < n; ++i) {
            double t = 2 * M_PI * i / n;
            poly.push_back({c.x + h_ * std::cos(t), c.y + h_ * std::sin(t)});
        }
        polygon(std::move(poly));
    }

    static Pt normal(Pt a, Pt b, double h) {
        double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
        return {-dy / len * h, dx / len * h};
    }

    void join(Pt p, Pt n1, Pt n2, Pt d1, Pt d2) {
        if (pen_.la.iJoin == JOIN_ROUND) {
            disc(p);
            return;
        }
        // The outer side of the turn.
        const double cross = d1.x * d2.y - d1.y * d2.x;
        if (cross == 0) return;
        const double s = cross > 0 ? -1 : 1;
        Pt a{p.x + s * n1.x, p.y + s * n1.y}, b{p.x + s * n2.x, p.y + s * n2.y};
        if (pen_.la.iJoin == JOIN_MITER) {
            // Where the two outer edges meet, within the miter limit.
            Pt m{(n1.x + n2.x) / 2, (n1.y + n2.y) / 2};
            double ml = std::hypot(m.x, m.y);
            if (ml > 0) {
                double k = h_ * h_ / (ml * ml);
                Pt tip{p.x + s * m.x * k, p.y + s * m.y * k};
                if (std::hypot(tip.x - p.x, tip.y - p.y) <= pen_.la.eMiterLimit * h_) {
                    polygon({p, a, tip, b});
                    return;
                }
            }
        }
        polygon({p, a, b});
    }

    // An open or closed run of points drawn with the pen's joins and caps.
    void piece(const std::vector<Pt>& pts, bool closed) {
        const size_t n = pts.size();
        if (n < 2) return;
        const bool square = !closed && pen_.la.iEndCap == ENDCAP_SQUARE;
        for (size_t i = 0; i + 1 < n; ++i) {
            Pt a = pts[i], b = pts[i + 1];
            const Pt nm = normal(a, b, h_);
            const Pt along{nm.y, -nm.x}; // h along the segment
            if (square && i == 0) a = {a.x - along.x, a.y - along.y};
            if (square && i + 2 == n) b = {b.x + along.x, b.y + along.y};
            polygon({{a.x + nm.x, a.y + nm.y},
                     {b.x + nm.x, b.y + nm.y},
                     {b.x - nm.x, b.y - nm.y},
                     {a.x - nm.x, a.y - nm.y}});
        }
        for (size_t i = 1; i + 1 < n; ++i)
            join(pts[i], normal(pts[i - 1], pts[i], h_), normal(pts[i], pts[i + 1], h_),
                 {pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y},
                 {pts[i + 1].x - pts[i].x, pts[i + 1].y - pts[i].y});
        if (closed) {
            join(pts[0], normal(pts[n - 2], pts[0], h_), normal(pts[0], pts[1], h_),
                 {pts[0].x - pts[n - 2].x, pts[0].y - pts[n - 2].y},
                 {pts[1].x - pts[0].x, pts[1].y - pts[0].y});
        } else if (pen_.la.iEndCap == ENDCAP_ROUND) {
            disc(pts.front());
            disc(pts.back());
        }
    }

    // The run cut into the pen's dashes, each drawn as an open piece.
    void dash(const std::vector<Pt>& pts) {
        double total = 0;
        for (double d : dashes_)
            total += d;
        if (total <= 0) {
            piece(pts, false);
            return;
        }
        size_t k = 0;
        double left = dashes_[0];
        bool on = true;
        std::vector<Pt> run{pts[0]};
        for (size_t i = 0; i + 1 < pts.size(); ++i) {
            Pt a = pts[i];
            const Pt b = pts[i + 1];
            double len = std::hypot(b.x - a.x, b.y - a.y);
            while (len > left) {
                const double t = left / len;
                const Pt m{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
                if (on) {
                    run.push_back(m);
                    piece(run, false);
                }
                run.assign(1, m);
                len -= left;
                a = m;
                on = !on;
                k = (k + 1) % dashes_.size();
                left = dashes_[k];
            }
            left -= len;
            run.push_back(b);
        }
        if (on) piece(run, false);
    }

    const PenLine& pen_;
    double h_;
    std::vector<double> dashes_;
};

// A cosmetic line as the engine draws it itself: one pixel wide, butt ends,
// its style in the device's style steps.
PenLine pixelWide(const PenLine& cosmetic, const GDIINFO* gi) {
    PenLine p = cosmetic;
    p.geometric = true;
    p.halfWidth = 8;
    p.la.iEndCap = ENDCAP_BUTT;
    p.la.iJoin = JOIN_BEVEL;
    const double step = gi && gi->xStyleStep > 0 && gi->denStyleStep > 0
                            ? (double)gi->denStyleStep / gi->xStyleStep
                            : 1;
    for (FLOAT_LONG& v : p.style)
        v.e = (FLOATL)(v.l * step);
    if (p.la.fl & LA_ALTERNATE) p.style = {FLOAT_LONG{1.0f}, FLOAT_LONG{1.0f}};
    return p;
}

// A solid cosmetic line of straight segments as GDI draws it: each segment
// from its first pixel up to, not including, its last, whichever way it
// runs. Pixel centres lie on whole device pixels, so each segment moves back
// by half a step of its major axis; a pixel-wide outline with butt ends then
// covers just those pixels, and consecutive segments share none. Figures
// with curves and styled lines stay as they are.
std::vector<Figure> cosmeticSegments(const std::vector<Figure>& figures, const PenLine& pen) {
    if (!pen.style.empty() || (pen.la.fl & LA_ALTERNATE)) return figures;
    std::vector<Figure> out;
    for (const Figure& f : figures) {
        if (std::find(f.kinds.begin(), f.kinds.end(), (BYTE)Figure::Curve) != f.kinds.end()) {
            out.push_back(f);
            continue;
        }
        std::vector<POINTFIX> pts = f.pts;
        if (f.closed && pts.size() > 2) pts.push_back(pts.front());
        if (pts.size() < 2) {
            out.push_back(f);
            continue;
        }
        for (size_t i = 1; i < pts.size(); ++i) {
            const POINTFIX a = pts[i - 1], b = pts[i];
            const double dx = (double)b.x - a.x, dy = (double)b.y - a.y;
            const double major = std::max(std::fabs(dx), std::fabs(dy));
            if (major == 0) continue;
            const FIX sx = (FIX)std::lround(-8 * dx / major),
                      sy = (FIX)std::lround(-8 * dy / major);
            Figure seg;
            seg.start(POINTFIX{a.x + sx, a.y + sy});
            seg.line(POINTFIX{b.x + sx, b.y + sy});
            out.push_back(std::move(seg));
        }
    }
    return out;
}

// --- Painting ------------------------------------------------------------------

enum : int { Stroke = 1, Fill = 2 };

bool refusedByHost() {
    return GetLastError() == ERROR_NOT_SUPPORTED;
}

MIX mixOf(const State& st, bool hatched) {
    const ULONG fore = (ULONG)st.rop2;
    const ULONG back = hatched && st.bkMode == TRANSPARENT ? (ULONG)R2_NOP : fore;
    return fore | back << 8;
}

// The pixels the figures cover (pixel centres, `mode` for crossings) cut to
// the DC's clip, filled rectangle by rectangle by `sink`: the driver's blit
// of a brush on a printer, `memoryBlit` on a bitmap.
template <class Sink>
BOOL fillFigures(Dc& dc, const std::vector<Figure>& figs, int mode, Sink&& sink) {
    Rgn within;
    surfaceClip(dc, within);
    const Rgn area = combine(polygon(polygons(figs), mode), within, RGN_AND);
    return area.empty() || sink(area);
}

// The pen's brush as memory blits draw with it.
Brush penBrush(const State& st) {
    Brush b;
    b.style = st.pen->brush.lbStyle;
    b.color = st.pen->brush.lbColor;
    b.hatch = (ULONG)st.pen->brush.lbHatch;
    b.pattern = st.pen->pattern;
    return b;
}

// The figures drawn into a memory DC's bitmap: the fill, then the line as
// the fill of its outline (a cosmetic line a pixel wide), each in the DC's
// mix as a ROP of the brush over the bitmap.
BOOL paintBitmap(Dc& dc, const std::vector<Figure>& figures, int what, const PenLine& pen) {
    // The stock bitmap of new memory DCs is shared and stays as it is.
    if (dc.bitmap->stock) return TRUE;
    const State& st = dc.st;
    const DWORD rop = rop3OfMix(st.rop2);
    if (what & Fill) {
        const Brush& b = *st.brush;
        if (!fillFigures(dc, figures, st.polyFillMode,
                         [&](const Rgn& area) { return memoryFill(dc, area, rop, b); }))
            return FALSE;
    }
    if (what & Stroke) {
        const Brush b = penBrush(st);
        const bool wide = pen.geometric;
        const PenLine outlinePen = wide ? pen : pixelWide(pen, nullptr);
        Widener w(outlinePen, wide ? scaleX(st) : 16);
        for (const Figure& f : wide ? figures : cosmeticSegments(figures, pen))
            w.add(f);
        if (!fillFigures(dc, w.out, WINDING,
                         [&](const Rgn& area) { return memoryFill(dc, area, rop, b); }))
            return FALSE;
    }
    return TRUE;
}

// The figures drawn with the DC's pen and brush (or added to its open path).
BOOL paint(Dc& dc, std::vector<Figure> figures, int what, bool ellipse = false) {
    if (dc.st.path.state == Path::Open) return appendToPath(dc, std::move(figures));
    if (!drawable(dc)) return FALSE;
    if (dc.type != Dc::Printer && !rasterDc(dc)) return TRUE;
    State& st = dc.st;
    const PenLine pen = penLine(st);
    if (pen.none) what &= ~Stroke;
    if (st.brush->style == BS_NULL) what &= ~Fill;
    if (!what) return TRUE;
    if (rasterDc(dc)) return paintBitmap(dc, figures, what, pen);
    EngineCall ec(dc);
    CLIPOBJ* clip;
    if (!ec.clip(clip)) return TRUE; // clipped away
    const FLONG caps = graphicsCaps(dc);
    const bool curves = (caps & GCAPS_BEZIERS) != 0;
    const FLONG options = st.polyFillMode == WINDING ? FP_WINDINGMODE : FP_ALTERNATEMODE;
    POINTL org{st.brushOrg.x, st.brushOrg.y};
    PATHOBJ* po = nullptr;
    if (ellipse && curves && figures.size() == 1) {
        // An ellipse alone goes as the engine's ellipse path.
        po = Standin_PathCreate();
        if (po) {
            ec.paths.push_back(po);
            RECTFX box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
            for (const POINTFIX& p : figures[0].pts) {
                box.xLeft = std::min(box.xLeft, p.x);
                box.yTop = std::min(box.yTop, p.y);
                box.xRight = std::max(box.xRight, p.x);
                box.yBottom = std::max(box.yBottom, p.y);
            }
            Standin_PathEllipse(po, &box);
        }
    } else {
        po = ec.path(figures, curves);
    }
    if (!po) return FALSE;

    BRUSHOBJ* fill = nullptr;
    if (what & Fill) {
        const Brush& b = *st.brush;
        fill = ec.brush(b.style, b.color, b.hatch, b.pattern);
        if (!fill) return FALSE;
    }
    BRUSHOBJ* stroke = nullptr;
    if (what & Stroke) {
        const Pen& p = *st.pen;
        stroke = ec.brush(p.brush.lbStyle, p.brush.lbColor, (ULONG)p.brush.lbHatch, p.pattern);
        if (!stroke) return FALSE;
    }
    const MIX fillMix = mixOf(st, st.brush->style == BS_HATCHED);
    const MIX strokeMix = mixOf(st, st.pen->brush.lbStyle == BS_HATCHED);
    LINEATTRS la = pen.la;
    // A wide line the driver does not draw becomes the fill of its outline.
    const bool widen = (what & Stroke) && pen.geometric && !(caps & GCAPS_GEOMETRICWIDE);

    // What the driver does not fill itself the engine fills as rectangles of
    // the brush, cut to the clip.
    auto blits = [&](const std::vector<Figure>& figs, int mode, BRUSHOBJ* b, MIX m) -> BOOL {
        POINTL at = org;
        const ROP4 rop = rop4OfMix(m);
        return fillFigures(dc, figs, mode, [&](const Rgn& area) {
            for (const RECT& r : area.rects()) {
                RECTL rl{r.left, r.top, r.right, r.bottom};
                if (!Standin_DdiHostBitBlt(dc.host, nullptr, nullptr, clip, nullptr, &rl, nullptr,
                                           nullptr, b, &at, rop))
                    return false;
            }
            return true;
        });
    };
    auto doFill = [&]() -> BOOL {
        if (Standin_DdiHostFillPath(dc.host, po, clip, fill, &org, fillMix, options)) return TRUE;
        return refusedByHost() && blits(figures, st.polyFillMode, fill, fillMix);
    };
    auto doStroke = [&]() -> BOOL {
        if (!widen) {
            if (Standin_DdiHostStrokePath(dc.host, po, clip, ec.xform(), stroke, &org, &la,
                                          strokeMix))
                return TRUE;
            if (!refusedByHost()) return FALSE;
        }
        // The line's outline, filled by the driver or else with blits: a
        // geometric pen at its width (also when the driver refused to
        // stroke it), a cosmetic line a pixel wide, its style steps the
        // device's.
        const bool geometric = widen || pen.geometric;
        const PenLine outlinePen =
            geometric ? pen : pixelWide(pen, Standin_DdiHostGdiInfo(dc.host));
        Widener w(outlinePen, geometric ? scaleX(st) : 16);
        for (const Figure& f : geometric ? figures : cosmeticSegments(figures, pen))
            w.add(f);
        if (w.out.empty()) return TRUE;
        if (geometric) {
            PATHOBJ* outline = ec.path(w.out, false);
            if (!outline) return FALSE;
            if (Standin_DdiHostFillPath(dc.host, outline, clip, stroke, &org, strokeMix,
                                        FP_WINDINGMODE))
                return TRUE;
            if (!refusedByHost()) return FALSE;
        }
        return blits(w.out, WINDING, stroke, strokeMix);
    };

    if (what == (Stroke | Fill) && !widen) {
        if (Standin_DdiHostStrokeAndFillPath(dc.host, po, clip, ec.xform(), stroke, &la, fill, &org,
                                             fillMix, options))
            return TRUE;
        if (!refusedByHost()) return FALSE;
        // The engine's way for a driver without the call: fill, then stroke.
    }
    if ((what & Fill) && !doFill()) return FALSE;
    if ((what & Stroke) && !doStroke()) return FALSE;
    return TRUE;
}

// --- Figures of the shapes -------------------------------------------------------

// A shape's box in device 28.4, right and bottom one pixel in, so that the
// shape covers the pixels from its left edge up to its right one; a pen
// drawn inside the frame moves it in by half its width.
struct Box {
    double l, t, r, b;
};
Box boxOf(const State& st, int left, int top, int right, int bottom) {
    POINTFIX a = toFix(st, {left, top}), c = toFix(st, {right, bottom});
    Box box{(double)std::min(a.x, c.x), (double)std::min(a.y, c.y), (double)std::max(a.x, c.x),
            (double)std::max(a.y, c.y)};
    box.r = std::max(box.l, box.r - 16);
    box.b = std::max(box.t, box.b - 16);
    PenLine pen = penLine(st);
    if (pen.insideFrame) {
        double in = std::min({pen.halfWidth, (box.r - box.l) / 2, (box.b - box.t) / 2});
        box = {box.l + in, box.t + in, box.r - in, box.b - in};
    }
    return box;
}

// The arc of the ellipse in the box from angle a0 sweeping `sweep` radians
// (positive: clockwise on the page), appended as Béziers of at most a
// quarter turn; the figure is started at the arc's start when empty.
void arc(Figure& f, const Box& box, double a0, double sweep) {
    const double cx = (box.l + box.r) / 2, cy = (box.t + box.b) / 2;
    const double rx = (box.r - box.l) / 2, ry = (box.b - box.t) / 2;
    auto at = [&](double t) { return Pt{cx + rx * std::cos(t), cy + ry * std::sin(t)}; };
    if (f.pts.empty())
        f.start(fix(at(a0)));
    else
        f.line(fix(at(a0)));
    const int n = std::max(1, (int)std::ceil(std::fabs(sweep) / (M_PI / 2) - 1e-9));
    const double d = sweep / n, k = 4.0 / 3.0 * std::tan(d / 4);
    for (int i = 0; i < n; ++i) {
        const double t1 = a0 + d * i, t2 = t1 + d;
        const Pt p0 = at(t1), p3 = at(t2);
        const Pt p1{p0.x - k * rx * std::sin(t1), p0.y + k * ry * std::cos(t1)};
        const Pt p2{p3.x + k * rx * std::sin(t2), p3.y - k * ry * std::cos(t2)};
        f.curve(fix(p1), fix(p2), fix(p3));
    }
}

Figure ellipseFigure(const Box& box) {
    Figure f;
    arc(f, box, 0, 2 * M_PI);
    f.closed = true;
    return f;
}

// The parametric angle of the ellipse's point on the ray from its centre
// through a logical point.
double angleOf(const State& st, const Box& box, int x, int y) {
    POINTFIX p = toFix(st, {x, y});
    const double rx = std::max(1.0, (box.r - box.l) / 2), ry = std::max(1.0, (box.b - box.t) / 2);
    return std::atan2((p.y - (box.t + box.b) / 2) / ry, (p.x - (box.l + box.r) / 2) / rx);
}

enum class ArcKind { Open, Pie, Chord };

BOOL arcCall(HDC hdc, const char* name, ArcKind kind, int l, int t, int r, int b, int x1, int y1,
             int x2, int y2) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return FALSE;
    Call call(dc.get(), name, "%d, %d, %d, %d, %d, %d, %d, %d", l, t, r, b, x1, y1, x2, y2);
    const State& st = dc->st;
    Box box = boxOf(st, l, t, r, b);
    double a0 = angleOf(st, box, x1, y1), a1 = angleOf(st, box, x2, y2);
    // Counterclockwise on the page is the way of decreasing angles (y down).
    double sweep = st.arcDirection == AD_CLOCKWISE ? a1 - a0 : a0 - a1;
    while (sweep <= 1e-12)
        sweep += 2 * M_PI;
    while (sweep > 2 * M_PI)
        sweep -= 2 * M_PI;
    if (st.arcDirection != AD_CLOCKWISE) sweep = -sweep;
    Figure f;
    if (kind == ArcKind::Pie) f.start(fix((box.l + box.r) / 2, (box.t + box.b) / 2));
    arc(f, box, a0, sweep);
    f.closed = kind != ArcKind::Open;
    return call(paint(*dc, {std::move(f)}, kind == ArcKind::Open ? Stroke : Stroke | Fill));
}

bool badCount(bool bad) {
    if (bad) SetLastError(ERROR_INVALID_PARAMETER);
    return bad;
}

// The current position's figure to extend: the path's last one while it
// continues there, else a new one starting at the current position.
Figure& currentFigure(Dc& dc, std::vector<Figure>& own) {
    Path& path = dc.st.path;
    if (path.state == Path::Open && path.joins && !path.figures.empty() &&
        !path.figures.back().closed)
        return path.figures.back();
    own.emplace_back();
    own.back().start(toFix(dc.st, dc.st.current));
    return own.back();
}

// Lines or curves from the current position, which moves to their end.
BOOL fromCurrent(Dc& dc, const POINT* pts, size_t count, bool curves) {
    std::vector<Figure> own;
    Figure& f = currentFigure(dc, own);
    for (size_t i = 0; i < count; i += curves ? 3 : 1) {
        if (curves)
            f.curve(toFix(dc.st, pts[i]), toFix(dc.st, pts[i + 1]), toFix(dc.st, pts[i + 2]));
        else
            f.line(toFix(dc.st, pts[i]));
    }
    dc.st.current = pts[count - 1];
    if (own.empty()) return TRUE; // the path's figure took them
    BOOL ok = paint(dc, std::move(own), Stroke);
    if (dc.st.path.state == Path::Open) dc.st.path.joins = true;
    return ok;
}

Figure open(const State& st, const POINT* pts, size_t count, bool curves) {
    Figure f;
    f.start(toFix(st, pts[0]));
    for (size_t i = 1; i < count; i += curves ? 3 : 1) {
        if (curves)
            f.curve(toFix(st, pts[i]), toFix(st, pts[i + 1]), toFix(st, pts[i + 2]));
        else
            f.line(toFix(st, pts[i]));
    }
    return f;
}

} // namespace

QOVA_API BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return FALSE;
    Call call(dc.get(), "MoveToEx", "%d, %d", x, y);
    if (previous) *previous = dc->st.current;
    dc->st.current = {x, y};
    dc->st.path.joins = false;
    return call(TRUE);
}

QOVA_API BOOL GetCurrentPositionEx(HDC hdc, POINT* point) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return FALSE;
    if (badCount(!point)) return FALSE;
    *point = dc->st.current;
    return TRUE;
}

QOVA_API BOOL LineTo(HDC hdc, int x, int y) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return FALSE;
    Call call(dc.get(), "LineTo", "%d, %d", x, y);
    const POINT p{x, y};
    return call(fromCurrent(*dc, &p, 1, false));
}

QOVA_API BOOL PolylineTo(HDC hdc, const POINT* points, int count) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return FALSE;
    Call call(dc.get(), "PolylineTo", "%d", count);
    if (badCount(!points || count < 1)) return call(FALSE);
    return call(fromCurrent(*dc, points, (size_t)count, false));
}

QOVA_API BOOL PolyBezierTo(HDC hdc, const POINT* points, DWORD count) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return FALSE;
    Call call(dc.get(), "PolyBezierTo", "%u", count);
    if (badCount(!points || count < 3 || count % 3 != 0)) return call(FALSE);
    return call(fromCurrent(*dc, points, count, true));
}

QOVA_API BOOL Polyline(HDC hdc, const POINT* points, int count) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return FALSE;
    Call call(dc.get(), "Polyline", "%d", count);
    if (badCount(!points || count < 2)) return call(FALSE);
    return call(paint(*dc, {open(dc->st, points, (size_t)count, false)}, Stroke));
}

QOVA_API BOOL PolyBezier(HDC hdc, const POINT* points, DWORD count) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return FALSE;
    Call call(dc.get(), "PolyBezier", "%u", count);
    if (badCount(!points || count < 4 || count % 3 != 1)) return call(FALSE);
    return call(paint(*dc, {open(dc->st, points, count, true)}, Stroke));
}

QOVA_API BOOL PolyPolygon(HDC hdc, const POINT* points, const INT* counts, int polygons) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return FALSE;
    Call call(dc.get(), "PolyPolygon", "%d", polygons);
    if (badCount(!points || !counts || polygons < 1)) return call(FALSE);
    std::vector<Figure> figures;
    size_t at = 0;
    for (int i = 0; i < polygons; ++i) {
        if (badCount(counts[i] < 2)) return call(FALSE);
        figures.push_back(open(dc->st, points + at, (size_t)counts[i], false));
        figures.back().closed = true;
        at += (size_t)counts[i];
    }
    return call(paint(*dc, std::move(figures), Stroke | Fill));
}

QOVA_API BOOL Polygon(HDC hdc, const POINT* points, int count) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return FALSE;
    Call call(dc.get(), "Polygon", "%d", count);
    if (badCount(!points || count < 2)) return call(FALSE);
    Figure f = open(dc->st, points, (size_t)count, false);
    f.closed = true;
    return call(paint(*dc, {std::move(f)}, Stroke | Fill));
}

QOVA_API BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return FALSE;
    Call call(dc.get(), "Rectangle", "%d, %d, %d, %d", left, top, right, bottom);
    Box b = boxOf(dc->st, left, top, right, bottom);
    Figure f;
    f.start(fix(b.l, b.t));
    f.line(fix(b.r, b.t));
    f.line(fix(b.r, b.b));
    f.line(fix(b.l, b.b));
    f.closed = true;
    return call(paint(*dc, {std::move(f)}, Stroke | Fill));
}

QOVA_API BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return FALSE;
    Call call(dc.get(), "RoundRect", "%d, %d, %d, %d, %d, %d", left, top, right, bottom, width,
              height);
    const State& st = dc->st;
    Box b = boxOf(st, left, top, right, bottom);
    const double sx = (double)st.viewportExt.cx / st.windowExt.cx * 16;
    const double sy = (double)st.viewportExt.cy / st.windowExt.cy * 16;
    const double rx = std::min(std::fabs(width * sx) / 2, (b.r - b.l) / 2);
    const double ry = std::min(std::fabs(height * sy) / 2, (b.b - b.t) / 2);
    Figure f;
    // The four corners' quarters, clockwise from the top right one.
    arc(f, {b.r - 2 * rx, b.t, b.r, b.t + 2 * ry}, -M_PI / 2, M_PI / 2);
    arc(f, {b.r - 2 * rx, b.b - 2 * ry, b.r, b.b}, 0, M_PI / 2);
    arc(f, {b.l, b.b - 2 * ry, b.l + 2 * rx, b.b}, M_PI / 2, M_PI / 2);
    arc(f, {b.l, b.t, b.l + 2 * rx, b.t + 2 * ry}, M_PI, M_PI / 2);
    f.closed = true;
    return call(paint(*dc, {std::move(f)}, Stroke | Fill));
}

QOVA_API BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return FALSE;
    Call call(dc.get(), "Ellipse", "%d, %d, %d, %d", left, top, right, bottom);
    return call(
        paint(*dc, {ellipseFigure(boxOf(dc->st, left, top, right, bottom))}, Stroke | Fill, true));
}

QOVA_API BOOL Arc(HDC hdc, int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
    return arcCall(hdc, "Arc", ArcKind::Open, l, t, r, b, x1, y1, x2, y2);
}

QOVA_API BOOL Pie(HDC hdc, int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
    return arcCall(hdc, "Pie", ArcKind::Pie, l, t, r, b, x1, y1, x2, y2);
}

QOVA_API BOOL Chord(HDC hdc, int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
    return arcCall(hdc, "Chord", ArcKind::Chord, l, t, r, b, x1, y1, x2, y2);
}

namespace {

BOOL drawPath(HDC hdc, const char* name, int what) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return FALSE;
    Call call(dc.get(), name);
    Path& path = dc->st.path;
    if (path.state != Path::Closed) {
        SetLastError(ERROR_CAN_NOT_COMPLETE);
        return call(FALSE);
    }
    std::vector<Figure> figures = std::move(path.figures);
    // Filling closes every figure.
    if (what & Fill)
        for (Figure& f : figures)
            f.closed = true;
    path = Path{};
    if (figures.empty()) return call(TRUE);
    return call(paint(*dc, std::move(figures), what));
}

} // namespace

QOVA_API BOOL FillPath(HDC hdc) {
    return drawPath(hdc, "FillPath", Fill);
}

QOVA_API BOOL StrokePath(HDC hdc) {
    return drawPath(hdc, "StrokePath", Stroke);
}

QOVA_API BOOL StrokeAndFillPath(HDC hdc) {
    return drawPath(hdc, "StrokeAndFillPath", Stroke | Fill);
}
