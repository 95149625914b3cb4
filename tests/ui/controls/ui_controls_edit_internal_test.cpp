// The plain pieces of the edit, scroll and scale rows and of the
// colour-balance selector: byte lengths and cuts in single- and double-byte
// code pages, decimal numbers, the scroll requests, the scale tables.
#include "controls/ui_controls.h"
#include "tables/ui_lcc_tables.h"

#include "standin/kernel32.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The system code page for one test.
struct CodePage {
    explicit CodePage(UINT cp) { Standin_SetAnsiCodePage(cp); }
    ~CodePage() { Standin_SetAnsiCodePage(1252); }
};

TEST(EditText, ByteLengthsAndCutsNeverSplitADoubleByteCharacter) {
    struct Case {
        UINT codePage;
        const char16_t* text;
        size_t bytes;
        size_t limit;
        size_t kept; // characters within the limit
    } cases[] = {
        {1252, u"", 0, 4, 0},
        {1252, u"abcd", 4, 4, 4},
        {1252, u"abcde", 5, 4, 4},
        {1252, u"\u00e9t\u00e9", 3, 2, 2}, // accented letters are one byte
        // Shift-JIS: kana of the half-width block one byte, kanji two.
        {932, u"ab\u65e5", 4, 4, 3},
        {932, u"abc\u65e5", 5, 4, 3}, // the kanji would straddle the limit
        {932, u"\u65e5\u672c", 4, 3, 1},
        {932, u"\uff71\uff72", 2, 1, 1},
        {932, u"\u65e5", 2, 1, 0},
    };
    for (const Case& c : cases) {
        CodePage cp(c.codePage);
        SCOPED_TRACE(std::to_string(c.codePage) + " limit " + std::to_string(c.limit));
        EXPECT_EQ(uiEditAnsiLength(c.text), c.bytes);
        EXPECT_EQ(uiEditCutToBytes(c.text, c.limit), c.kept);
    }
}

TEST(EditText, DecimalTextIsTheNumberTimesTenToThePlaces) {
    struct Case {
        const char* text;
        int places;
        BOOL signedRow;
        BOOL ok;
        LONG value;
    } cases[] = {
        {"12.3", 1, FALSE, TRUE, 123},
        {"12", 1, FALSE, TRUE, 120},
        {".5", 1, FALSE, TRUE, 5},
        {"12.", 1, FALSE, TRUE, 120},
        {"0.25", 2, FALSE, TRUE, 25},
        {"0.05", 2, FALSE, TRUE, 5},
        {"12.34", 1, FALSE, FALSE, 0}, // one digit too many
        {"1.2.3", 2, FALSE, FALSE, 0},
        {"1a", 1, FALSE, FALSE, 0},
        {"", 1, FALSE, FALSE, 0},
        {".", 1, FALSE, FALSE, 0},
        {"-1.5", 1, FALSE, FALSE, 0}, // a sign only on signed rows
        {"-1.5", 1, TRUE, TRUE, -15},
        {"+1.5", 1, TRUE, TRUE, 15},
        {"-", 1, TRUE, FALSE, 0},
        {"429496729.5", 1, FALSE, TRUE, -1}, // 4294967295, as cAtoDW reads it
        {"429496729.6", 1, FALSE, FALSE, 0},
        {"-214748364.8", 1, TRUE, TRUE, (LONG)0x80000000},
        {"-214748364.9", 1, TRUE, FALSE, 0},
        {"99999999999", 0, FALSE, FALSE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LONG v = 0;
        EXPECT_EQ(uiEditGetFloatData(c.text, c.places, c.signedRow, &v), c.ok);
        if (c.ok) {
            EXPECT_EQ(v, c.value);
        }
    }
}

TEST(Scroll, RequestsOnHorizontalAndVerticalBars) {
    struct Case {
        BOOL horizontal;
        int request;
        LONG value;
        int thumb;
        BOOL changes;
        LONG result;
    } cases[] = {
        // A bar over -50..50 with a page of 10.
        {TRUE, SB_LINELEFT, 0, 0, TRUE, -1},
        {TRUE, SB_LINELEFT, -50, 0, TRUE, -50}, // at the minimum
        {TRUE, SB_LINERIGHT, 50, 0, TRUE, 50},
        {TRUE, SB_LINERIGHT, 3, 0, TRUE, 4},
        {TRUE, SB_PAGELEFT, -45, 0, TRUE, -50},
        {TRUE, SB_PAGERIGHT, 5, 0, TRUE, 15},
        {TRUE, SB_LEFT, 7, 0, TRUE, -50},
        {TRUE, SB_RIGHT, 7, 0, TRUE, 50},
        {TRUE, SB_THUMBPOSITION, 7, 0, TRUE, -50}, // the bar runs 0..100
        {TRUE, SB_THUMBTRACK, 7, 75, TRUE, 25},
        {TRUE, SB_ENDSCROLL, 7, 0, FALSE, 0},
        {FALSE, SB_LINEUP, 0, 0, TRUE, 1},
        {FALSE, SB_LINEDOWN, 0, 0, TRUE, -1},
        {FALSE, SB_PAGEUP, 45, 0, TRUE, 50},
        {FALSE, SB_PAGEDOWN, 0, 0, TRUE, -10},
        {FALSE, SB_TOP, 0, 0, TRUE, 50},
        {FALSE, SB_BOTTOM, 0, 0, TRUE, -50},
        {FALSE, SB_THUMBPOSITION, 0, 100, TRUE, 50},
        {FALSE, SB_ENDSCROLL, 0, 0, FALSE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.horizontal) + " request " + std::to_string(c.request));
        LONG out = 12345;
        EXPECT_EQ(uiScrollRequest(c.horizontal, c.request, c.value, -50, 50, 10, c.thumb, &out),
                  c.changes);
        if (c.changes) {
            EXPECT_EQ(out, c.result);
        }
    }
    // With a minimum of 0 the thumb is the value itself.
    LONG out = 0;
    EXPECT_TRUE(uiScrollRequest(TRUE, SB_THUMBPOSITION, 0, 0, 100, 10, 42, &out));
    EXPECT_EQ(out, 42);
}

TEST(Zoom, ScaleTablesForEveryPairOfSeries) {
    // Paper values: A3 8, A4 9, A5 11, B4 12, B5 13.
    struct Case {
        WORD from, to, scale;
    } cases[] = {
        {9, 8, 141},
        {8, 9, 70},
        {8, 8, 100},
        {8, 11, 50},
        {11, 8, 200},
        {9, 11, 70},
        {11, 9, 141},
        {12, 13, 70},
        {13, 12, 141},
        {12, 12, 100},
        // A to B
        {8, 13, 61},
        {8, 12, 86},
        {9, 12, 122},
        {9, 13, 86},
        {11, 12, 173},
        {11, 13, 122},
        // B to A
        {12, 9, 81},
        {12, 8, 115},
        {12, 11, 58},
        {13, 8, 163},
        {13, 9, 115},
        {13, 11, 81},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        WORD scale = 0;
        ASSERT_TRUE(uiZoomSeriesScale(c.from, c.to, &scale));
        EXPECT_EQ(scale, c.scale);
    }
    // The tables stand as they are, end to end.
    EXPECT_EQ(uioScaleTable_AA[0], 35);
    EXPECT_EQ(uioScaleTable_AA[6], 282);
    EXPECT_EQ(uioScaleTable_AB[0], 43);
    EXPECT_EQ(uioScaleTable_AB[5], 243);
    EXPECT_EQ(uioScaleTable_BA[0], 29);
    EXPECT_EQ(uioScaleTable_BA[6], 230);
    WORD scale = 0;
    for (auto [from, to] : {std::pair<WORD, WORD>{1, 9}, {9, 1}, {9, 267}, {262, 9}})
        EXPECT_FALSE(uiZoomSeriesScale(from, to, &scale)) << from << " to " << to;
}

TEST(Zoom, ImageableAreasGiveTheSmallerRatio) {
    struct Case {
        LONG fw, fl, tw, tl;
        BOOL ok;
        WORD scale;
    } cases[] = {
        {2000, 2800, 1000, 1400, TRUE, 50},
        {2000, 2800, 3000, 2800, TRUE, 100}, // the length bounds it
        {1000, 1000, 1999, 3000, TRUE, 199}, // integer division
        {2000, 2800, 0, 1400, FALSE, 0},     // no output width
        {2000, 2800, 1000, 0, FALSE, 0},
        {0, 2800, 1000, 1400, FALSE, 0},  // no source width
        {2000, -5, 1000, 1400, FALSE, 0}, // margins wider than the paper
    };
    for (const Case& c : cases) {
        WORD scale = 0;
        EXPECT_EQ(uiZoomAreaScale(c.fw, c.fl, c.tw, c.tl, &scale), c.ok);
        if (c.ok) {
            EXPECT_EQ(scale, c.scale);
        }
    }
}

TEST(HVC, EveryObjectTypeAndGroupAgreesWithTheColourTables) {
    // The base field plus the group's offset, as the colour page's rows are
    // laid out, must be the entry of the object kind's field table.
    struct Group {
        int offset;
        int column;
        std::vector<int> controls;
    } groups[] = {
        {0, 0, {1094, 1097, 1146, 1147, 1173}},   {4, 1, {1099, 1101, 1106, 1148, 1149}},
        {8, 2, {1103, 1104, 1107, 1150, 1151}},   {103, 3, {1095, 1117, 1152, 1153, 1174}},
        {107, 4, {1110, 1111, 1112, 1154, 1155}}, {111, 5, {1114, 1115, 1116, 1156, 1157}},
    };
    struct Kind {
        DWORD each, type;
        DDMID base;
        const WORD* table;
    } kinds[] = {
        {0, 0, 284, wDDMIDALL},  {0, 2, 284, wDDMIDALL},   {0, 7, 284, wDDMIDALL},
        {1, 0, 281, wDDMIDTEXT}, {1, 1, 282, wDDMIDGRAPH}, {1, 2, 283, wDDMIDIMAGE},
    };
    for (const Kind& k : kinds)
        for (const Group& g : groups)
            for (int id : g.controls) {
                SCOPED_TRACE(std::to_string(k.each) + "/" + std::to_string(k.type) + " control " +
                             std::to_string(id));
                EXPECT_EQ(uiHVCFieldOf(k.each, k.type, id), k.base + g.offset);
                EXPECT_EQ(uiHVCFieldOf(k.each, k.type, id), k.table[g.column]);
            }
    // Another object type with per-object adjustment, another control.
    EXPECT_EQ(uiHVCFieldOf(1, 3, 1094), 0);
    EXPECT_EQ(uiHVCFieldOf(0, 0, 1098), 0);
    EXPECT_EQ(uiHVCFieldOf(1, 0, 1113), 0);
}

} // namespace
