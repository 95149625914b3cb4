// Blits by raster operation: what DrvBitBlt, DrvStretchBlt and DrvCopyBits
// become (a black or white rectangle, a brush rectangle, nothing, a source
// image or a mask image), and the tests and placement they decide by.
#pragma once

#include "gdi/image.h"

// Fills the placement of an image from source rectangle `src` to
// destination `dst` (either may be given in any corner order) and gives the
// normalised source size in `size`. info->rotate is the caller's, set before.
void SetImageInfo(PXLPDEV pdev, const RECTL* src, const RECTL* dst, SIZEL* size, CLIPOBJ* clip,
                  ImageInfo* info);
// 1 when images of more than 8 bpp are sent turned on this page, else 0.
// CheckPageRotate2 is the variant of EXTRA_BITMAP_ROTATION_A4_MC.
ULONG CheckPageRotate(PXLPDEV pdev);
ULONG CheckPageRotate2(PXLPDEV pdev);
// Whether the spool side halftones this source image, so that it is sent
// neither turned nor reduced; `stretch`: also the sizes must be equal.
BOOL IsHalftoneBlit(PXLPDEV pdev, SURFOBJ* source, const ImageInfo* info, BOOL stretch);
// 1 when the blit becomes a one-bit mask image painted in a solid brush:
// ROP 0xB8 or 0xE2 and a source all black or white in device colours.
ULONG IsRop184(PXLPDEV pdev, SURFOBJ* source, LONG width, LONG height, POINTL* srcPoint,
               XLATEOBJ* xlate, BRUSHOBJ* brush, BYTE rop3);

// An unstretched rectangle (width x height its own size) under a DC_RECT
// clip that does not hold it is clipped by the driver itself.
BOOL IsSelfClipImage(LONG width, LONG height, CLIPOBJ* clip, const RECTL* rect);
// The rectangle intersected with the clip's bounds.
void SelfClipImage(CLIPOBJ* clip, RECTL* out, LONG left, LONG top, LONG right, LONG bottom);
// The rectangle (right and bottom exclusive) filled with the current brush
// under the clip. An empty intersection with a self-clipped rectangle draws
// nothing. FALSE when a write failed.
BOOL OutputClipRect(PXLPDEV pdev, const RECTL* rect, LONG width, LONG height, CLIPOBJ* clip);

// A blit in which the source takes part: the source clipped to its bitmap,
// the brush and ROP set, the clip sent, then a mask image or an image.
BOOL DoSourceCopy(PXLPDEV pdev, CLIPOBJ* clip, SURFOBJ* source, SURFOBJ* mask, LONG width,
                  LONG height, POINTL* srcPoint, POINTL* maskPoint, RECTL* dst, XLATEOBJ* xlate,
                  BRUSHOBJ* brush, POINTL* brushOrigin, BYTE rop3, ImageInfo* info);
