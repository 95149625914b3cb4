// The watermark page's list and buttons in a document sheet of the window
// stand-in: which record each entry shows on activation, editing and
// switching entries, the stored selection clamped to the stamps, register,
// delete and Default, and the registry written only when the sheet applies.
#include "support/ui_frame_support.h"
#include "watermark/ui_wmedit.h"
#include "wm_record.h"

#include "common/ddmid.h"

#include "ui/uires.h"

#include "standin/advapi32.h"
#include "standin/sheets.h"
#include "standin/user32.h"
#include "standin/user32_lists.h"
#include "win/advapi32.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using ft::recordRow;

// Each list or button row below refers to this selector, so acting on any of them refreshes every
// control bound to the watermark selection number.
const DevSel kSel[] = {{DDMID_WM_SELECT, UI_REFRESH_ALL}};
const DevSel kText[] = {{DDMID_WM_TEXT, UI_REFRESH_ALL}};

const UiIdTbl kWmRows[] = {
    {16106, 1, kText, UI_CTL_EDIT, recordRow, nullptr, -1, -1, nullptr},
    {16103, 1, kSel, UI_CTL_LIST, uiListWMDispStrings, nullptr, -1, -1, nullptr},
    {16152, 1, kSel, UI_CTL_BUTTON, uiButtonWMRegist, nullptr, -1, -1, nullptr},
    {16153, 1, kSel, UI_CTL_BUTTON, uiButtonWMDelRegist, nullptr, -1, -1, nullptr},
    {1090, 0, nullptr, UI_CTL_BUTTON, uiWMButtonDefault, &ButtonDefault, -1, -1, nullptr},
};

// Zero-filled, so every dialog but the watermark one, which SetUp's callback fills, has no rows.
UiControlInfo kDirectory[UI_DIALOG_COUNT] = {};

constexpr int kWatermarkTab = 2; // paper, graphics, watermark, ...

// A registry stamp record with the given id whose watermark is a WmRecord given only this text.
RegStampData stamp(WORD id, const std::u16string& text) {
    return qt::WmRecord().text(text).asStamp<RegStampData>(id);
}

std::u16string textOf(const WMInfoFile& wm) {
    return WMTexts(&wm).text;
}

class WmPage : public ::testing::Test {
  protected:
    void SetUp() override {
        // The frame starts before the printer fixture exists, so the session created next sees the
        // watermark rows.
        ft::startFrame(kDirectory, [](UiControlInfo* d) {
            d[UI_DLG_WATERMARK] = {kWmRows, (WORD)std::size(kWmRows), 0, 4100};
        });
        // The session is built from the fixture, so both are optionals: SetUp builds them in this
        // order, and TearDown destroys them in reverse.
        fx_.emplace();
        s_.emplace(*fx_, fx_->printerName());
    }
    void TearDown() override {
        // The stamp list lives in the session's UI data, so it is emptied while the session still
        // exists.
        if (s_) uiWMRemoveAllList(&s_->lp->uiData->stamps, 100);
        s_.reset();
        fx_.reset();
        ft::endFrame();
    }
    ft::Session& s() { return *s_; }

    // The model's stamp key holding these stamps (ids in order from 1).
    void seed(const std::vector<std::u16string>& texts) {
        std::vector<RegStampData> records;
        WORD id = 1;
        for (const auto& t : texts)
            records.push_back(stamp(id++, t));
        seedRecords(records);
    }
    void seedRecords(const std::vector<RegStampData>& records) {
        // The key is deleted first, so stamps from an earlier seed in the same test cannot stay
        // beside the new set.
        uiWMDeleteStampRegistKey(s().dm());
        HKEY k = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, uiWMRegistLocation(s().dm()), 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        for (const RegStampData& r : records)
            ASSERT_TRUE(uiWMRegistStamp(k, &r));
        // The count is written only after every record, and each ASSERT returns early, so a failed
        // record leaves no count behind.
        ASSERT_TRUE(uiWMSetRegistStampNum(k, (DWORD)records.size()));
        RegCloseKey(k);
    }
    // The stored stamps' texts by id order, of the generation in force.
    std::vector<std::u16string> stored() {
        std::vector<std::u16string> out;
        HKEY k = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, uiWMRegistLocation(s().dm()), 0, KEY_READ, &k))
            return out;
        // Value names carry the generation, so only the set written by the last completed save is
        // read.
        DWORD generation = uiWMStampGeneration(k);
        // Twenty is the most stamps the model holds, as ATwentyFirstStampIsRefusedWithAWarning
        // shows.
        for (int id = 1; id <= 20; ++id) {
            WCHAR name[WM_STAMP_NAME_CHARS];
            uiWMStampValueName((WORD)id, generation, name);
            RegStampData r{};
            DWORD size = sizeof r;
            // Ids with no value are skipped, so the result is a dense list by id. For example,
            // with A at id 1 and B at id 2, deleting id 1 reads back as {B}.
            if (RegQueryValueExW(k, name, nullptr, nullptr, (LPBYTE)&r, &size) == ERROR_SUCCESS) {
                WMInfoFile wm;
                std::memcpy(&wm, &r.wm, sizeof wm);
                out.push_back(textOf(wm));
            }
        }
        RegCloseKey(k);
        return out;
    }
    void setRecord(WMRecordSet set, const std::u16string& text) {
        // Read, change the text, then write back, so the record's other fields keep their stored
        // values.
        WMInfoFile wm{};
        ASSERT_TRUE(uiWMReadRecord(s().dm(), set, WM_FIELDS_ALL, &wm));
        // Clearing the whole array ends the new text with zeros, so a shorter text leaves no tail
        // of the old one.
        std::memset(wm.text, 0, sizeof wm.text);
        std::copy(text.begin(), text.end(), wm.text);
        ASSERT_TRUE(uiWMWriteRecord(s().dm(), set, WM_FIELDS_ALL, &wm));
    }
    std::u16string text(WMRecordSet set) {
        WMInfoFile wm{};
        EXPECT_TRUE(uiWMReadRecord(s().dm(), set, WM_FIELDS_ALL, &wm));
        return textOf(wm);
    }
    int selection() { return (int)ddm_GetNumber(DDMID_WM_SELECT, s().dm(), nullptr); }
    void setSelection(int n) { ASSERT_TRUE(ft::setNumber(DDMID_WM_SELECT, s().dm(), s().pd(), n)); }

    static std::vector<std::u16string> items(HWND list) {
        std::vector<std::u16string> out;
        LRESULT n = SendMessageW(list, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i) {
            // Text longer than 127 characters would not fit; the texts used here are short.
            WCHAR buf[128] = {};
            SendMessageW(list, LB_GETTEXT, (WPARAM)i, (LPARAM)buf);
            out.push_back(buf);
        }
        return out;
    }
    // Runs the document sheet with the watermark page shown first.
    void run(std::function<void(HWND sheet, HWND page)> script) {
        // If runSheet never calls the script, EXPECT_TRUE(ran) fails, rather than the test passing
        // with no checks run.
        bool ran = false;
        ft::runSheet(
            s(), UI_SHEET_DOCUMENT,
            [&](HWND sheet) {
                // The watermark tab is selected before the script, so its page exists and is the
                // current one.
                ASSERT_TRUE(Standin_SheetSelect(sheet, kWatermarkTab));
                HWND page = (HWND)SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
                ASSERT_NE(page, nullptr);
                ran = true;
                script(sheet, page);
            },
            0);
        EXPECT_TRUE(ran);
    }

    std::optional<qt::PrinterFixture> fx_;
    std::optional<ft::Session> s_;
};

// Entry 0 ignores the stored current text "OLD" and shows the device data's default record.
// Leaving the page and coming back shows the defaults again, while the user copy keeps "MINE".
TEST_F(WmPage, EntryZeroAlwaysShowsTheDefaultsAndItsEditsDoNotReachTheUserCopy) {
    seed({u"ALPHA"});
    setSelection(0);
    setRecord(WM_RECORD_CURRENT, u"OLD");
    setRecord(WM_RECORD_USER, u"MINE");
    RegStampData defaults{};
    ASSERT_TRUE(uiWMReadDefaultRecord(s().lp->uiData->ddd, &defaults));
    WMInfoFile dwm;
    std::memcpy(&dwm, &defaults.wm, sizeof dwm);
    run([&](HWND sheet, HWND page) {
        HWND list = GetDlgItem(page, IDC_WM_LIST);
        EXPECT_EQ(items(list),
                  (std::vector<std::u16string>{u"<New watermark>", u"<Current text>", u"ALPHA"}));
        EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 0);
        EXPECT_EQ(text(WM_RECORD_CURRENT), textOf(dwm));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_WM_REGIST)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_WM_DELETE)));
        // A disabled button takes no click, so nothing is registered from entry 0.
        EXPECT_FALSE(Standin_Click(GetDlgItem(page, IDC_WM_REGIST))); // refused while disabled

        setRecord(WM_RECORD_CURRENT, u"EDITED");
        // Switching to the next tab is where an edit on entry 0 could reach the user copy; it must
        // not.
        ASSERT_TRUE(Standin_SheetSelect(sheet, kWatermarkTab + 1));
        EXPECT_EQ(text(WM_RECORD_USER), u"MINE");
        ASSERT_TRUE(Standin_SheetSelect(sheet, kWatermarkTab));
        EXPECT_EQ(text(WM_RECORD_CURRENT), textOf(dwm));
        Standin_SheetPress(sheet, PSBTN_CANCEL);
    });
}

// The list holds two fixed entries and then the stamps, so selection 3 is the second stamp, BETA.
// Editing it and switching to entry 1 carries the edit into both the current and the user record,
// and the stored stamp stays BETA.
TEST_F(WmPage, AnEditedStampIsKeptInEntryOneWhenSwitchingToIt) {
    seed({u"ALPHA", u"BETA"});
    setSelection(3);
    // An empty user copy keeps entry 1 from showing text of its own before the switch.
    setRecord(WM_RECORD_USER, u"");
    run([&](HWND sheet, HWND page) {
        EXPECT_EQ(text(WM_RECORD_CURRENT), u"BETA");
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, IDC_WM_REGIST)));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, IDC_WM_DELETE)));
        setRecord(WM_RECORD_CURRENT, u"BETA EDITED");
        ASSERT_TRUE(Standin_SelectItem(GetDlgItem(page, IDC_WM_LIST), 1));
        EXPECT_EQ(selection(), 1);
        EXPECT_EQ(text(WM_RECORD_CURRENT), u"BETA EDITED");
        EXPECT_EQ(text(WM_RECORD_USER), u"BETA EDITED");
        // The stamp itself is unchanged, and choosing it shows it.
        ASSERT_TRUE(Standin_SelectItem(GetDlgItem(page, IDC_WM_LIST), 3));
        EXPECT_EQ(text(WM_RECORD_CURRENT), u"BETA");
        EXPECT_EQ(selection(), 3);
        Standin_SheetPress(sheet, PSBTN_CANCEL);
    });
}

// Three stamps fill entries 2 to 4, so any stored selection above 4 (25 or 7) ends at 4, C. The
// value 4 itself is unchanged.
TEST_F(WmPage, AStoredSelectionBeyondTheStampsIsClampedToTheLast) {
    seed({u"A", u"B", u"C"});
    for (int stored : {25, 7, 4}) {
        setSelection(stored);
        setRecord(WM_RECORD_USER, u"");
        run([&](HWND sheet, HWND page) {
            EXPECT_EQ(selection(), 4) << stored;
            EXPECT_EQ(SendMessageW(GetDlgItem(page, IDC_WM_LIST), LB_GETCURSEL, 0, 0), 4);
            EXPECT_EQ(text(WM_RECORD_CURRENT), u"C") << stored;
            Standin_SheetPress(sheet, PSBTN_CANCEL);
        });
    }
}

// Registering "A" inserts it before "M" by text, at entry 2, and gives it id 2 because M holds id
// 1.
TEST_F(WmPage, RegisteringInsertsInTextOrderSelectsTheNewStampAndKeepsEmptyTextsOut) {
    seed({u"M"});
    setSelection(1);
    setRecord(WM_RECORD_USER, u"A");
    run([&](HWND sheet, HWND page) {
        HWND list = GetDlgItem(page, IDC_WM_LIST);
        EXPECT_EQ(text(WM_RECORD_CURRENT), u"A");
        ASSERT_TRUE(Standin_Click(GetDlgItem(page, IDC_WM_REGIST)));
        EXPECT_EQ(items(list),
                  (std::vector<std::u16string>{u"<New watermark>", u"<Current text>", u"A", u"M"}));
        EXPECT_EQ(selection(), 2);
        EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 2);
        // The list head is A, the first by text, and its record carries the new id.
        EXPECT_EQ(+s().lp->uiData->stamps.head->record->id, 2); // the lowest free id

        // An empty text registers nothing.
        setRecord(WM_RECORD_CURRENT, u"");
        ASSERT_TRUE(Standin_Click(GetDlgItem(page, IDC_WM_REGIST)));
        EXPECT_EQ(items(list).size(), 4u);
        // An empty text is refused without a message box.
        EXPECT_EQ(Standin_MessageBoxCount(), 0u);

        // Nothing reaches the registry before the sheet applies.
        EXPECT_EQ(stored(), (std::vector<std::u16string>{u"M"}));
        Standin_SheetPress(sheet, PSBTN_OK);
    });
    // stored() lists by id, so M (id 1) comes before A (id 2) even though the list shows A first.
    EXPECT_EQ(stored(), (std::vector<std::u16string>{u"M", u"A"})); // by id: A took id 2
}

// Twenty stamps plus the two fixed entries make 22 list items. Registering once more shows one
// warning box and leaves the list and the selection as they were.
TEST_F(WmPage, ATwentyFirstStampIsRefusedWithAWarning) {
    std::vector<std::u16string> twenty;
    for (int i = 0; i < 20; ++i)
        twenty.push_back({u'S', (char16_t)(u'A' + i)});
    seed(twenty);
    setSelection(1);
    setRecord(WM_RECORD_USER, u"ONE MORE");
    run([&](HWND sheet, HWND page) {
        EXPECT_EQ(items(GetDlgItem(page, IDC_WM_LIST)).size(), 22u);
        ASSERT_TRUE(Standin_Click(GetDlgItem(page, IDC_WM_REGIST)));
        ASSERT_EQ(Standin_MessageBoxCount(), 1u);
        STANDIN_MESSAGEBOX box{};
        ASSERT_TRUE(Standin_GetMessageBox(0, &box));
        WCHAR want[128] = {}, caption[128] = {};
        LoadStringW(ghInstance, IDS_WM_NO_STAMP_ID, want, 128);
        LoadStringW(ghInstance, 265, caption, 128);
        EXPECT_EQ(std::u16string(box.text), want);
        EXPECT_EQ(std::u16string(box.caption), caption);
        EXPECT_EQ(box.type & MB_ICONWARNING, (UINT)MB_ICONWARNING);
        EXPECT_EQ(items(GetDlgItem(page, IDC_WM_LIST)).size(), 22u);
        EXPECT_EQ(selection(), 1);
        Standin_SheetPress(sheet, PSBTN_CANCEL);
    });
}

// Selection 2 is the first stamp, A. Deleting it moves the page to entry 1, and the registry loses
// A only when Apply is pressed.
TEST_F(WmPage, DeletingTheFirstStampSelectsTheUsersOwnAndReachesTheRegistryAtApply) {
    seed({u"A", u"B"});
    setSelection(2);
    setRecord(WM_RECORD_USER, u"");
    run([&](HWND sheet, HWND page) {
        HWND list = GetDlgItem(page, IDC_WM_LIST);
        HWND del = GetDlgItem(page, IDC_WM_DELETE), reg = GetDlgItem(page, IDC_WM_REGIST);
        // Focus and the default style are put on the delete button first, so the test can see both
        // move to the register button once delete becomes disabled.
        SetFocus(del);
        SendMessageW(del, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
        ASSERT_TRUE(Standin_Click(del));
        EXPECT_EQ(items(list),
                  (std::vector<std::u16string>{u"<New watermark>", u"<Current text>", u"B"}));
        EXPECT_EQ(selection(), 1);
        EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1);
        // Entry 1 leaves nothing to delete: the focus and the default
        // style went to the register button.
        EXPECT_FALSE(IsWindowEnabled(del));
        EXPECT_TRUE(IsWindowEnabled(reg));
        EXPECT_EQ(GetFocus(), reg);
        EXPECT_EQ(GetWindowLongW(reg, GWL_STYLE) & 0xF, (LONG)BS_DEFPUSHBUTTON);
        EXPECT_EQ(GetWindowLongW(del, GWL_STYLE) & 0xF, (LONG)BS_PUSHBUTTON);
        EXPECT_EQ(stored(), (std::vector<std::u16string>{u"A", u"B"}));
        // Apply writes the stamps while the sheet stays open; Cancel then closes it.
        Standin_SheetPress(sheet, PSBTN_APPLYNOW);
        EXPECT_EQ(stored(), (std::vector<std::u16string>{u"B"}));
        Standin_SheetPress(sheet, PSBTN_CANCEL);
    });
}

// The first default stamp is seeded under id 20, so Default has to recognise it by content, not by
// id. Pressing Default adds the other default stamps once each, up to 20, and resets the user
// copy's text and colours.
TEST_F(WmPage, DefaultMergesTheDefaultStampsOnceAndResetsTheUserCopy) {
    RegStampData first{};
    BOOL missing = FALSE;
    ASSERT_TRUE(loadWMFile(0, &first, &missing));
    WMInfoFile fwm;
    std::memcpy(&fwm, &first.wm, sizeof fwm);
    // The first default stamp is there already, under another id.
    first.id = 20;
    seedRecords({first});
    setSelection(1);
    setRecord(WM_RECORD_USER, u"MINE");
    {
        WMInfoFile wm{};
        ASSERT_TRUE(uiWMReadRecord(s().dm(), WM_RECORD_USER, WM_FIELDS_ALL, &wm));
        // A colour unlike the defaults, so the reset after Default can be seen.
        wm.color = wm.userColor = 0x777777;
        ASSERT_TRUE(uiWMWriteRecord(s().dm(), WM_RECORD_USER, WM_FIELDS_ALL, &wm));
    }
    RegStampData defaults{};
    ASSERT_TRUE(uiWMReadDefaultRecord(s().lp->uiData->ddd, &defaults));
    run([&](HWND sheet, HWND page) {
        ASSERT_TRUE(Standin_Click(GetDlgItem(page, IDC_WM_DEFAULT)));
        const StampList& l = s().lp->uiData->stamps;
        EXPECT_EQ(uiWMGetRegistStampNum(&l), 20);
        std::vector<std::u16string> seen;
        for (StampNode* n = l.head; n; n = n->next) {
            WMInfoFile wm;
            std::memcpy(&wm, &n->record->wm, sizeof wm);
            seen.push_back(textOf(wm));
        }
        std::vector<std::u16string> sorted = seen;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end()) << "a duplicate";
        EXPECT_EQ(std::count(seen.begin(), seen.end(), textOf(fwm)), 1);
        // The user copy's text and colours are the device data's defaults
        // again (the model gives the user copy's other fields none).
        WMInfoFile uwm{}, dwm{};
        ASSERT_TRUE(uiWMReadRecord(s().dm(), WM_RECORD_USER, WM_FIELDS_ALL, &uwm));
        std::memcpy(&dwm, &defaults.wm, sizeof dwm);
        EXPECT_EQ(textOf(uwm), textOf(dwm));
        EXPECT_EQ(+uwm.color, +dwm.color);
        EXPECT_EQ(+uwm.userColor, +dwm.userColor);
        WMInfoFile cwm{};
        ASSERT_TRUE(uiWMReadRecord(s().dm(), WM_RECORD_CURRENT, WM_FIELDS_ALL, &cwm));
        EXPECT_EQ(+cwm.color, +dwm.color);
        EXPECT_EQ(+cwm.userColor, +dwm.userColor);
        // A second press finds every default stamp listed and adds nothing.
        ASSERT_TRUE(Standin_Click(GetDlgItem(page, IDC_WM_DEFAULT)));
        EXPECT_EQ(uiWMGetRegistStampNum(&l), 20);
        // Default changes only the page's list: the registry still holds the one seeded stamp.
        EXPECT_EQ(stored().size(), 1u);
        Standin_SheetPress(sheet, PSBTN_CANCEL);
    });
}

// For each injected failure point the save must be all or nothing. Either the registry holds NEW
// (at the freed id 1), B and MINE, or it is unchanged, the sheet stays open and one "not stored"
// message is shown.
TEST_F(WmPage, StampsThatCannotBeStoredFailTheApplyWithAMessageAndKeepTheStoredOnes) {
    const std::vector<std::u16string> before{u"A", u"B", u"MINE"}, after{u"NEW", u"B", u"MINE"};
    bool stored_whole = false;
    // Points from the first write of the save past its switch: the sweep
    // of every point is the registry suite's.
    for (long point : {0L, 1L, 3L, 4L, 5L, 100L}) {
        seed(before);
        // The session's stamp list from the previous iteration is emptied before the next sheet
        // runs.
        uiWMRemoveAllList(&s().lp->uiData->stamps, 100);
        // Selection 2 is A, the first stamp, which the script deletes.
        setSelection(2);
        setRecord(WM_RECORD_USER, u"");
        Standin_ResetMessageBoxes();
        bool closed = false;
        run([&](HWND sheet, HWND page) {
            // The first stamp deleted and a new one registered in its id.
            ASSERT_TRUE(Standin_Click(GetDlgItem(page, IDC_WM_DELETE)));
            setRecord(WM_RECORD_CURRENT, u"NEW");
            ASSERT_TRUE(Standin_Click(GetDlgItem(page, IDC_WM_REGIST)));
            Standin_FailRegistryWriteAfter(point);
            Standin_SheetPress(sheet, PSBTN_OK);
            // Failures are turned off before Cancel and before stored() reads the key.
            Standin_FailRegistryWriteAfter(-1);
            closed = !IsWindow(sheet);
            // A refused OK leaves the sheet open, so it is cancelled to let runSheet return.
            if (!closed) Standin_SheetPress(sheet, PSBTN_CANCEL);
        });
        std::vector<std::u16string> now = stored();
        if (now == after) {
            // Stored whole; a later page's own write may still keep the sheet.
            stored_whole = true;
            continue;
        }
        EXPECT_EQ(now, before) << point;
        EXPECT_FALSE(closed) << "closed with OK at point " << point;
        ASSERT_EQ(Standin_MessageBoxCount(), 1u) << point;
        STANDIN_MESSAGEBOX box{};
        ASSERT_TRUE(Standin_GetMessageBox(0, &box));
        WCHAR want[256] = {};
        LoadStringW(ghInstance, IDS_SETTINGS_NOT_STORED, want, 256);
        EXPECT_EQ(std::u16string(box.text), want) << point;
    }
    // At least one point must let the save finish; otherwise the loop tested only failures.
    EXPECT_TRUE(stored_whole);
}

// The page with its own control table: the list shows the stamps, the
// comment line its hint, and registering reaches the stamps.
TEST(WmBuiltInPage, TheControlTableRunsTheListAndTheComment) {
    // The built-in start uses the page's own control table instead of kWmRows.
    ft::startBuiltIn();
    {
        qt::PrinterFixture fx;
        ft::Session s(fx, fx.printerName());
        // Entry 1 has nothing to delete, so the delete button is expected to be disabled below.
        ASSERT_TRUE(ft::setNumber(DDMID_WM_SELECT, s.dm(), s.pd(), 1));
        bool ran = false;
        ft::runSheet(s, UI_SHEET_DOCUMENT, [&](HWND sheet) {
            ASSERT_TRUE(Standin_SheetSelect(sheet, kWatermarkTab));
            HWND page = (HWND)SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
            ASSERT_NE(page, nullptr);
            ran = true;
            // A fresh model got the twenty default stamps.
            EXPECT_EQ(SendMessageW(GetDlgItem(page, IDC_WM_LIST), LB_GETCOUNT, 0, 0), 22);
            EXPECT_EQ(SendMessageW(GetDlgItem(page, IDC_WM_LIST), LB_GETCURSEL, 0, 0), 1);
            WCHAR hint[128] = {}, want[128] = {};
            GetDlgItemTextW(page, IDC_WM_COMMENT, hint, 128);
            LoadStringW(ghInstance, IDS_WM_COMMENT, want, 128);
            EXPECT_EQ(std::u16string(hint), want);
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, IDC_WM_REGIST)));
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_WM_DELETE)));
            EXPECT_EQ((WNDPROC)GetWindowLongPtrW(GetDlgItem(page, IDC_WM_PREVIEW), GWLP_WNDPROC),
                      uiWMPreviewCtlProc);
            // Painted as a person sees it, the preview draws the page and
            // remembers where.
            uiWMPreviewState() = WMPreviewState{};
            EXPECT_TRUE(Standin_SnapshotWindow(sheet, (qt::buildDir() + "/wm_page.png").c_str()));
            RECT drawn = uiWMPreviewState().sRctWMPreviewCtl;
            EXPECT_GT(drawn.right - drawn.left, 0);
            EXPECT_GT(drawn.bottom - drawn.top, 0);
            Standin_SheetPress(sheet, PSBTN_CANCEL);
        });
        EXPECT_TRUE(ran);
        // The stamp list is freed while the session that owns it still exists.
        uiWMRemoveAllList(&s.lp->uiData->stamps, 100);
    }
    Standin_User32Reset();
    ui_End();
    Standin_SetModalScript(nullptr, nullptr);
}

} // namespace
