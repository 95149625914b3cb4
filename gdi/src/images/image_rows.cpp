// Rows of a source image in the order the destination asks for: read top
// down or bottom up, as columns when the image is turned, shifted to the
// byte, translated and mirrored.
#include "gdi/brush.h"
#include "gdi/image.h"

#include "win/win32k.h"

#include <algorithm>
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

namespace {

// About how much of a turned source's columns the line reader holds.
constexpr uint64_t kColumnBandBytes = 1024 * 1024;
constexpr LONG kColumnBandMost = 64;

// Pixel `x` of each scan line goes to byte x * N of a column: the band's
// columns, `count` of them from `col` (leftward with flip x), filled from
// every scan line of the area, the lowest first as a column is read upward.
template <size_t N>
void fillColumns(BYTE* columns, ULONG lineBytes, const BYTE* first, LONG height, LONG delta,
                 LONG col, LONG count, bool leftward) {
    // Scan lines far apart defeat the processor's own prefetching: the band's
    // part of a scan line a few lines on is asked for ahead.
    constexpr LONG kAhead = 8;
    const ptrdiff_t start = leftward ? (ptrdiff_t)(col - count + 1) * N : (ptrdiff_t)col * N;
    const size_t span = (size_t)count * N;
    for (LONG i = 0; i < height; ++i) {
        const BYTE* row = first + (ptrdiff_t)(height - 1 - i) * delta;
        if (i + kAhead < height) {
            const BYTE* ahead = first + (ptrdiff_t)(height - 1 - i - kAhead) * delta + start;
            for (size_t b = 0; b < span; b += 64)
                __builtin_prefetch(ahead + b);
            __builtin_prefetch(ahead + span - 1);
        }
        BYTE* out = columns + (size_t)i * N;
        if (!leftward) {
            const BYTE* p = row + (size_t)col * N;
            for (LONG b = 0; b < count; ++b, p += N)
                std::memcpy(out + (size_t)b * lineBytes, p, N);
        } else {
            const BYTE* p = row + (size_t)col * N;
            for (LONG b = 0; b < count; ++b, p -= N)
                std::memcpy(out + (size_t)b * lineBytes, p, N);
        }
    }
}

// Line `index` in reading order: read into r->line, or for a turned source
// the band's column, the band filled from `index` on when it does not hold
// it. The line may be changed in place (a column is read once).
BYTE* takeLine(XlLineReader* r, LONG index) {
    if (!r->columns) {
        r->pos = MakeOneLine(r->line, r->pos, r->delta, r->lineBytes, r->bpp, r->info);
        return r->line;
    }
    if (r->bandFirst < 0 || index < r->bandFirst || index >= r->bandFirst + r->bandCount) {
        const LONG lines = r->info->srcHeight; // the columns of a turned source
        r->bandFirst = index;
        r->bandCount = std::min<LONG>(r->bandLines, lines - index);
        const bool leftward = r->info->flipX != 0;
        const LONG col = leftward ? r->width - 1 - index : index;
        switch (r->bpp / 8) {
        case 1:
            fillColumns<1>(r->columns, r->lineBytes, r->first, r->height, r->delta, col,
                           r->bandCount, leftward);
            break;
        case 2:
            fillColumns<2>(r->columns, r->lineBytes, r->first, r->height, r->delta, col,
                           r->bandCount, leftward);
            break;
        case 3:
            fillColumns<3>(r->columns, r->lineBytes, r->first, r->height, r->delta, col,
                           r->bandCount, leftward);
            break;
        default:
            fillColumns<4>(r->columns, r->lineBytes, r->first, r->height, r->delta, col,
                           r->bandCount, leftward);
            break;
        }
    }
    return r->columns + (size_t)(index - r->bandFirst) * r->lineBytes;
}

// A column is whole pixels: it is never shifted, and the bits it takes for
// the byte after a line are not read.
BYTE* finishLine(XlLineReader* r, BYTE* line) {
    if (r->bitOffset) ShiftData(line, r->lineBytes, r->bitOffset);
    if (!(r->plan & XL_XLATE_PIXEL)) return line;
    // 24-bit pixels that stay as they are need no second copy.
    if ((r->plan & XL_XLATE_LOW3) && r->bpp == 24) return line;
    XlateColor(line, r->colours, r->xlate, r->plan, r->bpp, r->pixels);
    return r->colours;
}

} // namespace

BOOL XlLineReaderInit(XlLineReader* r, SURFOBJ* source, LONG width, LONG height,
                      const POINTL* srcPoint, XLATEOBJ* xlate, const ImageInfo* info) {
    *r = XlLineReader{};
    r->bpp = ConvertBpp(source->iBitmapFormat);
    r->delta = source->lDelta;
    r->xlate = xlate;
    r->info = info;
    r->width = width;
    r->height = height;
    r->bandFirst = -1;
    r->pixels = (ULONG)(info->rotate ? height : width);
    const uint64_t startBits = (uint64_t)srcPoint->x * r->bpp;
    r->bitOffset = (ULONG)(startBits & 7);
    r->plan = CheckXlateObj(xlate, r->bpp) | (r->bitOffset ? XL_XLATE_SHIFT : 0);
    r->lineBytes = (ULONG)(((uint64_t)r->pixels * r->bpp + 7 + r->bitOffset) / 8);
    r->first = static_cast<const BYTE*>(source->pvScan0) + (ptrdiff_t)srcPoint->y * source->lDelta +
               (ptrdiff_t)(startBits / 8);
    r->head = r->pos = SetSrcHead(r->first, width, height, r->delta, r->bpp, info);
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
    // Columns are whole pixels of 8 bits or more.
    if (info->rotate && r->bpp >= 8 && !r->bitOffset) {
        r->bandLines = (LONG)std::clamp<uint64_t>(kColumnBandBytes / r->lineBytes, 1,
                                                  (uint64_t)std::min<LONG>(kColumnBandMost, width));
        r->columns = static_cast<BYTE*>(
            EngAllocMem(0, (ULONG)((uint64_t)r->lineBytes * r->bandLines), XL_POOL_TAG));
        if (!r->columns) {
            XlLineReaderFree(r);
            return FALSE;
        }
    }
    return TRUE;
}

void XlLineReaderFree(XlLineReader* r) {
    if (r->line) EngFreeMem(r->line);
    if (r->colours) EngFreeMem(r->colours);
    if (r->columns) EngFreeMem(r->columns);
    r->line = r->colours = r->columns = nullptr;
}

BYTE* XlReadLine(XlLineReader* r) {
    BYTE* line = takeLine(r, r->next++);
    return finishLine(r, line);
}

BYTE* XlReadLineAt(XlLineReader* r, LONG index) {
    // Counted as SearchLineHead counts it: the last index is read first.
    const LONG at = r->info->srcHeight - index - 1;
    if (!r->columns)
        r->pos = SearchLineHead(index, r->head, r->delta, r->bpp, r->info);
    else if (r->bandFirst < 0 || at < r->bandFirst || at >= r->bandFirst + r->bandCount)
        // Going down the lines the reduction asks next for the line before
        // this one: a new band starts a line early.
        takeLine(r, std::max<LONG>(0, at - 1));
    BYTE* line = takeLine(r, at);
    r->next = at + 1;
    return finishLine(r, line);
}
