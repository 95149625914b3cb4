// The user paper dialog's rules apart from its windows: units, the parser
// of typed sizes, the snapping window, the size checks and the texts.
#include "support/ui_frame_support.h"
#include "dialogs/ui_dlg_userpaper.h"

#include "standin/kernel32.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Micrometres become tenths of a millimetre or hundredths of an inch, rounded half up: 210050 /
// 100 = 2100.5 gives 2101; 127 / 254 = 0.5 gives 1; the largest DWORD gives 42949673.
TEST(UserPaperUnits, ConversionsRoundHalfUp) {
    struct Case {
        DWORD microns;
        WORD unit;
        LONG shown;
    } cases[] = {
        {215900, UI_UNIT_INCH, 850},
        {215900, UI_UNIT_MM, 2159},
        {210000, UI_UNIT_MM, 2100},
        {210049, UI_UNIT_MM, 2100},
        {210050, UI_UNIT_MM, 2101},
        {126, UI_UNIT_INCH, 0},
        {127, UI_UNIT_INCH, 1},
        {0, UI_UNIT_INCH, 0},
        {4294967295u, UI_UNIT_MM, 42949673},
    };
    for (const Case& c : cases)
        EXPECT_EQ(uiMicronsToUnit(c.microns, c.unit), c.shown) << c.microns << " " << c.unit;
    // Limits in tenths of a millimetre: unchanged, or x 100 / 254 half up.
    EXPECT_EQ(uiLimitToUnit(900, UI_UNIT_MM), 900);
    EXPECT_EQ(uiLimitToUnit(900, UI_UNIT_INCH), 354);   // 354.33
    EXPECT_EQ(uiLimitToUnit(4318, UI_UNIT_INCH), 1700); // 17 in exactly
    EXPECT_EQ(uiLimitToUnit(127, UI_UNIT_INCH), 50);    // 50.0
    EXPECT_EQ(uiLimitToUnit(1, UI_UNIT_INCH), 0);       // 0.39
    EXPECT_EQ(uiLimitToUnit(2, UI_UNIT_INCH), 1);       // 0.79
    // Each step is worth 100 micrometres in millimetres and 254 micrometres in inches.
    EXPECT_EQ(uiUnitFactor(UI_UNIT_MM) * 10, 1000);
    EXPECT_EQ(uiUnitFactor(UI_UNIT_INCH), 254);
}

// Millimetres take one fraction digit and inches two, and a single inch digit counts as tenths. An
// empty text gives 0. Signs, spaces, commas, letters and a second point are refused, as is any
// result past INT_MAX.
TEST(UserPaperUnits, TypedSizesInBothUnits) {
    struct Case {
        const char16_t* text;
        WORD unit;
        bool ok;
        LONG value;
    } cases[] = {
        {u"210", UI_UNIT_MM, true, 2100},
        {u"210.5", UI_UNIT_MM, true, 2105},
        {u"210.", UI_UNIT_MM, true, 2100},
        {u".5", UI_UNIT_MM, true, 5},
        {u"", UI_UNIT_MM, true, 0},
        {u"0", UI_UNIT_MM, true, 0},
        {u"210.55", UI_UNIT_MM, false, 0}, // too many places
        {u"8.5", UI_UNIT_INCH, true, 850}, // one fraction digit counts as tenths
        {u"8.50", UI_UNIT_INCH, true, 850},
        {u"8.05", UI_UNIT_INCH, true, 805},
        {u"11", UI_UNIT_INCH, true, 1100},
        {u"8.505", UI_UNIT_INCH, false, 0},
        {u"-5", UI_UNIT_MM, false, 0},
        {u"+5", UI_UNIT_MM, false, 0},
        {u"1.2.3", UI_UNIT_MM, false, 0},
        {u"12a", UI_UNIT_MM, false, 0},
        {u" 12", UI_UNIT_MM, false, 0},
        {u"1,5", UI_UNIT_MM, false, 0},
        {u"214748364.7", UI_UNIT_MM, true, INT_MAX},
        {u"214748364.8", UI_UNIT_MM, false, 0}, // one step past the 32-bit range
        {u"21474836.47", UI_UNIT_INCH, true, INT_MAX},
        {u"21474836.48", UI_UNIT_INCH, false, 0},
        {u"99999999999999999999", UI_UNIT_MM, false, 0},
    };
    for (const Case& c : cases) {
        // The -7 proves that a refused text leaves the output unwritten.
        LONG v = -7;
        EXPECT_EQ(uiParseDefineSize(c.text, c.unit, &v) != FALSE, c.ok) << qt::U8(c.text);
        EXPECT_EQ(v, c.ok ? c.value : -7) << qt::U8(c.text);
    }
    LONG v = 0;
    // A null text is refused.
    EXPECT_FALSE(uiParseDefineSize(nullptr, UI_UNIT_MM, &v));
}

// A value one below the minimum or one or two above the maximum moves to that limit; anything
// else, including 0, is left alone and the output is not written.
TEST(UserPaperUnits, TheSnappingWindowIsOneBelowAndTwoAbove) {
    struct Case {
        LONG value;
        bool snaps;
        LONG to;
    } cases[] = {
        {899, true, 900},   {898, false, 0},    {900, false, 0},  {3000, false, 0},
        {3001, true, 3000}, {3002, true, 3000}, {3003, false, 0}, {0, false, 0},
    };
    for (const Case& c : cases) {
        LONG out = -1;
        EXPECT_EQ(uiSnapToLimits(c.value, 900, 3000, &out) != FALSE, c.snaps) << c.value;
        EXPECT_EQ(out, c.snaps ? c.to : -1) << c.value;
    }
}

// Values show one place in millimetres and two in inches. Sizes show whole millimetres or
// truncated tenths of an inch, with the width padded: 210 mm is 8.267 in and shows as 8.2.
TEST(UserPaperUnits, TextsOfValuesAndSizes) {
    EXPECT_EQ(uiFormatUnitValue(2100, UI_UNIT_MM), u"210.0");
    EXPECT_EQ(uiFormatUnitValue(5, UI_UNIT_MM), u"0.5");
    EXPECT_EQ(uiFormatUnitValue(850, UI_UNIT_INCH), u"8.50");
    EXPECT_EQ(uiFormatUnitValue(805, UI_UNIT_INCH), u"8.05");
    EXPECT_EQ(uiDefineSizeText(210000, 297000, UI_UNIT_MM, u"mm"), u"210x297 mm");
    EXPECT_EQ(uiDefineSizeText(90000, 1480000, UI_UNIT_MM, u"mm"), u" 90x1480 mm");
    EXPECT_EQ(uiDefineSizeText(215900, 279400, UI_UNIT_INCH, u"in"), u" 8.5x11.0 in");
    EXPECT_EQ(uiDefineSizeText(210000, 297000, UI_UNIT_INCH, u"in"), u" 8.2x11.6 in");
}

TEST(UserPaperUnits, TheRangeTextIsBuiltFromItsPieces) {
    ft::loadResources();
    auto text = [](UINT id) {
        WCHAR b[256] = {};
        LoadStringW(ghInstance, id, b, 256);
        return std::u16string(b);
    };
    // The width flag picks piece 372, the length flag 373, and each limit is split at its point.
    EXPECT_EQ(uiDefineRangeText(ghInstance, true, 900, 2970, UI_UNIT_MM),
              text(281) + text(372) + text(261) + u" 90" + text(374) + u"0 " + text(262) + u" 297" +
                  text(374) + u"0 " + text(263));
    EXPECT_EQ(uiDefineRangeText(ghInstance, false, 354, 1169, UI_UNIT_INCH),
              text(281) + text(373) + text(261) + u" 3" + text(374) + u"54 " + text(262) + u" 11" +
                  text(374) + u"69 " + text(263));
}

// Width 100-300 mm, length 100-400 mm, size 200 x 300 mm, in `unit`.
DefineInfo sizeIn(WORD unit) {
    // Width 100 to 300 mm and length 100 to 400 mm in tenths, with matching exact and coarse
    // sizes.
    DefineInfo d{};
    d.minWidth = d.minLength = 1000;
    d.maxWidth = 3000;
    d.maxLength = 4000;
    d.widthExact = 200000;
    d.lengthExact = 300000;
    d.width = 2000;
    d.length = 3000;
    d.unit = unit;
    return d;
}

TEST(UserPaperUnits, SizeChecks) {
    struct Case {
        WORD unit;
        bool width;
        const char16_t* text;
        int result;
        DWORD exact; // of the checked side afterwards
    } cases[] = {
        {UI_UNIT_MM, true, u"250", UI_DEFINE_OK, 250000},
        {UI_UNIT_MM, true, u"300", UI_DEFINE_OK, 300000}, // equal to the length
        {UI_UNIT_MM, true, u"300.1", UI_DEFINE_RANGE, 200000},
        {UI_UNIT_MM, true, u"99.9", UI_DEFINE_RANGE, 200000},
        {UI_UNIT_MM, true, u"abc", UI_DEFINE_RANGE, 200000},
        {UI_UNIT_MM, false, u"199.9", UI_DEFINE_SHORTER, 300000},
        {UI_UNIT_MM, false, u"400", UI_DEFINE_OK, 400000},
        {UI_UNIT_MM, false, u"", UI_DEFINE_RANGE, 300000}, // 0 is below the limit
        {UI_UNIT_INCH, true, u"8.5", UI_DEFINE_OK, 215900},
        {UI_UNIT_INCH, true, u"11.82", UI_DEFINE_RANGE, 200000}, // 300 mm shows as 11.81
        {UI_UNIT_INCH, true, u"11.81", UI_DEFINE_OK, 299974},
    };
    for (const Case& c : cases) {
        DefineInfo d = sizeIn(c.unit);
        LONG v = -1;
        // A refusal leaves both the exact and the coarse side unchanged, and bad text counts as
        // out of range; 300 mm shows as 1181 hundredths of an inch, so 11.81 is taken as 1181 x
        // 254 = 299974.
        EXPECT_EQ(uiCheckDefineSize(&d, c.width, c.text, &v), c.result) << qt::U8(c.text);
        EXPECT_EQ(c.width ? d.widthExact : d.lengthExact, c.exact) << qt::U8(c.text);
        EXPECT_EQ(c.width ? d.width : d.length, c.exact / 100) << qt::U8(c.text);
        if (c.result == UI_DEFINE_OK) {
            EXPECT_EQ(v, uiMicronsToUnit(c.exact, c.unit));
        }
    }
    // A width of 297.0 against a length of 210.0 is refused; after the length
    // is raised the same width is taken.
    DefineInfo d = sizeIn(UI_UNIT_MM);
    // The output pointer may be null.
    ASSERT_EQ(uiCheckDefineSize(&d, false, u"210", nullptr), UI_DEFINE_OK);
    EXPECT_EQ(uiCheckDefineSize(&d, true, u"297", nullptr), UI_DEFINE_WIDER);
    ASSERT_EQ(uiCheckDefineSize(&d, false, u"297", nullptr), UI_DEFINE_OK);
    EXPECT_EQ(uiCheckDefineSize(&d, true, u"297", nullptr), UI_DEFINE_OK);
    EXPECT_EQ(d.widthExact, 297000u);
}

TEST(UserPaperUnits, StepsAreClampedAndKeepWidthWithinLength) {
    struct Case {
        bool width;
        const char16_t* typed;
        LONG delta;
        int result;
        LONG value;
    } cases[] = {
        {true, u"200", 1, UI_DEFINE_OK, 2001},        {true, u"200", -1, UI_DEFINE_OK, 1999},
        {true, u"100", -5, UI_DEFINE_OK, 1000},       // clamped to the minimum
        {true, u"299.9", 5, UI_DEFINE_OK, 3000},      // up to the length, which is the maximum
        {false, u"399.9", 5, UI_DEFINE_OK, 4000},     // clamped to the maximum
        {false, u"200", -1, UI_DEFINE_SHORTER, 2000}, // below the width: the width
        {true, u"x", 1, UI_DEFINE_RANGE, -1},
    };
    // Each step moves one unit of the dialog from the typed value and is clamped: 100 mm down 5
    // stays at 1000, and 299.9 up 5 stops at 3000. A length stepped below the width reports
    // SHORTER and takes the width.
    for (const Case& c : cases) {
        DefineInfo d = sizeIn(UI_UNIT_MM);
        if (!c.width) d.maxWidth = 3000;
        LONG v = -1;
        EXPECT_EQ(uiStepDefineSize(&d, c.width, c.typed, c.delta, &v), c.result) << qt::U8(c.typed);
        EXPECT_EQ(v, c.value) << qt::U8(c.typed);
        if (c.value >= 0) {
            EXPECT_EQ(c.width ? d.widthExact : d.lengthExact, DWORD(c.value) * 100);
        }
    }
    // A width stepped above the length becomes the length.
    DefineInfo d = sizeIn(UI_UNIT_MM);
    // With a 250 mm length, 249.9 up 2 would be 2501, so the width takes the length and WIDER is
    // reported.
    d.lengthExact = 250000;
    LONG v = 0;
    EXPECT_EQ(uiStepDefineSize(&d, true, u"249.9", 2, &v), UI_DEFINE_WIDER);
    EXPECT_EQ(d.widthExact, 250000u);
    EXPECT_EQ(v, 2500);
}

TEST(UserPaperUnits, RoundingToTheLimitsInAUnit) {
    // In inches a minimum of 90.0 mm is 3.54 in; a width of 89.7 mm (3.53 in)
    // lies one step below it and snaps to it.
    DefineInfo d = sizeIn(UI_UNIT_INCH);
    d.minWidth = 900;
    d.widthExact = 89700;
    // 89700 / 254 = 353 hundredths of an inch, one below 354, so the width becomes 354 x 254 =
    // 89916.
    EXPECT_TRUE(uiDefineWidthRoundUpDown(nullptr, &d, UI_UNIT_INCH));
    EXPECT_EQ(d.widthExact, 354u * 254);
    // In millimetres 89.9 is one step below 90.0.
    d.widthExact = 89900;
    EXPECT_TRUE(uiDefineWidthRoundUpDown(nullptr, &d, UI_UNIT_MM));
    EXPECT_EQ(d.widthExact, 90000u);
    EXPECT_EQ(d.width, 900);
    d.widthExact = 89800;
    // 898 is two below 900 and stays unchanged.
    EXPECT_FALSE(uiDefineWidthRoundUpDown(nullptr, &d, UI_UNIT_MM));
    EXPECT_EQ(d.widthExact, 89800u);
    // Lengths two steps above the maximum come down to it.
    d.lengthExact = 400200;
    // 4002 is two above 4000 and comes down to it.
    EXPECT_TRUE(uiDefineLengthRoundUpDown(nullptr, &d, UI_UNIT_MM));
    EXPECT_EQ(d.lengthExact, 400000u);
}

TEST(UserPaperUnits, DisplayNamesFitFourteenAnsiBytes) {
    // Names are measured in bytes of the ANSI code page against a limit of 14; null is refused.
    EXPECT_TRUE(uiDefineNameFits(u""));
    EXPECT_TRUE(uiDefineNameFits(u"Fourteen bytes"));
    EXPECT_FALSE(uiDefineNameFits(u"Fifteen bytes!!"));
    EXPECT_FALSE(uiDefineNameFits(nullptr));
    // Double-byte characters count two in a double-byte code page.
    Standin_SetAnsiCodePage(932);
    EXPECT_TRUE(uiDefineNameFits(u"\u7528\u7d19\u7528\u7d19\u7528\u7d19\u7528")); // 7: 14 bytes
    EXPECT_FALSE(uiDefineNameFits(u"\u7528\u7d19\u7528\u7d19\u7528\u7d19\u7528a"));
    // Later tests then count one byte per character.
    Standin_SetAnsiCodePage(1252);
}

} // namespace
