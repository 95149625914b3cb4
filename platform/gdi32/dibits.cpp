// Rows of bitmaps read and written in the application's DIB formats
// (GetDIBits, SetDIBits) and bitmaps made from DIBs (CreateDIBitmap), every
// pixel converted by the colour rules blits follow.
#include "gdi32_internal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace gdi {
namespace {

bool fail(DWORD error) {
    SetLastError(error);
    return false;
}

// The colour table GetDIBits gives a format of `bits` up to 8 bits a pixel:
// the bitmap's own when it has one of that depth, black and white for one
// bit, the sixteen VGA colours for four, and for eight a 6 x 6 x 6 cube with
// forty greys after it.
std::vector<BYTE> tableFor(const Dib& d, WORD bits, const State& st) {
    std::vector<BYTE> t;
    if (d.bitCount == bits && !d.table.empty() && d.usage == DIB_RGB_COLORS) return d.table;
    auto add = [&](BYTE r, BYTE g, BYTE b) { t.insert(t.end(), {b, g, r, 0}); };
    if (bits == 1) {
        if (d.bitCount == 1 && d.table.empty()) {
            // A bare monochrome bitmap shows the DC's text and background
            // colours for its 0 and 1 bits.
            add(GetRValue(st.textColor), GetGValue(st.textColor), GetBValue(st.textColor));
            add(GetRValue(st.bkColor), GetGValue(st.bkColor), GetBValue(st.bkColor));
        } else {
            add(0, 0, 0);
            add(255, 255, 255);
        }
    } else if (bits == 4) {
        static const BYTE vga[16][3] = {
            {0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
            {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {128, 128, 128},
            {192, 192, 192}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
            {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
        for (auto& c : vga)
            add(c[0], c[1], c[2]);
    } else {
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    add((BYTE)(r * 51), (BYTE)(g * 51), (BYTE)(b * 51));
        for (int i = 0; i < 40; ++i) {
            const BYTE v = (BYTE)(i * 255 / 39);
            add(v, v, v);
        }
    }
    return t;
}

bool knownBits(WORD bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

} // namespace
} // namespace gdi

using namespace gdi;

QOVA_API int GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, void* bits,
                       BITMAPINFO* info, UINT usage) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return 0;
    Call call(dc.get(), "GetDIBits", "%s, %u, %u", hex(bitmap).c_str(), start, lines);
    auto b = get<Bitmap>(bitmap, Kind::Bitmap);
    if (!b) return call(0);
    if (!info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) || usage != DIB_RGB_COLORS)
        return call((int)fail(ERROR_INVALID_PARAMETER));
    BITMAPINFOHEADER& h = info->bmiHeader;
    const Dib& d = b->dib;
    if (h.biBitCount == 0) {
        // What the bitmap is, without its colours or rows.
        h.biWidth = d.width;
        h.biHeight = d.height;
        h.biPlanes = 1;
        h.biBitCount = d.bitCount;
        h.biCompression = BI_RGB;
        h.biSizeImage = (DWORD)(Dib::stride(d.width, d.bitCount) * (size_t)d.height);
        h.biClrUsed = h.biClrImportant = 0;
        return call((int)d.height);
    }
    if (!knownBits(h.biBitCount) || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN ||
        h.biCompression != BI_RGB || h.biPlanes != 1)
        return call((int)fail(ERROR_INVALID_PARAMETER));
    try {
        Dib buf;
        buf.width = h.biWidth;
        buf.bitCount = h.biBitCount;
        buf.bottomUp = h.biHeight > 0;
        if (buf.bitCount <= 8) buf.table = tableFor(d, buf.bitCount, dc->st);
        const size_t stride = Dib::stride(buf.width, buf.bitCount);
        if (stride > (size_t(1) << 30) / (size_t)d.height)
            return call((int)fail(ERROR_INVALID_PARAMETER));
        h.biSizeImage = (DWORD)(stride * (size_t)d.height);
        h.biClrUsed = 0;
        if (!buf.table.empty()) std::memcpy(info->bmiColors, buf.table.data(), buf.table.size());
        if (!bits) return call((int)d.height);
        // The scan lines from `start`, counted from the bottom row of a
        // bottom-up buffer and from the top of a top-down one.
        if (start >= (UINT)d.height) return call(0);
        const LONG n = (LONG)std::min<UINT>(lines, (UINT)d.height - start);
        if (n <= 0) return call(0);
        buf.height = n;
        buf.bits.assign(stride * (size_t)n, 0);
        const LONG fromRow = buf.bottomUp ? d.height - (LONG)start - n : (LONG)start;
        convertRows(d, fromRow, buf, 0, n, dc->st);
        std::memcpy(bits, buf.bits.data(), buf.bits.size());
        return call((int)n);
    } catch (const std::bad_alloc&) {
        return call((int)fail(ERROR_NOT_ENOUGH_MEMORY));
    }
}

QOVA_API int SetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, const void* bits,
                       const BITMAPINFO* info, UINT usage) {
    std::shared_ptr<Dc> dc = hdc ? dcOf(hdc) : nullptr;
    if (hdc && !dc) return 0;
    auto b = get<Bitmap>(bitmap, Kind::Bitmap);
    if (!b) return 0;
    // Palette indexes need the DC's palette.
    if (!bits || (usage == DIB_PAL_COLORS && !dc)) return (int)fail(ERROR_INVALID_PARAMETER);
    State bare;
    if (!dc) defaultObjects(bare);
    const State& st = dc ? dc->st : bare;
    try {
        Dib buf;
        LONG signedHeight;
        if (!readDibInfo(info, usage, buf, signedHeight)) return 0;
        const LONG imageRows = buf.height;
        if (start >= (UINT)imageRows || lines == 0) return 0;
        const LONG n = (LONG)std::min<UINT>(lines, (UINT)imageRows - start);
        const size_t stride = Dib::stride(buf.width, buf.bitCount);
        buf.height = n;
        buf.bottomUp = signedHeight > 0;
        buf.bits.assign(static_cast<const BYTE*>(bits),
                        static_cast<const BYTE*>(bits) + stride * n);
        // Scan lines land on the bitmap's rows from its bottom (bottom-up)
        // or its top (top-down); those past its edge are dropped.
        Dib& d = b->dib;
        LONG toRow = buf.bottomUp ? d.height - (LONG)start - n : (LONG)start;
        LONG fromRow = 0, rows = n;
        if (toRow < 0) {
            fromRow = -toRow;
            rows += toRow;
            toRow = 0;
        }
        rows = std::min(rows, d.height - toRow);
        if (rows > 0) convertRows(buf, fromRow, d, toRow, rows, st);
        return (int)n;
    } catch (const std::bad_alloc&) {
        return (int)fail(ERROR_NOT_ENOUGH_MEMORY);
    }
}

QOVA_API HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init,
                                const void* bits, const BITMAPINFO* info, UINT usage) {
    if (!header || header->biWidth < 0 || header->biHeight == INT32_MIN) {
        fail(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const LONG width = header->biWidth, height = std::abs(header->biHeight);
    // Compatible with the DC; without one, monochrome.
    HBITMAP made = hdc ? CreateCompatibleBitmap(hdc, width, height)
                       : CreateBitmap(width, height, 1, 1, nullptr);
    if (!made) return nullptr;
    if ((init & CBM_INIT) && bits &&
        SetDIBits(hdc, made, 0, (UINT)height, bits, info, usage) == 0) {
        const DWORD error = GetLastError();
        DeleteObject(made);
        SetLastError(error ? error : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return made;
}
