// The page-layout picture: reading the settings, the key bytes, the slots
// with their tables and computed searches, the drawing steps and the layers.
#include "pictures/ui_bmp_layout.h"

#include "common/cdm_select.h"
#include "common/ddmid.h"

#include "win/gdi32.h"
#include "win/kernel32.h"
#include "win/user32.h"

#include <cstdint>
#include <cstring>

using namespace bmptbl;

// Scans rows from the start until the end row, whose first entry has bitmap id 0; the end row's
// own key is never compared. Rows before `first` are passed over but still counted, so with key 0
// in rows 0 and 2, first = 2 returns row 2. A null table gives null.
const BmpLayoutRow* bmp_LayoutSearch(const BmpLayoutRow* table, BYTE key, int first) {
    if (!table) return nullptr;
    for (int i = 0; table[i].entry[0].bitmapId != 0; ++i)
        if (i >= first && table[i].key == key) return &table[i];
    return nullptr;
}

// ---- Inputs ----

namespace {

// One setting to read: its id, the value it reads as when dimmed, and the member of
// BmpLayoutInputs it lands in, so a single loop can fill every field.
struct LayoutField {
    DDMID id;
    LONG byDefault; // stands when a function constraint disables the setting
    LONG BmpLayoutInputs::*value;
};

// Read in this order, and a failed read stops at its entry. Orientation and duplex fall back to 1,
// which bmp_LayoutKeys accepts; a fallback of 0 for either would fail there.
constexpr LayoutField kFields[] = {
    {DDMID_SIDE_ORIENTATION, 0, &BmpLayoutInputs::sideOrientation},
    {DDMID_ORIENTATION, 1, &BmpLayoutInputs::orientation},
    {DDMID_PRIVATE_COLLATE, 0, &BmpLayoutInputs::collate},
    {DDMID_PRIVATE_MEDIA_TYPE, 0, &BmpLayoutInputs::mediaType},
    {DDMID_DUPLEX, 1, &BmpLayoutInputs::duplex},
    {DDMID_RENDER_MODE, 2, &BmpLayoutInputs::renderMode},
    {DDMID_SLIP_SHEET, 0, &BmpLayoutInputs::slipSheet},
    {DDMID_LANDSCAPE_TURNED, 0, &BmpLayoutInputs::rotated},
    {DDMID_NUP, 0, &BmpLayoutInputs::nup},
    {DDMID_LAYOUT, 0, &BmpLayoutInputs::layout},
    {DDMID_REPEAT_COUNT, 0, &BmpLayoutInputs::repeatCount},
    {DDMID_WM_SELECT, 0, &BmpLayoutInputs::wmSelect},
    {DDMID_OUTPUT_BIN, 1, &BmpLayoutInputs::outputBin},
    {DDMID_SLIP_SHEET_KIND, 0, &BmpLayoutInputs::slipSheetKind},
    {DDMID_LAYOUT_COLUMNS, 1, &BmpLayoutInputs::columns},
    {DDMID_LAYOUT_ROWS, 1, &BmpLayoutInputs::rows},
    {DDMID_LAYOUT_ORDER, 1, &BmpLayoutInputs::order},
    {DDMID_LAYOUT_ORIENTATION, 1, &BmpLayoutInputs::layoutOrientation},
    {DDMID_POSTER_SIZE, 0, &BmpLayoutInputs::posterSize},
    {DDMID_POSTER_MARKS, 0, &BmpLayoutInputs::posterMarks},
    {DDMID_RIGHT_BINDING, 0, &BmpLayoutInputs::bookletDirection},
    {DDMID_SUB_BOOKLETS, 0, &BmpLayoutInputs::bookletDivision},
    {DDMID_SHEETS_PER_BOOKLET, 0, &BmpLayoutInputs::bookletSheets},
    {DDMID_CREEP, 0, &BmpLayoutInputs::bookletMargin},
    {DDMID_CREEP_INSIDE, 0, &BmpLayoutInputs::bookletScaling},
    {DDMID_CREEP_WIDTH, 0, &BmpLayoutInputs::bookletMarginValue},
};

} // namespace

// Fills a local copy and writes `*inputs` only once every read has succeeded, so on any failure
// the caller's struct is left as it was.
BmpResult bmp_ReadLayoutInputs(const BmpFieldReader& reader, BmpLayoutInputs* inputs) {
    if (!inputs || !reader.number || !reader.text) return BMP_ERR_ARGUMENT;
    BmpLayoutInputs in{};
    for (const LayoutField& f : kFields) {
        BmpFieldValue v{};
        if (!reader.number(reader.context, f.id, &v)) return BMP_ERR_DEVMODE;
        // A disabled setting's read value is dropped in favour of the table's default.
        in.*f.value = v.disabled ? f.byDefault : v.value;
    }
    WORD type = 0;
    BOOL empty = TRUE;
    // A type other than a string fails the whole read, even though only emptiness is kept.
    if (!reader.text(reader.context, DDMID_WM_TEXT, &type, &empty) || type != CDM_TYPE_STRING)
        return BMP_ERR_DEVMODE;
    in.wmText = !empty;
    *inputs = in;
    return BMP_OK;
}

namespace {

// Whether a function constraint dims the setting out. Building its list is
// allowed (the cache builds on first use); a list found unlocked is unlocked
// again, so a paint leaves the cache as the pages keep it. Without a list or
// a constraint state the setting counts as enabled.
BOOL SettingDisabled(const BmpDevmodeFields& f, DDMID id) {
    // A non-null result from cdmGetSelectInfo is taken to mean the list was already locked before
    // this call. This is recorded first, because the next call may build and lock it.
    BOOL wasLocked = cdmGetSelectInfo(id) != nullptr;
    CdmSelectInfo* list = cdmGetSelectItemInfo(f.ddd, id, f.resources);
    if (!list) return FALSE;
    WORD action = CNST_ACT_NONE;
    // A failed action query counts as enabled. Only the dim-out action disables, so any other
    // constraint action leaves the setting enabled.
    BOOL disabled = cdmGetFuncConstAction(list, &action, nullptr) && action == CNST_ACT_DIMOUT;
    // Only a list this call locked is unlocked. A list that was locked beforehand stays locked for
    // its holder.
    if (!wasLocked) cdmSelectDataUnLock(id);
    return disabled;
}

// The context must be a BmpDevmodeFields. The constraint state is asked for only after the value
// has been read, so a failed read leaves `out` and the select cache untouched.
BOOL DevmodeNumber(void* context, DDMID id, BmpFieldValue* out) {
    const auto& f = *static_cast<const BmpDevmodeFields*>(context);
    DWORD value = 0;
    if (!ddm_ReadNumber(id, f.devmode, f.printerData, &value)) return FALSE;
    out->value = (LONG)value;
    out->disabled = SettingDisabled(f, id);
    return TRUE;
}

// `*type` is written by ddm_GetValue even for non-strings. In that case, and for a null pointer or
// a size under one character, `first` stays 0 and the text reads as empty.
BOOL DevmodeText(void* context, DDMID id, WORD* type, BOOL* empty) {
    const auto& f = *static_cast<const BmpDevmodeFields*>(context);
    CdmValue cell{};
    DWORD size = 0;
    if (ddm_GetValue(id, f.devmode, f.printerData, type, &size, &cell) != DDM_OK) return FALSE;
    // The field model hands a text as a pointer into the record, which may
    // be unaligned there; its first character tells whether it is empty.
    WCHAR first = 0;
    if (*type == CDM_TYPE_STRING && cell.str && size >= sizeof(WCHAR))
        std::memcpy(&first, cell.str, sizeof first);
    *empty = first == 0;
    return TRUE;
}

} // namespace

// The reader keeps the pointer, not a copy, so `fields` must live as long as the reader is used.
BmpFieldReader bmp_DevmodeFieldReader(BmpDevmodeFields* fields) {
    return BmpFieldReader{DevmodeNumber, DevmodeText, fields};
}

// ---- Keys ----

namespace {

// Layout codes as read from the layout setting; 0 and any other code mean no special layout. A
// media type of 3 selects the transparency tables.
constexpr LONG kLayoutCustom = 1, kLayoutRepeat = 2, kLayoutPoster = 3, kLayoutBooklet = 4;
constexpr LONG kMediaTransparency = 3;

// For these N-up codes the sheet turns. With portrait (1) they give s = 1, and with landscape they
// give s = 0. For example, orientation 2 with nup 0 gives s = 1.
BOOL NupLandscape(LONG nup) {
    return nup == 1 || nup == 2 || (nup >= 7 && nup <= 10) || (nup >= 15 && nup <= 18);
}

// Values 1 and 2 set bits 2 and 3 of a key. Anything else adds nothing, but bmp_SelectLayout has
// already rejected values outside 0-2 through bmp_LayoutKeys.
BYTE SideBits(LONG side) {
    return side == 1 ? 4 : side == 2 ? 8 : 0;
}

} // namespace

// Each key is a sum of separate bits: s in bit 0, rotation adds 2, the side adds 4 or 8. For
// example, landscape, nup 0, rotated, side 1 gives s = 1, u = 7, w = 3. On rejection `*keys` is
// not written.
BmpResult bmp_LayoutKeys(const BmpLayoutInputs& in, BmpLayoutKeys* keys) {
    if (in.sideOrientation < 0 || in.sideOrientation > 2) return BMP_ERR_ARGUMENT;
    if (in.orientation != 1 && in.orientation != 2) return BMP_ERR_ARGUMENT;
    if (in.duplex < 1 || in.duplex > 3) return BMP_ERR_ARGUMENT;
    BYTE s;
    // The custom layout takes the sheet bit from its own layout orientation, not from the page
    // orientation.
    if (in.layout == kLayoutCustom)
        s = in.layoutOrientation != 1;
    else
        s = in.orientation == 1 ? NupLandscape(in.nup) : !NupLandscape(in.nup);
    BYTE rot = in.rotated ? 2 : 0;
    keys->s = s;
    keys->u = s + rot + SideBits(in.sideOrientation);
    // V carries no rotation: duplex 2 adds 2 and duplex 3 adds 4, so duplex 3 on a landscape sheet
    // gives v = 5.
    keys->v = s + (in.duplex == 2 ? 2 : in.duplex == 3 ? 4 : 0);
    keys->w = s + rot;
    return BMP_OK;
}

// ---- Computed rows ----

namespace {

// Bytes 0 and 1 of a position hold x and y, still biased by BMP_LAYOUT_POS_BIAS.
BYTE PosX(DWORD position) {
    return (BYTE)position;
}
BYTE PosY(DWORD position) {
    return (BYTE)(position >> 8);
}

// The first row of a computed slot's table with the key, or its first row.
const BmpLayoutRow* SearchOrFirst(const BmpLayoutRow* table, BYTE key) {
    // Unlike a plain search, a missing key still yields a row, the table's first. A null table
    // stays null and leaves the slot empty.
    const BmpLayoutRow* row = bmp_LayoutSearch(table, key);
    return row ? row : table;
}

// The row is copied into the slot so that computed slots can rewrite it without touching the
// constant table. A null row leaves the slot's table null, and the drawing steps then skip it.
void Take(BmpLayoutSlot& slot, const BmpLayoutRow* table, const BmpLayoutRow* row) {
    if (!row) return;
    slot.table = table;
    slot.row = *row;
}

// No fallback: when the key is absent the slot stays empty and draws nothing.
void TakeSearched(BmpLayoutSlot& slot, const BmpLayoutRow* table, BYTE key, int first = 0) {
    Take(slot, table, bmp_LayoutSearch(table, key, first));
}

// Replaces every numeral-1 bitmap of the row by its numeral in `conv`.
void ConvertChars(BmpLayoutRow& row, const BmpCharConvRow& conv) {
    // The first matching pair wins, and `break` stops a replaced id from being matched again by a
    // later pair. Id 0 never matches, since the scan ends at a pair whose `one` is 0.
    for (BmpLayoutEntry& e : row.entry)
        for (int i = 0; conv[i].one != 0; ++i)
            if (e.bitmapId == conv[i].one) {
                e.bitmapId = conv[i].other;
                break;
            }
}

// Moves every entry standing on one point of a record to its other point.
void ConvertPoints(BmpLayoutRow& row, const BmpCharPoint* points) {
    // Only the low bytes are compared, and the swap works in either direction. For example, an
    // entry at (20, 30) with a record {20, 30, 50, 30} moves to (50, 30). The first matching
    // record ends the search.
    for (BmpLayoutEntry& e : row.entry) {
        BYTE x = PosX(e.position), y = PosY(e.position);
        for (const BmpCharPoint* p = points; p->x1 | p->y1 | p->x2 | p->y2; ++p) {
            BYTE x1 = (BYTE)p->x1, y1 = (BYTE)p->y1, x2 = (BYTE)p->x2, y2 = (BYTE)p->y2;
            BYTE nx, ny;
            if (x == x1 && y == y1) {
                nx = x2;
                ny = y2;
            } else if (x == x2 && y == y2) {
                nx = x1;
                ny = y1;
            } else {
                continue;
            }
            // Rebuilds bytes 0 and 1 only; the mask keeps the source x in the high word.
            e.position = (e.position & 0xFFFF0000u) | nx | (DWORD)ny << 8;
            break;
        }
    }
}

// The CharConv row of a number of cells.
int CharConvRow(LONG cells) {
    // Row index for a cell count. For example, 3 columns by 4 rows is 12 cells, which is row 9.
    // Counts not listed, such as 7 (or 0 from an out-of-range grid), give row 0.
    static constexpr LONG kCounts[BMP_CHARCONV_ROWS] = {0,  2,  3,  4,  5,  6,  8,  9,  10,
                                                        12, 15, 16, 18, 20, 24, 25, 30, 36};
    for (int r = 1; r < BMP_CHARCONV_ROWS; ++r)
        if (kCounts[r] == cells) return r;
    return 0;
}

// Placeholder ids 1-4 name their cell lists. Any other id gives null, and the caller blanks that
// entry.
const WORD* MNupList(LONG placeholder) {
    switch (placeholder) {
    case 1:
        return MNupPaperLEFLList;
    case 2:
        return MNupPaperLEFSList;
    case 3:
        return MNupPaperSEFLList;
    case 4:
        return MNupPaperSEFSList;
    default:
        return nullptr;
    }
}

// The grid summary of the custom layout; for any other layout all three members are zero.
struct CustomGrid {
    BOOL active;  // the custom layout with more than one cell
    BOOL inRange; // columns and rows within the lists
    LONG cells;
};

CustomGrid Grid(const BmpLayoutInputs& in) {
    CustomGrid g{};
    if (in.layout != kLayoutCustom) return g;
    // Multiplying in 64 bits keeps large column and row values from overflowing LONG. Two
    // negatives, such as -2 by -3, still count as active but fail the range check.
    int64_t cells = (int64_t)in.columns * in.rows;
    g.active = cells > 1;
    g.inRange =
        in.columns >= 1 && in.columns <= BMP_MNUP_MAX && in.rows >= 1 && in.rows <= BMP_MNUP_MAX;
    // Out of range, the cell count is 0, which selects CharConv row 0.
    g.cells = g.inRange ? (LONG)cells : 0;
    return g;
}

// 0 for a portrait page (1), otherwise 1; SheetBit does the same for the layout orientation.
BYTE OrientationBit(const BmpLayoutInputs& in) {
    return in.orientation != 1;
}
BYTE SheetBit(const BmpLayoutInputs& in) {
    return in.layoutOrientation != 1;
}

// Dividing lines of the custom layout: the placeholders of the row replaced
// from their lists by columns and rows.
void SearchMNupPartition(const BmpLayoutInputs& in, BmpLayoutSlot& slot) {
    // Page orientation in bit 0, layout orientation adds 2, plus the side bits. For example,
    // landscape page, landscape sheet and side 2 give 1 + 2 + 8 = 11.
    BYTE key = OrientationBit(in) + (SheetBit(in) ? 2 : 0) + SideBits(in.sideOrientation);
    BmpLayoutRow row = *SearchOrFirst(MNupPaperTbl, key);
    // Only called for an in-range grid. For example, 3 columns by 2 rows gives cell 1 × 6 + 2 = 8.
    int cell = (int)((in.rows - 1) * BMP_MNUP_MAX + (in.columns - 1));
    for (BmpLayoutEntry& e : row.entry) {
        const WORD* list = MNupList(e.bitmapId);
        // Entries that name no list become 0 and are not drawn.
        e.bitmapId = list ? list[cell] : 0;
    }
    slot.table = MNupPaperTbl;
    slot.row = row;
}

// Numbers of 16 and 32 pages: the first cell as found, the last through the
// numeral of the count and the normal points.
void SearchNupChara(const BmpLayoutInputs& in, const BmpLayoutKeys& keys, BmpLayoutSelection& sel) {
    // Codes 11, 12 and anything outside 13-18 use NupChara1112; the caller passes only 11-18.
    const BmpLayoutRow* table = in.nup == 13 || in.nup == 14   ? NupChara1314
                                : in.nup == 15 || in.nup == 16 ? NupChara1516
                                : in.nup == 17 || in.nup == 18 ? NupChara1718
                                                               : NupChara1112;
    // The first and last cells start from the same row keyed by U. Only the last-cell copy is
    // renumbered and moved.
    const BmpLayoutRow* row = SearchOrFirst(table, keys.u);
    Take(sel.slot[BMP_SLOT_FIRST_CELL], table, row);
    BmpLayoutSlot& last = sel.slot[BMP_SLOT_LAST_CELL];
    Take(last, table, row);
    // Codes 15-18 take the 32-page numerals, and 11-14 take the 16-page ones.
    ConvertChars(last.row, in.nup >= 15 ? CharConv32 : CharConv16);
    ConvertPoints(last.row, CharPointNorm);
}

// Numbers of the custom layout: numeral 1 in the first cell, the number of
// cells in the last.
void SearchMNupChara(const BmpLayoutInputs& in, const CustomGrid& grid, BmpLayoutSelection& sel) {
    // Like U, but built from the page orientation bit rather than S.
    BYTE key = OrientationBit(in) + (in.rotated ? 2 : 0) + SideBits(in.sideOrientation);
    BOOL vertical = in.order == 2 || in.order == 3;
    const BmpLayoutRow* table;
    const BmpCharPoint* points = CharPointNorm;
    // One row is tested before one column. A 1-by-1 grid never arrives here because an active grid
    // needs more than one cell. A single row or single column uses its fixed tables and points
    // whatever the order.
    if (in.rows == 1) {
        table = SheetBit(in) ? MNupCharaLineY1Land : MNupCharaLineY1Port;
        points = CharPointLineY1;
    } else if (in.columns == 1) {
        table = SheetBit(in) ? MNupCharaLineX1Land : MNupCharaLineX1Port;
        points = CharPointLineX1;
    } else if (vertical) {
        table = SheetBit(in) ? MNupCharaVertLand : MNupCharaVertPort;
    } else {
        table = SheetBit(in) ? MNupCharaHorzLand : MNupCharaHorzPort;
    }
    const BmpLayoutRow* row = SearchOrFirst(table, key);
    Take(sel.slot[BMP_SLOT_FIRST_CELL], table, row);
    BmpLayoutSlot& last = sel.slot[BMP_SLOT_LAST_CELL];
    Take(last, table, row);
    // For example, 3 by 2 is 6 cells, so row 5 renumbers the last cell; a 7-by-1 grid gets row 0.
    ConvertChars(last.row, CharConv[CharConvRow(grid.cells)]);
    ConvertPoints(last.row, points);
}

// Reading-order arrows of the custom layout.
void SearchMNupArrow(const BmpLayoutInputs& in, BmpLayoutSlot& slot) {
    // Here one column is tested before one row, the reverse of SearchMNupChara. In the full grid,
    // orders 1, 2 and 3 add 2, 4 and 8, so a landscape sheet with order 2 gives key 5.
    BYTE bit = SheetBit(in);
    const BmpLayoutRow* table;
    BYTE key = bit;
    if (in.columns == 1) {
        table = MNupArrowX1;
    } else if (in.rows == 1) {
        table = in.order == 2 || in.order == 3 ? MNupArrowY1Vert : MNupArrowY1Horz;
    } else {
        table = MNupArrow;
        key += in.order == 1 ? 2 : in.order == 2 ? 4 : in.order == 3 ? 8 : 0;
    }
    Take(slot, table, SearchOrFirst(table, key));
}

// Reading-order arrows of 16 and 32 pages.
void SearchNupArrow(const BmpLayoutInputs& in, const BmpLayoutKeys& keys, BmpLayoutSlot& slot) {
    // Indexed by nup - 11, so the caller must pass codes 11-18. The key is S plus the side bits,
    // without rotation.
    static const BmpLayoutRow* const kTables[] = {NupArrow11, NupArrow12, NupArrow13, NupArrow14,
                                                  NupArrow15, NupArrow16, NupArrow17, NupArrow18};
    const BmpLayoutRow* table = kTables[in.nup - 11];
    Take(slot, table, SearchOrFirst(table, keys.s + SideBits(in.sideOrientation)));
}

// ---- Slot choice ----

BOOL Transparency(const BmpLayoutInputs& in) {
    return in.mediaType == kMediaTransparency;
}

// Nothing is drawn unless collation is set. Posters and booklets have their own tables, and the
// output bin only matters for the others.
void ChooseCollate(const BmpLayoutInputs& in, const BmpLayoutKeys& keys, BmpLayoutSlot& slot) {
    if (!in.collate) return;
    const BOOL ohp = Transparency(in), interleaved = in.slipSheet != 0;
    if (in.layout == kLayoutPoster) {
        static const BmpLayoutRow* const kPoster[3][3] = {
            {CollOhpIns2x2, CollOhp2x2, CollPaper2x2},
            {CollOhpIns3x3, CollOhp3x3, CollPaper3x3},
            {CollOhpIns4x4, CollOhp4x4, CollPaper4x4},
        };
        const BmpLayoutRow* table = CollPaperPoster;
        if (in.posterSize >= 2 && in.posterSize <= 4)
            table = kPoster[in.posterSize - 2][ohp && interleaved ? 0 : ohp ? 1 : 2];
        TakeSearched(slot, table, keys.s);
        return;
    }
    if (in.layout == kLayoutBooklet) {
        TakeSearched(slot, CollPaperBook, keys.s);
        return;
    }
    // Output bins 13, 16 and 17 switch to the R variants of the tables.
    const BOOL reversed = in.outputBin == 13 || in.outputBin == 16 || in.outputBin == 17;
    if (ohp && interleaved && in.slipSheetKind != 0) {
        // The rotated sets are the table's second half.
        TakeSearched(slot, reversed ? CollOhpCpyR : CollOhpCpy, keys.s, in.rotated ? 2 : 0);
        return;
    }
    const BmpLayoutRow* table = !ohp          ? (reversed ? CollPaperR : CollPaper)
                                : interleaved ? (reversed ? CollOhpInsR : CollOhpIns)
                                              : (reversed ? CollOhpR : CollOhp);
    TakeSearched(slot, table, keys.s);
}

// Sizes other than 3 and 4 use the 2-by-2 tiles. The column is 2 for transparency plus 1 for crop
// marks, so size 4 transparencies with marks give Poster4x4OhpTonbo.
const BmpLayoutRow* PosterTable(const BmpLayoutInputs& in) {
    static const BmpLayoutRow* const kTiles[3][4] = {
        {Poster2x2, Poster2x2Tonbo, Poster2x2Ohp, Poster2x2OhpTonbo},
        {Poster3x3, Poster3x3Tonbo, Poster3x3Ohp, Poster3x3OhpTonbo},
        {Poster4x4, Poster4x4Tonbo, Poster4x4Ohp, Poster4x4OhpTonbo},
    };
    int size = in.posterSize == 3 ? 1 : in.posterSize == 4 ? 2 : 0;
    return kTiles[size][(Transparency(in) ? 2 : 0) + (in.posterMarks ? 1 : 0)];
}

// Groups of N-up codes share a table. Code 0 and codes above 18 have no dividing lines.
const BmpLayoutRow* LinesTable(LONG nup) {
    if (nup >= 1 && nup <= 2) return TwoUpPart;
    if (nup >= 3 && nup <= 6) return FourUpPart;
    if (nup >= 7 && nup <= 10) return EightUpPart;
    if (nup >= 11 && nup <= 14) return SixteenUpPart;
    if (nup >= 15 && nup <= 18) return ThirtyTwoUpPart;
    return nullptr;
}

// Page numbers: the table of slot 8, or the computed first and last cells.
void ChooseNumbers(const BmpLayoutInputs& in, const BmpLayoutKeys& keys, const CustomGrid& grid,
                   BmpLayoutSelection& sel) {
    // The N-up code decides before the layout. Codes 11-18 leave slot 8 empty and fill slots 9 and
    // 10 instead. With code 0, a repeat count of 4 gives Rensha16, while counts outside 2-6 fall
    // back to NoUp.
    static const BmpLayoutRow* const kNup[] = {
        TwoUpNormal,   TwoUpConverse,  FourUpRegHorz,  FourUpRegVert,  FourUpConHorz,
        FourUpConVert, EightUpRegHorz, EightUpRegVert, EightUpConHorz, EightUpConVert};
    static const BmpLayoutRow* const kRensha[] = {Rensha4, Rensha9, Rensha16, Rensha25, Rensha36};
    BmpLayoutSlot& slot = sel.slot[BMP_SLOT_NUMBERS];
    if (in.nup >= 1 && in.nup <= 10) {
        TakeSearched(slot, kNup[in.nup - 1], keys.u);
    } else if (in.nup >= 11 && in.nup <= 18) {
        SearchNupChara(in, keys, sel);
    } else if (in.nup != 0) {
        TakeSearched(slot, NoUp, keys.u);
    } else if (in.layout == kLayoutRepeat) {
        BOOL known = in.repeatCount >= 2 && in.repeatCount <= 6;
        TakeSearched(slot, known ? kRensha[in.repeatCount - 2] : NoUp, keys.u);
    } else if (in.layout == kLayoutBooklet) {
        // Direction 1 takes the BookRight pages; booklet numbers are keyed by W, so rotation
        // matters but layout orientation does not.
        TakeSearched(slot, in.bookletDirection == 1 ? BookRight : Book, keys.w);
    } else if (grid.active) {
        // Beyond the lists' six columns or rows no numbers are drawn.
        if (grid.inRange) SearchMNupChara(in, grid, sel);
    } else {
        TakeSearched(slot, NoUp, keys.u);
    }
}

} // namespace

// Works on a local selection and writes `*selection` only at the end, so a key error leaves the
// caller's copy unchanged. Each slot is chosen independently of the others.
BmpResult bmp_SelectLayout(const BmpLayoutInputs& in, BmpLayoutSelection* selection) {
    if (!selection) return BMP_ERR_ARGUMENT;
    BmpLayoutSelection sel{};
    BmpResult r = bmp_LayoutKeys(in, &sel.keys);
    if (r != BMP_OK) return r;
    const BmpLayoutKeys& k = sel.keys;
    const CustomGrid grid = Grid(in);
    const BOOL poster = in.layout == kLayoutPoster, booklet = in.layout == kLayoutBooklet;

    ChooseCollate(in, k, sel.slot[BMP_SLOT_COLLATE]);
    // A non-zero division setting chooses the division marks.
    if (booklet)
        TakeSearched(sel.slot[BMP_SLOT_BOOKLET], in.bookletDivision ? BookletDivision : Booklet,
                     k.s);
    // Booklets show no duplex mark; duplex 1 shows none either.
    if (in.duplex != 1 && !booklet) TakeSearched(sel.slot[BMP_SLOT_DUPLEX], Duplex, k.v);
    // The colour mark appears for render modes 0 and 2 only; mode 1 and posters show none.
    if ((in.renderMode == 0 || in.renderMode == 2) && !poster)
        TakeSearched(sel.slot[BMP_SLOT_COLOR], booklet ? ColorModeBooklet : ColorMode, k.s);
    // One interleave table serves slot 4, or slot 11 for posters; slip-sheet kind 1 picks the copy
    // sheets.
    const BmpLayoutRow* interleave = in.slipSheetKind == 1 ? CopyIns : OhpIns;
    if (in.slipSheet && !poster) TakeSearched(sel.slot[BMP_SLOT_INTERLEAVE], interleave, k.w);
    if (!poster && !booklet)
        TakeSearched(sel.slot[BMP_SLOT_SHEETS], Transparency(in) ? Ohp : Paper, k.s);

    // A code with its own dividing lines wins even for the custom layout. The custom partition is
    // drawn only with code 0 and an in-range grid.
    if (const BmpLayoutRow* lines = LinesTable(in.nup))
        TakeSearched(sel.slot[BMP_SLOT_LINES], lines, k.s);
    else if (in.nup == 0 && grid.active && grid.inRange)
        SearchMNupPartition(in, sel.slot[BMP_SLOT_LINES]);

    // An active custom grid out of range gets no arrows; it does not fall through to the N-up
    // arrows.
    if (grid.active) {
        if (grid.inRange) SearchMNupArrow(in, sel.slot[BMP_SLOT_ARROWS]);
    } else if (in.layout != kLayoutRepeat && in.nup >= 11 && in.nup <= 18) {
        SearchNupArrow(in, k, sel.slot[BMP_SLOT_ARROWS]);
    }

    // Posters carry no page numbers.
    if (!poster) ChooseNumbers(in, k, grid, sel);

    if (in.slipSheet && poster) TakeSearched(sel.slot[BMP_SLOT_POSTER_INTERLEAVE], interleave, k.w);
    if (poster) TakeSearched(sel.slot[BMP_SLOT_POSTER], PosterTable(in), k.w);
    // The watermark mark needs both the selection and a non-empty text.
    if (in.wmSelect && in.wmText)
        TakeSearched(sel.slot[BMP_SLOT_STAMP], booklet ? StampBooklet : Stamp, k.s);

    *selection = sel;
    return BMP_OK;
}

// ---- Layers ----

namespace {

// One drawing step: which slot and entry to draw, and an offset added to its position.
struct DrawStep {
    BYTE slot, entry;
    signed char dx, dy;
};

// The order here is the drawing order. Entry 0 of slots 0, 1, 4, 5, 6 and 8 is shifted by 5 in x
// and y. Slots 2, 3 and 13 come last, and slot 11 is drawn only through entry 1.
constexpr DrawStep kSteps[BMP_LAYOUT_STEPS] = {
    {0, 0, 5, 5}, {1, 0, 5, 5}, {4, 0, 5, 5},  {5, 0, 5, 5},  {6, 0, 5, 5},  {7, 0, 0, 0},
    {8, 0, 5, 5}, {9, 0, 0, 0}, {10, 0, 0, 0}, {4, 1, 0, 0},  {5, 1, 0, 0},  {6, 1, 0, 0},
    {7, 1, 0, 0}, {8, 1, 0, 0}, {9, 1, 0, 0},  {10, 1, 0, 0}, {11, 1, 0, 0}, {12, 0, 0, 0},
    {2, 0, 0, 0}, {3, 0, 0, 0}, {13, 0, 0, 0},
};

} // namespace

// Specs are packed densely, one at most per step, so the count never exceeds BMP_LAYOUT_STEPS.
// Empty slots and zero bitmap ids are skipped.
int bmp_LayoutSpecs(const BmpLayoutSelection& selection, BmpLayoutSpec specs[BMP_LAYOUT_STEPS]) {
    int n = 0;
    for (const DrawStep& step : kSteps) {
        const BmpLayoutSlot& slot = selection.slot[step.slot];
        if (!slot.table) continue;
        const BmpLayoutEntry& e = slot.row.entry[step.entry];
        if (e.bitmapId == 0) continue;
        BmpLayoutSpec& s = specs[n++];
        // Cleared first so no field of an earlier use survives.
        s = BmpLayoutSpec{};
        s.bitmapId = e.bitmapId;
        s.srcX = (WORD)(e.position >> 16);
        s.srcY = (WORD)e.source;
        s.srcWidth = (WORD)(e.source >> 16);
        s.srcHeight = (WORD)e.height;
        // Cutting needs both a width and a height. A zero in either means the whole bitmap is
        // used.
        s.cut = s.srcWidth != 0 && s.srcHeight != 0;
        // For example, a stored x byte of 40 with dx 5 gives x = 40 + 5 - 13 = 32.
        s.x = PosX(e.position) + step.dx - BMP_LAYOUT_POS_BIAS;
        s.y = PosY(e.position) + step.dy - BMP_LAYOUT_POS_BIAS;
        s.slot = step.slot;
        s.entry = step.entry;
    }
    return n;
}

// `*layers` is nulled before any check, so every failure leaves it null. GPTR zero-fills the extra
// element, which becomes the end layer. A count of 0 yields just that end layer and succeeds.
BmpResult bmp_LayoutBuildLayers(const BmpLayoutSpec* specs, int count, BmpLayoutLoader load,
                                void* context, BmpLayer** layers) {
    if (!layers) return BMP_ERR_ARGUMENT;
    *layers = nullptr;
    if (!load || count < 0 || (count > 0 && !specs)) return BMP_ERR_ARGUMENT;
    auto* array = static_cast<BmpLayer*>(GlobalAlloc(GPTR, sizeof(BmpLayer) * (count + 1)));
    if (!array) return BMP_ERR_MEMORY;
    for (int i = 0; i < count; ++i) {
        // `context` is passed through unchanged to each load.
        HBITMAP bitmap = load(context, specs[i]);
        if (!bitmap) {
            // The array is zero-filled: the layers made so far end at i.
            bmp_FreeBitmap(array);
            return BMP_ERR_RESOURCE;
        }
        array[i] = BmpLayer{bitmap, specs[i].x, specs[i].y};
    }
    *layers = array;
    return BMP_OK;
}

HBITMAP bmp_LayoutLoadBitmap(void* resources, const BmpLayoutSpec& spec) {
    // Loaded by integer resource id. Without a cut the loaded bitmap itself goes to the caller.
    HBITMAP whole = LoadBitmapW(static_cast<HINSTANCE>(resources), MAKEINTRESOURCEW(spec.bitmapId));
    if (!whole || !spec.cut) return whole;
    // The layer is the source rectangle alone, copied into a bitmap of the
    // loaded one's format; a rectangle reaching outside the bitmap counts as
    // a missing bitmap.
    HBITMAP cut = nullptr;
    BITMAP size{};
    // The WORD sums are promoted to int, so they cannot wrap. For example, srcX 10 with width 20
    // needs a bitmap at least 30 wide.
    if (GetObjectW(whole, sizeof size, &size) == (int)sizeof size &&
        spec.srcX + spec.srcWidth <= size.bmWidth && spec.srcY + spec.srcHeight <= size.bmHeight) {
        HDC from = CreateCompatibleDC(nullptr), to = CreateCompatibleDC(nullptr);
        HGDIOBJ oldFrom = from ? SelectObject(from, whole) : nullptr;
        // The new bitmap is made compatible with the DC holding the loaded bitmap, so it shares
        // that bitmap's format.
        if (oldFrom && to) cut = CreateCompatibleBitmap(from, spec.srcWidth, spec.srcHeight);
        HGDIOBJ oldTo = cut ? SelectObject(to, cut) : nullptr;
        if (!oldTo ||
            !BitBlt(to, 0, 0, spec.srcWidth, spec.srcHeight, from, spec.srcX, spec.srcY, SRCCOPY)) {
            // The DC's original bitmap is put back before `cut` is deleted, because GDI will not
            // delete a bitmap still selected into a DC.
            if (oldTo) SelectObject(to, oldTo);
            oldTo = nullptr;
            if (cut) DeleteObject(cut);
            cut = nullptr;
        }
        // On success `cut` is deselected so it can be returned and used elsewhere.
        if (oldTo) SelectObject(to, oldTo);
        if (oldFrom) SelectObject(from, oldFrom);
        if (to) DeleteDC(to);
        if (from) DeleteDC(from);
    }
    // The loaded bitmap is deleted on every cut path, once its DC no longer holds it.
    DeleteObject(whole);
    return cut;
}

// Runs the whole pipeline: read, select, specs, then layers. `resources` serves both as the text
// source for the selectable-value lists and as the loader's library.
BmpResult bmp_MakeLayerLayout(HINSTANCE resources, DddHandle* ddd, const VrmDevmode* devmode,
                              const PrinterDataBlock* printerData, BmpLayer** layers) {
    if (!layers) return BMP_ERR_ARGUMENT;
    *layers = nullptr;
    if (!ddd || !devmode) return BMP_ERR_ARGUMENT;
    // The reader points at this local, which lives through the read.
    BmpDevmodeFields fields{ddd, resources, devmode, printerData};
    BmpLayoutInputs in{};
    BmpResult r = bmp_ReadLayoutInputs(bmp_DevmodeFieldReader(&fields), &in);
    if (r != BMP_OK) return r;
    BmpLayoutSelection sel{};
    r = bmp_SelectLayout(in, &sel);
    if (r != BMP_OK) return r;
    // Sized for the most steps bmp_LayoutSpecs can emit.
    BmpLayoutSpec specs[BMP_LAYOUT_STEPS];
    int count = bmp_LayoutSpecs(sel, specs);
    return bmp_LayoutBuildLayers(specs, count, bmp_LayoutLoadBitmap, resources, layers);
}
