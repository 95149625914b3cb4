// Bitmaps as blit sources: memory DCs, compatible bitmaps and DIB sections,
// and the blits of a printer DC (PatBlt, BitBlt, StretchBlt, StretchDIBits,
// SetDIBitsToDevice), each turned into the driver's DrvBitBlt, DrvCopyBits or
// DrvStretchBlt with the DC's clip and brush; into a memory DC they are
// carried out on its bitmap.
#include "gdi32_internal.h"

#include "standin/win32k_draw.h"
#include "standin_rect.h"
#include "standin_rop.h"

#include <algorithm>
#include <cstring>

namespace gdi {

std::shared_ptr<Bitmap> defaultBitmap() {
    // What a new memory DC holds: one monochrome pixel, never deleted.
    static auto* b = [] {
        auto* s = new std::shared_ptr<Bitmap>(std::make_shared<Bitmap>());
        Dib& d = (*s)->dib;
        d.width = d.height = 1;
        d.bitCount = 1;
        d.bits.assign(4, 0);
        (*s)->stock = true;
        add(*s);
        return s;
    }();
    return *b;
}

} // namespace gdi

using namespace gdi;

namespace {

using standin_rect::intersect;
using standin_rect::normalised;

bool usesSource(DWORD rop) {
    return standin_rop::Rop3((uint8_t)(rop >> 16)).usesSource();
}
bool usesPattern(DWORD rop) {
    return standin_rop::Rop3((uint8_t)(rop >> 16)).usesPattern();
}
ROP4 rop4Of(DWORD rop) {
    const ROP4 r = (rop >> 16) & 0xFF;
    return r | r << 8;
}
constexpr BYTE kSrcCopy = 0xCC;

bool fail(DWORD error) {
    SetLastError(error);
    return false;
}

RECTL deviceRect(const State& st, int x, int y, int w, int h) {
    POINT a = toDevice(st, {x, y}), b = toDevice(st, {x + w, y + h});
    return {a.x, a.y, b.x, b.y};
}

// A blit's source: a DIB and the rectangle of it in its rows (top row 0).
struct Source {
    std::shared_ptr<const Dib> dib;
    RECTL rect{};
    const Dc* dc = nullptr; // a memory DC's, for its colours
};

// The blit on the printer DC: `dst` in device pixels (mirrored when its
// corners are exchanged), the source, when the ROP reads one, in its own.
BOOL blit(Dc& dc, RECTL dst, const Source* src, DWORD rop) {
    if (rasterDc(dc)) {
        // The stock bitmap of new memory DCs is shared and stays as it is.
        if (dc.bitmap->stock) return TRUE;
        if (!src) return memoryBlit(dc, dst, nullptr, nullptr, RECTL{}, rop);
        // A blit within one bitmap reads the pixels as they were before it.
        std::shared_ptr<const Dib> from = src->dib;
        if (from.get() == &dc.bitmap->dib) from = std::make_shared<const Dib>(*from);
        if (!memoryBlit(dc, dst, src->dc, from.get(), src->rect, rop)) return FALSE;
        if (src->dc && src->dc->bitmap != dc.bitmap) {
            // The bitmap remembers what it was cut from.
            dc.bitmap->cutFrom = src->dc->bitmap->handle;
            dc.bitmap->cut = RECT{src->rect.left, src->rect.top, src->rect.right, src->rect.bottom};
        }
        return TRUE;
    }
    if (!drawable(dc)) return FALSE;
    if (dc.type != Dc::Printer) return TRUE;
    const BYTE rop3 = (BYTE)(rop >> 16);
    EngineCall ec(dc);
    CLIPOBJ* clip;
    if (!ec.clip(clip)) return TRUE;
    const State& st = dc.st;
    BRUSHOBJ* brush = nullptr;
    if (usesPattern(rop)) {
        const Brush& b = *st.brush;
        if (b.style == BS_NULL) return TRUE; // GDI draws nothing with a null brush
        if (!(brush = ec.brush(b.style, b.color, b.hatch, b.pattern))) return FALSE;
    }
    POINTL org{st.brushOrg.x, st.brushOrg.y};
    const RECTL bounds = clip->rclBounds;
    SURFOBJ* so = nullptr;
    XLATEOBJ* xl = nullptr;
    if (src && !ec.bitmap(src->dib, so, xl)) return FALSE;
    const LONG sw = src ? src->rect.right - src->rect.left : 0;
    const LONG sh = src ? src->rect.bottom - src->rect.top : 0;
    const RECTL o = normalised(dst);
    const bool mirrored = o.left != dst.left || o.top != dst.top;
    const bool stretched = src && (mirrored || sw != o.right - o.left || sh != o.bottom - o.top);
    if (!stretched) {
        // Cut to the clip's bounds, the source point moving along.
        RECTL cut = o;
        if (!intersect(cut, bounds)) return TRUE;
        POINTL at{0, 0};
        if (src) at = {src->rect.left + (cut.left - o.left), src->rect.top + (cut.top - o.top)};
        if (src && rop3 == kSrcCopy) {
            if (Standin_DdiHostCopyBits(dc.host, so, clip, xl, &cut, &at)) return TRUE;
            if (GetLastError() != ERROR_NOT_SUPPORTED) return FALSE;
        }
        return Standin_DdiHostBitBlt(dc.host, so, nullptr, clip, xl, &cut, src ? &at : nullptr,
                                     nullptr, brush, &org, rop4Of(rop));
    }
    // A stretch: the whole of both rectangles, the clip keeping it on the
    // surface.
    RECTL cut = o;
    if (!intersect(cut, bounds)) return TRUE;
    if (clip->iDComplexity == DC_TRIVIAL && (cut.left != o.left || cut.top != o.top ||
                                             cut.right != o.right || cut.bottom != o.bottom)) {
        // Past the surface's edge: the driver is told to clip.
        Standin_ClipDelete(ec.co);
        ec.co = clip = Standin_ClipCreateRect(&bounds);
        if (!clip) return FALSE;
    }
    RECTL srcRect = src->rect;
    if (rop3 == kSrcCopy) {
        return Standin_DdiHostStretchBlt(dc.host, so, nullptr, clip, xl, nullptr, nullptr, &dst,
                                         &srcRect, nullptr, (ULONG)st.stretchMode);
    }
    // Another ROP: the source stretched into a bitmap of the destination's
    // size first, which the driver then blits.
    auto scaled = std::make_shared<Dib>();
    const LONG dw = std::abs(dst.right - dst.left), dh = std::abs(dst.bottom - dst.top);
    const Dib& from = *src->dib;
    if ((size_t)dw * dh > (size_t(1) << 26)) return fail(ERROR_NOT_ENOUGH_MEMORY);
    scaled->width = dw;
    scaled->height = dh;
    scaled->bitCount = from.bitCount;
    scaled->compression = from.compression;
    scaled->usage = from.usage;
    scaled->table = from.table;
    scaled->bits.assign(Dib::stride(dw, from.bitCount) * (size_t)dh, 0);
    SURFOBJ* to;
    XLATEOBJ* unused;
    if (!ec.bitmap(scaled, to, unused)) return FALSE;
    for (LONG y = 0; y < dh; ++y) {
        LONG yy = dst.bottom < dst.top ? dh - 1 - y : y;
        LONG sy = src->rect.top + (LONG)((2LL * yy + 1) * sh / (2LL * dh));
        for (LONG x = 0; x < dw; ++x) {
            LONG xx = dst.right < dst.left ? dw - 1 - x : x;
            LONG sx = src->rect.left + (LONG)((2LL * xx + 1) * sw / (2LL * dw));
            ULONG v = 0;
            Standin_BitmapGetPixel(so, sx, sy, &v);
            Standin_BitmapSetPixel(to, x, y, v);
        }
    }
    RECTL whole = normalised(dst);
    POINTL at{0, 0};
    return Standin_DdiHostBitBlt(dc.host, to, nullptr, clip, xl, &whole, &at, nullptr, brush, &org,
                                 rop4Of(rop));
}

// The memory DC behind a blit's source handle, with its bitmap.
std::shared_ptr<Dc> sourceDc(HDC hdc) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return nullptr;
    if (!rasterDc(*dc)) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    return dc;
}

// The source rectangle in a memory DC's bitmap, from logical units.
bool sourceRect(const Dc& src, int x, int y, int w, int h, Source& out) {
    out.dib = std::shared_ptr<const Dib>(src.bitmap, &src.bitmap->dib);
    out.rect = normalised(deviceRect(src.st, x, y, w, h));
    // A window DC's pixels lie at its origin on its window's surface.
    out.rect = {out.rect.left + src.origin.x, out.rect.top + src.origin.y,
                out.rect.right + src.origin.x, out.rect.bottom + src.origin.y};
    out.dc = &src;
    return true;
}

BOOL stretch(Dc& dc, RECTL dst, Source& src, DWORD rop) {
    // A source reaching out of its bitmap is cut to it, and the destination
    // by as much in proportion.
    const RECTL want = src.rect;
    RECTL have = want;
    const RECTL all{0, 0, src.dib->width, src.dib->height};
    if (!intersect(have, all)) return TRUE;
    if (have.left != want.left || have.top != want.top || have.right != want.right ||
        have.bottom != want.bottom) {
        const LONG ww = want.right - want.left, wh = want.bottom - want.top;
        auto along = [](LONG d0, LONG d1, LONG s, LONG len, LONG v) {
            return d0 + (LONG)(((long long)v - s) * (d1 - d0) / len);
        };
        RECTL d = dst;
        dst.left = along(d.left, d.right, want.left, ww, have.left);
        dst.right = along(d.left, d.right, want.left, ww, have.right);
        dst.top = along(d.top, d.bottom, want.top, wh, have.top);
        dst.bottom = along(d.top, d.bottom, want.top, wh, have.bottom);
        src.rect = have;
    }
    if (dst.left == dst.right || dst.top == dst.bottom) return TRUE;
    return blit(dc, dst, &src, rop);
}

// Rows of an application's DIB: the rows [first, first + count) counted
// from the top of the whole image, copied top row first. The buffer holds
// `bufferRows` rows from scan line `bufferFirst` (counted from the bottom of
// a bottom-up DIB); rows outside it stay zero.
std::shared_ptr<Dib> dibRows(const Dib& head, LONG signedHeight, const void* bits, LONG bufferFirst,
                             LONG bufferRows, LONG first, LONG count) {
    auto d = std::make_shared<Dib>(head);
    const size_t stride = Dib::stride(head.width, head.bitCount);
    d->height = count;
    d->bits.resize(stride * (size_t)count);
    const BYTE* b = static_cast<const BYTE*>(bits);
    for (LONG y = 0; y < count; ++y) {
        const LONG image = first + y; // from the top
        const LONG inBuffer =
            signedHeight > 0 ? (head.height - 1 - image) - bufferFirst : image - bufferFirst;
        if (inBuffer < 0 || inBuffer >= bufferRows) continue;
        std::memcpy(d->bits.data() + (size_t)y * stride, b + (size_t)inBuffer * stride, stride);
    }
    return d;
}

// The same rows read in place, for a printer's blit that ends before the
// application has its buffer back: no copy of a picture of any size. They
// must all lie in the buffer.
std::shared_ptr<Dib> dibView(const Dib& head, LONG signedHeight, const void* bits, LONG bufferFirst,
                             LONG first, LONG count) {
    auto d = std::make_shared<Dib>(head);
    const size_t stride = Dib::stride(head.width, head.bitCount);
    d->height = count;
    // A bottom-up buffer holds the last of the rows first.
    d->bottomUp = signedHeight > 0;
    const LONG firstInBuffer =
        d->bottomUp ? head.height - (first + count) - bufferFirst : first - bufferFirst;
    d->view = static_cast<const BYTE*>(bits) + (size_t)firstInBuffer * stride;
    return d;
}

// PATCOPY blits of another brush than the DC's over device rectangles.
BOOL fillWith(Dc& dc, const std::vector<RECT>& rects, std::shared_ptr<Brush> brush) {
    std::shared_ptr<Brush> own = dc.st.brush;
    dc.st.brush = std::move(brush);
    BOOL ok = TRUE;
    for (const RECT& r : rects)
        if (r.left < r.right && r.top < r.bottom &&
            !blit(dc, RECTL{r.left, r.top, r.right, r.bottom}, nullptr, PATCOPY)) {
            ok = FALSE;
            break;
        }
    dc.st.brush = std::move(own);
    return ok;
}

// A region of logical units in device pixels.
Rgn deviceRgn(const State& st, const Rgn& logical) {
    Rgn out;
    for (const RECT& r : logical.rects()) {
        const POINT a = toDevice(st, {r.left, r.top}), b = toDevice(st, {r.right, r.bottom});
        out = combine(out,
                      Rgn::rect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                                std::max(a.y, b.y)),
                      RGN_OR);
    }
    return out;
}

} // namespace

QOVA_API BOOL FillRgn(HDC hdc, HRGN region, HBRUSH brush) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return FALSE;
    Call call(dc.get(), "FillRgn", "%s, %s", hex(region).c_str(), hex(brush).c_str());
    auto r = get<Region>(region, Kind::Region);
    auto b = get<Brush>(brush, Kind::Brush);
    if (!r || !b) return call(FALSE);
    return call(fillWith(*dc, deviceRgn(dc->st, r->rgn).rects(), b));
}

QOVA_API BOOL FrameRgn(HDC hdc, HRGN region, HBRUSH brush, int width, int height) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return FALSE;
    Call call(dc.get(), "FrameRgn", "%s, %s, %d, %d", hex(region).c_str(), hex(brush).c_str(),
              width, height);
    auto r = get<Region>(region, Kind::Region);
    auto b = get<Brush>(brush, Kind::Brush);
    if (!r || !b) return call(FALSE);
    if (width <= 0 || height <= 0) return call((BOOL)fail(ERROR_INVALID_PARAMETER));
    // The frame: the pixels of the region less those whose neighbours
    // `width` across and `height` down on every side are all in it.
    const Rgn all = deviceRgn(dc->st, r->rgn);
    Rgn inner = all;
    for (const POINT d : {POINT{width, 0}, POINT{-width, 0}, POINT{0, height}, POINT{0, -height}})
        inner = combine(inner, moved(all, d.x, d.y), RGN_AND);
    return call(fillWith(*dc, combine(all, inner, RGN_DIFF).rects(), b));
}

QOVA_API COLORREF SetPixel(HDC hdc, int x, int y, COLORREF colour) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return CLR_INVALID;
    Call call(dc.get(), "SetPixel", "%d, %d, 0x%x", x, y, (unsigned)colour);
    auto b = std::make_shared<Brush>();
    b->color = colour & 0xFFFFFF;
    const POINT p = toDevice(dc->st, {x, y});
    if (!fillWith(*dc, {RECT{p.x, p.y, p.x + 1, p.y + 1}}, b)) return call(CLR_INVALID);
    // The colour the pixel shows now; a printer's pixels are not read back.
    COLORREF got = b->color;
    if (rasterDc(*dc) && !dc->bitmap->stock && !memoryPixel(*dc, p.x, p.y, got))
        return call(CLR_INVALID);
    return call(got);
}

QOVA_API COLORREF GetPixel(HDC hdc, int x, int y) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return CLR_INVALID;
    Call call(dc.get(), "GetPixel", "%d, %d", x, y);
    if (!rasterDc(*dc)) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return call(CLR_INVALID);
    }
    const POINT p = toDevice(dc->st, {x, y});
    COLORREF got;
    if (!memoryPixel(*dc, p.x, p.y, got)) return call(CLR_INVALID);
    return call(got);
}

QOVA_API HDC CreateCompatibleDC(HDC hdc) {
    (void)hdc;
    auto dc = std::make_shared<Dc>();
    dc->type = Dc::Memory;
    dc->fixedCaps.technology = DT_RASDISPLAY;
    dc->fixedCaps.horzRes = dc->fixedCaps.vertRes = 1;
    dc->fixedCaps.surfaceWidth = dc->fixedCaps.surfaceHeight = 1;
    dc->fixedCaps.logPixelsX = dc->fixedCaps.logPixelsY = 96;
    dc->bitmap = defaultBitmap();
    defaultObjects(dc->st);
    return reinterpret_cast<HDC>(add(std::move(dc)));
}

QOVA_API HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return nullptr;
    if (width < 0 || height < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The screen's and windows' surfaces are 32-bit; a memory DC's bitmaps
    // take the depth of the one selected (1 bit on a fresh DC).
    UINT bits = dc->type == Dc::Screen || dc->type == Dc::Window ? 32 : 24;
    if (dc->type == Dc::Memory) bits = dc->bitmap->dib.bitCount;
    return CreateBitmap(width, height, 1, bits, nullptr);
}

QOVA_API HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits,
                                  HANDLE section, DWORD offset) {
    (void)offset;
    if (hdc && !dcOf(hdc)) return nullptr;
    if (section) {
        // Sections of file mappings are not kept by this stand-in.
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    auto b = std::make_shared<Bitmap>();
    LONG signedHeight;
    if (!readDibInfo(info, usage, b->dib, signedHeight)) return nullptr;
    Dib& d = b->dib;
    d.bottomUp = signedHeight > 0;
    b->section = true;
    d.bits.assign(Dib::stride(d.width, d.bitCount) * (size_t)d.height, 0);
    if (bits) *bits = d.bits.data();
    return reinterpret_cast<HBITMAP>(add(b));
}

QOVA_API BOOL SetBrushOrgEx(HDC hdc, int x, int y, POINT* previous) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return FALSE;
    Call call(dc.get(), "SetBrushOrgEx", "%d, %d", x, y);
    if (previous) *previous = dc->st.brushOrg;
    dc->st.brushOrg = {x, y};
    return call(TRUE);
}

QOVA_API BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return FALSE;
    Call call(dc.get(), "PatBlt", "%d, %d, %d, %d, 0x%x", x, y, width, height, rop);
    if (usesSource(rop)) return call((BOOL)fail(ERROR_INVALID_PARAMETER));
    RECTL r = normalised(deviceRect(dc->st, x, y, width, height));
    if (r.left == r.right || r.top == r.bottom) return call(TRUE);
    return call(blit(*dc, r, nullptr, rop));
}

QOVA_API BOOL StretchBlt(HDC hdc, int x, int y, int width, int height, HDC source, int sx, int sy,
                         int sw, int sh, DWORD rop) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return FALSE;
    Call call(dc.get(), "StretchBlt", "%d, %d, %d, %d, %s, %d, %d, %d, %d, 0x%x", x, y, width,
              height, hex(source).c_str(), sx, sy, sw, sh, rop);
    RECTL dst = deviceRect(dc->st, x, y, width, height);
    if (!usesSource(rop)) return call(blit(*dc, normalised(dst), nullptr, rop));
    std::shared_ptr<Dc> src = sourceDc(source);
    if (!src) return call(FALSE);
    Source s;
    RECTL want = deviceRect(src->st, sx, sy, sw, sh);
    // A source running the other way mirrors the destination.
    if (want.left > want.right) std::swap(dst.left, dst.right);
    if (want.top > want.bottom) std::swap(dst.top, dst.bottom);
    sourceRect(*src, sx, sy, sw, sh, s);
    if (s.rect.left == s.rect.right || s.rect.top == s.rect.bottom) return call(TRUE);
    return call(stretch(*dc, dst, s, rop));
}

QOVA_API BOOL MaskBlt(HDC hdc, int x, int y, int width, int height, HDC source, int sx, int sy,
                      HBITMAP mask, int mx, int my, DWORD rop4) {
    // The foreground ROP3 where the mask holds 1, the background one where
    // it holds 0; without a mask the foreground alone, as BitBlt.
    const DWORD fore = rop4 & 0x00FF0000u, back = (rop4 >> 8) & 0x00FF0000u;
    if (!mask) return BitBlt(hdc, x, y, width, height, source, sx, sy, rop4 & 0x00FFFFFFu);
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return FALSE;
    Call call(dc.get(), "MaskBlt", "%d, %d, %d, %d, %s, %d, %d, %s, %d, %d, 0x%x", x, y, width,
              height, hex(source).c_str(), sx, sy, hex(mask).c_str(), mx, my, rop4);
    auto m = get<Bitmap>(mask, Kind::Bitmap);
    if (!m) return call(FALSE);
    if (m->dib.bitCount != 1 || width < 0 || height < 0)
        return call((BOOL)fail(ERROR_INVALID_PARAMETER));
    if (!rasterDc(*dc)) return call((BOOL)fail(ERROR_NOT_SUPPORTED));
    if (dc->bitmap->stock || !width || !height) return call(TRUE);
    const RECTL full = normalised(deviceRect(dc->st, x, y, width, height));
    RECTL dst = full;
    const bool withSource = usesSource(fore) || usesSource(back);
    std::shared_ptr<Dc> src;
    RECTL srcRect{};
    std::shared_ptr<const Dib> from;
    if (withSource) {
        if (!(src = sourceDc(source))) return call(FALSE);
        Source s;
        sourceRect(*src, sx, sy, width, height, s);
        // What lies outside the source's bitmap is not drawn.
        RECTL have = s.rect;
        if (!intersect(have, RECTL{0, 0, s.dib->width, s.dib->height})) return call(TRUE);
        dst = RECTL{dst.left + have.left - s.rect.left, dst.top + have.top - s.rect.top,
                    dst.right - (s.rect.right - have.right),
                    dst.bottom - (s.rect.bottom - have.bottom)};
        srcRect = have;
        from = s.dib;
        // Both passes read the source as it was before the first.
        if (from.get() == &dc->bitmap->dib) from = std::make_shared<const Dib>(*from);
    }
    // The mask's 1 pixels over the destination; outside the mask it is 0.
    const Dib& md = m->dib;
    const size_t stride = Dib::stride(md.width, 1);
    const LONG mx0 = mx + (dst.left - full.left), my0 = my + (dst.top - full.top);
    Rgn ones;
    for (LONG j = 0; j < dst.bottom - dst.top; ++j) {
        const LONG v = my0 + j;
        if (v < 0 || v >= md.height) continue;
        const BYTE* row = md.bits.data() + stride * (md.bottomUp ? md.height - 1 - v : v);
        LONG runStart = -1;
        for (LONG i = 0; i <= dst.right - dst.left; ++i) {
            const LONG u = mx0 + i;
            const bool one = i < dst.right - dst.left && u >= 0 && u < md.width &&
                             (row[u / 8] >> (7 - u % 8) & 1);
            if (one && runStart < 0) runStart = i;
            if (!one && runStart >= 0) {
                ones = combine(
                    ones,
                    Rgn::rect(dst.left + runStart, dst.top + j, dst.left + i, dst.top + j + 1),
                    RGN_OR);
                runStart = -1;
            }
        }
    }
    Rgn area;
    surfaceClip(*dc, area);
    area = combine(area, Rgn::rect(dst.left, dst.top, dst.right, dst.bottom), RGN_AND);
    const Dc* srcDc = src.get();
    return call(
        memoryBlitIn(*dc, combine(area, ones, RGN_AND), dst, srcDc, from.get(), srcRect, fore) &&
        memoryBlitIn(*dc, combine(area, ones, RGN_DIFF), dst, srcDc, from.get(), srcRect, back));
}

namespace {

// The colour table of the bitmap selected into a memory DC, when it is one
// of RGBQUADs; null with the error set otherwise.
Dib* colourTable(HDC hdc) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return nullptr;
    Dib* d = dc->type == Dc::Memory && !dc->bitmap->stock ? &dc->bitmap->dib : nullptr;
    if (!d || d->bitCount > 8 || d->usage == DIB_PAL_COLORS || d->table.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return d;
}

} // namespace

QOVA_API UINT GetDIBColorTable(HDC hdc, UINT start, UINT count, RGBQUAD* colours) {
    Dib* d = colourTable(hdc);
    if (!d || !colours) return 0;
    const size_t entries = d->table.size() / 4;
    if (start >= entries) return 0;
    const UINT n = (UINT)std::min<size_t>(count, entries - start);
    std::memcpy(colours, d->table.data() + 4 * (size_t)start, 4 * (size_t)n);
    return n;
}

QOVA_API UINT SetDIBColorTable(HDC hdc, UINT start, UINT count, const RGBQUAD* colours) {
    Dib* d = colourTable(hdc);
    if (!d || !colours) return 0;
    const size_t entries = d->table.size() / 4;
    if (start >= entries) return 0;
    const UINT n = (UINT)std::min<size_t>(count, entries - start);
    std::memcpy(d->table.data() + 4 * (size_t)start, colours, 4 * (size_t)n);
    return n;
}

QOVA_API BOOL BitBlt(HDC hdc, int x, int y, int width, int height, HDC source, int sx, int sy,
                     DWORD rop) {
    return StretchBlt(hdc, x, y, width, height, source, sx, sy, width, height, rop);
}

QOVA_API int StretchDIBits(HDC hdc, int x, int y, int width, int height, int sx, int sy, int sw,
                           int sh, const void* bits, const BITMAPINFO* info, UINT usage,
                           DWORD rop) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return 0;
    Call call(dc.get(), "StretchDIBits", "%d, %d, %d, %d, %d, %d, %d, %d, 0x%x", x, y, width,
              height, sx, sy, sw, sh, rop);
    Dib head;
    LONG signedHeight;
    if (!readDibInfo(info, usage, head, signedHeight)) return call(0);
    if (!bits) return call((int)fail(ERROR_INVALID_PARAMETER));
    RECTL dst = deviceRect(dc->st, x, y, width, height);
    if (sw < 0) {
        sx += sw;
        sw = -sw;
        std::swap(dst.left, dst.right);
    }
    if (sh < 0) {
        sy += sh;
        sh = -sh;
        std::swap(dst.top, dst.bottom);
    }
    // The source's y counts from the bottom row of a bottom-up DIB.
    RECTL want{sx, signedHeight > 0 ? head.height - (sy + sh) : sy, sx + sw,
               signedHeight > 0 ? head.height - sy : sy + sh};
    RECTL have = want;
    if (!intersect(have, RECTL{0, 0, head.width, head.height})) return call(0);
    // Only the rows the blit reads are taken from the application's buffer.
    Source s;
    s.dib =
        dc->type == Dc::Printer
            ? dibView(head, signedHeight, bits, 0, have.top, have.bottom - have.top)
            : dibRows(head, signedHeight, bits, 0, head.height, have.top, have.bottom - have.top);
    s.rect = {want.left, want.top - have.top, want.right, want.bottom - have.top};
    if (!stretch(*dc, dst, s, rop)) return call(0);
    return call((int)(have.bottom - have.top));
}

QOVA_API int SetDIBitsToDevice(HDC hdc, int x, int y, DWORD width, DWORD height, int sx, int sy,
                               UINT startScan, UINT lines, const void* bits, const BITMAPINFO* info,
                               UINT usage) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return 0;
    Call call(dc.get(), "SetDIBitsToDevice", "%d, %d, %u, %u, %d, %d, %u, %u", x, y, width, height,
              sx, sy, startScan, lines);
    Dib head;
    LONG signedHeight;
    if (!readDibInfo(info, usage, head, signedHeight)) return call(0);
    if (!bits || width > INT32_MAX || height > INT32_MAX)
        return call((int)fail(ERROR_INVALID_PARAMETER));
    // The buffer holds `lines` rows from `startScan`, no more than the image has.
    if (startScan >= (UINT)head.height || lines == 0) return call(0);
    const LONG bufferRows = (LONG)std::min<UINT>(lines, (UINT)head.height - startScan);
    // Image rows counted from the top.
    const LONG top = signedHeight > 0 ? head.height - (sy + (LONG)height) : sy;
    RECTL want{sx, top, sx + (LONG)width, top + (LONG)height};
    const LONG bufferTop =
        signedHeight > 0 ? head.height - (LONG)startScan - bufferRows : (LONG)startScan;
    RECTL have = want;
    if (!intersect(have, RECTL{0, bufferTop, head.width, bufferTop + bufferRows}))
        return call(bufferRows);
    Source s;
    s.dib = dc->type == Dc::Printer ? dibView(head, signedHeight, bits, (LONG)startScan, have.top,
                                              have.bottom - have.top)
                                    : dibRows(head, signedHeight, bits, (LONG)startScan, bufferRows,
                                              have.top, have.bottom - have.top);
    s.rect = {have.left, 0, have.right, have.bottom - have.top};
    POINT at = toDevice(dc->st, {x, y});
    RECTL dst{at.x + (have.left - want.left), at.y + (have.top - want.top), 0, 0};
    dst.right = dst.left + (have.right - have.left);
    dst.bottom = dst.top + (have.bottom - have.top);
    if (!blit(*dc, dst, &s, SRCCOPY)) return call(0);
    return call(bufferRows);
}
