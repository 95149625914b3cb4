// Rows of a source image in the order the destination asks for: read top
// down or bottom up, as columns when the image is turned, shifted to the
// byte, translated and mirrored.
#include "gdi/brush.h"
#include "gdi/image.h"

#include "win/win32k.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace {

constexpr std::array<BYTE, 256> reversedBytes() {
    std::array<BYTE, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned r = 0;
        for (unsigned b = 0; b < 8; ++b)
            if (i & (1u << b)) r |= 0x80u >> b;
        t[i] = (BYTE)r;
    }
    return t;
}

ptrdiff_t pixelBytes(ULONG bpp) {
    return (ptrdiff_t)(bpp / 8);
}

} // namespace

// Built by the compiler, so that no thread ever sees it half filled.
constinit const std::array<BYTE, 256> BitReverse = reversedBytes();

const BYTE* SetSrcHead(const BYTE* first, LONG width, LONG height, LONG delta, ULONG bpp,
                       const ImageInfo* info) {
    const ptrdiff_t last = (ptrdiff_t)(height - 1) * delta;
    if (info->rotate) return first + last + (info->flipX ? pixelBytes(bpp) * (width - 1) : 0);
    return info->flipY ? first + last : first;
}

const BYTE* MakeOneLine(BYTE* line, const BYTE* pos, LONG delta, ULONG lineBytes, ULONG bpp,
                        const ImageInfo* info) {
    if (!info->rotate) {
        std::memcpy(line, pos, lineBytes);
        return pos + (info->flipY ? -(ptrdiff_t)delta : (ptrdiff_t)delta);
    }
    // A column read upward: one pixel from each scan line.
    const ptrdiff_t step = pixelBytes(bpp);
    const BYTE* p = pos;
    for (LONG i = 0; i < info->srcWidth; ++i, p -= delta)
        std::memcpy(line + i * step, p, (size_t)step);
    return pos + (info->flipX ? -step : step);
}

const BYTE* SearchLineHead(LONG index, const BYTE* start, LONG delta, ULONG bpp,
                           const ImageInfo* info) {
    const ptrdiff_t offset = (ptrdiff_t)(info->srcHeight - index - 1) *
                             (info->rotate ? pixelBytes(bpp) : (ptrdiff_t)delta);
    return (info->rotate ? info->flipX : info->flipY) ? start - offset : start + offset;
}

void ShiftData(BYTE* row, ULONG bytes, ULONG bits) {
    if (!bits) return;
    for (ULONG j = 0; j < bytes; ++j)
        row[j] = (BYTE)(row[j] << bits | row[j + 1] >> (8 - bits));
}

void ShiftLeft(const BYTE* src, BYTE* dst, ULONG bitCount, ULONG bits) {
    const ULONG out = (bitCount + 7) / 8;
    const ULONG last = (bits + bitCount + 7) / 8; // source bytes that hold the bits
    for (ULONG j = 0; j < out; ++j) {
        const BYTE next = j + 1 < last ? src[j + 1] : 0;
        dst[j] = bits ? (BYTE)(src[j] << bits | next >> (8 - bits)) : src[j];
    }
}

void SetMirrorX(BYTE* row, ULONG pixels, ULONG rowBytes, ULONG bpp) {
    switch (bpp) {
    case 1:
    case 4: {
        for (ULONG i = 0, j = rowBytes; i < j--; ++i) {
            const BYTE a = row[i], b = row[j];
            row[i] = bpp == 1 ? BitReverse[b] : (BYTE)(b << 4 | b >> 4);
            row[j] = bpp == 1 ? BitReverse[a] : (BYTE)(a << 4 | a >> 4);
            if (i == j) break;
        }
        // The padding of the last byte came to the front.
        const ULONG rest = (pixels * bpp) & 7;
        if (rest) ShiftData(row, rowBytes, 8 - rest);
        break;
    }
    case 8:
        for (ULONG i = 0, j = rowBytes; i + 1 < j; ++i, --j)
            std::swap(row[i], row[j - 1]);
        break;
    case 24:
        for (ULONG i = 0, j = pixels; i + 1 < j; ++i, --j)
            for (ULONG k = 0; k < 3; ++k)
                std::swap(row[3 * i + k], row[3 * (j - 1) + k]);
        break;
    default:
        break;
    }
}

ULONG XlImagePalette(XLATEOBJ* xlate, ULONG bpp, ULONG* entries) {
    const ULONG count = 1u << bpp;
    const bool table = xlate && (xlate->flXlate & XO_TABLE) && xlate->pulXlate;
    for (ULONG i = 0; i < count; ++i) {
        if (table)
            entries[i] = i < xlate->cEntries ? xlate->pulXlate[i] & 0xFFFFFF : 0;
        else
            entries[i] = xlate ? XLATEOBJ_iXlate(xlate, i) & 0xFFFFFF : 0;
    }
    return count;
}

BOOL XlLineReaderInit(XlLineReader* r, SURFOBJ* source, LONG width, LONG height,
                      const POINTL* srcPoint, XLATEOBJ* xlate, const ImageInfo* info) {
    *r = XlLineReader{};
    r->bpp = ConvertBpp(source->iBitmapFormat);
    r->delta = source->lDelta;
    r->xlate = xlate;
    r->info = info;
    r->pixels = (ULONG)(info->rotate ? height : width);
    const uint64_t startBits = (uint64_t)srcPoint->x * r->bpp;
    r->bitOffset = (ULONG)(startBits & 7);
    r->plan = CheckXlateObj(xlate, r->bpp) | (r->bitOffset ? XL_XLATE_SHIFT : 0);
    r->lineBytes = (ULONG)(((uint64_t)r->pixels * r->bpp + 7 + r->bitOffset) / 8);
    const BYTE* first = static_cast<const BYTE*>(source->pvScan0) +
                        (ptrdiff_t)srcPoint->y * source->lDelta + (ptrdiff_t)(startBits / 8);
    r->head = r->pos = SetSrcHead(first, width, height, r->delta, r->bpp, info);
    r->line = static_cast<BYTE*>(EngAllocMem(FL_ZERO_MEMORY, r->lineBytes + 1, XL_POOL_TAG));
    if (!r->line) return FALSE;
    if (r->plan & XL_XLATE_PIXEL) {
        r->colours =
            static_cast<BYTE*>(EngAllocMem(FL_ZERO_MEMORY, r->pixels * 3 + 1, XL_POOL_TAG));
        if (!r->colours) {
            XlLineReaderFree(r);
            return FALSE;
        }
    }
    return TRUE;
}

void XlLineReaderFree(XlLineReader* r) {
    if (r->line) EngFreeMem(r->line);
    if (r->colours) EngFreeMem(r->colours);
    r->line = r->colours = nullptr;
}

BYTE* XlReadLine(XlLineReader* r) {
    r->pos = MakeOneLine(r->line, r->pos, r->delta, r->lineBytes, r->bpp, r->info);
    if (r->bitOffset) ShiftData(r->line, r->lineBytes, r->bitOffset);
    if (!(r->plan & XL_XLATE_PIXEL)) return r->line;
    XlateColor(r->line, r->colours, r->xlate, r->plan, r->bpp, r->pixels);
    return r->colours;
}

BYTE* XlReadLineAt(XlLineReader* r, LONG index) {
    r->pos = SearchLineHead(index, r->head, r->delta, r->bpp, r->info);
    return XlReadLine(r);
}
