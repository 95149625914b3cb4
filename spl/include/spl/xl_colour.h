// The colour stage of the spool side: it holds every SetColorSpace until the
// brush, pen, raster pattern or image that uses it arrives, converts the
// colours of that object (black-only, flat gray, per-object adjustment, gray
// conversion, output tables), turns colours that became gray into PCL XL
// gray, removes the private ObjectType attribute and always leaves R, G, B
// byte order behind. The renderer writes colours in B, G, R order.
#pragma once

#include "common/cmn_colour.h"
#include "common/devmode.h"
#include "gdi/xl_tags.h"
#include "spl/xl_settings.h"
#include "win/types.h"

#include <array>

struct XlComContext;
struct XLData;
struct XLOperator;
struct TpeLoaderHandle;
struct CilCstParam;

// Object types index the output tables and the per-object settings.
enum : int {
    XLCC_TEXT = 0,
    XLCC_GRAPHIC = 1,
    XLCC_IMAGE = 2,
    XLCC_OBJECTS = 3,
};

// The two ICC blocks of a job.
enum : int {
    XLCC_CST_COLOUR = 0,
    XLCC_CST_IMAGE = 1,
};

// Values of the job's settings that more than one part of the stage reads.
constexpr DWORD XLCC_ADJUST_BIT[XLCC_OBJECTS] = {1, 2, 4};
constexpr WORD XLCC_RENDER_GRAY = 1;

// A DLUT table: 17 x 17 x 17 nodes of three 16-bit words, no header.
constexpr DWORD XLCC_DLUT_BYTES = 17 * 17 * 17 * 3 * 2;
static_assert(XLCC_DLUT_BYTES == 29478);

// The special-colour list of the devmode: 16 entries of 8 bytes.
constexpr SHORT XLCC_SPECIAL_MAX = 16;
constexpr DWORD XLCC_SPECIAL_BYTES = 8;

// The job's settings that every colour conversion reads: taken from the
// devmode and the printer data at the first conversion after a session
// began or a devmode arrived, not for every brush.
struct XlConvSettings {
    BOOL read;
    WORD renderMode;
    WORD grayMethod;
    WORD grayNoMatching;
    WORD iccMatching;
    DWORD noAutoGray;
    DWORD textBlack, graphicsBlack;
    DWORD textFlatGray, graphicsFlatGray;
    DWORD adjustObjects;
    DWORD outputTables;
};

// A held image of the image link: its list from its SetColorSpace up to
// the token before its EndImage list, and that EndImage list's first token.
struct XlLinkImage {
    XLData* first;
    XLData* endImage;
};

// The image link of photo correction: while it is open the images of one
// picture, and every operator between them, wait here in stream order.
struct XlImageLink {
    BOOL open;
    WORD mode;      // the photo-correction mode the link was opened with
    BOOL session;   // the engine took the start of a picture
    BOOL statsLost; // a band the engine's statistics refused
    BOOL correct;   // the engine decided to correct the picture
    XLData* held;
    // The held images still to re-encode, in stream order (job heap).
    XlLinkImage* images;
    DWORD imageCount;
    DWORD imageRoom;
};

// The colour stage's share of the job context, zero-filled with it.
struct XlColourState {
    XLData* held;   // the SetColorSpace list waiting for its user
    BYTE grayImage; // 1: images may go out in gray
    BYTE paintTxMode;
    BYTE sourceTxMode;
    // Per-object colour adjustment; null where the object type has none.
    CilLccParam* lcc[XLCC_OBJECTS];
    CilLccGrayParam* lccGray[XLCC_OBJECTS]; // text and graphics only
    TpeLoaderHandle* tpe;                   // the photo-correction engine
    // ICC matching of colours and of images; null where there is none.
    CilCstParam* cst[2];
    // Output tables. Equal table numbers share one block.
    WORD* dlut[XLCC_OBJECTS];
    BYTE* ptrc[XLCC_OBJECTS];
    BOOL mmx;
    BOOL tablesSettled;
    XlConvSettings settings;
    SHORT cursorX; // the last SetCursor: the phase of halftoned images
    SHORT cursorY;
    XlImageLink link;
};

// ---- The stage ----------------------------------------------------------------
// XLColorConv, ExitXLCC and the output-table entry points are declared with
// the other stages in spl/xl_stages.h.
int InitXLCC(XlComContext* ctx);
// The devmode or the printer data changed: conversions read the settings
// again.
void XLCC_SettingsChanged(XlComContext* ctx);
// Each handler reports as XLColorConv does: 0 fail, 1 emit, 2 held.
int XLCC_SetColorSpace(XlComContext* ctx, XLOperator* op);
int XLCC_SetBrushSource(XlComContext* ctx, XLOperator* op);
int XLCC_SetPenSource(XlComContext* ctx, XLOperator* op);
int XLCC_ReadRastPattern(XlComContext* ctx, XLOperator* op);
// 1 emit the image with its colour space, 0 nothing to emit.
int XLCC_EndImage(XlComContext* ctx, XLOperator* op);
// Replaces the gray palette of *list by its RGB form, every entry widened;
// FALSE when there is no such palette or memory runs out (the list is then
// unchanged). *list follows when its head is replaced.
BOOL SetGrayPalette(XlComContext* ctx, XLData** list);

// The object type's index: text 0, graphics 1, image 2 (anything else is
// taken as graphics).
int XLCC_ObjectIndex(BYTE objectType);

// Converts width x height B, G, R pixels in place for the current object
// type. Afterwards the data holds either the pixels in R, G, B order
// (*bytes = 3n) or n bytes of 8-bit gray at its start (*bytes = n). 0 when a
// work buffer cannot be had: the data then keeps what was done so far, in
// R, G, B order.
int XLCC_ColorConv(XlComContext* ctx, BYTE* data, WORD width, WORD height, DWORD* bytes);

// ---- Gray -------------------------------------------------------------------
// Pixels are B, G, R; a gray byte is 0 black .. 255 white; ink is its
// complement.
typedef BYTE (*XlccGrayInk)(BYTE b, BYTE g, BYTE r);
BYTE ntsc_to_gray(BYTE b, BYTE g, BYTE r);
BYTE rgb_to_kgray(BYTE b, BYTE g, BYTE r);
BYTE dlut_grayfunc(BYTE b, BYTE g, BYTE r);
// The converter of a gray method word: 2 the gray grid, 3 full ink, else NTSC.
XlccGrayInk set_gray_parameter(WORD method);
// The gray byte of one pixel: white stays white, black stays black when
// forced, else 255 - the method's ink.
BYTE rgb_to_gray_printer(XlccGrayInk ink, BYTE b, BYTE g, BYTE r, BOOL forceBlack);
// width x height pixels to gray bytes; the destination may be the source.
void XLCC_ColorToGray(WORD method, BOOL text, const BYTE* src, BYTE* dst, WORD width, WORD height);
void ColorToBlanceGray(WORD method, const BYTE* src, BYTE* dst, WORD width, WORD height);

// The built-in gray grid: 17 x 17 x 17 nodes of four 16-bit values, indexed
// by blue, then green, then red in steps of 16; the fourth value is the ink
// times 256.
constexpr DWORD XLCC_GRAYGRID_NODES = 17 * 17 * 17;
extern const std::array<WORD, XLCC_GRAYGRID_NODES * 4> _Dlut_graygrid;

// TRUE when every one of n B, G, R pixels has three equal bytes.
BOOL FullGrayJudgment(const BYTE* data, DWORD n);
BOOL CheckGrayFormat(const BYTE* data, DWORD n);
// The first byte of each of n pixels into dst (which may be data).
void MakeGrayFormat(const BYTE* data, BYTE* dst, DWORD n);

// ---- Files of the driver --------------------------------------------------------
// Device-data message `id` of the job's printer, a block of the library's
// memory (cmn_Free); null when there is none.
WCHAR* XLCC_GetMessage(XlComContext* ctx, WORD id);
// The full path of `name` in the printer driver's directory (the driver
// path up to its last backslash) into out[capacity], terminated. FALSE when
// the spooler cannot say, the name is no bare file name, or the path does
// not fit: a cut path would name some other file.
BOOL XLCC_DriverFilePath(XlComContext* ctx, const WCHAR* name, WCHAR* out, size_t capacity);

// ---- Output tables ------------------------------------------------------------
// Builds the output tables of the devmode in force (freeing any earlier
// ones) and marks them settled: the PTRC pre-tables and, unless switched
// off, the DLUT tables, when the tables are on and colour correction is
// done on the host.
void XLCC_SettleTables(XlComContext* ctx);
// Loads the three DLUT tables of `size` bytes (TEXT, GRAPHIC, IMAGE).
int ReadDLUTTable(XlComContext* ctx, DWORD size);
// The base name of the table files (device-data message 1200), a block of
// the library's memory (cmn_Free); null when there is none.
WCHAR* GetDLUTFileName(XlComContext* ctx);
// Device-data binary item 1100 + number as a new job-heap block of exactly
// XLCC_DLUT_BYTES; null when it is missing or shorter.
WORD* GetDLUTData(XlComContext* ctx, WORD number);
// Imaging mode 1 with ROP protection off: the bi-level tables (+100).
BOOL CheckBiLevel(const VrmDevmode* devmode);
// Applies the output tables of `index` to `count` R, G, B pixels in place.
void RGBtoRGBHost(XlComContext* ctx, BYTE* pixels, int index, DWORD count);
// The output tables without a DLUT table: specials and the pre-table.
void PTRC_SolidColor(BYTE* pixels, DWORD count, const BYTE* preTable, SHORT nSpecial,
                     const BYTE* special, int index);
