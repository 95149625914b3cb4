// Warning boxes and help of the device page's modal dialogs.
#include "dialogs/ui_modal.h"

#include "entry/ui_internal.h"

#include "common/cmn_user.h"
#include "ui/uires.h"

#include "win/gdi32.h"
#include "win/gdi_text.h"
#include "win/help.h"
#include "win/user32.h"

namespace {

// Size in characters of the caption, warning text and combo item buffers.
constexpr int kTextChars = 512;

// The help file of the dialog's session, or FALSE.
BOOL helpFile(HWND dlg, WCHAR (&file)[UI_HELP_PATH_CHARS]) {
    // FALSE without a session, or when no help file name comes back for the session's devmode.
    UiLParam* session = uiModalSession(dlg);
    return session && uiGetHelpFileName(session->devmode, file, UI_HELP_PATH_CHARS);
}

} // namespace

// Returns whatever the dialog stored in DWLP_USER; a null window gives null.
UiLParam* uiModalSession(HWND dlg) {
    return dlg ? (UiLParam*)GetWindowLongPtrW(dlg, DWLP_USER) : nullptr;
}

void uiModalWarn(HWND dlg, UINT textId, const WCHAR* text) {
    WCHAR caption[kTextChars] = {}, loaded[kTextChars] = {};
    // A caption that fails to load shows no box at all. A text id that fails leaves the
    // zero-filled buffer, so the box appears with empty text.
    if (LoadStringW(ghInstance, IDS_WARNING_CAPTION, caption, kTextChars) <= 0) return;
    if (!text) {
        LoadStringW(ghInstance, textId, loaded, kTextChars);
        text = loaded;
    }
    MessageBoxW(dlg, text, caption, MB_OK | MB_ICONWARNING);
}

void uiModalNotStored(HWND dlg) {
    uiModalWarn(dlg, IDS_SETTINGS_NOT_STORED);
}

BOOL uiModalHelp(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam, const DWORD* table) {
    WCHAR file[UI_HELP_PATH_CHARS];
    if (!helpFile(dlg, file)) return FALSE;
    // Any message other than WM_HELP is taken as WM_CONTEXTMENU, whose wParam is the clicked
    // window.
    if (message == WM_HELP) {
        const auto* request = (const HELPINFO*)lParam;
        if (!request) return FALSE;
        return WinHelpW((HWND)request->hItemHandle, file, HELP_WM_HELP, (ULONG_PTR)table);
    }
    return WinHelpW((HWND)wParam, file, HELP_CONTEXTMENU, (ULONG_PTR)table);
}

BOOL uiModalHelpContext(HWND dlg, DWORD context) {
    WCHAR file[UI_HELP_PATH_CHARS];
    if (!helpFile(dlg, file)) return FALSE;
    return WinHelpW(dlg, file, HELP_CONTEXT, context);
}

BOOL uiModalDrawComboText(const DRAWITEMSTRUCT* item) {
    if (!item || item->CtlType != ODT_COMBOBOX || !item->hDC) return FALSE;
    bool selected = (item->itemState & ODS_SELECTED) != 0;
    RECT r = item->rcItem;
    FillRect(item->hDC, &r, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    // The background is already filled, so an empty field is still cleared.
    if (item->itemID == (UINT)-1) return TRUE; // an empty field
    WCHAR text[kTextChars] = {};
    LRESULT length = SendMessageW(item->hwndItem, CB_GETLBTEXTLEN, item->itemID, 0);
    // A failing length, or one too long for the buffer, leaves only the background drawn.
    if (length < 0 || length >= kTextChars) return TRUE;
    SendMessageW(item->hwndItem, CB_GETLBTEXT, item->itemID, (LPARAM)text);
    SetBkMode(item->hDC, TRANSPARENT);
    SetTextColor(item->hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    // The text starts two pixels in, on one line centred vertically.
    r.left += 2;
    DrawTextW(item->hDC, text, -1, &r, DT_SINGLELINE | DT_VCENTER);
    return TRUE;
}
