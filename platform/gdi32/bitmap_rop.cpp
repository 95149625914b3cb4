// Blits into a memory DC's bitmap: every ROP3 of the source, the DC's brush
// and the bitmap's own pixels, in the bitmap's format, through the
// stand-in's raster operations.
#include "gdi32_internal.h"

#include "standin_hatch.h"
#include "standin_rect.h"
#include "standin_rop.h"

#include <algorithm>
#include <cstring>

namespace gdi {
namespace {

// Callers count rows from the top; a bottom-up Dib keeps row y at height - 1 - y, so with height 4
// row 0 is stored fourth.
BYTE* rowOf(Dib& d, LONG y) {
    const LONG stored = d.bottomUp ? d.height - 1 - y : y;
    return d.bits.data() + (size_t)stored * Dib::stride(d.width, d.bitCount);
}
const BYTE* rowOf(const Dib& d, LONG y) {
    // The const form shares the arithmetic of the other; callers only read through the pointer it
    // returns.
    return rowOf(const_cast<Dib&>(d), y);
}

// A pixel's value as its row holds it.
ULONG pixelAt(const Dib& d, LONG x, LONG y) {
    const BYTE* r = rowOf(d, y);
    switch (d.bitCount) {
    case 1:
        // The leftmost pixel is the most significant bit: x = 10 reads byte 1 shifted right by 5.
        return r[x / 8] >> (7 - x % 8) & 1;
    case 4:
        // An even x is the high nibble and an odd x the low one.
        return r[x / 2] >> (x % 2 ? 0 : 4) & 0xF;
    case 8:
        return r[x];
    case 16:
        return r[2 * x] | r[2 * x + 1] << 8;
    case 24:
        return r[3 * x] | r[3 * x + 1] << 8 | (ULONG)r[3 * x + 2] << 16;
    // Every other bit count is read as four bytes, as 32-bit pixels are.
    default: {
        ULONG v;
        std::memcpy(&v, r + 4 * x, 4);
        return v;
    }
    }
}

void setPixel(Dib& d, LONG x, LONG y, ULONG v) {
    BYTE* r = rowOf(d, y);
    switch (d.bitCount) {
    case 1: {
        const BYTE bit = (BYTE)(0x80 >> (x % 8));
        // Only the pixel's own bit is set or cleared; its neighbours in the byte keep their
        // values.
        r[x / 8] = (BYTE)(v & 1 ? r[x / 8] | bit : r[x / 8] & ~bit);
        return;
    }
    case 4: {
        const int shift = x % 2 ? 0 : 4;
        r[x / 2] = (BYTE)((r[x / 2] & ~(0xF << shift)) | (v & 0xF) << shift);
        return;
    }
    case 8:
        r[x] = (BYTE)v;
        return;
    case 16:
        r[2 * x] = (BYTE)v, r[2 * x + 1] = (BYTE)(v >> 8);
        return;
    case 24:
        r[3 * x] = (BYTE)v, r[3 * x + 1] = (BYTE)(v >> 8), r[3 * x + 2] = (BYTE)(v >> 16);
        return;
    default:
        // Any other bit count is written as four bytes, matching pixelAt.
        std::memcpy(r + 4 * x, &v, 4);
    }
}

// The BI_BITFIELDS masks open the table as red, green and blue for i = 0, 1 and 2; with no masks,
// or a table too short, the default applies.
DWORD maskOf(const Dib& d, int i, DWORD otherwise) {
    DWORD m = otherwise;
    if (d.compression == BI_BITFIELDS && d.table.size() >= (size_t)(i + 1) * 4)
        std::memcpy(&m, d.table.data() + i * 4, 4);
    return m;
}

BYTE channel(ULONG v, DWORD mask) {
    if (!mask) return 0;
    // low is where the field starts and width how many bits it has.
    const int low = __builtin_ctz(mask), width = __builtin_popcount(mask);
    const ULONG c = (v & mask) >> low;
    // Wide fields keep their top 8 bits, and narrow ones are stretched to 0..255: for mask 0x7C00
    // a field of 31 gives 255 and 16 gives 131.
    return (BYTE)(width >= 8 ? c >> (width - 8) : c * 255 / ((1u << width) - 1));
}

ULONG place(BYTE c, DWORD mask) {
    if (!mask) return 0;
    const int low = __builtin_ctz(mask), width = __builtin_popcount(mask);
    // The inverse of channel: narrow fields take the top bits of c, so 255 into 0x1F becomes 31.
    const ULONG v = width >= 8 ? (ULONG)c << (width - 8) : c >> (8 - width);
    // The final AND keeps the value inside its field.
    return (v << low) & mask;
}

// The colours of a bitmap: its table, the DC's palette, or for a
// monochrome bitmap without one the DC's text and background colours.
struct Colours {
    // Colours holds references, so the Dib and State must outlive it.
    const Dib& d;
    const State& st;

    COLORREF entry(size_t i) const {
        // A monochrome bitmap without a table shows 0 in the text colour and 1 in the background
        // colour.
        if (d.table.empty() && d.bitCount == 1) return i ? st.bkColor : st.textColor;
        // Without a table, or with DIB_PAL_COLORS, i goes to the DC's palette, through the table's
        // WORD index if one is there; an index beyond the palette is black.
        if (d.table.empty() || d.usage == DIB_PAL_COLORS) {
            WORD index = (WORD)i;
            if (!d.table.empty() && (i + 1) * 2 <= d.table.size())
                std::memcpy(&index, d.table.data() + i * 2, 2);
            const auto& pal = st.palette->entries;
            if (index >= pal.size()) return 0;
            return RGB(pal[index].peRed, pal[index].peGreen, pal[index].peBlue);
        }
        // RGB tables are blue, green, red and a spare byte per entry; a missing entry is black.
        if ((i + 1) * 4 > d.table.size()) return 0;
        const BYTE* q = d.table.data() + i * 4;
        return RGB(q[2], q[1], q[0]);
    }
    // 2, 16 or 256 entries for 1-, 4- and 8-bit bitmaps; value() asks for it only at those depths.
    size_t entries() const { return size_t(1) << d.bitCount; }

    COLORREF colour(ULONG v) const {
        switch (d.bitCount) {
        case 16: {
            // Without masks a 16-bit pixel is taken as five bits each of red, green and blue.
            const DWORD r = maskOf(d, 0, 0x7C00), g = maskOf(d, 1, 0x03E0), b = maskOf(d, 2, 0x1F);
            return RGB(channel(v, r), channel(v, g), channel(v, b));
        }
        case 24:
        case 32: {
            const DWORD r = maskOf(d, 0, 0xFF0000), g = maskOf(d, 1, 0xFF00),
                        b = maskOf(d, 2, 0xFF);
            return RGB(channel(v, r), channel(v, g), channel(v, b));
        }
        default:
            return entry(v);
        }
    }

    // The value that shows a colour: exact for direct colours, the nearest
    // entry for a table; a monochrome bitmap without one is 1 for the
    // background colour and 0 for anything else.
    ULONG value(COLORREF c) const {
        switch (d.bitCount) {
        case 16:
            return place(GetRValue(c), maskOf(d, 0, 0x7C00)) |
                   place(GetGValue(c), maskOf(d, 1, 0x03E0)) |
                   place(GetBValue(c), maskOf(d, 2, 0x1F));
        case 24:
        case 32:
            return place(GetRValue(c), maskOf(d, 0, 0xFF0000)) |
                   place(GetGValue(c), maskOf(d, 1, 0xFF00)) |
                   place(GetBValue(c), maskOf(d, 2, 0xFF));
        default:
            break;
        }
        // Only the low 24 bits are compared, so palette flags in the top byte do not matter; the
        // result is 1 or 0.
        if (d.table.empty() && d.bitCount == 1) return (c & 0xFFFFFF) == (st.bkColor & 0xFFFFFF);
        // Nearest entry by squared RGB distance, and the first of equal ones wins: for (250,0,0)
        // against (255,0,0) and (200,0,0) the distances are 25 and 2500.
        ULONG best = 0;
        long bestDistance = -1;
        for (size_t i = 0; i < entries(); ++i) {
            const COLORREF e = entry(i);
            const long dr = (long)GetRValue(e) - GetRValue(c),
                       dg = (long)GetGValue(e) - GetGValue(c),
                       db = (long)GetBValue(e) - GetBValue(c);
            const long distance = dr * dr + dg * dg + db * db;
            if (bestDistance < 0 || distance < bestDistance) {
                best = (ULONG)i;
                bestDistance = distance;
            }
        }
        return best;
    }
};

// When formats and tables agree, pixel values can be copied as they are, without going through
// colours.
bool sameColours(const Dib& a, const Dib& b) {
    return a.bitCount == b.bitCount && a.compression == b.compression && a.usage == b.usage &&
           a.table == b.table;
}

} // namespace

namespace {

bool blitArea(Dc& dc, const RECTL& dst, const Rgn* given, const Dc* srcDc, const Dib* src,
              const RECTL& srcRect, DWORD rop, const Brush* with) {
    // Bits 16 to 23 of the raster operation are the ROP3 code: SRCCOPY, 0x00CC0020, gives 0xCC.
    const standin_rop::Rop3 rop3((uint8_t)(rop >> 16));
    Dib& d = dc.bitmap->dib;
    const State& st = dc.st;
    const Colours dstColours{d, st};
    // The pattern in the bitmap's values: a colour, or a bitmap.
    const Brush& brush = with ? *with : *st.brush;
    ULONG solid = 0, hatchBack = 0;
    std::shared_ptr<const Dib> pattern;
    // A hatch's lines are in the brush's colour, the space between them in
    // the background colour when the mode is OPAQUE and left as it is when
    // it is TRANSPARENT.
    bool hatched = false, hatchKeeps = false;
    if (rop3.usesPattern()) {
        if (brush.style == BS_SOLID) {
            // The brush colour is turned into a pixel value once, not once per pixel.
            solid = dstColours.value(brush.color);
        } else if (brush.style == BS_HATCHED) {
            hatched = true;
            hatchKeeps = st.bkMode == TRANSPARENT;
            solid = dstColours.value(brush.color);
            hatchBack = dstColours.value(st.bkColor);
        } else if ((brush.style == BS_PATTERN || brush.style == BS_DIBPATTERNPT) && brush.pattern) {
            pattern = brush.pattern;
        } else if (brush.style == BS_NULL) {
            // A null brush under a ROP that uses the pattern draws nothing and still succeeds.
            return true;
        } else {
            SetLastError(ERROR_NOT_SUPPORTED);
            return false;
        }
    }
    // Mirroring is read from the rectangle before normalising, which would lose it.
    const bool mirrorX = dst.right < dst.left, mirrorY = dst.bottom < dst.top;
    const RECTL o = standin_rect::normalised(dst);
    const LONG dw = o.right - o.left, dh = o.bottom - o.top;
    // An empty target succeeds without drawing.
    if (dw <= 0 || dh <= 0) return true;
    const LONG sw = srcRect.right - srcRect.left, sh = srcRect.bottom - srcRect.top;
    Rgn area;
    if (given) {
        area = *given;
    } else {
        // Without a given region, the surface clip is narrowed to the target rectangle; a given
        // region is used as it stands.
        surfaceClip(dc, area);
        area = combine(area, Rgn::rect(o.left, o.top, o.right, o.bottom), RGN_AND);
    }
    // raw skips colour conversion when the source and the target share a format.
    const bool raw = src && sameColours(*src, d);
    // A shrinking stretch ANDs (BLACKONWHITE) or ORs (WHITEONBLACK) the
    // source pixels merged into one; COLORONCOLOR and HALFTONE drop them.
    const int merge =
        st.stretchMode == BLACKONWHITE || st.stretchMode == WHITEONBLACK ? st.stretchMode : 0;
    // A monochrome source shows the target's text and background colours; a
    // monochrome target takes the source's background colour as 1.
    const Colours toTarget{d, srcDc ? srcDc->st : st};
    // Keeps results inside the bitmap's depth: 0x1 for 1-bit, 0xFF for 8-bit, 0xFFFFFF for 24-bit.
    const ULONG valueMask = d.bitCount >= 32 ? 0xFFFFFFFFu : (1u << d.bitCount) - 1;
    // A window DC's pixels lie at its origin on the surface.
    const LONG ox = dc.origin.x, oy = dc.origin.y;
    if (!src && !hatched && !pattern) {
        // A fill whose pixels do not depend on what lies under them (a
        // solid brush copied, black, white) writes one value throughout.
        const auto over = [&](ULONG v) {
            // The source is 0 here because this branch runs only without one.
            ULONG out = 0;
            for (int b = 0; b < 4; ++b)
                out |= (ULONG)rop3((uint8_t)(solid >> 8 * b), 0, (uint8_t)(v >> 8 * b)) << 8 * b;
            return out & valueMask;
        };
        const ULONG value = over(0);
        // The ROP works bit by bit, so equal results for all-zero and all-one destinations mean
        // the old pixel does not matter; PATINVERT differs and takes the loop below.
        if (value == over(0xFFFFFFFFu)) {
            for (const RECT& r : area.rects())
                for (LONG y = r.top; y < r.bottom; ++y) {
                    if (d.bitCount == 32) {
                        // 32-bit rows take the value four bytes at a time, without going through
                        // setPixel.
                        BYTE* at = rowOf(d, y + oy) + 4 * (size_t)(r.left + ox);
                        for (LONG x = r.left; x < r.right; ++x, at += 4)
                            std::memcpy(at, &value, 4);
                        continue;
                    }
                    for (LONG x = r.left; x < r.right; ++x)
                        setPixel(d, x + ox, y + oy, value);
                }
            return true;
        }
    }
    for (const RECT& r : area.rects())
        for (LONG y = r.top; y < r.bottom; ++y)
            for (LONG x = r.left; x < r.right; ++x) {
                ULONG s = 0, p = solid;
                if (src) {
                    // A mirrored axis counts the target offset from the other end.
                    const LONG xx = mirrorX ? dw - 1 - (x - o.left) : x - o.left;
                    const LONG yy = mirrorY ? dh - 1 - (y - o.top) : y - o.top;
                    // The source pixel under the target pixel's centre: with sw = 4 and dw = 2, xx
                    // = 0 takes column 1 and xx = 1 takes column 3.
                    const LONG sx = srcRect.left + (LONG)((2LL * xx + 1) * sw / (2LL * dw));
                    const LONG sy = srcRect.top + (LONG)((2LL * yy + 1) * sh / (2LL * dh));
                    s = pixelAt(*src, sx, sy);
                    if (merge && (sw > dw || sh > dh)) {
                        // Every source pixel the target pixel stands for, on
                        // the axes that shrink.
                        const auto span = [](LONG i, LONG from, LONG n, LONG to, LONG centre,
                                             LONG& a, LONG& b) {
                            // An axis that does not shrink uses only the centre pixel.
                            if (n <= to) {
                                a = centre, b = centre + 1;
                                return;
                            }
                            // The target pixel covers [i*n/to, (i+1)*n/to), and at least one
                            // pixel: n = 5, to = 2 gives 0..2 and 2..5.
                            a = from + (LONG)((long long)i * n / to);
                            b = std::max(a + 1, from + (LONG)(((long long)i + 1) * n / to));
                        };
                        LONG x0, x1, y0, y1;
                        span(xx, srcRect.left, sw, dw, sx, x0, x1);
                        span(yy, srcRect.top, sh, dh, sy, y0, y1);
                        // Starting again from the first pixel repeats it, which AND and OR leave
                        // unchanged.
                        s = pixelAt(*src, x0, y0);
                        for (LONG v = y0; v < y1; ++v)
                            for (LONG u = x0; u < x1; ++u)
                                s = merge == BLACKONWHITE ? s & pixelAt(*src, u, v)
                                                          : s | pixelAt(*src, u, v);
                    }
                    // Conversion goes through a COLORREF: the source pixel's colour is read with
                    // this DC's state, then toTarget picks the target's value.
                    if (!raw) s = toTarget.value(Colours{*src, st}.colour(s));
                }
                if (hatched) {
                    // Hatches repeat every 8 pixels from the brush origin; the double modulo keeps
                    // negatives in 0..7, so -3 gives 5.
                    const LONG px = ((x - st.brushOrg.x) % 8 + 8) % 8,
                               py = ((y - st.brushOrg.y) % 8 + 8) % 8;
                    if (!(standin_hatch::row(brush.hatch, (int)py) >> (7 - px) & 1)) {
                        // In TRANSPARENT mode the gap pixel is skipped entirely, and the ROP is
                        // not applied to it.
                        if (hatchKeeps) continue;
                        p = hatchBack;
                    }
                } else if (pattern) {
                    const Dib& pd = *pattern;
                    // Patterns tile from the brush origin too; negative remainders are moved into
                    // range below.
                    LONG px = (x - st.brushOrg.x) % pd.width, py = (y - st.brushOrg.y) % pd.height;
                    if (px < 0) px += pd.width;
                    if (py < 0) py += pd.height;
                    p = dstColours.value(Colours{pd, st}.colour(pixelAt(pd, px, py)));
                }
                const ULONG v = pixelAt(d, x + ox, y + oy);
                ULONG out = 0;
                // A ROP3 acts bit by bit, so each byte of pattern, source and destination is
                // combined separately and the result masked.
                for (int b = 0; b < 4; ++b)
                    out |= (ULONG)rop3((uint8_t)(p >> 8 * b), (uint8_t)(s >> 8 * b),
                                       (uint8_t)(v >> 8 * b))
                           << 8 * b;
                setPixel(d, x + ox, y + oy, out & valueMask);
            }
    return true;
}

} // namespace

bool memoryBlit(Dc& dc, const RECTL& dst, const Dc* srcDc, const Dib* src, const RECTL& srcRect,
                DWORD rop, const Brush* with) {
    return blitArea(dc, dst, nullptr, srcDc, src, srcRect, rop, with);
}

bool memoryBlitIn(Dc& dc, const Rgn& area, const RECTL& dst, const Dc* srcDc, const Dib* src,
                  const RECTL& srcRect, DWORD rop) {
    // An empty region succeeds without drawing.
    return area.empty() || blitArea(dc, dst, &area, srcDc, src, srcRect, rop, nullptr);
}

bool memoryFill(Dc& dc, const Rgn& area, DWORD rop, const Brush& brush) {
    // The region's box gives the target rectangle; without a source only the region decides which
    // pixels change.
    const RECT box = area.box();
    return blitArea(dc, RECTL{box.left, box.top, box.right, box.bottom}, &area, nullptr, nullptr,
                    RECTL{}, rop, &brush);
}

void convertRows(const Dib& from, LONG fromRow, Dib& to, LONG toRow, LONG rows, const State& st) {
    const Colours src{from, st}, dst{to, st};
    const bool raw = sameColours(from, to);
    // Only the narrower width is converted, and the caller must make sure the rows exist in both.
    const LONG width = std::min(from.width, to.width);
    for (LONG y = 0; y < rows; ++y)
        for (LONG x = 0; x < width; ++x) {
            const ULONG v = pixelAt(from, x, fromRow + y);
            setPixel(to, x, toRow + y, raw ? v : dst.value(src.colour(v)));
        }
}

Dib scaledCopy(const Dib& d, LONG width, LONG height) {
    Dib out = d;
    // The same size gives a plain copy, pixels included.
    if (width == d.width && height == d.height) return out;
    out.width = width;
    out.height = height;
    out.bits.assign(Dib::stride(width, d.bitCount) * (size_t)height, 0);
    // Each pixel from the source pixel under its centre, as a COLORONCOLOR
    // stretch takes it.
    for (LONG y = 0; y < height; ++y) {
        const LONG sy = (LONG)((2LL * y + 1) * d.height / (2LL * height));
        for (LONG x = 0; x < width; ++x)
            setPixel(out, x, y, pixelAt(d, (LONG)((2LL * x + 1) * d.width / (2LL * width)), sy));
    }
    return out;
}

std::vector<BYTE> rgbRows(const Dib& d, const State& st, const RECT& area) {
    const Colours colours{d, st};
    std::vector<BYTE> out;
    // Three bytes per pixel, red, green and blue, rows from the top.
    out.reserve((size_t)(area.right - area.left) * (area.bottom - area.top) * 3);
    for (LONG y = area.top; y < area.bottom; ++y)
        for (LONG x = area.left; x < area.right; ++x) {
            const COLORREF c = colours.colour(pixelAt(d, x, y));
            out.insert(out.end(), {GetRValue(c), GetGValue(c), GetBValue(c)});
        }
    return out;
}

bool memoryPixel(const Dc& dc, LONG x, LONG y, COLORREF& colour) {
    const Dib& d = dc.bitmap->dib;
    Rgn within;
    surfaceClip(dc, within);
    // The clip is tested in DC coordinates, before the origin moves the point onto the bitmap.
    within = combine(within, Rgn::rect(x, y, x + 1, y + 1), RGN_AND);
    x += dc.origin.x, y += dc.origin.y;
    if (within.empty() || x < 0 || y < 0 || x >= d.width || y >= d.height) return false;
    // The top byte is dropped, so palette flags from the table lookup never reach the caller.
    colour = Colours{d, dc.st}.colour(pixelAt(d, x, y)) & 0xFFFFFF;
    return true;
}

} // namespace gdi
