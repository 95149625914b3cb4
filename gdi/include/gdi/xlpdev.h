// The per-device record of the renderer: one XLPDEV for every printer device
// context, built by DrvEnablePDEV and freed by DrvDisablePDEV. Every drawing
// and job function receives it; "DRPK" at both ends tells a record of ours
// from anything else the engine might hand over.
#pragma once

#include "gdi/dither.h"
#include "gdi/xl_encoder.h"

#include "common/ddd_file.h"
#include "common/ddd_records.h"
#include "common/devmode.h"

#include "win/winddi.h"

struct DddHandle;
struct DEVFONTINFO;
struct NTFM;
struct XLFONTNODE;
struct FtsCache;
struct XLIMAGELINK;

// ---- Per-device heap ----------------------------------------------------------
// A singly linked list of pool blocks; the head is a block of its own.
// Blocks keep 16-byte alignment behind their link.
struct DEVHEAPBLOCK {
    DEVHEAPBLOCK* next;
};
struct DEVHEAP {
    DEVHEAPBLOCK* first;
};
typedef DEVHEAP* PDEVHEAP;

// Pool tag of the heap ("Dpsh" in a pool dump).
#define XL_HEAP_TAG ((ULONG)('D' | ('p' << 8) | ('s' << 16) | ('h' << 24)))

PDEVHEAP HEAPCREATE();
// Zero-filled; null when the pool runs out or n is too large.
void* HEAPALLOC(PDEVHEAP heap, size_t n);
// Pointers that are not blocks of this heap are ignored.
void HEAPFREE(PDEVHEAP heap, void* p);
void HEAPDESTROY(PDEVHEAP heap);

// ---- Page geometry: PSReal, 1/256 point = 1/18432 inch -------------------------
typedef LONG PSReal;
constexpr LONG PSREAL_PER_INCH = 18432;
constexpr LONG MICRONS_PER_INCH = 25400;

PSReal MicronToPSReal(LONG microns);
LONG PSRealToMicron(PSReal v);
LONG PSRealToPixel(PSReal v, LONG dpi);
// Millimetres and points as engine floating-point values.
void PSReal2FloatObjMm(FLOATOBJ* out, PSReal v);
void FLOATOBJ_SetPSReal(FLOATOBJ* out, PSReal v);

// ---- Form records ------------------------------------------------------------
#define XLFORM_NAME_CHARS 48
// The paper and its imageable area, origin at the lower-left corner of the
// paper, y upward.
struct XLFORM {
    WCHAR name[XLFORM_NAME_CHARS];
    PSReal left, bottom, right, top; // imageable area
    PSReal width, height;            // paper
    ULONG landscape;
    // The device-data paper the form was taken from; owned by the output
    // and banner forms, never kept by the current form.
    DddPaper* paper;
    ULONG reserved;
};

// ---- Page transform -----------------------------------------------------------
// Where the logical page being drawn lands on its sheet: origin in points,
// the two scales, the angle (0, 90, 180 or 270). Zero until a page layout
// has set it.
struct XLPAGECTM {
    FLOATOBJ originX;
    FLOATOBJ originY;
    FLOATOBJ scaleX;
    FLOATOBJ scaleY;
    ULONG angle;
};

// ---- The record ---------------------------------------------------------------
#define XLPDEV_MAGIC "DRPK"
#define XLPDEV_NAME_CHARS 260

struct XLPDEV {
    BYTE headMagic[4];
    VrmDevmode devmode;
    PrinterDataBlock* printerData;
    HANDLE driverModule;
    PDEVHEAP heap;
    HANDLE printer;
    WCHAR* docName;
    WCHAR portName[XLPDEV_NAME_CHARS];
    WCHAR printerName[XLPDEV_NAME_CHARS];
    LONG logicalResolution;
    LONG copyCount;
    HDEV engineDevice;
    HSURF surface;
    HPALETTE palette;
    // Status-flag word, graphics-state cache and output buffer.
    XLENC xl;
    XLFORM curForm;
    XLFORM outForm;
    LONG logicalPage;
    WORD physicalPage;
    WORD sheetOrientation;
    FtsCache* fontStreamCache;
    DddFile* dddMain;
    DddFile* dddLinked;
    // One DEVFONTINFO per font record of the device data, in record order
    // (gdi/devfont.h).
    DEVFONTINFO** devFonts;
    ULONG devFontCount;
    // Device fonts registered with the engine: face numbers 1..this, the NTFM
    // of face i at entry i - 1 (null when there are none).
    ULONG regDevFontCount;
    NTFM** ntfmTable;
    // The font records' numbers, ended by 0; kept with the tables.
    WORD* devFontRecords;
    WCHAR* ttSubstTable;
    // The dither pattern of the last halftone test (gdi/dither.h).
    DitherCache dither;
    ULONG directBlit;
    // The JPEG pass-through: the id counter and, while an image is open
    // (id not 0), its announced size, the bytes taken so far and its rotation.
    WORD jpegIdCounter;
    WORD jpegCurrentId;
    ULONG jpegTotal;
    ULONG jpegReceived;
    WORD jpegRotation;
    ULONG pageColorEscape;
    WORD pageColorCode;
    WORD dlFontCount;
    ULONG dlFontBytes;
    XLFONTNODE* dlFontList;
    ULONG dlFontLimit;
    XLFORM bannerForm;
    ULONG* pageInfo;
    ULONG pageInfoCapacity;
    ULONG bookletPageCount;
    ULONG colorSeen;
    LONG pageColorMode;
    ULONG watermarkMode;
    XLPAGECTM curPageCtm;
    // What the printer clips to (XL_CLIP_*): the last rectangle sent in
    // state XL_CLIP_RECT, the last path sent in XL_CLIP_PATH as a copy
    // from the heap (see xl_path.h for its layout).
    ULONG clipState;
    RECTL clipRect;
    BYTE* clipPath;
    ULONG clipPathSize;
    ULONG clipPathBatches;
    // Bands of one photograph sent as one (imagelink.h).
    XLIMAGELINK* imageLink;
    BYTE tailMagic[4];
};
typedef XLPDEV* PXLPDEV;

// Entries of the page-info table: 57 u32 each.
constexpr ULONG XL_PAGEINFO_ENTRY_WORDS = 57;

// TRUE when p is not null and carries the magic at both ends.
BOOL bValidatePDEV(const void* p);
// Releases everything the record owns, the record itself last.
void FreePdevMemory(PXLPDEV pdev);

// Merges the record's DEVMODE: defaults, printer data, the printer's default,
// the application's; then the forms, counters and substitution table.
BOOL FillPsDevData(PXLPDEV pdev, const DEVMODEW* appDevmode, const WCHAR* deviceName,
                   const DEVMODEW* printerDevmode);
// Capability blocks for the engine; at most `bytes` are copied out.
BOOL FillPsDevCaps(PXLPDEV pdev, ULONG bytes, ULONG* gdiInfo);
BOOL FillPsDevInfo(PXLPDEV pdev, ULONG bytes, DEVINFO* devInfo);

// ---- Field access on the record's DEVMODE and printer data ---------------------
// The getters report no failure: a field that cannot be read gives 0. A
// number is widened as its type says (common/ddm_field.h); the 16-bit
// getters keep its low half; DDMS_GetBool is TRUE when it is not 0.
SHORT DDMS_GetShort(const XLPDEV* pdev, DDMID id);
WORD DDMS_GetWord(const XLPDEV* pdev, DDMID id);
ULONG DDMS_GetUlong(const XLPDEV* pdev, DDMID id);
BOOL DDMS_GetBool(const XLPDEV* pdev, DDMID id);
// A pointer to the text inside the record; null when the read fails.
const WCHAR* DDMS_GetPStr(const XLPDEV* pdev, DDMID id);
WORD DDMS_SetShort(PXLPDEV pdev, DDMID id, SHORT value);
WORD DDMS_SetWord(PXLPDEV pdev, DDMID id, WORD value);

ULONG PickDefaultHTPatSize(ULONG xdpi, ULONG ydpi, BOOL smaller);

// ---- Device-data readers of the renderer ----------------------------------------
DWORD ddd_GetFontStreamCacheSize(DddFile* main);
// A font record's XFM block and its size; null and 0 for no record or one of
// another category.
ULONG ddd_GetXFMSize(const void* record);
const BYTE* ddd_GetXFMData(const void* record);
WORD ddd_GetBannerFontName(DddFile* main, char out[17]);
WORD ddd_GetTrayVRMArg(const void* item, WORD* out);
WORD ddd_GetPortraitArg(const void* item);
WORD ddd_GetWordMessage(DddFile* main, DddFile* linked, WORD id, WORD* out);
// A handle over copies of the two file records; the images stay with the
// caller. Freed with cddd_HandleFree.
DddHandle* cddd_ConvertHandle(DddFile* main, DddFile* linked);

// ---- Kernel replacements for the shared string code -------------------------------
UINT MyGetACP();
BOOL IsDBCSCodePage(UINT codePage);
BOOL MyIsDBCSLeadByteEx(UINT codePage, BYTE b);
// kind 1: value is a charset; kind 2: a code page. out = {charset, code page}.
BOOL MyTranslateCharsetInfo(DWORD value, DWORD out[2], DWORD kind);

// ---- Forms -----------------------------------------------------------------
BOOL SetFormMetrics(PXLPDEV pdev);
BOOL GetCurForm(PXLPDEV pdev, XLFORM* form);
BOOL GetOutForm(PXLPDEV pdev, XLFORM* form);
BOOL GetDefaultPrinterForm(PXLPDEV pdev, XLFORM* form);
// Takes the paper into the form; on FALSE the paper stays the caller's.
BOOL SetPrinterForm(DddPaper* paper, XLFORM* form);
// Size in 1/10 mm from the forms database, margins from the paper.
BOOL SetPrinterFormImageableArea(XLFORM* form, const DddPaper* paper, LONG width, LONG height);
BOOL GetCustomImageableArea(PXLPDEV pdev, DddPOINT* first, DddPOINT* second);
BOOL AdjustPrinterFormLandscape(PXLPDEV pdev, XLFORM* form);

WORD GetDddPaperByFormName(DddFile* main, DddFile* linked, const WCHAR* name, DddPaper** out);
WORD GetSameDddPaper(DddFile* main, DddFile* linked, LONG width, LONG height, DddPaper** out);
WORD GetDefaultDddPaper(DddFile* main, DddFile* linked, DddPaper** out);
BOOL IsCustomDddPaper(const DddPaper* paper);
// The PSReal size within the paper's lower and upper sizes.
BOOL IsValidSize(const DddPaper* paper, PSReal width, PSReal height);

BOOL SameDevmodeForm(const XLPDEV* a, const XLPDEV* b);
BOOL SameDevmodeTray(const XLPDEV* newPdev, const XLPDEV* oldPdev);

// Results of form_GetPaperSize.
constexpr WORD FORM_OK = 1;
constexpr WORD FORM_NOTFOUND = 2;
constexpr WORD FORM_EMPTY = 3;
constexpr WORD FORM_BADARG = 10;
// A form of the spooler's database by exact name, or (name null) by 1-based
// position: its size and imageable area in 1/10 mm.
WORD form_GetPaperSize(HANDLE printer, const WCHAR* name, WORD index, WORD* width, WORD* height,
                       WORD* left, WORD* top, WORD* right, WORD* bottom, DddFile* main,
                       DddFile* linked);

// ---- Process-wide ------------------------------------------------------------------
extern HSEMAPHORE hDddSemaphore;

// ---- DDI entry points --------------------------------------------------------------
extern "C" {
DHPDEV DrvEnablePDEV(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns,
                     ULONG cjCaps, ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev,
                     LPWSTR pwszDeviceName, HANDLE hDriver);
void DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev);
BOOL DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew);
void DrvDisablePDEV(DHPDEV dhpdev);
HSURF DrvEnableSurface(DHPDEV dhpdev);
void DrvDisableSurface(DHPDEV dhpdev);
}
