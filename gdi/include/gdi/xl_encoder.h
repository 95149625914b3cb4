// The PCL XL encoder: every byte the renderer produces goes through these
// writers into the 4096-byte output buffer and from there to the spooler.
//
// The stream is binary, low byte first, without stream header or PJL; the
// spool side adds both. Writers return 0 on success and -1 on failure; once a
// write to the spooler has failed, the failure is sticky and every writer
// answers -1 without writing.
#pragma once

#include "win/floatobj.h"
#include "win/types.h"

#define XL_OUTBUF_SIZE 4096
// Bulk writes above this size leave only their tail in the buffer.
#define XL_OUTBUF_TAIL 1024

// Bits of the per-device status-flag word. The encoder owns bit 3; the others
// belong to the device record and are listed so that every user sees one map.
#define XLPDEV_IN_DOCUMENT 0x00000004
#define XLPDEV_OUTPUT_FAILED 0x00000008
#define XLPDEV_SESSION_STARTED 0x00004000
#define XLPDEV_PAGE_OPEN 0x00008000
#define XLPDEV_FROM_RESET 0x00100000

// Pool tag of the drawing code's temporary blocks ("Dpsm" in a pool dump).
#define XL_POOL_TAG ((ULONG)('D' | ('p' << 8) | ('s' << 16) | ('m' << 24)))

// Where flushed bytes go. On the device this is EngWritePrinter on the
// spooler's printer handle; `written` receives the count actually taken.
typedef BOOL (*PFN_XLWRITEPRINTER)(void* context, const void* bytes, DWORD length, DWORD* written);

struct XLOUTBUF {
    ULONG capacity;
    BYTE* pos;
    ULONG count;
    BYTE storage[XL_OUTBUF_SIZE];
};

#define XL_DASH_MAX 20
#define XL_DASH_UNKNOWN 0xFFFF
#define XL_FONTNAME_MAX 98

// The graphics and char state the printer holds, so that unchanged state is
// not sent again. Reset values are the printer's own state at a page start.
struct XLCGS {
    BYTE fillMode;
    SHORT miterLimit;     // 0xFFFF (as WORD) after the real form was written
    FLOATOBJ miterLimitR; // -1: no real value known
    BYTE lineCap;
    BYTE lineJoin;
    WORD dashCount; // 0 solid, XL_DASH_UNKNOWN nothing known
    WORD dash[XL_DASH_MAX];
    SHORT dashOffset;
    SHORT penWidth;
    BYTE paintTxMode;
    BYTE sourceTxMode;
    BYTE rop3;
    ULONG charInvalid; // set: the char setters write unconditionally
    SHORT charAngle;
    FLOATOBJ charScaleX, charScaleY;
    FLOATOBJ charShearX, charShearY;
    FLOATOBJ charBold;
    BYTE charSubMode;
    BYTE writingMode;
    BYTE fontNameKnown; // 0: the last font name did not fit the copy below
    CHAR fontName[XL_FONTNAME_MAX];
    FLOATOBJ charSize;
    WORD symbolSet;
};

// The encoder's share of the per-device record: the status-flag word, the
// state cache, the output buffer and the sink the buffer drains into. The
// device record embeds it and hands &record->xl to the writers.
struct XLENC {
    ULONG flStatus;
    XLCGS cgs;
    XLOUTBUF outbuf;
    PFN_XLWRITEPRINTER pfnWritePrinter;
    void* writeContext;
};
typedef XLENC* PXLENC;

// A temporary page transform around a shape: far coordinates brought into
// 16 bits (a whole-number scale), or a geometric pen scaled with its world.
struct XLCONVCTM {
    LONG originX;
    LONG originY;
    SHORT rotation;
    FLOATOBJ scaleX;
    FLOATOBJ scaleY;
};

// PCL XL values the callers pass and this encoder fixes.
enum : BYTE {
    XL_COLORSPACE_GRAY = 1,
    XL_COLORSPACE_RGB = 2,
    XL_PALETTEDEPTH_8 = 2,
    XL_COLORMAPPING_DIRECT = 0,
    XL_COLORMAPPING_INDEXED = 1,
    XL_COLORDEPTH_1 = 0,
    XL_COLORDEPTH_4 = 1,
    XL_COLORDEPTH_8 = 2,
    XL_POINTTYPE_UBYTE = 0,
    XL_POINTTYPE_SBYTE = 1,
    XL_POINTTYPE_UINT16 = 2,
    XL_POINTTYPE_SINT16 = 3,
    XL_MEASURE_INCH = 0,
    XL_CUSTOMUNITS_MM = 1,
    XL_SOURCETYPE_DEFAULT = 0,
    XL_DATAORG_BINARY_LOW_FIRST = 1,
};

// ---- Output buffer ----------------------------------------------------------
int xlwrite(PXLENC pdev, const void* bytes, ULONG length); // 1 accepted, 0 failed
int psflush(PXLENC pdev); // 1 written, empty or failed before; 0 this write failed
void psinitbuf(PXLENC pdev);
inline BOOL xl_OutputFailed(const XLENC* pdev) {
    return (pdev->flStatus & XLPDEV_OUTPUT_FAILED) != 0;
}

// ---- Raw bytes ---------------------------------------------------------------
int xl_tag(PXLENC pdev, BYTE tag);
int xlputubyte(PXLENC pdev, BYTE v);
int xlputuint16(PXLENC pdev, WORD v);
int xlputsint16(PXLENC pdev, SHORT v);
int xlputuint32(PXLENC pdev, DWORD v);
int xlputreal32(PXLENC pdev, const FLOATOBJ* v);
int xlputbulkdata(PXLENC pdev, const void* bytes, ULONG length);

// ---- Typed values, attributes, embedded data --------------------------------
int xl_data_ubyte(PXLENC pdev, BYTE v);
int xl_data_uint16(PXLENC pdev, WORD v);
int xl_data_uint32(PXLENC pdev, DWORD v);
int xl_data_sint16(PXLENC pdev, SHORT v);
int xl_data_real32(PXLENC pdev, const FLOATOBJ* v);
int xl_data_ubyte_xy(PXLENC pdev, BYTE x, BYTE y);
int xl_data_uint16_xy(PXLENC pdev, WORD x, WORD y);
int xl_data_sint16_xy(PXLENC pdev, SHORT x, SHORT y);
int xl_data_real32_xy(PXLENC pdev, const FLOATOBJ* x, const FLOATOBJ* y);
int xl_data_ubyte_box(PXLENC pdev, BYTE x1, BYTE y1, BYTE x2, BYTE y2);
int xl_data_sint16_box(PXLENC pdev, SHORT x1, SHORT y1, SHORT x2, SHORT y2);
// ubyte form when every coordinate lies in 0..255, else sint16; -1 when a
// coordinate does not fit sint16 at all.
int xl_data_s16or8_xy(PXLENC pdev, LONG x, LONG y);
int xl_data_s16or8_box(PXLENC pdev, LONG x1, LONG y1, LONG x2, LONG y2);
// Arrays: a header (type and element count) and the elements, so that large
// arrays can be streamed. More than 65535 elements is refused.
int xl_data_ubyte_array_hdr(PXLENC pdev, ULONG count);
int xl_data_ubyte_array_data(PXLENC pdev, const BYTE* values, ULONG count);
int xl_data_uint16_array_hdr(PXLENC pdev, ULONG count);
int xl_data_sint16_array_hdr(PXLENC pdev, ULONG count);
// Elements of either 16-bit array type, low byte first.
int xl_data_sint16_array_data(PXLENC pdev, const void* values16, ULONG count);
int xl_data_ubyte_array(PXLENC pdev, const BYTE* values, ULONG count);
int xl_data_uint16_array(PXLENC pdev, const WORD* values, ULONG count);
int xl_data_sint16_array(PXLENC pdev, const SHORT* values, ULONG count);
int xl_attribute(PXLENC pdev, WORD id);
int xl_embeddeddata_hdr(PXLENC pdev, ULONG length);
int xl_embeddeddata_data(PXLENC pdev, const void* bytes, ULONG length);
int xl_embeddeddata(PXLENC pdev, const void* bytes, ULONG length);
int xl_readrastpattern_data(PXLENC pdev, const void* bytes, ULONG length);

// ---- Session, page, data source, comments ------------------------------------
int xl_beginsession(PXLENC pdev, WORD xUnits, WORD yUnits, BYTE measure, BYTE errorReport);
int xl_endsession(PXLENC pdev);
// Optional values are left out by passing a negative 16-bit value; a negative
// media size selects the custom size (millimetre values as FLOATOBJ).
int xl_beginpage(PXLENC pdev, BYTE orientation, SHORT mediaSource, SHORT mediaSize,
                 const FLOATOBJ* customWidth, const FLOATOBJ* customHeight, BYTE customUnits,
                 const CHAR* mediaType, SHORT mediaDestination, SHORT simplexMode, SHORT duplexMode,
                 SHORT duplexSide);
int xl_endpage(PXLENC pdev, WORD copies);
int xl_comment(PXLENC pdev, const CHAR* text);
int xl_colorcomment(PXLENC pdev, int pageColorCode);
int xl_opendatasource(PXLENC pdev, BYTE sourceType, BYTE dataOrg);
int xl_closedatasource(PXLENC pdev);

// ---- Fonts ------------------------------------------------------------------
int xl_BeginFontHeader(PXLENC pdev, ULONG nameLength, const BYTE* name);
// With data null only the embedded-data header is written and the caller
// streams the bytes with xl_embeddeddata_data.
int xl_ReadFontHeader(PXLENC pdev, ULONG length, const BYTE* data);
int xl_EndFontHeader(PXLENC pdev);
int xl_BeginChar(PXLENC pdev, ULONG nameLength, const BYTE* name);
int xl_ReadChar(PXLENC pdev, WORD charCode, DWORD dataSize, const BYTE* data);
int xl_EndChar(PXLENC pdev);
int xl_RemoveFont(PXLENC pdev, ULONG nameLength, const BYTE* name);
int xl_Text(PXLENC pdev, ULONG count, const WORD* codes, BOOL xSpacing, BOOL ySpacing,
            const SHORT* xSpacingData, const SHORT* ySpacingData);

// ---- Cached graphics and char state ------------------------------------------
void XlInitCgs(PXLENC pdev);
// Resets only the char part and marks it invalid, so that the next char
// setters write whatever they are given.
void xlfont_InitXLCGS(PXLENC pdev);
int xl_setfillmode(PXLENC pdev, BYTE mode);
int xl_setmiterlimit(PXLENC pdev, SHORT limit);
int xl_setmiterlimit_r32(PXLENC pdev, const FLOATOBJ* limit);
int xl_setlinecap(PXLENC pdev, BYTE cap);
int xl_setlinejoin(PXLENC pdev, BYTE join);
int xl_setlinedash_solid(PXLENC pdev);
int xl_setlinedash_dash(PXLENC pdev, ULONG count, const WORD* values, SHORT offset);
int xl_setpenwidth(PXLENC pdev, SHORT width);
int xl_setpainttxmode(PXLENC pdev, BYTE mode);
int xl_setsourcetxmode(PXLENC pdev, BYTE mode);
int xl_setrop(PXLENC pdev, BYTE rop3);
int xl_SetCharAngle(PXLENC pdev, SHORT angle);
int xl_SetCharScale(PXLENC pdev, const FLOATOBJ* x, const FLOATOBJ* y);
int xl_SetCharShear(PXLENC pdev, const FLOATOBJ* x, const FLOATOBJ* y);
int xl_SetCharBoldValue(PXLENC pdev, const FLOATOBJ* bold);
int xl_SetCharSubMode(PXLENC pdev, ULONG count, const BYTE* modes);
int xl_SetCharAttributes(PXLENC pdev, BYTE writingMode);
int xl_SetFont(PXLENC pdev, ULONG nameLength, const BYTE* name, const FLOATOBJ* charSize,
               WORD symbolSet);

// ---- Graphics state that is always written -----------------------------------
int xl_popgs(PXLENC pdev);
int xl_pushgs(PXLENC pdev);
int xl_setclipreplace(PXLENC pdev, BYTE region);
int xl_setcliptopage(PXLENC pdev);
int xl_setclipmode(PXLENC pdev, BYTE mode);
int xl_setbrushsource_null(PXLENC pdev);
int xl_setbrushsource_gray(PXLENC pdev, BYTE level);
// The three bytes go out as the array c, b, a: the renderer passes red,
// green, blue and the stream carries the device palette's blue, green, red.
int xl_setbrushsource_rgb(PXLENC pdev, BYTE a, BYTE b, BYTE c);
int xl_setbrushsource_pattern(PXLENC pdev, SHORT id, SHORT originX, SHORT originY, WORD destWidth,
                              WORD destHeight);
int xl_setpensource_null(PXLENC pdev);
int xl_setpensource_rgb(PXLENC pdev, BYTE a, BYTE b, BYTE c);
int xl_setpensource_pattern(PXLENC pdev, SHORT id, SHORT originX, SHORT originY, WORD destWidth,
                            WORD destHeight);
int xl_setcolorspace_simple(PXLENC pdev, BYTE objectType, BYTE colorSpace);
int xl_setcolorspace_palette(PXLENC pdev, BYTE objectType, BYTE colorSpace, BYTE paletteDepth,
                             ULONG paletteLength, const BYTE* palette);
int xl_setpagedefaultctm(PXLENC pdev);
int xl_setpageorigin(PXLENC pdev, SHORT x, SHORT y);
// Angles beyond a whole turn are brought back into -360..360.
int xl_setpagerotation(PXLENC pdev, LONG angle);
int xl_setpagescale(PXLENC pdev, const FLOATOBJ* x, const FLOATOBJ* y);

// ---- Paths and shapes (device pixels, 32-bit) ---------------------------------
int xl_closesubpath(PXLENC pdev);
int xl_newpath(PXLENC pdev);
int xl_paintpath(PXLENC pdev);
int xl_setcursor(PXLENC pdev, LONG x, LONG y);
int xl_linepath_single(PXLENC pdev, LONG x, LONG y);
int xl_rectangle(PXLENC pdev, LONG left, LONG top, LONG right, LONG bottom);
int xl_rectanglepath(PXLENC pdev, LONG left, LONG top, LONG right, LONG bottom);
int xl_ellipse(PXLENC pdev, LONG left, LONG top, LONG right, LONG bottom);
int xl_setcliprectangle(PXLENC pdev, BYTE region, LONG left, LONG top, LONG right, LONG bottom);
// Point lists from the current point `last` (updated to the last point
// written; null: the current point is unknown and only absolute lists go out).
int xl_linepath_multi_nt(PXLENC pdev, ULONG count, const POINTL* points, POINTL* last);
// Whole curves only: count must be a multiple of 3.
int xl_bezierpath_multi_nt(PXLENC pdev, ULONG count, const POINTL* points, POINTL* last);

// ---- Large coordinates ---------------------------------------------------------
// Fills `ctm` and converts the points in place so that every coordinate fits
// a signed 16-bit value; the identity when they already do. 0 or -1.
int xl_check_range(PXLENC pdev, ULONG count, POINTL* points, XLCONVCTM* ctm);
int xl_set_convctm(PXLENC pdev, const XLCONVCTM* ctm);
int xl_restore_convctm(PXLENC pdev, const XLCONVCTM* ctm);

// One packed run of a point list: how many points it takes, in which type,
// absolute or relative, and the packed bytes (pool memory, tag "Dpsm", freed
// by the caller with EngFreeMem).
struct XLPOINTRUN {
    ULONG count;
    BYTE pointType;
    BOOL relative;
    BYTE* data;
    ULONG dataLength;
};
// Packs the longest run from `points` (at most `count`) under `ctm`, whose
// scales must be whole numbers of at least 1. With
// `last` null relative output is not allowed. Curves pack whole (multiples of
// 3 points). 0, or -1 when not even one point (curve) fits or memory fails.
int xl_convert_points_range(PXLENC pdev, ULONG count, const POINTL* points, const POINTL* last,
                            const XLCONVCTM* ctm, BOOL bezier, XLPOINTRUN* run);

// ---- Images and raster patterns ------------------------------------------------
int xl_beginimage(PXLENC pdev, BYTE colorMapping, BYTE colorDepth, WORD sourceWidth,
                  WORD sourceHeight, WORD destWidth, WORD destHeight);
int xl_readimage_hdr(PXLENC pdev, WORD startLine, WORD blockHeight, BYTE compressMode,
                     BYTE padBytesMultiple, ULONG dataLength);
int xl_endimage(PXLENC pdev);
int xl_beginrastpattern(PXLENC pdev, BYTE colorMapping, BYTE colorDepth, WORD sourceWidth,
                        WORD sourceHeight, WORD destWidth, WORD destHeight, SHORT patternId,
                        BYTE persistence);
int xl_readrastpattern_hdr(PXLENC pdev, WORD startLine, WORD blockHeight, BYTE compressMode,
                           BYTE padBytesMultiple, ULONG dataLength);
int xl_readrastpattern(PXLENC pdev, WORD startLine, WORD blockHeight, BYTE compressMode,
                       BYTE padBytesMultiple, ULONG dataLength, const BYTE* data);
int xl_endrastpattern(PXLENC pdev);
