// Printer-resident fonts: the process-wide glyph sets made when the driver
// is enabled, the per-device font tables built from the device data's font
// records, the engine's font queries, and the system's TrueType face list.
#pragma once

#include "gdi/ddi.h"

#include "win/winddi_text.h"

struct XLPDEV;
struct NTFM;

// The Shift-JIS glyph set is resource XL_SJIS_GLYPHSET_ID of this type in
// the driver module.
constexpr WORD XL_GLYPHSET_RESOURCE_TYPE = 260;
constexpr WORD XL_SJIS_GLYPHSET_ID = 6;
// Symbol set of a device font whose record gives none.
constexpr WORD XL_DEVFONT_DEFAULT_SYMBOLSET = 590;
// Bytes of a PCL XL font name kept for a device font, terminator included.
constexpr ULONG XL_DEVFONT_XLNAME_SIZE = 18;

// One font record of the device data, as text output reads it.
struct DEVFONTINFO {
    WCHAR* faceName; // the XFM face name, at most 32 characters; own heap block
    CHAR xlName[XL_DEVFONT_XLNAME_SIZE];
    WORD symbolSet; // 0 in the record gives XL_DEVFONT_DEFAULT_SYMBOLSET
    WORD coverage;  // 0: the printer font holds every character
    BYTE charset;   // the XFM charset
};

// ---- Process-wide glyph sets ------------------------------------------------------
// A glyph set that is loaded from the driver's resources when first asked.
struct GLYPHSETROW {
    WORD resourceId;
    WORD kind;
    FD_GLYPHSET* glyphSet; // null until loaded; never freed
};
constexpr ULONG XL_GLYPHSET_ROWS = 1;

extern HSEMAPHORE hGlyphSetSemaphore;
extern FD_GLYPHSET* gpGlyphSet;
extern GLYPHSETROW gpGlyphSetArray[XL_GLYPHSET_ROWS];

// Creates the semaphore and the default glyph set; TRUE when there is a
// default glyph set. Nothing is made twice.
BOOL EnableDriverDeviceFonts();
BOOL ComputePsGlyphSet();
// The glyph set of registered face iFace: the Shift-JIS set for a charset
// 128 font (loaded once, null when it cannot be), else the default set.
// The caller holds hGlyphSetSemaphore.
FD_GLYPHSET* GetVRMGlyphSet(XLPDEV* pdev, ULONG iFace);
// A glyph set with native runs from an image in the engine's 32-bit layout
// (header, runs of 8 bytes, u32 handles). Null when the image does not hold
// what its counts say or the pool runs out; the pool block is the caller's.
FD_GLYPHSET* GlyphSetFromImage(const BYTE* image, ULONG size);

// ---- Device-font tables -------------------------------------------------------------
// Builds the tables of a record; FALSE, with empty tables, when there are
// no font records or anything fails.
BOOL EnablePDEVDeviceFonts(XLPDEV* pdev);
// Frees the tables and leaves them empty.
void FreeDeviceFontTables(XLPDEV* pdev);
BOOL GetXFMnum(XLPDEV* pdev, ULONG* count);
// Fills at most `capacity` record numbers into each list and ends it with 0.
BOOL GetRegistXFMnum(XLPDEV* pdev, WORD* registered, ULONG* registeredCount, WORD* records,
                     ULONG* recordCount, ULONG capacity);
// Whether a record's font is offered to the engine as a device font: no font
// is, the engine has no use for them.
BOOL isRegistDeviceName(const WCHAR* faceList, const BYTE* xfm, const WCHAR* name,
                        BYTE scratch[80]);
// A pool copy of record n's XFM block (the caller's, EngFreeMem) with the
// record's PCL XL name, symbol set and coverage flag.
BOOL GetXFM(XLPDEV* pdev, BYTE** xfm, ULONG* size, WORD record, CHAR xlName[18], WORD* symbolSet,
            WORD* coverage);
DEVFONTINFO* GetDevfontInfo(XLPDEV* pdev, const BYTE* xfm, ULONG size, const CHAR* xlName,
                            WORD symbolSet, WORD coverage);
BOOL EnumXFM2NTFM_DEVFONTINFO(XLPDEV* pdev, const WORD* registered, const WORD* records);

// The smallest integer whose square is at least x² + y², at most the largest
// LONG.
LONG iHipot(LONG x, LONG y);

// ---- The system's TrueType face list -----------------------------------------------
// The names of the face-list file that the user interface writes: UTF-16
// names, each terminated, ended by an empty name. A pool block the caller
// frees; null without a device, a path or a well-formed file.
WCHAR* GetSystemTrueTypeFontList(HDEV hdev);
// The file's path beside the printer-data file's "system32"; a pool block
// the caller frees, or null.
WCHAR* GetSysTTFListFileName(HDEV hdev);
