// Spin, scroll and static-text rows through the dialog model: steps with
// and without the paired edit, at both ends of the range and in tens; the
// scroll requests on bars over a range with a negative minimum; statics
// following their field's constraint; the version dialogs' texts.
#include "controls/ui_controls.h"
#include "support/ui_frame_support.h"
#include "support/ui_rows_support.h"
#include "support/ui_model.h"
#include "tables/ui_lcc_tables.h"
#include "tables/ui_tables.h"

#include "common/ddm_field.h"

#include "standin/user32.h"

#include <string>

namespace {

// Each DevSel here names a single field, refreshed with UI_REFRESH_ALL; the layout, margin,
// watermark and paper rows below each take one entry (count 1).
const DevSel kColumns[] = {{DDMID_LAYOUT_COLUMNS, UI_REFRESH_ALL}};
const DevSel kRows[] = {{DDMID_LAYOUT_ROWS, UI_REFRESH_ALL}};
const DevSel kCreep[] = {{DDMID_CREEP_WIDTH, UI_REFRESH_ALL}};
const DevSel kFront[] = {{DDMID_FRONT_BINDING_SHIFT, UI_REFRESH_ALL}};
const DevSel kWmSize[] = {{DDMID_WM_SIZE, UI_REFRESH_ALL}};
// Four entries, one per slot of the colour rows' count of 4; with DDMID_ADJUST_EACH_OBJECT at 0
// the scroll test reads the last one, 284, through bar 1097.
const DevSel kLightness[] = {{DDMID{281}, UI_REFRESH_ALL},
                             {DDMID{282}, UI_REFRESH_ALL},
                             {DDMID{283}, UI_REFRESH_ALL},
                             {DDMID{284}, UI_REFRESH_ALL}};
// With object choice 1 the scroll row resolves to the second entry, 385; with
// DDMID_ADJUST_EACH_OBJECT at 0 bar 1117 uses the last, 387.
const DevSel kRed[] = {{DDMID{384}, UI_REFRESH_ALL},
                       {DDMID{385}, UI_REFRESH_ALL},
                       {DDMID{386}, UI_REFRESH_ALL},
                       {DDMID{387}, UI_REFRESH_ALL}};
// Same fields as kRed but a separate array, so the static row and the scroll row each have their
// own selection table.
const DevSel kRedLabel[] = {{DDMID{384}, UI_REFRESH_ALL},
                            {DDMID{385}, UI_REFRESH_ALL},
                            {DDMID{386}, UI_REFRESH_ALL},
                            {DDMID{387}, UI_REFRESH_ALL}};
const DevSel kFixedZoom[] = {{DDMID_FIXED_ZOOM, UI_REFRESH_ALL}};

// A bar whose description says vertical.
const UiScrollTbl kVertical = {0, 10};

// Edit 1359 and spin 1378 share kColumns, so a step shows in the edit; spin 1379 has only kRows;
// 5021 and 5022 pair on the creep width in tenths.
const UiIdTbl kLayoutRows[] = {
    {1359, 1, kColumns, UI_CTL_EDIT, nullptr, &EditTbl_Num_MNup, -1, -1, nullptr},
    {1378, 1, kColumns, UI_CTL_SPIN, nullptr, &SpinTbl_Common, -1, -1, nullptr},
    // A spin without an edit of its own array.
    {1379, 1, kRows, UI_CTL_SPIN, nullptr, &SpinTbl_Common, -1, -1, nullptr},
    {5021, 1, kCreep, UI_CTL_EDIT, nullptr, &EditTbl_Num_Float, -1, -1, nullptr},
    {5022, 1, kCreep, UI_CTL_SPIN, nullptr, &SpinTbl_Common, -1, -1, nullptr},
};
// The front binding shift's edit and its spin; the spin's result also moves DDMID_FRONT_MARGIN, as
// the margin test checks.
const UiIdTbl kMarginRows[] = {
    {1204, 1, kFront, UI_CTL_EDIT, nullptr, &EditTbl_Num_Float, -1, -1, nullptr},
    {1029, 1, kFront, UI_CTL_SPIN, nullptr, &SpinTbl_Common, -1, -1, nullptr},
};
// Font-size tables: the spin moves the stored tenths ten at a time while edit and position show
// whole points.
const UiIdTbl kWmRows[] = {
    {16130, 1, kWmSize, UI_CTL_EDIT, nullptr, &EditTbl_Num_FontSize, -1, -1, nullptr},
    {16131, 1, kWmSize, UI_CTL_SPIN, nullptr, &SpinTbl_FontSize, -1, -1, nullptr},
};
// Every row carries the count 4 and SubIdTblClrtHVC, which pick one of the four fields by the
// selected object.
const UiIdTbl kColorRows[] = {
    {1094, 4, kLightness, UI_CTL_EDIT, nullptr, &EditTbl_Num_Signed, -1, -1, &SubIdTblClrtHVC},
    {1097, 4, kLightness, UI_CTL_SCROLL, nullptr, &ScrollTbl, -1, -1, &SubIdTblClrtHVC},
    {1117, 4, kRed, UI_CTL_SCROLL, nullptr, &kVertical, -1, -1, &SubIdTblClrtHVC},
    {1153, 4, kRedLabel, UI_CTL_STATIC_TEXT, nullptr, nullptr, -1, -1, &SubIdTblClrtHVC},
};
// A lone static on the fixed-zoom field, used to check that its enabled state follows the field's
// constraint.
const UiIdTbl kPaperRows[] = {
    {1185, 1, kFixedZoom, UI_CTL_STATIC_TEXT, nullptr, nullptr, -1, -1, nullptr},
};

// Zero-initialised and handed to ft::startPages in SetUp together with the five page kinds.
UiControlInfo kDirectory[UI_DIALOG_COUNT] = {};

using ft::number;
using ft::Page;
using ft::PageKind;

// The first number is the dialog template (506, 508 and 101 are also what RealPage uses with the
// same procedures); the count equals the row array's length, 5 here.
const PageKind kLayout = {408, uiDlgExtraLayout, UI_DLG_EXTRA_LAYOUT, kLayoutRows, 5, true};
const PageKind kMargin = {508, uiDlgMargin, UI_DLG_MARGIN, kMarginRows, 2, true};
const PageKind kWm = {33, uiDlgWaterMark, UI_DLG_WATERMARK, kWmRows, 2, false};
const PageKind kColor = {506, uiDlgColor, UI_DLG_COLOR, kColorRows, 4, false};
const PageKind kPaper = {101, uiDlgPaperOutput, UI_DLG_PAPER, kPaperRows, 1, false};

// Each test starts from the five page kinds registered in kDirectory and ends the frame
// afterwards.
class Rows : public ::testing::Test {
  protected:
    void SetUp() override {
        ft::startPages(kDirectory, {&kLayout, &kMargin, &kWm, &kColor, &kPaper});
    }
    void TearDown() override { ft::endFrame(); }
};

// ---- Spin rows ----

TEST_F(Rows, SpinStepsFromTheStoredOrTypedValueWithinTheRange) {
    qt::PrinterFixture fx;
    // clang-format off
    struct Case {
        const char* what;
        const PageKind* page;
        // The spin and edit are control ids on the page.
        int spin, edit; // edit 0: the spin has none
        DDMID field;
        // Written into the field before the page opens, so the page starts from it.
        LONG before;
        const char16_t* typed; // into the edit before the step, null none
        // Signed: positive steps up, negative down, one unit of the field's step each.
        int steps;
        LONG stored;
        const char16_t* shown;
        // In stored units for the columns and creep (13 for 1.3) but in whole points for the font
        // size (73 for 730).
        int position;
    } cases[] = {
        {"one up", &kLayout, 1378, 1359, DDMID_LAYOUT_COLUMNS, 3, nullptr, 1, 4, u"4", 4},
        {"two down", &kLayout, 1378, 1359, DDMID_LAYOUT_COLUMNS, 3, nullptr, -2, 1, u"1", 1},
        // A number typed and not committed is stepped from, and is committed
        // only as the step's result.
        {"from a typed number", &kLayout, 1378, 1359, DDMID_LAYOUT_COLUMNS, 3, u"6", 1, 7, u"7", 7},
        {"a typed number out of range", &kLayout, 1378, 1359, DDMID_LAYOUT_COLUMNS, 3, u"9", 1, 4,
         u"4", 4},
        // At the ends the up-down stands still and the step changes nothing.
        {"up at the maximum", &kLayout, 1378, 1359, DDMID_LAYOUT_COLUMNS, 8, nullptr, 1, 8, u"8", 8},
        {"down at the minimum", &kLayout, 1378, 1359, DDMID_LAYOUT_COLUMNS, 1, nullptr, -1, 1, u"1",
         1},
        {"without an edit", &kLayout, 1379, 0, DDMID_LAYOUT_ROWS, 3, nullptr, 2, 5, nullptr, 5},
        {"without an edit at the maximum", &kLayout, 1379, 0, DDMID_LAYOUT_ROWS, 8, nullptr, 1, 8,
         nullptr, 8},
        // Tenths of a millimetre with one place.
        {"a decimal field", &kLayout, 5022, 5021, DDMID_CREEP_WIDTH, 12, nullptr, 1, 13, u"1.3", 13},
        {"a typed decimal", &kLayout, 5022, 5021, DDMID_CREEP_WIDTH, 12, u"2.5", -1, 24, u"2.4",
         24},
        // The font size steps in whole points (tens of its tenths).
        {"in tens", &kWm, 16131, 16130, DDMID_WM_SIZE, 720, nullptr, 1, 730, u"73", 73},
        {"in tens down", &kWm, 16131, 16130, DDMID_WM_SIZE, 720, nullptr, -3, 690, u"69", 69},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new session per case, so a field written by one case is not seen by the next.
        ft::Session s(fx, fx.printerName());
        ASSERT_TRUE(ft::setNumber(c.field, s.dm(), s.pd(), (DWORD)c.before));
        Page page(s, *c.page);
        // Typed only, not committed, so the step itself must read the edit.
        if (c.typed) page.type(c.edit, c.typed);
        // Standin_Spin drives the up-down by the signed count and reports failure to the ASSERT.
        ASSERT_TRUE(Standin_Spin(page.item(c.spin), c.steps));
        EXPECT_EQ(number(s, c.field), c.stored);
        // Spin 1379 has no edit, so only the stored value and position are checked.
        if (c.edit) {
            EXPECT_EQ(page.text(c.edit), c.shown);
        }
        EXPECT_EQ(page.position(c.spin), c.position);
        // No step ever reaches the change check with a value out of range.
        EXPECT_EQ(Standin_MessageBoxCount(), 0u);
        // Ending and reinitialising the UI layer gives the next case's page a fresh start.
        ui_End();
        ui_Init();
    }
}

// The binding shift is stored in the shown unit, tenths of a millimetre or hundredths of an inch,
// and the margin in micrometres.
TEST_F(Rows, MarginSpinsStepInTheUnitShownAndStopAtTheMaximumInInches) {
    qt::PrinterFixture fx;
    struct Case {
        const char* what;
        // unit 0 is millimetres, 1 inches; held is the shift as stored before, exact the front
        // margin in micrometres.
        DWORD unit, held, exact;
        int steps;
        // micrometres is stored times 100 in millimetres (51 gives 5100) and stored times 254 in
        // inches (21 gives 5334).
        LONG stored, micrometres;
        const char16_t* shown;
    } cases[] = {
        {"millimetres", 0, 50, 5000, 1, 51, 5100, u"5.1"},
        {"inches", 1, 50, 5080, 1, 21, 5334, u"0.21"},
        {"inches down", 1, 50, 5080, -2, 18, 4572, u"0.18"},
        // 30 mm is 1.18 inch: the step stops there.
        {"the inch maximum", 1, 299, 29972, 1, 118, 29972, u"1.18"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ft::Session s(fx, fx.printerName());
        ASSERT_TRUE(ft::setNumber(DDMID_BINDING_SHIFT_UNIT, s.dm(), s.pd(), c.unit));
        ASSERT_TRUE(ft::setNumber(DDMID_FRONT_BINDING_SHIFT, s.dm(), s.pd(), c.held));
        ASSERT_TRUE(ft::setNumber(DDMID_FRONT_MARGIN, s.dm(), s.pd(), c.exact));
        Page page(s, kMargin);
        ASSERT_TRUE(Standin_Spin(page.item(1029), c.steps));
        EXPECT_EQ(number(s, DDMID_FRONT_BINDING_SHIFT), c.stored);
        EXPECT_EQ(number(s, DDMID_FRONT_MARGIN), c.micrometres);
        EXPECT_EQ(page.text(1204), c.shown);
        ui_End();
        ui_Init();
    }
}

TEST_F(Rows, TheEndOfAStepIsNotASecondStep) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    // One below the columns' maximum of 8, so a single step reaches it.
    ASSERT_TRUE(ft::setNumber(DDMID_LAYOUT_COLUMNS, s.dm(), s.pd(), 7));
    Page page(s, kLayout);
    // The up-down reaches its maximum; SB_ENDSCROLL follows the step.
    ASSERT_TRUE(Standin_Spin(page.item(1378), 1));
    EXPECT_EQ(number(s, DDMID_LAYOUT_COLUMNS), 8);
    EXPECT_EQ(page.text(1359), u"8");
    // Taken as a step, the end would step from a number typed since: the
    // up-down stands at its maximum, so 5 would become 6.
    page.type(1359, u"5");
    // Sent as the up-down would, with the spin's handle as the lParam, after text was typed into
    // its edit.
    SendMessageW(page.hwnd, WM_VSCROLL, SB_ENDSCROLL, (LPARAM)page.item(1378));
    EXPECT_EQ(number(s, DDMID_LAYOUT_COLUMNS), 8);
    // The typed text stays uncommitted and shown; the end request neither stepped nor rewrote the
    // edit.
    EXPECT_EQ(page.text(1359), u"5");
}

// ---- Scroll rows ----

TEST_F(Rows, ScrollRequestsOnBarsOverANegativeMinimum) {
    qt::PrinterFixture fx;
    // clang-format off
    struct Case {
        const char* what;
        int bar;
        UINT message;
        // thumb is used only by SB_THUMBPOSITION and SB_THUMBTRACK, carried in the WPARAM's high
        // word.
        int request, thumb;
        // Field values; the bar runs 0 to 100, so a position is the value plus 50 (thumb 75 gives
        // 25, thumb 10 gives -40).
        LONG before, after;
    } cases[] = {
        {"line right", 1097, WM_HSCROLL, SB_LINERIGHT, 0, 0, 1},
        {"line left at the minimum", 1097, WM_HSCROLL, SB_LINELEFT, 0, -50, -50},
        {"page left", 1097, WM_HSCROLL, SB_PAGELEFT, 0, 5, -5},
        {"page right to the maximum", 1097, WM_HSCROLL, SB_PAGERIGHT, 0, 45, 50},
        {"left end", 1097, WM_HSCROLL, SB_LEFT, 0, 7, -50},
        {"right end", 1097, WM_HSCROLL, SB_RIGHT, 0, 7, 50},
        {"thumb", 1097, WM_HSCROLL, SB_THUMBPOSITION, 75, 0, 25},
        {"thumb tracked", 1097, WM_HSCROLL, SB_THUMBTRACK, 10, 0, -40},
        {"a vertical bar answers only WM_VSCROLL", 1117, WM_HSCROLL, SB_LINERIGHT, 0, 0, 0},
        {"line up", 1117, WM_VSCROLL, SB_LINEUP, 0, 0, 1},
        {"page down", 1117, WM_VSCROLL, SB_PAGEDOWN, 0, 0, -10},
        {"top", 1117, WM_VSCROLL, SB_TOP, 0, 0, 50},
        {"bottom", 1117, WM_VSCROLL, SB_BOTTOM, 0, 0, -50},
        {"a horizontal bar answers only WM_HSCROLL", 1097, WM_VSCROLL, SB_LINEUP, 0, 0, 0},
        {"the end of a scroll", 1097, WM_HSCROLL, SB_ENDSCROLL, 0, 3, 3},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ft::Session s(fx, fx.printerName());
        // With each-object adjustment off, bar 1097 works on field 284 and bar 1117 on 387, chosen
        // just below.
        ASSERT_TRUE(ft::setNumber(DDMID_ADJUST_EACH_OBJECT, s.dm(), s.pd(), 0));
        DDMID field = c.bar == 1097 ? 284 : 387;
        ASSERT_TRUE(ft::setNumber(field, s.dm(), s.pd(), (DWORD)c.before));
        Page page(s, kColor);
        HWND bar = page.item(c.bar);
        int lo = 0, hi = 0;
        ASSERT_TRUE(GetScrollRange(bar, SB_CTL, &lo, &hi));
        EXPECT_EQ(lo, 0);
        EXPECT_EQ(hi, 100);
        EXPECT_EQ(GetScrollPos(bar, SB_CTL), c.before + 50);
        // Sent to the dialog as a real bar notification: the request in the low word, the thumb
        // position in the high word, the bar handle as lParam.
        SendMessageW(page.hwnd, c.message, MAKEWPARAM(c.request, c.thumb), (LPARAM)bar);
        EXPECT_EQ(number(s, field), c.after);
        EXPECT_EQ(GetScrollPos(bar, SB_CTL), c.after + 50);
        ui_End();
        ui_Init();
    }
}

TEST_F(Rows, AScrollBarAndItsEditShowOneField) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    // With each-object adjustment on and choice 2, the lightness rows resolve to the third entry,
    // field 283.
    ASSERT_TRUE(ft::setNumber(DDMID_ADJUST_EACH_OBJECT, s.dm(), s.pd(), 1));
    ASSERT_TRUE(ft::setNumber(DDMID_ADJUST_OBJECT_CHOICE, s.dm(), s.pd(), 2));
    ASSERT_TRUE(ft::setNumber(283, s.dm(), s.pd(), 10));
    Page page(s, kColor);
    EXPECT_EQ(page.text(1094), u"10");
    ASSERT_TRUE(Standin_Scroll(page.item(1097), SB_LINERIGHT, 0));
    EXPECT_EQ(number(s, 283), 11);
    EXPECT_EQ(page.text(1094), u"11");
    page.type(1094, u"-30");
    // Taking focus away commits the typed -30, and the bar follows it to -30 plus 50, 20.
    SetFocus(nullptr);
    EXPECT_EQ(GetScrollPos(page.item(1097), SB_CTL), 20);
}

// ---- Static rows ----

TEST_F(Rows, StaticsFollowTheirFieldsConstraint) {
    // The model's constraint names field 262; with DDMID_DUPLEX_UNIT at 0 the paper static starts
    // disabled.
    qt::PrinterFixture fx(qt::modelWithFieldDimmedWithoutDuplexUnit(262, "No zoom."));
    ft::Session s(fx, fx.printerName());
    ASSERT_TRUE(ft::setNumber(DDMID_DUPLEX_UNIT, s.dm(), s.pd(), 0));
    Page page(s, kPaper);
    EXPECT_FALSE(IsWindowEnabled(page.item(1185)));
    // The constraint lifted, a refresh enables the static again.
    ASSERT_TRUE(ft::setNumber(DDMID_DUPLEX_UNIT, s.dm(), s.pd(), 1));
    // Field data, then constraints, then a refresh: the static is re-enabled only once the refresh
    // runs.
    ASSERT_TRUE(uiGetAllDmIdData(kPaperRows, 1, s.dm(), s.pd()));
    ASSERT_TRUE(
        uiGetAllConstraintsUpdate(page.hwnd, nullptr, kPaperRows, 1, UI_CONST_ACTIVE, nullptr));
    uiAllControl(&page.info, UIM_REFRESH, 0, 0, kPaperRows, 1, 0);
    EXPECT_TRUE(IsWindowEnabled(page.item(1185)));
    // And on activation it follows it again.
    ASSERT_TRUE(ft::setNumber(DDMID_DUPLEX_UNIT, s.dm(), s.pd(), 0));
    // The activation pass alone rereads the constraint and disables the static again, with no
    // separate refresh.
    uiSetActivePass(&page.info, kPaperRows, 1);
    EXPECT_FALSE(IsWindowEnabled(page.item(1185)));
}

TEST_F(Rows, TheColourStaticsShowTheSelectedObjectsField) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    ASSERT_TRUE(ft::setNumber(DDMID_ADJUST_EACH_OBJECT, s.dm(), s.pd(), 1));
    ASSERT_TRUE(ft::setNumber(DDMID_ADJUST_OBJECT_CHOICE, s.dm(), s.pd(), 1));
    Page page(s, kColor);
    // Choice 1 picks the second entry for both the static row (index 3) and the scroll row (index
    // 2), 385 in each.
    EXPECT_EQ(uiGetNowDmData(&kColorRows[3])->ddmid, 385);
    EXPECT_EQ(uiGetNowDmData(&kColorRows[2])->ddmid, 385);
}

TEST_F(Rows, VersionStatics) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    // The dialog alone; its rows are called as the framework calls them.
    DLGPROC bare = [](HWND, UINT m, WPARAM, LPARAM) -> INT_PTR { return m == WM_INITDIALOG; };
    HWND dlg = ft::makePage(511, bare, s, true);
    ASSERT_NE(dlg, nullptr);
    UiMsgInfo info;
    // The message info is initialised for the version dialog, and the devmode and printer data are
    // then set by hand.
    uiInitMsgInfo(dlg, nullptr, UI_DLG_BD_VERSION, &info);
    info.devmode = s.dm();
    info.printerData = s.pd();
    // A page-activation notification from the dialog itself, as the handlers would get it from the
    // property sheet.
    NMHDR active{dlg, 0, (UINT)PSN_SETACTIVE};
    const UiIdTbl version = {1220, 0,  nullptr, UI_CTL_STATIC_TEXT, uiStaticVersionNum, nullptr,
                             -1,   -1, nullptr};
    const UiIdTbl model = {1843, 0,  nullptr, UI_CTL_STATIC_TEXT, uiStaticBDVDriver, nullptr,
                           -1,   -1, nullptr};
    EXPECT_EQ(uiStaticVersionNum(&info, WM_NOTIFY, 0, (LPARAM)&active, &version), 0);
    EXPECT_EQ(ft::windowText(GetDlgItem(dlg, 1220)), u"1.0.1");
    EXPECT_EQ(uiStaticBDVDriver(&info, WM_NOTIFY, 0, (LPARAM)&active, &model), 0);
    DWORD size = 0;
    // The model-name handler's text must equal the model name read from the field, size returned
    // through the pointer.
    const auto* name = (const WCHAR*)ddm_GetText(DDMID_MODEL_NAME, s.dm(), s.pd(), &size);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(ft::windowText(GetDlgItem(dlg, 1843)), name);

    // The system line: a fixed text, a string of the resource library, an
    // empty text, and a string the library does not have.
    WCHAR system[128] = {};
    // The resource string the OS record names; it must exist and becomes the expected text of the
    // first case.
    ASSERT_GT(LoadStringW(ghInstance, 384, system, 128), 0);
    // A record gives either literal text or a string id: fixed has text, none neither, missing an
    // id the library lacks.
    const StaticStringRec fixed = {u"Fixed", 0}, none = {nullptr, 0}, missing = {nullptr, 60999};
    struct Case {
        const void* rec;
        // The handler's expected return: 1 when it set the text, 0 when it could not.
        int answer;
        std::u16string text;
    } cases[] = {{&uiStaticString_OS, 1, system},
                 {&fixed, 1, u"Fixed"},
                 {&none, 1, u""},
                 {&missing, 0, u"x"}};
    for (const Case& c : cases) {
        // Reset before each case, so a case that writes nothing leaves "x" visible, as the missing
        // string does.
        SetDlgItemTextW(dlg, 1223, u"x");
        // The record travels in the row's table slot, where the other rows hold their edit, spin
        // or scroll tables.
        const UiIdTbl row = {1223, 0, nullptr, UI_CTL_STATIC_TEXT, nullptr, c.rec, -1, -1, nullptr};
        EXPECT_EQ(uiStaticStringSetString(&info, WM_NOTIFY, 0, (LPARAM)&active, &row, nullptr),
                  c.answer);
        EXPECT_EQ(ft::windowText(GetDlgItem(dlg, 1223)), c.text);
    }
    // A control the dialog does not have.
    const UiIdTbl absent = {4242, 0, nullptr, UI_CTL_STATIC_TEXT, nullptr, &fixed, -1, -1, nullptr};
    // No control 4242 exists, so the handler returns 0 even with a record that has text.
    EXPECT_EQ(uiStaticStringSetString(&info, WM_NOTIFY, 0, (LPARAM)&active, &absent, nullptr), 0);
    DestroyWindow(dlg);
}

} // namespace

namespace {

// ---- The pages' own tables ----

class RealTables : public ::testing::Test {
  protected:
    // Starts the frame with the built-in control tables rather than a directory of the test's own.
    void SetUp() override { ft::startBuiltIn(); }
    void TearDown() override { ft::endFrame(); }
};

// Opens a real dialog page and runs its activation pass over the built-in rows for dialog index n;
// the page window is destroyed with the object.
struct RealPage {
    RealPage(ft::Session& s, int templateId, DLGPROC proc, int n, bool child) : n(n) {
        hwnd = ft::makePage(templateId, proc, s, child);
        ShowWindow(hwnd, SW_SHOW);
        uiInitMsgInfo(hwnd, GetParent(hwnd), n, &info);
        // Only after the message info is set up can the activation pass load the rows' values into
        // the controls.
        uiSetActivePass(&info, uiGetControlInfo(n), uiGetControlInfoNum(n));
    }
    ~RealPage() { DestroyWindow(hwnd); }
    HWND item(int id) const { return GetDlgItem(hwnd, id); }
    std::u16string text(int id) const { return ft::windowText(item(id)); }
    int n;
    HWND hwnd;
    UiMsgInfo info;
};

TEST_F(RealTables, TheColourPageShowsTheObjectKindsFieldsOnEveryRow) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    ASSERT_TRUE(ft::setNumber(DDMID_ADJUST_EACH_OBJECT, s.dm(), s.pd(), 1));
    // Choice 0 with each-object adjustment on; each of the six fields is then set to its index
    // plus one, so every row's value is distinct.
    ASSERT_TRUE(ft::setNumber(DDMID_ADJUST_OBJECT_CHOICE, s.dm(), s.pd(), 0));
    for (int k = 0; k < UI_LCC_FIELDS; ++k)
        ASSERT_TRUE(ft::setNumber(wDDMIDTEXT[k], s.dm(), s.pd(), (DWORD)(k + 1)));
    RealPage page(s, 506, uiDlgColor, UI_DLG_COLOR, false);
    // Lightness, chroma and contrast edits, then red, green and blue.
    const int edits[UI_LCC_FIELDS] = {1094, 1099, 1103, 1095, 1112, 1116};
    const int bars[UI_LCC_FIELDS] = {1097, 1101, 1104, 1117, 1111, 1115};
    for (int k = 0; k < UI_LCC_FIELDS; ++k) {
        std::string v = std::to_string(k + 1);
        EXPECT_EQ(page.text(edits[k]), std::u16string(v.begin(), v.end())) << edits[k];
        // Bars carry the same value offset by 50, as on the test's own colour page.
        EXPECT_EQ(GetScrollPos(page.item(bars[k]), SB_CTL), k + 1 + 50) << bars[k];
    }
    // The red bar moves the text objects' red, and its edit follows.
    ASSERT_TRUE(Standin_Scroll(page.item(1117), SB_PAGERIGHT, 0));
    // The red field held 4; one page right adds 10, giving 14, and the red edit 1095 shows it.
    EXPECT_EQ(number(s, 384), 14);
    EXPECT_EQ(page.text(1095), u"14");
    // Field 387 is untouched: the bar moves only the selected object's field.
    EXPECT_EQ(number(s, 387), 0);
}

TEST_F(RealTables, TheMarginDialogsSpinAndEditShareTheirField) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    ASSERT_TRUE(ft::setNumber(DDMID_BINDING_SHIFT_UNIT, s.dm(), s.pd(), 0));
    ASSERT_TRUE(ft::setNumber(DDMID_BACK_BINDING_SHIFT, s.dm(), s.pd(), 20));
    ASSERT_TRUE(ft::setNumber(DDMID_BACK_MARGIN, s.dm(), s.pd(), 2000));
    RealPage page(s, 508, uiDlgMargin, UI_DLG_MARGIN, true);
    // Back margin 2000 micrometres shows as 2.0 millimetres; three steps give 23 tenths, 2300
    // micrometres and 2.3.
    EXPECT_EQ(page.text(1010), u"2.0");
    ASSERT_TRUE(Standin_Spin(page.item(1206), 3));
    EXPECT_EQ(number(s, DDMID_BACK_BINDING_SHIFT), 23);
    EXPECT_EQ(number(s, DDMID_BACK_MARGIN), 2300);
    EXPECT_EQ(page.text(1010), u"2.3");
}

TEST_F(RealTables, ThePaperPagesScaleEdit) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    // With fixed zoom off and these paper settings the page derives 70 percent, stores it and
    // shows it in a read-only edit.
    ASSERT_TRUE(ft::setNumber(DDMID_FIXED_ZOOM, s.dm(), s.pd(), 0));
    ASSERT_TRUE(ft::setNumber(DDMID_PAPER_SIZE, s.dm(), s.pd(), 8));
    ASSERT_TRUE(ft::setNumber(DDMID_OUTPUT_PAPER, s.dm(), s.pd(), 9));
    RealPage page(s, 101, uiDlgPaperOutput, UI_DLG_PAPER, false);
    EXPECT_EQ(page.text(1010), u"70");
    EXPECT_EQ(number(s, DDMID_SCALE_PERCENT), 70);
    EXPECT_TRUE((GetWindowLongPtrW(page.item(1010), GWL_STYLE) & ES_READONLY) != 0);
}

} // namespace
