// The page-layout picture's selection: the settings read in order with
// defaults for disabled ones, the key bytes and the checks, the table of
// every slot with its key, the collate branch, the page numbers, the
// computed searches of custom and 16/32-up layouts, the drawing steps and
// the layer array; the lint of every table (rows, bitmaps, numerals in
// their sheets and cells, layers inside the control) and the gallery. Rows
// other than the reference ones are named by table and key rather than
// written out again.
#include "../../common/cnst_fixture.h"
#include "test_support.h"

#include "pictures/ui_bmp_layout.h"
#include "support/ui_picture_support.h"

#include "common/cdm_select.h"
#include "common/ddmid.h"
#include "standin/gdi32.h"
#include "standin/kernel32.h"
#include "win/user32.h"
#include "win/gdi32.h"
#include "win/kernel32.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace bmptbl;

namespace {

// The settings as a fresh DEVMODE of defaults gives them: portrait, one
// page a sheet, no duplex, grayscale so that no colour mark is drawn
// unless a case asks for one.
BmpLayoutInputs Plain() {
    // Fields left at zero mean layout 0, nup 0, no collate, media 0, no interleaving, no rotation,
    // side orientation 0, repeat count 0, poster and booklet settings 0, and no watermark. Each
    // case below starts from these values and changes a few fields.
    BmpLayoutInputs in{};
    in.orientation = 1;
    in.duplex = 1;
    in.renderMode = 1;
    in.outputBin = 1;
    in.columns = 1;
    in.rows = 1;
    in.order = 1;
    in.layoutOrientation = 1;
    return in;
}

// EXPECT rather than ASSERT, so a failed selection is reported but the test goes on with whatever
// was filled in.
BmpLayoutSelection Select(const BmpLayoutInputs& in) {
    BmpLayoutSelection sel{};
    EXPECT_EQ(bmp_SelectLayout(in, &sel), BMP_OK);
    return sel;
}

// bmp_LayoutSpecs writes at most BMP_LAYOUT_STEPS specs in drawing order and returns how many it
// wrote; only those are copied.
std::vector<BmpLayoutSpec> Specs(const BmpLayoutSelection& sel) {
    BmpLayoutSpec specs[BMP_LAYOUT_STEPS];
    int n = bmp_LayoutSpecs(sel, specs);
    return std::vector<BmpLayoutSpec>(specs, specs + n);
}

// The bitmaps a slot draws, entry 0 then entry 1.
std::vector<LONG> Bitmaps(const BmpLayoutSelection& sel, int slot) {
    // Specs come in drawing order and each one names its slot and entry, so filtering by slot
    // gives that slot's entries in the order they are drawn.
    std::vector<LONG> out;
    for (const BmpLayoutSpec& s : Specs(sel))
        if (s.slot == slot) out.push_back(s.bitmapId);
    return out;
}

// position packs the stored x in its low byte, y in the next byte and a cut's source x in the high
// 16 bits. These are stored values: the drawn offset is reached by taking off BMP_LAYOUT_POS_BIAS,
// and the step test subtracts 13.
BYTE RawX(const BmpLayoutEntry& e) {
    return (BYTE)e.position;
}
BYTE RawY(const BmpLayoutEntry& e) {
    return (BYTE)(e.position >> 8);
}

// ---- Reading ----

// A reader over a map of settings; unknown ids read as 0.
struct FakeFields {
    // Ids missing from values read as 0, and ids missing from disabled read as enabled.
    std::map<DDMID, LONG> values;
    std::map<DDMID, bool> disabled;
    // The one numeric id whose read fails. 0 never matches, because no id that is read is 0.
    DDMID failAt = 0;
    WORD textType = CDM_TYPE_STRING;
    bool textFails = false;
    bool textEmpty = false;
    // Every id asked for, in call order, including the one that failed.
    std::vector<DDMID> read;

    // The id is recorded before the failure check, so the last id in read is the one where reading
    // stopped.
    static BOOL Number(void* c, DDMID id, BmpFieldValue* out) {
        auto& f = *static_cast<FakeFields*>(c);
        f.read.push_back(id);
        if (id == f.failAt) return FALSE;
        out->value = f.values.count(id) ? f.values[id] : 0;
        out->disabled = f.disabled.count(id) && f.disabled[id];
        return TRUE;
    }
    // On failure, type and empty are left as they were.
    static BOOL Text(void* c, DDMID id, WORD* type, BOOL* empty) {
        auto& f = *static_cast<FakeFields*>(c);
        f.read.push_back(id);
        if (f.textFails) return FALSE;
        *type = f.textType;
        *empty = f.textEmpty;
        return TRUE;
    }
    // The reader keeps this as its context, so the FakeFields must outlive every use of the
    // reader.
    BmpFieldReader reader() { return BmpFieldReader{Number, Text, this}; }
};

// The 26 numeric settings in the order bmp_ReadLayoutInputs asks for them, followed by 358, the
// one setting read through the text callback.
const std::vector<DDMID> kReadOrder = {335, 7,   334, 267, 16,  275, 273, 260, 263,
                                       341, 352, 366, 265, 396, 342, 343, 344, 345,
                                       416, 417, 418, 419, 420, 421, 422, 423, 358};

TEST(LayoutInputs, AreReadInOrderWithTheTextLast) {
    FakeFields f;
    // 7 is read into orientation, 263 into nup, 342 into columns, 343 into rows and 423 into
    // bookletMarginValue; every other setting reads 0.
    f.values = {{7, 2}, {263, 5}, {342, 3}, {343, 4}, {423, 9}};
    BmpLayoutInputs in{};
    ASSERT_EQ(bmp_ReadLayoutInputs(f.reader(), &in), BMP_OK);
    EXPECT_EQ(f.read, kReadOrder);
    EXPECT_EQ(in.orientation, 2);
    EXPECT_EQ(in.nup, 5);
    EXPECT_EQ(in.columns, 3);
    EXPECT_EQ(in.rows, 4);
    EXPECT_EQ(in.bookletMarginValue, 9);
    // The text read succeeds with a string that is not empty, so wmText is set.
    EXPECT_TRUE(in.wmText);
    // Only the text's emptiness changes, and wmText follows it.
    f.textEmpty = true;
    ASSERT_EQ(bmp_ReadLayoutInputs(f.reader(), &in), BMP_OK);
    EXPECT_FALSE(in.wmText);
}

TEST(LayoutInputs, ADisabledSettingTakesItsDefault) {
    FakeFields f;
    // Each value differs from its default; all disabled.
    const std::map<DDMID, LONG> defaults = {
        {335, 0}, {7, 1},   {334, 0}, {267, 0}, {16, 1},  {275, 2}, {273, 0}, {260, 0}, {263, 0},
        {341, 0}, {352, 0}, {366, 0}, {265, 1}, {396, 0}, {342, 1}, {343, 1}, {344, 1}, {345, 1},
        {416, 0}, {417, 0}, {418, 0}, {419, 0}, {420, 0}, {421, 0}, {422, 0}, {423, 0}};
    // Each setting reads its default plus 7 but is marked disabled, so every field must come back
    // as its default instead.
    for (auto [id, d] : defaults) {
        f.values[id] = d + 7;
        f.disabled[id] = true;
    }
    BmpLayoutInputs in{};
    ASSERT_EQ(bmp_ReadLayoutInputs(f.reader(), &in), BMP_OK);
    // got lists the fields in kReadOrder's order, so got[i] belongs to kReadOrder[i]. The loop
    // stops at 358, the text, which has no numeric default.
    const LONG got[] = {in.sideOrientation,
                        in.orientation,
                        in.collate,
                        in.mediaType,
                        in.duplex,
                        in.renderMode,
                        in.slipSheet,
                        in.rotated,
                        in.nup,
                        in.layout,
                        in.repeatCount,
                        in.wmSelect,
                        in.outputBin,
                        in.slipSheetKind,
                        in.columns,
                        in.rows,
                        in.order,
                        in.layoutOrientation,
                        in.posterSize,
                        in.posterMarks,
                        in.bookletDirection,
                        in.bookletDivision,
                        in.bookletSheets,
                        in.bookletMargin,
                        in.bookletScaling,
                        in.bookletMarginValue};
    size_t i = 0;
    for (auto id : kReadOrder) {
        if (id == 358) break;
        EXPECT_EQ(got[i++], defaults.at(id)) << id;
    }
    // Enabled again, the values stand.
    f.disabled.clear();
    ASSERT_EQ(bmp_ReadLayoutInputs(f.reader(), &in), BMP_OK);
    EXPECT_EQ(in.duplex, 8);
    EXPECT_EQ(in.bookletMarginValue, 7);
}

TEST(LayoutInputs, AFailedReadOrATextOfAnotherTypeGivesThree) {
    for (DDMID id : kReadOrder) {
        // 358 is read by the text callback, which never looks at failAt, so it is skipped here and
        // covered by textFails below.
        if (id == 358) continue;
        FakeFields f;
        f.failAt = id;
        BmpLayoutInputs in{};
        EXPECT_EQ(bmp_ReadLayoutInputs(f.reader(), &in), BMP_ERR_DEVMODE) << id;
        // Reading stops at the first failure, so no later setting is asked for.
        EXPECT_EQ(f.read.back(), id) << "reading stops at the failure";
    }
    FakeFields fails;
    fails.textFails = true;
    BmpLayoutInputs in{};
    EXPECT_EQ(bmp_ReadLayoutInputs(fails.reader(), &in), BMP_ERR_DEVMODE);
    // The text must be of string type; a number type counts as a failed read.
    for (WORD type : {CDM_TYPE_LONG, CDM_TYPE_WORD, CDM_TYPE_DWORD}) {
        FakeFields f;
        f.textType = type;
        EXPECT_EQ(bmp_ReadLayoutInputs(f.reader(), &in), BMP_ERR_DEVMODE) << type;
    }
    // A reader without callbacks is an argument error, not a read failure.
    EXPECT_EQ(bmp_ReadLayoutInputs(BmpFieldReader{}, &in), BMP_ERR_ARGUMENT);
}

// ---- Keys and checks ----

TEST(LayoutKeys, FollowOrientationNupRotationLayoutOrientationAndDuplex) {
    struct Case {
        LONG orientation, nup, layout, sheet, rotated, side, duplex;
        BYTE s, u, v, w;
    };
    // Each case gives the inputs, then the four keys s, u, v and w. With no rotation, no layout
    // orientation and simplex, all four keys equal the landscape-sheet bit. Any nonzero rotation,
    // 7 included, adds 2 to u and w. Side adds 2 << side to u. Duplex 2 adds 2 to v, and duplex 3
    // adds 4. Example: orientation 1, nup 1, rotated, side 1, duplex 2 gives s 1, u 1 + 2 + 4 = 7,
    // v 1 + 2 = 3 and w 1 + 2 = 3.
    const Case cases[] = {
        // Portrait pages: 2-up, 8-up and 32-up lie on a landscape sheet.
        {1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0},
        {1, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1},
        {1, 2, 0, 1, 0, 0, 1, 1, 1, 1, 1},
        {1, 3, 0, 1, 0, 0, 1, 0, 0, 0, 0},
        {1, 6, 0, 1, 0, 0, 1, 0, 0, 0, 0},
        {1, 7, 0, 1, 0, 0, 1, 1, 1, 1, 1},
        {1, 10, 0, 1, 0, 0, 1, 1, 1, 1, 1},
        {1, 11, 0, 1, 0, 0, 1, 0, 0, 0, 0},
        {1, 14, 0, 1, 0, 0, 1, 0, 0, 0, 0},
        {1, 15, 0, 1, 0, 0, 1, 1, 1, 1, 1},
        {1, 18, 0, 1, 0, 0, 1, 1, 1, 1, 1},
        {1, 19, 0, 1, 0, 0, 1, 0, 0, 0, 0},
        // Landscape pages the other way round.
        {2, 0, 0, 1, 0, 0, 1, 1, 1, 1, 1},
        {2, 1, 0, 1, 0, 0, 1, 0, 0, 0, 0},
        {2, 4, 0, 1, 0, 0, 1, 1, 1, 1, 1},
        {2, 16, 0, 1, 0, 0, 1, 0, 0, 0, 0},
        // The custom layout: its own sheet orientation alone.
        {2, 1, 1, 1, 0, 0, 1, 0, 0, 0, 0},
        {1, 0, 1, 2, 0, 0, 1, 1, 1, 1, 1},
        {1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1},
        // Rotation, layout orientation and the duplex edge.
        {1, 0, 0, 1, 1, 0, 1, 0, 2, 0, 2},
        {1, 1, 0, 1, 1, 1, 2, 1, 7, 3, 3},
        {2, 0, 0, 1, 0, 2, 3, 1, 9, 5, 1},
        {1, 0, 0, 1, 7, 2, 2, 0, 10, 2, 2},
    };
    // For portrait pages the sheet is landscape for codes 1-2, 7-10 and 15-18, and portrait for 0,
    // 3-6, 11-14 and 19; landscape pages reverse this. The custom layout (layout 1) ignores both
    // and takes the bit from layoutOrientation: 1 gives a portrait sheet, any other value a
    // landscape one.
    for (const Case& c : cases) {
        BmpLayoutInputs in = Plain();
        in.orientation = c.orientation;
        in.nup = c.nup;
        in.layout = c.layout;
        in.layoutOrientation = c.sheet;
        in.rotated = c.rotated;
        in.sideOrientation = c.side;
        in.duplex = c.duplex;
        BmpLayoutKeys k{};
        ASSERT_EQ(bmp_LayoutKeys(in, &k), BMP_OK);
        std::string at = "orientation " + std::to_string(c.orientation) + " nup " +
                         std::to_string(c.nup) + " layout " + std::to_string(c.layout);
        EXPECT_EQ(k.s, c.s) << at;
        EXPECT_EQ(k.u, c.u) << at;
        EXPECT_EQ(k.v, c.v) << at;
        EXPECT_EQ(k.w, c.w) << at;
    }
}

TEST(LayoutKeys, SettingsOutsideTheirValuesFailWithOne) {
    struct Case {
        LONG side, orientation, duplex;
        BmpResult result;
    };
    // Side orientation must be 0 to 2, page orientation 1 or 2, and duplex 1 to 3; anything else
    // is an argument error.
    const Case cases[] = {
        {0, 1, 1, BMP_OK},
        {1, 2, 2, BMP_OK},
        {2, 1, 3, BMP_OK},
        {3, 1, 1, BMP_ERR_ARGUMENT},
        {-1, 1, 1, BMP_ERR_ARGUMENT},
        {0, 0, 1, BMP_ERR_ARGUMENT},
        {0, 3, 1, BMP_ERR_ARGUMENT},
        {0, 1, 0, BMP_ERR_ARGUMENT},
        {0, 1, 4, BMP_ERR_ARGUMENT},
    };
    for (const Case& c : cases) {
        BmpLayoutInputs in = Plain();
        in.sideOrientation = c.side;
        in.orientation = c.orientation;
        in.duplex = c.duplex;
        BmpLayoutSelection sel{};
        // The sheets slot is preset to a table the plain settings never choose, so a refusal that
        // wrote into the selection would show.
        sel.slot[BMP_SLOT_SHEETS].table = Ohp; // a failure leaves it as it was
        EXPECT_EQ(bmp_SelectLayout(in, &sel), c.result)
            << c.side << " " << c.orientation << " " << c.duplex;
        if (c.result != BMP_OK) {
            EXPECT_EQ(sel.slot[BMP_SLOT_SHEETS].table, Ohp);
        }
    }
    // A null selection is refused.
    EXPECT_EQ(bmp_SelectLayout(Plain(), nullptr), BMP_ERR_ARGUMENT);
}

// ---- Tables ----

TEST(LayoutSearch, TakesTheFirstMatchingRowBeforeTheEnd) {
    // Each row holds a key and two entries. The row with BMP_LAYOUT_END_KEY ends the table, so the
    // row after it must never be found.
    const BmpLayoutRow table[] = {
        {1, {}, {{10, 0, 0, 0}, {}}}, {0, {}, {{11, 0, 0, 0}, {}}},
        {1, {}, {{12, 0, 0, 0}, {}}}, {BMP_LAYOUT_END_KEY, {}, {{0, 0, 0, 0}, {}}},
        {2, {}, {{13, 0, 0, 0}, {}}},
    };
    EXPECT_EQ(bmp_LayoutSearch(table, 1), &table[0]);
    EXPECT_EQ(bmp_LayoutSearch(table, 0), &table[1]);
    // The third argument is the row to start from: starting at row 1, key 1 is found at row 2, not
    // at row 0.
    EXPECT_EQ(bmp_LayoutSearch(table, 1, 1), &table[2]);
    EXPECT_EQ(bmp_LayoutSearch(table, 2), nullptr) << "rows after the end are not searched";
    EXPECT_EQ(bmp_LayoutSearch(table, 1, 9), nullptr);
    // The end key itself never matches.
    EXPECT_EQ(bmp_LayoutSearch(table, BMP_LAYOUT_END_KEY), nullptr);
    EXPECT_EQ(bmp_LayoutSearch(nullptr, 0), nullptr);
}

TEST(LayoutTables, QuotedRowsStandAsGiven) {
    struct Quoted {
        const BmpLayoutRow* table;
        BYTE key;
        LONG id0;
        BYTE x0, y0;
        LONG id1;
        BYTE x1, y1;
    };
    // A sample of rows pinned to their stored ids and raw position bytes, so any edit to a table
    // breaks a test. An entry 1 with id 0 means the row has no second layer, and its position is
    // not checked.
    const Quoted rows[] = {
        {Paper, 0, 350, 74, 51, 350, 48, 37},       {Paper, 1, 351, 60, 67, 351, 38, 47},
        {Duplex, 2, 314, 29, 32, 0, 0, 0},          {Duplex, 3, 315, 33, 28, 0, 0, 0},
        {Duplex, 4, 317, 43, 14, 0, 0, 0},          {Duplex, 5, 316, 15, 41, 0, 0, 0},
        {TwoUpNormal, 1, 323, 69, 78, 353, 51, 52}, {Stamp, 0, 1700, 46, 38, 0, 0, 0},
    };
    for (const Quoted& q : rows) {
        const BmpLayoutRow* r = bmp_LayoutSearch(q.table, q.key);
        ASSERT_NE(r, nullptr) << q.id0;
        EXPECT_EQ(r->entry[0].bitmapId, q.id0);
        EXPECT_EQ(RawX(r->entry[0]), q.x0) << q.id0;
        EXPECT_EQ(RawY(r->entry[0]), q.y0) << q.id0;
        EXPECT_EQ(r->entry[1].bitmapId, q.id1) << q.id0;
        if (q.id1) {
            EXPECT_EQ(RawX(r->entry[1]), q.x1) << q.id0;
            EXPECT_EQ(RawY(r->entry[1]), q.y1) << q.id0;
        }
    }
    // The first id of each of the four line lists, and the `one` numerals of CharConv row 0 for
    // its four variants.
    for (const WORD* list :
         {MNupPaperLEFLList, MNupPaperLEFSList, MNupPaperSEFLList, MNupPaperSEFSList})
        EXPECT_EQ(list[0], 1950);
    EXPECT_EQ(CharConv[0][0].one, 4176);
    EXPECT_EQ(CharConv[0][1].one, 4151);
    EXPECT_EQ(CharConv[0][2].one, 4183);
    EXPECT_EQ(CharConv[0][3].one, 4194);
}

// ---- Slots ----

struct SlotCase {
    // Each case changes the plain inputs through set, then names the slot and the table its row
    // must come from.
    const char* name;
    std::function<void(BmpLayoutInputs&)> set;
    int slot;
    const BmpLayoutRow* table; // null: the slot shows nothing
    int key;                   // of the row found, -1 not checked
};

// A null table means the slot is empty and must add no layer; a key of -1 skips the check of the
// row's key.
void CheckSlots(const std::vector<SlotCase>& cases) {
    for (const SlotCase& c : cases) {
        BmpLayoutInputs in = Plain();
        c.set(in);
        BmpLayoutSelection sel = Select(in);
        const BmpLayoutSlot& slot = sel.slot[c.slot];
        EXPECT_EQ(slot.table, c.table) << c.name;
        if (c.table && c.key >= 0) {
            EXPECT_EQ(slot.row.key, c.key) << c.name;
        }
        if (!c.table) {
            EXPECT_TRUE(Bitmaps(sel, c.slot).empty()) << c.name;
        }
    }
}

TEST(LayoutSlots, EachSlotByItsCondition) {
    // In these settings layout 1 is the custom grid, 2 repeated pages, 3 a poster and 4 a booklet.
    // mediaType 3 chooses the transparency tables. renderMode 2 and 0 draw the colour mark; 1 does
    // not.
    auto poster = [](BmpLayoutInputs& in) { in.layout = 3; };
    auto booklet = [](BmpLayoutInputs& in) { in.layout = 4; };
    // Keys traced from the rules: landscape sheets give key 1 from s. The long edge on a portrait
    // sheet is key 2 (v = 0 + 2), and the short edge on a landscape sheet key 5 (1 + 4). Rotated
    // interleaving on a landscape sheet is key 3 (1 + 2). A rotated poster interleave on a
    // portrait sheet is key 2. Slip sheet kind 1 picks the copy-sheet table; kinds 0 and 2 keep
    // the transparency one. A watermark mark needs both wmSelect 1 and a text that is not empty.
    CheckSlots({
        {"sheets", [](BmpLayoutInputs&) {}, BMP_SLOT_SHEETS, Paper, 0},
        {"landscape sheets", [](BmpLayoutInputs& in) { in.orientation = 2; }, BMP_SLOT_SHEETS,
         Paper, 1},
        {"transparencies", [](BmpLayoutInputs& in) { in.mediaType = 3; }, BMP_SLOT_SHEETS, Ohp, 0},
        {"repeat keeps sheets", [](BmpLayoutInputs& in) { in.layout = 2; }, BMP_SLOT_SHEETS, Paper,
         0},
        {"poster: no sheets", poster, BMP_SLOT_SHEETS, nullptr, -1},
        {"booklet: no sheets", booklet, BMP_SLOT_SHEETS, nullptr, -1},
        {"poster tiles", poster, BMP_SLOT_POSTER, Poster2x2, 0},
        {"no poster tiles", [](BmpLayoutInputs&) {}, BMP_SLOT_POSTER, nullptr, -1},
        {"poster: no page numbers", poster, BMP_SLOT_NUMBERS, nullptr, -1},
        {"poster 16-up: no numbers",
         [](BmpLayoutInputs& in) {
             in.layout = 3;
             in.nup = 11;
         },
         BMP_SLOT_FIRST_CELL, nullptr, -1},
        {"poster: no colour mark",
         [](BmpLayoutInputs& in) {
             in.layout = 3;
             in.renderMode = 2;
         },
         BMP_SLOT_COLOR, nullptr, -1},
        {"colour", [](BmpLayoutInputs& in) { in.renderMode = 2; }, BMP_SLOT_COLOR, ColorMode, 0},
        {"automatic colour", [](BmpLayoutInputs& in) { in.renderMode = 0; }, BMP_SLOT_COLOR,
         ColorMode, 0},
        {"grayscale", [](BmpLayoutInputs&) {}, BMP_SLOT_COLOR, nullptr, -1},
        {"booklet colour",
         [](BmpLayoutInputs& in) {
             in.layout = 4;
             in.renderMode = 2;
         },
         BMP_SLOT_COLOR, ColorModeBooklet, 0},
        {"booklet", booklet, BMP_SLOT_BOOKLET, Booklet, 0},
        {"booklet divided",
         [](BmpLayoutInputs& in) {
             in.layout = 4;
             in.bookletDivision = 2;
         },
         BMP_SLOT_BOOKLET, BookletDivision, 0},
        {"no booklet", [](BmpLayoutInputs&) {}, BMP_SLOT_BOOKLET, nullptr, -1},
        {"duplex long edge", [](BmpLayoutInputs& in) { in.duplex = 2; }, BMP_SLOT_DUPLEX, Duplex,
         2},
        {"duplex short edge, landscape sheet",
         [](BmpLayoutInputs& in) {
             in.duplex = 3;
             in.orientation = 2;
         },
         BMP_SLOT_DUPLEX, Duplex, 5},
        {"simplex", [](BmpLayoutInputs&) {}, BMP_SLOT_DUPLEX, nullptr, -1},
        {"booklet: no duplex edge",
         [](BmpLayoutInputs& in) {
             in.layout = 4;
             in.duplex = 2;
         },
         BMP_SLOT_DUPLEX, nullptr, -1},
        {"interleaved", [](BmpLayoutInputs& in) { in.slipSheet = 1; }, BMP_SLOT_INTERLEAVE, OhpIns,
         0},
        {"interleaved, rotated",
         [](BmpLayoutInputs& in) {
             in.slipSheet = 1;
             in.rotated = 1;
             in.orientation = 2;
         },
         BMP_SLOT_INTERLEAVE, OhpIns, 3},
        {"copy sheets",
         [](BmpLayoutInputs& in) {
             in.slipSheet = 1;
             in.slipSheetKind = 1;
         },
         BMP_SLOT_INTERLEAVE, CopyIns, 0},
        {"another sheet kind",
         [](BmpLayoutInputs& in) {
             in.slipSheet = 1;
             in.slipSheetKind = 2;
         },
         BMP_SLOT_INTERLEAVE, OhpIns, 0},
        {"poster interleaved: not the sheets'",
         [](BmpLayoutInputs& in) {
             // A poster takes interleaving out of BMP_SLOT_INTERLEAVE and draws it through
             // BMP_SLOT_POSTER_INTERLEAVE instead.
             in.layout = 3;
             in.slipSheet = 1;
         },
         BMP_SLOT_INTERLEAVE, nullptr, -1},
        {"poster interleaved",
         [](BmpLayoutInputs& in) {
             in.layout = 3;
             in.slipSheet = 1;
             in.slipSheetKind = 1;
             in.rotated = 1;
         },
         BMP_SLOT_POSTER_INTERLEAVE, CopyIns, 2},
        {"no interleaving", [](BmpLayoutInputs&) {}, BMP_SLOT_POSTER_INTERLEAVE, nullptr, -1},
        {"watermark mark",
         [](BmpLayoutInputs& in) {
             in.wmSelect = 1;
             in.wmText = TRUE;
         },
         BMP_SLOT_STAMP, Stamp, 0},
        {"watermark mark, empty text", [](BmpLayoutInputs& in) { in.wmSelect = 1; }, BMP_SLOT_STAMP,
         nullptr, -1},
        {"watermark text, not shown", [](BmpLayoutInputs& in) { in.wmText = TRUE; }, BMP_SLOT_STAMP,
         nullptr, -1},
        {"booklet watermark mark",
         [](BmpLayoutInputs& in) {
             in.layout = 4;
             in.wmSelect = 1;
             in.wmText = TRUE;
         },
         BMP_SLOT_STAMP, StampBooklet, 0},
    });
}

TEST(LayoutSlots, CollateByLayoutMediaInterleavingAndBin) {
    struct Case {
        LONG layout, media, slip, kind, rotated, bin, size;
        const BmpLayoutRow* table;
        int row; // index of the row found
    };
    // Collation depends on layout, media, interleaving, copy kind, rotation and bin; `row` is the
    // index where the search starts, 2 for rotated cases. Interleaving counts only with
    // transparencies, and any nonzero copy kind picks the copy table. Bins 13, 16 and 17 pick the
    // R tables; 1, 12 and 14 do not. Booklets take CollPaperBook in every case. Posters take the
    // table for size 2, 3 or 4, any other size CollPaperPoster, and ignore the bin.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 1, 0, CollPaper, 0},
        {0, 0, 1, 1, 0, 1, 0, CollPaper, 0}, // interleaving is for transparencies
        {0, 3, 0, 0, 0, 1, 0, CollOhp, 0},
        {0, 3, 1, 0, 0, 1, 0, CollOhpIns, 0},
        {0, 3, 1, 1, 0, 1, 0, CollOhpCpy, 0},
        {0, 3, 1, 2, 0, 1, 0, CollOhpCpy, 0},
        // Rotated: the table's second half.
        {0, 3, 1, 1, 1, 1, 0, CollOhpCpy, 2},
        {0, 0, 0, 0, 0, 13, 0, CollPaperR, 0},
        {0, 3, 0, 0, 0, 16, 0, CollOhpR, 0},
        {0, 3, 1, 0, 0, 17, 0, CollOhpInsR, 0},
        {0, 3, 1, 1, 0, 13, 0, CollOhpCpyR, 0},
        {0, 3, 1, 1, 1, 16, 0, CollOhpCpyR, 2},
        {0, 0, 0, 0, 0, 12, 0, CollPaper, 0},
        {0, 0, 0, 0, 0, 14, 0, CollPaper, 0},
        {2, 3, 0, 0, 0, 1, 0, CollOhp, 0},
        {1, 0, 0, 0, 0, 17, 0, CollPaperR, 0},
        // Booklets and posters keep their tables in every bin.
        {4, 3, 1, 1, 1, 13, 0, CollPaperBook, 0},
        {3, 0, 0, 0, 0, 1, 2, CollPaper2x2, 0},
        {3, 3, 0, 0, 0, 1, 2, CollOhp2x2, 0},
        {3, 3, 1, 0, 0, 1, 2, CollOhpIns2x2, 0},
        {3, 3, 1, 1, 0, 1, 2, CollOhpIns2x2, 0},
        {3, 0, 1, 0, 0, 1, 3, CollPaper3x3, 0},
        {3, 3, 0, 0, 0, 13, 3, CollOhp3x3, 0},
        {3, 3, 1, 0, 0, 1, 3, CollOhpIns3x3, 0},
        {3, 0, 0, 0, 0, 1, 4, CollPaper4x4, 0},
        {3, 3, 0, 0, 0, 1, 4, CollOhp4x4, 0},
        {3, 3, 1, 0, 0, 16, 4, CollOhpIns4x4, 0},
        {3, 3, 1, 0, 0, 1, 0, CollPaperPoster, 0},
        {3, 0, 0, 0, 0, 1, 5, CollPaperPoster, 0},
    };
    for (const Case& c : cases) {
        // Each case is checked in both page orientations, and the row must carry the s key of that
        // orientation.
        for (LONG orientation : {1, 2}) {
            BmpLayoutInputs in = Plain();
            in.collate = 1;
            in.orientation = orientation;
            in.layout = c.layout;
            in.mediaType = c.media;
            in.slipSheet = c.slip;
            in.slipSheetKind = c.kind;
            in.rotated = c.rotated;
            in.outputBin = c.bin;
            in.posterSize = c.size;
            BmpLayoutSelection sel = Select(in);
            const BmpLayoutSlot& slot = sel.slot[BMP_SLOT_COLLATE];
            std::string at = "layout " + std::to_string(c.layout) + " media " +
                             std::to_string(c.media) + " slip " + std::to_string(c.slip) +
                             " kind " + std::to_string(c.kind) + " rotated " +
                             std::to_string(c.rotated) + " bin " + std::to_string(c.bin) +
                             " orientation " + std::to_string(orientation);
            ASSERT_EQ(slot.table, c.table) << at;
            // The row of the sheet's key from the expected half.
            const BmpLayoutRow* want = bmp_LayoutSearch(c.table, sel.keys.s, c.row);
            // The expected row is the first with the s key at or after the case's start index, so
            // a rotated case must draw from the table's second half.
            ASSERT_NE(want, nullptr) << at;
            EXPECT_EQ(slot.row.entry[0].bitmapId, want->entry[0].bitmapId) << at;
            EXPECT_EQ(slot.row.key, sel.keys.s) << at;
            EXPECT_GE(want - c.table, c.row) << at;
            // A collate row draws entry 0 only.
            EXPECT_EQ(Bitmaps(sel, BMP_SLOT_COLLATE).size(), 1u) << "entry 0 only: " << at;
        }
    }
    // Without collate no collate table is chosen, even for transparencies.
    BmpLayoutInputs off = Plain();
    off.mediaType = 3;
    EXPECT_EQ(Select(off).slot[BMP_SLOT_COLLATE].table, nullptr);
}

TEST(LayoutSlots, CollatedCopySheetsRotatedTakeTheThirdRow) {
    BmpLayoutInputs in = Plain();
    // Portrait pages give s 0. Rotated copy sheets on transparencies must take row 2, whose bitmap
    // differs from row 0's, so the half that was taken is visible.
    in.collate = in.slipSheet = in.slipSheetKind = in.rotated = 1;
    in.mediaType = 3;
    BmpLayoutSelection sel = Select(in);
    EXPECT_EQ(sel.slot[BMP_SLOT_COLLATE].row.entry[0].bitmapId, CollOhpCpy[2].entry[0].bitmapId);
    EXPECT_NE(CollOhpCpy[2].entry[0].bitmapId, CollOhpCpy[0].entry[0].bitmapId);
}

TEST(LayoutSlots, PosterTilesBySizeMediaAndCropMarks) {
    struct Case {
        LONG size, media, marks;
        const BmpLayoutRow* table;
    };
    // Size 2, 3 or 4 picks the grid, media 3 the transparency tables, and crop marks the Tonbo
    // tables; sizes 0 and 5 fall back to the 2 x 2 tables. Every case is landscape and rotated, so
    // the row key is 1 + 2 = 3.
    const Case cases[] = {
        {2, 0, 0, Poster2x2},         {2, 0, 1, Poster2x2Tonbo},    {2, 3, 0, Poster2x2Ohp},
        {2, 3, 1, Poster2x2OhpTonbo}, {3, 0, 0, Poster3x3},         {3, 0, 1, Poster3x3Tonbo},
        {3, 3, 0, Poster3x3Ohp},      {3, 3, 1, Poster3x3OhpTonbo}, {4, 0, 0, Poster4x4},
        {4, 0, 1, Poster4x4Tonbo},    {4, 3, 0, Poster4x4Ohp},      {4, 3, 1, Poster4x4OhpTonbo},
        {0, 0, 0, Poster2x2},         {5, 3, 1, Poster2x2OhpTonbo},
    };
    for (const Case& c : cases) {
        BmpLayoutInputs in = Plain();
        in.layout = 3;
        in.posterSize = c.size;
        in.mediaType = c.media;
        in.posterMarks = c.marks;
        in.orientation = 2;
        in.rotated = 1;
        BmpLayoutSelection sel = Select(in);
        EXPECT_EQ(sel.slot[BMP_SLOT_POSTER].table, c.table) << c.size << c.media << c.marks;
        EXPECT_EQ(sel.slot[BMP_SLOT_POSTER].row.key, 3);
    }
    // The quoted strip rows, as the layers cut them.
    struct Cut {
        // One poster strip for each orientation: its bitmap, where it is drawn, and the source x,
        // width and height it is cut from. The landscape rotated strip is 68 x 48 from x 272; the
        // portrait one is 48 x 68 from x 0.
        LONG orientation, rotated, id, x, y;
        WORD sx, sw, sh;
    };
    for (const Cut& c :
         {Cut{1, 0, 6100, 35, 24, 0, 48, 68}, Cut{2, 1, 6101, 25, 34, 272, 68, 48}}) {
        BmpLayoutInputs in = Plain();
        in.layout = 3;
        in.posterSize = 2;
        in.orientation = c.orientation;
        in.rotated = c.rotated;
        std::vector<BmpLayoutSpec> specs = Specs(Select(in));
        // A plain size-2 poster with no other marks draws this strip alone.
        ASSERT_EQ(specs.size(), 1u);
        EXPECT_EQ(specs[0].bitmapId, c.id);
        EXPECT_TRUE(specs[0].cut);
        EXPECT_EQ(specs[0].srcX, c.sx);
        EXPECT_EQ(specs[0].srcY, 0);
        EXPECT_EQ(specs[0].srcWidth, c.sw);
        EXPECT_EQ(specs[0].srcHeight, c.sh);
        EXPECT_EQ(specs[0].x, c.x);
        EXPECT_EQ(specs[0].y, c.y);
    }
}

TEST(LayoutSlots, PageNumbersByCodeRepeatAndBooklet) {
    const BmpLayoutRow* const nupTables[] = {
        TwoUpNormal,   TwoUpConverse,  FourUpRegHorz,  FourUpRegVert,  FourUpConHorz,
        FourUpConVert, EightUpRegHorz, EightUpRegVert, EightUpConHorz, EightUpConVert};
    std::vector<SlotCase> cases;
    // Codes 1 to 10 pick the N-up table by code. Each row key is s, plus 2 for rotation, plus 2 <<
    // side for a layout orientation: code 3 with side 2 gives 0 + 2 + 8 = 10, and code 7 with side
    // 1 gives 1 + 2 + 4 = 7.
    for (LONG code = 1; code <= 10; ++code)
        for (LONG side : {0, 1, 2}) {
            // U for portrait pages, rotated.
            int s = code == 1 || code == 2 || code >= 7;
            cases.push_back({"nup code",
                             [code, side](BmpLayoutInputs& in) {
                                 in.nup = code;
                                 in.rotated = 1;
                                 in.sideOrientation = side;
                             },
                             BMP_SLOT_NUMBERS, nupTables[code - 1],
                             s + 2 + (side ? 2 << side : 0)});
        }
    const BmpLayoutRow* const rensha[] = {Rensha4, Rensha9, Rensha16, Rensha25, Rensha36};
    // Repeat counts 2 to 6 pick the tables for 4, 9, 16, 25 and 36 pages, the count squared.
    // Landscape pages without rotation give key 1, and other counts fall back to NoUp with key 0.
    for (LONG count = 2; count <= 6; ++count)
        cases.push_back({"repeat",
                         [count](BmpLayoutInputs& in) {
                             in.layout = 2;
                             in.repeatCount = count;
                             in.orientation = 2;
                         },
                         BMP_SLOT_NUMBERS, rensha[count - 2], 1});
    for (LONG count : {0, 1, 7})
        cases.push_back({"repeat, other count",
                         [count](BmpLayoutInputs& in) {
                             in.layout = 2;
                             in.repeatCount = count;
                         },
                         BMP_SLOT_NUMBERS, NoUp, 0});
    // Direction 1 picks BookRight and any other direction Book. The key is 2, from rotation alone;
    // side 1 adds nothing for a booklet.
    for (LONG dir : {0, 1, 2})
        cases.push_back({"booklet direction",
                         [dir](BmpLayoutInputs& in) {
                             in.layout = 4;
                             in.bookletDirection = dir;
                             in.rotated = 1;
                             in.sideOrientation = 1; // W has no layout orientation
                         },
                         BMP_SLOT_NUMBERS, dir == 1 ? BookRight : Book, 2});
    // Codes 0, 19 and 40 show one page: NoUp, with key 2 from rotation.
    for (LONG code : {0L, 19L, 40L})
        cases.push_back({"one page",
                         [code](BmpLayoutInputs& in) {
                             in.nup = code;
                             in.rotated = 1;
                         },
                         BMP_SLOT_NUMBERS, NoUp, 2});
    // A layout orientation with one page or repeated pages: U has no row.
    cases.push_back({"no N-up, layout orientation",
                     [](BmpLayoutInputs& in) { in.sideOrientation = 1; }, BMP_SLOT_NUMBERS, nullptr,
                     -1});
    // A layout orientation adds 4 or 8 to the key, while NoUp and the repeat tables are held to
    // keys up to 3 by the lint below. These cases find no row, and the slot stays empty.
    cases.push_back({"repeat, layout orientation",
                     [](BmpLayoutInputs& in) {
                         in.layout = 2;
                         in.repeatCount = 3;
                         in.sideOrientation = 2;
                     },
                     BMP_SLOT_NUMBERS, nullptr, -1});
    // 16 and 32 pages leave slot 8 to the computed cells.
    for (LONG code = 11; code <= 18; ++code)
        cases.push_back({"16/32-up", [code](BmpLayoutInputs& in) { in.nup = code; },
                         BMP_SLOT_NUMBERS, nullptr, -1});
    CheckSlots(cases);
}

TEST(LayoutSlots, DividingLinesByCode) {
    std::vector<SlotCase> cases;
    const BmpLayoutRow* const byGroup[] = {TwoUpPart, FourUpPart, EightUpPart, SixteenUpPart,
                                           ThirtyTwoUpPart};
    // Each group runs from its first code up to the next group's first code: 1-2, 3-6, 7-10, 11-14
    // and 15-18. The sixth bound, 19, closes the last group, and codes 0 and 19 have no lines.
    const LONG firstOfGroup[] = {1, 3, 7, 11, 15, 19};
    for (int g = 0; g < 5; ++g)
        for (LONG code = firstOfGroup[g]; code < firstOfGroup[g + 1]; ++code)
            cases.push_back({"lines",
                             [code](BmpLayoutInputs& in) {
                                 in.nup = code;
                                 in.orientation = 2;
                             },
                             BMP_SLOT_LINES, byGroup[g], -1});
    for (LONG code : {0L, 19L})
        cases.push_back({"no lines", [code](BmpLayoutInputs& in) { in.nup = code; }, BMP_SLOT_LINES,
                         nullptr, -1});
    CheckSlots(cases);
}

// ---- Computed slots ----

BmpLayoutInputs Custom(LONG columns, LONG rows) {
    // Layout 1 is the custom grid of columns x rows.
    BmpLayoutInputs in = Plain();
    in.layout = 1;
    in.columns = columns;
    in.rows = rows;
    return in;
}

// The CharConv row of a count of cells, written out.
int ConvRowOf(LONG cells) {
    // CharConv has one row for each cell count a grid of up to 6 x 6 can have, from 2 to 36 in
    // rising order; row 0 holds the first cell's numerals. 8 cells (2 x 4 or 4 x 2) share row 6.
    // Counts such as 7, which no such grid gives, have no row, and at() throws for them.
    const std::map<LONG, int> rows = {{2, 1},   {3, 2},   {4, 3},   {5, 4},   {6, 5},   {8, 6},
                                      {9, 7},   {10, 8},  {12, 9},  {15, 10}, {16, 11}, {18, 12},
                                      {20, 13}, {24, 14}, {25, 15}, {30, 16}, {36, 17}};
    return rows.at(cells);
}

TEST(LayoutComputed, TellingResults) {
    // 16-up arrows of portrait pages and of landscape ones.
    BmpLayoutInputs in = Plain();
    // Code 11 is 16 pages; its arrows are fixed bitmaps for each page orientation.
    in.nup = 11;
    EXPECT_EQ(Bitmaps(Select(in), BMP_SLOT_ARROWS), (std::vector<LONG>{4181, 4232}));
    in.orientation = 2;
    EXPECT_EQ(Bitmaps(Select(in), BMP_SLOT_ARROWS), (std::vector<LONG>{4241, 4256}));

    // Custom 2 x 2 arrows by order, on a portrait sheet.
    const LONG arrows[] = {4232, 4179, 4233, 4180};
    // The order (0 to 3) picks the arrow, and both entries draw the same bitmap.
    for (LONG order = 0; order < 4; ++order) {
        BmpLayoutInputs c = Custom(2, 2);
        c.order = order;
        EXPECT_EQ(Bitmaps(Select(c), BMP_SLOT_ARROWS),
                  (std::vector<LONG>{arrows[order], arrows[order]}))
            << order;
    }

    // Custom dividing lines.
    EXPECT_EQ(Bitmaps(Select(Custom(2, 2)), BMP_SLOT_LINES), (std::vector<LONG>{4119, 4108}));
    EXPECT_EQ(Bitmaps(Select(Custom(6, 6)), BMP_SLOT_LINES), (std::vector<LONG>{4047, 4023}));

    // Custom 3 x 2 numbers.
    BmpLayoutSelection sel = Select(Custom(3, 2));
    // 3 x 2 gives 6 cells: the first cell takes the `one` numeral and the last the numeral of that
    // count.
    EXPECT_EQ(sel.slot[BMP_SLOT_FIRST_CELL].row.entry[0].bitmapId, 4176);
    EXPECT_EQ(sel.slot[BMP_SLOT_LAST_CELL].row.entry[0].bitmapId, 4170);
}

TEST(LayoutComputed, EveryCustomGridUpToSixBySix) {
    for (LONG rows = 1; rows <= 6; ++rows)
        for (LONG columns = 1; columns <= 6; ++columns) {
            std::string at = std::to_string(columns) + " x " + std::to_string(rows);
            BmpLayoutSelection sel = Select(Custom(columns, rows));
            // A single cell is a plain page: the NoUp page number and none of the computed slots.
            if (columns * rows == 1) {
                EXPECT_EQ(sel.slot[BMP_SLOT_NUMBERS].table, NoUp) << at;
                for (int s :
                     {BMP_SLOT_LINES, BMP_SLOT_ARROWS, BMP_SLOT_FIRST_CELL, BMP_SLOT_LAST_CELL})
                    EXPECT_EQ(sel.slot[s].table, nullptr) << at << " slot " << s;
                continue;
            }
            EXPECT_EQ(sel.slot[BMP_SLOT_NUMBERS].table, nullptr) << at;
            // The lines from the lists' cell of this grid (portrait sheet:
            // the SEF lists).
            int cell = (int)((rows - 1) * 6 + columns - 1);
            // The lists hold one cell per grid, six per grid row: columns x rows sits at (rows -
            // 1) * 6 + columns - 1, so 3 x 2 is cell 8 and 6 x 6 is cell 35. The plain inputs give
            // a portrait sheet, hence the SEF lists.
            EXPECT_EQ(Bitmaps(sel, BMP_SLOT_LINES),
                      (std::vector<LONG>{MNupPaperSEFLList[cell], MNupPaperSEFSList[cell]}))
                << at;
            EXPECT_EQ(Bitmaps(sel, BMP_SLOT_ARROWS).size(), 2u) << at;
            const BmpLayoutRow& first = sel.slot[BMP_SLOT_FIRST_CELL].row;
            const BmpLayoutRow& last = sel.slot[BMP_SLOT_LAST_CELL].row;
            EXPECT_EQ(first.entry[0].bitmapId, 4176) << at;
            // The last cell's numeral comes from the row for the grid's cell count, variant 0 for
            // these plain inputs, and it must differ from the first cell's.
            LONG want = CharConv[ConvRowOf(columns * rows)][0].other;
            EXPECT_NE(want, 4176) << at;
            EXPECT_EQ(last.entry[0].bitmapId, want) << at;
            EXPECT_EQ(last.entry[1].bitmapId, want) << at;
            // The last cell lies right of or below the first, never on it.
            for (int e = 0; e < 2; ++e) {
                // The raw bytes of both cells carry the same bias, so comparing them compares
                // drawn positions.
                EXPECT_GE(RawX(last.entry[e]), RawX(first.entry[e])) << at;
                EXPECT_GE(RawY(last.entry[e]), RawY(first.entry[e])) << at;
                EXPECT_NE(last.entry[e].position, first.entry[e].position) << at;
            }
        }
    // Counts that share a row share the numeral.
    auto lastOf = [](LONG c, LONG r) {
        return Select(Custom(c, r)).slot[BMP_SLOT_LAST_CELL].row.entry[0].bitmapId;
    };
    // 2 x 4 and 4 x 2 both have 8 cells and share a numeral; 25 cells is CharConv row 15; 24 cells
    // (6 x 4) is a different row.
    EXPECT_EQ(lastOf(2, 4), lastOf(4, 2));
    EXPECT_EQ(lastOf(5, 5), CharConv[15][0].other);
    EXPECT_NE(lastOf(5, 5), lastOf(6, 4));
}

TEST(LayoutComputed, CustomTablesByOrderSheetRowAndColumn) {
    struct Case {
        LONG columns, rows, order, sheet;
        const BmpLayoutRow* numbers;
        const BmpLayoutRow* arrows;
        const BmpCharPoint* points;
    };
    // Grids of one row take the LineY1 tables and grids of one column the LineX1 tables. Other
    // grids take Horz for orders 0 and 1 and for an order outside 0 to 3 (5 here), and Vert for
    // orders 2 and 3. Port or Land follows the sheet, where layoutOrientation 1 is portrait.
    // Arrows come from MNupArrow except for single rows and columns.
    const Case cases[] = {
        {3, 2, 0, 1, MNupCharaHorzPort, MNupArrow, CharPointNorm},
        {3, 2, 1, 1, MNupCharaHorzPort, MNupArrow, CharPointNorm},
        {3, 2, 2, 1, MNupCharaVertPort, MNupArrow, CharPointNorm},
        {3, 2, 3, 2, MNupCharaVertLand, MNupArrow, CharPointNorm},
        {3, 2, 5, 2, MNupCharaHorzLand, MNupArrow, CharPointNorm},
        {4, 1, 0, 1, MNupCharaLineY1Port, MNupArrowY1Horz, CharPointLineY1},
        {4, 1, 3, 2, MNupCharaLineY1Land, MNupArrowY1Vert, CharPointLineY1},
        {1, 5, 2, 1, MNupCharaLineX1Port, MNupArrowX1, CharPointLineX1},
        {1, 5, 0, 2, MNupCharaLineX1Land, MNupArrowX1, CharPointLineX1},
    };
    for (const Case& c : cases) {
        BmpLayoutInputs in = Custom(c.columns, c.rows);
        in.order = c.order;
        in.layoutOrientation = c.sheet;
        BmpLayoutSelection sel = Select(in);
        std::string at = std::to_string(c.columns) + " x " + std::to_string(c.rows) + " order " +
                         std::to_string(c.order);
        EXPECT_EQ(sel.slot[BMP_SLOT_FIRST_CELL].table, c.numbers) << at;
        EXPECT_EQ(sel.slot[BMP_SLOT_ARROWS].table, c.arrows) << at;
        // The general table keys orders 1, 2, 3 as 2, 4, 8; the small ones
        // the sheet alone.
        int sheetBit = c.sheet != 1;
        // The general arrow table's key adds the order bits to the sheet bit. 3 x 2 in order 3 on
        // a landscape sheet gives 1 + 8 = 9; order 5 adds nothing, giving 1.
        int orderBits = c.order == 1 ? 2 : c.order == 2 ? 4 : c.order == 3 ? 8 : 0;
        EXPECT_EQ(sel.slot[BMP_SLOT_ARROWS].row.key,
                  c.arrows == MNupArrow ? sheetBit + orderBits : sheetBit)
            << at;
        // The last cell's position is the first cell's partner in the table
        // of the grid's shape.
        const BmpLayoutEntry& f = sel.slot[BMP_SLOT_FIRST_CELL].row.entry[0];
        const BmpLayoutEntry& l = sel.slot[BMP_SLOT_LAST_CELL].row.entry[0];
        // A CharPoint table lists pairs of first-cell and last-cell positions and ends at a row of
        // zeros; the last cell must be drawn at the position paired with the first cell's.
        bool partner = false;
        for (const BmpCharPoint* p = c.points; p->x1 | p->y1 | p->x2 | p->y2; ++p)
            partner |= p->x1 == RawX(f) && p->y1 == RawY(f) && p->x2 == RawX(l) && p->y2 == RawY(l);
        EXPECT_TRUE(partner) << at;
    }
}

TEST(LayoutComputed, CustomKeysFollowPageOrientationRotationAndLayoutOrientation) {
    struct Case {
        LONG orientation, rotated, side, sheet;
        BYTE numbersKey, linesKey;
    };
    // The numbers key is 1 for landscape pages, plus 2 for rotation, plus 4 for side 1 or 8 for
    // side 2. The lines key has the same page and side bits but adds 2 for a landscape sheet
    // instead of rotation. Landscape pages, rotated, with side 1 on a landscape sheet give 1 + 2 +
    // 4 = 7 for both.
    const Case cases[] = {
        {1, 0, 0, 1, 0, 0}, {2, 0, 0, 1, 1, 1}, {1, 1, 0, 1, 2, 0},   {1, 0, 0, 2, 0, 2},
        {2, 1, 1, 2, 7, 7}, {1, 0, 2, 1, 8, 8}, {2, 1, 2, 2, 11, 11},
    };
    for (const Case& c : cases) {
        BmpLayoutInputs in = Custom(3, 3);
        in.orientation = c.orientation;
        in.rotated = c.rotated;
        in.sideOrientation = c.side;
        in.layoutOrientation = c.sheet;
        BmpLayoutSelection sel = Select(in);
        EXPECT_EQ(sel.slot[BMP_SLOT_FIRST_CELL].row.key, c.numbersKey);
        EXPECT_EQ(sel.slot[BMP_SLOT_LINES].row.key, c.linesKey);
        // Lines of a landscape sheet come from the LEF lists.
        const WORD* list = c.sheet != 1 ? MNupPaperLEFLList : MNupPaperSEFLList;
        // A 3 x 3 grid is list cell 2 * 6 + 2 = 14.
        EXPECT_EQ(sel.slot[BMP_SLOT_LINES].row.entry[0].bitmapId, list[2 * 6 + 2]);
        // The numeral of the key's variant, in both cells.
        LONG one = CharConv[0][c.numbersKey & 3].one;
        // The low two bits of the numbers key pick the numeral variant: key 7 gives variant 3, and
        // key 8 variant 0.
        EXPECT_EQ(sel.slot[BMP_SLOT_FIRST_CELL].row.entry[0].bitmapId, one);
        EXPECT_EQ(sel.slot[BMP_SLOT_LAST_CELL].row.entry[0].bitmapId,
                  CharConv[ConvRowOf(9)][c.numbersKey & 3].other);
    }
}

TEST(LayoutComputed, CustomGridsOutsideTheListsDrawNothingComputed) {
    struct Case {
        LONG columns, rows;
        bool noUp; // fewer than two cells: the plain page number
    };
    // Each dimension must lie in 1 to 6. A 7 in either, or two negatives whose product 6 would be
    // in range, computes nothing. A product below 2 shows the NoUp page number instead, and the
    // sheets are drawn as for any page.
    for (const Case& c :
         {Case{7, 1, false}, Case{1, 7, false}, Case{7, 7, false}, Case{6, 9, false},
          Case{-2, -3, false}, Case{0, 4, true}, Case{0, 0, true}, Case{-1, 1, true}}) {
        BmpLayoutSelection sel = Select(Custom(c.columns, c.rows));
        std::string at = std::to_string(c.columns) + " x " + std::to_string(c.rows);
        for (int s : {BMP_SLOT_LINES, BMP_SLOT_ARROWS, BMP_SLOT_FIRST_CELL, BMP_SLOT_LAST_CELL})
            EXPECT_EQ(sel.slot[s].table, nullptr) << at << " slot " << s;
        EXPECT_EQ(sel.slot[BMP_SLOT_NUMBERS].table, c.noUp ? NoUp : nullptr) << at;
        EXPECT_EQ(sel.slot[BMP_SLOT_SHEETS].table, Paper) << at;
    }
}

TEST(LayoutComputed, SixteenAndThirtyTwoPages) {
    // Codes share the numeral tables in pairs (11 and 12 share one), while each code has its own
    // arrow table. Codes up to 14 are 16 pages and take the last numeral from CharConv16; codes 15
    // to 18 are 32 pages and take it from CharConv32.
    const BmpLayoutRow* const chara[] = {NupChara1112, NupChara1112, NupChara1314, NupChara1314,
                                         NupChara1516, NupChara1516, NupChara1718, NupChara1718};
    const BmpLayoutRow* const arrows[] = {NupArrow11, NupArrow12, NupArrow13, NupArrow14,
                                          NupArrow15, NupArrow16, NupArrow17, NupArrow18};
    for (LONG code = 11; code <= 18; ++code)
        for (LONG rotated : {0, 1})
            for (LONG side : {0, 1, 2}) {
                BmpLayoutInputs in = Plain();
                in.nup = code;
                in.rotated = rotated;
                in.sideOrientation = side;
                BmpLayoutSelection sel = Select(in);
                std::string at = "code " + std::to_string(code) + " rotated " +
                                 std::to_string(rotated) + " side " + std::to_string(side);
                const BmpLayoutSlot& first = sel.slot[BMP_SLOT_FIRST_CELL];
                const BmpLayoutSlot& last = sel.slot[BMP_SLOT_LAST_CELL];
                ASSERT_EQ(first.table, chara[code - 11]) << at;
                EXPECT_EQ(first.row.key, sel.keys.u) << at;
                EXPECT_EQ(sel.slot[BMP_SLOT_ARROWS].table, arrows[code - 11]) << at;
                // The arrow key is s plus the side bits. Rotation is not part of it, unlike the u
                // key of the numerals.
                EXPECT_EQ(sel.slot[BMP_SLOT_ARROWS].row.key, sel.keys.s + (side ? 2 << side : 0))
                    << at;
                // As for custom grids, the variant is the low two bits of the key, here u.
                int variant = sel.keys.u & 3;
                EXPECT_EQ(first.row.entry[0].bitmapId, CharConv[0][variant].one) << at;
                const BmpCharConvRow& conv = code <= 14 ? CharConv16 : CharConv32;
                for (int e = 0; e < 2; ++e) {
                    EXPECT_EQ(last.row.entry[e].bitmapId, conv[variant].other) << at;
                    // Upright the numbering ends below, on the right when read
                    // left to right, else on the left; rotated, turned round.
                    const bool rtl = code == 13 || code == 14 || code == 17 || code == 18;
                    // Both raw bytes carry the bias, so their difference is the drawn distance.
                    // Codes 13, 14, 17 and 18 number right to left, so their last cell lies left
                    // of the first; rotation reverses both signs.
                    int dx = RawX(last.row.entry[e]) - RawX(first.row.entry[e]);
                    int dy = RawY(last.row.entry[e]) - RawY(first.row.entry[e]);
                    if (rotated) dx = -dx, dy = -dy;
                    EXPECT_GT(dy, 0) << at;
                    EXPECT_TRUE(rtl ? dx < 0 : dx > 0) << at << " dx " << dx;
                }
            }
    // No arrows for repeated pages; a custom grid keeps its own.
    BmpLayoutInputs repeat = Plain();
    repeat.nup = 12;
    repeat.layout = 2;
    // Repeated pages drop the arrows but keep the 16-page numerals, and a custom layout wins over
    // an N-up code.
    BmpLayoutSelection sel = Select(repeat);
    EXPECT_EQ(sel.slot[BMP_SLOT_ARROWS].table, nullptr);
    EXPECT_EQ(sel.slot[BMP_SLOT_FIRST_CELL].table, NupChara1112);
    BmpLayoutInputs custom = Custom(2, 3);
    custom.nup = 11;
    EXPECT_EQ(Select(custom).slot[BMP_SLOT_ARROWS].table, MNupArrow);
}

// ---- Drawing steps ----

TEST(LayoutSteps, LayersInDrawingOrderAtTheirOffsets) {
    // Portrait pages 2-up (a landscape sheet), collated transparencies with
    // interleaved sheets, duplex, colour, a watermark mark.
    BmpLayoutInputs in = Plain();
    // Code 1 puts portrait pages on a landscape sheet, so s is 1, and duplex 2 then gives v = 1 +
    // 2 = 3.
    in.nup = 1;
    in.collate = 1;
    in.mediaType = 3;
    in.slipSheet = 1;
    in.duplex = 2;
    in.renderMode = 2;
    in.wmSelect = 1;
    in.wmText = TRUE;
    BmpLayoutSelection sel = Select(in);
    std::vector<BmpLayoutSpec> specs = Specs(sel);
    std::vector<std::pair<int, int>> order;
    for (const BmpLayoutSpec& s : specs)
        order.push_back({s.slot, s.entry});
    // Entry 0 of slots 0, 4, 5, 6 and 8 is drawn first, then entry 1 of slots 4, 5, 6 and 8, then
    // slots 2, 3 and 13 with one entry each.
    const std::vector<std::pair<int, int>> want = {{0, 0}, {4, 0}, {5, 0}, {6, 0}, {8, 0}, {4, 1},
                                                   {5, 1}, {6, 1}, {8, 1}, {2, 0}, {3, 0}, {13, 0}};
    EXPECT_EQ(order, want);
    // Entry 0 of the first steps moves by (5, 5); the rest stand as stored.
    auto at = [&](int slot, int entry) {
        for (const BmpLayoutSpec& s : specs)
            if (s.slot == slot && s.entry == entry) return s;
        ADD_FAILURE() << "no layer " << slot << "." << entry;
        return BmpLayoutSpec{};
    };
    // A drawn offset is the stored one minus 13, plus 5 for entry 0 of the first group. Page
    // number entry 0 lands at 69 + 5 - 13 = 61 and 78 + 5 - 13 = 70, and entry 1 at 38, 39. The
    // duplex mark, drawn later, is not moved and lands at 20, 15.
    BmpLayoutSpec numbers0 = at(8, 0), numbers1 = at(8, 1), duplex = at(2, 0);
    EXPECT_EQ(numbers0.bitmapId, 323);
    EXPECT_EQ(numbers0.x, 69 + 5 - 13);
    EXPECT_EQ(numbers0.y, 78 + 5 - 13);
    EXPECT_EQ(numbers1.bitmapId, 353);
    EXPECT_EQ(numbers1.x, 51 - 13);
    EXPECT_EQ(numbers1.y, 52 - 13);
    EXPECT_EQ(duplex.bitmapId, 315); // V = 3
    EXPECT_EQ(duplex.x, 33 - 13);
    EXPECT_EQ(duplex.y, 28 - 13);
    // The landscape sheet takes the other watermark bitmap.
    EXPECT_EQ(at(13, 0).bitmapId, 1701);
    for (const BmpLayoutSpec& s : specs)
        EXPECT_FALSE(s.cut) << s.bitmapId;

    // Plain portrait paper: the two sheets of the quoted row, and the
    // watermark mark of a portrait sheet.
    BmpLayoutInputs plain = Plain();
    // On plain portrait paper, Paper row 0's entry 0 (350 at 74, 51) is drawn at 74 + 5 - 13 = 66
    // and 51 + 5 - 13 = 43, and its entry 1 at 48 - 13 = 35 and 37 - 13 = 24. The watermark, Stamp
    // row 0 at (46, 38), comes last at 33, 25.
    plain.wmSelect = 1;
    plain.wmText = TRUE;
    specs = Specs(Select(plain));
    ASSERT_GE(specs.size(), 3u);
    EXPECT_EQ(specs[0].bitmapId, 350);
    EXPECT_EQ(specs[0].x, 66);
    EXPECT_EQ(specs[0].y, 43);
    EXPECT_EQ(specs.back().bitmapId, 1700);
    EXPECT_EQ(specs.back().x, 33);
    EXPECT_EQ(specs.back().y, 25);
    bool backSheet = false;
    for (const BmpLayoutSpec& s : specs)
        backSheet |= s.slot == BMP_SLOT_SHEETS && s.entry == 1 && s.x == 35 && s.y == 24;
    EXPECT_TRUE(backSheet);
}

TEST(LayoutSteps, PosterInterleavingDrawsItsSecondEntryOnly) {
    BmpLayoutInputs in = Plain();
    in.layout = 3;
    in.slipSheet = 1;
    // A poster with interleaving draws only entry 1 of the interleave row, before the poster
    // tiles; with slip sheet kind 0 that row is OhpIns'.
    std::vector<BmpLayoutSpec> specs = Specs(Select(in));
    ASSERT_EQ(specs.size(), 2u);
    EXPECT_EQ(specs[0].slot, BMP_SLOT_POSTER_INTERLEAVE);
    EXPECT_EQ(specs[0].entry, 1);
    EXPECT_EQ(specs[0].bitmapId, OhpIns[0].entry[1].bitmapId);
    EXPECT_EQ(specs[1].slot, BMP_SLOT_POSTER);
}

// ---- Layers ----

struct Loader {
    LONG missing = 0; // the id that is not in the library
    std::vector<HBITMAP> made;
    std::vector<BmpLayoutSpec> asked;
    // Records each spec asked for. A cut spec gets a 1-bit bitmap of its source size and a whole
    // spec an 8 x 8 one; every bitmap made is kept, so the test can check which ones were deleted.
    static HBITMAP Load(void* c, const BmpLayoutSpec& spec) {
        auto& l = *static_cast<Loader*>(c);
        l.asked.push_back(spec);
        if (spec.bitmapId == l.missing) return nullptr;
        HBITMAP b = CreateBitmap(spec.cut ? spec.srcWidth : 8, spec.cut ? spec.srcHeight : 8, 1, 1,
                                 nullptr);
        l.made.push_back(b);
        return b;
    }
};

// GetObject fails on a deleted handle, so a zero return means the bitmap is gone.
bool Alive(HBITMAP b) {
    BITMAP info{};
    return GetObjectW(b, sizeof info, &info) != 0;
}

TEST(LayoutLayers, BuiltInOrderAndEndedByANullLayer) {
    BmpLayoutInputs in = Plain();
    in.layout = 3;
    in.collate = 1;
    in.posterSize = 2;
    // A collated 2 x 2 poster gives two specs, the second of them the cut poster strip.
    std::vector<BmpLayoutSpec> specs = Specs(Select(in));
    ASSERT_EQ(specs.size(), 2u);
    // The layer array is global memory, so counting blocks shows that it is the one block the call
    // leaves, and it is freed below.
    long blocks = Standin_GlobalLiveBlocks();
    Loader loader;
    BmpLayer* layers = nullptr;
    ASSERT_EQ(
        bmp_LayoutBuildLayers(specs.data(), (int)specs.size(), Loader::Load, &loader, &layers),
        BMP_OK);
    ASSERT_NE(layers, nullptr);
    ASSERT_EQ(loader.made.size(), 2u);
    // Layers follow the specs one for one, each taking the loader's bitmap and the spec's x and y;
    // one extra layer with a null bitmap ends the array.
    for (size_t i = 0; i < specs.size(); ++i) {
        EXPECT_EQ(layers[i].bitmap, loader.made[i]);
        EXPECT_EQ(layers[i].x, specs[i].x);
        EXPECT_EQ(layers[i].y, specs[i].y);
    }
    EXPECT_EQ(layers[2].bitmap, nullptr);
    EXPECT_TRUE(loader.asked[1].cut) << "the poster strip is cut";
    // The end layer stops this loop, so only the loaded bitmaps are deleted before the array is
    // freed with GlobalFree.
    for (BmpLayer* l = layers; l->bitmap; ++l)
        DeleteObject(l->bitmap);
    GlobalFree(layers);
    EXPECT_EQ(Standin_GlobalLiveBlocks(), blocks);

    // A picture without layers is the end layer alone.
    ASSERT_EQ(bmp_LayoutBuildLayers(nullptr, 0, Loader::Load, &loader, &layers), BMP_OK);
    // Even with no specs an array is allocated, holding just the end layer, and it must be freed.
    ASSERT_NE(layers, nullptr);
    EXPECT_EQ(layers[0].bitmap, nullptr);
    GlobalFree(layers);
}

TEST(LayoutLayers, AMissingBitmapOrNoMemoryLeavesNothing) {
    BmpLayoutInputs in = Plain();
    in.nup = 3;
    in.collate = 1;
    in.renderMode = 2;
    std::vector<BmpLayoutSpec> specs = Specs(Select(in));
    // 4-up, collated and in colour, gives at least five specs; the cases fail on the first, the
    // fourth and the last of them.
    ASSERT_GE(specs.size(), 5u);
    long blocks = Standin_GlobalLiveBlocks();
    for (size_t miss : {size_t(0), size_t(3), specs.size() - 1}) {
        Loader loader;
        loader.missing = specs[miss].bitmapId;
        // Preset to non-null, so the test sees a failure clear the output.
        BmpLayer* layers = reinterpret_cast<BmpLayer*>(1);
        EXPECT_EQ(
            bmp_LayoutBuildLayers(specs.data(), (int)specs.size(), Loader::Load, &loader, &layers),
            BMP_ERR_RESOURCE);
        EXPECT_EQ(layers, nullptr);
        // When the failing spec is not the first, bitmaps were made before it; each must have been
        // deleted, and the array freed as well.
        EXPECT_FALSE(loader.made.empty() && miss != 0);
        for (HBITMAP b : loader.made)
            EXPECT_FALSE(Alive(b)) << "bitmaps made before the missing one are deleted";
        EXPECT_EQ(Standin_GlobalLiveBlocks(), blocks);
    }
    Loader loader;
    BmpLayer* layers = nullptr;
    // The next global allocation fails, and -1 restores normal allocation. The array is allocated
    // before any bitmap is loaded, so the loader is never called.
    Standin_FailGlobalAllocAfter(0);
    EXPECT_EQ(
        bmp_LayoutBuildLayers(specs.data(), (int)specs.size(), Loader::Load, &loader, &layers),
        BMP_ERR_MEMORY);
    Standin_FailGlobalAllocAfter(-1);
    EXPECT_EQ(layers, nullptr);
    EXPECT_TRUE(loader.asked.empty());
    // A null loader or a null output is refused.
    EXPECT_EQ(bmp_LayoutBuildLayers(specs.data(), 1, nullptr, nullptr, &layers), BMP_ERR_ARGUMENT);
    EXPECT_EQ(bmp_LayoutBuildLayers(specs.data(), 1, Loader::Load, &loader, nullptr),
              BMP_ERR_ARGUMENT);
}

// ---- Bitmaps of the resource library ----

HINSTANCE Resources() {
    // Loaded on the first call and kept for the whole run; tests assert that it is not null before
    // they use it.
    static HINSTANCE module = LoadLibraryW(qt::W(qt::buildDir() + "/lib/libqovares.so").c_str());
    return module;
}

using pt::Live;

// Palettes are left out of this comparison.
bool SameLive(const STANDIN_GDI_LIVE& a, const STANDIN_GDI_LIVE& b) {
    return a.dcs == b.dcs && a.bitmaps == b.bitmaps && a.brushes == b.brushes;
}

using pt::Pixel;

// A whole-bitmap spec drawn at (7, 7); cut stays FALSE from the zeroed spec.
BmpLayoutSpec WholeSpec(LONG id) {
    BmpLayoutSpec s{};
    s.bitmapId = id;
    s.x = s.y = 7;
    return s;
}

// The source rectangle is given as its top left corner plus a width and a height.
BmpLayoutSpec CutSpec(LONG id, WORD x, WORD y, WORD w, WORD h) {
    BmpLayoutSpec s = WholeSpec(id);
    s.cut = TRUE;
    s.srcX = x;
    s.srcY = y;
    s.srcWidth = w;
    s.srcHeight = h;
    return s;
}

TEST(LayoutLoad, WholeBitmapRemembersItsResource) {
    ASSERT_NE(Resources(), nullptr);
    STANDIN_GDI_LIVE before = Live();
    HBITMAP b = bmp_LayoutLoadBitmap(Resources(), WholeSpec(3000));
    ASSERT_NE(b, nullptr);
    STANDIN_BITMAP_ORIGIN o{};
    // The gdi32 library records where each bitmap came from. A whole load names the module and the
    // integer resource in its "#3000" string form, with no source bitmap.
    ASSERT_TRUE(Standin_GdiBitmapOrigin(b, &o));
    EXPECT_EQ(o.module, (HMODULE)Resources());
    EXPECT_EQ(qt::U8(o.resource), "#3000");
    EXPECT_EQ(o.cutFrom, nullptr);
    DeleteObject(b);
    EXPECT_TRUE(SameLive(Live(), before));
}

TEST(LayoutLoad, CutsTheSourceRectangleAndDeletesTheOriginal) {
    ASSERT_NE(Resources(), nullptr);
    // The full bitmap is loaded separately, before counting starts, so that its pixels can be
    // compared with the cut.
    HBITMAP whole = LoadBitmapW(Resources(), MAKEINTRESOURCEW(3000));
    ASSERT_NE(whole, nullptr);
    STANDIN_GDI_LIVE before = Live();
    struct Case {
        WORD x, y, w, h;
    };
    // The cases run from the whole 100 x 60 rectangle down to its last single pixel, (99, 59).
    for (Case c : {Case{0, 0, 100, 60}, Case{10, 20, 30, 15}, Case{99, 59, 1, 1}}) {
        HBITMAP b = bmp_LayoutLoadBitmap(Resources(), CutSpec(3000, c.x, c.y, c.w, c.h));
        ASSERT_NE(b, nullptr) << c.x << "," << c.y;
        BITMAP info{};
        ASSERT_EQ(GetObjectW(b, sizeof info, &info), (int)sizeof info);
        EXPECT_EQ(info.bmWidth, c.w);
        EXPECT_EQ(info.bmHeight, c.h);
        STANDIN_GDI_LIVE during = Live();
        // There is exactly one bitmap more than before, the cut copy: the original the call loaded
        // has been deleted, and so have its DCs.
        EXPECT_EQ(during.bitmaps, before.bitmaps + 1) << "the loaded original is deleted";
        EXPECT_EQ(during.dcs, before.dcs);
        STANDIN_BITMAP_ORIGIN o{};
        ASSERT_TRUE(Standin_GdiBitmapOrigin(b, &o));
        EXPECT_NE(o.cutFrom, nullptr);
        EXPECT_EQ(o.cut.left, c.x);
        EXPECT_EQ(o.cut.top, c.y);
        EXPECT_EQ(o.cut.right, c.x + c.w);
        // The recorded cut rectangle excludes its right and bottom edges: left + width and top +
        // height.
        EXPECT_EQ(o.cut.bottom, c.y + c.h);
        // The step (size + 2) / 3 samples about three points on each axis: 0, 34 and 68 for width
        // 100, and every point for width 1.
        for (int y = 0; y < c.h; y += (c.h + 2) / 3)
            for (int x = 0; x < c.w; x += (c.w + 2) / 3)
                EXPECT_EQ(Pixel(b, x, y), Pixel(whole, c.x + x, c.y + y)) << x << "," << y;
        DeleteObject(b);
        EXPECT_TRUE(SameLive(Live(), before));
    }
    DeleteObject(whole);
}

TEST(LayoutLoad, MissingBitmapOrRectangleOutsideItLeavesNothing) {
    ASSERT_NE(Resources(), nullptr);
    STANDIN_GDI_LIVE before = Live();
    // 286 is not in the library, whole or cut, and on bitmap 3000 cuts reaching x 101 or y 61 pass
    // its 100 x 60 edge. Each must return null and leave nothing alive.
    for (const BmpLayoutSpec& s : {WholeSpec(287 - 1), CutSpec(287 - 1, 0, 0, 4, 4),
                                   CutSpec(3000, 90, 0, 11, 10), CutSpec(3000, 0, 55, 10, 6)}) {
        EXPECT_EQ(bmp_LayoutLoadBitmap(Resources(), s), nullptr) << s.bitmapId;
        EXPECT_TRUE(SameLive(Live(), before));
    }
    // Through the layer array: the bitmaps made before the missing one go
    // too, and the picture fails with 5.
    BmpLayoutSpec specs[] = {WholeSpec(3000), CutSpec(3000, 0, 0, 5, 5), WholeSpec(287 - 1)};
    // bmp_LayoutLoadBitmap itself serves as the loader, with the module as its context. The third
    // spec fails, so the first two bitmaps must be deleted and the array freed.
    long blocks = Standin_GlobalLiveBlocks();
    BmpLayer* layers = reinterpret_cast<BmpLayer*>(1);
    EXPECT_EQ(bmp_LayoutBuildLayers(specs, 3, bmp_LayoutLoadBitmap, Resources(), &layers),
              BMP_ERR_RESOURCE);
    EXPECT_EQ(layers, nullptr);
    EXPECT_TRUE(SameLive(Live(), before));
    EXPECT_EQ(Standin_GlobalLiveBlocks(), blocks);
}

// ---- The table lint ----

struct LintTable {
    // A table for Lint to check, named in its fault lines.
    const char* name;
    const BmpLayoutRow* rows;
    int maxKey;        // keys run from 0 to here
    bool placeholders; // entries name an id list (1-4), not a bitmap
};

// Uses a table's name both as the text in its fault lines and as the array itself.
#define T(name, maxKey)                                                                            \
    LintTable {                                                                                    \
#name, name, maxKey, false                                                                 \
    }
// The tables the lint walks, each with its key bound; only MNupPaperTbl holds list placeholders
// instead of bitmap ids.
const LintTable kLintTables[] = {
    T(Paper, 1),
    T(Ohp, 1),
    T(Stamp, 1),
    T(StampBooklet, 1),
    T(CollPaper, 1),
    T(CollOhp, 1),
    T(CollOhpIns, 1),
    T(CollOhpCpy, 1),
    T(CollPaperR, 1),
    T(CollOhpR, 1),
    T(CollOhpInsR, 1),
    T(CollOhpCpyR, 1),
    T(Duplex, 5),
    T(ColorMode, 1),
    T(ColorModeBooklet, 1),
    T(OhpIns, 3),
    T(CopyIns, 3),
    T(TwoUpPart, 1),
    T(FourUpPart, 1),
    T(EightUpPart, 1),
    T(SixteenUpPart, 1),
    T(ThirtyTwoUpPart, 1),
    T(NoUp, 3),
    T(TwoUpNormal, 11),
    T(TwoUpConverse, 11),
    T(FourUpRegHorz, 11),
    T(FourUpRegVert, 11),
    T(FourUpConHorz, 11),
    T(FourUpConVert, 11),
    T(EightUpRegHorz, 11),
    T(EightUpRegVert, 11),
    T(EightUpConHorz, 11),
    T(EightUpConVert, 11),
    T(Rensha4, 3),
    T(Rensha9, 3),
    T(Rensha16, 3),
    T(Rensha25, 3),
    T(Rensha36, 3),
    T(BookRight, 3),
    T(Book, 3),
    T(Booklet, 1),
    T(BookletDivision, 1),
    T(CollPaperBook, 1),
    T(Poster2x2, 3),
    T(Poster2x2Tonbo, 3),
    T(Poster2x2Ohp, 3),
    T(Poster2x2OhpTonbo, 3),
    T(Poster3x3, 3),
    T(Poster3x3Tonbo, 3),
    T(Poster3x3Ohp, 3),
    T(Poster3x3OhpTonbo, 3),
    T(Poster4x4, 3),
    T(Poster4x4Tonbo, 3),
    T(Poster4x4Ohp, 3),
    T(Poster4x4OhpTonbo, 3),
    T(CollPaper2x2, 1),
    T(CollOhp2x2, 1),
    T(CollOhpIns2x2, 1),
    T(CollPaper3x3, 1),
    T(CollOhp3x3, 1),
    T(CollOhpIns3x3, 1),
    T(CollPaper4x4, 1),
    T(CollOhp4x4, 1),
    T(CollOhpIns4x4, 1),
    T(CollPaperPoster, 1),
    T(NupChara1112, 11),
    T(NupChara1314, 11),
    T(NupChara1516, 11),
    T(NupChara1718, 11),
    T(MNupCharaHorzPort, 11),
    T(MNupCharaHorzLand, 11),
    T(MNupCharaVertPort, 11),
    T(MNupCharaVertLand, 11),
    T(MNupCharaLineX1Port, 11),
    T(MNupCharaLineX1Land, 11),
    T(MNupCharaLineY1Port, 11),
    T(MNupCharaLineY1Land, 11),
    T(NupArrow11, 11),
    T(NupArrow12, 11),
    T(NupArrow13, 11),
    T(NupArrow14, 11),
    T(NupArrow15, 11),
    T(NupArrow16, 11),
    T(NupArrow17, 11),
    T(NupArrow18, 11),
    T(MNupArrow, 15),
    T(MNupArrowX1, 1),
    T(MNupArrowY1Horz, 1),
    T(MNupArrowY1Vert, 1),
    LintTable{"MNupPaperTbl", MNupPaperTbl, 11, true},
};
#undef T

// A bitmap of the library and its size; false when it is missing. Sizes
// are kept: the lints ask for the same bitmaps many times.
bool LibraryBitmap(LONG id, SIZE* size) {
    // The cache lasts for the whole run and keeps only bitmaps that were found, so an id that is
    // absent is loaded again each time.
    static std::map<LONG, SIZE> known;
    if (auto it = known.find(id); it != known.end()) {
        *size = it->second;
        return true;
    }
    HBITMAP b = LoadBitmapW(Resources(), MAKEINTRESOURCEW(id));
    if (!b) return false;
    BITMAP info{};
    GetObjectW(b, sizeof info, &info);
    DeleteObject(b);
    *size = {info.bmWidth, info.bmHeight};
    known[id] = *size;
    return true;
}

// What is wrong with a table: one line per fault.
std::vector<std::string> Lint(const LintTable& t) {
    // Walks the rows until the end key or a row whose entry 0 names no bitmap; either one ends the
    // walk. A row without a bitmap before the end, or an end row with a bitmap, is a fault. Past
    // 64 rows the table is taken to have no end.
    std::vector<std::string> faults;
    auto fault = [&](int row, const std::string& what) {
        faults.push_back(std::string(t.name) + " row " + std::to_string(row) + ": " + what);
    };
    int row = 0;
    for (const BmpLayoutRow* r = t.rows;; ++r, ++row) {
        if (r->key == BMP_LAYOUT_END_KEY || r->entry[0].bitmapId == 0) {
            if (r->key != BMP_LAYOUT_END_KEY) fault(row, "a row without a bitmap");
            if (r->entry[0].bitmapId != 0) fault(row, "the end row has a bitmap");
            break;
        }
        if (row > 64) {
            fault(row, "no end row");
            break;
        }
        // Keys run from 0, so only the upper bound needs checking.
        if (r->key > t.maxKey) fault(row, "key " + std::to_string(r->key) + " out of range");
        for (int e = 0; e < 2; ++e) {
            const BmpLayoutEntry& x = r->entry[e];
            // Empty entries are skipped. A stored position that equals the bias on both axes after
            // the drawing's move (5 for entry 0, none for entry 1) would put the layer at (0, 0),
            // where the drawing centres it. Entry (350, 8, 8) as entry 0 is such a case, since 8 +
            // 5 is the bias.
            if (x.bitmapId == 0) continue;
            // Entry 0 is drawn 5 pixels in or not moved, entry 1 never moved.
            for (int d : e == 0 ? std::vector<int>{0, 5} : std::vector<int>{0})
                if (RawX(x) + d == BMP_LAYOUT_POS_BIAS && RawY(x) + d == BMP_LAYOUT_POS_BIAS)
                    fault(row, "a layer at (0, 0), which the drawing centres");
            // Placeholder entries name one of the four id lists, 1 to 4, and are not looked up in
            // the library.
            if (t.placeholders) {
                if (x.bitmapId < 1 || x.bitmapId > 4) fault(row, "not a list placeholder");
                continue;
            }
            SIZE size{};
            if (!LibraryBitmap(x.bitmapId, &size)) {
                fault(row, "bitmap " + std::to_string(x.bitmapId) + " missing");
                continue;
            }
            // The cut is unpacked from three fields: source x from position's high half, source y
            // and width from source's low and high halves, and height from the low half of height.
            WORD sx = (WORD)(x.position >> 16), sy = (WORD)x.source, w = (WORD)(x.source >> 16),
                 h = (WORD)x.height;
            // Only entries with both a width and a height are cut, and the rectangle must end
            // within the bitmap: source x + width at most its width, and the same for height.
            if (w && h && (sx + w > size.cx || sy + h > size.cy))
                fault(row, "cut rectangle outside bitmap " + std::to_string(x.bitmapId));
        }
    }
    return faults;
}

TEST(LayoutLint, EveryTableIsSound) {
    ASSERT_NE(Resources(), nullptr);
    for (const LintTable& t : kLintTables)
        for (const std::string& f : Lint(t))
            ADD_FAILURE() << f;
    // The id lists, numerals and their conversions name library bitmaps.
    SIZE size{};
    // Every id in the four line lists must name a library bitmap.
    for (const WORD* list :
         {MNupPaperLEFLList, MNupPaperLEFSList, MNupPaperSEFLList, MNupPaperSEFSList})
        for (int i = 0; i < BMP_MNUP_CELLS; ++i)
            EXPECT_TRUE(LibraryBitmap(list[i], &size)) << list[i];
    // A CharConv row holds BMP_CHARCONV_PAIRS pairs of library bitmaps (one, other), followed by
    // an entry whose `one` is 0.
    auto pairs = [&](const BmpCharConvRow& row) {
        for (int v = 0; v < BMP_CHARCONV_PAIRS; ++v) {
            EXPECT_TRUE(LibraryBitmap(row[v].one, &size)) << row[v].one;
            EXPECT_TRUE(LibraryBitmap(row[v].other, &size)) << row[v].other;
        }
        EXPECT_EQ(row[BMP_CHARCONV_PAIRS].one, 0);
    };
    for (const BmpCharConvRow& row : CharConv)
        pairs(row);
    pairs(CharConv16);
    pairs(CharConv32);
}

TEST(LayoutLint, CatchesEachKindOfBadRow) {
    ASSERT_NE(Resources(), nullptr);
    // Packs an entry the way Lint unpacks it: x in bits 0-7 of position, y in bits 8-15 and source
    // x in bits 16-31; source y and width in the low and high halves of source; height in height.
    auto entry = [](LONG id, BYTE x, BYTE y, WORD sx = 0, WORD sy = 0, WORD w = 0, WORD h = 0) {
        return BmpLayoutEntry{id, (DWORD)x | (DWORD)y << 8 | (DWORD)sx << 16,
                              (DWORD)sy | (DWORD)w << 16, (LONG)h};
    };
    auto row = [](BYTE key, BmpLayoutEntry e0, BmpLayoutEntry e1 = {}) {
        return BmpLayoutRow{key, {0, 0, 0}, {e0, e1}};
    };
    const BmpLayoutRow end{BMP_LAYOUT_END_KEY, {0, 0, 0}, {{}, {}}};
    struct Case {
        const char* what;
        BmpLayoutRow bad;
    };
    // The row without a bitmap ends the walk, so the end row is never reached. Source x 150 plus
    // width 48 runs past bitmap 6100, while 144 + 48 in the good table fits. Key 2 is above the
    // fixture's bound of 1.
    const Case cases[] = {
        {"a row without a bitmap", row(1, entry(0, 20, 20), entry(350, 20, 20))},
        {"which the drawing centres", row(1, entry(350, 8, 8))},
        {"which the drawing centres", row(1, entry(350, 20, 20), entry(350, 13, 13))},
        {"cut rectangle outside", row(1, entry(6100, 48, 37, 150, 0, 48, 68))},
        {"missing", row(1, entry(286, 20, 20))},
        {"out of range", row(2, entry(350, 20, 20))},
    };
    for (const Case& c : cases) {
        // Each fixture is a good row, then the bad one, then the end row, so every bad row must
        // give exactly one fault whose text names its kind.
        const BmpLayoutRow rows[] = {row(0, entry(350, 74, 51)), c.bad, end};
        std::vector<std::string> faults = Lint({"Fixture", rows, 1, false});
        ASSERT_EQ(faults.size(), 1u) << c.what;
        EXPECT_NE(faults[0].find(c.what), std::string::npos) << faults[0];
    }
    const BmpLayoutRow good[] = {row(0, entry(350, 74, 51)),
                                 row(1, entry(6100, 48, 37, 144, 0, 48, 68)), end};
    EXPECT_TRUE(Lint({"Fixture", good, 1, false}).empty());
}

// Where a layer lies: its rectangle in the control, false when its bitmap is
// missing.
bool Extent(const BmpLayoutSpec& s, RECT* r) {
    // A cut layer's size is its source rectangle and needs no lookup; a whole layer takes its
    // library bitmap's size. The rectangle excludes its right and bottom edges.
    SIZE size{s.srcWidth, s.srcHeight};
    if (!s.cut && !LibraryBitmap(s.bitmapId, &size)) return false;
    *r = {s.x, s.y, s.x + size.cx, s.y + size.cy};
    return true;
}

// What a composed picture shows out of place: every numeral layer (page
// numbers, first and last cell) must lie inside the sheet of its entry.
std::vector<std::string> NumeralsOutsideSheets(const std::vector<BmpLayoutSpec>& specs) {
    // Entries are matched by index, so the numeral of entry e must lie wholly inside the sheet
    // drawn for entry e.
    std::vector<std::string> faults;
    RECT sheet[2]{};
    bool haveSheet[2]{};
    for (const BmpLayoutSpec& s : specs)
        if (s.slot == BMP_SLOT_SHEETS && s.entry < 2)
            haveSheet[s.entry] = Extent(s, &sheet[s.entry]);
    for (const BmpLayoutSpec& s : specs) {
        if (s.slot != BMP_SLOT_NUMBERS && s.slot != BMP_SLOT_FIRST_CELL &&
            s.slot != BMP_SLOT_LAST_CELL)
            continue;
        std::string what = "slot " + std::to_string(s.slot) + " entry " + std::to_string(s.entry) +
                           " bitmap " + std::to_string(s.bitmapId);
        RECT r{};
        // An entry above 1, or an entry with no sheet drawn under it, is a fault of its own and is
        // not measured.
        if (s.entry > 1 || !haveSheet[s.entry]) {
            faults.push_back(what + ": no sheet under the numeral");
        } else if (!Extent(s, &r)) {
            faults.push_back(what + ": missing");
        } else {
            const RECT& p = sheet[s.entry];
            if (r.left < p.left || r.top < p.top || r.right > p.right || r.bottom > p.bottom)
                faults.push_back(what + " at (" + std::to_string(r.left) + ", " +
                                 std::to_string(r.top) + ")-(" + std::to_string(r.right) + ", " +
                                 std::to_string(r.bottom) + ") outside its sheet (" +
                                 std::to_string(p.left) + ", " + std::to_string(p.top) + ")-(" +
                                 std::to_string(p.right) + ", " + std::to_string(p.bottom) + ")");
        }
    }
    return faults;
}

// Every N-up code and every custom grid up to 6 x 6, in each order, sheet
// orientation, layout orientation and rotation.
TEST(LayoutLint, NumeralsLieInsideTheirSheets) {
    ASSERT_NE(Resources(), nullptr);
    auto check = [](const BmpLayoutInputs& in, const std::string& name) {
        for (const std::string& f : NumeralsOutsideSheets(Specs(Select(in))))
            ADD_FAILURE() << name << ": " << f;
    };
    // Two page orientations, two rotations and layout orientations 0 to 2 make 12 settings. Each
    // one runs the 18 N-up codes and 4 orders of 36 custom grids, 162 pictures apiece.
    for (LONG orientation : {1, 2})
        for (LONG rotated : {0, 1})
            for (LONG sheet : {0, 1, 2}) {
                BmpLayoutInputs in = Plain();
                in.orientation = orientation, in.rotated = rotated, in.layoutOrientation = sheet;
                std::string base = "orientation " + std::to_string(orientation) + " rotated " +
                                   std::to_string(rotated) + " layout orientation " +
                                   std::to_string(sheet);
                for (LONG nup = 1; nup <= 18; ++nup) {
                    BmpLayoutInputs n = in;
                    n.nup = nup;
                    check(n, base + " N-up " + std::to_string(nup));
                }
                for (LONG order = 0; order <= 3; ++order)
                    for (LONG columns = 1; columns <= 6; ++columns)
                        for (LONG rows = 1; rows <= 6; ++rows) {
                            BmpLayoutInputs c = in;
                            c.layout = 1, c.order = order, c.columns = columns, c.rows = rows;
                            check(c, base + " order " + std::to_string(order) + " custom " +
                                         std::to_string(columns) + " x " + std::to_string(rows));
                        }
            }
}

TEST(LayoutLint, NumeralCheckCatchesEachWayOut) {
    ASSERT_NE(Resources(), nullptr);
    SIZE sheet{}, numeral{};
    ASSERT_TRUE(LibraryBitmap(350, &sheet));
    ASSERT_TRUE(LibraryBitmap(4176, &numeral));
    auto spec = [](LONG id, LONG x, LONG y, BYTE slot, BYTE entry) {
        return BmpLayoutSpec{id, FALSE, 0, 0, 0, 0, x, y, slot, entry};
    };
    // Sheet 350 of entry 1 is drawn at (35, 24). right and bottom place the numeral flush with the
    // sheet's right and bottom edges, the last position still inside, so one more pixel either way
    // is outside.
    const LONG sx = 35, sy = 24;
    const LONG right = sx + sheet.cx - numeral.cx, bottom = sy + sheet.cy - numeral.cy;
    struct Case {
        BmpLayoutSpec numeral;
        const char* what; // null: inside
    };
    // This fixture has no sheet for entry 0, and 286 is not in the library.
    const Case cases[] = {
        {spec(4176, sx, sy, BMP_SLOT_FIRST_CELL, 1), nullptr},
        {spec(4176, right, bottom, BMP_SLOT_LAST_CELL, 1), nullptr},
        {spec(4176, right + 1, bottom, BMP_SLOT_LAST_CELL, 1), "outside its sheet"},
        {spec(4176, right, bottom + 1, BMP_SLOT_NUMBERS, 1), "outside its sheet"},
        {spec(4176, sx - 1, sy, BMP_SLOT_FIRST_CELL, 1), "outside its sheet"},
        {spec(4176, sx, sy - 1, BMP_SLOT_FIRST_CELL, 1), "outside its sheet"},
        {spec(4176, sx, sy, BMP_SLOT_FIRST_CELL, 0), "no sheet"},
        {spec(286, sx, sy, BMP_SLOT_FIRST_CELL, 1), "missing"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> faults =
            NumeralsOutsideSheets({spec(350, sx, sy, BMP_SLOT_SHEETS, 1), c.numeral});
        if (!c.what) {
            EXPECT_TRUE(faults.empty()) << faults[0];
            continue;
        }
        ASSERT_EQ(faults.size(), 1u) << c.what;
        EXPECT_NE(faults[0].find(c.what), std::string::npos) << faults[0];
    }
}
// The picture control's client size: 1186 on the paper page, 1354 in the
// layout dialog (the page suite checks the template gives it).
constexpr LONG kPictureWidth = 210, kPictureHeight = 127;

// The inside of cell (c, r) of a grid over a sheet: between the dividing
// lines, which stand at c x width / columns of the sheet (its frame at the
// edges); right and bottom name the line after it.
RECT CellInside(const RECT& sheet, LONG cols, LONG rows, LONG c, LONG r) {
    // Dividing line i stands at i * w / cols from the sheet's left, and the last one at w - 1, on
    // the frame. A cell's inside starts one pixel past its left line and ends at, not on, the next
    // line. On a sheet at x 35 whose first line falls 9 pixels in, the first cell runs from 36 to
    // 44.
    LONG w = sheet.right - sheet.left, h = sheet.bottom - sheet.top;
    auto x = [&](LONG i) { return i == cols ? w - 1 : i * w / cols; };
    auto y = [&](LONG i) { return i == rows ? h - 1 : i * h / rows; };
    return {sheet.left + x(c) + 1, sheet.top + y(r) + 1, sheet.left + x(c + 1),
            sheet.top + y(r + 1)};
}

// The first and last cell of a grid: read left to right from the top left
// or right to left from the top right; a single row or column from its
// first end; rotated, the sheet turned round.
struct Ends {
    // The column and row of the first cell, then those of the last.
    LONG c0, r0, c1, r1;
};
Ends FirstAndLast(LONG cols, LONG rows, bool rtl, bool rotated) {
    // A single row runs along from column 0, and a single column down from row 0, in either
    // direction. Otherwise a left-to-right grid ends at the bottom right, and a right-to-left grid
    // starts at the top right and ends at the bottom left. Rotation mirrors both cells, so a 3 x 2
    // left-to-right grid then runs from (2, 1) to (0, 0).
    Ends e = rows == 1   ? Ends{0, 0, cols - 1, 0}
             : cols == 1 ? Ends{0, 0, 0, rows - 1}
             : rtl       ? Ends{cols - 1, 0, 0, rows - 1}
                         : Ends{0, 0, cols - 1, rows - 1};
    if (rotated) e = {cols - 1 - e.c0, rows - 1 - e.r0, cols - 1 - e.c1, rows - 1 - e.r1};
    return e;
}

// What a picture shows out of place: the numerals of the first and last
// cell (slots 9 and 10) must lie inside those cells of their sheet.
std::vector<std::string> NumeralsOutsideCells(const std::vector<BmpLayoutSpec>& specs, LONG cols,
                                              LONG rows, const Ends& ends) {
    // Sheets are matched by entry, as in NumeralsOutsideSheets. The first-cell numeral must lie
    // inside cell (c0, r0), and the last-cell numeral inside (c1, r1).
    std::vector<std::string> faults;
    RECT sheet[2]{};
    bool haveSheet[2]{};
    for (const BmpLayoutSpec& s : specs)
        if (s.slot == BMP_SLOT_SHEETS && s.entry < 2)
            haveSheet[s.entry] = Extent(s, &sheet[s.entry]);
    for (const BmpLayoutSpec& s : specs) {
        bool first = s.slot == BMP_SLOT_FIRST_CELL;
        if (!first && s.slot != BMP_SLOT_LAST_CELL) continue;
        std::string what = std::string(first ? "first" : "last") + " cell, entry " +
                           std::to_string(s.entry) + ", bitmap " + std::to_string(s.bitmapId);
        RECT r{};
        // An entry above 1, a missing sheet or a missing bitmap is reported once, and no cell is
        // measured for it.
        if (s.entry > 1 || !haveSheet[s.entry] || !Extent(s, &r)) {
            faults.push_back(what + ": no sheet or no bitmap");
            continue;
        }
        RECT cell = CellInside(sheet[s.entry], cols, rows, first ? ends.c0 : ends.c1,
                               first ? ends.r0 : ends.r1);
        if (r.left < cell.left || r.top < cell.top || r.right > cell.right ||
            r.bottom > cell.bottom)
            faults.push_back(what + " at (" + std::to_string(r.left) + ", " +
                             std::to_string(r.top) + ")-(" + std::to_string(r.right) + ", " +
                             std::to_string(r.bottom) + ") outside its cell (" +
                             std::to_string(cell.left) + ", " + std::to_string(cell.top) + ")-(" +
                             std::to_string(cell.right) + ", " + std::to_string(cell.bottom) + ")");
    }
    return faults;
}

// Every custom grid up to 6 x 6 in each order and the 16 and 32 pages, in
// each page and sheet orientation, rotation and layout orientation.
TEST(LayoutLint, CellNumeralsLieInTheirCells) {
    ASSERT_NE(Resources(), nullptr);
    for (LONG orientation : {1, 2})
        for (LONG rotated : {0, 1})
            for (LONG sheet : {1, 2})
                for (LONG side : {0, 1, 2}) {
                    BmpLayoutInputs in = Plain();
                    in.orientation = orientation, in.rotated = rotated;
                    in.layoutOrientation = sheet, in.sideOrientation = side;
                    std::string base = "orientation " + std::to_string(orientation) + " rotated " +
                                       std::to_string(rotated) + " sheet " + std::to_string(sheet) +
                                       " side " + std::to_string(side);
                    // Orders 2 and 3 are taken to read right to left, and 0 and 1 left to right.
                    for (LONG order = 0; order <= 3; ++order)
                        for (LONG columns = 1; columns <= 6; ++columns)
                            for (LONG rows = 1; rows <= 6; ++rows) {
                                // Single cells are left out, as they have no computed numerals.
                                if (columns * rows == 1) continue;
                                BmpLayoutInputs c = in;
                                c.layout = 1, c.order = order, c.columns = columns, c.rows = rows;
                                Ends ends = FirstAndLast(columns, rows, order >= 2, rotated);
                                for (const std::string& f :
                                     NumeralsOutsideCells(Specs(Select(c)), columns, rows, ends))
                                    ADD_FAILURE() << base << " order " << order << " custom "
                                                  << columns << " x " << rows << ": " << f;
                            }
                    for (LONG nup = 11; nup <= 18; ++nup) {
                        BmpLayoutInputs n = in;
                        n.nup = nup;
                        BmpLayoutSelection sel = Select(n);
                        // 16 pages form a 4 x 4 grid. 32 pages form 8 columns by 4 rows on a
                        // landscape sheet (s set) and 4 by 8 on a portrait one.
                        LONG cols = nup <= 14 ? 4 : sel.keys.s ? 8 : 4;
                        LONG rows = nup <= 14 ? 4 : sel.keys.s ? 4 : 8;
                        bool rtl = nup == 13 || nup == 14 || nup == 17 || nup == 18;
                        for (const std::string& f : NumeralsOutsideCells(
                                 Specs(sel), cols, rows, FirstAndLast(cols, rows, rtl, rotated)))
                            ADD_FAILURE() << base << " N-up " << nup << ": " << f;
                    }
                }
}

TEST(LayoutLint, CellCheckCatchesANumeralOnALineOrInAnotherCell) {
    ASSERT_NE(Resources(), nullptr);
    auto spec = [](LONG id, LONG x, LONG y, BYTE slot, BYTE entry) {
        return BmpLayoutSpec{id, FALSE, 0, 0, 0, 0, x, y, slot, entry};
    };
    // A 6 x 6 grid on the upright sheet at (35, 24): the first cell's inside
    // runs from (36, 25) to the lines at x 44 and y 36; the numeral is 7 x 5.
    const Ends ltr = FirstAndLast(6, 6, false, false);
    struct Case {
        BmpLayoutSpec numeral;
        const char* what; // null: inside
    };
    // With the 7 x 5 numeral: at (37, 27) it ends at 44 and 32, inside the cell. At (38, 27) it
    // reaches 45, past the line at 44; at (37, 32) it reaches 37, past 36; at (35, 27) it starts
    // on the frame at 35. As the last cell it must lie in (5, 5), not in the first cell.
    const Case cases[] = {
        {spec(4176, 37, 27, BMP_SLOT_FIRST_CELL, 1), nullptr},
        {spec(4176, 36, 25, BMP_SLOT_FIRST_CELL, 1), nullptr},
        {spec(4176, 38, 27, BMP_SLOT_FIRST_CELL, 1), "outside its cell"}, // on the line
        {spec(4176, 37, 32, BMP_SLOT_FIRST_CELL, 1), "outside its cell"}, // on the line below
        {spec(4176, 35, 27, BMP_SLOT_FIRST_CELL, 1), "outside its cell"}, // on the frame
        {spec(4176, 37, 27, BMP_SLOT_LAST_CELL, 1), "outside its cell"},  // the first cell
        {spec(4176, 82, 92, BMP_SLOT_LAST_CELL, 1), nullptr},
        {spec(4176, 37, 27, BMP_SLOT_FIRST_CELL, 0), "no sheet"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> faults =
            NumeralsOutsideCells({spec(350, 35, 24, BMP_SLOT_SHEETS, 1), c.numeral}, 6, 6, ltr);
        if (!c.what) {
            EXPECT_TRUE(faults.empty()) << faults[0];
            continue;
        }
        ASSERT_EQ(faults.size(), 1u) << c.what;
        EXPECT_NE(faults[0].find(c.what), std::string::npos) << faults[0];
    }
}

// Layers reaching past the control's client area: nothing may be cut off.
std::vector<std::string> LayersOutsideTheControl(const std::vector<BmpLayoutSpec>& specs) {
    // Rectangles must stay between 0 and the control's client width and height, right and bottom
    // edges excluded.
    std::vector<std::string> faults;
    for (const BmpLayoutSpec& s : specs) {
        RECT r{};
        if (!Extent(s, &r)) continue; // the table lint reports missing bitmaps
        if (r.left < 0 || r.top < 0 || r.right > kPictureWidth || r.bottom > kPictureHeight)
            faults.push_back("slot " + std::to_string(s.slot) + " entry " +
                             std::to_string(s.entry) + " bitmap " + std::to_string(s.bitmapId) +
                             " at (" + std::to_string(r.left) + ", " + std::to_string(r.top) +
                             ")-(" + std::to_string(r.right) + ", " + std::to_string(r.bottom) +
                             ")");
    }
    return faults;
}

TEST(LayoutLint, EveryLayerLiesInsideTheControl) {
    ASSERT_NE(Resources(), nullptr);
    BmpLayoutInputs in = Plain();
    // Colour, a watermark and interleaving are on in every case, so their marks are checked too.
    in.renderMode = 2, in.wmSelect = 1, in.wmText = TRUE, in.slipSheet = 1;
    std::vector<BmpLayoutInputs> all;
    for (LONG layout = 0; layout <= 4; ++layout)
        for (LONG orientation : {1, 2})
            for (LONG rotated : {0, 1})
                for (LONG duplex : {1, 2, 3})
                    for (LONG media : {0, 3})
                        for (LONG collate : {0, 1})
                            for (LONG kind : {0, 1}) {
                                // The other settings are derived from duplex and kind, so the
                                // cases also sweep poster sizes 2 to 4, repeat counts 3 to 5,
                                // custom grids 3 x 5, 4 x 4 and 5 x 3, both booklet divisions and
                                // directions, and bin 13 for collated copy sheets. 5 layouts x 2 x
                                // 2 x 3 x 2 x 2 x 2 make 480 cases.
                                BmpLayoutInputs a = in;
                                a.layout = layout, a.orientation = orientation, a.rotated = rotated,
                                a.duplex = duplex, a.mediaType = media, a.collate = collate,
                                a.slipSheetKind = kind;
                                a.posterSize = 2 + (duplex - 1), a.posterMarks = kind;
                                a.repeatCount = 2 + duplex;
                                a.bookletDivision = kind, a.bookletDirection = media ? 1 : 0;
                                a.columns = 2 + duplex, a.rows = 6 - duplex;
                                a.layoutOrientation = rotated ? 2 : 1;
                                a.outputBin = collate && kind ? 13 : 1;
                                all.push_back(a);
                            }
    // Then each N-up code with each layout orientation and page orientation, another 108 cases.
    for (LONG nup = 1; nup <= 18; ++nup)
        for (LONG side : {0, 1, 2})
            for (LONG orientation : {1, 2}) {
                BmpLayoutInputs a = in;
                a.nup = nup, a.sideOrientation = side, a.orientation = orientation;
                all.push_back(a);
            }
    for (const BmpLayoutInputs& a : all)
        for (const std::string& f : LayersOutsideTheControl(Specs(Select(a))))
            ADD_FAILURE() << "layout " << a.layout << " N-up " << a.nup << " orientation "
                          << a.orientation << " rotated " << a.rotated << " duplex " << a.duplex
                          << ": " << f;
    // The check sees a layer reaching one pixel past either edge.
    auto one = [](LONG x, LONG y) {
        return std::vector<BmpLayoutSpec>{{350, FALSE, 0, 0, 0, 0, x, y, BMP_SLOT_SHEETS, 0}};
    };
    SIZE sheet{};
    ASSERT_TRUE(LibraryBitmap(350, &sheet));
    // Sheet 350 placed flush with the right edge fits; one pixel further right, one further down,
    // or one left of 0 is reported.
    EXPECT_TRUE(LayersOutsideTheControl(one(kPictureWidth - sheet.cx, 0)).empty());
    EXPECT_EQ(LayersOutsideTheControl(one(kPictureWidth - sheet.cx + 1, 0)).size(), 1u);
    EXPECT_EQ(LayersOutsideTheControl(one(0, kPictureHeight - sheet.cy + 1)).size(), 1u);
    EXPECT_EQ(LayersOutsideTheControl(one(-1, 0)).size(), 1u);
}

// ---- The gallery ----

// Pictures of a set of settings, composed over the tiled background as the
// paper page draws them and saved three times enlarged under the build
// tree's pictures/ for a person to look at.
TEST(LayoutGallery, ComposedPicturesAreWritten) {
    ASSERT_NE(Resources(), nullptr);
    struct Shot {
        const char* name;
        std::function<void(BmpLayoutInputs&)> set;
    };
    const Shot shots[] = {
        {"portrait", [](BmpLayoutInputs&) {}},
        {"landscape", [](BmpLayoutInputs& in) { in.orientation = 2; }},
        {"2up", [](BmpLayoutInputs& in) { in.nup = 1; }},
        {"4up", [](BmpLayoutInputs& in) { in.nup = 3; }},
        {"16up", [](BmpLayoutInputs& in) { in.nup = 11; }},
        {"4up_layout_orientation", [](BmpLayoutInputs& in) { in.nup = 3, in.sideOrientation = 1; }},
        {"custom_2x4", [](BmpLayoutInputs& in) { in.layout = 1, in.columns = 2, in.rows = 4; }},
        {"custom_5x5", [](BmpLayoutInputs& in) { in.layout = 1, in.columns = 5, in.rows = 5; }},
        {"custom_6x6", [](BmpLayoutInputs& in) { in.layout = 1, in.columns = 6, in.rows = 6; }},
        {"repeat_9", [](BmpLayoutInputs& in) { in.layout = 2, in.repeatCount = 3; }},
        {"poster_3x3", [](BmpLayoutInputs& in) { in.layout = 3, in.posterSize = 3; }},
        {"poster_3x3_marks",
         [](BmpLayoutInputs& in) { in.layout = 3, in.posterSize = 3, in.posterMarks = 1; }},
        {"booklet", [](BmpLayoutInputs& in) { in.layout = 4; }},
        {"booklet_direction1", [](BmpLayoutInputs& in) { in.layout = 4, in.bookletDirection = 1; }},
        {"collated_transparencies_copies",
         [](BmpLayoutInputs& in) {
             in.collate = 1, in.mediaType = 3, in.slipSheet = 1, in.slipSheetKind = 1;
         }},
        {"duplex_long", [](BmpLayoutInputs& in) { in.duplex = 2; }},
        {"duplex_short_landscape", [](BmpLayoutInputs& in) { in.duplex = 3, in.orientation = 2; }},
        {"colour", [](BmpLayoutInputs& in) { in.renderMode = 2; }},
        {"watermark", [](BmpLayoutInputs& in) { in.wmSelect = 1, in.wmText = TRUE; }},
    };
    // Pictures go to the build tree's pictures directory, which is created if it does not exist.
    std::string dir = qt::buildDir() + "/pictures";
    std::filesystem::create_directories(dir);
    const int kW = kPictureWidth, kH = kPictureHeight, kZoom = 3;
    STANDIN_GDI_LIVE before = Live();
    for (const Shot& shot : shots) {
        BmpLayoutInputs in = Plain();
        shot.set(in);
        std::vector<BmpLayoutSpec> specs = Specs(Select(in));
        ASSERT_FALSE(specs.empty()) << shot.name;
        BmpLayer* layers = nullptr;
        // Layers are loaded from the library and composed at the control's size over the tiled
        // background. bmp_FreeBitmap then deletes the layer bitmaps and the array, and only the
        // composed picture is kept.
        ASSERT_EQ(bmp_LayoutBuildLayers(specs.data(), (int)specs.size(), bmp_LayoutLoadBitmap,
                                        Resources(), &layers),
                  BMP_OK)
            << shot.name;
        HBITMAP picture = nullptr;
        ASSERT_EQ(bmp_ComposeLayers(Resources(), layers, kW, kH, BMP_BACKGROUND_TILED, &picture),
                  BMP_OK)
            << shot.name;
        bmp_FreeBitmap(layers);
        HDC from = CreateCompatibleDC(nullptr), to = CreateCompatibleDC(nullptr);
        HGDIOBJ oldFrom = SelectObject(from, picture);
        // Made compatible with the DC that holds the picture, so the copy has the picture's
        // format; StretchBlt then enlarges it three times.
        HBITMAP big = CreateCompatibleBitmap(from, kW * kZoom, kH * kZoom);
        HGDIOBJ oldTo = SelectObject(to, big);
        StretchBlt(to, 0, 0, kW * kZoom, kH * kZoom, from, 0, 0, kW, kH, SRCCOPY);
        // Both bitmaps are deselected before their DCs are deleted.
        SelectObject(to, oldTo);
        SelectObject(from, oldFrom);
        DeleteDC(to);
        DeleteDC(from);
        std::string path = dir + "/layout_" + shot.name + ".png";
        // The old file is removed first, so the size check below can only pass for the file just
        // written.
        std::filesystem::remove(path);
        EXPECT_TRUE(Standin_SavePng(big, path.c_str())) << path;
        EXPECT_GT(std::filesystem::file_size(path), 0u) << path;
        DeleteObject(big);
        DeleteObject(picture);
    }
    // Every DC, bitmap and brush made for the pictures must be gone by the end.
    EXPECT_TRUE(SameLive(Live(), before)) << "no handle left after the pictures";
}

// ---- The working DEVMODE ----

class LayoutDevmode : public cf::EngineTest {
  protected:
    // Runs cdmAllSelConstFree and reinitialises the select item info before the engine's own
    // setup. It then loads the base model with orientation 1 and duplex 1, so each test starts
    // from known values.
    void SetUp() override {
        cdmAllSelConstFree();
        cdmInitSelectItemInfo();
        cf::EngineTest::SetUp();
        load(cf::baseModel());
        set(DDMID_ORIENTATION, 1);
        set(DDMID_DUPLEX, 1);
    }
    // cdmAllSelConstFree must succeed at the end of each test, before the engine is torn down.
    void TearDown() override {
        EXPECT_TRUE(cdmAllSelConstFree());
        cdmInitSelectItemInfo();
        cf::EngineTest::TearDown();
    }
    // Reads the fixture's settings through the reader that bmp_DevmodeFieldReader builds over the
    // handle, dm and pd; the second field is left null.
    BmpResult read(BmpLayoutInputs* in) {
        BmpDevmodeFields fields{&handle, nullptr, &dm, &pd};
        return bmp_ReadLayoutInputs(bmp_DevmodeFieldReader(&fields), in);
    }
};

TEST_F(LayoutDevmode, ValuesComeFromTheDevmodeAndDimmedOnesTakeTheirDefault) {
    set(DDMID_ORIENTATION, 2);
    set(DDMID_DUPLEX, 3);
    set(DDMID_NUP, 11);
    set(DDMID_LAYOUT_COLUMNS, 4);
    // Settings left unset read their model values, and no watermark text is set, so wmText is
    // false.
    BmpLayoutInputs in{};
    ASSERT_EQ(read(&in), BMP_OK);
    EXPECT_EQ(in.orientation, 2);
    EXPECT_EQ(in.duplex, 3);
    EXPECT_EQ(in.nup, 11);
    EXPECT_EQ(in.columns, 4);
    EXPECT_FALSE(in.wmText);
    // Reading left the lists it built unlocked, as it found them.
    EXPECT_EQ(cdmGetSelectInfo(DDMID_ORIENTATION), nullptr);

    // The duplex list dimmed out as a whole; orientation locked by its page,
    // its state saying nothing.
    CdmSelectInfo* duplex = cdmGetSelectItemInfo(&handle, DDMID_DUPLEX, nullptr);
    // The duplex list gets constraint data with action CNST_ACT_DIMOUT and is then unlocked. The
    // orientation list is locked through cdmGetSelectItemInfo but has no constraint data.
    ASSERT_NE(duplex, nullptr);
    ASSERT_TRUE(cdmConstDataAlloc(DDMID_DUPLEX));
    duplex->constInfo->action = CNST_ACT_DIMOUT;
    ASSERT_TRUE(cdmSelectDataUnLock(DDMID_DUPLEX));
    ASSERT_NE(cdmGetSelectItemInfo(&handle, DDMID_ORIENTATION, nullptr), nullptr);
    ASSERT_EQ(read(&in), BMP_OK);
    // A dimmed-out list gives its default, 1 for duplex, in place of the 3 that was set.
    EXPECT_EQ(in.duplex, 1);
    EXPECT_EQ(in.orientation, 2) << "a list without constraint state counts as enabled";
    EXPECT_EQ(cdmGetSelectInfo(DDMID_DUPLEX), nullptr);
    EXPECT_NE(cdmGetSelectInfo(DDMID_ORIENTATION), nullptr) << "a locked list stays locked";

    // Any other action leaves the value.
    duplex = cdmSelectDataLock(DDMID_DUPLEX);
    ASSERT_NE(duplex, nullptr);
    // CNST_ACT_FORBIDDEN does not dim the list, so the set value 3 is read again.
    duplex->constInfo->action = CNST_ACT_FORBIDDEN;
    ASSERT_EQ(read(&in), BMP_OK);
    EXPECT_EQ(in.duplex, 3);
}

TEST_F(LayoutDevmode, TheWatermarkTextDecidesTheMark) {
    CdmValue text{};
    text.str = u"Draft";
    // The text is stored as a string through cdm_SetValue. With wmSelect 1, reading marks the text
    // as present, and the selection picks the Stamp table.
    ASSERT_TRUE(cdm_SetValue(DDMID_WM_TEXT, &dm, &pd, 0xFFFFFFFF, CDM_TYPE_STRING, &text));
    set(DDMID_WM_SELECT, 1);
    BmpLayoutInputs in{};
    ASSERT_EQ(read(&in), BMP_OK);
    EXPECT_TRUE(in.wmText);
    EXPECT_EQ(Select(in).slot[BMP_SLOT_STAMP].table, Stamp);
}

TEST_F(LayoutDevmode, MakeLayerLayoutChecksItsArgumentsAndSettings) {
    // Preset to non-null, so each refusal is seen to clear the output.
    BmpLayer* layers = reinterpret_cast<BmpLayer*>(1);
    EXPECT_EQ(bmp_MakeLayerLayout(nullptr, &handle, nullptr, &pd, &layers), BMP_ERR_ARGUMENT);
    EXPECT_EQ(layers, nullptr);
    EXPECT_EQ(bmp_MakeLayerLayout(nullptr, nullptr, &dm, &pd, &layers), BMP_ERR_ARGUMENT);
    EXPECT_EQ(bmp_MakeLayerLayout(nullptr, &handle, &dm, &pd, nullptr), BMP_ERR_ARGUMENT);
    // The lists the reading builds stay in the cache; build them first.
    BmpLayoutInputs warm{};
    // Reading once first builds the lists it caches, so the block counts below see only what
    // bmp_MakeLayerLayout itself leaves.
    ASSERT_EQ(read(&warm), BMP_OK);
    // Each pass resets the three settings to valid values and then makes one of them invalid (side
    // 3, orientation 0 or duplex 4), each outside the range the key checks allow.
    for (auto [id, value] : {std::pair<DDMID, long>{DDMID_SIDE_ORIENTATION, 3},
                             {DDMID_ORIENTATION, 0},
                             {DDMID_DUPLEX, 4}}) {
        set(DDMID_ORIENTATION, 1);
        set(DDMID_DUPLEX, 1);
        set(DDMID_SIDE_ORIENTATION, 0);
        set(id, value);
        // Reset to non-null on every pass, so each refusal must clear it again.
        layers = reinterpret_cast<BmpLayer*>(1);
        long blocks = Standin_GlobalLiveBlocks();
        EXPECT_EQ(bmp_MakeLayerLayout(nullptr, &handle, &dm, &pd, &layers), BMP_ERR_ARGUMENT) << id;
        EXPECT_EQ(layers, nullptr);
        EXPECT_EQ(Standin_GlobalLiveBlocks(), blocks) << "no layer array left";
    }
}

} // namespace
