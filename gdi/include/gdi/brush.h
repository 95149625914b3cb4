// Brushes as the renderer keeps them, and the step every drawing call takes
// first: a brush and a raster operation turned into PCL XL source state.
#pragma once

#include "gdi/xlpdev.h"

#include "win/bitmap_formats.h"
#include "win/winddi_draw.h"

#include <cstddef>
#include <cstring>

// The driver's realisation of a hatch or pattern brush, made by
// DrvRealizeBrush in the block the engine allocates for it and owned by the
// engine. The pattern rows follow the header at `bits`; the palette (device
// colours) lies at `paletteOffset` from the start of the record.
struct RealizedBrush {
    LONG width;  // pattern brushes only
    LONG height; // pattern brushes only
    // BMF_1BPP, BMF_4BPP, BMF_8BPP, or BMF_24BPP for every 16-, 24- and
    // 32-bpp pattern, whose pixels are kept as 3 bytes, low byte first.
    ULONG format;
    ULONG flags;        // the pattern's bitmap flags with BMF_TOPDOWN set
    ULONG paletteCount; // 2, 16 or 256 for hatches and indexed patterns
    ULONG paletteOffset;
    ULONG style; // the engine's hatch index: 0..5 a hatch, 6 and above a pattern
    // Top row first. Indexed rows are padded to 4 bytes; 24-bpp pixels are
    // packed, rows back to back.
    BYTE bits[4];
};
constexpr ULONG XL_RBRUSH_BITS = offsetof(RealizedBrush, bits);

inline const BYTE* RBrushBits(const RealizedBrush* rb) {
    return reinterpret_cast<const BYTE*>(rb) + XL_RBRUSH_BITS;
}
// Palette entry i; 0 past the record's palette.
inline ULONG RBrushPaletteEntry(const RealizedBrush* rb, ULONG i) {
    if (!rb || i >= rb->paletteCount) return 0;
    ULONG v;
    std::memcpy(&v, reinterpret_cast<const BYTE*>(rb) + rb->paletteOffset + 4 * (size_t)i,
                sizeof v);
    return v;
}
// Bits per pixel of an engine bitmap format: 1, 4, 8, 16, 24 or 32; 0 for
// anything else.
inline ULONG ConvertBpp(ULONG format) {
    return bmf::bitsOf(format);
}
// Bits per pixel of a record's format: 1, 4, 8 or 24; 0 for anything else.
inline ULONG RBrushBpp(const RealizedBrush* rb) {
    const ULONG bpp = rb ? ConvertBpp(rb->format) : 0;
    return bpp == 16 || bpp == 32 ? 0 : bpp;
}

// Mix (binary raster operation) to ROP3, indexed by mix & 15 so that
// R2_WHITE (16) lands on index 0; and the way back.
extern const BYTE Rop2ToRop3[16];
struct XLROP3MIX {
    BYTE rop3;
    BYTE mix;
};
extern const XLROP3MIX Rop3ToRop2[16];

// Foreground mix in the low byte, background mix in the high byte, as GDI
// gives them; a ROP4 keeps the foreground ROP3 in its low byte.
ROP4 MixToRop4(MIX mix);
// A ROP3 without a mix of its own becomes R2_COPYPEN.
MIX Rop4ToMix(ROP4 rop4);

// Kinds of SetObjectColor and XlRop3Convert.
constexpr int XL_OBJ_PEN = 1;
constexpr int XL_OBJ_BRUSH = 2;

// The ROP3 to write: the low byte of the ROP4; for a pen only 0xA0, 0xAA,
// 0xF0 and 0xFA are kept, every other becomes the pattern copy 0xF0.
BYTE XlRop3Convert(PXLPDEV pdev, int kind, ROP4 rop4);

// The brush (null: only the ROP and opaque transfer modes) with the ROP as
// pen (kind 1) or brush (kind 2) source. A background mix of R2_NOP leaves
// the background of hatches and two-colour patterns unpainted. FALSE when
// the brush cannot be realised or a write failed.
BOOL SetObjectColor(PXLPDEV pdev, int kind, POINTL* brushOrigin, BRUSHOBJ* brush, ROP4 rop4);
