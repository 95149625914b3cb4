// Source images as PCL XL images: SetColorSpace, BeginImage, a single
// uncompressed ReadImage whose rows are assembled and written a band at a
// time, and EndImage;
// and the one-bit mask images of the transparent-brush ROPs.
#include "gdi/brush.h"
#include "gdi/image.h"

#include "common/ddmid.h"

#include "win/win32k.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Largest value of the 16-bit size fields of BeginImage and ReadImage.
constexpr int64_t kWireMax = 0xFFFF;
// Largest block the pool hands out in one piece.
constexpr uint64_t kBlockMax = 0xFFFFFFF0u;
// About how much of an image is held at a time on its way out.
constexpr uint64_t kBandBytes = 256 * 1024;

bool ok(int rc) {
    return rc == 0;
}

bool fitsWire(int64_t v) {
    return v > 0 && v <= kWireMax;
}

BYTE colorDepth(ULONG bpp) {
    return bpp == 1 ? XL_COLORDEPTH_1 : bpp == 4 ? XL_COLORDEPTH_4 : XL_COLORDEPTH_8;
}

// Padding bits of the last byte cleared, so that the same source always
// gives the same bytes.
void clearPadding(BYTE* row, ULONG pixels, ULONG rowBytes, ULONG bpp) {
    const ULONG rest = (ULONG)(((uint64_t)pixels * bpp) & 7);
    if (rest) row[rowBytes - 1] &= (BYTE)(0xFF << (8 - rest));
}

// The three low bytes of each palette entry, lowest first.
void packPalette(const ULONG* entries, ULONG count, BYTE* out) {
    for (ULONG i = 0; i < count; ++i) {
        out[3 * i] = (BYTE)entries[i];
        out[3 * i + 1] = (BYTE)(entries[i] >> 8);
        out[3 * i + 2] = (BYTE)(entries[i] >> 16);
    }
}

// The image block once it is written: ReadImage of the whole block and
// EndImage behind the BeginImage.
bool sendBlock(PXLENC xl, const BYTE* image, ULONG bytes, LONG height) {
    return ok(xl_readimage_hdr(xl, 0, (WORD)height, 0, 1, bytes)) &&
           ok(xl_embeddeddata_data(xl, image, bytes)) && ok(xl_endimage(xl));
}

} // namespace

BOOL DrawImage(PXLPDEV pdev, SURFOBJ* source, SURFOBJ* mask, LONG width, LONG height,
               POINTL* srcPoint, POINTL* maskPoint, RECTL* dst, XLATEOBJ* xlate, BYTE rop3,
               ImageInfo* info, CLIPOBJ* clip) {
    // The placement comes from the ImageInfo; mask and destination are not used.
    (void)mask, (void)maskPoint, (void)dst;
    if (!pdev || !info) return FALSE;
    if (!source || !source->pvScan0) return TRUE;
    if (width <= 0 || height <= 0 || info->outWidth <= 0 || info->outHeight <= 0) return TRUE;
    const ULONG bpp = ConvertBpp(source->iBitmapFormat);
    // Only whole-byte pixels can be read as columns.
    if (!bpp || (info->rotate && bpp < 8)) return FALSE;
    const ULONG outBpp = bpp <= 8 ? bpp : 24;
    const POINTL sp = srcPoint ? *srcPoint : POINTL{0, 0};

    // The source extent as the image sees it, turned when rotated.
    info->srcWidth = info->rotate ? height : width;
    info->srcHeight = info->rotate ? width : height;

    // Colour images denser than the document type needs are reduced, unless
    // the spool side halftones them, the ROP is not a plain copy, or the
    // clip is complex and the switch keeps such images whole.
    info->reduction = 1;
    if (DDMS_GetBool(pdev, EXTRA_RESOLUTION_CONVERSION) && outBpp == 24 && !info->halftone &&
        rop3 == 0xCC &&
        !(DDMS_GetBool(pdev, EXTRA_NO_RESCONV_WITH_CLIPRGN) && clip &&
          clip->iDComplexity == DC_COMPLEX))
        info->reduction =
            (WORD)(DDMS_GetBool(pdev, EXTRA_RESCONV_FIX_RATE) ? GetResolutionConvRate2(pdev, info)
                                                              : GetResolutionConvRate(pdev, info));
    const bool fractional = GetReduceSize(pdev, info) != 0;

    if (!fitsWire(info->sentWidth) || !fitsWire(info->sentHeight) || !fitsWire(info->outWidth) ||
        !fitsWire(info->outHeight))
        return FALSE;
    const uint64_t rowBytes = ((uint64_t)info->sentWidth * outBpp + 7) / 8;
    const uint64_t imageBytes = rowBytes * (uint64_t)info->sentHeight;
    if (imageBytes > kBlockMax) return FALSE;

    // The rows go out a band at a time behind one ReadImage of the whole
    // image: the same bytes as one block, without holding the image.
    const LONG bandRows =
        (LONG)std::clamp<uint64_t>(kBandBytes / rowBytes, 1, (uint64_t)info->sentHeight);
    auto* band = static_cast<BYTE*>(EngAllocMem(0, (ULONG)(rowBytes * bandRows), XL_POOL_TAG));
    if (!band) return FALSE;
    XlLineReader reader;
    if (!XlLineReaderInit(&reader, source, width, height, &sp, xlate, info)) {
        EngFreeMem(band);
        return FALSE;
    }
    XlReduction red{};
    const bool reduced = info->reduction != 1;
    if (reduced && !XlReductionInit(&red, info, fractional)) {
        XlLineReaderFree(&reader);
        EngFreeMem(band);
        return FALSE;
    }

    PXLENC xl = &pdev->xl;
    bool done = true;
    if (info->rotate) {
        done = ok(xl_setpagerotation(xl, 90));
        if (done) info->rotationWritten = 1;
    }
    done = done && ok(xl_setcursor(xl, info->outRect.left, info->outRect.top));
    if (done && outBpp <= 8) {
        ULONG entries[256];
        BYTE palette[3 * 256];
        const ULONG count = XlImagePalette(xlate, bpp, entries);
        packPalette(entries, count, palette);
        done = ok(xl_setcolorspace_palette(xl, 2, XL_COLORSPACE_RGB, XL_PALETTEDEPTH_8, 3 * count,
                                           palette));
    } else if (done) {
        done = ok(xl_setcolorspace_simple(xl, 2, XL_COLORSPACE_RGB));
    }
    done = done &&
           ok(xl_beginimage(xl, outBpp <= 8 ? XL_COLORMAPPING_INDEXED : XL_COLORMAPPING_DIRECT,
                            colorDepth(outBpp), (WORD)info->sentWidth, (WORD)info->sentHeight,
                            (WORD)info->outWidth, (WORD)info->outHeight)) &&
           ok(xl_readimage_hdr(xl, 0, (WORD)info->sentHeight, 0, 1, (ULONG)imageBytes));

    // Output lines k = sent height - 1 down to 0, the first nearest the read
    // start.
    const bool mirror = info->rotate ? info->flipY : info->flipX;
    LONG k = info->sentHeight - 1;
    while (done && k >= 0) {
        BYTE* out = band;
        LONG rows = 0;
        for (; rows < bandRows && k >= 0; ++rows, --k, out += rowBytes) {
            if (!reduced) {
                // Mirrored in the line buffer, whose zeroed byte after the
                // row the 1- and 4-bpp mirrors read.
                BYTE* row = XlReadLine(&reader);
                if (mirror) SetMirrorX(row, (ULONG)info->sentWidth, (ULONG)rowBytes, outBpp);
                std::memcpy(out, row, (size_t)rowBytes);
                clearPadding(out, (ULONG)info->sentWidth, (ULONG)rowBytes, outBpp);
                continue;
            }
            if (fractional)
                MakeResolutionConvData2(&reader, &red, out, k, info);
            else
                MakeResolutionConvData(&reader, &red, out, k, info);
            if (mirror) SetMirrorX(out, (ULONG)info->sentWidth, (ULONG)rowBytes, outBpp);
        }
        done = ok(xl_embeddeddata_data(xl, band, (ULONG)(rowBytes * rows)));
    }
    done = done && ok(xl_endimage(xl));
    XlReductionFree(&red);
    XlLineReaderFree(&reader);
    EngFreeMem(band);
    // The page is turned back on every way out once it was turned.
    if (info->rotationWritten) {
        info->rotationWritten = 0;
        if (!ok(xl_setpagerotation(xl, 270))) done = false;
    }
    return done ? TRUE : FALSE;
}

BOOL DrawImageMask(PXLPDEV pdev, SURFOBJ* source, LONG width, LONG height, POINTL* srcPoint,
                   RECTL* dst, XLATEOBJ* xlate, BRUSHOBJ* brush, BYTE rop3, ImageInfo* info) {
    // The brush and ROP are set by the caller.
    (void)brush, (void)rop3;
    if (!pdev || !dst || !info) return FALSE;
    if (!source || !source->pvScan0) return TRUE;
    const RECTL d{std::min(dst->left, dst->right), std::min(dst->top, dst->bottom),
                  std::max(dst->left, dst->right), std::max(dst->top, dst->bottom)};
    const int64_t dw = (int64_t)d.right - d.left, dh = (int64_t)d.bottom - d.top;
    if (width <= 0 || height <= 0 || dw <= 0 || dh <= 0) return TRUE;
    const ULONG bpp = ConvertBpp(source->iBitmapFormat);
    if (!bpp) return FALSE;
    // A mask is never turned: it goes out at the source's own size.
    info->sentWidth = width;
    info->sentHeight = height;
    if (!fitsWire(width) || !fitsWire(height) || !fitsWire(dw) || !fitsWire(dh)) return FALSE;
    const POINTL sp = srcPoint ? *srcPoint : POINTL{0, 0};
    const uint64_t rowBytes = ((uint64_t)width + 7) / 8;
    const uint64_t imageBytes = rowBytes * (uint64_t)height;
    const uint64_t startBits = (uint64_t)sp.x * bpp;
    const ULONG bitOffset = (ULONG)(startBits & 7);
    // The source pixels of one row, shifted to the byte, and the row as bits.
    const uint64_t lineBytes = ((uint64_t)width * bpp + 7) / 8;
    if (imageBytes > kBlockMax || lineBytes + 1 > kBlockMax) return FALSE;

    auto* image = static_cast<BYTE*>(EngAllocMem(0, (ULONG)imageBytes, XL_POOL_TAG));
    auto* line = static_cast<BYTE*>(EngAllocMem(FL_ZERO_MEMORY, (ULONG)lineBytes + 1, XL_POOL_TAG));
    auto* bits = static_cast<BYTE*>(EngAllocMem(FL_ZERO_MEMORY, (ULONG)rowBytes + 1, XL_POOL_TAG));
    auto release = [&] {
        if (image) EngFreeMem(image);
        if (line) EngFreeMem(line);
        if (bits) EngFreeMem(bits);
    };
    if (!image || !line || !bits) {
        release();
        return FALSE;
    }
    const ULONG plan = CheckXlateObj(xlate, bpp);
    const ptrdiff_t delta = source->lDelta;
    const BYTE* first =
        static_cast<const BYTE*>(source->pvScan0) + (ptrdiff_t)sp.y * delta + startBits / 8;
    for (LONG y = 0; y < height; ++y) {
        const LONG row = info->flipY ? height - 1 - y : y;
        ShiftLeft(first + row * delta, line, (ULONG)(width * bpp), bitOffset);
        if (bpp == 1)
            std::memcpy(bits, line, (size_t)rowBytes);
        else
            XlateColorAndXbppTo1bppForRop184(line, bits, xlate, plan, bpp, (ULONG)width);
        if (info->flipX) SetMirrorX(bits, (ULONG)width, (ULONG)rowBytes, 1);
        BYTE* out = image + (size_t)y * rowBytes;
        std::memcpy(out, bits, (size_t)rowBytes);
        clearPadding(out, (ULONG)width, (ULONG)rowBytes, 1);
    }

    // Two grey levels: a one-bit source keeps its own indexes, white where
    // its entry is white; every other source was turned into white bits.
    BYTE palette[2] = {0, 255};
    if (bpp == 1) {
        ULONG entries[2];
        XlImagePalette(xlate, 1, entries);
        for (int i = 0; i < 2; ++i)
            palette[i] = entries[i] == 0xFFFFFF ? 255 : 0;
    }
    PXLENC xl = &pdev->xl;
    const bool done =
        ok(xl_setcursor(xl, d.left, d.top)) &&
        ok(xl_setcolorspace_palette(xl, 2, XL_COLORSPACE_GRAY, XL_PALETTEDEPTH_8, 2, palette)) &&
        ok(xl_beginimage(xl, XL_COLORMAPPING_INDEXED, XL_COLORDEPTH_1, (WORD)width, (WORD)height,
                         (WORD)dw, (WORD)dh)) &&
        sendBlock(xl, image, (ULONG)imageBytes, height);
    release();
    return done ? TRUE : FALSE;
}
