// Paths and the printer's clip region. The engine's paths go out as PCL XL
// path operators, simple shapes as single operators; every drawing call
// brings the printer's clip in line with its CLIPOBJ through bDoClipObj,
// which remembers what it sent last so that an unchanged clip is not sent
// again.
//
// Engine coordinates are 28.4 fixed point; they reach the encoder as whole
// device pixels, shifted right by 4 (toward minus infinity).
#pragma once

#include "gdi/xlpdev.h"

#include "win/winddi_draw.h"

// States of the record's clip.
constexpr ULONG XL_CLIP_PAGE = 0;  // the printer clips to the page
constexpr ULONG XL_CLIP_RECT = 1;  // to clipRect
constexpr ULONG XL_CLIP_PATH = 2;  // to the path kept in clipPath
constexpr ULONG XL_CLIP_RESET = 3; // unknown: the next clip decision writes SetClipToPage first

// Modes of DrvCommonPath; only XL_PATH_CLIP changes what is sent.
constexpr int XL_PATH_STROKE = 1;
constexpr int XL_PATH_FILL = 2;
constexpr int XL_PATH_STROKEFILL = 3;
constexpr int XL_PATH_CLIP = 4;

// Answers of DoCacheClipPath.
constexpr int XL_CLIPCACHE_FAILED = 0;
constexpr int XL_CLIPCACHE_SAME = 1;      // the printer already has it
constexpr int XL_CLIPCACHE_FROM_COPY = 2; // send it from the record's copy
constexpr int XL_CLIPCACHE_FROM_PATH = 3; // send it from the engine's path

// The encoder's graphics-state cache and the clip state together, as a new
// sheet side or the banner page finds the printer: clip state
// XL_CLIP_RESET, the path copy freed.
void XlInitCgs(PXLPDEV pdev);
// SetClipToPage written outside the clip decision (a logical page start):
// the record's clip becomes the page and its path copy is dropped; on a
// failed write the state becomes XL_CLIP_RESET. TRUE or FALSE.
BOOL XlSetClipToPage(PXLPDEV pdev);

// The path as NewPath and its subpaths, from `path` or, when it is null,
// from `count` batch records of a path copy. `drawn` (may be null) tells
// whether any line, curve or rectangle was written.
BOOL DrvCommonPath(PXLPDEV pdev, PATHOBJ* path, const PATHDATA* batches, ULONG count, BOOL* drawn,
                   int mode);
// Brings the printer's clip in line with `clip` (null: no clip) for an
// object of `bounds` (device pixels, right and bottom exclusive; null: not
// known). FALSE when a write failed or the clip cannot be sent.
BOOL bDoClipObj(PXLPDEV pdev, CLIPOBJ* clip, const RECTL* bounds);
// Compares `clipPath` with the record's copy and keeps it: XL_CLIPCACHE_*.
int DoCacheClipPath(PXLPDEV pdev, PATHOBJ* clipPath);

// No paint for the brush (`brush`) or the pen, in the RGB colour space.
BOOL XlSetNullSource(PXLPDEV pdev, bool brush);

// ---- Shape tests (points in 28.4) --------------------------------------------------
// One closed axis-aligned rectangle whose first edge is horizontal.
BOOL IsOneRect(const PATHDATA* batch);
// A closed two-point figure; `out` receives the one-pixel-wide quadrilateral
// (pixels) that stands for it.
BOOL IsEmptyRect(const PATHDATA* batch, POINTL out[4]);
// The pen can be drawn by a single Ellipse (mode 1) or Rectangle (mode 2).
BOOL IsDirect(const LINEATTRS* line, XFORMOBJ* xform, int mode);
// For a closed four-point subpath that runs the way RectanglePath runs,
// writes that RectanglePath: 1 written, 0 not such a subpath, -1 the write
// failed.
int _isrightbox(PXLPDEV pdev, const POINTFIX p[4], int mode);
// The fill of a rectangle (or, `path` null, of any object) under a DC_RECT
// clip that does not hold `bounds` is clipped by the driver itself.
BOOL IsSelfClip(PATHOBJ* path, CLIPOBJ* clip, const RECTL* bounds);
// The 28.4 rectangle intersected with the clip's bounds.
void SelfClipFX(RECTL* out, LONG left, LONG top, LONG right, LONG bottom, const CLIPOBJ* clip);

// ---- Utilities ----------------------------------------------------------------------
// {min x, min y, max x, max y}; for pixel values and 28.4 values alike. The
// mode is not used.
void VRM_WinRect2DevRectLONG(RECTL* out, LONG x1, LONG y1, LONG x2, LONG y2, int mode);
void ConvertPointfixParam(POINTL* out, const POINTFIX* in, ULONG n);
// The two points an edge that steps by one pixel becomes when a clip region
// is widened: the long side on the larger x (or y).
void ExpandClipPathPoints(POINTL out[2], LONG x0, LONG y0, LONG x1, LONG y1);

// A path copy is one block: a PATHDATA record per batch, in enumeration
// order, each pointing at its points inside the block, then the points of
// all batches. It is compared and copied only with blocks of its own kind.
// Byte size of a copy of `path` and its batch count; 0 for an empty path or
// one too large for a copy.
ULONG GetPathDataSize(PATHOBJ* path, ULONG* batches);
// Fills a copy of `size` bytes and `batches` records; FALSE for a size or
// count of 0, or a path that does not fit them.
BOOL EnumPathData(BYTE* block, PATHOBJ* path, ULONG size, ULONG batches);
// 0 when the flags and counts of every record and all points are equal.
int PathDataCmp(const BYTE* copy, const BYTE* candidate, ULONG batches, ULONG size);
// Copies `candidate` over `copy` and points its records into `copy`.
void PathDataCpy(BYTE* copy, const BYTE* candidate, ULONG batches, ULONG size);
