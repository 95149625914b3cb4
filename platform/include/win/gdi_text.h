// GDI's fonts and text for applications: logical fonts mapped onto the
// installed TrueType faces, text output, measurement and font enumeration.
// Included by win/gdi32.h.
#pragma once

#include "win/logfont.h"
#include "win/types.h"
#include "win/winddi_text.h" // PANOSE, the character sets, pitches and families

typedef struct HFONT__* HFONT;

#define OBJ_FONT 6

// Character sets beyond those the drivers meet.
#define MAC_CHARSET 77
#define GREEK_CHARSET 161
#define TURKISH_CHARSET 162
#define VIETNAMESE_CHARSET 163
#define HEBREW_CHARSET 177
#define ARABIC_CHARSET 178
#define BALTIC_CHARSET 186
#define RUSSIAN_CHARSET 204
#define THAI_CHARSET 222
#define EASTEUROPE_CHARSET 238
#define OEM_CHARSET 255

#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_EXTRALIGHT 200
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_EXTRABOLD 800
#define FW_HEAVY 900

#define OUT_DEFAULT_PRECIS 0
#define OUT_TT_PRECIS 4
#define OUT_TT_ONLY_PRECIS 7
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0

// The stock fonts (GetStockObject): the default font of a DC, a logical
// font with no face and the default size.
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
// The font of dialogs without one of their own: 8 points, a normal weight.
#define DEFAULT_GUI_FONT 17

// Heights: negative for the em height, positive for the cell height (ascent
// and descent), 0 for the default (12 points at the device's resolution);
// logical units. Escapement and orientation in tenths of a degree,
// counter-clockwise as seen on the page.
QOVA_API HFONT CreateFontIndirectW(const LOGFONTW* lf);
QOVA_API HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight,
                           DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                           DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                           DWORD pitchAndFamily, LPCWSTR faceName);
// The face the DC's font maps to, cut to `count` units with the terminator;
// the answer counts the units copied with the terminator (with a null
// `name`, those the whole name needs), 0 on failure.
QOVA_API int GetTextFaceW(HDC hdc, int count, LPWSTR name);

struct TEXTMETRICW {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    WCHAR tmFirstChar;
    WCHAR tmLastChar;
    WCHAR tmDefaultChar;
    WCHAR tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};
// tmPitchAndFamily: TMPF_FIXED_PITCH set means a variable pitch.
#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR 0x02
#define TMPF_TRUETYPE 0x04
#define TMPF_DEVICE 0x08

struct NEWTEXTMETRICW : TEXTMETRICW {
    DWORD ntmFlags;
    UINT ntmSizeEM;
    UINT ntmCellHeight;
    UINT ntmAvgWidth;
};
#define NTM_ITALIC 0x00000001u
#define NTM_BOLD 0x00000020u
#define NTM_REGULAR 0x00000040u

struct FONTSIGNATURE {
    DWORD fsUsb[4];
    DWORD fsCsb[2];
};
struct NEWTEXTMETRICEXW {
    NEWTEXTMETRICW ntmTm;
    FONTSIGNATURE ntmFontSig;
};

#define LF_FULLFACESIZE 64
struct ENUMLOGFONTW {
    LOGFONTW elfLogFont;
    WCHAR elfFullName[LF_FULLFACESIZE];
    WCHAR elfStyle[LF_FACESIZE];
};
struct ENUMLOGFONTEXW {
    LOGFONTW elfLogFont;
    WCHAR elfFullName[LF_FULLFACESIZE];
    WCHAR elfStyle[LF_FACESIZE];
    WCHAR elfScript[LF_FACESIZE];
};

#define RASTER_FONTTYPE 0x0001
#define DEVICE_FONTTYPE 0x0002
#define TRUETYPE_FONTTYPE 0x0004

// EnumFontFamiliesW hands ENUMLOGFONTW and NEWTEXTMETRICW,
// EnumFontFamiliesExW ENUMLOGFONTEXW and NEWTEXTMETRICEXW; a callback that
// answers 0 stops the enumeration, whose answer is the last callback's.
typedef int (*FONTENUMPROCW)(const LOGFONTW* lf, const TEXTMETRICW* tm, DWORD fontType,
                             LPARAM lParam);
// Null `family`: one face of each family; else every style of that family.
QOVA_API int EnumFontFamiliesW(HDC hdc, LPCWSTR family, FONTENUMPROCW proc, LPARAM lParam);
// lfCharSet DEFAULT_CHARSET enumerates each face once per character set it
// holds, another only the faces of that set; an empty lfFaceName one face of
// each family, a name every style of that family. `flags` must be 0.
QOVA_API int EnumFontFamiliesExW(HDC hdc, const LOGFONTW* lf, FONTENUMPROCW proc, LPARAM lParam,
                                 DWORD flags);
// Adds the TrueType faces of a font file (a path, or a file name in the
// system's font folder); the answer is the number of faces, 0 for a file
// that is missing or not a well-formed TrueType font.
QOVA_API int AddFontResourceW(LPCWSTR file);
QOVA_API BOOL RemoveFontResourceW(LPCWSTR file);

// --- Text output -------------------------------------------------------------------

#define ETO_OPAQUE 0x0002u
#define ETO_CLIPPED 0x0004u
#define ETO_GLYPH_INDEX 0x0010u
#define ETO_PDY 0x2000u

QOVA_API BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count);
// `dx`: the advance of each character in logical units (pairs of x and y
// advances with ETO_PDY); `rect`: the rectangle of ETO_OPAQUE and
// ETO_CLIPPED, logical.
QOVA_API BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR text,
                          UINT count, const INT* dx);
struct POLYTEXTW {
    int x;
    int y;
    UINT n;
    LPCWSTR lpstr;
    UINT uiFlags;
    RECT rcl;
    const int* pdx;
};
QOVA_API BOOL PolyTextOutW(HDC hdc, const POLYTEXTW* texts, int count);
// Spreads `breakExtra` logical units over the next `breakCount` break
// characters of the text calls that follow; 0 ends it.
QOVA_API BOOL SetTextJustification(HDC hdc, int breakExtra, int breakCount);

// --- Measurement ------------------------------------------------------------------

struct ABC {
    int abcA;
    UINT abcB;
    int abcC;
};

QOVA_API BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, SIZE* size);
QOVA_API BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* tm);
QOVA_API BOOL GetCharWidth32W(HDC hdc, UINT first, UINT last, INT* widths);
QOVA_API BOOL GetCharABCWidthsW(HDC hdc, UINT first, UINT last, ABC* widths);

struct OUTLINETEXTMETRICW {
    UINT otmSize;
    TEXTMETRICW otmTextMetrics;
    BYTE otmFiller;
    PANOSE otmPanoseNumber;
    UINT otmfsSelection;
    UINT otmfsType;
    int otmsCharSlopeRise;
    int otmsCharSlopeRun;
    int otmItalicAngle;
    UINT otmEMSquare;
    int otmAscent;
    int otmDescent;
    UINT otmLineGap;
    UINT otmsCapEmHeight;
    UINT otmsXHeight;
    RECT otmrcFontBox;
    int otmMacAscent;
    int otmMacDescent;
    UINT otmMacLineGap;
    UINT otmusMinimumPPEM;
    POINT otmptSubscriptSize;
    POINT otmptSubscriptOffset;
    POINT otmptSuperscriptSize;
    POINT otmptSuperscriptOffset;
    UINT otmsStrikeoutSize;
    int otmsStrikeoutPosition;
    int otmsUnderscoreSize;
    int otmsUnderscorePosition;
    // Byte offsets from the record's start of its names, which follow it.
    char* otmpFamilyName;
    char* otmpFaceName;
    char* otmpStyleName;
    char* otmpFullName;
};
// With a null or short record, the bytes the record and its names need.
QOVA_API UINT GetOutlineTextMetricsW(HDC hdc, UINT size, OUTLINETEXTMETRICW* otm);

#define DT_TOP 0x0000u
#define DT_LEFT 0x0000u
#define DT_CENTER 0x0001u
#define DT_RIGHT 0x0002u
#define DT_VCENTER 0x0004u
#define DT_BOTTOM 0x0008u
#define DT_WORDBREAK 0x0010u
#define DT_SINGLELINE 0x0020u
#define DT_EXPANDTABS 0x0040u
#define DT_NOCLIP 0x0100u
#define DT_CALCRECT 0x0400u
// Text laid out in a rectangle (logical); the answer is the height of the
// text, 0 on failure. DT_CALCRECT measures: the rectangle's right and bottom
// become those of the text, and nothing is drawn.
// DT_EXPANDTABS moves the text after a tab to the next stop, one every eight
// average characters from the line's start.
QOVA_API int DrawTextW(HDC hdc, LPCWSTR text, int count, RECT* rect, UINT format);
// Text from (x, y), its top left, each tab moving on to the next stop of
// `stops` (logical units from `origin`): with no stops one every eight
// average characters, with one stop one every that many units. The answer
// holds the width drawn in its low word and the height in its high word;
// 0 on failure.
QOVA_API LONG TabbedTextOutW(HDC hdc, int x, int y, LPCWSTR text, int count, int tabCount,
                             const INT* stops, int origin);
