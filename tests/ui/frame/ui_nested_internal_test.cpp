// Apply and Cancel through the common property-sheet host, and the child
// dialogs and nested sheets that push buttons open, run by script: the save
// slots, the nesting level and what the opening page sees afterwards.
#include "controls/ui_buttons_nest.h"
#include "frame/ui_apply.h"
#include "support/ui_frame_support.h"
#include "support/ui_model.h"

#include "standin/sheets.h"

#include <filesystem>
#include <functional>

namespace {

using ft::recordRow;

// One-entry selector list shared by both row tables. Every page and child dialog in these tests
// therefore reads and writes only DDMID_ORIENTATION.
const DevSel kOrientation[] = {{DDMID_ORIENTATION, UI_REFRESH_ALL}};
// Row table that SetUp gives each top-level page, with recordRow as the handler. Control 1015 is
// later checked as the last control reached in a PSN_SETACTIVE pass.
const UiIdTbl kPageRows[] = {
    {1015, 1, kOrientation, UI_CTL_COMBO, recordRow, nullptr, -1, -1, nullptr},
};
// Row table that SetUp gives the four child dialogs. The refusal test makes control 1803 from this
// table answer PSN_KILLACTIVE with 1.
const UiIdTbl kChildRows[] = {
    {1803, 1, kOrientation, UI_CTL_RADIO, recordRow, nullptr, -1, -1, nullptr},
};
// Dialog directory that SetUp fills through ft::startFrame. It has one entry per UI_DIALOG_COUNT,
// and entries SetUp does not set stay zeroed.
UiControlInfo kDirectory[UI_DIALOG_COUNT] = {};

// Reads orientation from the session's working devmode. The tests compare it with 1, the value
// Cancel returns to in the failed-conversion test, or with 2, the value they set.
DWORD orientation(const ft::Session& s) {
    return ddm_GetNumber(DDMID_ORIENTATION, s.dm(), s.pd());
}

class Nested : public ::testing::Test {
  protected:
    // Before each test, the four pages reachable from the top-level sheet get kPageRows and the
    // four child dialogs get kChildRows, each with a row count of one.
    void SetUp() override {
        ft::startFrame(kDirectory, [](UiControlInfo* d) {
            for (int n : {UI_DLG_PAPER, UI_DLG_GRAPHICS, UI_DLG_USER_SETTING, UI_DLG_MONITOR})
                d[n] = {kPageRows, (WORD)std::size(kPageRows), 0, 0};
            for (int n : {UI_DLG_OHP, UI_DLG_MARGIN, UI_DLG_COLOR, UI_DLG_DETAIL})
                d[n] = {kChildRows, (WORD)std::size(kChildRows), 0, 0};
        });
    }
    // Pairs with ft::startFrame in SetUp, so each test begins by installing its own directory.
    void TearDown() override { ft::endFrame(); }
};

// ---- The top-level sheet through the common host ----

struct HostRun {
    // Session whose uiData receives the host function, the host handle and the page handles.
    ft::Session* session;
    // Passed to ui_PropSheetInit and stored as monitorPage. When it is true the sheet has six
    // pages instead of five, as the first test checks.
    bool monitor;
    // Holds the completed page structures whose addresses are handed to the host.
    std::vector<PROPSHEETPAGEW> pages;
    // Page handles returned by CPSFUNC_ADD_PROPSHEETPAGEW, in page order. uiData->pageHandles
    // points into this vector, so the run must outlive the sheet.
    std::vector<HANDLE> handles;
    // One (handle, result) pair per SET_RESULT notification, in the order the host delivers them.
    std::vector<std::pair<HANDLE, LRESULT>> results;
    // Script run on the modal sheet. sheetScript moves it into a local before calling it.
    std::function<void(HWND)> script;
};
// Global because the host callback receives no pointer to the run. It is set only for the duration
// of runHost.
HostRun* gHost = nullptr;

// INIT builds and adds the document pages, GET_INFO_HEADER supplies the title and flags, and
// SET_RESULT logs each page result. Every reason returns 1.
LONG hostCallback(PROPSHEETUI_INFO* info, LPARAM lParam) {
    HostRun& run = *gHost;
    UiData* data = run.session->lp->uiData;
    switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
        int count = 0;
        // Returns a page list with its length in count. The list is released with
        // ui_PropSheetDelete once every page has been copied and added.
        PROPSHEETPAGEW* list = ui_PropSheetInit(UI_SHEET_DOCUMENT, &count, run.monitor);
        data->monitorPage = run.monitor;
        // The host function and handle are stored before any page is added, so the page code can
        // reach the common sheet later.
        data->pfnComPropSheet = info->pfnComPropSheet;
        data->hComPropSheet = info->hComPropSheet;
        // Reserving up front means emplace_back never reallocates, so the page addresses already
        // handed to the host stay unchanged as later pages are added.
        run.pages.reserve(count);
        for (int i = 0; i < count; ++i) {
            PROPSHEETPAGEW& p = run.pages.emplace_back(list[i]);
            p.dwSize = sizeof p;
            p.hInstance = ghInstance;
            // lParam carries the session's lp to every page.
            p.lParam = (LPARAM)run.session->lp;
            run.handles.push_back((HANDLE)info->pfnComPropSheet(
                info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW, (LPARAM)&p, 0));
        }
        ui_PropSheetDelete(list);
        // The handles are published only after every page is added. pageCount is narrowed to WORD,
        // which holds the five or six pages easily.
        data->pageHandles = run.handles.data();
        data->pageCount = (WORD)run.handles.size();
        return 1;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
        // Static, so the title pointer stays valid after the callback returns.
        static WCHAR title[] = u"Printer";
        auto* hdr = (PROPSHEETUI_INFO_HEADER*)lParam;
        hdr->pTitle = title;
        hdr->Flags = PSUIHDRF_NOAPPLYNOW;
        return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT: {
        auto* sr = (SETRESULT_INFO*)lParam;
        // Each page result is logged and also copied into info->Result. With two reports, the
        // second one is what remains in info->Result.
        run.results.push_back({sr->hSetResult, sr->Result});
        info->Result = (ULONG_PTR)sr->Result;
        return 1;
    }
    default:
        return 1;
    }
}

// Acts only on a sheet and only while a script is set. Moving the script into a local lets this
// frame own the callable while it runs.
void sheetScript(HWND window, const STANDIN_MODAL_INFO* info, void*) {
    if (info->kind == STANDIN_MODAL_SHEET && gHost && gHost->script) {
        auto script = std::move(gHost->script);
        script(window);
    }
}

// Links the built compstui.dll into the fixture's system32, loads it and calls
// CommonPropertySheetUIW with hostCallback. Returns the entry's result, or -1 when the export is
// missing.
LONG runHost(const qt::PrinterFixture& fx, HostRun& run) {
    std::string sys = fx.root() + "/system32";
    std::filesystem::create_directories(sys);
    // The throwing overload of create_symlink fails if the link already exists, so the existence
    // check lets a fixture root be reused.
    if (!std::filesystem::exists(sys + "/compstui.dll"))
        std::filesystem::create_symlink(
            std::filesystem::absolute(qt::buildDir() + "/lib/compstui.dll"), sys + "/compstui.dll");
    HMODULE host = LoadLibraryA("compstui.dll");
    EXPECT_NE(host, nullptr);
    auto entry = (PFNCOMMONPROPERTYSHEETUIW)(void*)GetProcAddress(host, "CommonPropertySheetUIW");
    EXPECT_NE(entry, nullptr);
    // gHost and the modal script must be in place before the entry runs, because the sheet is
    // shown and scripted inside that call.
    gHost = &run;
    Standin_SetModalScript(sheetScript, nullptr);
    DWORD result = 0;
    LONG r = entry ? entry(nullptr, hostCallback, 0, &result) : -1;
    // Cleared after the call so later modal windows never see a pointer to this stack-held run.
    gHost = nullptr;
    FreeLibrary(host);
    return r;
}

TEST_F(Nested, ApplyOfTwoPagesConvertsAndSavesOnceAndReportsEachUnderItsOwnHandle) {
    qt::PrinterFixture fx;
    // The same edit runs twice, once without and once with the monitor page.
    for (bool monitor : {false, true}) {
        ft::Session s(fx, fx.printerName());
        HostRun run{&s, monitor, {}, {}, {}, {}};
        run.script = [&](HWND sheet) {
            int last = (int)run.handles.size() - 1; // the user-settings page
            ASSERT_TRUE(Standin_SheetSelect(sheet, last));
            // Collate set without the private flag: the conversion brings
            // them in step before the save.
            ASSERT_TRUE(ft::setNumber(DDMID_ORIENTATION, s.dm(), s.pd(), 2));
            s.dm()->dm.dmCollate = 1;
            ASSERT_TRUE(ft::setNumber(DDMID_PRIVATE_COLLATE, s.dm(), s.pd(), 0));
            Standin_SheetPress(sheet, PSBTN_OK);
        };
        runHost(fx, run);
        // Five document pages, or six with the monitor page.
        ASSERT_EQ(run.handles.size(), monitor ? 6u : 5u);
        ASSERT_EQ(run.results.size(), 2u) << monitor;
        // The two OK results arrive under the first page's handle and then the last page's handle.
        EXPECT_EQ(run.results[0], std::make_pair(run.handles.front(), (LRESULT)CPSUI_OK));
        EXPECT_EQ(run.results[1], std::make_pair(run.handles.back(), (LRESULT)CPSUI_OK));
        EXPECT_TRUE(s.lp->uiData->applied);
        EXPECT_EQ(s.dm()->dm.dmCollate, 0);
        // Slot 0 is byte-equal to the working devmode, so the save copied the converted devmode
        // whole.
        EXPECT_EQ(std::memcmp(s.lp->slots[0]->devmode, s.dm(), sizeof(VrmDevmode)), 0);
        EXPECT_EQ(ddm_GetNumber(DDMID_ORIENTATION, s.lp->slots[0]->devmode, s.pd()), 2u);
    }
}

TEST_F(Nested, AFailedConversionReportsNoPageAndKeepsTheSheetOpen) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    HostRun run{&s, false, {}, {}, {}, {}};
    // Kept so the device data can be put back after the failing OK and before Cancel.
    DddHandle* ddd = s.lp->uiData->ddd;
    bool stayed = false;
    run.script = [&](HWND sheet) {
        ASSERT_TRUE(Standin_SheetSelect(sheet, 1));
        ASSERT_TRUE(ft::setNumber(DDMID_ORIENTATION, s.dm(), s.pd(), 2));
        s.lp->uiData->ddd = nullptr; // the device data is gone
        Standin_SheetPress(sheet, PSBTN_OK);
        // Sampled right after OK, while the sheet should still be showing.
        stayed = IsWindow(sheet) && IsWindowVisible(sheet);
        s.lp->uiData->ddd = ddd;
        Standin_SheetPress(sheet, PSBTN_CANCEL);
    };
    runHost(fx, run);
    EXPECT_TRUE(stayed);
    // With the conversion failing, no page result was reported at all.
    EXPECT_TRUE(run.results.empty());
    EXPECT_FALSE(s.lp->uiData->applied);
    // Cancel went back to the slot of the start.
    EXPECT_EQ(orientation(s), 1u);
}

// Applies 2 through uiParentApply, changes the value to 1 and then cancels. Ending at 2 shows that
// Cancel restores the applied value, not the starting one.
TEST_F(Nested, CancelOfTheSheetRestoresTheLastApply) {
    qt::PrinterFixture fx;
    ft::Session s(fx, fx.printerName());
    HostRun run{&s, false, {}, {}, {}, {}};
    run.script = [&](HWND sheet) {
        ASSERT_TRUE(ft::setNumber(DDMID_ORIENTATION, s.dm(), s.pd(), 2));
        // Apply: a page's SETACTIVE clears the end-copy flag of the pass.
        ASSERT_TRUE(Standin_SheetSelect(sheet, 1));
        UiMsgInfo info;
        HWND page = (HWND)SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
        // Binds the current page window, the sheet and the graphics dialog id before uiParentApply
        // uses them.
        uiInitMsgInfo(page, sheet, UI_DLG_GRAPHICS, &info);
        EXPECT_EQ(uiParentApply(&info, s.lp), PSNRET_NOERROR);
        ASSERT_TRUE(ft::setNumber(DDMID_ORIENTATION, s.dm(), s.pd(), 1));
        ASSERT_TRUE(Standin_SheetSelect(sheet, 0));
        Standin_SheetPress(sheet, PSBTN_CANCEL);
    };
    runHost(fx, run);
    EXPECT_EQ(orientation(s), 2u);
}

// ---- Child dialogs ----

const DialogInfo kOhp[1] = {{509, uiDlgOhpSheet, UI_DLG_OHP, {-1, 0}}};
// Same dialog as kOhp but with UI_DLG_NONE, so no row table backs it. It is used for the
// level-bound case.
const DialogInfo kNoTable[1] = {{509, uiDlgOhpSheet, UI_DLG_NONE, {-1, 0}}};
// Same dialog but with no dialog procedure.
const DialogInfo kNoProc[1] = {{509, nullptr, UI_DLG_OHP, {-1, 0}}};
const ButtonInfo kOpenOhp = {UI_BTN_DIALOG, kOhp, 1, -1, 0, 0};
const ButtonInfo kOpenNoTable = {UI_BTN_DIALOG, kNoTable, 1, -1, 0, 0};
const ButtonInfo kOpenNoProc = {UI_BTN_DIALOG, kNoProc, 1, -1, 0, 0};
// Button with a null dialog list and a count of 0.
const ButtonInfo kNoDialogs = {UI_BTN_DIALOG, nullptr, 0, -1, 0, 0};
// Button row 1000 whose aux is the ButtonInfo. Tests copy it and swap aux to try other buttons.
const UiIdTbl kButton = {1000, 0, nullptr, UI_CTL_BUTTON, nullptr, &kOpenOhp, -1, -1, nullptr};

// Body run on the modal child dialog, passed to the modal hook as its context.
struct Child {
    std::function<void(HWND)> body;
};
void childScript(HWND window, const STANDIN_MODAL_INFO* info, void* context) {
    // Sheets are ignored, so a nested sheet never triggers a child body.
    if (info->kind != STANDIN_MODAL_DIALOG) return;
    auto* c = (Child*)context;
    if (c->body) c->body(window);
}

// Sends the BN_CLICKED WM_COMMAND a real click would produce, with the control's window as lParam.
void press(HWND dialog, int id) {
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(dialog, id));
}

// A paper page in its own parent window with its own session, plus message info ready for button
// calls.
struct Opened {
    ft::Session s;
    HWND page;
    UiMsgInfo info;
    explicit Opened(qt::PrinterFixture& fx) : s(fx, fx.printerName()) {
        page = ft::makePage(101, uiDlgPaperOutput, s);
        uiInitMsgInfo(page, GetParent(page), UI_DLG_PAPER, &info);
    }
    // The page goes before its session, as the sheet's pages do: its
    // destruction still reads the session through the window.
    ~Opened() {
        // Destroying the parent takes the page with it. The IsWindow check skips this when the
        // page is already gone.
        if (IsWindow(page)) DestroyWindow(GetParent(page));
    }
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;
};

TEST_F(Nested, CancelOfAChildRestoresItsOpeningStateAndThePageShowsIt) {
    qt::PrinterFixture fx;
    // Each closer, control 1091, IDCANCEL and WM_CLOSE, must undo both changes made inside the
    // child.
    for (int closer : {1091, IDCANCEL, 0 /* WM_CLOSE */}) {
        Opened o(fx);
        ASSERT_TRUE(ft::setNumber(DDMID_ORIENTATION, o.s.dm(), o.s.pd(), 2)); // before opening
        // Filled inside the child to show the level is 1 while the child is open.
        SHORT levelInside = -1;
        Child c{[&](HWND d) {
            levelInside = o.s.lp->level;
            EXPECT_EQ(o.s.lp->parent, o.page);
            ASSERT_TRUE(ft::setNumber(DDMID_ORIENTATION, o.s.dm(), o.s.pd(), 1));
            ASSERT_TRUE(ft::setNumber(DDMID_DUPLEX, o.s.dm(), o.s.pd(), 2));
            if (closer)
                press(d, closer);
            else
                SendMessageW(d, WM_CLOSE, 0, 0);
        }};
        Standin_SetModalScript(childScript, &c);
        // Cleared so the SETACTIVE events checked afterwards come only from this open and close.
        ft::events().clear();
        EXPECT_TRUE(uiButtonMakeScreen(&o.info, &kButton));
        EXPECT_EQ(levelInside, 1);
        EXPECT_EQ(o.s.lp->level, 0);
        EXPECT_EQ(orientation(o.s), 2u) << closer;
        EXPECT_EQ(Standin_User32LogCount("trap"), 0u);
        // The page's SETACTIVE pass read the restored value.
        auto sets = ft::eventsOf(WM_NOTIFY, PSN_SETACTIVE);
        ASSERT_FALSE(sets.empty());
        // The last SETACTIVE pass reached 1015, the page's own row.
        EXPECT_EQ(sets.back().control, 1015);
    }
}

// Replacement procedure for the page's parent. It logs PSM_CHANGED with wParam, the changed page,
// and passes every message on to DefWindowProcW.
LRESULT sheetRecorder(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == PSM_CHANGED) ft::events().push_back({-2, m, 0, wp, 0, 0});
    return DefWindowProcW(w, m, wp, lp);
}

TEST_F(Nested, OkOfAChildKeepsTheChangesAndMarksTheSheetChanged) {
    qt::PrinterFixture fx;
    Opened o(fx);
    // The previous procedure is not kept, so the parent now handles all messages through
    // sheetRecorder.
    SetWindowLongPtrW(GetParent(o.page), GWLP_WNDPROC, (LONG_PTR)sheetRecorder);
    Child c{[&](HWND d) {
        ASSERT_TRUE(ft::setNumber(DDMID_ORIENTATION, o.s.dm(), o.s.pd(), 2));
        press(d, 1092);
    }};
    Standin_SetModalScript(childScript, &c);
    ft::events().clear();
    EXPECT_TRUE(uiButtonMakeScreen(&o.info, &kButton));
    EXPECT_EQ(orientation(o.s), 2u);
    auto changed = ft::eventsOf(PSM_CHANGED);
    // Exactly one PSM_CHANGED is sent, and it names the opening page.
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ((HWND)changed[0].wParam, o.page);
    // The slot of the sheet still holds the start.
    EXPECT_EQ(ddm_GetNumber(DDMID_ORIENTATION, o.s.lp->slots[0]->devmode, o.s.pd()), 1u);
}

// With the refusal in place, pressing 1092 leaves the child open, and pressing 1091 then closes it
// despite the refusal.
TEST_F(Nested, ARefusalInsideTheChildKeepsItOpenOnOkButNotOnCancel) {
    qt::PrinterFixture fx;
    Opened o(fx);
    bool openAfterOk = false;
    Child c{[&](HWND d) {
        // Control 1803 answers 1 to PSN_KILLACTIVE.
        ft::answers()[{1803, PSN_KILLACTIVE}] = 1;
        press(d, 1092);
        openAfterOk = IsWindow(d) && IsWindowVisible(d);
        press(d, 1091);
    }};
    Standin_SetModalScript(childScript, &c);
    EXPECT_TRUE(uiButtonMakeScreen(&o.info, &kButton));
    EXPECT_TRUE(openAfterOk);
    EXPECT_EQ(Standin_User32LogCount("trap"), 0u);
}

// In each case no child body runs. The level and the orientation set just before the call must
// both survive.
TEST_F(Nested, ChildrenThatDoNotOpenLeaveTheLevelAndTheData) {
    qt::PrinterFixture fx;
    struct Case {
        const char* what;
        const ButtonInfo* button;
        std::function<void(Opened&)> prepare;
        BOOL answer;
    } cases[] = {
        {"no dialogs", &kNoDialogs, nullptr, FALSE},
        {"no procedure", &kOpenNoProc, nullptr, FALSE},
        {"page refuses", &kOpenOhp,
         [](Opened&) {
             // The opening page refuses to give up focus. The call still returns TRUE, but no
             // child appears.
             ft::answers()[{1015, PSN_KILLACTIVE}] = 1;
         },
         TRUE},
        {"level bound", &kOpenNoTable, [](Opened& o) { o.s.lp->level = UI_MAX_LEVEL; }, FALSE},
        {"slot missing", &kOpenOhp,
         [](Opened& o) {
             // Slot 1 is freed and set to null, so the call fails before any child is shown.
             GlobalFree(o.s.lp->slots[1]);
             o.s.lp->slots[1] = nullptr;
         },
         FALSE},
    };
    for (const Case& k : cases) {
        Opened o(fx);
        // Answers are cleared before prepare, so only the page-refuses case installs a refusal.
        ft::answers().clear();
        if (k.prepare) k.prepare(o);
        // Read after prepare, because the level-bound case raises the level itself.
        SHORT level = o.s.lp->level;
        bool opened = false;
        Child c{[&](HWND) { opened = true; }};
        Standin_SetModalScript(childScript, &c);
        // Copy of the button row with aux swapped to this case's button.
        UiIdTbl row = kButton;
        row.aux = k.button;
        ASSERT_TRUE(ft::setNumber(DDMID_ORIENTATION, o.s.dm(), o.s.pd(), 2));
        EXPECT_EQ(uiButtonMakeScreen(&o.info, &row), k.answer) << k.what;
        EXPECT_FALSE(opened) << k.what;
        EXPECT_EQ(o.s.lp->level, level) << k.what;
        EXPECT_EQ(orientation(o.s), 2u) << k.what;
        // The level is put back to 0 before o is destroyed at the end of the iteration.
        o.s.lp->level = 0;
    }
}

// ---- A nested sheet ----

TEST_F(Nested, ANestedSheetStartsByTemplateAndItsCancelRestoresTheLastApplyInside) {
    qt::PrinterFixture fx;
    Opened o(fx);
    int start = -1;
    // A captureless lambda, so it converts to the plain function pointer Standin_SetModalScript
    // takes. The body reaches it through the context argument.
    auto script = [](HWND window, const STANDIN_MODAL_INFO* info, void* context) {
        if (info->kind != STANDIN_MODAL_SHEET) return;
        auto* body = (std::function<void(HWND)>*)context;
        (*body)(window);
    };
    std::function<void(HWND)> body = [&](HWND sheet) {
        // Records the page shown first. Page 2 is expected.
        start = Standin_SheetCurrent(sheet);
        EXPECT_EQ(o.s.lp->level, 1);
        ASSERT_TRUE(ft::setNumber(DDMID_ORIENTATION, o.s.dm(), o.s.pd(), 2));
        // Apply inside: kept in the slot of the level.
        ASSERT_TRUE(Standin_SheetSelect(sheet, 0));
        HWND page = (HWND)SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
        UiMsgInfo inner;
        // The inner info names the outer page as parent, since the nested sheet was opened from
        // that page.
        uiInitMsgInfo(page, o.page, UI_DLG_COLOR, &inner);
        // Apply inside the nested sheet, at level 1.
        EXPECT_EQ(uiChildApply(&inner), PSNRET_NOERROR);
        ASSERT_TRUE(ft::setNumber(DDMID_ORIENTATION, o.s.dm(), o.s.pd(), 1));
        ASSERT_TRUE(Standin_SheetSelect(sheet, 2));
        Standin_SheetPress(sheet, PSBTN_CANCEL);
    };
    Standin_SetModalScript(script, &body);
    UiIdTbl row = kButton;
    // Row swapped to ButtonGrpDetAll, the button that opens the nested sheet.
    row.aux = &ButtonGrpDetAll;
    EXPECT_TRUE(uiButtonMakeScreen(&o.info, &row));
    EXPECT_EQ(start, 2); // template 504
    EXPECT_EQ(o.s.lp->level, 0);
    EXPECT_EQ(orientation(o.s), 2u);
    // The end-copy flag is off once the nested sheet has closed.
    EXPECT_FALSE(uiGetEndCopy());
}

TEST_F(Nested, ANestedSheetWithoutItsCaptionIsAbandonedWithTheLevelRestored) {
    qt::PrinterFixture fx;
    Opened o(fx);
    ASSERT_TRUE(ft::setNumber(DDMID_ORIENTATION, o.s.dm(), o.s.pd(), 2));
    bool shown = false;
    auto script = [](HWND, const STANDIN_MODAL_INFO*, void* context) { *(bool*)context = true; };
    Standin_SetModalScript(script, &shown);
    // A module without the caption's text stands for the resource library.
    HINSTANCE library = ghInstance;
    // compstui.dll has no string 76, as checked next, so it serves as a library lacking the
    // caption.
    HMODULE other = LoadLibraryW(qt::W(qt::buildDir() + "/lib/compstui.dll").c_str());
    ASSERT_NE(other, nullptr);
    WCHAR text[8] = {};
    ASSERT_LE(LoadStringW(other, 76, text, 8), 0);
    UiIdTbl row = kButton;
    row.aux = &ButtonGrpColor;
    // ghInstance is swapped only around the call and restored before the module is freed.
    ghInstance = other;
    BOOL answer = uiButtonMakeScreen(&o.info, &row);
    ghInstance = library;
    FreeLibrary(other);
    EXPECT_FALSE(answer);
    EXPECT_FALSE(shown);
    EXPECT_EQ(o.s.lp->level, 0);
    // The parent link is cleared again along with the level.
    EXPECT_EQ(o.s.lp->parent, nullptr);
    EXPECT_EQ(orientation(o.s), 2u);
}

TEST_F(Nested, DocumentButtonsOpenOnlyWebAddresses) {
    qt::PrinterFixture fx;
    Opened o(fx);
    const std::u16string home = u"https://qova.example.org/";
    // For this button, count holds the string id of the address.
    ASSERT_EQ(ButtonPprHomePage.count, 1839); // the string of the address
    WCHAR text[UI_DOCUMENT_CHARS + 2] = {};
    ASSERT_GT(LoadStringW(ghInstance, 1839, text, UI_DOCUMENT_CHARS + 2), 0);
    ASSERT_EQ(std::u16string(text), home);
    // shellAnswer is what the shell call reports, and ShellExecute results above 32 mean success,
    // so 2 is a failure. answer is 0 only when the address opened.
    struct Case {
        const char* what;
        int string;
        INT_PTR shellAnswer;
        int answer;
        bool called;
    } cases[] = {
        {"web address", 1839, 42, 0, true},
        {"the shell fails", 1839, 2, 1, true},
        {"plain text", 1838, 42, 1, false},
        {"no such string", 1840, 42, 1, false},
    };
    for (const Case& k : cases) {
        // Copy of the home-page button with its string id replaced.
        ButtonInfo button = ButtonPprHomePage;
        button.count = k.string;
        UiIdTbl row = kButton;
        row.aux = &button;
        Standin_SetShellExecuteResult(k.shellAnswer);
        size_t before = Standin_ShellCallCount();
        EXPECT_EQ(uiButtonCommand(&o.info, WM_COMMAND, 0, 0, &row), k.answer) << k.what;
        ASSERT_EQ(Standin_ShellCallCount() - before, k.called ? 1u : 0u) << k.what;
        if (!k.called) continue;
        STANDIN_SHELLCALL call{};
        ASSERT_TRUE(Standin_GetShellCall(before, &call));
        EXPECT_EQ(std::u16string(call.verb), u"open");
        EXPECT_EQ(std::u16string(call.file), home);
    }
    // Shell result restored to a success value for later tests.
    Standin_SetShellExecuteResult(42);
}

// ---- The check of the button's field ----

TEST_F(Nested, TheCheckFlagOpensNothingForADimmedFieldAndFailsOnAnEngineError) {
    // Interleaved transparencies dimmed while no duplex unit is installed.
    qt::PrinterFixture fx(
        qt::modelWithFieldDimmedWithoutDuplexUnit(DDMID_SLIP_SHEET, "No duplex unit."));
    // The OHP button has its check flag set and points at DDMID_SLIP_SHEET, the field the fixture
    // dims without a duplex unit.
    ASSERT_EQ(ButtonPprOhpSheet.check, 1);
    ASSERT_EQ(ButtonPprOhpSheet.ddmid, DDMID_SLIP_SHEET);
    struct Case {
        const char* what;
        DWORD duplexUnit;
        bool engineGone;
        BOOL answer;
        bool opens;
    } cases[] = {
        {"dimmed", 0, false, TRUE, false},
        {"allowed", 1, false, TRUE, true},
        {"engine error", 1, true, FALSE, false},
    };
    for (const Case& k : cases) {
        Opened o(fx);
        // A duplexUnit of 0 dims the field.
        ASSERT_TRUE(ft::setNumber(DDMID_DUPLEX_UNIT, o.s.dm(), o.s.pd(), k.duplexUnit));
        ASSERT_TRUE(ft::setNumber(DDMID_ORIENTATION, o.s.dm(), o.s.pd(), 2));
        bool opened = false;
        Child c{[&](HWND d) {
            opened = true;
            press(d, 1091);
        }};
        Standin_SetModalScript(childScript, &c);
        UiIdTbl row = kButton;
        row.aux = &ButtonPprOhpSheet;
        DddHandle* ddd = o.s.lp->uiData->ddd;
        // A null ddd makes the engine query fail. It is restored right after the call.
        if (k.engineGone) o.s.lp->uiData->ddd = nullptr;
        ft::events().clear();
        EXPECT_EQ(uiButtonMakeScreen(&o.info, &row), k.answer) << k.what;
        o.s.lp->uiData->ddd = ddd;
        EXPECT_EQ(opened, k.opens) << k.what;
        EXPECT_EQ(o.s.lp->level, 0) << k.what;
        EXPECT_EQ(orientation(o.s), 2u) << k.what;
        // A click that opens nothing leaves the page alone.
        if (!k.opens) {
            // No PSN_KILLACTIVE event, so the page was never asked to give up focus.
            EXPECT_TRUE(ft::eventsOf(WM_NOTIFY, PSN_KILLACTIVE).empty()) << k.what;
        }
    }
}

} // namespace
