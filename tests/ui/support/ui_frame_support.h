// What the framework suites share: the resource library as the pages'
// module, a sheet session built over a printer of a compiled model, a page
// made from its template by a framework body, and rows that record what
// reaches them.
#pragma once

#include "printer_fixture.h"
#include "frame/ui_frame.h"
#include "frame/ui_frame_testing.h"
#include "entry/ui_internal.h"

#include "common/cddd.h"
#include "common/ddm_field.h"

#include "standin/sheets.h"
#include "standin/user32.h"
#include "win/kernel32.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace ft {

// The resource library, loaded once for the process as qovaui's start does.
inline void loadResources() {
    if (!ghInstance)
        ghInstance = LoadLibraryW(qt::W(qt::buildDir() + "/lib/libqovares.so").c_str());
    ASSERT_NE(ghInstance, nullptr);
}

// A number field written in its own width.
inline bool setNumber(DDMID id, VrmDevmode* dm, PrinterDataBlock* pd, DWORD value) {
    WORD type = 0;
    DWORD size = 0;
    CdmValue cell{};
    if (ddm_GetValue(id, dm, pd, &type, &size, &cell) != DDM_OK) return false;
    if (size == 2) {
        WORD w = (WORD)value;
        return ddm_SetValue(id, dm, pd, type, 2, &w) == DDM_OK;
    }
    return ddm_SetValue(id, dm, pd, type, 4, &value) == DDM_OK;
}

// A session as the sheet's start builds it: the printer's job DEVMODE and
// printer data, the device data open, three save slots.
class Session {
  public:
    Session(const qt::PrinterFixture& fx, const std::u16string& name, bool permission = true) {
        printer_ = fx.open(PRINTER_ALL_ACCESS);
        EXPECT_NE(printer_, nullptr);
        size_t bytes = sizeof(UiLParam) + (name.size() + 1) * sizeof(WCHAR);
        lp = (UiLParam*)GlobalAlloc(GPTR, bytes);
        lp->printerName = (WCHAR*)(lp + 1);
        std::copy(name.begin(), name.end(), lp->printerName);
        lp->uiData = (UiData*)GlobalAlloc(GPTR, sizeof(UiData));
        lp->devmode = (VrmDevmode*)GlobalAlloc(GPTR, sizeof(VrmDevmode));
        lp->printerData = (PrinterDataBlock*)GlobalAlloc(GPTR, sizeof(PrinterDataBlock));
        EXPECT_TRUE(uiBuildJobDevmode(printer_, nullptr, lp->devmode, lp->printerData));
        lp->uiData->printer = printer_;
        lp->uiData->permission = permission;
        lp->uiData->ddd = cddd_Open(printer_);
        EXPECT_NE(lp->uiData->ddd, nullptr);
        for (DevPrt*& slot : lp->slots) {
            slot = uiAllocDevPrt();
            EXPECT_TRUE(uiMemcpyDevPrtData(slot, lp->devmode, lp->printerData));
        }
    }
    ~Session() {
        if (lp->uiData->ddd) cddd_Close(lp->uiData->ddd);
        for (WCHAR* msg : lp->uiData->constMsg)
            if (msg) GlobalFree(msg);
        GlobalFree(lp->uiData);
        GlobalFree(lp->devmode);
        GlobalFree(lp->printerData);
        for (DevPrt* slot : lp->slots)
            GlobalFree(slot);
        GlobalFree(lp);
        ClosePrinter(printer_);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    VrmDevmode* dm() const { return lp->devmode; }
    PrinterDataBlock* pd() const { return lp->printerData; }

    UiLParam* lp = nullptr;

  private:
    HANDLE printer_ = nullptr;
};

// A page of template `templateId` run by `proc`, made modeless as the sheet
// makes its pages: WM_INITDIALOG with a page record whose lParam is the
// session (child dialogs take the session itself).
inline HWND makePage(int templateId, DLGPROC proc, Session& s, bool childDialog = false) {
    static PROPSHEETPAGEW page{};
    page = PROPSHEETPAGEW{};
    page.dwSize = sizeof page;
    page.hInstance = ghInstance;
    page.lParam = (LPARAM)s.lp;
    LPARAM init = childDialog ? (LPARAM)s.lp : (LPARAM)&page;
    // Pages are child windows: a top-level window stands for the sheet.
    HWND host = CreateWindowExW(0, u"Static", u"Sheet", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 640, 480,
                                nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(host, nullptr);
    HWND w = CreateDialogParamW(ghInstance, MAKEINTRESOURCEW(templateId), host, proc, init);
    EXPECT_NE(w, nullptr);
    return w;
}

// What reached a recording row.
struct Event {
    int control;
    UINT message;
    UINT code; // WM_NOTIFY's notification, else 0
    WPARAM wParam;
    int current;  // the row's binding in force when it was called
    int selected; // the selected item of that binding
};

inline std::vector<Event>& events() {
    static std::vector<Event> e;
    return e;
}
// Answers by control id and notification (0 for messages other than
// WM_NOTIFY); unset answers 0.
inline std::map<std::pair<int, UINT>, int>& answers() {
    static std::map<std::pair<int, UINT>, int> a;
    return a;
}

inline int recordRow(UiMsgInfo*, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row) {
    UINT code = message == WM_NOTIFY && lParam ? ((const NMHDR*)lParam)->code : 0;
    events().push_back(
        {row->controlId, message, code, wParam, uiGetNowDevSelPos(row), uiGetNowSelItemPos(row)});
    auto it = answers().find({row->controlId, code});
    return it == answers().end() ? 0 : it->second;
}

inline std::vector<Event> eventsOf(UINT message, UINT code = 0) {
    std::vector<Event> out;
    for (const Event& e : events())
        if (e.message == message && e.code == code) out.push_back(e);
    return out;
}

inline std::u16string windowText(HWND w) {
    WCHAR buf[256] = {};
    GetWindowTextW(w, buf, 256);
    return buf;
}

// A suite's test over a control directory: the windows, the records and the
// directory cleared, then `fill` sets the pages' rows and the framework
// starts over them. endFrame undoes it.
template <class Fill> void startFrame(UiControlInfo (&directory)[UI_DIALOG_COUNT], Fill fill) {
    loadResources();
    Standin_User32Reset();
    events().clear();
    answers().clear();
    for (UiControlInfo& d : directory)
        d = UiControlInfo{};
    fill(directory);
    uiFrameInstallDirectory(directory, nullptr, UI_DIALOG_COUNT);
    ui_Init();
}
// A suite's test over the built-in directory: the windows and message
// boxes cleared and the framework started over the pages' own tables.
inline void startBuiltIn() {
    loadResources();
    Standin_User32Reset();
    Standin_ResetMessageBoxes();
    uiFrameInstallDirectory(nullptr, nullptr, 0);
    ui_Init();
}
inline void endFrame() {
    Standin_User32Reset();
    ui_End();
    uiFrameInstallDirectory(nullptr, nullptr, 0);
    Standin_SetModalScript(nullptr, nullptr);
}

// The framework's page list of `kind` (with the document-monitor page when
// `monitor`) over the session in a property sheet of the window stand-in;
// `script` acts once the sheet is shown. Answers what PropertySheetW answers.
inline INT_PTR runSheet(Session& s, int kind, std::function<void(HWND)> script,
                        DWORD flags = PSH_NOAPPLYNOW, BOOL monitor = FALSE) {
    struct Run {
        std::vector<PROPSHEETPAGEW> pages;
        std::function<void(HWND)> script;
    };
    static Run* current = nullptr;
    Run run;
    int count = 0;
    PROPSHEETPAGEW* list = ui_PropSheetInit(kind, &count, monitor);
    s.lp->uiData->monitorPage = monitor;
    for (int i = 0; i < count; ++i) {
        PROPSHEETPAGEW p = list[i];
        p.dwSize = sizeof p; // a record of this platform's layout
        p.hInstance = ghInstance;
        p.lParam = (LPARAM)s.lp;
        run.pages.push_back(p);
    }
    ui_PropSheetDelete(list);
    run.script = std::move(script);
    current = &run;
    Standin_SetModalScript(
        [](HWND sheet, const STANDIN_MODAL_INFO* info, void*) {
            if (info->kind == STANDIN_MODAL_SHEET && current && current->script)
                current->script(sheet);
        },
        nullptr);
    PROPSHEETHEADERW h{};
    h.dwSize = sizeof h;
    h.dwFlags = PSH_PROPSHEETPAGE | flags;
    h.hInstance = ghInstance;
    h.pszCaption = u"Document";
    h.nPages = (UINT)run.pages.size();
    h.ppsp = run.pages.data();
    INT_PTR r = PropertySheetW(&h);
    current = nullptr;
    Standin_SetModalScript(nullptr, nullptr);
    return r;
}

} // namespace ft
