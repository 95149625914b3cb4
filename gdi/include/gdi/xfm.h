// Metrics of the printer-resident fonts: the XFM block that each font record
// of the device data carries, its conversion into an NTFM block (the
// IFIMETRICS the engine asks for, kerning pairs and a copy of the XFM block)
// and the width lookup over the XFM tables.
//
// The XFM block is outside input. Every table it names is checked to lie
// whole inside the block before it is used; one that does not counts as
// absent, and a name that does not end inside the block counts as empty.
#pragma once

#include "win/winddi_text.h"

#include <cstddef>

struct XLPDEV;

// ---- The XFM block --------------------------------------------------------------
// Little-endian and unaligned. From byte 6 on it follows a printer font
// metrics header from its type field on; "offset" fields count from byte 6.
#define XFM_BASE 6
#define XFM_VERTRES 10
#define XFM_HORZRES 12
#define XFM_ASCENT 14
#define XFM_INTERNALLEADING 16
#define XFM_EXTERNALLEADING 18
#define XFM_UNDERLINE 21
#define XFM_STRIKEOUT 22
#define XFM_WEIGHT 23
#define XFM_CHARSET 25
#define XFM_PITCHANDFAMILY 30
#define XFM_AVGWIDTH 31
#define XFM_MAXWIDTH 33
#define XFM_FIRSTCHAR 35
#define XFM_LASTCHAR 36
#define XFM_DEFAULTCHAR 37
#define XFM_BREAKCHAR 38
#define XFM_FACE 45
#define XFM_EXTMETRICS 59
#define XFM_EXTENTTABLE 63
#define XFM_KERNTABLE 71
#define XFM_EXTWIDTHS 83
// The bytes the renderer reads; a shorter block has no metrics.
#define XFM_HEADER_SIZE 85

// Extended width tables, from their own offset E.
#define XFMX_DEFAULTRANGES 6
#define XFMX_AREAS 10
#define XFMX_EXACTWIDTHS 14
#define XFMX_HEADER_SIZE 18
// One area entry: {u16 low, u16 high, u32 offset of its width array}.
#define XFMX_AREA_ENTRY_SIZE 8

// The extended text metrics: 26 i16 values.
struct EXTTEXTMETRIC {
    SHORT etmSize;
    SHORT etmPointSize;
    SHORT etmOrientation;
    SHORT etmMasterHeight;
    SHORT etmMinScale;
    SHORT etmMaxScale;
    SHORT etmMasterUnits;
    SHORT etmCapHeight;
    SHORT etmXHeight;
    SHORT etmLowerCaseAscent;
    SHORT etmLowerCaseDescent;
    SHORT etmSlant;
    SHORT etmSuperScript;
    SHORT etmSubScript;
    SHORT etmSuperScriptSize;
    SHORT etmSubScriptSize;
    SHORT etmUnderlineOffset;
    SHORT etmUnderlineWidth;
    SHORT etmDoubleUpperUnderlineOffset;
    SHORT etmDoubleLowerUnderlineOffset;
    SHORT etmDoubleUpperUnderlineWidth;
    SHORT etmDoubleLowerUnderlineWidth;
    SHORT etmStrikeOutOffset;
    SHORT etmStrikeOutWidth;
    SHORT etmKernPairs;
    SHORT etmKernTracks;
};
static_assert(sizeof(EXTTEXTMETRIC) == 52 && offsetof(EXTTEXTMETRIC, etmSlant) == 22 &&
                  offsetof(EXTTEXTMETRIC, etmStrikeOutWidth) == 46,
              "EXTTEXTMETRIC layout");

// ---- The width lookup's view of one XFM block ------------------------------------
struct VrmFontInfo {
    const BYTE* base; // the block plus 6
    ULONG current;    // table offset that reads add to theirs
    ULONG bound;      // bytes readable from base; 0 lets nothing be read
    WORD variablePitch;
    WORD fixedWidth;
    BYTE firstChar;
    BYTE lastChar;
    WORD widthTable; // 0: none
    WORD extTables;  // 0: none
    WORD defaultRanges;
    WORD defaultRangeCount;
    WORD areas;
    WORD areaCount;
    WORD exactWidths;
    WORD exactWidthCount;
};

// ---- NTFM ---------------------------------------------------------------------------
#define NTFM_VERSION 0x10000u
#define NTFM_VRM_SLOT 132
#define NTFM_HEADER_SIZE 676
// The IFIMETRICS record and its FONTSIM with three FONTDIFF records; the
// names come on top.
#define NTFM_IFI_FIXED (sizeof(IFIMETRICS) + sizeof(FONTSIM) + 3 * sizeof(FONTDIFF))
#define XFM_NAME_CHARS 32

static_assert(sizeof(VrmFontInfo) <= NTFM_VRM_SLOT, "VrmFontInfo fits its slot");

#pragma pack(push, 4)
// One heap block per registered font; offsets count from its start.
struct NTFM {
    ULONG ulVersion;
    ULONG cjThis;
    ULONG loIFIMetrics;
    ULONG cKernPairs;
    ULONG loKernPairs; // 0: no pairs
    ULONG cjXfm;
    ULONG loXfm; // 0: no copy
    ULONG bVrmReady;
    union {
        VrmFontInfo vrm; // over the copy of the XFM block
        BYTE vrmSlot[NTFM_VRM_SLOT];
    };
    WORD awWidth[256]; // by character code
};
#pragma pack(pop)
static_assert(sizeof(NTFM) == NTFM_HEADER_SIZE && offsetof(NTFM, vrm) == 32 &&
                  offsetof(NTFM, awWidth) == 164,
              "NTFM header layout");
static_assert(NTFM_IFI_FIXED == 256, "IFIMETRICS with FONTSIM and FONTDIFFs");

// The sizes and offsets that MakeNtfmSZ plans, in header order.
struct NTFMPLAN {
    ULONG cjThis;
    ULONG loIFIMetrics;
    ULONG cKernPairs;
    ULONG loKernPairs;
    ULONG cjXfm;
    ULONG loXfm;
};

// A heap block of pdev, or null: no memory, a block shorter than its fixed
// header, or one whose parts do not add up to the plan.
NTFM* pntfmConvertXfmToNtm(XLPDEV* pdev, const BYTE* xfm, ULONG size);

ULONG MakeNtfmSZ(const BYTE* xfm, ULONG size, NTFMPLAN* plan);
ULONG cjVrmIFIMETRICS(const BYTE* xfm, ULONG size);
ULONG cjKernPairs(const BYTE* xfm, ULONG size);
ULONG cjXfmData(const BYTE* xfm, ULONG size);
// UTF-16 characters of the names, at most 32; 0 also when no buffer is had.
ULONG cjFaceNameUnicodeSize(const BYTE* xfm, ULONG size);
ULONG cjFamilyNameUnicodeSize(const BYTE* xfm, ULONG size);
// TRUE when the block holds its fixed header and its face name starts inside it.
BOOL xfm_FaceNameInBlock(const BYTE* xfm, ULONG size);
// The face name converted from the system ANSI code page into `out` (at most
// XFM_NAME_CHARS characters, no terminator): its length, or -1 when the pool
// has no buffer for the conversion.
LONG xfm_GetFaceName(const BYTE* xfm, ULONG size, WCHAR out[XFM_NAME_CHARS]);

// Fills at most cjIfi bytes: the IFIMETRICS, its names and FONTSIM; answers
// the bytes filled, 0 when they do not fit.
ULONG vPscriptFill_IFIMETRICS(IFIMETRICS* ifi, ULONG cjIfi, const WORD* widths, const BYTE* xfm,
                              ULONG size);
void vReadCharWidths(WORD widths[256], const BYTE* xfm, ULONG size);
// Bytes written: (pairs + 1) x 6 with the zero pair, 0 without a table.
ULONG vFillKernPairs(FD_KERNINGPAIR* pairs, const BYTE* xfm, ULONG size);
ULONG vFillXfmData(BYTE* dest, const BYTE* xfm, ULONG size);
// Sets up the width lookup over the NTFM's copy; answers the ready flag.
ULONG vXfmValues(NTFM* ntfm, const BYTE* copy, ULONG size);
void GetFirstLastChar(IFIMETRICS* ifi);
WORD fsSelectionFlags(const BYTE* xfm);

// base = the block plus 6, size = the block's size minus 6. 0, or -1 for a
// null pointer.
int setVrmFontInfo(const BYTE* base, VrmFontInfo* info, ULONG size);

// Advance width of a code in font units (1000 per em), or -1.
int xfm_getCharWidth(VrmFontInfo* info, WORD code);
int xfmSearchCharWidth(VrmFontInfo* info, WORD code);
int xfmSearchAreaWidth(VrmFontInfo* info, WORD code);
int xfmSearchDefaultWidth(VrmFontInfo* info, WORD code);

// Reads at the current table offset plus offset; null or 0 unless all
// `width` bytes lie within the bound.
const BYTE* xfmGetPtr(const VrmFontInfo* info, ULONG offset, ULONG width);
WORD xfmGetWord(const VrmFontInfo* info, ULONG offset);
DWORD xfmGetDWORD(const VrmFontInfo* info, ULONG offset);
