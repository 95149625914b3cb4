// The user paper dialog through the dialog model on a printer of the
// default model: sizes typed in both units, the checks of width against
// length, the range box, the unit switch, names, defaults, OK writing the
// forms and the printer data, and a user who is no administrator.
#include "controls/ui_buttons_nest.h"
#include "support/ui_dialog_support.h"
#include "dialogs/ui_modal.h"
#include "dialogs/ui_dlg_userpaper.h"

#include "common/cdm_forms.h"
#include "common/cdm_userpaper.h"
#include "common/pd_printerdata.h"
#include "ui/uires.h"

#include "standin/kernel32.h"
#include "standin/winspool.h"
#include "win/help.h"

#include <gtest/gtest.h>

namespace {

// Control identifiers that the scripts click, type into and read; identifiers that appear only
// once below are written as bare numbers where they are used.
constexpr int kMm = 1611, kInch = 1612, kList = 1286, kWidth = 1010, kLength = 1011,
              kWidthSpin = 1029, kLengthSpin = 1030, kNameCheck = 1014, kName = 1204,
              kDefaults = 1304, kOk = 1306, kCancel = 1305;
// The default model's limits over all papers, tenths of a millimetre.
constexpr LONG kMinWidth = 900, kMaxWidth = 3048, kMinLength = 1480, kMaxLength = 4572;

// Each test gets a printer opened with full access, the model data handle for it, and the
// installed forms, so form reads and writes here go through the same handle pair that the dialog
// uses.
class UserDefine : public ::testing::Test {
  protected:
    void SetUp() override {
        ft::loadResources();
        Standin_User32Reset();
        fx = std::make_unique<qt::PrinterFixture>();
        admin = fx->open(PRINTER_ALL_ACCESS);
        // A failed open ends SetUp here, so no test body runs on a null printer or data handle.
        ASSERT_NE(admin, nullptr);
        ddd = cddd_Open(admin);
        ASSERT_NE(ddd, nullptr);
        // The forms as the printer's installation adds them.
        ASSERT_TRUE(AddPrinterForms(admin, ddd));
    }
    void TearDown() override {
        // One test clears the administrator flag, so it is set again before the handles close in
        // the reverse order of opening.
        Standin_SetUserIsAdministrator(TRUE);
        Standin_User32Reset();
        cddd_Close(ddd);
        ClosePrinter(admin);
        fx.reset();
    }
    // Runs dialog 514 modally and calls script with the live dialog window. The result is the
    // dialog's end code: the tests see kOk after a stored OK and IDCANCEL after an OK that could
    // not store.
    INT_PTR run(ft::Session& s, std::function<void(HWND)> script) {
        return dt::runDialog(514, uiDlgUserDefine, s, std::move(script));
    }
    // Name of user size n, which counts from 1 here while node counts from 0; the spooler keeps
    // the form under this name with "Custom" in front of it.
    std::u16string formName(WORD n) { return cdmGetUserPaperName(ddd->main, ddd->linked, n); }
    // The form of size n in micrometres; {-1, -1} without one.
    std::pair<LONG, LONG> form(WORD n) {
        std::u16string name = formName(n);
        DWORD needed = 0;
        // The first call passes no buffer and only asks for the size; a needed count smaller than
        // one record means there is no such form.
        XlGetForm(admin, name.c_str(), 1, nullptr, 0, &needed, ddd->main, ddd->linked);
        if (needed < sizeof(FORM_INFO_1W)) return {-1, -1};
        std::vector<BYTE> b(needed);
        if (!XlGetForm(admin, name.c_str(), 1, b.data(), needed, &needed, ddd->main, ddd->linked))
            return {-1, -1};
        auto* f = (FORM_INFO_1W*)b.data();
        return {f->Size.cx, f->Size.cy};
    }
    // Writes form n with the printable area as the whole sheet; 100000 x 150000 micrometres shows
    // as 100.0 x 150.0 mm.
    void setForm(WORD n, LONG cx, LONG cy) {
        std::u16string name = formName(n);
        FORM_INFO_1W f{};
        f.pName = name.data();
        f.Size = {cx, cy};
        f.ImageableArea = {0, 0, cx, cy};
        ASSERT_TRUE(XlSetForm(admin, name.c_str(), 1, &f, ddd->main, ddd->linked));
    }
    std::unique_ptr<qt::PrinterFixture> fx;
    HANDLE admin = nullptr;
    DddHandle* ddd = nullptr;
};

// The display name of size n (0-based) in the working printer data.
void nameSize(ft::Session& s, int n, const std::u16string& name) {
    // Zero-filling first means a shorter name leaves no tail of the old one and supplies the
    // terminator that the copy does not write; an empty name leaves the entry all zeros.
    std::fill(std::begin(s.pd()->userPaperName[n]), std::end(s.pd()->userPaperName[n]), 0);
    std::copy(name.begin(), name.end(), s.pd()->userPaperName[n]);
}

DefineInfo* node(ft::Session& s, int n) {
    // The dialog keeps one DefineInfo per user size in this list while it is open; the walk gives
    // null when n runs past the end or after the list has been freed.
    DefineInfo* d = s.lp->uiData->userPaperSizes;
    while (d && n--)
        d = d->next;
    return d;
}

std::u16string textOf(HWND d, int id) {
    WCHAR b[128] = {};
    // Reads at most 127 characters plus the terminator.
    GetDlgItemTextW(d, id, b, 128);
    return b;
}

// A user typing into an edit and leaving it with the tab key.
void typeAndLeave(HWND d, int id, const char16_t* text) {
    HWND edit = GetDlgItem(d, id);
    // The click gives the edit focus and the text is cleared, so typed text replaces the old
    // value; an empty text types nothing. The tab moves focus away, and that is when the dialog
    // checks the value.
    Standin_Click(edit);
    SetWindowTextW(edit, u"");
    if (*text) Standin_Type(edit, text);
    Standin_Key(edit, VK_TAB, FALSE);
}

TEST_F(UserDefine, TheSizesAsStoredAndAMissingFormAsItsDefault) {
    // Size 1 gets a stored 100 x 150 mm form, and deleting size 2's spooler record leaves it to
    // fall back on the model's default paper.
    setForm(1, 100000, 150000);
    std::u16string second = formName(2);
    ASSERT_TRUE(DeleteFormW(admin, (LPWSTR)(u"Custom" + second).c_str()));
    ft::Session s(*fx, fx->printerName());
    nameSize(s, 0, u"Cards");
    nameSize(s, 1, u"");
    LONG dw = 0, dl = 0;
    // The default comes back in tenths of a millimetre, while nodes hold micrometres, hence the x
    // 100 below.
    uiUserPaperDefaultSize(ddd, &dw, &dl);
    std::vector<std::u16string> lines;
    run(s, [&](HWND d) {
        lines = dt::items(GetDlgItem(d, kList));
        EXPECT_EQ(dt::selectedLine(GetDlgItem(d, kList)), 0);
        EXPECT_EQ(dt::info(GetDlgItem(d, kMm)).check, (UINT)BST_CHECKED);
        EXPECT_EQ(textOf(d, kWidth), u"100.0");
        EXPECT_EQ(textOf(d, kLength), u"150.0");
        EXPECT_EQ(dt::info(GetDlgItem(d, kNameCheck)).check, (UINT)BST_CHECKED);
        EXPECT_EQ(textOf(d, kName), u"Cards");
        EXPECT_EQ(textOf(d, 1278), dt::resourceText(5018));
        EXPECT_EQ(textOf(d, 1279), dt::resourceText(5018));
        EXPECT_EQ(textOf(d, 1280), u"90.0");
        EXPECT_EQ(textOf(d, 1282), u"304.8");
        EXPECT_EQ(textOf(d, 1283), u"148.0");
        EXPECT_EQ(textOf(d, 1284), u"457.2");
        // 1000 is 100.0 mm in tenths; the low word holds the position.
        EXPECT_EQ(SendDlgItemMessageW(d, kWidthSpin, UDM_GETPOS, 0, 0) & 0xFFFF, 1000);
        // UDM_GETRANGE packs the maximum in the low word and the minimum in the high word, so the
        // length spin runs from 0 to 10000 and not over the paper limits.
        EXPECT_EQ(SendDlgItemMessageW(d, kLengthSpin, UDM_GETRANGE, 0, 0), MAKELONG(10000, 0));
        DefineInfo* missing = node(s, 1);
        ASSERT_NE(missing, nullptr);
        EXPECT_EQ(missing->widthExact, DWORD(dw) * 100);
        EXPECT_EQ(missing->lengthExact, DWORD(dl) * 100);
        // Every node carries the model's limits over all papers; one limit is sampled from each of
        // four nodes.
        EXPECT_EQ(node(s, 0)->minWidth, kMinWidth);
        EXPECT_EQ(node(s, 2)->minLength, kMinLength);
        EXPECT_EQ(node(s, 3)->maxWidth, kMaxWidth);
        EXPECT_EQ(node(s, 4)->maxLength, kMaxLength);
        EXPECT_TRUE(dt::snapshot(d, "userpaper"));
        // A line picked shows its size.
        Standin_SelectItem(GetDlgItem(d, kList), 1);
        // Size 2 has no form, so it shows the default width in millimetres; its empty name clears
        // the check box and disables the name edit.
        EXPECT_EQ(textOf(d, kWidth), uiFormatUnitValue(dw, UI_UNIT_MM));
        EXPECT_EQ(dt::info(GetDlgItem(d, kNameCheck)).check, (UINT)BST_UNCHECKED);
        EXPECT_FALSE(dt::info(GetDlgItem(d, kName)).enabled);
    });
    // Five lines, one per user size; they are read inside the script because the window is gone
    // once run returns.
    ASSERT_EQ(lines.size(), 5u);
    // A list line is the form name, a tab, the size text in whole units with the unit text, a tab,
    // and the display name.
    EXPECT_EQ(lines[0], formName(1) + u"\t100x150 " + dt::resourceText(5018) + u"\tCards");
    EXPECT_EQ(lines[1],
              formName(2) + u"\t" +
                  uiDefineSizeText(dw * 100, dl * 100, UI_UNIT_MM, dt::resourceText(5018).c_str()) +
                  u"\t");
    // The node list lives only while the dialog is open.
    EXPECT_EQ(s.lp->uiData->userPaperSizes, nullptr) << "freed on the way out";
}

TEST_F(UserDefine, TypedWidthsInBothUnits) {
    struct Case {
        WORD unit;
        const char16_t* typed;
        bool accepted;
        DWORD exact; // micrometres kept afterwards
    } cases[] = {
        {UI_UNIT_MM, u"215.9", true, 215900}, {UI_UNIT_MM, u"100", true, 100000},
        {UI_UNIT_MM, u"215.95", false, 0},    {UI_UNIT_MM, u"-100", false, 0},
        {UI_UNIT_MM, u"", false, 0},          {UI_UNIT_MM, u"9999999999", false, 0},
        {UI_UNIT_MM, u"89.9", false, 0},      {UI_UNIT_INCH, u"8.5", true, 215900},
        {UI_UNIT_INCH, u"8.505", false, 0},   {UI_UNIT_INCH, u"+8", false, 0},
        {UI_UNIT_INCH, u"3.54", true, 89916}, {UI_UNIT_INCH, u"12.01", false, 0},
    };
    for (const Case& c : cases) {
        ft::Session s(*fx, fx->printerName());
        s.pd()->userUnit = c.unit;
        DWORD before = 0, after = 0;
        std::u16string shown;
        run(s, [&](HWND d) {
            before = node(s, 0)->widthExact;
            typeAndLeave(d, kWidth, c.typed);
            after = node(s, 0)->widthExact;
            shown = textOf(d, kWidth);
        });
        auto shownBoxes = dt::boxes();
        // A refusal keeps the stored width.
        EXPECT_EQ(after, c.accepted ? c.exact : before) << qt::U8(c.typed);
        // The edit is rewritten from the stored micrometres whether the entry was taken or not.
        EXPECT_EQ(shown, uiFormatUnitValue(uiMicronsToUnit(after, c.unit), c.unit))
            << qt::U8(c.typed) << ": the edit shows the stored value";
        // Exactly one warning box per refusal and none for an accepted value.
        ASSERT_EQ(shownBoxes.size(), c.accepted ? 0u : 1u) << qt::U8(c.typed);
        if (!c.accepted) {
            // Limits in the dialog unit: 900 to 3048 tenths of a millimetre, or 354 to 1200
            // hundredths of an inch.
            LONG min = uiLimitToUnit(kMinWidth, c.unit), max = uiLimitToUnit(kMaxWidth, c.unit);
            EXPECT_EQ(shownBoxes[0].text, uiDefineRangeText(ghInstance, true, min, max, c.unit));
            EXPECT_EQ(shownBoxes[0].caption, dt::resourceText(IDS_WARNING_CAPTION));
            EXPECT_EQ(shownBoxes[0].type, UINT(MB_OK | MB_ICONWARNING));
        }
    }
}

TEST_F(UserDefine, TheRangeBoxNamesTheLimitsInTheUnit) {
    ft::Session s(*fx, fx->printerName());
    // 50 mm is below the 148.0 length minimum.
    run(s, [&](HWND d) { typeAndLeave(d, kLength, u"50"); });
    auto shown = dt::boxes();
    ASSERT_EQ(shown.size(), 1u);
    // The length range uses piece 373, and each limit is split at the point: 1480 becomes " 148",
    // piece 374, "0 ".
    EXPECT_EQ(shown[0].text, dt::resourceText(281) + dt::resourceText(373) + dt::resourceText(261) +
                                 u" 148" + dt::resourceText(374) + u"0 " + dt::resourceText(262) +
                                 u" 457" + dt::resourceText(374) + u"2 " + dt::resourceText(263));
}

// Width 200 and length 210 are taken. Width 297 against length 210 is refused with box 379 and the
// width stays 200. Once the length is 297, an equal width is accepted. Length 250 against width
// 297 is then refused with 377, and the boxes appear in that order.
TEST_F(UserDefine, WidthAgainstLengthIsRefusedEachWay) {
    ft::Session s(*fx, fx->printerName());
    std::vector<DWORD> widths, lengths;
    run(s, [&](HWND d) {
        typeAndLeave(d, kWidth, u"200");
        typeAndLeave(d, kLength, u"210");
        typeAndLeave(d, kWidth, u"297"); // wider than long: 379
        widths.push_back(node(s, 0)->widthExact);
        typeAndLeave(d, kLength, u"297");
        typeAndLeave(d, kWidth, u"297"); // now taken
        widths.push_back(node(s, 0)->widthExact);
        typeAndLeave(d, kLength, u"250"); // shorter than wide: 377
        lengths.push_back(node(s, 0)->lengthExact);
    });
    EXPECT_EQ(widths, (std::vector<DWORD>{200000, 297000}));
    EXPECT_EQ(lengths, (std::vector<DWORD>{297000}));
    auto shown = dt::boxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, dt::resourceText(379));
    EXPECT_EQ(shown[1].text, dt::resourceText(377));
}

TEST_F(UserDefine, UpDownStepsFromTheTypedValueWithinTheLimits) {
    ft::Session s(*fx, fx->printerName());
    std::vector<std::u16string> seen;
    run(s, [&](HWND d) {
        typeAndLeave(d, kWidth, u"150");
        typeAndLeave(d, kLength, u"150.2");
        Standin_Spin(GetDlgItem(d, kWidthSpin), 1);
        seen.push_back(textOf(d, kWidth));
        // From 150.1, two steps would give 150.3, past the 150.2 length, so the width becomes the
        // length and box 379 shows.
        Standin_Spin(GetDlgItem(d, kWidthSpin), 2); // the second step passes the length
        seen.push_back(textOf(d, kWidth));
        Standin_Spin(GetDlgItem(d, kLengthSpin), 5);
        seen.push_back(textOf(d, kLength));
        // From 150.2, 700 steps down would reach 80.2; the step is clamped at the 90.0 minimum and
        // no box shows.
        Standin_Spin(GetDlgItem(d, kWidthSpin), -700); // down to the minimum and no further
        seen.push_back(textOf(d, kWidth));
        EXPECT_EQ(node(s, 0)->widthExact, 90000u);
    });
    EXPECT_EQ(seen, (std::vector<std::u16string>{u"150.1", u"150.2", u"150.7", u"90.0"}));
    auto shown = dt::boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, dt::resourceText(379));
}

TEST_F(UserDefine, TheUnitSwitchSnapsAndRewrites) {
    ft::Session s(*fx, fx->printerName());
    s.pd()->userUnit = UI_UNIT_INCH;
    run(s, [&](HWND d) {
        EXPECT_EQ(textOf(d, 1280), u"3.54");
        // 354 x 254 = 89916 micrometres, which is 899 tenths of a millimetre.
        typeAndLeave(d, kWidth, u"3.54"); // 89.916 mm, one step below 90.0
        ASSERT_EQ(node(s, 0)->widthExact, 89916u);
        // In millimetres 899 lies one step below the 900 minimum, so the switch snaps it up to
        // 90000.
        Standin_Click(GetDlgItem(d, kMm));
        EXPECT_EQ(node(s, 0)->widthExact, 90000u) << "snapped to the limit";
        EXPECT_EQ(textOf(d, kWidth), u"90.0");
        EXPECT_EQ(textOf(d, 1278), dt::resourceText(5018));
        EXPECT_EQ(textOf(d, 1282), u"304.8");
        EXPECT_EQ(SendDlgItemMessageW(d, kWidthSpin, UDM_GETPOS, 0, 0) & 0xFFFF, 900);
        // The unit switch rewrites the unit of every node, not only the selected one.
        for (DefineInfo* n = node(s, 0); n; n = n->next)
            EXPECT_EQ(n->unit, UI_UNIT_MM);
        Standin_Click(GetDlgItem(d, kInch));
        // 90000 / 254 = 354.33, which shows as 3.54 again.
        EXPECT_EQ(textOf(d, kWidth), u"3.54");
        EXPECT_EQ(textOf(d, 1279), dt::resourceText(5017));
        // The list line shows inch sizes to one place.
        EXPECT_NE(dt::items(GetDlgItem(d, kList))[0].find(u" 3.5x"), std::u16string::npos);
    });
}

TEST_F(UserDefine, OkWritesFormsNamesExactAndCoarseSizesAndTheUnit) {
    ft::Session s(*fx, fx->printerName());
    s.pd()->userUnit = UI_UNIT_INCH;
    nameSize(s, 1, u"");
    std::u16string fourth = formName(4);
    // Size 4 loses its spooler form, which OK is expected to create again.
    ASSERT_TRUE(DeleteFormW(admin, (LPWSTR)(u"Custom" + fourth).c_str()));
    // The stored printer data before OK, so the test can tell which fields OK writes and which it
    // leaves.
    PrinterDataBlock was{};
    ASSERT_EQ(pd_GetPrinterData(admin, &was, ddd), 1);
    INT_PTR r = run(s, [&](HWND d) {
        Standin_SelectItem(GetDlgItem(d, kList), 1);
        typeAndLeave(d, kLength, u"11.69"); // 296.926 mm
        typeAndLeave(d, kWidth, u"8.5");    // 215.9 mm
        Standin_Click(GetDlgItem(d, kNameCheck));
        Standin_Type(GetDlgItem(d, kName), u"Letter-ish");
        Standin_Click(GetDlgItem(d, kOk));
    });
    EXPECT_EQ(r, kOk);
    // The form keeps whole tenths of a millimetre: 11.69 in is 1169 x 254 = 296926 micrometres,
    // and the form stores 296900.
    EXPECT_EQ(form(2), std::make_pair(LONG(215900), LONG(296900))) << "whole tenths of a mm";
    // The spooler's own record, under the model's prefix.
    std::vector<BYTE> raw(512);
    DWORD needed = 0;
    ASSERT_TRUE(GetFormW(admin, (LPWSTR)(u"Custom" + formName(2)).c_str(), 1, raw.data(),
                         (DWORD)raw.size(), &needed));
    const auto* spooled = (const FORM_INFO_1W*)raw.data();
    EXPECT_EQ(spooled->Size.cx, 215900);
    EXPECT_EQ(spooled->Size.cy, 296900);
    EXPECT_EQ(spooled->ImageableArea.right, 215900);
    EXPECT_EQ(spooled->ImageableArea.bottom, 296900);
    EXPECT_EQ(spooled->Flags, 0u);
    EXPECT_NE(form(4).first, -1) << "a deleted form is written again";
    PrinterDataBlock stored{};
    ASSERT_EQ(pd_GetPrinterData(admin, &stored, ddd), 1);
    EXPECT_EQ(std::u16string(stored.userPaperName[1]), u"Letter-ish");
    // On OK the stored data takes the new name, but the unit and the exact sizes stay as they
    // were; only the working data below holds them.
    EXPECT_EQ(stored.userUnit, was.userUnit) << "the unit waits for the sheet";
    EXPECT_EQ(stored.userWidthTrans[1], was.userWidthTrans[1]) << "so do the exact sizes";
    const PrinterDataBlock* work = s.pd();
    EXPECT_EQ(std::u16string(work->userPaperName[1]), u"Letter-ish");
    EXPECT_EQ(work->userWidthTrans[1], 215900u);
    EXPECT_EQ(work->userLengthTrans[1], 296926u);
    // The coarse sizes are exact / 100, in tenths of a millimetre.
    EXPECT_EQ(work->userWidth[1], 2159);
    EXPECT_EQ(work->userLength[1], 2969);
    EXPECT_EQ(work->userUnit, UI_UNIT_INCH);
    EXPECT_EQ(s.lp->uiData->userPaperSizes, nullptr);
}

TEST_F(UserDefine, NamesOfFourteenBytesAndTheCheckBox) {
    ft::Session s(*fx, fx->printerName());
    nameSize(s, 0, u"");
    run(s, [&](HWND d) {
        HWND name = GetDlgItem(d, kName);
        // An empty name starts with the edit disabled.
        EXPECT_FALSE(dt::info(name).enabled);
        Standin_Click(GetDlgItem(d, kNameCheck));
        EXPECT_TRUE(dt::info(name).enabled);
        Standin_Type(name, u"Fourteen bytes");
        EXPECT_EQ(std::u16string(node(s, 0)->displayName), u"Fourteen bytes");
        // A fifteenth byte is refused and the name before it returns.
        SendMessageW(name, EM_LIMITTEXT, 0, 0);
        Standin_Type(name, u"!");
        EXPECT_EQ(textOf(d, kName), u"Fourteen bytes");
        EXPECT_EQ(std::u16string(node(s, 0)->displayName), u"Fourteen bytes");
        EXPECT_NE(dt::items(GetDlgItem(d, kList))[0].find(u"\tFourteen bytes"),
                  std::u16string::npos);
        // Clearing the check box empties the name.
        Standin_Click(GetDlgItem(d, kNameCheck));
        // Clearing the check box empties the node's name as well as the edit.
        EXPECT_EQ(node(s, 0)->displayName[0], 0);
        EXPECT_EQ(textOf(d, kName), u"");
        EXPECT_FALSE(dt::info(name).enabled);
    });
}

TEST_F(UserDefine, DefaultsMakeEverySizeTheDefaultPaperInMillimetres) {
    ft::Session s(*fx, fx->printerName());
    s.pd()->userUnit = UI_UNIT_INCH;
    for (int i = 0; i < 5; ++i)
        nameSize(s, i, u"");
    WORD w = 0, l = 0;
    ASSERT_TRUE(cdddGetDefaultPaperSize(ddd, DDMID_PAPER_SIZE, &w, &l, nullptr));
    run(s, [&](HWND d) {
        // A value typed before Defaults, which then overwrites every node.
        typeAndLeave(d, kWidth, u"5");
        Standin_Click(GetDlgItem(d, kDefaults));
        EXPECT_EQ(dt::info(GetDlgItem(d, kMm)).check, (UINT)BST_CHECKED);
        EXPECT_EQ(textOf(d, kWidth), uiFormatUnitValue(w, UI_UNIT_MM));
        int i = 1;
        // Nodes count from 0 and form names from 1, so i starts at 1; names are cut to 14
        // characters.
        for (DefineInfo* n = node(s, 0); n; n = n->next, ++i) {
            // The default paper comes in tenths of a millimetre and nodes hold micrometres.
            EXPECT_EQ(n->widthExact, DWORD(w) * 100);
            EXPECT_EQ(n->lengthExact, DWORD(l) * 100);
            EXPECT_EQ(n->unit, UI_UNIT_MM);
            EXPECT_EQ(std::u16string(n->displayName), formName(i).substr(0, 14));
        }
    });
}

TEST_F(UserDefine, ANonAdministratorChangesOnlyTheUnitAndTheSelection) {
    ft::Session s(*fx, fx->printerName());
    nameSize(s, 1, u"Cards");
    Standin_SetUserIsAdministrator(FALSE);
    run(s, [&](HWND d) {
        // For a user who is not an administrator, only the unit buttons, the list and Cancel stay
        // enabled.
        for (int id : {kWidth, kLength, 1275, 1276, kWidthSpin, kLengthSpin, kNameCheck, kName,
                       1274, kDefaults, kOk})
            EXPECT_FALSE(dt::info(GetDlgItem(d, id)).enabled) << id;
        for (int id : {kMm, kInch, kList, kCancel})
            EXPECT_TRUE(dt::info(GetDlgItem(d, id)).enabled) << id;
        EXPECT_TRUE(Standin_SelectItem(GetDlgItem(d, kList), 1));
        EXPECT_EQ(textOf(d, kName), u"Cards");
        EXPECT_FALSE(dt::info(GetDlgItem(d, kName)).enabled) << "a named size stays dimmed";
        EXPECT_TRUE(Standin_Click(GetDlgItem(d, kInch)));
        EXPECT_EQ(node(s, 0)->unit, UI_UNIT_INCH);
        // OK is disabled and cannot be clicked, so the command is sent directly; the dialog stays
        // open.
        SendMessageW(d, WM_COMMAND, MAKEWPARAM(kOk, BN_CLICKED), 0);
        EXPECT_TRUE(IsWindow(d));
    });
    // The unit change reached the node but not the printer data, which keeps millimetres.
    EXPECT_EQ(s.pd()->userUnit, UI_UNIT_MM) << "nothing reaches the printer data";
}

TEST_F(UserDefine, OkThatCannotStoreWarnsAndKeepsTheDialog) {
    ft::Session s(*fx, fx->printerName());
    WCHAR user[257];
    DWORD n = 257;
    ASSERT_TRUE(GetUserNameW(user, &n));
    // With use-only access for the current user, storing on OK fails.
    ASSERT_TRUE(Standin_SetPrinterAccess(fx->printerName().c_str(), user, PRINTER_ACCESS_USE));
    auto before = form(1);
    DWORD workBefore = s.pd()->userWidthTrans[0];
    bool open = false;
    INT_PTR r = run(s, [&](HWND d) {
        typeAndLeave(d, kWidth, u"123.4");
        Standin_Click(GetDlgItem(d, kOk));
        open = IsWindow(d);
    });
    EXPECT_TRUE(open);
    // The dialog stays open after the failed OK; the run ends with IDCANCEL.
    EXPECT_EQ(r, IDCANCEL);
    auto shown = dt::boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, dt::resourceText(IDS_SETTINGS_NOT_STORED));
    EXPECT_EQ(form(1), before);
    // The form and the working data both keep their old values.
    EXPECT_EQ(s.pd()->userWidthTrans[0], workBefore) << "the working data waits for a stored OK";
}

TEST_F(UserDefine, HelpOpensTheDialogsTopics) {
    ft::Session s(*fx, fx->printerName());
    dt::registerHelpFile(s.dm(), u"qova.hlp");
    run(s, [&](HWND d) {
        // A help request on the width edit.
        HELPINFO hi{sizeof hi, HELPINFO_WINDOW, kWidth, GetDlgItem(d, kWidth), 0, {}};
        SendMessageW(d, WM_HELP, 0, (LPARAM)&hi);
        Standin_Click(GetDlgItem(d, 1332));
    });
    ASSERT_EQ(Standin_HelpCallCount(), 2u);
    STANDIN_HELPCALL call{};
    ASSERT_TRUE(Standin_GetHelpCall(0, &call));
    EXPECT_EQ(call.command, HELP_WM_HELP);
    // The WM_HELP call passes a table of 31 values, whose first pair is checked.
    ASSERT_EQ(call.pairCount, 31u);
    EXPECT_EQ(call.pairs[0], 1610u);
    EXPECT_EQ(call.pairs[1], 5302u);
    ASSERT_TRUE(Standin_GetHelpCall(1, &call));
    EXPECT_EQ(call.command, HELP_CONTEXT);
    EXPECT_EQ(call.data, 5300u);
}

} // namespace
