// Source images of the blits: the placement record the blit entries fill and
// image output reads, the colour translation of source rows to device
// colours, and the image writers.
#pragma once

#include "gdi/xlpdev.h"

#include "win/winddi_draw.h"

// Where and how one source image lands; a zero-filled local record of the
// blit call, filled by SetImageInfo and the blit entries.
struct ImageInfo {
    ULONG flipX;           // the destination was given right to left
    ULONG flipY;           // the destination was given bottom to top
    ULONG rotate;          // the image is sent turned by 90 degrees
    ULONG rotationWritten; // image output has written SetPageRotation 90
    WORD reduction;        // 1, or the resolution-reduction factor of image output
    ULONG halftone;        // the spool side halftones it: neither turned nor reduced
    RECTL srcRect;         // normalised
    LONG srcWidth;         // source extent; when turned, the height
    LONG srcHeight;        // when turned, the width
    LONG sentWidth;        // SourceWidth and SourceHeight as sent
    LONG sentHeight;
    RECTL dstRect; // normalised, device pixels
    // The destination in the image's own frame: dstRect, or when turned
    // {-bottom, left, -top, right}.
    RECTL outRect;
    LONG outWidth;
    LONG outHeight;
};

// Bits of a translation plan (CheckXlateObj).
constexpr ULONG XL_XLATE_SHIFT = 1; // the source starts inside a byte
constexpr ULONG XL_XLATE_PIXEL = 2; // each pixel goes out as a device colour
constexpr ULONG XL_XLATE_SWAP = 4;  // ... by turning its bytes round
constexpr ULONG XL_XLATE_LOW3 = 8;  // ... by taking its three low bytes

// How the pixels of a `bpp` source become device colours, from what the
// translation answers for 0xFF, 0xFF00, 0xFF0000 and 0xFF000000: 0 for no
// translation or an indexed source (its palette goes out instead), else
// XL_XLATE_PIXEL with SWAP for a byte swap, LOW3 for a 32-bpp identity.
ULONG CheckXlateObj(XLATEOBJ* xlate, ULONG bpp);
// `count` pixels of a 16-, 24- or 32-bpp row as 3-byte device colours, low
// byte first.
void XlateColor(const BYTE* src, BYTE* out, XLATEOBJ* xlate, ULONG plan, ULONG bpp, ULONG count);
// `count` pixels as one bit each, the first in bit 7, set where the pixel's
// device colour is white. Indexed pixels are looked up in the translation's
// table; an index past it, or no table, counts as not white.
void XlateColorAndXbppTo1bppForRop184(const BYTE* src, BYTE* out, XLATEOBJ* xlate, ULONG plan,
                                      ULONG bpp, ULONG count);

// The area of `source` (width x height from srcPoint, inside the bitmap) as
// one PCL XL image placed by `info`. TRUE, or FALSE when it was not written.
BOOL DrawImage(PXLPDEV pdev, SURFOBJ* source, SURFOBJ* mask, LONG width, LONG height,
               POINTL* srcPoint, POINTL* maskPoint, RECTL* dst, XLATEOBJ* xlate, BYTE rop3,
               ImageInfo* info, CLIPOBJ* clip);
// A black-and-white source as a one-bit mask image painted in the brush.
BOOL DrawImageMask(PXLPDEV pdev, SURFOBJ* source, LONG width, LONG height, POINTL* srcPoint,
                   RECTL* dst, XLATEOBJ* xlate, BRUSHOBJ* brush, BYTE rop3, ImageInfo* info);
// Whether the area holds a pixel that is not grey.
BOOL IsColorImage(PXLPDEV pdev, SURFOBJ* source, LONG width, LONG height, POINTL* srcPoint,
                  XLATEOBJ* xlate, ImageInfo* info);
