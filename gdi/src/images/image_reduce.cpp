// Resolution reduction of dense images: the factor from the image's
// effective resolution and the document type's target, the sent size, and
// the two filters (a box average for whole factors, bilinear for 8.8
// fixed-point factors with a fraction).
#include "gdi/image.h"

#include "common/ddmid.h"
#include "common/dtf_presets.h"

#include "win/win32k.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// A resolution of the DEVMODE; the negative draft codes count as none.
uint64_t dpi(PXLPDEV pdev, DDMID id) {
    return (uint64_t)std::max<LONG>(0, DDMS_GetShort(pdev, id));
}

// The larger of the two resolutions the source has on the page.
uint64_t effectiveRate(PXLPDEV pdev, const ImageInfo* info) {
    if (info->outWidth <= 0 || info->outHeight <= 0) return 0;
    const uint64_t x = dpi(pdev, DDMID_X_RESOLUTION) * (uint64_t)std::max<LONG>(0, info->srcWidth) /
                       (uint64_t)info->outWidth;
    const uint64_t y = dpi(pdev, DDMID_Y_RESOLUTION) *
                       (uint64_t)std::max<LONG>(0, info->srcHeight) / (uint64_t)info->outHeight;
    return std::max(x, y);
}

// The document type's target resolution: one for images drawn at their own
// size, one for scaled images.
uint64_t targetDpi(PXLPDEV pdev, const ImageInfo* info) {
    const DocTypeBlock* dt = dtf_Block(&pdev->devmode);
    const bool unscaled = info->srcWidth == info->outWidth && info->srcHeight == info->outHeight;
    return unscaled ? dt->unscaledImageDpi : dt->scaledImageDpi;
}

LONG ceilDiv(LONG n, ULONG d) {
    return (LONG)(((uint64_t)n + d - 1) / d);
}

// ceil(2^32 / n) for a count of pixels of one group.
uint64_t reciprocal(DWORD n) {
    return ((uint64_t)1 << 32) / n + ((((uint64_t)1 << 32) % n) != 0);
}

// Loads source line `index` into a slot of the two-line buffer other than
// `keep`, unless a slot holds it already; answers the slot.
int holdLine(XlLineReader* r, XlReduction* red, LONG index, int keep) {
    for (int s = 0; s < 2; ++s)
        if (red->held[s] == index) return s;
    const int s = keep == 0 ? 1 : 0;
    std::memcpy(red->lines[s], XlReadLineAt(r, index), (size_t)r->pixels * 3);
    red->held[s] = index;
    return s;
}

} // namespace

ULONG GetResolutionConvRate(PXLPDEV pdev, const ImageInfo* info) {
    const uint64_t t = targetDpi(pdev, info), rate = effectiveRate(pdev, info);
    if (!t || !rate) return 1;
    return (ULONG)std::min<uint64_t>((rate - 1) / t + 1, XL_REDUCE_MAX);
}

ULONG GetResolutionConvRate2(PXLPDEV pdev, const ImageInfo* info) {
    const uint64_t t = targetDpi(pdev, info);
    if (!t) return 1;
    const uint64_t f = effectiveRate(pdev, info) * 256 / t;
    return f <= 256 ? 1 : (ULONG)std::min<uint64_t>(f, XL_REDUCE_FIXED_MAX);
}

ULONG GetReduceSize(PXLPDEV pdev, ImageInfo* info) {
    ULONG f = std::max<ULONG>(info->reduction, 1);
    if (DDMS_GetBool(pdev, EXTRA_RESCONV_FIX_RATE) && f != 1) {
        if (f & 0xFF) {
            auto scaled = [f](LONG n) {
                return (LONG)std::max<uint64_t>((uint64_t)std::max<LONG>(0, n) * 256 / f, 1);
            };
            info->sentWidth = scaled(info->srcWidth);
            info->sentHeight = scaled(info->srcHeight);
            return 1;
        }
        f >>= 8;
        info->reduction = (WORD)f;
    }
    info->sentWidth = ceilDiv(info->srcWidth, f);
    info->sentHeight = ceilDiv(info->srcHeight, f);
    return 0;
}

BOOL XlReductionInit(XlReduction* red, const ImageInfo* info, BOOL fractional) {
    *red = XlReduction{};
    red->factor = info->reduction;
    red->held[0] = red->held[1] = -1;
    if (!fractional) {
        red->sums = static_cast<DWORD*>(
            EngAllocMem(0, (ULONG)info->sentWidth * 3 * sizeof(DWORD), XL_POOL_TAG));
        return red->sums ? TRUE : FALSE;
    }
    // The second line's block holds the blend of the two behind it.
    const uint64_t lineBytes = (uint64_t)info->srcWidth * 3;
    const uint64_t blendAt = (lineBytes + 15) & ~(uint64_t)15;
    for (int s = 0; s < 2; ++s) {
        const uint64_t bytes = s == 0 ? lineBytes : blendAt + lineBytes * sizeof(WORD);
        red->lines[s] = static_cast<BYTE*>(EngAllocMem(0, (ULONG)bytes, XL_POOL_TAG));
        if (!red->lines[s]) {
            XlReductionFree(red);
            return FALSE;
        }
    }
    red->blend = reinterpret_cast<WORD*>(red->lines[1] + blendAt);
    return TRUE;
}

void XlReductionFree(XlReduction* red) {
    if (red->sums) EngFreeMem(red->sums);
    for (BYTE* line : red->lines)
        if (line) EngFreeMem(line);
    *red = XlReduction{};
}

void MakeResolutionConvData(XlLineReader* r, XlReduction* red, BYTE* out, LONG k,
                            const ImageInfo* info) {
    const ULONG f = red->factor, width = r->pixels, sent = (ULONG)info->sentWidth;
    const int64_t top = std::min<int64_t>((int64_t)f * (k + 1) - 1, info->srcHeight - 1);
    const ULONG lines = (ULONG)(top - (int64_t)f * k + 1);
    DWORD* sums = red->sums;
    std::memset(sums, 0, (size_t)sent * 3 * sizeof(DWORD));
    for (ULONG n = 0; n < lines; ++n) {
        const BYTE* px = XlReadLine(r);
        DWORD* s = sums;
        for (ULONG x = 0; x < width; s += 3) {
            const ULONG end = std::min(x + f, width);
            DWORD a = 0, b = 0, c = 0;
            for (; x < end; ++x, px += 3) {
                a += px[0];
                b += px[1];
                c += px[2];
            }
            s[0] += a;
            s[1] += b;
            s[2] += c;
        }
    }
    // Divided by multiplying with the rounded-up reciprocal: the sums stay
    // below 2^16 and the counts at most 256, so the quotient is exact.
    const uint64_t full = reciprocal(lines * f),
                   last = reciprocal(lines * (width - f * (sent - 1)));
    for (ULONG j = 0; j < sent; ++j, out += 3, sums += 3) {
        const uint64_t m = j + 1 < sent ? full : last;
        out[0] = (BYTE)((sums[0] * m) >> 32);
        out[1] = (BYTE)((sums[1] * m) >> 32);
        out[2] = (BYTE)((sums[2] * m) >> 32);
    }
}

void MakeResolutionConvData2(XlLineReader* r, XlReduction* red, BYTE* out, LONG k,
                             const ImageInfo* info) {
    const ULONG f = red->factor, width = r->pixels;
    const ULONG p = f * (ULONG)k, wy = p & 255;
    const LONG y0 = (LONG)(p >> 8), y1 = y0 + 1 < info->srcHeight ? y0 + 1 : y0;
    // Going down the lines, the new upper line is often the last lower one.
    const int had = red->held[0] == y1 ? 0 : red->held[1] == y1 ? 1 : -1;
    const int s0 = holdLine(r, red, y0, had);
    const int s1 = holdLine(r, red, y1, s0);
    const BYTE* l0 = red->lines[s0];
    const BYTE* l1 = red->lines[s1];
    // The two lines weighed by wy first, every byte of them in one plain
    // loop; then each sent pixel from the two blended pixels beside it. The
    // sums are those of weighing the four pixels at once.
    WORD* v = red->blend;
    const ULONG vy = 256 - wy, bytes = width * 3;
    for (ULONG j = 0; j < bytes; ++j)
        v[j] = (WORD)(wy * l1[j] + vy * l0[j]);
    ULONG q = 0;
    for (LONG i = 0; i < info->sentWidth; ++i, out += 3, q += f) {
        const ULONG wx = q & 255, vx = 256 - wx;
        const ULONG x0 = q >> 8, x1 = x0 + 1 < width ? x0 + 1 : x0;
        const WORD* at0 = v + 3 * x0;
        const WORD* at1 = v + 3 * x1;
        out[0] = (BYTE)((wx * at1[0] + vx * at0[0]) >> 16);
        out[1] = (BYTE)((wx * at1[1] + vx * at0[1]) >> 16);
        out[2] = (BYTE)((wx * at1[2] + vx * at0[2]) >> 16);
    }
}
