// The character records of downloaded fonts: TrueType glyph outlines with
// their metrics, and glyph bitmaps of the engine, emboldened when the font
// simulates bold. Every number in a record is big-endian.
#pragma once

#include "gdi/xlfont_tt.h"
#include "gdi/xltext.h"

// The char code components of a composite glyph are sent under.
constexpr WORD XL_COMPONENT_CHARCODE = 0xFFFF;
// How deep composites may nest; deeper ones fail their glyph.
constexpr ULONG XL_COMPOSITE_DEPTH_MAX = 16;

// Record classes of a TrueType character: metrics in the header's tables,
// horizontal metrics in the record, horizontal and vertical ones.
constexpr BYTE XL_TTCHAR_CLASS_PLAIN = 0;
constexpr BYTE XL_TTCHAR_CLASS_H = 1;
constexpr BYTE XL_TTCHAR_CLASS_HV = 2;

// Composite glyph flags the component list is walked by.
constexpr WORD XL_TTC_ARG_1_AND_2_ARE_WORDS = 0x0001;
constexpr WORD XL_TTC_WE_HAVE_A_SCALE = 0x0008;
constexpr WORD XL_TTC_MORE_COMPONENTS = 0x0020;
constexpr WORD XL_TTC_WE_HAVE_AN_X_AND_Y_SCALE = 0x0040;
constexpr WORD XL_TTC_WE_HAVE_A_TWO_BY_TWO = 0x0080;
// The composite takes this component's metrics.
constexpr WORD XL_TTC_USE_MY_METRICS = 0x0200;

// ReadChar of the glyph's record under `code`, then its components when it
// is a composite. 0 or -1.
int xltext_SendChar_TT(PXLPDEV pdev, WORD glyph, WORD code, const FontGS* gs,
                       const TTTableInfo* info);
// Every component of a composite glyph under XL_COMPONENT_CHARCODE. 0 or -1.
int xltext_SendChar_Composite(PXLPDEV pdev, WORD glyph, const FontGS* gs, const TTTableInfo* info);
// The glyph's 'glyf' bytes (none for an empty glyph) and whether it is a
// composite. 0, or -1 when the glyph or its 'loca' entry lies outside its
// table.
int xltext_GetGlyph(PXLPDEV pdev, WORD glyph, ULONG* length, const BYTE** data, BOOL* composite,
                    const TTTableInfo* info);
// Advance and side bearing of the glyph from 'hmtx' and 'vmtx'. 0, or -1
// when the table is missing or the entry lies outside it.
int xltext_GetAWandLSB(PXLPDEV pdev, WORD glyph, WORD* advance, SHORT* lsb,
                       const TTTableInfo* info);
int xltext_GetAHandTSB(PXLPDEV pdev, WORD glyph, WORD* advance, SHORT* tsb,
                       const TTTableInfo* info);

// Growth of a simulated bold bitmap, in pixels on each side.
struct XLBOLDGROWTH {
    LONG left, top, right, bottom;
};

// ReadChar of a glyph bitmap under `code`: the glyph definition's bits, or
// the engine's when there is none. 0 or -1.
int xltext_SendChar_BM(PXLPDEV pdev, FONTOBJ* font, HGLYPH glyph, GLYPHDEF* def, LONG x, LONG y,
                       WORD code, const FontGS* gs);
// The growth of a simulated bold glyph by the char size, the emboldened
// size (computed in 32 bits) and whether it grows at all. 0.
int xltext_CalcSimBoldBitmap(PXLPDEV pdev, const GLYPHBITS* bits, const FontGS* gs, SIZEL* size,
                             XLBOLDGROWTH* growth, BOOL* embolden);
// The glyph ORed into `out` at every offset of the growth's border, `out`
// being zeroed rows of the emboldened size. 0 or -1.
int xltext_MakeSimBoldBitmap(PXLPDEV pdev, const GLYPHBITS* bits, const XLBOLDGROWTH* growth,
                             BYTE* out);
