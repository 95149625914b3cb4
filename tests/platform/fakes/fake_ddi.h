// What the fake graphics driver (libqova_fake_ddi.so) tells its tests: the
// record of each drawing call it received and the realisation it makes.
// Switches are set by name with Fake_Set:
//   failEnablePdev, failStartDoc, failStartPage, failResetPdev, noAssociate,
//   dropIndex, duplicateIndex   document and table faults (0 or an index)
//   hooks, caps                 surface hooks and DEVINFO caps (-1: defaults)
//   fetchBrush                  drawing calls ask for the brush's realisation
//   failRealize                 DrvRealizeBrush fails with ERROR_NOT_ENOUGH_MEMORY
//   puntBitBlt, puntStretchBlt  the blit is handed to EngBitBlt / EngStretchBlt
//   glyphMode                   what DrvGetGlyphMode answers (default FO_GLYPHBITS)
//   readColour                  DrvCopyBits from the device fills the bitmap with
//                               this colour (default -1: leaves it as it is)
// Fake_CopiedPixels hands out the pixels of the last 24-bpp bitmap copied to
// the device, row by row over its destination rectangle.
// Fake_Reset puts every switch back and forgets the calls.
#pragma once

#include "win/winddi_draw.h"
#include "win/winddi_text.h"

// The fake's defaults: every drawing hook the renderer takes, and the caps
// it claims.
constexpr FLONG FAKE_HOOKS = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_STROKEPATH |
                             HOOK_FILLPATH | HOOK_STROKEANDFILLPATH | HOOK_COPYBITS;
constexpr FLONG FAKE_CAPS = GCAPS_BEZIERS | GCAPS_GEOMETRICWIDE | GCAPS_ALTERNATEFILL |
                            GCAPS_WINDINGFILL | GCAPS_HALFTONE | GCAPS_OPAQUERECT;

constexpr ULONG FAKE_TEXT_GLYPHS = 32;
constexpr ULONG FAKE_TEXT_EXTRAS = 4;

struct FakeDrawCall {
    ULONG index;
    SURFOBJ* target;
    SURFOBJ* source; // DrvRealizeBrush: the pattern
    SURFOBJ* mask;
    CLIPOBJ* clip;
    XLATEOBJ* xlate;
    XFORMOBJ* xform;
    LINEATTRS* line;
    BRUSHOBJ* brush; // the stroke brush of DrvStrokeAndFillPath
    BRUSHOBJ* fill;
    PATHOBJ* path;
    RECTL dstRect;
    RECTL srcRect;
    POINTL srcPoint;
    ULONG rop4, mix, options, mode, iHatch;
    // The path as the driver enumerated it.
    ULONG batches, points;
    RECTFX bounds;
    // With fetchBrush: the brush's colour and realisation.
    ULONG solidColor;
    PVOID rbrush;
    // DrvTextOut: the objects, with the opaque rectangle in dstRect, the
    // foreground brush in brush and the opaque one in fill; the string as the
    // driver enumerated it (batches, and glyphs in points), and what the font
    // gave for the first glyph.
    STROBJ* str;
    FONTOBJ* font;
    RECTL extraRect;
    POINTL brushOrigin;
    IFIMETRICS* ifi;
    XFORMOBJ* fontXform;
    LONG firstGlyphWidth;
    HGLYPH firstGlyph;
    // The string's first glyphs with their positions and characters, its
    // flags and background box, the font's type, and the extra rectangles
    // up to the empty one that ends them.
    GLYPHPOS glyphs[FAKE_TEXT_GLYPHS];
    WCHAR chars[FAKE_TEXT_GLYPHS];
    FLONG strAccel;
    ULONG charInc;
    RECTL bkGround;
    FLONG fontType;
    ULONG extraCount;
    RECTL extras[FAKE_TEXT_EXTRAS];
    BOOL result;
    // What the objects showed during the call: the clip's complexity (0xFF
    // without one) and bounds, the line attributes (zero without), the
    // path's flags, and the source's format, size, first scan line and
    // pixel at srcPoint, translated.
    BYTE clipComplexity;
    RECTL clipBounds;
    LINEATTRS lineAttrs;
    FLONG pathFlags;
    ULONG sourceFormat;
    SIZEL sourceSize;
    const void* sourceScan0;
    ULONG sourcePixel;
};

// The realisation the fake makes.
struct FakeRbrush {
    ULONG iHatch;
    ULONG patternFormat;
    ULONG entry0, entry1; // the translation of 0 and 1
};

typedef void (*FAKE_SET)(const char* name, int value);
typedef void (*FAKE_RESET)(void);
typedef ULONG (*FAKE_DRAW_CALLS)(FakeDrawCall* calls, ULONG max);
typedef ULONG (*FAKE_COPIED_PIXELS)(ULONG* pixels, ULONG max);
