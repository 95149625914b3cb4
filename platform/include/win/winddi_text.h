// The text half of the device-driver interface: the engine's realised font
// (FONTOBJ) with its metrics and glyphs, the string of glyphs a text call
// hands over (STROBJ), glyph sets and the font records a driver fills for
// its own printer fonts.
//
// Records a driver builds in memory blocks that the device data describes
// (IFIMETRICS, FONTSIM, FONTDIFF, FD_KERNINGPAIR, FD_DEVICEMETRICS) keep the
// engine's 32-bit layout: their offsets are 32-bit values counted from the
// record's start. The rest exist only in memory and hold native pointers.
#pragma once

#include "win/winddi_draw.h"

typedef ULONG HGLYPH;
typedef SHORT FWORD;
typedef LONG PTRDIFF32;

#define HGLYPH_INVALID ((HGLYPH)-1)
#define FD_ERROR 0xFFFFFFFFu

struct POINTE {
    FLOATL x;
    FLOATL y;
};

// 32.32 fixed point: the integer part in HighPart.
struct POINTQF {
    LARGE_INTEGER x;
    LARGE_INTEGER y;
};

// Font types and simulations (FONTOBJ::flFontType).
#define FO_TYPE_RASTER 0x00000001u
#define FO_TYPE_DEVICE 0x00000002u
#define FO_TYPE_TRUETYPE 0x00000004u
#define FO_SIM_BOLD 0x00002000u
#define FO_SIM_ITALIC 0x00004000u
#define FO_VERT_FACE 0x00800000u

// How the driver wants glyphs (DrvGetGlyphMode, FONTOBJ_cGetGlyphs).
#define FO_HGLYPHS 0
#define FO_GLYPHBITS 1
#define FO_PATHOBJ 2

struct FONTOBJ {
    ULONG iUniq;       // this realisation; never reused
    ULONG iFace;       // the face in the engine's font table, or the driver's face number
    ULONG cxMax;       // the widest advance, in device pixels
    FLONG flFontType;  // FO_TYPE_ and FO_SIM_ bits
    ULONG_PTR iTTUniq; // the TrueType file; the same for every realisation of it
    ULONG_PTR iFile;   // the font file, 0 for a device font
    SIZE sizLogResPpi; // device resolution the font was realised for
    ULONG ulStyleSize; // 0: the font was not made for one point size
    PVOID pvConsumer;  // the driver's own
    PVOID pvProducer;  // the engine's own
};
typedef FONTOBJ* PFONTOBJ;

// A glyph's image: the top-left pixel's offset from the glyph origin (y
// negative above the baseline), the size, then rows of (cx + 7) / 8 bytes,
// most significant bit first.
struct GLYPHBITS {
    POINTL ptlOrigin;
    SIZEL sizlBitmap;
    BYTE aj[1];
};

union GLYPHDEF {
    GLYPHBITS* pgb;
    PATHOBJ* ppo;
};

struct GLYPHPOS {
    HGLYPH hg;
    GLYPHDEF* pgdf; // null when the driver is to ask for the glyph itself
    POINTL ptl;     // the glyph origin in device pixels
};

struct GLYPHDATA {
    GLYPHDEF gdf;
    HGLYPH hg;
    FIX fxD;         // the advance's length
    FIX fxA;         // ink start along the baseline
    FIX fxAB;        // ink end along the baseline
    FIX fxInkTop;    // along the ascender: positive above the baseline
    FIX fxInkBottom; // negative below the baseline
    RECTL rclInk;    // ink box in device pixels relative to the origin
    POINTQF ptqD;    // the advance vector
};

// Strings (STROBJ::flAccel).
#define SO_FLAG_DEFAULT_PLACEMENT 0x00000001u
#define SO_HORIZONTAL 0x00000002u
#define SO_VERTICAL 0x00000004u
#define SO_REVERSED 0x00000008u
#define SO_GLYPHINDEX_TEXTOUT 0x00000100u

struct STROBJ {
    ULONG cGlyphs;
    FLONG flAccel;
    ULONG ulCharInc;   // the common advance of a fixed-pitch horizontal string, else 0
    RECTL rclBkGround; // right and bottom exclusive
    GLYPHPOS* pgp;     // every position at once, or null: enumerate
    LPWSTR pwszOrg;    // one UTF-16 unit per glyph
};
typedef STROBJ* PSTROBJ;

// Glyph sets: Unicode runs and the glyph handle of each character.
#define GS_UNICODE_HANDLES 0x00000001u
#define GS_8BIT_HANDLES 0x00000002u
#define GS_16BIT_HANDLES 0x00000004u

struct WCRUN {
    WCHAR wcLow;
    USHORT cGlyphs;
    HGLYPH* phg;
};

struct FD_GLYPHSET {
    ULONG cjThis; // the header and the runs, without the handles
    FLONG flAccel;
    ULONG cGlyphsSupported;
    ULONG cRuns;
    WCRUN awcrun[1];
};

// Font metrics, in the 32-bit layout.
struct PANOSE {
    BYTE bFamilyType;
    BYTE bSerifStyle;
    BYTE bWeight;
    BYTE bProportion;
    BYTE bContrast;
    BYTE bStrokeVariation;
    BYTE bArmStyle;
    BYTE bLetterform;
    BYTE bMidline;
    BYTE bXHeight;
};
static_assert(sizeof(PANOSE) == 10, "PANOSE layout");

#define FM_SEL_ITALIC 0x0001
#define FM_SEL_UNDERSCORE 0x0002
#define FM_SEL_NEGATIVE 0x0004
#define FM_SEL_OUTLINED 0x0008
#define FM_SEL_STRIKEOUT 0x0010
#define FM_SEL_BOLD 0x0020
#define FM_SEL_REGULAR 0x0040

#define FM_INFO_TECH_TRUETYPE 0x00000001u
#define FM_INFO_ARB_XFORMS 0x00000010u
#define FM_INFO_1BPP 0x00000020u
#define FM_INFO_CONSTANT_WIDTH 0x00001000u
#define FM_INFO_NOT_CONTIGUOUS 0x00002000u
#define FM_INFO_RETURNS_OUTLINES 0x00008000u
#define FM_INFO_RETURNS_BITMAPS 0x00020000u
#define FM_INFO_RIGHT_HANDED 0x00080000u
#define FM_INFO_OPTICALLY_FIXED_PITCH 0x00400000u
#define FM_INFO_DBCS_FIXED_PITCH 0x10000000u

// jWinCharSet values the renderer meets.
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define SHIFTJIS_CHARSET 128
#define HANGEUL_CHARSET 129
#define JOHAB_CHARSET 130
#define GB2312_CHARSET 134
#define CHINESEBIG5_CHARSET 136

// jWinPitchAndFamily: the family in the high nibble, the pitch in the low.
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30
#define FF_SCRIPT 0x40
#define FF_DECORATIVE 0x50

struct IFIMETRICS {
    ULONG cjThis; // the record with its names and simulations
    ULONG cjIfiExtra;
    PTRDIFF32 dpwszFamilyName; // offsets of NUL-terminated UTF-16 names
    PTRDIFF32 dpwszStyleName;
    PTRDIFF32 dpwszFaceName;
    PTRDIFF32 dpwszUniqueName;
    PTRDIFF32 dpFontSim; // 0: no simulations offered
    LONG lEmbedId;
    LONG lItalicAngle; // tenths of a degree
    LONG lCharBias;
    PTRDIFF32 dpCharSets;
    BYTE jWinCharSet;
    BYTE jWinPitchAndFamily;
    USHORT usWinWeight;
    ULONG flInfo;
    USHORT fsSelection;
    USHORT fsType;
    FWORD fwdUnitsPerEm;
    FWORD fwdLowestPPEm;
    FWORD fwdWinAscender;
    FWORD fwdWinDescender;
    FWORD fwdMacAscender;
    FWORD fwdMacDescender;
    FWORD fwdMacLineGap;
    FWORD fwdTypoAscender;
    FWORD fwdTypoDescender;
    FWORD fwdTypoLineGap;
    FWORD fwdAveCharWidth;
    FWORD fwdMaxCharInc;
    FWORD fwdCapHeight;
    FWORD fwdXHeight;
    FWORD fwdSubscriptXSize;
    FWORD fwdSubscriptYSize;
    FWORD fwdSubscriptXOffset;
    FWORD fwdSubscriptYOffset;
    FWORD fwdSuperscriptXSize;
    FWORD fwdSuperscriptYSize;
    FWORD fwdSuperscriptXOffset;
    FWORD fwdSuperscriptYOffset;
    FWORD fwdUnderscoreSize;
    FWORD fwdUnderscorePosition;
    FWORD fwdStrikeoutSize;
    FWORD fwdStrikeoutPosition;
    BYTE chFirstChar;
    BYTE chLastChar;
    BYTE chDefaultChar;
    BYTE chBreakChar;
    WCHAR wcFirstChar;
    WCHAR wcLastChar;
    WCHAR wcDefaultChar;
    WCHAR wcBreakChar;
    POINTL ptlBaseline;
    POINTL ptlAspect;
    POINTL ptlCaret;
    RECTL rclFontBox; // notional units, y up: top is the highest point
    BYTE achVendId[4];
    ULONG cKerningPairs;
    ULONG ulPanoseCulture;
    PANOSE panose;
};
typedef IFIMETRICS* PIFIMETRICS;
static_assert(sizeof(IFIMETRICS) == 184, "IFIMETRICS layout");
static_assert(offsetof(IFIMETRICS, dpwszFaceName) == 16 && offsetof(IFIMETRICS, dpFontSim) == 24 &&
                  offsetof(IFIMETRICS, jWinCharSet) == 44 && offsetof(IFIMETRICS, flInfo) == 48 &&
                  offsetof(IFIMETRICS, fsSelection) == 52 &&
                  offsetof(IFIMETRICS, fwdUnitsPerEm) == 56 &&
                  offsetof(IFIMETRICS, fwdAveCharWidth) == 76 &&
                  offsetof(IFIMETRICS, fwdUnderscoreSize) == 100 &&
                  offsetof(IFIMETRICS, chFirstChar) == 108 &&
                  offsetof(IFIMETRICS, wcFirstChar) == 112 &&
                  offsetof(IFIMETRICS, ptlBaseline) == 120 &&
                  offsetof(IFIMETRICS, rclFontBox) == 144 &&
                  offsetof(IFIMETRICS, cKerningPairs) == 164 && offsetof(IFIMETRICS, panose) == 172,
              "IFIMETRICS offsets");

// The simulations a font offers: offsets from the FONTSIM's start of the
// FONTDIFF records of the bold, italic and bold-italic forms (0: none).
struct FONTSIM {
    PTRDIFF32 dpBold;
    PTRDIFF32 dpItalic;
    PTRDIFF32 dpBoldItalic;
};
static_assert(sizeof(FONTSIM) == 12, "FONTSIM layout");

struct FONTDIFF {
    BYTE jReserved1;
    BYTE jReserved2;
    BYTE jReserved3;
    BYTE bWeight;
    USHORT usWinWeight;
    USHORT fsSelection;
    FWORD fwdAveCharWidth;
    FWORD fwdMaxCharInc;
    POINTL ptlCaret;
};
static_assert(sizeof(FONTDIFF) == 20 && offsetof(FONTDIFF, ptlCaret) == 12, "FONTDIFF layout");

struct FD_KERNINGPAIR {
    WCHAR wcFirst;
    WCHAR wcSecond;
    FWORD fwdKern;
};
static_assert(sizeof(FD_KERNINGPAIR) == 6, "FD_KERNINGPAIR layout");

struct FD_XFORM {
    FLOATL eXX;
    FLOATL eXY;
    FLOATL eYX;
    FLOATL eYY;
};

struct FD_DEVICEMETRICS {
    FLONG flRealizedType;
    POINTE pteBase;
    POINTE pteSide;
    LONG lD;
    FIX fxMaxAscender;
    FIX fxMaxDescender;
    POINTL ptlUnderline1;
    POINTL ptlStrikeOut;
    POINTL ptlULThickness;
    POINTL ptlSOThickness;
    ULONG cxMax;
    ULONG cyMax;
    ULONG cjGlyphMax;
    FD_XFORM fdxQuantized;
    LONG lNonLinearExtLeading;
    LONG lNonLinearIntLeading;
    LONG lNonLinearMaxCharWidth;
    LONG lNonLinearAvgCharWidth;
    LONG lMinA;
    LONG lMinB;
    LONG lMinC;
    LONG alReserved[1];
};
static_assert(sizeof(FD_DEVICEMETRICS) == 124 && offsetof(FD_DEVICEMETRICS, cxMax) == 64 &&
                  offsetof(FD_DEVICEMETRICS, lNonLinearExtLeading) == 92,
              "FD_DEVICEMETRICS layout");

// Font queries of a driver (DrvQueryFontTree, DrvQueryFontData,
// DrvQueryAdvanceWidths).
#define QFT_LIGATURES 1
#define QFT_KERNPAIRS 2
#define QFT_GLYPHSET 3
#define QFD_GLYPHANDBITMAP 1
#define QFD_GLYPHANDOUTLINE 2
#define QFD_MAXEXTENTS 3
#define QAW_GETWIDTHS 0
#define QAW_GETEASYWIDTHS 1

typedef BOOL (*PFN_DrvTextOut)(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco,
                               RECTL* prclExtra, RECTL* prclOpaque, BRUSHOBJ* pboFore,
                               BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);
typedef ULONG (*PFN_DrvGetGlyphMode)(DHPDEV dhpdev, FONTOBJ* pfo);

// The font's metrics, valid for the FONTOBJ's life; null for a stale font.
QOVA_API IFIMETRICS* FONTOBJ_pifi(FONTOBJ* pfo);
// The font's notional-to-device transform (notional y pointing as in device
// space), valid for the FONTOBJ's life; null for a stale font.
QOVA_API XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* pfo);
// FO_GLYPHBITS with one handle: 1 and the GLYPHDATA in *ppvGlyph, whose bits
// stay valid until the next call on that font; 0 otherwise.
QOVA_API ULONG FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg,
                                  PVOID* ppvGlyph);
// The TrueType file image (the whole collection for a member of one) and
// its size, valid for the FONTOBJ's life; null for other fonts.
QOVA_API PVOID FONTOBJ_pvTrueTypeFontFile(FONTOBJ* pfo, ULONG* pcjFile);

// Hands out the glyphs from the first: *pc glyphs at *ppgpos, which stay
// valid until the next call on the string. TRUE while more follow.
QOVA_API void STROBJ_vEnumStart(STROBJ* pstro);
QOVA_API BOOL STROBJ_bEnum(STROBJ* pstro, ULONG* pc, GLYPHPOS** ppgpos);

// The glyph set of cChars bytes from nFirstChar in a code page (0: the
// system ANSI code page): the handle of a character is its byte. One pool
// block, freed with EngFreeMem; null for a range outside 0..255.
QOVA_API FD_GLYPHSET* EngComputeGlyphSet(INT nCodePage, INT nFirstChar, INT cChars);
