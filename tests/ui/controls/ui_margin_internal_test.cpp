// The small functions the row handlers share, over the default model: a
// row's range by selection method, the binding of a field, the parts of an
// item's name, and the margin conversions in both units.
#include "controls/ui_controls.h"
#include "support/ui_frame_support.h"

#include "common/cdm_select.h"
#include "common/ddm_field.h"
#include "common/movemem.h"

#include <string>

namespace {

// Each test loads the resources before ui_Init, because the controls read them from the start;
// TearDown pairs the init with ui_End so the next test starts with the UI ended.
class Shared : public ::testing::Test {
  protected:
    void SetUp() override {
        ft::loadResources();
        ui_Init();
    }
    void TearDown() override { ui_End(); }

    // The lists of the ids, fetched and locked as a page does.
    void fetch(ft::Session& s, std::initializer_list<DDMID> ids) {
        // An ASSERT inside a void helper returns only from the helper, so a test that calls fetch
        // keeps running after a failed fetch unless it checks for a fatal failure itself.
        for (DDMID id : ids)
            ASSERT_NE(cdmGetSelectItemInfo(s.lp->uiData->ddd, id, ghInstance), nullptr) << id;
    }
    // The margin helpers read and write through this info, so it carries the session's own devmode
    // and printer data, and permission is on.
    UiMsgInfo infoOf(ft::Session& s) {
        UiMsgInfo info{};
        info.devmode = s.dm();
        info.printerData = s.pd();
        info.permission = TRUE;
        return info;
    }
};

// A position in this array is the binding position that uiSetNowDevSelPos selects and
// uiSerchDevSelNum reports; the later cases show 334 at position 3 and 1063 at position 6.
const DevSel kFields[] = {
    {DDMID_FRONT_BINDING_SHIFT, UI_REFRESH_ALL}, // range 0..300
    {DDMID_BRIGHTNESS_ALL, UI_REFRESH_ALL},      // brightness, -50..50
    {DDMID_BINDING_SHIFT_UNIT, UI_REFRESH_ALL},  // a list of two items
    {DDMID_PRIVATE_COLLATE, UI_REFRESH_ALL},     // on/off
    {DDMID_WM_FACE_NAME, UI_REFRESH_ALL},        // text input: length 0..63
    {DDMID_SCALE_PERCENT, UI_REFRESH_ALL},       // range 25..400
    {DDMID_TIMEOUT, UI_REFRESH_ALL},             // a list of six, of the printer data
};
// One edit row, 1204, bound to all seven fields, with its count taken from the array so the two
// cannot drift apart.
const UiIdTbl kRow = {
    1204, (int)std::size(kFields), kFields, UI_CTL_EDIT, nullptr, nullptr, -1, -1, nullptr};

TEST_F(Shared, RangeOfTheCurrentFieldByMethod) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    // Only fetched lists give a range, so every field of the row is fetched here; the numeric ids
    // are the kFields entries given by number.
    fetch(s, {DDMID_FRONT_BINDING_SHIFT, 284, DDMID_BINDING_SHIFT_UNIT, 334, 360,
              DDMID_SCALE_PERCENT, 1063});
    struct Case {
        int binding;
        BOOL ok;
        LONG min, max;
    } cases[] = {
        {0, TRUE, 0, 300}, {1, TRUE, -50, 50}, {2, TRUE, 1, 2},
        {3, FALSE, 7, 7},  {4, TRUE, 0, 63},   {5, TRUE, 25, 400},
        {6, TRUE, 1, 6},   {-1, FALSE, 7, 7}, // no binding in force
    };
    // Each case selects a binding and reads its range: a numeric range as declared, a list as 1 to
    // its item count, text as its allowed length, and on/off or no binding fails.
    for (const Case& c : cases) {
        uiSetNowDevSelPos(&kRow, c.binding);
        // The outputs start at 7 so that a failing case proves they were left untouched.
        LONG min = 7, max = 7;
        EXPECT_EQ(uiGetMinMax(&kRow, &min, &max), c.ok) << c.binding;
        EXPECT_EQ(min, c.min) << c.binding;
        EXPECT_EQ(max, c.max) << c.binding;
    }
    uiSetNowDevSelPos(&kRow, 0);
    LONG min = 0;
    // A missing max pointer or a missing row fails even though binding 0 has a range.
    EXPECT_FALSE(uiGetMinMax(&kRow, &min, nullptr));
    EXPECT_FALSE(uiGetMinMax(nullptr, &min, &min));
}

TEST_F(Shared, RangeOfAListWithoutItsLock) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    fetch(s, {DDMID_FRONT_BINDING_SHIFT});
    // Unlocking right after the fetch leaves the list fetched but unlocked, and a range read then
    // fails.
    ASSERT_TRUE(cdmSelectDataUnLock(DDMID_FRONT_BINDING_SHIFT));
    uiSetNowDevSelPos(&kRow, 0);
    LONG min = 0, max = 0;
    EXPECT_FALSE(uiGetMinMax(&kRow, &min, &max));
}

// On a miss the index is reset to 0, not left at 99, both for an id the row lacks and for a row
// with no bindings at all.
TEST(UiSerchDevSelNum, PositionOfABinding) {
    struct Case {
        DDMID id;
        BOOL found;
        int index;
    } cases[] = {
        {DDMID_FRONT_BINDING_SHIFT, TRUE, 0}, {334, TRUE, 3},          {1063, TRUE, 6},
        {DDMID_BACK_BINDING_SHIFT, FALSE, 0}, {UI_NO_DDMID, FALSE, 0},
    };
    for (const Case& c : cases) {
        int index = 99;
        EXPECT_EQ(uiSerchDevSelNum(&kRow, c.id, &index), c.found) << c.id;
        EXPECT_EQ(index, c.index) << c.id;
    }
    const UiIdTbl bare = {1, 0, nullptr, UI_CTL_EDIT, nullptr, nullptr, -1, -1, nullptr};
    int index = 99;
    EXPECT_FALSE(uiSerchDevSelNum(&bare, DDMID_FRONT_BINDING_SHIFT, &index));
    EXPECT_EQ(index, 0);
}

// The name splits at its last line feed: what comes before it is shown and what follows it is
// help, so "Two\nlines\nThe help" keeps its first line feed in the shown part. A name with no line
// feed is shown whole, and null gives two empty parts.
TEST(UiSplitItemName, ShownPartAndHelpText) {
    struct Case {
        const char16_t* name;
        const char16_t* shown;
        const char16_t* help;
    } cases[] = {
        {u"A4", u"A4", u""},
        {u"Plain\nFor everyday paper", u"Plain", u"For everyday paper"},
        {u"Two\nlines\nThe help", u"Two\nlines", u"The help"}, // the last line feed splits
        {u"Trailing\n", u"Trailing", u""},
        {u"\nOnly help", u"", u"Only help"},
        {u"", u"", u""},
    };
    for (const Case& c : cases) {
        UiItemNameParts parts = uiSplitItemName(c.name);
        EXPECT_EQ(std::u16string(parts.shown), c.shown);
        EXPECT_EQ(std::u16string(parts.help), c.help);
    }
    UiItemNameParts none = uiSplitItemName(nullptr);
    EXPECT_TRUE(none.shown.empty() && none.help.empty());
}

// A stored unit of 0 reads as millimetres and 1 as inches; 2 fails and leaves the output at 9, as
// does an info with no devmode.
TEST_F(Shared, MarginUnitAndPlaces) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    UiMsgInfo info = infoOf(s);
    struct Case {
        DWORD stored;
        BOOL ok;
        WORD unit;
    } cases[] = {{0, TRUE, UI_MARGIN_MM}, {1, TRUE, UI_MARGIN_INCH}, {2, FALSE, 9}};
    for (const Case& c : cases) {
        ASSERT_TRUE(ft::setNumber(DDMID_BINDING_SHIFT_UNIT, s.dm(), s.pd(), c.stored));
        WORD unit = 9;
        EXPECT_EQ(uiMarginGetUnit(&info, &unit), c.ok) << c.stored;
        EXPECT_EQ(unit, c.unit) << c.stored;
    }
    UiMsgInfo empty{};
    WORD unit = 9;
    EXPECT_FALSE(uiMarginGetUnit(&empty, &unit));
    // Millimetres are shown in tenths, so 1 decimal place, and inches in hundredths, so 2.
    EXPECT_EQ(uiMarginGetDotPos(UI_MARGIN_MM), 1);
    EXPECT_EQ(uiMarginGetDotPos(UI_MARGIN_INCH), 2);
}

// The binding-shift id is read from its micrometre field. Tenths of a millimetre truncate (126 µm
// gives 1), while hundredths of an inch round half up at 254 µm each: 126 gives 0.496, so 0; 127
// gives 0.5, so 1; 381 gives 1.5, so 2. At 4000000000 µm the remainder is 126, so the result is
// 15748031.
TEST_F(Shared, MarginsReadInEachUnitFromMicrometres) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    UiMsgInfo info = infoOf(s);
    struct Case {
        DWORD microns, tenths, hundredths;
    } cases[] = {
        {0, 0, 0},      {99, 0, 0},        {100, 1, 0},
        {126, 1, 0}, // 0.496 of a hundredth
        {127, 1, 1},    {381, 3, 2},       {5080, 50, 20},
        {5000, 50, 20}, {29999, 299, 118}, {4000000000u, 40000000, 15748031},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(ft::setNumber(DDMID_BACK_MARGIN, s.dm(), s.pd(), c.microns));
        DWORD v = 7;
        EXPECT_TRUE(uiMarginGetTransData(&info, DDMID_BACK_BINDING_SHIFT, UI_MARGIN_MM, &v));
        EXPECT_EQ(v, c.tenths) << c.microns;
        EXPECT_TRUE(uiMarginGetTransData(&info, DDMID_BACK_BINDING_SHIFT, UI_MARGIN_INCH, &v));
        EXPECT_EQ(v, c.hundredths) << c.microns;
    }
    DWORD v = 7;
    // An id that is not a margin, or a unit other than the two, fails without writing v.
    EXPECT_FALSE(uiMarginGetTransData(&info, DDMID_SCALE_PERCENT, UI_MARGIN_MM, &v));
    EXPECT_FALSE(uiMarginGetTransData(&info, DDMID_BACK_BINDING_SHIFT, 2, &v));
    EXPECT_EQ(v, 7u);
}

// Writing multiplies back: 50 tenths of a millimetre give 5000 µm, and 20 or 118 hundredths of an
// inch give 5080 or 29972 µm at 254 µm each. The binding shift's own number stays at 33.
TEST_F(Shared, MarginsWrittenToTheirMicrometreFieldOnly) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    UiMsgInfo info = infoOf(s);
    ASSERT_TRUE(ft::setNumber(DDMID_FRONT_BINDING_SHIFT, s.dm(), s.pd(), 33));
    struct Case {
        DDMID id, field;
        DWORD value;
        WORD unit;
        DWORD microns;
    } cases[] = {
        {DDMID_FRONT_BINDING_SHIFT, DDMID_FRONT_MARGIN, 50, UI_MARGIN_MM, 5000},
        {DDMID_FRONT_BINDING_SHIFT, DDMID_FRONT_MARGIN, 20, UI_MARGIN_INCH, 5080},
        {DDMID_BACK_BINDING_SHIFT, DDMID_BACK_MARGIN, 118, UI_MARGIN_INCH, 29972},
        {DDMID_BACK_BINDING_SHIFT, DDMID_BACK_MARGIN, 0, UI_MARGIN_MM, 0},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(uiMarginSetTransData(&info, c.id, c.value, c.unit));
        EXPECT_EQ(ddm_GetNumber(c.field, s.dm(), s.pd()), c.microns) << c.value;
    }
    EXPECT_EQ(ddm_GetNumber(DDMID_FRONT_BINDING_SHIFT, s.dm(), s.pd()), 33u);
    // Not a margin, not a unit, or more micrometres than the field holds.
    EXPECT_FALSE(uiMarginSetTransData(&info, DDMID_SCALE_PERCENT, 1, UI_MARGIN_MM));
    EXPECT_FALSE(uiMarginSetTransData(&info, DDMID_FRONT_BINDING_SHIFT, 1, 2));
    // 0x7FFFFFFF tenths would need more micrometres than the field holds, so the write fails and
    // the front margin keeps the 5080 from the second case.
    EXPECT_FALSE(uiMarginSetTransData(&info, DDMID_FRONT_BINDING_SHIFT, 0x7FFFFFFF, UI_MARGIN_MM));
    EXPECT_EQ(ddm_GetNumber(DDMID_FRONT_MARGIN, s.dm(), s.pd()), 5080u);
}

// The value is split at the given number of places, with a leading zero and trailing zeros kept (5
// at two places gives "0.05", 120 gives "1.20"); any other place count fails.
TEST(UiMarginNumToStr, OneOrTwoPlaces) {
    struct Case {
        int places;
        DWORD value;
        const char16_t* text;
    } cases[] = {
        {1, 125, u"12.5"}, {1, 0, u"0.0"},    {1, 3000, u"300.0"},
        {2, 5, u"0.05"},   {2, 120, u"1.20"}, {2, 118, u"1.18"},
    };
    long before = 0, locked = 0;
    // The counters are compared before and after: each string is freed with cMoveMemFree, so equal
    // counts show that the failing calls leave nothing allocated.
    cMoveMemGetCounters(&before, &locked);
    for (const Case& c : cases) {
        WCHAR* text = nullptr;
        ASSERT_TRUE(uiMarginNumToStr(&text, c.places, c.value));
        EXPECT_EQ(std::u16string(text), c.text);
        cMoveMemFree(text);
    }
    WCHAR* text = nullptr;
    EXPECT_FALSE(uiMarginNumToStr(&text, 0, 5));
    EXPECT_FALSE(uiMarginNumToStr(&text, 3, 5));
    long after = 0;
    cMoveMemGetCounters(&after, &locked);
    EXPECT_EQ(after, before);
}

// Tenths of a millimetre become hundredths of an inch by dividing by 2.54 and rounding half up:
// 127 gives exactly 50, 2 gives 0.79 and so 1, 300 gives 118.1 and so 118.
TEST(UiMarginTenthsToHundredths, RoundedHalfUp) {
    struct Case {
        DWORD tenths, hundredths;
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {127, 50}, {254, 100}, {300, 118}, {3000, 1181}};
    for (const Case& c : cases)
        EXPECT_EQ(uiMarginTenthsToHundredths(c.tenths), c.hundredths) << c.tenths;
}

} // namespace
