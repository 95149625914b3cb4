// The page-layout picture: a sketch of the printed sheets for the current
// settings (sheets or transparencies, page numbers, dividing lines, reading
// order, repeated pages, poster tiles, booklets, collated sets, interleaved
// sheets, the binding edge, a colour mark and a watermark mark).
//
// The picture is chosen in three steps, each a plain function: the settings
// are read through a field reader (values and whether a function constraint
// disables them), fourteen slots each take one row of a layer table keyed by
// one of four key bytes, and 21 drawing steps turn the slots' entries into
// layer descriptions {bitmap, source rectangle or whole, x, y}. Only the
// last step needs bitmaps.
#pragma once

#include "pictures/ui_bmp.h"

#include "common/ddm_field.h"
#include "common/devmode.h"

#include <cstddef>

struct DddHandle;

// ---- Layer tables ----

// One entry of a row: a bitmap of the resource library (0: nothing; in
// MNupPaperTbl a placeholder 1-4 naming an id list) and where it goes.
struct BmpLayoutEntry {
    LONG bitmapId;
    DWORD position; // byte 0 x + 13, byte 1 y + 13, high 16 bits source x
    DWORD source;   // low 16 bits source y, high 16 bits source width
    LONG height;    // low 16 bits source height
};

// One row of a layer table (36 bytes). A table ends with a row whose first
// bitmap id is 0 (key 255).
struct BmpLayoutRow {
    BYTE key;
    BYTE reserved[3];
    BmpLayoutEntry entry[2];
};
static_assert(sizeof(BmpLayoutEntry) == 16 && sizeof(BmpLayoutRow) == 36,
              "a layer-table row is 36 bytes");
static_assert(offsetof(BmpLayoutRow, entry) == 4 && offsetof(BmpLayoutEntry, position) == 4 &&
                  offsetof(BmpLayoutEntry, source) == 8 && offsetof(BmpLayoutEntry, height) == 12,
              "entry fields at their offsets");

constexpr BYTE BMP_LAYOUT_END_KEY = 255;
// Position bytes are stored 13 above the layer's position.
constexpr int BMP_LAYOUT_POS_BIAS = 13;

// A numeral-1 bitmap and the bitmap that stands for another number in its
// place (same key variant). Rows end with a pair whose first id is 0.
struct BmpCharPair {
    LONG one;
    LONG other;
};
constexpr int BMP_CHARCONV_PAIRS = 4; // one per key variant, then the end pair
using BmpCharConvRow = BmpCharPair[BMP_CHARCONV_PAIRS + 1];

// Two positions {x1, y1} and {x2, y2} in raw position bytes (the low byte of
// each field is used); a table ends with an all-zero record.
struct BmpCharPoint {
    DWORD x1, y1, x2, y2;
};

// The number of cells each CharConv row stands for (row 0: any other count,
// which keeps numeral 1).
constexpr int BMP_CHARCONV_ROWS = 18;
// Custom layouts have 1 to 6 columns and rows: the id lists hold 36 cells.
constexpr LONG BMP_MNUP_MAX = 6;
constexpr int BMP_MNUP_CELLS = 36;

namespace bmptbl {

// Sheets, marks and collated sets.
extern const BmpLayoutRow Paper[], Ohp[], Stamp[], StampBooklet[];
extern const BmpLayoutRow CollPaper[], CollOhp[], CollOhpIns[], CollOhpCpy[];
extern const BmpLayoutRow CollPaperR[], CollOhpR[], CollOhpInsR[], CollOhpCpyR[];
extern const BmpLayoutRow Duplex[], ColorMode[], ColorModeBooklet[], OhpIns[], CopyIns[];
// Dividing lines by N-up code group.
extern const BmpLayoutRow TwoUpPart[], FourUpPart[], EightUpPart[], SixteenUpPart[],
    ThirtyTwoUpPart[];
// Page numbers.
extern const BmpLayoutRow NoUp[];
extern const BmpLayoutRow TwoUpNormal[], TwoUpConverse[], FourUpRegHorz[], FourUpRegVert[],
    FourUpConHorz[], FourUpConVert[], EightUpRegHorz[], EightUpRegVert[], EightUpConHorz[],
    EightUpConVert[];
extern const BmpLayoutRow Rensha4[], Rensha9[], Rensha16[], Rensha25[], Rensha36[];
// Booklets: pages by direction (1, any other), division marks (none, some),
// collated booklets.
extern const BmpLayoutRow BookRight[], Book[], Booklet[], BookletDivision[], CollPaperBook[];
// Posters: tiles by size, transparency and crop marks; collated posters.
extern const BmpLayoutRow Poster2x2[], Poster2x2Tonbo[], Poster2x2Ohp[], Poster2x2OhpTonbo[];
extern const BmpLayoutRow Poster3x3[], Poster3x3Tonbo[], Poster3x3Ohp[], Poster3x3OhpTonbo[];
extern const BmpLayoutRow Poster4x4[], Poster4x4Tonbo[], Poster4x4Ohp[], Poster4x4OhpTonbo[];
extern const BmpLayoutRow CollPaper2x2[], CollOhp2x2[], CollOhpIns2x2[];
extern const BmpLayoutRow CollPaper3x3[], CollOhp3x3[], CollOhpIns3x3[];
extern const BmpLayoutRow CollPaper4x4[], CollOhp4x4[], CollOhpIns4x4[], CollPaperPoster[];

// Dividing lines of the custom layout: rows keyed 0-11 whose entries name a
// list by placeholder (1 LEFL, 2 LEFS, 3 SEFL, 4 SEFS); the lists are
// indexed by (rows - 1) x 6 + (columns - 1).
extern const BmpLayoutRow MNupPaperTbl[];
extern const WORD MNupPaperLEFLList[BMP_MNUP_CELLS], MNupPaperLEFSList[BMP_MNUP_CELLS],
    MNupPaperSEFLList[BMP_MNUP_CELLS], MNupPaperSEFSList[BMP_MNUP_CELLS];

// Numerals: the numeral-1 bitmap of a cell replaced by the numeral of the
// count; positions of the first cell swapped for those of the last.
extern const BmpCharConvRow CharConv[BMP_CHARCONV_ROWS];
extern const BmpCharConvRow CharConv16, CharConv32;
extern const BmpCharPoint CharPointNorm[], CharPointLineX1[], CharPointLineY1[];

// Built-in tables of the computed searches. Numbers of 16 and 32 pages by
// code pair; numbers of the custom layout by order group (0-1 and above 3,
// or 2-3), one column or one row (fixed positions), each by sheet
// orientation; arrows per code 11-18; arrows of the custom layout, one
// column, one row by order group.
extern const BmpLayoutRow NupChara1112[], NupChara1314[], NupChara1516[], NupChara1718[];
extern const BmpLayoutRow MNupCharaHorzPort[], MNupCharaHorzLand[], MNupCharaVertPort[],
    MNupCharaVertLand[], MNupCharaLineX1Port[], MNupCharaLineX1Land[], MNupCharaLineY1Port[],
    MNupCharaLineY1Land[];
extern const BmpLayoutRow NupArrow11[], NupArrow12[], NupArrow13[], NupArrow14[], NupArrow15[],
    NupArrow16[], NupArrow17[], NupArrow18[];
extern const BmpLayoutRow MNupArrow[], MNupArrowX1[], MNupArrowY1Horz[], MNupArrowY1Vert[];

} // namespace bmptbl

// The first row of `table`, from row `first` on, whose key is `key`; null
// when the table ends first.
const BmpLayoutRow* bmp_LayoutSearch(const BmpLayoutRow* table, BYTE key, int first = 0);

// ---- Inputs ----

// The settings the picture reads, in the order they are read.
struct BmpLayoutInputs {
    LONG sideOrientation;   // 335: 0 none, 1, 2
    LONG orientation;       // 7: 1 portrait, 2 landscape
    LONG collate;           // 334
    LONG mediaType;         // 267: 3 transparency
    LONG duplex;            // 16: 1 none, 2, 3 the two binding edges
    LONG renderMode;        // 275: 0 automatic colour, 1 grayscale, 2 colour
    LONG slipSheet;         // 273: interleave sheets between transparencies
    LONG rotated;           // 260: by 180 degrees
    LONG nup;               // 263: 0-18
    LONG layout;            // 341: 0 none, 1 custom, 2 repeat, 3 poster, 4 booklet
    LONG repeatCount;       // 352: 2-6 for 4, 9, 16, 25, 36 copies
    LONG wmSelect;          // 366: the watermark mark shown
    LONG outputBin;         // 265
    LONG slipSheetKind;     // 396: 1 printed copy sheets
    LONG columns;           // 342
    LONG rows;              // 343
    LONG order;             // 344: 0-3
    LONG layoutOrientation; // 345: 1 portrait sheet
    LONG posterSize;        // 416: 2, 3, 4
    LONG posterMarks;       // 417: crop marks
    LONG bookletDirection;  // 418
    LONG bookletDivision;   // 419
    LONG bookletSheets;     // 420-423: read, nothing depends on them
    LONG bookletMargin;
    LONG bookletScaling;
    LONG bookletMarginValue;
    BOOL wmText; // 358 holds a non-empty text
};

// One setting as the picture sees it.
struct BmpFieldValue {
    LONG value;
    BOOL disabled; // a function constraint dims it out: its default stands
};

// Where the picture reads settings from. `number` answers FALSE when the
// value cannot be read; `text` FALSE likewise, else the value's type and
// whether the text is empty.
struct BmpFieldReader {
    BOOL (*number)(void* context, DDMID id, BmpFieldValue* out);
    BOOL (*text)(void* context, DDMID id, WORD* type, BOOL* empty);
    void* context;
};

// Reads every setting in order, a disabled one taking its default, then the
// watermark text, which must be a string. BMP_ERR_DEVMODE when a read fails
// or the text is no string.
BmpResult bmp_ReadLayoutInputs(const BmpFieldReader& reader, BmpLayoutInputs* inputs);

// A reader over the working DEVMODE and printer data: values through the
// field model, the disabled state through the settings' selectable-value
// lists (built when needed, `resources` naming their texts; a list left
// locked or unlocked as it was found). A setting without a list, or whose
// list has no constraint state, is enabled.
struct BmpDevmodeFields {
    DddHandle* ddd;
    HINSTANCE resources;
    const VrmDevmode* devmode;
    const PrinterDataBlock* printerData;
};
BmpFieldReader bmp_DevmodeFieldReader(BmpDevmodeFields* fields);

// ---- Selection ----

// The key bytes: S sheet landscape; U with rotation and layout orientation;
// V with the duplex edge; W with rotation.
struct BmpLayoutKeys {
    BYTE s, u, v, w;
};
// BMP_ERR_ARGUMENT for a layout orientation, page orientation or duplex
// outside its values.
BmpResult bmp_LayoutKeys(const BmpLayoutInputs& in, BmpLayoutKeys* keys);

enum BmpLayoutSlotId {
    BMP_SLOT_COLLATE = 0,
    BMP_SLOT_BOOKLET = 1,
    BMP_SLOT_DUPLEX = 2,
    BMP_SLOT_COLOR = 3,
    BMP_SLOT_INTERLEAVE = 4,
    BMP_SLOT_SHEETS = 5,
    BMP_SLOT_LINES = 6,
    BMP_SLOT_ARROWS = 7,
    BMP_SLOT_NUMBERS = 8,
    BMP_SLOT_FIRST_CELL = 9,
    BMP_SLOT_LAST_CELL = 10,
    BMP_SLOT_POSTER_INTERLEAVE = 11,
    BMP_SLOT_POSTER = 12,
    BMP_SLOT_STAMP = 13,
    BMP_SLOT_COUNT = 14,
};

// What one slot shows: the row (for the computed slots filled in from the
// table searched) and the table it came from; no row when `table` is null.
struct BmpLayoutSlot {
    const BmpLayoutRow* table;
    BmpLayoutRow row;
};
struct BmpLayoutSelection {
    BmpLayoutKeys keys;
    BmpLayoutSlot slot[BMP_SLOT_COUNT];
};

// Chooses every slot's row. Fails as bmp_LayoutKeys.
BmpResult bmp_SelectLayout(const BmpLayoutInputs& in, BmpLayoutSelection* selection);

// ---- Layers ----

// One layer to make: a bitmap, whole or cut to a rectangle, at a position.
struct BmpLayoutSpec {
    LONG bitmapId;
    BOOL cut; // only the source rectangle is used
    WORD srcX, srcY, srcWidth, srcHeight;
    LONG x, y;
    BYTE slot, entry; // where it came from
};
constexpr int BMP_LAYOUT_STEPS = 21;

// Runs the drawing steps over a selection: the layers in drawing order, at
// most BMP_LAYOUT_STEPS; answers how many.
int bmp_LayoutSpecs(const BmpLayoutSelection& selection, BmpLayoutSpec specs[BMP_LAYOUT_STEPS]);

// Makes the bitmap of one layer; null when it is missing.
using BmpLayoutLoader = HBITMAP (*)(void* context, const BmpLayoutSpec& spec);

// The layer array of `count` layers and the end layer, each bitmap made by
// `load`. BMP_ERR_MEMORY when the array cannot be allocated, BMP_ERR_RESOURCE
// when a bitmap is missing; either way nothing is left behind and `*layers`
// is null.
BmpResult bmp_LayoutBuildLayers(const BmpLayoutSpec* specs, int count, BmpLayoutLoader load,
                                void* context, BmpLayer** layers);

// The bitmap of a layer from the resource library, cut to its source
// rectangle when it has one.
HBITMAP bmp_LayoutLoadBitmap(void* resources, const BmpLayoutSpec& spec);

// The page-layout picture of the working settings: reads them (BMP_ERR_DEVMODE
// when one cannot be read), checks and selects (BMP_ERR_ARGUMENT), and makes
// the layers from the resource library `resources`. `*layers` is null on
// failure.
BmpResult bmp_MakeLayerLayout(HINSTANCE resources, DddHandle* ddd, const VrmDevmode* devmode,
                              const PrinterDataBlock* printerData, BmpLayer** layers);
