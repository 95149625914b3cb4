// The PCL XL font headers of downloaded fonts: a TrueType font with the
// tables the printer needs in its "GT" segment, a bitmap font with its "BR"
// resolution segment. Every number in a header is big-endian.
#pragma once

#include "gdi/xlfont_tt.h"
#include "gdi/xltext.h"

// Font scaling technologies of the header.
constexpr BYTE XL_FONTTECH_TRUETYPE = 1;
constexpr BYTE XL_FONTTECH_BITMAP = 254;

// Sizes of the fixed pieces: the format-0 header, the "BR" and NULL
// segments, a segment's tag and size, the sfnt offset table and one
// directory entry of the "GT" segment.
constexpr ULONG XL_FONTHEADER_SIZE = 8;
constexpr ULONG XL_BRSEGMENT_SIZE = 10;
constexpr ULONG XL_NULLSEGMENT_SIZE = 6;
constexpr ULONG XL_SEGMENT_HEAD_SIZE = 6;
constexpr ULONG XL_GT_OFFSET_TABLE_SIZE = 12;
constexpr ULONG XL_GT_DIR_ENTRY_SIZE = 16;
// The most header bytes one ReadFontHeader carries (FontHeaderLength is 16 bits).
constexpr ULONG XL_READFONTHEADER_MAX = 0xFFFF;

// The tables a TrueType header carries, sorted by tag: without spacing
// metrics, with horizontal ones, with horizontal and vertical ones.
extern const ULONG FontHeaderNames_woM[6];
extern const ULONG FontHeaderNames_wHM[8];
extern const ULONG FontHeaderNames_wHVM[10];
// The list for the run: by DEBUG_FONT_HEADER_SPACING and the info's
// vertical-metrics flag.
const ULONG* xltext_FontHeaderNames(PXLPDEV pdev, const TTTableInfo* info, ULONG* count);

// The 8-byte format-0 header. 0.
int xltext_Create_XLFontHeader(PXLPDEV pdev, BYTE technology, WORD symbolSet, WORD chars,
                               BYTE* out);
// The "BR" segment: the printer's x and y resolution. 0.
int xltext_Create_BRSegment(PXLPDEV pdev, BYTE* out);
// The NULL segment that ends a header. 0.
int xltext_Create_NULLSegment(PXLPDEV pdev, BYTE* out);
// The "GT" segment (tag, size, then `segmentSize` bytes of offset table,
// directory and tables) of the listed tables into `out`, which takes
// XL_SEGMENT_HEAD_SIZE + segmentSize bytes. 0, or -1 when the tables do not
// fit the size.
int xltext_Create_GTSegment(PXLPDEV pdev, const TTTableInfo* info, ULONG segmentSize, BYTE* out,
                            const ULONG* tags, ULONG count);

// BeginFontHeader, the header in ReadFontHeader pieces, EndFontHeader, for a
// font declaring `chars` characters. 0 or -1.
int xltext_SendFontHeader_TT(PXLPDEV pdev, WORD chars, const FontGS* gs, const TTTableInfo* info);
int xltext_SendFontHeader_BM(PXLPDEV pdev, WORD chars, const FontGS* gs);
