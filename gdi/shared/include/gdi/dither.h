// The halftone test of a page layout and the dither patterns of the document
// type, which the spool side applies to the images the renderer keeps
// unreduced for it. Both libraries run the one algorithm in dither.cpp of
// this folder; each gives it its own context through the seam below: the
// renderer its XLPDEV, the spool side its job context.
#pragma once

#include "common/devmode.h"

#include "win/types.h"

#ifdef QOVA_KERNEL_MODE
struct XLPDEV;
typedef XLPDEV DITHERCONTEXT;
#else
struct XlComContext;
typedef XlComContext DITHERCONTEXT;
#endif

// The pattern last read and the key it was read for, kept with the context.
// `block` is the whole device-data item, `matrix` and `toneTable` point into
// it; all zero while nothing is cached.
struct DitherCache {
    BYTE* block;
    const BYTE* matrix;    // width x height thresholds, row by row
    const BYTE* toneTable; // 256 bytes, indexed by the grey level
    WORD width;
    WORD height;
    WORD resolution; // key: document-type resolution, print quality, image screen
    WORD quality;
    WORD screen;
};

// Layout of the dither-pattern set (device-data binary item DDD_BIN_DITHER),
// little-endian, offsets from the start of the item: an index table of i16
// pattern numbers at DITHER_INDEX_AT + 2 x (12 r + 4 q + s) (r 0 for 1200 dpi,
// 1 for 600, 2 for 300; q = print quality - 1; s = image screen - 1; negative:
// no pattern), the i16 pattern count, then one record a pattern: i16 width,
// i16 height, u32 offset of the matrix, u32 offset of the tone table.
constexpr DWORD DITHER_INDEX_AT = 4;
constexpr DWORD DITHER_COUNT_AT = 76;
constexpr DWORD DITHER_RECORDS_AT = 78;
constexpr DWORD DITHER_RECORD_BYTES = 12;
constexpr DWORD DITHER_TONE_BYTES = 256;
constexpr int DITHER_RESOLUTIONS = 3;
constexpr int DITHER_QUALITIES = 3;
constexpr int DITHER_SCREENS = 4;

// 1 when the page layout lets images be halftoned (scale 100 %, no N-up, the
// normal layout, and no margin shift or no kept width), else 0 (also for null).
ULONG CheckDitherConvert(const VrmDevmode* devmode);

// The threshold matrix for the resolution, print quality and image screen of
// the context's DEVMODE, its size and tone table through the out arguments
// (each may be null, each zero when there is none); null when the document
// type does not allow halftoning or the device data holds no usable pattern.
// The pattern is read once per key and kept in the context's cache.
const BYTE* GetDitherPattern(DITHERCONTEXT* context, WORD* width, WORD* height,
                             const BYTE** toneTable);
// Releases the cached pattern and empties the cache.
void FreeDitherPattern(DITHERCONTEXT* context);

// ---- The seam: each library defines these for its own context ----------------
// The context's cache and the DEVMODE it prints with.
DitherCache* DitherCacheOf(DITHERCONTEXT* context);
const VrmDevmode* DitherDevmodeOf(DITHERCONTEXT* context);
// The whole item DDD_BIN_DITHER of the context's device data as a block of the
// library's memory and its size; null (size 0) when it cannot be read.
BYTE* GetDitherBinaryData(DITHERCONTEXT* context, DWORD* size);
// Releases a block GetDitherBinaryData handed out; null is ignored.
void FREEDITHER(DITHERCONTEXT* context, void* block);
