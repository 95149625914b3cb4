// Bitmaps as brushes use them: CreateBitmap, and the packed DIBs of pattern
// brushes, checked for what their headers claim before a byte is copied.
#include "gdi32_internal.h"

#include "standin_bitmaps.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <cstring>

namespace gdi {
namespace {

// The most bytes of rows a bitmap may claim; what is larger is refused
// rather than sized with an overflowing product.
constexpr size_t kMaxBits = size_t(1) << 30;

bool knownBitCount(UINT bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Header sizes of the forms of the DIB header: the basic one and its
// extensions with colour masks, colour space and profile.
bool knownHeaderSize(DWORD size) {
    return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

bool fail() {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
}

} // namespace

bool readDibInfo(const void* info, UINT usage, Dib& out, LONG& signedHeight) {
    if (!info || (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS)) return fail();
    BITMAPINFOHEADER h;
    std::memcpy(&h, info, sizeof h);
    if (!knownHeaderSize(h.biSize) || h.biPlanes != 1 || !knownBitCount(h.biBitCount) ||
        h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN)
        return fail();
    const bool fields = h.biCompression == BI_BITFIELDS;
    if (h.biCompression != BI_RGB && !(fields && (h.biBitCount == 16 || h.biBitCount == 32)))
        return fail();
    const LONG rows = std::abs(h.biHeight);
    const size_t stride = Dib::stride(h.biWidth, h.biBitCount);
    if (stride > kMaxBits / (size_t)rows) return fail();
    const size_t bytes = stride * (size_t)rows;
    // A header that states the size of its rows must hold them all.
    if (h.biSizeImage != 0 && h.biSizeImage < bytes) return fail();
    size_t colours = h.biClrUsed;
    if (h.biBitCount <= 8) {
        if (colours == 0) colours = size_t(1) << h.biBitCount;
        if (colours > (size_t(1) << h.biBitCount)) return fail();
    } else if (colours > 256) {
        return fail();
    }
    const size_t tableBytes = colours * (usage == DIB_PAL_COLORS ? 2 : 4);
    const BYTE* base = static_cast<const BYTE*>(info);
    out = Dib{};
    out.width = h.biWidth;
    out.height = rows;
    out.bitCount = h.biBitCount;
    out.compression = h.biCompression;
    out.usage = usage;
    // The three masks of BI_BITFIELDS stand behind the basic header, inside
    // the longer ones; the kept table begins with them.
    if (fields) out.table.assign(base + 40, base + 52);
    const BYTE* p = base + h.biSize + (fields && h.biSize == 40 ? 12 : 0);
    out.table.insert(out.table.end(), p, p + tableBytes);
    signedHeight = h.biHeight;
    return true;
}

size_t dibHeaderBytes(const Dib& d, const void* info) {
    DWORD size;
    std::memcpy(&size, info, sizeof size);
    const bool fields = d.compression == BI_BITFIELDS;
    return size + (fields && size == 40 ? 12 : 0) + d.table.size() - (fields ? 12 : 0);
}

// A packed DIB read as its header describes it.
bool readPackedDib(const void* packed, UINT usage, Dib& out) {
    LONG signedHeight;
    if (!readDibInfo(packed, usage, out, signedHeight)) return false;
    const BYTE* p = static_cast<const BYTE*>(packed) + dibHeaderBytes(out, packed);
    const LONG rows = out.height;
    const size_t stride = Dib::stride(out.width, out.bitCount);
    out.bits.resize(stride * (size_t)rows);
    for (LONG y = 0; y < rows; ++y) {
        // Rows are kept top row first; a positive height stores them bottom up.
        LONG from = signedHeight > 0 ? rows - 1 - y : y;
        std::memcpy(out.bits.data() + (size_t)y * stride, p + (size_t)from * stride, stride);
    }
    return true;
}

} // namespace gdi

using namespace gdi;

QOVA_API HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel,
                              const void* bits) {
    if (width < 0 || height < 0 || planes != 1 || !knownBitCount(bitsPerPixel)) {
        fail();
        return nullptr;
    }
    auto b = std::make_shared<Bitmap>();
    Dib& d = b->dib;
    if (width == 0 || height == 0) {
        // As documented: a bitmap of no size is one monochrome pixel.
        width = height = 1;
        bitsPerPixel = 1;
        bits = nullptr;
    }
    d.width = width;
    d.height = height;
    d.bitCount = (WORD)bitsPerPixel;
    const size_t stride = Dib::stride(width, d.bitCount);
    if (stride > kMaxBits / (size_t)height) {
        fail();
        return nullptr;
    }
    d.bits.assign(stride * (size_t)height, 0);
    if (bits) {
        // The caller's rows are padded to 16 bits.
        const size_t given = ((size_t)width * bitsPerPixel + 15) / 16 * 2;
        for (int y = 0; y < height; ++y)
            std::memcpy(d.bits.data() + (size_t)y * stride,
                        static_cast<const BYTE*>(bits) + (size_t)y * given, given);
    }
    return reinterpret_cast<HBITMAP>(add(b));
}

QOVA_API BOOL Standin_GdiSetBitmapResource(HBITMAP bitmap, HMODULE module, LPCWSTR resource) {
    auto b = get<Bitmap>(bitmap, Kind::Bitmap);
    if (!b) return FALSE;
    b->module = module;
    b->resource.clear();
    if (IS_INTRESOURCE(resource)) {
        char text[16];
        const int n = std::snprintf(text, sizeof text, "#%u", (unsigned)(uintptr_t)resource);
        b->resource.assign(text, text + n);
    } else if (resource) {
        b->resource = resource;
    }
    return TRUE;
}

QOVA_API BOOL Standin_GdiBitmapOrigin(HBITMAP bitmap, STANDIN_BITMAP_ORIGIN* out) {
    auto b = get<Bitmap>(bitmap, Kind::Bitmap);
    if (!b || !out) return FALSE;
    *out = STANDIN_BITMAP_ORIGIN{};
    out->module = b->module;
    const size_t n = std::min(b->resource.size(), std::size(out->resource) - 1);
    std::copy(b->resource.begin(), b->resource.begin() + (long)n, out->resource);
    out->cutFrom = reinterpret_cast<HBITMAP>(b->cutFrom);
    out->cut = b->cut;
    return TRUE;
}

QOVA_API BOOL Standin_GdiKeepBitmap(HBITMAP bitmap, BOOL keep) {
    auto b = get<Bitmap>(bitmap, Kind::Bitmap);
    if (!b) return FALSE;
    b->stock = keep != FALSE;
    return TRUE;
}
