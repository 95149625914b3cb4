// The property sheets of the fake user-interface library: a small document
// sheet of test templates whose pages bind dmCopies and dmOrientation, with
// a control of every kind the window stand-in models, a child dialog and a
// message box; and a printer sheet whose page binds the printer data's time
// out. Everything else an interface does (defaults, merging, checks) is the
// printer's own interface's, which these entry points call.
#include "fake_ui.h"

#include "common/cddd.h"
#include "common/cdm_value.h"
#include "common/ddm_field.h"
#include "common/pd_printerdata.h"
#include "internal/standin_dlg_template.h"

#include "win/compstui.h"
#include "win/driverui.h"
#include "win/kernel32.h"
#include "win/propsheet.h"
#include "win/user32.h"
#include "win/winspool.h"

#include <string>
#include <vector>

// Exported entry points get C linkage and default visibility, so a loader can find each one by its
// plain name through GetProcAddress.
#define FAKE_UI_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The signature of the printer's own interface's DrvDocumentProperties, used to call it through
// the address GetProcAddress returns.
typedef LONG (*DocumentPropertiesFn)(HWND, HANDLE, LPWSTR, DEVMODEW*, DEVMODEW*, DWORD);

// ---- Templates -----------------------------------------------------------------

dlgt::Control control(uint16_t cls, std::u16string title, uint32_t style, uint32_t id, int16_t x,
                      int16_t y, int16_t cx = 60, int16_t cy = 12) {
    // Builds one template item whose class is a predefined class number such as dlgt::kStatic or
    // dlgt::kEdit and whose title is text; the size defaults to 60 by 12.
    dlgt::Control c;
    c.cls = dlgt::NameOrId::number(cls);
    c.title = dlgt::NameOrId::text(std::move(title));
    c.style = style;
    c.id = id;
    c.x = x;
    c.y = y;
    c.cx = cx;
    c.cy = cy;
    return c;
}

dlgt::Control named(std::u16string cls, uint32_t style, uint32_t id, int16_t x, int16_t y,
                    int16_t cx = 60, int16_t cy = 12) {
    // Common controls such as the up-down and the tree are named by class text, not by a
    // predefined number. The item is built as a numbered one with an empty title, and its class is
    // then replaced by the name.
    dlgt::Control c = control(0, u"", style, id, x, y, cx, cy);
    c.cls = dlgt::NameOrId::text(std::move(cls));
    return c;
}

std::vector<uint8_t> page(std::u16string title, std::vector<dlgt::Control> controls) {
    // Each page is a child template with DS_CONTROL, so it sits inside the sheet's frame.
    // dlgt::writeEx turns the description into the bytes that a template pointer is given.
    dlgt::Dialog d;
    d.style = WS_CHILD | DS_CONTROL;
    d.cx = 219; // whole in the stand-in sheet's default page area of 384 pixels
    d.cy = 160;
    d.title = std::move(title);
    d.face = u"Sans";
    d.controls = std::move(controls);
    return dlgt::writeEx(d);
}

// Visible children. The one edit built without this, FAKE_UI_HIDDEN, is created hidden.
constexpr uint32_t kShown = WS_CHILD | WS_VISIBLE;

const std::vector<uint8_t>& copiesTemplate() {
    // Built once, on first use, and kept for the life of the process, so the pointer a page record
    // takes into its bytes stays valid while the sheet runs. WS_GROUP on Portrait opens the radio
    // group and WS_GROUP on Collate closes it, so the two auto radio buttons switch only each
    // other. The up-down comes right after the edit because UDS_AUTOBUDDY takes the control before
    // it as its buddy.
    static const std::vector<uint8_t> t =
        page(u"Copies",
             {control(dlgt::kStatic, u"&Copies:", kShown, FAKE_UI_COPIES_LABEL, 4, 4),
              control(dlgt::kEdit, u"", kShown | WS_TABSTOP | ES_NUMBER, FAKE_UI_COPIES, 70, 4, 30),
              named(UPDOWN_CLASSW, kShown | UDS_SETBUDDYINT | UDS_AUTOBUDDY | UDS_ALIGNRIGHT,
                    FAKE_UI_COPIES_SPIN, 100, 4, 10),
              control(dlgt::kButton, u"Portrait",
                      kShown | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, FAKE_UI_PORTRAIT, 4, 24),
              control(dlgt::kButton, u"Landscape", kShown | BS_AUTORADIOBUTTON, FAKE_UI_LANDSCAPE,
                      70, 24),
              control(dlgt::kButton, u"Collate", kShown | WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX,
                      FAKE_UI_COLLATE, 4, 44),
              control(dlgt::kButton, u"More...", kShown | WS_TABSTOP, FAKE_UI_MORE, 4, 64),
              control(dlgt::kButton, u"Check...", kShown | WS_TABSTOP, FAKE_UI_CHECK, 70, 64),
              control(dlgt::kStatic, u"", kShown, FAKE_UI_CHECKED, 140, 64),
              control(dlgt::kEdit, u"secret", WS_CHILD | WS_TABSTOP, FAKE_UI_HIDDEN, 4, 84),
              control(dlgt::kButton, u"Locked", kShown | WS_DISABLED, FAKE_UI_DISABLED, 70, 84)});
    return t;
}

const std::vector<uint8_t>& listsTemplate() {
    // Four controls with no field behind them; listsProc fills them when the page starts.
    static const std::vector<uint8_t> t = page(
        u"Lists",
        {control(dlgt::kListBox, u"", kShown | WS_TABSTOP | LBS_NOTIFY | WS_VSCROLL, FAKE_UI_LIST,
                 4, 4, 80, 60),
         control(dlgt::kComboBox, u"", kShown | WS_TABSTOP | CBS_DROPDOWNLIST, FAKE_UI_COMBO, 90, 4,
                 80, 60),
         control(dlgt::kScrollBar, u"", kShown | SBS_HORZ, FAKE_UI_SCROLL, 4, 70, 120, 10),
         named(WC_TREEVIEWW, kShown | WS_TABSTOP | TVS_HASBUTTONS, FAKE_UI_TREE, 4, 90, 120, 50)});
    return t;
}

const std::vector<uint8_t>& moreTemplate() {
    // A modal popup rather than a page, run by moreProc. Its buttons carry IDOK and IDCANCEL so
    // moreProc can tell them apart.
    static const std::vector<uint8_t> t = [] {
        dlgt::Dialog d;
        d.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
        d.cx = 160;
        d.cy = 60;
        d.title = u"More copies";
        d.face = u"Sans";
        d.controls = {
            control(dlgt::kEdit, u"", kShown | WS_TABSTOP | ES_NUMBER, FAKE_UI_MORE_COPIES, 4, 4,
                    40),
            control(dlgt::kButton, u"OK", kShown | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 4, 40, 40),
            control(dlgt::kButton, u"Cancel", kShown | WS_TABSTOP, IDCANCEL, 60, 40, 40)};
        return dlgt::writeEx(d);
    }();
    return t;
}

const std::vector<uint8_t>& deviceTemplate() {
    // The printer sheet's one page; deviceProc reads and writes its edit.
    static const std::vector<uint8_t> t = page(
        u"Device",
        {control(dlgt::kStatic, u"Time out:", kShown, FAKE_UI_TIMEOUT_LABEL, 4, 4),
         control(dlgt::kEdit, u"", kShown | WS_TABSTOP | ES_NUMBER, FAKE_UI_TIMEOUT, 70, 4, 40)});
    return t;
}

// ---- The document sheet ------------------------------------------------------

// The record the open sheet edits; one sheet runs at a time.
DEVMODEW* g_devmode = nullptr;

void changed(HWND page) {
    // PSM_CHANGED goes to the page's parent, the sheet, which marks the page changed and enables
    // Apply.
    SendMessageW(GetParent(page), PSM_CHANGED, (WPARAM)page, 0);
}

INT_PTR answer(HWND dialog, LONG_PTR result) {
    // A page's answer to a sheet notification is read from DWLP_MSGRESULT, not from the
    // procedure's return value. The TRUE returned says the message was handled.
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, result);
    return TRUE;
}

INT_PTR moreProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // The dialog's lParam is the page's current copies, shown in its edit at start.
        SetDlgItemInt(dialog, FAKE_UI_MORE_COPIES, (UINT)lParam, FALSE);
        return TRUE;
    }
    // OK ends the dialog with the typed copies when they parse as a number. Cancel, or an edit
    // that does not parse, ends it with 0, which copiesProc takes as no change. Example: OK with
    // "7" returns 7, while Cancel with "7" returns 0.
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED &&
        (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        BOOL ok = FALSE;
        const UINT copies = GetDlgItemInt(dialog, FAKE_UI_MORE_COPIES, &ok, FALSE);
        EndDialog(dialog, LOWORD(wParam) == IDOK && ok ? (INT_PTR)copies : 0);
        return TRUE;
    }
    return FALSE;
}

INT_PTR copiesProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        // The edit takes at most two characters and the up-down runs from 1 to 99. g_devmode is
        // set by DrvDocumentProperties only while the sheet runs. dmOrientation 2 checks
        // Landscape; any other value checks Portrait.
        SendDlgItemMessageW(page, FAKE_UI_COPIES, EM_LIMITTEXT, 2, 0);
        SendDlgItemMessageW(page, FAKE_UI_COPIES_SPIN, UDM_SETRANGE32, 1, 99);
        SetDlgItemInt(page, FAKE_UI_COPIES, (UINT)g_devmode->dmCopies, FALSE);
        CheckRadioButton(page, FAKE_UI_PORTRAIT, FAKE_UI_LANDSCAPE,
                         g_devmode->dmOrientation == 2 ? FAKE_UI_LANDSCAPE : FAKE_UI_PORTRAIT);
        return TRUE;
    case WM_COMMAND:
        // An edit change marks the page changed. EN_CHANGE is not BN_CLICKED, so the next line
        // then hands the message back unhandled.
        if (LOWORD(wParam) == FAKE_UI_COPIES && HIWORD(wParam) == EN_CHANGE) changed(page);
        if (HIWORD(wParam) != BN_CLICKED) return FALSE;
        switch (LOWORD(wParam)) {
        case FAKE_UI_PORTRAIT:
        case FAKE_UI_LANDSCAPE:
            // Auto radio buttons switch their own check, so a click only needs to mark the page
            // changed.
            changed(page);
            return TRUE;
        case FAKE_UI_MORE: {
            // Runs the dialog modally, starting from the edit's current number. An edit that
            // cannot be read passes 0.
            const INT_PTR copies = DialogBoxIndirectParamW(
                nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(moreTemplate().data()), page, moreProc,
                (LPARAM)GetDlgItemInt(page, FAKE_UI_COPIES, nullptr, FALSE));
            // Only a positive result replaces the copies. A number over 99 typed in the dialog is
            // then refused by the PSN_KILLACTIVE check below when the page is left.
            if (copies > 0) SetDlgItemInt(page, FAKE_UI_COPIES, (UINT)copies, FALSE);
            return TRUE;
        }
        case FAKE_UI_CHECK: {
            // The answer shows in FAKE_UI_CHECKED: "kept" for Yes and "not kept" for anything
            // else.
            const int a = MessageBoxW(page, u"Keep these copies?", u"Fake sheet", MB_YESNO);
            SetDlgItemTextW(page, FAKE_UI_CHECKED, a == IDYES ? u"kept" : u"not kept");
            return TRUE;
        }
        default:
            return FALSE;
        }
    case WM_NOTIFY: {
        const auto* n = reinterpret_cast<const NMHDR*>(lParam);
        if (n->code == PSN_KILLACTIVE) {
            // Copies outside 1..99 keep the page, as a user interface does.
            BOOL ok = FALSE;
            const UINT copies = GetDlgItemInt(page, FAKE_UI_COPIES, &ok, FALSE);
            // TRUE keeps the page. With "" the read fails, and with "0" copies is below 1. With
            // "12" the answer is FALSE and the page may be left.
            return answer(page, !ok || copies < 1 || copies > 99);
        }
        if (n->code == PSN_APPLY) {
            // On OK or Apply the page writes both fields into the record the sheet started from
            // and marks them in dmFields. Landscape gives 2 and anything else 1.
            g_devmode->dmCopies = (SHORT)GetDlgItemInt(page, FAKE_UI_COPIES, nullptr, FALSE);
            g_devmode->dmOrientation =
                IsDlgButtonChecked(page, FAKE_UI_LANDSCAPE) == BST_CHECKED ? 2 : 1;
            g_devmode->dmFields |= DM_COPIES | DM_ORIENTATION;
            return answer(page, PSNRET_NOERROR);
        }
        return FALSE;
    }
    default:
        return FALSE;
    }
}

// The scroll bar moves as the user scrolls it.
void scrolled(HWND bar, int code, int pos) {
    // Steps from the bar's current position, a line at a time by 1 and a page at a time by 10. The
    // result is clamped into the bar's range: at 95, SB_PAGEDOWN gives 105, which is set as 100.
    int low = 0, high = 0;
    GetScrollRange(bar, SB_CTL, &low, &high);
    int at = GetScrollPos(bar, SB_CTL);
    switch (code) {
    case SB_LINEUP:
        --at;
        break;
    case SB_LINEDOWN:
        ++at;
        break;
    case SB_PAGEUP:
        at -= 10;
        break;
    case SB_PAGEDOWN:
        at += 10;
        break;
    case SB_THUMBPOSITION:
        at = pos;
        break;
    case SB_TOP:
        at = low;
        break;
    case SB_BOTTOM:
        at = high;
        break;
    // Other codes, such as SB_THUMBTRACK while dragging, leave the bar where it is; only
    // SB_THUMBPOSITION, sent at the drop, moves it.
    default:
        return;
    }
    SetScrollPos(bar, SB_CTL, at < low ? low : at > high ? high : at, TRUE);
}

INT_PTR listsProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_HSCROLL) {
        // The scroll bar's handle comes in lParam, and the thumb position in the high word is
        // taken as signed.
        scrolled(reinterpret_cast<HWND>(lParam), (int)LOWORD(wParam), (int)(SHORT)HIWORD(wParam));
        return TRUE;
    }
    // The page has nothing to save, so only its start does any work.
    if (message != WM_INITDIALOG) return FALSE;
    // Items "Item 01" to "Item 30". The tens digit and the units digit are written separately, so
    // every number has two digits.
    for (int i = 1; i <= 30; ++i) {
        const std::u16string item = u"Item " + std::u16string(1, (char16_t)(u'0' + i / 10)) +
                                    std::u16string(1, (char16_t)(u'0' + i % 10));
        SendDlgItemMessageW(page, FAKE_UI_LIST, LB_ADDSTRING, 0, (LPARAM)item.c_str());
    }
    for (const char16_t* paper : {u"A4", u"Letter", u"Legal"})
        SendDlgItemMessageW(page, FAKE_UI_COMBO, CB_ADDSTRING, 0, (LPARAM)paper);
    // Selects the first paper, "A4".
    SendDlgItemMessageW(page, FAKE_UI_COMBO, CB_SETCURSEL, 0, 0);
    HWND bar = GetDlgItem(page, FAKE_UI_SCROLL);
    // Range 0 to 100, starting at 10, with no redraw yet.
    SetScrollRange(bar, SB_CTL, 0, 100, FALSE);
    SetScrollPos(bar, SB_CTL, 10, FALSE);
    HWND tree = GetDlgItem(page, FAKE_UI_TREE);
    // One insert record serves all three items. The root "Trays" goes in first; then, with the
    // root's handle as parent, "Upper" and "Lower" are appended in that order. The root is
    // expanded last so the trays show.
    TVINSERTSTRUCTW in{};
    in.hParent = TVI_ROOT;
    in.hInsertAfter = TVI_LAST;
    in.item.mask = TVIF_TEXT;
    in.item.pszText = const_cast<LPWSTR>(u"Trays");
    auto root = (HTREEITEM)SendMessageW(tree, TVM_INSERTITEMW, 0, (LPARAM)&in);
    for (const char16_t* tray : {u"Upper", u"Lower"}) {
        in.hParent = root;
        in.item.pszText = const_cast<LPWSTR>(tray);
        SendMessageW(tree, TVM_INSERTITEMW, 0, (LPARAM)&in);
    }
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, (LPARAM)root);
    return TRUE;
}

PROPSHEETPAGEW pageRecord(const std::vector<uint8_t>& t, DLGPROC proc) {
    // PSP_DLGINDIRECT makes pResource a template in memory. The record only points at the bytes,
    // so t must outlive the sheet, as the static templates do.
    PROPSHEETPAGEW p{};
    p.dwSize = sizeof p;
    p.dwFlags = PSP_DLGINDIRECT;
    p.pResource = reinterpret_cast<LPCDLGTEMPLATEW>(t.data());
    p.pfnDlgProc = proc;
    return p;
}

INT_PTR runSheet(HWND owner, const char16_t* caption, std::vector<PROPSHEETPAGEW> pages) {
    // PSH_PROPSHEETPAGE makes ppsp an array of page records, which the pages vector holds until
    // PropertySheetW returns. The callers read a positive result as OK, 0 as cancel and a negative
    // one as an error.
    PROPSHEETHEADERW h{};
    h.dwSize = sizeof h;
    h.dwFlags = PSH_PROPSHEETPAGE;
    h.hwndParent = owner;
    h.pszCaption = caption;
    h.nPages = (UINT)pages.size();
    h.ppsp = pages.data();
    return PropertySheetW(&h);
}

// The printer's own interface, which these entry points stand beside;
// null (ERROR_NOT_SUPPORTED) when the printer's driver names this library.
HMODULE ownInterface(HANDLE printer) {
    DWORD needed = 0;
    // The first call asks for the size of the level-2 driver record. A size of zero skips the
    // load.
    GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> buf(needed);
    HMODULE m = nullptr;
    if (needed && GetPrinterDriverW(printer, nullptr, 2, buf.data(), needed, &needed)) {
        const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(buf.data());
        // pConfigFile names the driver's user-interface library.
        if (info->pConfigFile) m = LoadLibraryW(info->pConfigFile);
    }
    // A library that exports FakeUi_SetHandler is this one. It is released, because calling its
    // own DrvDocumentProperties would enter this function again without end.
    if (m && GetProcAddress(m, "FakeUi_SetHandler")) {
        FreeLibrary(m);
        m = nullptr;
    }
    if (!m) SetLastError(ERROR_NOT_SUPPORTED);
    return m;
}

// ---- The printer sheet -----------------------------------------------------------

constexpr DDMID kTimeOut = 1063;
// The printer data the open printer sheet edits. PrinterProperties sets it only while its sheet
// runs.
PrinterDataBlock* g_printerData = nullptr;

INT_PTR deviceProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // The page starts from the stored time out, read by its field id kTimeOut.
        SetDlgItemInt(page, FAKE_UI_TIMEOUT, ddm_GetNumber(kTimeOut, nullptr, g_printerData),
                      FALSE);
        return TRUE;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == FAKE_UI_TIMEOUT && HIWORD(wParam) == EN_CHANGE)
        changed(page);
    if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == PSN_APPLY) {
        // On OK the stored value's type and size are read first, so the write keeps them and
        // changes only the WORD cell, setting it to the edit's number.
        WORD type = 0;
        DWORD size = 0;
        CdmValue cell{};
        ddm_GetValue(kTimeOut, nullptr, g_printerData, &type, &size, &cell);
        cell.w = (WORD)GetDlgItemInt(page, FAKE_UI_TIMEOUT, nullptr, FALSE);
        ddm_SetValue(kTimeOut, nullptr, g_printerData, type, size, &cell);
        return answer(page, PSNRET_NOERROR);
    }
    return FALSE;
}

} // namespace

// Without DM_IN_PROMPT the printer's own interface answers; with it, that
// interface makes the record the sheet starts from, and the sheet's OK
// writes its pages' fields into it.
FAKE_UI_EXPORT LONG DrvDocumentProperties(HWND hwnd, HANDLE printer, LPWSTR deviceName,
                                          DEVMODEW* out, DEVMODEW* in, DWORD mode) {
    // Null when the printer's interface cannot be loaded or is this library; fn then stays null
    // and r is -1.
    HMODULE own = ownInterface(printer);
    auto fn = own ? reinterpret_cast<DocumentPropertiesFn>(
                        reinterpret_cast<void*>(GetProcAddress(own, "DrvDocumentProperties")))
                  : nullptr;
    // DM_IN_PROMPT is cleared, so the printer's own interface only fills the record and shows
    // nothing.
    LONG r = fn ? fn(hwnd, printer, deviceName, out, in, mode & ~(DWORD)DM_IN_PROMPT) : -1;
    // The sheet runs only when that call gave IDOK, the caller asked for a prompt and a record was
    // given to write. Otherwise the interface's answer stands.
    if (r == IDOK && (mode & DM_IN_PROMPT) && out) {
        // copiesProc reads and writes the record through g_devmode, so the global is set for
        // exactly the sheet's run and cleared afterwards.
        g_devmode = out;
        const INT_PTR closed = runSheet(
            hwnd, u"Fake document properties",
            {pageRecord(copiesTemplate(), copiesProc), pageRecord(listsTemplate(), listsProc)});
        g_devmode = nullptr;
        // OK gives IDOK, Cancel (0) gives IDCANCEL, and a negative result gives -1.
        r = closed > 0 ? IDOK : closed == 0 ? IDCANCEL : -1;
    }
    // The interface is released only after its answer and the sheet are done.
    if (own) FreeLibrary(own);
    return r;
}

// The printer sheet: its page's time out stored with the printer on OK.
FAKE_UI_EXPORT BOOL PrinterProperties(HWND hwnd, HANDLE printer) {
    // The printer's data is read through a cddd handle, which is closed again before the sheet
    // runs.
    DddHandle* ddd = cddd_Open(printer);
    if (!ddd) return FALSE;
    PrinterDataBlock data{};
    // pd_GetPrinterData answers 1 on success; any other answer ends here with FALSE.
    BOOL ok = pd_GetPrinterData(printer, &data, ddd) == 1;
    cddd_Close(ddd);
    if (!ok) return FALSE;
    // deviceProc edits data, a local here, through g_printerData, so the global is cleared before
    // the function returns.
    g_printerData = &data;
    const INT_PTR closed =
        runSheet(hwnd, u"Fake printer properties", {pageRecord(deviceTemplate(), deviceProc)});
    g_printerData = nullptr;
    // Only OK writes the data back. Cancel returns TRUE without writing, while a sheet error or a
    // failed write returns FALSE.
    if (closed > 0) ok = pd_SetPrinterData(printer, &data) == 1;
    return closed >= 0 && ok;
}

// What the sheets do not need: refused, as an interface without them would.
FAKE_UI_EXPORT DWORD DrvDeviceCapabilities(HANDLE, LPWSTR, WORD, void*, DEVMODEW*) {
    // Each refusal below sets ERROR_NOT_SUPPORTED and returns a failure value of its own type:
    // (DWORD)-1 here, and FALSE, -1 or 0 in the others.
    SetLastError(ERROR_NOT_SUPPORTED);
    return (DWORD)-1;
}
FAKE_UI_EXPORT BOOL DevQueryPrintEx(PDEVQUERYPRINT_INFO) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}
FAKE_UI_EXPORT BOOL DrvConvertDevMode(LPWSTR, DEVMODEW*, DEVMODEW*, LONG*, DWORD) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}
FAKE_UI_EXPORT BOOL DrvUpgradePrinter(DWORD, BYTE*) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}
FAKE_UI_EXPORT BOOL DrvPrinterEvent(LPWSTR, INT, DWORD, LPARAM) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}
// The sheets above run on the window stand-in directly, not through the
// common property-sheet library.
FAKE_UI_EXPORT LONG DrvDocumentPropertySheets(PROPSHEETUI_INFO*, LPARAM) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return -1;
}
FAKE_UI_EXPORT LONG DrvDevicePropertySheets(PROPSHEETUI_INFO*, LPARAM) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return -1;
}
FAKE_UI_EXPORT LONG DrvAdvancedDocumentProperties(HWND, HANDLE, LPWSTR, DEVMODEW*, DEVMODEW*) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
}
