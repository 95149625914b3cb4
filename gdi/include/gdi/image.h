// Source images of the blits: the placement record the blit entries fill and
// image output reads, the colour translation of source rows to device
// colours, and the image writers.
#pragma once

#include "gdi/xlpdev.h"

#include "win/winddi_draw.h"

#include <array>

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

// ---- Row assembly ------------------------------------------------------------------
// Entry i is i with its eight bits in reverse order.
extern const std::array<BYTE, 256> BitReverse;

// Where reading of the area starting at `first` (its top-left byte) begins for
// the order `info` asks: rows top down or bottom up, or, turned, columns from
// the left or the right.
const BYTE* SetSrcHead(const BYTE* first, LONG width, LONG height, LONG delta, ULONG bpp,
                       const ImageInfo* info);
// Copies one output line from `pos` into `line` (`lineBytes` bytes of a row,
// or a column read upward when turned) and answers where the next one starts.
const BYTE* MakeOneLine(BYTE* line, const BYTE* pos, LONG delta, ULONG lineBytes, ULONG bpp,
                        const ImageInfo* info);
// Where output line `index` (counted down from the one at `start`) is read.
const BYTE* SearchLineHead(LONG index, const BYTE* start, LONG delta, ULONG bpp,
                           const ImageInfo* info);
// The first `bytes` bytes of `row` moved left by `bits` (1..7); reads the
// byte after them, which the row buffers keep zeroed.
void ShiftData(BYTE* row, ULONG bytes, ULONG bits);
// Copies `bitCount` bits from `bits` bits into `src` to the start of `dst`,
// reading no byte of `src` past the last of those bits.
void ShiftLeft(const BYTE* src, BYTE* dst, ULONG bitCount, ULONG bits);
// Mirrors a row of `pixels` pixels (`rowBytes` bytes, one byte more readable)
// end for end.
void SetMirrorX(BYTE* row, ULONG pixels, ULONG rowBytes, ULONG bpp);

// The palette an indexed (1-, 4- or 8-bpp) image goes out with: 2, 16 or 256
// device colours, the translation's table where it has them, else what the
// translation answers for the index; 0 for an entry it cannot give. Answers
// the entry count.
ULONG XlImagePalette(XLATEOBJ* xlate, ULONG bpp, ULONG* entries);

// The palette index of pixel x of an indexed row of 1, 4 or 8 bits a pixel
// (the first pixel in the high bits of its byte).
inline ULONG XlPixelIndex(const BYTE* row, ULONG x, ULONG bpp) {
    switch (bpp) {
    case 1:
        return row[x >> 3] >> (7 - (x & 7)) & 1;
    case 4:
        return x & 1 ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
    default:
        return row[x];
    }
}

// Reads the lines of a source area as image output sends them (before any
// mirroring): shifted to the byte and, for direct sources, as 3-byte device
// colours. The buffers come from the pool, one zeroed byte longer than a line.
struct XlLineReader {
    const BYTE* pos;
    LONG delta;
    ULONG bpp;
    ULONG pixels;    // pixels of one output line
    ULONG lineBytes; // bytes copied from the source for one line
    ULONG bitOffset; // bits of the first byte before the area
    ULONG plan;      // CheckXlateObj, with XL_XLATE_SHIFT
    XLATEOBJ* xlate;
    const ImageInfo* info;
    BYTE* line;
    BYTE* colours;    // XL_XLATE_PIXEL only
    const BYTE* head; // where reading began (SetSrcHead)
    // A turned source's lines are its columns: they are taken a band at a
    // time, each scan line read once across the band's columns, rather than
    // a pixel from every scan line for each column.
    const BYTE* first; // the area's top-left byte
    LONG width;        // the area's size in the source
    LONG height;
    LONG next;      // the next line in reading order (0: the one at head)
    BYTE* columns;  // turned only: `bandLines` lines of lineBytes bytes
    LONG bandLines; // how many the band holds
    LONG bandFirst; // the first of them in reading order, -1 for none yet
    LONG bandCount; // how many it holds now
};
// Sets the reader on the width x height area at srcPoint (inside the bitmap)
// for the order of `info`. FALSE when a buffer cannot be had (nothing to free).
BOOL XlLineReaderInit(XlLineReader* r, SURFOBJ* source, LONG width, LONG height,
                      const POINTL* srcPoint, XLATEOBJ* xlate, const ImageInfo* info);
void XlLineReaderFree(XlLineReader* r);
// The next line: `pixels` pixels at the source's depth for indexed sources,
// else 3-byte device colours.
BYTE* XlReadLine(XlLineReader* r);
// Line `index` as SearchLineHead counts it (the first read is the last
// index), read as XlReadLine reads; the next XlReadLine follows it.
BYTE* XlReadLineAt(XlLineReader* r, LONG index);

// ---- Resolution reduction ------------------------------------------------------------
// Images denser than the document type asks for are averaged down before they
// are sent: by a whole factor (at most 16, so that a group's sums stay small)
// or, in the fixed-rate mode, by an 8.8 fixed-point factor with a fraction.
constexpr ULONG XL_REDUCE_MAX = 16;
constexpr ULONG XL_REDUCE_FIXED_MAX = 16 << 8;

// The factor for the image's effective resolution against the document
// type's target: a whole factor, 1 for none.
ULONG GetResolutionConvRate(PXLPDEV pdev, const ImageInfo* info);
// The same as an 8.8 fixed-point factor; 1 for none.
ULONG GetResolutionConvRate2(PXLPDEV pdev, const ImageInfo* info);
// The sent size for the factor in info->reduction; a whole fixed-point
// factor is turned into the integer one there. 1 when the factor has a
// fraction (bilinear reduction), else 0.
ULONG GetReduceSize(PXLPDEV pdev, ImageInfo* info);

// What one image's reduction keeps between its output lines.
struct XlReduction {
    ULONG factor;   // info->reduction after GetReduceSize
    DWORD* sums;    // whole factor: three sums a sent pixel
    BYTE* lines[2]; // with a fraction: two source lines, 3 bytes a pixel
    LONG held[2];   // the line indexes they hold, -1 for none
    WORD* blend;    // with a fraction: the two lines weighed into one, in the second's block
};
// Sets up the buffers for the factor of `info` (not 1) over the reader's
// lines. FALSE when a buffer cannot be had (nothing to free).
BOOL XlReductionInit(XlReduction* red, const ImageInfo* info, BOOL fractional);
void XlReductionFree(XlReduction* red);
// Output line k (counted down from sent height - 1, as the lines are read)
// of a whole-factor reduction: the average of each group of source pixels
// into `out` (3 bytes a sent pixel). The first line called takes the source
// lines left over by the others; the last column group is the remaining
// width.
void MakeResolutionConvData(XlLineReader* r, XlReduction* red, BYTE* out, LONG k,
                            const ImageInfo* info);
// Output line k of a fractional reduction: each sent pixel filtered
// bilinearly from the two nearest source lines and columns.
void MakeResolutionConvData2(XlLineReader* r, XlReduction* red, BYTE* out, LONG k,
                             const ImageInfo* info);

// The area of `source` (width x height from srcPoint, inside the bitmap) as
// one PCL XL image placed by `info`. TRUE, or FALSE when it was not written.
BOOL DrawImage(PXLPDEV pdev, SURFOBJ* source, SURFOBJ* mask, LONG width, LONG height,
               POINTL* srcPoint, POINTL* maskPoint, RECTL* dst, XLATEOBJ* xlate, BYTE rop3,
               ImageInfo* info, CLIPOBJ* clip);
// A black-and-white source as a one-bit mask image painted in the brush.
BOOL DrawImageMask(PXLPDEV pdev, SURFOBJ* source, LONG width, LONG height, POINTL* srcPoint,
                   RECTL* dst, XLATEOBJ* xlate, BRUSHOBJ* brush, BYTE rop3, ImageInfo* info);
// Whether the area holds a pixel that is not grey; FALSE also when a buffer
// cannot be had.
BOOL IsColorImage(PXLPDEV pdev, SURFOBJ* source, LONG width, LONG height, POINTL* srcPoint,
                  XLATEOBJ* xlate, ImageInfo* info);
