// The document and device sheets through the common property-sheet host on
// the default model: what the caller gets back after OK and Cancel, the pages
// each sheet adds, the information header, failures of INIT and of the
// result, the printer's own sheet with and without the right to write, and
// the host or its entry point missing.
#include "support/ui_frame_support.h"
#include "support/ui_model.h"

#include "jbw_fake.h"

#include "common/pd_printerdata.h"

#include "standin/advapi32.h"
#include "standin/kernel32.h"
#include "standin/winspool.h"

#include <filesystem>
#include <functional>

namespace {

using ft::recordRow;

// Full size of the driver's DEVMODE. The tests expect dmSize plus dmDriverExtra to equal it, and
// an output capacity one byte below it is refused.
constexpr DWORD kDevmodeBytes = sizeof(VrmDevmode);
constexpr SHORT kLandscape = 2; // dmOrientation

const DevSel kOrientation[] = {{DDMID_ORIENTATION, UI_REFRESH_ALL}};
const DevSel kDuplexUnit[] = {{DDMID_DUPLEX_UNIT, UI_REFRESH_ALL}};
// One row on the paper page: control 1015 is a combo bound to orientation, handled by recordRow.
// writeOnPage uses it through kPaperRows[0] to change orientation as a user would.
const UiIdTbl kPaperRows[] = {
    {1015, 1, kOrientation, UI_CTL_COMBO, recordRow, nullptr, -1, -1, nullptr},
};
// The same control id on the initial-settings page, bound to the duplex unit. The printer-sheet
// tests write it and then read the stored value back through storedNumber.
const UiIdTbl kInitRows[] = {
    {1015, 1, kDuplexUnit, UI_CTL_COMBO, recordRow, nullptr, -1, -1, nullptr},
};
// Control directory indexed by dialog number. It is zeroed, so every dialog other than the two
// filled in SetUp has no rows.
UiControlInfo kDirectory[UI_DIALOG_COUNT] = {};

// ---- What the host and the sheet's user do ----

std::function<void(HWND)> gScript;

// Installed as the modal hook in SetUp and ignores anything but a property sheet. The script is
// moved out and gScript cleared before it runs, so each script runs for one sheet only. A sheet
// the script itself opens finds no script, and with none set the hook returns without touching the
// sheet.
void modalScript(HWND window, const STANDIN_MODAL_INFO* info, void*) {
    if (info->kind != STANDIN_MODAL_SHEET || !gScript) return;
    auto script = std::move(gScript);
    gScript = nullptr;
    script(window);
}

// The page window, not the sheet, is what uiGetHwndUiData and uiInitMsgInfo work from, so callers
// go through this to reach the session data.
HWND currentPage(HWND sheet) {
    return (HWND)SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
}

// A setting changed as a control of the current page changes it.
void writeOnPage(HWND sheet, int dlgNo, const UiIdTbl& row, DWORD value) {
    UiMsgInfo info;
    // The message info is tied to the page now selected, so the write lands on whichever page the
    // sheet shows at this moment.
    uiInitMsgInfo(currentPage(sheet), sheet, dlgNo, &info);
    const DevSel* field = uiGetNowDmData(&row);
    // The field's type decides the width of the value handed over. SHORT and WORD fields get a
    // 16-bit copy; every other type gets the DWORD itself. For kLandscape, 2 is copied into w and
    // &w is passed.
    WORD type = uiGetDmDataType(field);
    WORD w = (WORD)value;
    const void* v = type == CDM_TYPE_SHORT || type == CDM_TYPE_WORD ? (const void*)&w : &value;
    WORD* changed = nullptr;
    // ASSERT in a void helper only leaves the helper, so the calling script still goes on to press
    // its button. uiSetRightData reports in changed which rows need redrawing.
    ASSERT_EQ(uiSetRightData(&info, field, type, v, &changed), UI_SET_ACCEPTED);
    // Redraws the rows uiSetRightData marked, as the real control handler would after a change.
    EXPECT_TRUE(uiUpdateDisplay(&row, changed, &info));
}

std::function<void(HWND)> press(int button) {
    return [button](HWND sheet) { EXPECT_TRUE(Standin_SheetPress(sheet, button)); };
}

// Changes orientation before pressing, so a test can tell from dmOrientation whether the page's
// change reached the caller.
std::function<void(HWND)> landscapeThen(int button) {
    return [button](HWND sheet) {
        writeOnPage(sheet, UI_DLG_PAPER, kPaperRows[0], kLandscape);
        EXPECT_TRUE(Standin_SheetPress(sheet, button));
    };
}

// Reads tab titles by index until Standin_SheetTab fails, so the result is in the order the sheet
// shows its pages.
std::vector<std::u16string> tabs(HWND sheet) {
    std::vector<std::u16string> out;
    const WCHAR* title = nullptr;
    for (int i = 0; Standin_SheetTab(sheet, i, &title); ++i)
        out.emplace_back(title);
    return out;
}

// The reasons a sheet callback heard, the pages it added and the header it
// gave, around the real callback.
struct Observed {
    // The real sheet callback being watched, and the host function pointer it was given at INIT,
    // which recordingHost forwards to.
    PFNPROPSHEETUI target = nullptr;
    PFNCOMPROPSHEET host = nullptr;
    // Calls counted per reason code. Only codes 0 to 3 are counted; observing ignores any higher
    // code.
    int reasons[4] = {};
    std::vector<HANDLE> added;
    std::vector<HANDLE> kept;            // the session's page handles after INIT
    std::vector<HPROPSHEETPAGE> offered; // every page the callback added
    int refuseAdd = -1;                  // that add answers 0 without the host
    // Copied after the callback filled it. The title pointer inside is not used after the session
    // ends; the string is copied into title instead.
    PROPSHEETUI_INFO_HEADER header{};
    std::u16string title; // the header's title, read while the session lives
    std::vector<LONG> results;
    std::vector<HANDLE> resultHandles; // the page each result came under
};
// Set only while observe runs. recordingHost and observing dereference it without a check, so they
// must never be called outside observe.
Observed* gObserved = nullptr;

// Stands in for the host function the callback received. Every page offered is recorded first.
// When its index equals refuseAdd, 0 is returned and the host never sees that page; for example,
// refuseAdd 2 refuses the third add. Otherwise the call is forwarded and the handle the host
// returned is recorded.
LONG_PTR recordingHost(HANDLE h, UINT function, LPARAM a, LPARAM b) {
    Observed& o = *gObserved;
    if (function == CPSFUNC_ADD_HPROPSHEETPAGE) {
        o.offered.push_back((HPROPSHEETPAGE)a);
        if ((int)o.offered.size() - 1 == o.refuseAdd) return 0;
    }
    LONG_PTR r = o.host(h, function, a, b);
    if (function == CPSFUNC_ADD_HPROPSHEETPAGE) o.added.push_back((HANDLE)r);
    return r;
}

LONG observing(PROPSHEETUI_INFO* info, LPARAM lParam) {
    Observed& o = *gObserved;
    if (info->Reason < 4) ++o.reasons[info->Reason];
    if (info->Reason == PROPSHEETUI_REASON_INIT) {
        // The swap must happen before the real callback runs, so that every page it adds during
        // INIT passes through recordingHost.
        o.host = info->pfnComPropSheet;
        info->pfnComPropSheet = recordingHost;
    }
    LONG r = o.target(info, lParam);
    // Only a successful INIT has a session. Its page handles are read from the UiData behind
    // UserData, so the test can check that the session kept exactly the handles the host returned.
    if (info->Reason == PROPSHEETUI_REASON_INIT && r > 0) {
        const UiData* d = ((UiLParam*)info->UserData)->uiData;
        o.kept.assign(d->pageHandles, d->pageHandles + d->pageCount);
    }
    if (info->Reason == PROPSHEETUI_REASON_GET_INFO_HEADER) {
        o.header = *(PROPSHEETUI_INFO_HEADER*)lParam;
        if (o.header.pTitle) o.title = o.header.pTitle;
    }
    if (info->Reason == PROPSHEETUI_REASON_SET_RESULT) {
        o.results.push_back(r);
        // Records which page each result came under, so a test can check that every page reports
        // its own result.
        o.resultHandles.push_back(((SETRESULT_INFO*)lParam)->hSetResult);
    }
    return r;
}

// Runs a whole sheet session through CallCompstui with observing in front of target. It returns
// CallCompstui's answer and leaves the sheet's result in result. Both globals are cleared
// afterwards, so a later sheet sees neither this record nor a leftover script.
LONG observe(Observed& o, PFNPROPSHEETUI target, LPARAM header, DWORD* result,
             std::function<void(HWND)> script) {
    o.target = target;
    gObserved = &o;
    gScript = std::move(script);
    LONG r = CallCompstui(nullptr, observing, header, result);
    gObserved = nullptr;
    gScript = nullptr;
    return r;
}

class Sheets : public ::testing::Test {
  protected:
    // The model string goes to the printer fixture. Empty selects the default model; MonitorSheets
    // passes another.
    explicit Sheets(const std::string& model = {}) : fx_(model) {}
    void SetUp() override {
        // Fills the directory inside startFrame, which therefore sees the paper and
        // initial-settings rows from the start.
        ft::startFrame(kDirectory, [](UiControlInfo* d) {
            d[UI_DLG_PAPER] = {kPaperRows, (WORD)std::size(kPaperRows), 0, 0};
            d[UI_DLG_INIT] = {kInitRows, (WORD)std::size(kInitRows), 0, 0};
        });
        Standin_SetModalScript(modalScript, nullptr);
        printer_ = fx_.open(PRINTER_ALL_ACCESS);
        ASSERT_NE(printer_, nullptr);
        // An installed printer: its data and the spool-side module name stored.
        DddHandle* ddd = cddd_Open(printer_);
        ASSERT_NE(ddd, nullptr);
        // Stores the printer's data as installation would. The printer-sheet tests rely on the
        // duplex unit starting at 1.
        ASSERT_TRUE(UpgradePrinterProperties(printer_, ddd));
        cddd_Close(ddd);
        name_ = fx_.printerName();
        // Caches made once a process stay out of the counts.
        VrmDevmode out{};
        // One cancelled prompt runs before the baseline is taken, so caches built on first use are
        // not counted as leaks by expectNothingLeft.
        gScript = press(PSBTN_CANCEL);
        properties(&out, nullptr, DM_PROMPT | DM_COPY);
        live_ = Standin_GlobalLiveBlocks();
    }
    void TearDown() override {
        if (printer_) ClosePrinter(printer_);
        gScript = nullptr;
        ft::endFrame();
    }

    LONG properties(VrmDevmode* out, const DEVMODEW* in, DWORD mode) {
        // const_cast only because the entry point's signature takes a non-const input DEVMODE.
        return DrvDocumentProperties(nullptr, printer_, name_.data(), (DEVMODEW*)out,
                                     const_cast<DEVMODEW*>(in), mode);
    }
    // A DEVMODE of an application: the printer's with three copies.
    VrmDevmode application() {
        VrmDevmode in{};
        // DM_COPY without a prompt gives the printer's own DEVMODE. Setting three copies marks it
        // as the caller's, so a merge can be told from a fresh default.
        EXPECT_EQ(properties(&in, nullptr, DM_COPY), IDOK);
        in.dm.dmCopies = 3;
        return in;
    }
    DWORD storedNumber(DDMID id) {
        // Reads the printer data block fresh from the printer on each call and asks ddm_GetNumber
        // against a zeroed DEVMODE, so the answer reflects what is stored, not what a sheet holds.
        VrmDevmode dm{};
        PrinterDataBlock pd{};
        DddHandle* ddd = cddd_Open(printer_);
        EXPECT_NE(ddd, nullptr);
        EXPECT_EQ(pd_GetPrinterData(printer_, &pd, ddd), 1);
        cddd_Close(ddd);
        return ddm_GetNumber(id, &dm, &pd);
    }
    void expectNothingLeft() { EXPECT_EQ(Standin_GlobalLiveBlocks(), live_); }

    qt::PrinterFixture fx_;
    HANDLE printer_ = nullptr;
    std::u16string name_;
    long live_ = 0;
};

// ---- The document sheet from document properties ----

TEST_F(Sheets, OkHandsTheCallerTheMergedDevmodeWithThePagesChange) {
    VrmDevmode in = application();
    VrmDevmode out;
    // Every byte is set to 0xCD, so any field the call does not write stays visibly unwritten.
    std::memset(&out, 0xCD, sizeof out);
    gScript = landscapeThen(PSBTN_OK);
    EXPECT_EQ(properties(&out, &in.dm, DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER), IDOK);
    // Copies come from the caller's input, orientation from the page's change, and the size check
    // shows that the whole DEVMODE was written.
    EXPECT_EQ(out.dm.dmCopies, 3);
    EXPECT_EQ(out.dm.dmOrientation, kLandscape);
    EXPECT_EQ(out.dm.dmSize + out.dm.dmDriverExtra, kDevmodeBytes);
    expectNothingLeft();
}

TEST_F(Sheets, TheCallersDevmodeIsWrittenOnlyWhenConfirmedAndAskedFor) {
    struct Case {
        const char* what;
        std::function<void(HWND)> script;
        DWORD mode;
        LONG answer;
    } cases[] = {
        {"cancel", landscapeThen(PSBTN_CANCEL), DM_PROMPT | DM_COPY | DM_MODIFY, IDCANCEL},
        {"cancel at once", press(PSBTN_CANCEL), DM_PROMPT | DM_UPDATE, IDCANCEL},
        {"ok without update or copy", landscapeThen(PSBTN_OK), DM_PROMPT | DM_MODIFY, IDOK},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        VrmDevmode in = application();
        VrmDevmode out;
        std::memset(&out, 0xCD, sizeof out);
        const VrmDevmode before = out;
        gScript = std::move(c.script);
        EXPECT_EQ(properties(&out, &in.dm, c.mode), c.answer);
        // Byte-for-byte comparison against the 0xCD copy: not even the header of the output may
        // change.
        EXPECT_EQ(std::memcmp(&out, &before, sizeof out), 0);
        expectNothingLeft();
    }
}

TEST_F(Sheets, AnOutputThatCannotHoldTheDevmodeIsRefusedAndTheSessionEndsOnce) {
    VrmDevmode buffer;
    std::memset(&buffer, 0xCD, sizeof buffer);
    const VrmDevmode before = buffer;
    struct Case {
        const char* what;
        DEVMODEW* out;
        DWORD capacity;
    } cases[] = {
        {"no output", nullptr, kDevmodeBytes},
        {"one byte short", &buffer.dm, kDevmodeBytes - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fields in header order: size, reserved, printer, name, input DEVMODE, output, output
        // capacity, mode.
        DOCUMENTPROPERTYHEADER header{sizeof header, 0,     printer_,   name_.data(),
                                      nullptr,       c.out, c.capacity, DM_PROMPT | DM_COPY};
        Observed o;
        DWORD result = 0;
        EXPECT_EQ(observe(o, DrvDocumentPropertySheets, (LPARAM)&header, &result,
                          landscapeThen(PSBTN_OK)),
                  CPSUI_OK);
        // The refusal shows in the sheet's result and in every SET_RESULT answer. DESTROY arriving
        // exactly once shows the session is not torn down twice, and the buffer stays untouched.
        EXPECT_EQ((LONG)result, -1);
        ASSERT_FALSE(o.results.empty());
        for (LONG r : o.results)
            EXPECT_EQ(r, -1);
        EXPECT_EQ(o.reasons[PROPSHEETUI_REASON_DESTROY], 1);
        EXPECT_EQ(std::memcmp(&buffer, &before, sizeof buffer), 0);
        expectNothingLeft();
    }
}

TEST_F(Sheets, EachSheetAddsItsPagesInOrderAndKeepsTheirHandles) {
    struct Case {
        const char* what;
        bool device;
        std::vector<std::u16string> tabs;
    } cases[] = {
        {"document", false, {u"Paper", u"Graphics", u"Watermark", u"Fonts", u"User Settings"}},
        {"device", true, {u"Initial Settings", u"Options"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both headers are built each round; only the one matching the case is passed.
        DOCUMENTPROPERTYHEADER doc{sizeof doc, 0, printer_, name_.data(), nullptr, nullptr, 0, 0};
        DEVICEPROPERTYHEADER dev{sizeof dev, 0, printer_, nullptr};
        std::vector<std::u16string> shown;
        Observed o;
        DWORD result = 0;
        LONG r = observe(o, c.device ? DrvDevicePropertySheets : DrvDocumentPropertySheets,
                         c.device ? (LPARAM)&dev : (LPARAM)&doc, &result, [&](HWND sheet) {
                             shown = tabs(sheet);
                             Standin_SheetPress(sheet, PSBTN_CANCEL);
                         });
        EXPECT_EQ(r, CPSUI_CANCEL);
        EXPECT_EQ(shown, c.tabs);
        EXPECT_EQ(o.added.size(), c.tabs.size());
        // The session stores exactly the handles the host returned, in the same order.
        EXPECT_EQ(o.kept, o.added);
        EXPECT_EQ(o.reasons[PROPSHEETUI_REASON_INIT], 1);
        EXPECT_EQ(o.reasons[PROPSHEETUI_REASON_DESTROY], 1);
        expectNothingLeft();
    }
}

TEST_F(Sheets, TheInformationHeaderNamesThePrinterWithItsIcon) {
    // A writable array, because the header's name field takes a non-const pointer.
    WCHAR title[] = u"Office printer";
    DOCUMENTPROPERTYHEADER doc{sizeof doc, 0, printer_, title, nullptr, nullptr, 0, 0};
    DEVICEPROPERTYHEADER dev{sizeof dev, 0, printer_, nullptr};
    struct Case {
        PFNPROPSHEETUI callback;
        LPARAM header;
        // The document sheet uses the name in its request; the device sheet, whose header here
        // carries none, uses the printer's name.
        std::u16string title; // the request's name, else the printer's
    } cases[] = {
        {DrvDocumentPropertySheets, (LPARAM)&doc, title},
        {DrvDevicePropertySheets, (LPARAM)&dev, fx_.printerName()},
    };
    for (const Case& c : cases) {
        Observed o;
        DWORD result = 0;
        observe(o, c.callback, c.header, &result, press(PSBTN_CANCEL));
        // Both sheets ask for no Apply button and for the title to be shown as a property title,
        // with the icon taken from the resource instance ghInstance.
        EXPECT_EQ(o.header.Flags, PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE);
        ASSERT_NE(o.header.pTitle, nullptr);
        EXPECT_EQ(o.title, c.title);
        EXPECT_EQ(o.header.hInst, ghInstance);
        EXPECT_EQ(o.header.IconID, 64082u);
    }
}

TEST_F(Sheets, AZeroPageHandleFailsInitCleanlyAndALaterSheetOpens) {
    struct Case {
        const char* what;
        // Either the host's own add fails, armed with Standin_FailComPropSheetAdds, or
        // recordingHost refuses the add at refuseAdd.
        unsigned hostFailures; // the host's own adds that fail
        int refuseAdd;         // or the add refused past the host
    } cases[] = {
        {"the first page", 1, -1},
        {"every page", 3, -1},
        {"the third page", 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Standin_FailComPropSheetAdds(c.hostFailures);
        DOCUMENTPROPERTYHEADER doc{sizeof doc, 0, printer_, name_.data(), nullptr, nullptr, 0, 0};
        Observed o;
        o.refuseAdd = c.refuseAdd;
        DWORD result = 0;
        // INIT fails, so CallCompstui answers below zero and DESTROY is never sent. All cleanup
        // has to happen inside INIT itself.
        EXPECT_LT(observe(o, DrvDocumentPropertySheets, (LPARAM)&doc, &result, nullptr), 0);
        EXPECT_EQ(o.reasons[PROPSHEETUI_REASON_DESTROY], 0);
        // Consumes any failures still armed; with three armed and the first ending INIT, the rest
        // would otherwise hit the next case.
        while (Standin_TakeComPropSheetAddFailure()) {
        }
        // The pages the host took and the one it refused are gone.
        ASSERT_FALSE(o.offered.empty());
        // A false return shows each page, including the one never accepted by the host, was
        // already destroyed. No window is left either.
        for (HPROPSHEETPAGE page : o.offered)
            EXPECT_FALSE(DestroyPropertySheetPage(page));
        EXPECT_EQ(Standin_User32WindowCount(), 0u);
        expectNothingLeft();
    }
    // After all the failed starts, an ordinary prompted sheet still opens and hands back its
    // change.
    VrmDevmode in = application();
    VrmDevmode out{};
    gScript = landscapeThen(PSBTN_OK);
    EXPECT_EQ(properties(&out, &in.dm, DM_PROMPT | DM_COPY | DM_MODIFY), IDOK);
    EXPECT_EQ(out.dm.dmOrientation, kLandscape);
    expectNothingLeft();
}

TEST_F(Sheets, AdvancedDocumentPropertiesCopyWhatTheUserConfirmed) {
    VrmDevmode in = application();
    // With no output, the call answers with the number of bytes the output must hold.
    EXPECT_EQ(DrvAdvancedDocumentProperties(nullptr, printer_, name_.data(), nullptr, &in.dm),
              (LONG)kDevmodeBytes);
    VrmDevmode out;
    std::memset(&out, 0xCD, sizeof out);
    const VrmDevmode before = out;
    gScript = landscapeThen(PSBTN_CANCEL);
    EXPECT_EQ(
        DrvAdvancedDocumentProperties(nullptr, printer_, name_.data(), (DEVMODEW*)&out, &in.dm), 0);
    EXPECT_EQ(std::memcmp(&out, &before, sizeof out), 0);
    gScript = landscapeThen(PSBTN_OK);
    EXPECT_EQ(
        DrvAdvancedDocumentProperties(nullptr, printer_, name_.data(), (DEVMODEW*)&out, &in.dm), 1);
    EXPECT_EQ(out.dm.dmCopies, 3);
    EXPECT_EQ(out.dm.dmOrientation, kLandscape);
    expectNothingLeft();
}

// ---- The printer's own sheet ----

TEST_F(Sheets, ThePrinterSheetStoresItsDataForWhoeverMayWriteIt) {
    // The value the installation in SetUp stored, before either case writes through the sheet.
    ASSERT_EQ(storedNumber(DDMID_DUPLEX_UNIT), 1u);
    struct Case {
        const char* what;
        bool writer;
        BOOL permission;
        DWORD stored;
    } cases[] = {
        {"a user without write access", false, FALSE, 1},
        {"an administrator", true, TRUE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.writer) {
            // The identity is changed before the handle is opened, so the handle and the access
            // check both belong to pat.
            Standin_SetUserName(u"pat");
            Standin_SetUserIsAdministrator(FALSE);
            ASSERT_TRUE(Standin_SetPrinterAccess(name_.c_str(), u"pat", PRINTER_ACCESS_USE));
        }
        HANDLE p = fx_.open(c.writer ? PRINTER_ALL_ACCESS : PRINTER_ACCESS_USE);
        ASSERT_NE(p, nullptr);
        // -1 is neither TRUE nor FALSE, so a script that never ran shows up as a mismatch.
        BOOL permission = -1;
        gScript = [&](HWND sheet) {
            permission = uiGetHwndUiData(currentPage(sheet))->permission;
            EXPECT_TRUE(uiGetHwndUiData(currentPage(sheet))->deviceSheet);
            writeOnPage(sheet, UI_DLG_INIT, kInitRows[0], 0);
            EXPECT_TRUE(Standin_SheetPress(sheet, PSBTN_OK));
        };
        EXPECT_TRUE(PrinterProperties(nullptr, p));
        ClosePrinter(p);
        // The administrator identity is restored before storedNumber reads, and before the next
        // case.
        Standin_SetUserIsAdministrator(TRUE);
        Standin_SetUserName(nullptr);
        EXPECT_EQ(permission, c.permission);
        EXPECT_EQ(storedNumber(DDMID_DUPLEX_UNIT), c.stored);
    }
    // Cancel shows the sheet too and stores nothing.
    gScript = [](HWND sheet) {
        writeOnPage(sheet, UI_DLG_INIT, kInitRows[0], 1);
        Standin_SheetPress(sheet, PSBTN_CANCEL);
    };
    EXPECT_TRUE(PrinterProperties(nullptr, printer_));
    EXPECT_EQ(storedNumber(DDMID_DUPLEX_UNIT), 0u);
}

TEST_F(Sheets, ADeviceSheetWhoseDataCannotBeStoredFails) {
    // Permission given to a user who may not write the printer's data.
    Standin_SetUserName(u"pat");
    Standin_SetUserIsAdministrator(FALSE);
    ASSERT_TRUE(Standin_SetPrinterAccess(name_.c_str(), u"pat", PRINTER_ACCESS_USE));
    HANDLE p = fx_.open(PRINTER_ACCESS_USE);
    ASSERT_NE(p, nullptr);
    DEVICEPROPERTYHEADER dev{sizeof dev, 0, p, nullptr};
    Observed o;
    DWORD result = 0;
    // The user presses OK, so the host answers CPSUI_OK. The failure to store shows only in the
    // sheet's result and in the first SET_RESULT, both -1, and the stored duplex unit stays 1.
    EXPECT_EQ(observe(o, DrvDevicePropertySheets, (LPARAM)&dev, &result,
                      [](HWND sheet) {
                          writeOnPage(sheet, UI_DLG_INIT, kInitRows[0], 0);
                          Standin_SheetPress(sheet, PSBTN_OK);
                      }),
              CPSUI_OK);
    EXPECT_EQ((LONG)result, -1);
    ASSERT_FALSE(o.results.empty());
    EXPECT_EQ(o.results[0], -1);
    ClosePrinter(p);
    Standin_SetUserIsAdministrator(TRUE);
    Standin_SetUserName(nullptr);
    EXPECT_EQ(storedNumber(DDMID_DUPLEX_UNIT), 1u);
    expectNothingLeft();
}

// ---- What the sheets cannot do without ----

TEST_F(Sheets, WithoutTheHostOrItsEntryPointNothingIsShown) {
    const std::string host = fx_.root() + "/system32/compstui.dll";
    struct Case {
        const char* what;
        // Each case first removes the host; the second then links a library that lacks the entry
        // point in its place.
        std::string stand; // what stands at the host's name, empty: nothing
    } cases[] = {
        {"no host", ""},
        {"a library without the entry point", qt::buildDir() + "/lib/ws2_32.dll"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(host);
        if (!c.stand.empty()) std::filesystem::create_symlink(c.stand, host);
        VrmDevmode out;
        std::memset(&out, 0xCD, sizeof out);
        const VrmDevmode before = out;
        DWORD result = 7;
        // CallCompstui fails with -1 and leaves result at 7, so it never wrote it. Every prompting
        // entry point then fails without touching out.
        EXPECT_EQ(CallCompstui(nullptr, DrvDocumentPropertySheets, 0, &result), -1);
        EXPECT_EQ(result, 7u);
        EXPECT_EQ(properties(&out, nullptr, DM_PROMPT | DM_COPY), -1);
        EXPECT_EQ(DrvAdvancedDocumentProperties(nullptr, printer_, name_.data(), (DEVMODEW*)&out,
                                                nullptr),
                  0);
        EXPECT_FALSE(PrinterProperties(nullptr, printer_));
        EXPECT_EQ(std::memcmp(&out, &before, sizeof out), 0);
        // Without a prompt the DEVMODE is still made.
        EXPECT_EQ(properties(&out, nullptr, DM_COPY), IDOK);
    }
}

TEST_F(Sheets, WithoutTheResourceLibraryNoSheetStarts) {
    HINSTANCE resources = ghInstance;
    // With no resource instance, prompting entry points fail while the non-prompting path still
    // answers. ghInstance is restored before the leak check.
    ghInstance = nullptr;
    VrmDevmode out{};
    EXPECT_LT(properties(&out, nullptr, DM_PROMPT | DM_COPY), 0);
    EXPECT_FALSE(PrinterProperties(nullptr, printer_));
    EXPECT_EQ(properties(&out, nullptr, DM_COPY), IDOK);
    ghInstance = resources;
    expectNothingLeft();
}

TEST_F(Sheets, TheCallbacksRefuseWhatTheyCannotServe) {
    PROPSHEETUI_INFO info{};
    info.cbSize = sizeof info;
    // A null info record with no request, and an info record whose lParamInit is zero, are both
    // refused.
    EXPECT_EQ(DrvDocumentPropertySheets(nullptr, 0), -1);
    EXPECT_EQ(DrvDevicePropertySheets(nullptr, 0), -1);
    EXPECT_EQ(DrvDocumentPropertySheets(&info, 0), -1); // no request
    EXPECT_EQ(DrvDevicePropertySheets(&info, 0), -1);
    DOCUMENTPROPERTYHEADER doc{sizeof doc, 0, printer_, name_.data(), nullptr, nullptr, 0, 0};
    DEVICEPROPERTYHEADER dev{sizeof dev, 0, printer_, nullptr};
    // Every reason but INIT, including the unknown 7, needs a session that only INIT creates.
    // Without one, both callbacks answer -1.
    for (WORD reason : {WORD(PROPSHEETUI_REASON_GET_INFO_HEADER), WORD(PROPSHEETUI_REASON_DESTROY),
                        WORD(PROPSHEETUI_REASON_SET_RESULT), WORD(7)}) {
        SCOPED_TRACE(reason);
        info.Reason = reason;
        info.lParamInit = (LPARAM)&doc;
        EXPECT_EQ(DrvDocumentPropertySheets(&info, 0), -1); // no session
        info.lParamInit = (LPARAM)&dev;
        EXPECT_EQ(DrvDevicePropertySheets(&info, 0), -1);
    }
    // Without an info record the document callback is document properties
    // without a prompt.
    VrmDevmode out{};
    DOCUMENTPROPERTYHEADER plain{sizeof plain, 0,       printer_,      name_.data(),
                                 nullptr,      &out.dm, kDevmodeBytes, DM_COPY};
    // A null info record with a request is served as document properties without a prompt,
    // answering 1 and writing the full DEVMODE.
    EXPECT_EQ(DrvDocumentPropertySheets(nullptr, (LPARAM)&plain), 1);
    EXPECT_EQ(out.dm.dmSize + out.dm.dmDriverExtra, kDevmodeBytes);
}

TEST_F(Sheets, EverySheetStartChecksTheSpoolSideModuleName) {
    std::u16string value = u"SPLUserModePrinterDriver";
    for (bool device : {false, true}) {
        SCOPED_TRACE(device ? "device" : "document");
        // The name is deleted before each round, so both the document and the device start have to
        // find it missing and write it again.
        ASSERT_EQ(DeletePrinterDataW(printer_, value.data()), (DWORD)ERROR_SUCCESS);
        Standin_ResetMessageBoxes();
        gScript = press(PSBTN_CANCEL);
        if (device) {
            EXPECT_TRUE(PrinterProperties(nullptr, printer_));
        } else {
            VrmDevmode out{};
            EXPECT_EQ(properties(&out, nullptr, DM_PROMPT | DM_COPY), IDCANCEL);
        }
        // Two warnings with the library's caption, then the name is written again.
        ASSERT_EQ(Standin_MessageBoxCount(), 2u);
        STANDIN_MESSAGEBOX box{};
        ASSERT_TRUE(Standin_GetMessageBox(1, &box));
        EXPECT_EQ(qt::U8(box.caption), "Printer Driver Warning");
        DWORD type = 0, needed = 0;
        WCHAR name[64] = {};
        EXPECT_EQ(
            GetPrinterDataW(printer_, value.data(), &type, (LPBYTE)name, sizeof name - 2, &needed),
            (DWORD)ERROR_SUCCESS);
        EXPECT_EQ(qt::U8(name), "libqovaspl.so");
    }
}

// ---- The document-monitor page ----

class MonitorSheets : public Sheets {
  protected:
    // Same fixture with the model that has a document-monitor page.
    MonitorSheets() : Sheets(qt::modelWithMonitorPage()) {}
};

TEST_F(MonitorSheets, TheMonitorPageIsAddedOnlyWithAWorkingClient) {
    struct Case {
        const char* what;
        bool client;
        std::vector<std::u16string> tabs;
    } cases[] = {
        {"no client", false, {u"Paper", u"Graphics", u"Watermark", u"Fonts", u"User Settings"}},
        {"a client",
         true,
         {u"Paper", u"Graphics", u"Watermark", u"Fonts", u"Document Monitor", u"User Settings"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qt::JbwFake fake;
        // The fake client is installed only in the second case; JbwFake is made for each case
        // either way.
        if (c.client) qt::jbwInstall(qt::jbwFakePath("jbwfake"));
        std::vector<std::u16string> shown;
        VrmDevmode out{};
        DOCUMENTPROPERTYHEADER doc{sizeof doc, 0,       printer_,      name_.data(),
                                   nullptr,    &out.dm, kDevmodeBytes, DM_PROMPT | DM_COPY};
        Observed o;
        DWORD result = 0;
        EXPECT_EQ(observe(o, DrvDocumentPropertySheets, (LPARAM)&doc, &result,
                          [&](HWND sheet) {
                              shown = tabs(sheet);
                              writeOnPage(sheet, UI_DLG_PAPER, kPaperRows[0], kLandscape);
                              // The last page reports under its own handle.
                              EXPECT_TRUE(Standin_SheetSelect(sheet, (int)shown.size() - 1));
                              Standin_SheetPress(sheet, PSBTN_OK);
                          }),
                  CPSUI_OK);
        EXPECT_EQ(result, 1u);
        EXPECT_EQ(shown, c.tabs);
        EXPECT_EQ(out.dm.dmOrientation, kLandscape);
        ASSERT_EQ(o.added.size(), c.tabs.size());
        // Results come under the first page's handle and the last page's handle, in that order,
        // and under no other.
        EXPECT_EQ(o.resultHandles, (std::vector<HANDLE>{o.added.front(), o.added.back()}));
        // The client is removed at the end of its case, so it is gone again for any later case.
        if (c.client) qt::jbwUninstall();
    }
}

} // namespace
