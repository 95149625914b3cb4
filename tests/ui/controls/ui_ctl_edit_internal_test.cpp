// Edit rows through the dialog model: a user types into a page's edit and
// leaves it, and the working DEVMODE and printer data are read back. Numbers
// with places, sign, tenfold scaling and live commits; names with their
// byte limits in single- and double-byte code pages; the margin edits in
// both units; the scale edit of the paper page.
#include "controls/ui_controls.h"
#include "support/ui_frame_support.h"
#include "support/ui_rows_support.h"
#include "tables/ui_tables.h"

#include "common/ddm_field.h"

#include "standin/kernel32.h"
#include "standin/user32.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// ---- Rows as the pages have them ----

const DevSel kSheets[] = {{DDMID_SHEETS_PER_BOOKLET, UI_REFRESH_ALL}};
const DevSel kZoom[] = {{DDMID_SCALE_PERCENT, UI_REFRESH_ALL}};
const DevSel kColumns[] = {{DDMID_LAYOUT_COLUMNS, UI_REFRESH_ALL}};
const DevSel kRows[] = {{DDMID_LAYOUT_ROWS, UI_REFRESH_ALL}};
const DevSel kCreep[] = {{DDMID_CREEP_WIDTH, UI_REFRESH_ALL}};
const DevSel kLightness[] = {{DDMID{281}, UI_REFRESH_ALL},
                             {DDMID{282}, UI_REFRESH_ALL},
                             {DDMID{283}, UI_REFRESH_ALL},
                             {DDMID{284}, UI_REFRESH_ALL}};
const DevSel kUserName[] = {{DDMID_JOB_USER_NAME, UI_REFRESH_ALL}};
const DevSel kHostName[] = {{DDMID_JOB_HOST_NAME, UI_REFRESH_ALL}};
const DevSel kBanner[] = {{DDMID_BANNER_TITLE, UI_REFRESH_ALL}};
const DevSel kFront[] = {{DDMID_FRONT_BINDING_SHIFT, UI_REFRESH_ALL}};
const DevSel kBack[] = {{DDMID_BACK_BINDING_SHIFT, UI_REFRESH_ALL}};
const DevSel kWmSize[] = {{DDMID_WM_SIZE, UI_REFRESH_ALL}};
const DevSel kWmAngle[] = {{DDMID_WM_ANGLE, UI_REFRESH_ALL}};
const DevSel kWmText[] = {{DDMID_WM_TEXT, UI_REFRESH_ALL}};

// Descriptions beside the pages' own: room for numbers beyond a 16-bit
// field, a name committed only when left, and a name that takes lower-case
// letters only (the text check's character range, which no built-in
// description sets).
constexpr EditTbl kUnsigned6 = {0x0201, 0, 6, 0, 0, 0, nullptr, 0};
constexpr EditTbl kUserNotLive = {0x1002, 0, 32, 0, 0, 0, &StrCheckUserName, 0};
constexpr EditStrInt kLettersCheck = {'a', 'z', {}, "-", 423, 0};
constexpr EditTbl kLetters = {0x3002, 0, 32, 0, 0, 0, &kLettersCheck, 0};

const UiIdTbl kPaperRows[] = {
    {1010, 1, kZoom, UI_CTL_EDIT, uiEditZoom, &EditTbl_Num_Zoom, -1, -1, nullptr},
};
const UiIdTbl kInitRows[] = {
    {1343, 1, kUserName, UI_CTL_EDIT, nullptr, &EditIntUserName, -1, -1, nullptr},
    {1498, 1, kHostName, UI_CTL_EDIT, nullptr, &EditIntHostName, -1, -1, nullptr},
    {1347, 1, kBanner, UI_CTL_EDIT, nullptr, &kLetters, -1, -1, nullptr},
};
const UiIdTbl kInitNotLiveRows[] = {
    {1343, 1, kUserName, UI_CTL_EDIT, nullptr, &kUserNotLive, -1, -1, nullptr},
};
const UiIdTbl kLayoutRows[] = {
    {1359, 1, kColumns, UI_CTL_EDIT, nullptr, &EditTbl_Num_MNup, -1, -1, nullptr},
    {5021, 1, kCreep, UI_CTL_EDIT, nullptr, &EditTbl_Num_Float, -1, -1, nullptr},
    {5016, 1, kSheets, UI_CTL_EDIT, nullptr, &EditTbl_Num_Unsigned, -1, -1, nullptr},
    {1360, 1, kRows, UI_CTL_EDIT, nullptr, &kUnsigned6, -1, -1, nullptr},
};
const UiIdTbl kColorRows[] = {
    {1094, 4, kLightness, UI_CTL_EDIT, nullptr, &EditTbl_Num_Signed, -1, -1, &SubIdTblClrtHVC},
};
const UiIdTbl kMarginRows[] = {
    {1204, 1, kFront, UI_CTL_EDIT, nullptr, &EditTbl_Num_Float, -1, -1, nullptr},
    {1010, 1, kBack, UI_CTL_EDIT, nullptr, &EditTbl_Num_Float, -1, -1, nullptr},
};
const UiIdTbl kWmRows[] = {
    {16130, 1, kWmSize, UI_CTL_EDIT, nullptr, &EditTbl_Num_FontSize, -1, -1, nullptr},
    {16112, 1, kWmAngle, UI_CTL_EDIT, nullptr, &EditTbl_Num_Angle, -1, -1, nullptr},
    {16106, 1, kWmText, UI_CTL_EDIT, nullptr, &EditStrWMStrings, -1, -1, nullptr},
};

UiControlInfo kDirectory[UI_DIALOG_COUNT] = {};

using ft::number;
using ft::Page;
using ft::PageKind;

const PageKind kPaper = {101, uiDlgPaperOutput, UI_DLG_PAPER, kPaperRows, 1, false};
const PageKind kInit = {501, uiDlgInit, UI_DLG_INIT, kInitRows, 3, false};
const PageKind kInitNotLive = {501, uiDlgInit, UI_DLG_INIT, kInitNotLiveRows, 1, false};
const PageKind kLayout = {408, uiDlgExtraLayout, UI_DLG_EXTRA_LAYOUT, kLayoutRows, 4, true};
const PageKind kColor = {506, uiDlgColor, UI_DLG_COLOR, kColorRows, 1, false};
const PageKind kMargin = {508, uiDlgMargin, UI_DLG_MARGIN, kMarginRows, 2, true};
const PageKind kWm = {33, uiDlgWaterMark, UI_DLG_WATERMARK, kWmRows, 3, false};

class Edit : public ::testing::Test {
  protected:
    void SetUp() override {
        ft::startPages(kDirectory, {&kPaper, &kInit, &kLayout, &kColor, &kMargin, &kWm});
    }
    void TearDown() override {
        Standin_SetAnsiCodePage(1252);
        ft::endFrame();
    }
};

std::u16string textOf(ft::Session& s, DDMID id) {
    DWORD size = 0;
    const auto* t = (const WCHAR*)ddm_GetText(id, s.dm(), s.pd(), &size);
    return t ? std::u16string(t) : std::u16string(u"<none>");
}

// ---- Numbers ----

TEST_F(Edit, TypedNumbersAreStoredOrRejectedAndTheStoredValueShown) {
    qt::PrinterFixture fx;
    // clang-format off
    struct Case {
        const PageKind* page;
        int control, next;
        DDMID field;
        LONG before;
        const char16_t* typed;
        LONG stored;          // what the field holds afterwards
        const char16_t* shown; // what the edit shows afterwards
        bool focusKept;       // a rejection puts the focus back
    } cases[] = {
        // Sheets of a sub-booklet (1 to 50, 3 characters).
        {&kLayout, 5016, 1359, DDMID_SHEETS_PER_BOOKLET, 1, u"5", 5, u"5", false},
        {&kLayout, 5016, 1359, DDMID_SHEETS_PER_BOOKLET, 1, u"042", 42, u"42", false},
        {&kLayout, 5016, 1359, DDMID_SHEETS_PER_BOOKLET, 3, u"0", 3, u"3", true},
        {&kLayout, 5016, 1359, DDMID_SHEETS_PER_BOOKLET, 3, u"-1", 3, u"3", true},
        {&kLayout, 5016, 1359, DDMID_SHEETS_PER_BOOKLET, 3, u"1x", 3, u"3", true},
        {&kLayout, 5016, 1359, DDMID_SHEETS_PER_BOOKLET, 3, u"", 3, u"3", true},
        {&kLayout, 5016, 1359, DDMID_SHEETS_PER_BOOKLET, 3, u"9999", 3, u"3", true}, // 999
        // Columns (1 to 8, 2 characters, unsigned 16-bit).
        {&kLayout, 1359, 5021, DDMID_LAYOUT_COLUMNS, 2, u"8", 8, u"8", false},
        {&kLayout, 1359, 5021, DDMID_LAYOUT_COLUMNS, 2, u"9", 2, u"2", true},
        {&kLayout, 1359, 5021, DDMID_LAYOUT_COLUMNS, 2, u"-1", 2, u"2", true},
        // Rows (1 to 8, unsigned 16-bit): a number beyond the field's type
        // never wraps into the range.
        {&kLayout, 1360, 1359, DDMID_LAYOUT_ROWS, 2, u"65537", 2, u"2", true},
        {&kLayout, 1360, 1359, DDMID_LAYOUT_ROWS, 2, u"-65535", 2, u"2", true},
        {&kLayout, 1360, 1359, DDMID_LAYOUT_ROWS, 2, u"000007", 7, u"7", false},
        // Creep width: one decimal place, 0 to 5.0 mm in tenths.
        {&kLayout, 5021, 1359, DDMID_CREEP_WIDTH, 0, u"1.5", 15, u"1.5", false},
        {&kLayout, 5021, 1359, DDMID_CREEP_WIDTH, 0, u"5", 50, u"5.0", false},
        {&kLayout, 5021, 1359, DDMID_CREEP_WIDTH, 0, u".5", 5, u"0.5", false},
        {&kLayout, 5021, 1359, DDMID_CREEP_WIDTH, 7, u"1.25", 7, u"0.7", true},
        {&kLayout, 5021, 1359, DDMID_CREEP_WIDTH, 7, u"5.1", 7, u"0.7", true},
        {&kLayout, 5021, 1359, DDMID_CREEP_WIDTH, 7, u"1.2.", 7, u"0.7", true},
        // Lightness of all objects: signed, -50 to 50.
        {&kColor, 1094, 1094, 284, 0, u"-20", -20, u"-20", false},
        {&kColor, 1094, 1094, 284, 0, u"+7", 7, u"7", false},
        {&kColor, 1094, 1094, 284, 4, u"51", 4, u"4", true},
        {&kColor, 1094, 1094, 284, 4, u"--1", 4, u"4", true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.control) + " typed " +
                     std::string(c.typed, c.typed + std::char_traits<char16_t>::length(c.typed)));
        ft::Session s(fx, fx.printerName());
        ASSERT_TRUE(ft::setNumber(c.field, s.dm(), s.pd(), (DWORD)c.before));
        Page page(s, *c.page);
        Standin_ResetMessageBoxes();
        page.type(c.control, c.typed);
        // The colour page's one edit leaves for the sheet's window.
        if (c.next == c.control)
            SetFocus(nullptr);
        else
            page.leave(c.control, c.next);
        EXPECT_EQ(number(s, c.field), c.stored);
        EXPECT_EQ(page.text(c.control), c.shown);
        EXPECT_EQ(GetFocus() == page.item(c.control), c.focusKept);
        // A rejected number brings no box of the edit's own: at most the
        // change check's one range message.
        EXPECT_EQ(Standin_MessageBoxCount(), c.focusKept ? 1u : 0u);
        ui_End();
        ui_Init();
    }
}

TEST_F(Edit, LiveRowsCommitWhileTypingAndAnEmptyFieldOnlyWhenLeft) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    ASSERT_TRUE(ft::setNumber(DDMID_WM_SIZE, s.dm(), s.pd(), 720));
    ASSERT_TRUE(ft::setNumber(DDMID_WM_ANGLE, s.dm(), s.pd(), 0));
    Page page(s, kWm);
    EXPECT_EQ(page.text(16130), u"72"); // tenths of a point shown in points

    // Each character is stored as it comes: the angle goes 4, then 45.
    page.type(16112, u"4");
    EXPECT_EQ(number(s, DDMID_WM_ANGLE), 4);
    Standin_Type(page.item(16112), u"5");
    EXPECT_EQ(number(s, DDMID_WM_ANGLE), 45);
    EXPECT_EQ(page.text(16112), u"45");
    // A lone sign stands as typed, unstored; "-3" follows.
    page.type(16112, u"-");
    EXPECT_EQ(number(s, DDMID_WM_ANGLE), 45);
    EXPECT_EQ(page.text(16112), u"-");
    Standin_Type(page.item(16112), u"3");
    EXPECT_EQ(number(s, DDMID_WM_ANGLE), -3);

    // A number out of the range while typing stands as typed, unstored and
    // without a word, so that the user can go on typing or mend it.
    page.type(16112, u"20");
    Standin_Type(page.item(16112), u"0");
    EXPECT_EQ(number(s, DDMID_WM_ANGLE), 20);
    EXPECT_EQ(page.text(16112), u"200");
    EXPECT_EQ(GetFocus(), page.item(16112));
    Standin_Type(page.item(16112), u"\b");
    EXPECT_EQ(page.text(16112), u"20");
    EXPECT_EQ(Standin_MessageBoxCount(), 0u);

    // A refused 0 stays as typed, so that more digits can follow it.
    page.type(16130, u"0");
    EXPECT_EQ(number(s, DDMID_WM_SIZE), 720);
    EXPECT_EQ(page.text(16130), u"0");

    // The size counts tenfold: 9 points are 90.
    page.type(16130, u"9");
    EXPECT_EQ(number(s, DDMID_WM_SIZE), 90);
    // Cleared while typing: nothing is stored.
    page.type(16130, u"");
    EXPECT_EQ(number(s, DDMID_WM_SIZE), 90);
    EXPECT_EQ(page.text(16130), u"");
    // Left empty: the range refuses it with its warning, the stored size
    // shows again and the focus is put back.
    page.leave(16130, 16112);
    EXPECT_EQ(number(s, DDMID_WM_SIZE), 90);
    EXPECT_EQ(page.text(16130), u"9");
    EXPECT_EQ(GetFocus(), page.item(16130));
    EXPECT_EQ(Standin_MessageBoxCount(), 1u);
}

// The watermark size, whose range starts at 6 points: a first digit short of
// it stands while the user types, each number in range is stored as it
// comes, and a number left out of range is refused once, with the warning,
// the stored size shown again.
TEST_F(Edit, ALiveNumberTakesSizesWhoseFirstDigitIsOutOfRange) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    ASSERT_TRUE(ft::setNumber(DDMID_WM_SIZE, s.dm(), s.pd(), 720));
    Page page(s, kWm);
    const struct {
        const char16_t* typed;
        long stored;
    } sizes[] = {{u"40", 400}, {u"48", 480}, {u"100", 1000}, {u"200", 2000}, {u"300", 3000}};
    for (const auto& c : sizes) {
        page.type(16130, c.typed);
        EXPECT_EQ(page.text(16130), c.typed);
        EXPECT_EQ(number(s, DDMID_WM_SIZE), c.stored);
    }
    EXPECT_EQ(Standin_MessageBoxCount(), 0u);
    // Out of range at either end: refused when left, with
    // one warning each, and the last stored size back.
    // Out of range at either end: refused when left, with one warning
    // each, the focus put back and the last stored size shown again ("30"
    // was stored on the way to "301").
    const struct {
        const char16_t* typed;
        const char16_t* shown;
        long stored;
    } refused[] = {{u"5", u"300", 3000}, {u"301", u"30", 300}};
    for (const auto& c : refused) {
        Standin_ResetMessageBoxes();
        page.type(16130, c.typed);
        EXPECT_EQ(page.text(16130), c.typed);
        EXPECT_EQ(Standin_MessageBoxCount(), 0u);
        page.leave(16130, 16112);
        ASSERT_EQ(Standin_MessageBoxCount(), 1u);
        STANDIN_MESSAGEBOX box{};
        ASSERT_TRUE(Standin_GetMessageBox(0, &box));
        EXPECT_EQ(std::u16string(box.text), u"Watermark Size must lie between 6 and 300.");
        EXPECT_EQ(page.text(16130), c.shown);
        EXPECT_EQ(number(s, DDMID_WM_SIZE), c.stored);
        EXPECT_EQ(GetFocus(), page.item(16130));
    }
}

TEST_F(Edit, TheColourBalanceEditFollowsTheObjectKind) {
    qt::PrinterFixture fx;
    struct Case {
        DWORD each, object;
        DDMID field;
    } cases[] = {{0, 0, 284}, {1, 0, 281}, {1, 1, 282}, {1, 2, 283}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        ft::Session s(fx, fx.printerName());
        ASSERT_TRUE(ft::setNumber(DDMID_ADJUST_EACH_OBJECT, s.dm(), s.pd(), c.each));
        ASSERT_TRUE(ft::setNumber(DDMID_ADJUST_OBJECT_CHOICE, s.dm(), s.pd(), c.object));
        for (DDMID id = 281; id <= 284; ++id)
            ASSERT_TRUE(ft::setNumber(id, s.dm(), s.pd(), id - 270));
        Page page(s, kColor);
        EXPECT_EQ(uiGetNowDmData(&kColorRows[0])->ddmid, c.field);
        EXPECT_EQ(page.text(1094), std::u16string(u"1") + (char16_t)(u'0' + (c.field - 280)));
        page.type(1094, u"-9");
        SetFocus(nullptr);
        for (DDMID id = 281; id <= 284; ++id)
            EXPECT_EQ(number(s, id), id == c.field ? -9 : (LONG)(id - 270)) << id;
        ui_End();
        ui_Init();
    }
}

// ---- Names ----

TEST_F(Edit, NamesAreStoredAsTypedAndAnEmptyNameIsANameToo) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    Page page(s, kInit);
    page.type(1343, u"Ada Lovelace");
    page.leave(1343, 1498);
    EXPECT_EQ(textOf(s, DDMID_JOB_USER_NAME), u"Ada Lovelace");
    // Every character goes in as it stands: the job header strips what the
    // printer language cannot carry.
    page.type(1343, u"a\tb\"c");
    page.leave(1343, 1498);
    EXPECT_EQ(textOf(s, DDMID_JOB_USER_NAME), u"a\tb\"c");
    page.type(1343, u"");
    page.leave(1343, 1498);
    EXPECT_EQ(textOf(s, DDMID_JOB_USER_NAME), u"");
    EXPECT_EQ(Standin_MessageBoxCount(), 0u);
}

TEST_F(Edit, AnInvalidNameShowsItsWarningAndKeepsTheFocus) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    Page page(s, kInit);
    page.type(1347, u"front-desk");
    page.leave(1347, 1343);
    EXPECT_EQ(textOf(s, DDMID_BANNER_TITLE), u"front-desk");
    ASSERT_EQ(Standin_MessageBoxCount(), 0u);

    // The row commits as it is typed: the first character outside the
    // allowed ones brings the warning, and the stored title is shown again.
    page.type(1347, u"ab");
    EXPECT_EQ(textOf(s, DDMID_BANNER_TITLE), u"ab");
    Standin_Type(page.item(1347), u"C");
    EXPECT_EQ(textOf(s, DDMID_BANNER_TITLE), u"ab");
    EXPECT_EQ(page.text(1347), u"ab");
    EXPECT_EQ(GetFocus(), page.item(1347));
    ASSERT_EQ(Standin_MessageBoxCount(), 1u);
    STANDIN_MESSAGEBOX box{};
    ASSERT_TRUE(Standin_GetMessageBox(0, &box));
    WCHAR caption[64] = {}, warning[256] = {};
    LoadStringW(ghInstance, 265, caption, 64);
    LoadStringW(ghInstance, 423, warning, 256);
    EXPECT_EQ(std::u16string(box.caption), caption);
    EXPECT_EQ(std::u16string(box.text), warning);
    EXPECT_EQ(box.type & MB_ICONMASK, MB_ICONWARNING);
    // A text put in whole is checked as it arrives.
    SetWindowTextW(page.item(1347), u"Front Desk");
    EXPECT_EQ(textOf(s, DDMID_BANNER_TITLE), u"ab");
    EXPECT_EQ(page.text(1347), u"ab");
    EXPECT_EQ(GetFocus(), page.item(1347));
    EXPECT_EQ(Standin_MessageBoxCount(), 2u);
}

TEST_F(Edit, TypingPastTheByteLimitCutsWithOneBeep) {
    qt::PrinterFixture fx;
    struct Case {
        UINT codePage;
        bool live;
        std::u16string typed;  // typed one character at a time
        std::u16string pasted; // then set as the control's text, "" none
        std::u16string kept;
        DWORD caret;
    } cases[] = {
        // 1252: a text of 33 characters put in: the name, a live row, goes
        // back to what it holds.
        {1252, true, std::u16string(31, u'a'), std::u16string(33, u'b'), std::u16string(31, u'a'),
         0},
        // Not live: the text is cut to 32 bytes.
        {1252, false, std::u16string(31, u'a'), std::u16string(33, u'b'), std::u16string(32, u'b'),
         0},
        // 932: a double-byte character that would reach byte 33 is not kept.
        {932, true, std::u16string(31, u'a') + u"\u65e5", u"", std::u16string(31, u'a'), 31},
        {932, false, std::u16string(31, u'a') + u"\u65e5", u"", std::u16string(31, u'a'), 31},
        {932, false, std::u16string(29, u'a') + u"\u65e5\u65e5", u"",
         std::u16string(29, u'a') + u"\u65e5", 30},
        {932, true, std::u16string(30, u'a') + u"\u65e5", u"", std::u16string(30, u'a') + u"\u65e5",
         32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.codePage) + (c.live ? " live" : ""));
        Standin_SetAnsiCodePage(c.codePage);
        const PageKind& kind = c.live ? kInit : kInitNotLive;
        kDirectory[UI_DLG_INIT] = {kind.rows, (WORD)kind.count, 0, 0};
        uiFrameInstallDirectory(kDirectory, nullptr, UI_DIALOG_COUNT);
        ft::Session s(fx, fx.printerName());
        Page page(s, kind);
        size_t beeps = Standin_User32LogCount("beep");
        page.type(1343, c.typed.c_str());
        if (!c.pasted.empty()) SetWindowTextW(page.item(1343), c.pasted.c_str());
        EXPECT_EQ(page.text(1343), c.kept);
        bool cut = c.kept.size() < std::max(c.typed.size(), c.pasted.size());
        EXPECT_EQ(Standin_User32LogCount("beep") - beeps, cut ? 1u : 0u);
        if (cut && c.pasted.empty()) {
            DWORD start = 0, end = 0;
            SendMessageW(page.item(1343), EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
            EXPECT_EQ(start, c.caret);
        }
        SetFocus(nullptr);
        EXPECT_EQ(textOf(s, DDMID_JOB_USER_NAME), c.kept);
        ui_End();
        ui_Init();
        Standin_SetAnsiCodePage(1252);
    }
}

TEST_F(Edit, ALiveTextRowCutsBackToTheStoredText) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    Page page(s, kWm);
    std::u16string full(64, u'w');
    page.type(16106, full.c_str());
    EXPECT_EQ(textOf(s, DDMID_WM_TEXT), full);
    // One more character through the control's text: the stored text stays.
    SetWindowTextW(page.item(16106), (full + u"x").c_str());
    EXPECT_EQ(page.text(16106), full);
    EXPECT_EQ(textOf(s, DDMID_WM_TEXT), full);
    // No warning box for the watermark text.
    EXPECT_EQ(Standin_MessageBoxCount(), 0u);
}

} // namespace

namespace {

// ---- Margins ----

struct MarginState {
    DWORD unit, front, exact;
};

void setMargin(ft::Session& s, MarginState m) {
    ASSERT_TRUE(ft::setNumber(DDMID_BINDING_SHIFT_UNIT, s.dm(), s.pd(), m.unit));
    ASSERT_TRUE(ft::setNumber(DDMID_FRONT_BINDING_SHIFT, s.dm(), s.pd(), m.front));
    ASSERT_TRUE(ft::setNumber(DDMID_FRONT_MARGIN, s.dm(), s.pd(), m.exact));
}

TEST_F(Edit, MarginsRoundTripBetweenUnits) {
    qt::PrinterFixture fx;
    // clang-format off
    struct Case {
        const char* what;
        MarginState before;
        const char16_t* shown; // in the dialog's unit
        const char16_t* typed;
        LONG held;             // DDMID 269 while the dialog is open
        LONG exact;            // micrometres
        LONG left;             // DDMID 269 once the dialog is left
        const char16_t* after; // shown again
    } cases[] = {
        {"millimetres", {0, 50, 5000}, u"5.0", u"12.5", 125, 12500, 125, u"12.5"},
        {"a whole number of millimetres", {0, 50, 5000}, u"5.0", u"3", 30, 3000, 30, u"3.0"},
        {"inches", {1, 50, 5080}, u"0.20", u"0.25", 25, 6350, 63, u"0.25"},
        {"hundredths keep their zero", {1, 50, 1270}, u"0.05", u"1", 100, 25400, 254, u"1.00"},
        {"micrometres rounded half up to hundredths", {1, 50, 1397}, u"0.06", u"0.06", 6, 1524, 15,
         u"0.06"},
        // The field holds 20 tenths of a millimetre; 0.20 inch is the same
        // number in the other unit, and its exact length is new all the same.
        {"the same number in the other unit", {1, 20, 2000}, u"0.08", u"0.20", 20, 5080, 50,
         u"0.20"},
        // 30 mm is the maximum: 1.18 inch.
        {"beyond the maximum in inches", {1, 50, 5080}, u"0.20", u"1.19", 50, 5080, 50, u"0.20"},
        {"the maximum in inches", {1, 50, 5080}, u"0.20", u"1.18", 118, 29972, 299, u"1.18"},
        {"beyond the maximum in millimetres", {0, 50, 5000}, u"5.0", u"30.1", 50, 5000, 50, u"5.0"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ft::Session s(fx, fx.printerName());
        setMargin(s, c.before);
        Page page(s, kMargin);
        EXPECT_EQ(page.text(1204), c.shown);
        page.type(1204, c.typed);
        page.leave(1204, 1010);
        EXPECT_EQ(number(s, DDMID_FRONT_BINDING_SHIFT), c.held);
        EXPECT_EQ(number(s, DDMID_FRONT_MARGIN), c.exact);
        EXPECT_EQ(page.text(1204), c.after);
        // Leaving the dialog brings the coarse field back to tenths of a
        // millimetre; the shown text stays in the unit.
        SetFocus(nullptr);
        EXPECT_EQ(page.kill(), 0);
        EXPECT_EQ(number(s, DDMID_FRONT_BINDING_SHIFT), c.left);
        EXPECT_EQ(number(s, DDMID_FRONT_MARGIN), c.exact);
        uiSetActivePass(&page.info, kMarginRows, 2);
        EXPECT_EQ(page.text(1204), c.after);
        ui_End();
        ui_Init();
    }
}

TEST_F(Edit, AnInchMarginShowsInMillimetresOnceTheUnitChanges) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    setMargin(s, {1, 0, 0});
    Page page(s, kMargin);
    page.type(1204, u"0.20");
    page.leave(1204, 1010);
    EXPECT_EQ(number(s, DDMID_FRONT_MARGIN), 5080);
    SetFocus(nullptr);
    page.kill();
    EXPECT_EQ(number(s, DDMID_FRONT_BINDING_SHIFT), 50);
    ASSERT_TRUE(ft::setNumber(DDMID_BINDING_SHIFT_UNIT, s.dm(), s.pd(), 0));
    uiSetActivePass(&page.info, kMarginRows, 2);
    EXPECT_EQ(page.text(1204), u"5.0");
}

TEST_F(Edit, ARejectedMarginKeepsTheDialog) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    setMargin(s, {0, 50, 5000});
    Page page(s, kMargin);
    // Typed and not committed (the focus stays): leaving the dialog commits
    // it, and a refusal keeps the dialog.
    page.type(1204, u"99");
    EXPECT_EQ(page.kill(), 1);
    EXPECT_EQ(number(s, DDMID_FRONT_BINDING_SHIFT), 50);
    EXPECT_EQ(page.text(1204), u"5.0");
    EXPECT_EQ(Standin_MessageBoxCount(), 1u); // the change check's range message
}

// ---- The scale edit ----

// Messages a stand-in sheet window hears.
std::vector<UINT> gSheetHeard;
LRESULT sheetProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    gSheetHeard.push_back(m);
    return DefWindowProcW(w, m, wp, lp);
}

bool readOnly(HWND control) {
    return (GetWindowLongPtrW(control, GWL_STYLE) & ES_READONLY) != 0;
}

TEST_F(Edit, TheScaleFollowsThePapersWhileTheZoomIsOff) {
    qt::PrinterFixture fx;
    // clang-format off
    struct Case {
        const char* what;
        DWORD paper, output;
        DWORD userWidth, userLength; // of user size 1
        LONG scale;
    } cases[] = {
        {"A4 to A3", 9, 8, 0, 0, 141},
        {"A3 to B5", 8, 13, 0, 0, 61},
        {"A5 to A4", 11, 9, 0, 0, 141},
        // Letter 207.5 x 271.0 mm imageable to A4 201.6 x 288.6 mm.
        {"by the imageable areas", 1, 9, 0, 0, 97},
        // User size 1: 150 x 200 mm less 4.2 mm margins each side.
        {"from a user size", 262, 9, 1500, 2000, 142},
        {"to a user size", 9, 262, 1500, 2000, 66},
        {"same as the paper", 9, 267, 0, 0, 100},
        // Margins as wide as the paper: nothing is imageable.
        {"no output width", 9, 262, 84, 2000, 100},
        {"margins wider than the paper", 262, 9, 60, 2000, 100},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ft::Session s(fx, fx.printerName());
        ASSERT_TRUE(ft::setNumber(DDMID_FIXED_ZOOM, s.dm(), s.pd(), 0));
        ASSERT_TRUE(ft::setNumber(DDMID_SCALE_PERCENT, s.dm(), s.pd(), 100));
        ASSERT_TRUE(ft::setNumber(DDMID_PAPER_SIZE, s.dm(), s.pd(), c.paper));
        ASSERT_TRUE(ft::setNumber(DDMID_OUTPUT_PAPER, s.dm(), s.pd(), c.output));
        if (c.userWidth) {
            ASSERT_TRUE(ft::setNumber(DDMID_USER_PAPER_WIDTH_FIRST, s.dm(), s.pd(), c.userWidth));
            ASSERT_TRUE(ft::setNumber(DDMID_USER_PAPER_LENGTH_FIRST, s.dm(), s.pd(), c.userLength));
        }
        Page page(s, kPaper);
        EXPECT_EQ(uiEditZoomGetScaleValue(&page.info, (WORD)c.paper, (WORD)c.output), c.scale);
        // The page's own check of the settings may have moved a paper the
        // model does not take; where both stand, the edit shows the scale.
        if (number(s, DDMID_PAPER_SIZE) == (LONG)c.paper &&
            number(s, DDMID_OUTPUT_PAPER) == (LONG)c.output) {
            EXPECT_TRUE(readOnly(page.item(1010)));
            EXPECT_EQ(number(s, DDMID_SCALE_PERCENT), c.scale);
            std::string shown = std::to_string(c.scale);
            EXPECT_EQ(page.text(1010), std::u16string(shown.begin(), shown.end()));
        }
        ui_End();
        ui_Init();
    }
}

TEST_F(Edit, TheScaleEditTurnsWritableWithTheZoomAndKeepsWhatWasTyped) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    ASSERT_TRUE(ft::setNumber(DDMID_FIXED_ZOOM, s.dm(), s.pd(), 0));
    ASSERT_TRUE(ft::setNumber(DDMID_PAPER_SIZE, s.dm(), s.pd(), 9));
    ASSERT_TRUE(ft::setNumber(DDMID_OUTPUT_PAPER, s.dm(), s.pd(), 8));
    Page page(s, kPaper);
    SetWindowLongPtrW(GetParent(page.hwnd), GWLP_WNDPROC, (LONG_PTR)sheetProc);
    gSheetHeard.clear();
    uiSetActivePass(&page.info, kPaperRows, 1);
    EXPECT_TRUE(readOnly(page.item(1010)));
    EXPECT_EQ(page.text(1010), u"141");
    // Stored silently: the sheet is not marked changed.
    EXPECT_EQ(std::count(gSheetHeard.begin(), gSheetHeard.end(), (UINT)PSM_CHANGED), 0);

    // The zoom on: writable, with the model's default scale.
    ASSERT_TRUE(ft::setNumber(DDMID_FIXED_ZOOM, s.dm(), s.pd(), 1));
    uiSetActivePass(&page.info, kPaperRows, 1);
    EXPECT_FALSE(readOnly(page.item(1010)));
    EXPECT_EQ(number(s, DDMID_SCALE_PERCENT), 100);
    EXPECT_EQ(page.text(1010), u"100");
    page.type(1010, u"250");
    SetFocus(nullptr);
    EXPECT_EQ(number(s, DDMID_SCALE_PERCENT), 250);
    // Shown again while the zoom stays on: the typed scale stays.
    uiSetActivePass(&page.info, kPaperRows, 1);
    EXPECT_EQ(number(s, DDMID_SCALE_PERCENT), 250);
    EXPECT_EQ(page.text(1010), u"250");

    // Off again: read-only, from the papers.
    ASSERT_TRUE(ft::setNumber(DDMID_FIXED_ZOOM, s.dm(), s.pd(), 0));
    uiSetActivePass(&page.info, kPaperRows, 1);
    EXPECT_TRUE(readOnly(page.item(1010)));
    EXPECT_EQ(number(s, DDMID_SCALE_PERCENT), 141);
    SetWindowLongPtrW(GetParent(page.hwnd), GWLP_WNDPROC, (LONG_PTR)DefWindowProcW);
}

} // namespace
