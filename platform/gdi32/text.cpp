// Text output: glyphs placed from the font's advances at the device size (or
// the caller's spacing), aligned on the reference point along the baseline
// of the escapement, and handed to the printer's driver as a string and a
// font with the clip, the brushes and the rectangles GDI passes.
#include "fonts_internal.h"
#include "text_internal.h"

#include "standin/win32k_draw.h"

#include <algorithm>
#include <cmath>

namespace gdi {

namespace {

// Halves away from zero, as the engine rounds positions: what std::lround
// gives, without its library call for the values a page holds.
LONG pixel(double v) {
    if (!(std::fabs(v) < 1e15)) return (LONG)std::lround(v);
    const long long whole = (long long)v;  // towards zero, exact here
    const double part = v - (double)whole; // exact as well
    return (LONG)(whole + (part >= 0.5) - (part <= -0.5));
}

RECTL deviceRect(const State& st, const RECT& r) {
    POINT a = toDevice(st, {r.left, r.top}), b = toDevice(st, {r.right, r.bottom});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

} // namespace

bool layoutRun(const Dc& dc, const RealFont& rf, LPCWSTR text, UINT count, bool glyphIndex,
               const INT* dx, bool pdy, Run& out) {
    const State& st = dc.st;
    out = Run{};
    out.glyphs.resize(count);
    out.offsets.resize(count);
    WCHAR breakChar = rf.map.face->metrics().wcBreakChar;
    // Justification spreads its extra over the break characters, the first
    // ones taking what does not divide.
    int breaks = st.breakCount > 0 ? st.breakCount : 0;
    int breakSeen = 0;
    double sxSigned = (double)st.viewportExt.cx / st.windowExt.cx;
    double sySigned = (double)st.viewportExt.cy / st.windowExt.cy;
    double ox = 0, oy = 0;
    for (UINT i = 0; i < count; ++i) {
        out.glyphs[i] = glyphIndex ? (HGLYPH)text[i] : glyphOf(rf, text[i]);
        out.offsets[i] = {ox, oy};
        double ax, ay;
        if (dx && pdy) {
            ax = dx[2 * i] * sxSigned;
            ay = dx[2 * i + 1] * sySigned;
        } else {
            double along;
            if (dx) {
                along = dx[i] * rf.scaleX;
            } else {
                LONG a = 0;
                if (!advance(rf, out.glyphs[i], a)) {
                    SetLastError(ERROR_INVALID_PARAMETER);
                    return false;
                }
                along = a;
                if (st.charExtra) along += st.charExtra * rf.scaleX;
                if (breakSeen < breaks && !glyphIndex && text[i] == breakChar) {
                    int extra =
                        st.breakExtra / breaks + (breakSeen < st.breakExtra % breaks ? 1 : 0);
                    ++breakSeen;
                    along += extra * rf.scaleX;
                }
            }
            out.plain = out.plain && !dx && !st.charExtra && !(breaks && breakSeen);
            ax = along * rf.ux;
            ay = along * rf.uy;
        }
        ox += ax;
        oy += ay;
    }
    if (dx) out.plain = false;
    out.endX = ox;
    out.endY = oy;
    out.width = ox * rf.ux + oy * rf.uy;
    return true;
}

} // namespace gdi

using namespace gdi;

namespace {

struct Placed {
    std::vector<POINTL> pos;
    POINT refDevice{};
    double originX = 0, originY = 0;
};

// Where the glyphs go: the reference point moved by the alignment along the
// baseline and across it.
Placed place(const State& st, const RealFont& rf, const Run& run, POINT ref) {
    Placed p;
    p.refDevice = toDevice(st, ref);
    UINT align = st.textAlign;
    double along = 0, across = 0;
    if ((align & TA_CENTER) == TA_CENTER)
        along = -run.width / 2;
    else if (align & TA_RIGHT)
        along = -run.width;
    if ((align & TA_BASELINE) == TA_BASELINE)
        across = 0;
    else if (align & TA_BOTTOM)
        across = -rf.descent;
    else
        across = rf.ascent;
    p.originX = p.refDevice.x + along * rf.ux + across * rf.vx;
    p.originY = p.refDevice.y + along * rf.uy + across * rf.vy;
    p.pos.resize(run.glyphs.size());
    for (size_t i = 0; i < run.glyphs.size(); ++i)
        p.pos[i] = {pixel(p.originX + run.offsets[i].x), pixel(p.originY + run.offsets[i].y)};
    return p;
}

// Underline and strike-out of upright text, ended by an empty rectangle.
std::vector<RECTL> extraRects(const RealFont& rf, const Placed& p, const Run& run) {
    std::vector<RECTL> out;
    if (!(rf.lf.lfUnderline || rf.lf.lfStrikeOut) || rf.ux != 1 || rf.uy != 0) return out;
    const IFIMETRICS& ifi = rf.map.face->metrics();
    double ky = rf.emY / ifi.fwdUnitsPerEm;
    LONG left = pixel(p.originX), right = pixel(p.originX + run.width);
    double base = p.originY;
    auto bar = [&](FWORD position, FWORD size) {
        LONG h = std::max<LONG>(1, pixel(size * ky));
        LONG top = pixel(base - position * ky);
        out.push_back({left, top, right, top + h});
    };
    if (rf.lf.lfUnderline) bar(ifi.fwdUnderscorePosition, ifi.fwdUnderscoreSize);
    if (rf.lf.lfStrikeOut) bar(ifi.fwdStrikeoutPosition, ifi.fwdStrikeoutSize);
    out.push_back({0, 0, 0, 0});
    return out;
}

// The engine's string of a placed run, as the driver gets it; null with
// the error set.
STROBJ* runString(const RealFont& rf, const Run& run, const Placed& p, LPCWSTR text,
                  bool glyphIndex) {
    const bool upright = rf.ux == 1 && rf.uy == 0;
    STANDIN_STRING_DESC d{};
    d.font = rf.fo;
    // Characters go through the font's map, as the engine maps them.
    if (glyphIndex)
        d.glyphs = run.glyphs.data();
    else
        d.text = text;
    d.count = (ULONG)run.glyphs.size();
    // Placement from the font's advances is the engine's own.
    if (run.plain && upright)
        d.origin = p.pos[0];
    else
        d.positions = p.pos.data();
    d.withBits = FALSE;
    d.positionsAtOnce = TRUE;
    return Standin_CreateString(&d);
}

// A placed run drawn into a bitmap: the opaque rectangle or the text's
// background box in the background colour, then each glyph's bits from the
// engine's font as a mask of the text colour, then the underline and
// strike-out, every piece in the DC's mix, cut to the clip (and to the
// rectangle with ETO_CLIPPED).
BOOL drawRunRaster(Dc& dc, const RealFont& rf, const Run& run, const Placed& p, STROBJ* str,
                   UINT options, const RECT* rect) {
    if (dc.bitmap->stock) return TRUE; // the stock bitmap stays as it is
    const State& st = dc.st;
    Rgn within;
    surfaceClip(dc, within);
    if (rect && (options & ETO_CLIPPED)) {
        RECTL r = deviceRect(st, *rect);
        within = combine(within, Rgn::rect(r.left, r.top, r.right, r.bottom), RGN_AND);
    }
    if (within.empty()) return TRUE;
    const DWORD rop = rop3OfMix(st.rop2);
    Brush back, fore;
    back.color = st.bkColor;
    fore.color = st.textColor;
    auto fill = [&](const Rgn& area, const Brush& b) {
        const Rgn cut = combine(area, within, RGN_AND);
        return cut.empty() || memoryFill(dc, cut, rop, b);
    };
    if (rect && (options & ETO_OPAQUE)) {
        RECTL r = deviceRect(st, *rect);
        if (!fill(Rgn::rect(r.left, r.top, r.right, r.bottom), back)) return FALSE;
    } else if (str && st.bkMode == OPAQUE) {
        const RECTL& r = str->rclBkGround;
        if (!fill(Rgn::rect(r.left, r.top, r.right, r.bottom), back)) return FALSE;
    }
    if (!str) return TRUE;
    // The ink of every glyph as spans of the rows the clip can reach.
    const RECT box = within.box();
    std::vector<std::vector<LONG>> rows((size_t)(box.bottom - box.top));
    STROBJ_vEnumStart(str);
    ULONG count = 0;
    GLYPHPOS* gp = nullptr;
    bool more;
    do {
        more = STROBJ_bEnum(str, &count, &gp);
        for (ULONG i = 0; i < count; ++i) {
            HGLYPH hg = gp[i].hg;
            GLYPHDATA* gd = nullptr;
            if (FONTOBJ_cGetGlyphs(rf.fo, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&gd)) !=
                    1 ||
                !gd || !gd->gdf.pgb) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return FALSE;
            }
            const GLYPHBITS& gb = *gd->gdf.pgb;
            const LONG x0 = gp[i].ptl.x + gb.ptlOrigin.x, y0 = gp[i].ptl.y + gb.ptlOrigin.y;
            const LONG w = gb.sizlBitmap.cx, stride = (w + 7) / 8;
            for (LONG y = 0; y < gb.sizlBitmap.cy; ++y) {
                const LONG at = y0 + y;
                if (at < box.top || at >= box.bottom) continue;
                const BYTE* bits = gb.aj + (size_t)y * stride;
                std::vector<LONG>& row = rows[(size_t)(at - box.top)];
                LONG start = -1;
                for (LONG x = 0; x <= w; ++x) {
                    const bool on = x < w && (bits[x / 8] >> (7 - x % 8) & 1);
                    if (on && start < 0) start = x;
                    if (!on && start >= 0) {
                        row.insert(row.end(), {x0 + start, x0 + x});
                        start = -1;
                    }
                }
            }
        }
    } while (more);
    if (!fill(spanRows(box.top, std::move(rows)), fore)) return FALSE;
    for (const RECTL& r : extraRects(rf, p, run))
        if (r.left < r.right && !fill(Rgn::rect(r.left, r.top, r.right, r.bottom), fore))
            return FALSE;
    return TRUE;
}

// The text call for a placed run: the driver's on a printer DC, the glyphs'
// bits into the bitmap of a memory DC.
BOOL drawRun(Dc& dc, const RealFont& rf, const Run& run, const Placed& p, LPCWSTR text,
             bool glyphIndex, UINT options, const RECT* rect) {
    // Drawn as the other drawing calls draw: on a printer's page or into a
    // bitmap; a recording DC draws nothing.
    if (!drawable(dc)) return FALSE;
    if (run.glyphs.empty() && !(rect && (options & ETO_OPAQUE))) return TRUE;
    if (dc.type != Dc::Printer && !rasterDc(dc)) return TRUE;
    const State& st = dc.st;
    STROBJ* str = nullptr;
    if (!run.glyphs.empty() && !(str = runString(rf, run, p, text, glyphIndex))) return FALSE;
    if (rasterDc(dc)) {
        BOOL ok = drawRunRaster(dc, rf, run, p, str, options, rect);
        if (str) Standin_DeleteString(str);
        return ok;
    }
    Rgn cut;
    bool clipped = rect && (options & ETO_CLIPPED);
    if (clipped) {
        RECTL r = deviceRect(st, *rect);
        cut = Rgn::rect(r.left, r.top, r.right, r.bottom);
    }
    CLIPOBJ* clip = nullptr;
    BOOL ok = clipObject(dc, clipped ? &cut : nullptr, &clip);
    if (ok && clip) {
        RECTL opaque{};
        bool haveOpaque = false;
        if (rect && (options & ETO_OPAQUE)) {
            opaque = deviceRect(st, *rect);
            haveOpaque = true;
        } else if (str && st.bkMode == OPAQUE) {
            opaque = str->rclBkGround;
            haveOpaque = true;
        }
        std::vector<RECTL> extra = str ? extraRects(rf, p, run) : std::vector<RECTL>{};
        BRUSHOBJ* fore = Standin_DdiHostCreateSolidBrush(dc.host, st.textColor);
        BRUSHOBJ* back =
            haveOpaque ? Standin_DdiHostCreateSolidBrush(dc.host, st.bkColor) : nullptr;
        POINTL origin{0, 0};
        // The background mix leaves what is behind the glyphs alone unless the
        // background is opaque.
        MIX mix = (MIX)(st.rop2 | (st.bkMode == OPAQUE ? st.rop2 : R2_NOP) << 8);
        if (!fore || (haveOpaque && !back)) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            ok = FALSE;
        } else if (str) {
            ok = Standin_DdiHostTextOut(dc.host, str, rf.fo, clip,
                                        extra.empty() ? nullptr : extra.data(),
                                        haveOpaque ? &opaque : nullptr, fore, back, &origin, mix);
        } else {
            // Only the opaque rectangle: a blit of the background brush.
            ok = Standin_DdiHostBitBlt(dc.host, nullptr, nullptr, clip, nullptr, &opaque, nullptr,
                                       nullptr, back, &origin, 0xF0F0);
        }
        if (fore) Standin_BrushDelete(fore);
        if (back) Standin_BrushDelete(back);
    }
    if (clip) Standin_ClipDelete(clip);
    if (str) Standin_DeleteString(str);
    return ok;
}

} // namespace

BOOL gdi::textOut(Dc& dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count,
                  const INT* dx) {
    if (count && !text) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::shared_ptr<RealFont> rf = realise(dc);
    if (!rf) return FALSE;
    bool glyphIndex = (options & ETO_GLYPH_INDEX) != 0;
    Run run;
    if (!layoutRun(dc, *rf, text, count, glyphIndex, dx, (options & ETO_PDY) != 0, run))
        return FALSE;
    State& st = dc.st;
    bool updateCp = (st.textAlign & TA_UPDATECP) != 0;
    POINT ref = updateCp ? st.current : POINT{x, y};
    Placed p = place(st, *rf, run, ref);
    if (st.path.state == Path::Open) {
        if (!addTextToPath(dc, *rf, run, p.pos)) return FALSE;
    } else if (!drawRun(dc, *rf, run, p, text, glyphIndex, options, rect)) {
        return FALSE;
    }
    if (updateCp) {
        UINT align = st.textAlign;
        double sign = (align & TA_CENTER) == TA_CENTER ? 0 : (align & TA_RIGHT) ? -1 : 1;
        POINT end{pixel(p.refDevice.x + sign * run.endX), pixel(p.refDevice.y + sign * run.endY)};
        st.current = toLogical(st, end);
    }
    return TRUE;
}

QOVA_API BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR text,
                          UINT count, const INT* dx) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return FALSE;
    Call call(dc.get(), "ExtTextOutW", "%d %d 0x%X %u", x, y, options, count);
    return call(guarded([&] { return textOut(*dc, x, y, options, rect, text, count, dx); }));
}

QOVA_API BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return FALSE;
    Call call(dc.get(), "TextOutW", "%d %d %d", x, y, count);
    if (count < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return call(FALSE);
    }
    return call(
        guarded([&] { return textOut(*dc, x, y, 0, nullptr, text, (UINT)count, nullptr); }));
}

QOVA_API BOOL PolyTextOutW(HDC hdc, const POLYTEXTW* texts, int count) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return FALSE;
    Call call(dc.get(), "PolyTextOutW", "%d", count);
    if (!texts || count < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return call(FALSE);
    }
    for (int i = 0; i < count; ++i) {
        const POLYTEXTW& t = texts[i];
        if (!guarded(
                [&] { return textOut(*dc, t.x, t.y, t.uiFlags, &t.rcl, t.lpstr, t.n, t.pdx); }))
            return call(FALSE);
    }
    return call(TRUE);
}

QOVA_API BOOL SetTextJustification(HDC hdc, int breakExtra, int breakCount) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return FALSE;
    Call call(dc.get(), "SetTextJustification", "%d %d", breakExtra, breakCount);
    if (breakCount < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return call(FALSE);
    }
    dc->st.breakExtra = breakCount ? breakExtra : 0;
    dc->st.breakCount = breakCount;
    return call(TRUE);
}
