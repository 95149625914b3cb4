// The preview pictures of the pages: each picture builds a list of layers
// (bitmaps of the resource library or cut from them) from the working
// settings, and one drawing routine lays them over a background in the
// picture control.
//
// The preview pictures' common records: the layer list every picture builder
// fills and the drawing routine lays over a background, and the result every
// builder and the drawing routine answer.
#pragma once

#include "win/gdi32.h"
#include "win/types.h"

struct UiLParam;
struct VrmDevmode;
struct PrinterDataBlock;

// One layer of a picture. A picture is an array of layers ended by one whose
// bitmap is null, drawn in array order (later layers over earlier ones).
// Position (0, 0) centres the layer in the control. The array is zero-filled
// global memory; it and its bitmaps belong to the painting procedure, which
// deletes every bitmap and frees the array after drawing.
struct BmpLayer {
    HBITMAP bitmap;
    LONG x;
    LONG y;
};

// Results of the picture builders and of the drawing routine.
enum BmpResult : int {
    BMP_OK = 0,
    BMP_ERR_ARGUMENT = 1, // a missing argument, or a setting outside its values
    BMP_ERR_MEMORY = 2,
    BMP_ERR_DEVMODE = 3,  // a DEVMODE value could not be read
    BMP_ERR_DEVDATA = 4,  // the device data could not be read
    BMP_ERR_RESOURCE = 5, // a bitmap or icon is missing from the resource library
    BMP_ERR_GDI = 6,
};

struct UiMsgInfo;
struct UiIdTbl;

// ---- Drawing ----

// Pixels of this colour in a layer let the background show through.
constexpr COLORREF BMP_TRANSPARENT_COLOUR = 0x00FF00FF;
// A background of this value is bitmap 374 of the resource library, tiled.
constexpr COLORREF BMP_BACKGROUND_TILED = 0x00808000;
constexpr int BMP_TILE_BITMAP = 374;
constexpr COLORREF BMP_WHITE = 0x00FFFFFF;

// Deletes each bitmap up to the end layer and frees the array; null is
// ignored.
void bmp_FreeBitmap(BmpLayer* layers);

// Invalidates the client area of control `controlId` of the dialog without
// erasing it. BMP_ERR_GDI when the dialog or the control is missing.
BmpResult bmp_SendWmPaintMsg(HWND dialog, int controlId);

// Composes the layers over the background into a new 32-bit bitmap of
// `width` x `height` (the caller deletes it): a (0, 0) layer centred,
// pixels of BMP_TRANSPARENT_COLOUR showing what lies under them, later
// layers over earlier ones. `module` gives the tile of BMP_BACKGROUND_TILED.
// BMP_ERR_ARGUMENT for missing layers or an empty size, BMP_ERR_RESOURCE
// when the tile is missing, BMP_ERR_GDI when a step fails or a layer's
// bitmap cannot be measured; nothing is left behind on failure.
BmpResult bmp_ComposeLayers(HINSTANCE module, const BmpLayer* layers, int width, int height,
                            COLORREF background, HBITMAP* composed);

// Draws the layers on the control: transparent, composed off-screen and
// copied with one blit; opaque, each layer copied as it stands through the
// palette (when given). Nothing reaches the control when a step fails.
BmpResult bmp_DrawLayer(HINSTANCE module, HWND control, int controlId, const BmpLayer* layers,
                        HPALETTE palette, BOOL transparent, COLORREF background);

// ---- Bitmaps from resources and the device data ----

// The check every DIB passes before it is read: an info header of at least
// 40 bytes, 1, 4, 8 or 24 bits a pixel in one plane, uncompressed rows, a
// colour count within the depth, a width and height from 1 to
// BMP_DIB_MAX_SIDE, and header, colour table and rows inside `size` bytes.
constexpr LONG BMP_DIB_MAX_SIDE = 8192;
BOOL bmp_CheckDib(const void* dib, DWORD size);
// Entries of a checked DIB's colour table: biClrUsed, or 1 << depth for 1 to
// 8 bits when it is 0.
DWORD bmp_DibColours(const BITMAPINFOHEADER* dib);
// The rows of a checked DIB, after its header and colour table.
const void* bmp_DibBits(const BITMAPINFOHEADER* dib);

// A bitmap resource (RT_BITMAP) of the module, found, locked and checked.
// BMP_ERR_RESOURCE when it is missing or fails the check.
BmpResult LoadBitmapResource(HINSTANCE module, int bitmapId, HGLOBAL* handle,
                             const BITMAPINFOHEADER** dib);
// Gives a resource of LoadBitmapResource back; the module owns its data.
void UnloadBitmapResource(HGLOBAL handle);
// A logical palette (version 0x300) of the DIB's colour table, blue and red
// swapped into place and the flags clear; null when the DIB has no table
// or the palette cannot be made.
HPALETTE CreateDIBPalette(const BITMAPINFOHEADER* dib);
// A device bitmap of the DIB's size compatible with `reference`, its rows
// converted through the palette (when given) realised in a memory DC; null
// on failure.
HBITMAP ConvertDIBToDDB(HDC reference, const BITMAPINFOHEADER* dib, HPALETTE palette);
// The same with the header and colour table at `info` and the rows at
// `bits`, a DIB of the same size and depth.
HBITMAP ConvertDIBToDDB(HDC reference, const BITMAPINFOHEADER* info, const void* bits,
                        HPALETTE palette);
// Bitmap `bitmapId` of the module as a device bitmap for the control and its
// palette: BMP_ERR_ARGUMENT for missing arguments, BMP_ERR_RESOURCE when the
// bitmap is missing, BMP_ERR_MEMORY when its palette cannot be made,
// BMP_ERR_GDI when the device bitmap cannot. A DIB without a colour table
// (24 bits) needs no palette: `*palette` is null then.
BmpResult MakeDDBandPalette(HINSTANCE module, HWND control, int controlId, int bitmapId,
                            HPALETTE* palette, HBITMAP* bitmap);

// ---- The picture controls ----

// What a picture builder is given: the resource library, the control, the
// session and the control's client size.
struct BmpPaintContext {
    HINSTANCE module;
    HWND dialog;
    HWND control;
    int controlId;
    const UiLParam* session;
    LONG width, height;
};
// A builder makes the layers (and, for the opaque pictures, the palette the
// drawing uses); on failure `*layers` is null.
using BmpBuilder = BmpResult (*)(const BmpPaintContext& context, BmpLayer** layers,
                                 HPALETTE* palette);

// One control of the paint table.
struct BmpPicture {
    int controlId;
    BmpBuilder build;
    COLORREF background; // BMP_BACKGROUND_TILED, a colour, or BMP_BUTTON_FACE
    BOOL transparent;
    BOOL drawsItself; // the builder paints the control; nothing to draw
};
// A background of this value is the button-face system colour.
constexpr COLORREF BMP_BUTTON_FACE = 0xFFFFFFFFu;
// The picture of a control id; null for a control that has none.
const BmpPicture* bmp_FindPicture(int controlId);

// Builders of the simple pictures.
BmpResult bmp_MakeLayerLayoutPicture(const BmpPaintContext& context, BmpLayer** layers,
                                     HPALETTE* palette);
BmpResult bmp_MakeLayerLogoBitmap(const BmpPaintContext& context, BmpLayer** layers,
                                  HPALETTE* palette);
BmpResult bmp_MakeLayerBDConductor(const BmpPaintContext& context, BmpLayer** layers,
                                   HPALETTE* palette);
BmpResult bmp_MakeLayerMsiPrinter(const BmpPaintContext& context, BmpLayer** layers,
                                  HPALETTE* palette);
// Builders of the settings pictures, made elsewhere.
BmpResult bmp_MakeLayerHardware(const BmpPaintContext& context, BmpLayer** layers,
                                HPALETTE* palette);
BmpResult bmp_MakeLayerLCC(const BmpPaintContext& context, BmpLayer** layers, HPALETTE* palette);
BmpResult bmp_MakeLayerGraphics(const BmpPaintContext& context, BmpLayer** layers,
                                HPALETTE* palette);
BmpResult uiDispDocTypeUpdate(const BmpPaintContext& context, BmpLayer** layers, HPALETTE* palette);

// ---- The printer picture ----

struct DddCondition;
// The current value of setting `ddmid`; FALSE when it cannot be read.
using BmpValueReader = BOOL (*)(WORD ddmid, void* context, DWORD* value);
// The fields an image condition may test on the option page: the installed
// options and the option-page setting 1029.
BOOL bmp_IsOptionField(WORD ddmid);
// Evaluates the condition list of an image-condition record in order:
// connector 2 ORs a condition with the next, 3 or 4 ends a group, any other
// ANDs it with the next; the first group that holds shows the record, and so
// does a list that runs out on a condition that held or has no conditions.
// A condition holds when the setting's value equals its own (types 1, 10
// and 11 as 32-bit values, 5 and 6 as 16-bit ones, other types never); on
// the option page one on a field other than bmp_IsOptionField counts as
// false. BMP_ERR_DEVMODE when a value needed cannot be read.
BmpResult bmp_CheckImConditions(const DddCondition* conditions, WORD count, BOOL optionPage,
                                BmpValueReader read, void* context, BOOL* shown);
constexpr int BMP_OPTION_PAGE_PICTURE = 1310;

// ---- The document-type sample and name ----

// The sample bitmap of a preset: its picture number (1 to 16, any other
// counts as 1) in the series of the render mode, or in grey-scale or colour
// rendering the series of its graphics kind.
int bmp_DocTypeBitmapId(DWORD renderMode, DWORD picture, WORD graphicsKind);
constexpr int BMP_DOC_TYPE_FALLBACK = 2001;
constexpr int BMP_DOC_TYPE_NAME_STRING = 3050;
constexpr int BMP_DOC_TYPE_NAME_CHARS = 33;
constexpr int BMP_DOC_TYPE_FONT_POINTS = 11;
// Draws the document-type name of the session's settings on `dc` over
// `area`: bitmap 374 tiled, the text in the resource font, white, bottom
// centred. BMP_ERR_RESOURCE when the tile or the font record is missing or
// short, BMP_ERR_GDI when a drawing step fails.
BmpResult bmp_DrawDocTypeName(HINSTANCE module, HDC dc, const RECT& area, const UiLParam* session);

// ---- The colour-balance sample ----

// Built once per session from bitmap 373: the bitmap is never changed; the
// working copy of its header and colour table takes the adjusted colours.
struct LccSample {
    HGLOBAL resource;
    BITMAPINFOHEADER* working; // header and one RGBQUAD per colour, global memory
    const BITMAPINFOHEADER* original;
};
constexpr int BMP_LCC_BITMAP = 373;
struct UiData;
// Builds the session's sample when it has none. BMP_ERR_GDI when bitmap 373
// is missing or fails the DIB check, BMP_ERR_MEMORY when the copy cannot be
// made.
BmpResult bmp_CreateLccSample(HINSTANCE module, UiData* data);
// Releases the session's sample; a session without one is left alone.
void bmp_ReleaseLccSample(UiData* data);
// Writes the adjusted colours of the settings into the sample's working
// table. BMP_ERR_DEVMODE when a setting cannot be read.
BmpResult bmp_ApplyLccSample(LccSample* sample, const VrmDevmode* devmode,
                             const PrinterDataBlock* printerData);

// The bypass-tray bitmaps: normal and landscape feed, then the same for
// transparencies.
constexpr int BMP_MSI_PICTURES = 4;
extern const int MsiPrinter[BMP_MSI_PICTURES];
constexpr LONG BMP_MSI_X = 30, BMP_MSI_Y = 10;

// ---- Icons ----

// The icon of a margin or booklet control for the settings; 0 when the
// settings show none. BMP_ERR_DEVMODE when a setting cannot be read,
// BMP_ERR_ARGUMENT for another control or a margin side without an icon.
BmpResult GetIconID(int controlId, const VrmDevmode* devmode, const PrinterDataBlock* printerData,
                    int* iconId);
// The photo-correction icon for the settings.
BmpResult bmp_TPEIconID(const VrmDevmode* devmode, const PrinterDataBlock* printerData,
                        int* iconId);
// Sets the icon of the control (STM_SETICON) from the resource library.
// BMP_ERR_RESOURCE when the icon is missing, BMP_ERR_GDI when the control is.
BmpResult bmp_DrawMarginIcon(HINSTANCE module, HWND dialog, int controlId,
                             const VrmDevmode* devmode, const PrinterDataBlock* printerData);
BmpResult bmp_DrawTPEIcon(HINSTANCE module, HWND dialog, const VrmDevmode* devmode,
                          const PrinterDataBlock* printerData);

// ---- Rows ----

// The aux record of a logo picture row: a bitmap of the resource library.
struct UiStaticBitmap {
    int bitmapId;
};
extern const UiStaticBitmap uiStatBmpJvLogo, uiStatBmpBrightdesk;

// The handler of the picture rows: subclassing on WM_INITDIALOG, repaint and
// icons on UIM_REFRESH and PSN_SETACTIVE. Answers 0.
int uiBitmap(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row);
// The logo row: WM_PAINT draws the row's bitmap on its control.
int uiBmpTransParency(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam,
                      const UiIdTbl* row);
BmpResult uiBmpTransParencyDraw(HWND dialog, const UiIdTbl* row);

// The window property that keeps a picture control's previous procedure.
extern const WCHAR* const BMP_PREVIOUS_PROC;
