// The two version dialogs: the framework body shows their texts and
// pictures, then their own part keeps the debug button hidden unless the
// printer's data holds the driver's access word. The word is a setting of
// the driver key; it is compared and forgotten, never shown or logged.
#include "dialogs/ui_dialogs.h"

#include "common/cmn_user.h"

#include "win/advapi32.h"
#include "win/winspool.h"

#include <cstring>

namespace {

// The word a driver key without its own value uses.
constexpr WCHAR kDefaultWord[] = u"KESTRAL";

// A text read as bytes: the characters up to the first terminator, or all
// of them when there is none. FALSE when a stray odd byte follows them.
bool textOf(const BYTE* bytes, DWORD size, const WCHAR** text, DWORD* chars) {
    DWORD n = size / 2;
    const auto* w = reinterpret_cast<const WCHAR*>(bytes);
    for (DWORD i = 0; i < n; ++i)
        if (w[i] == 0) {
            *text = w;
            *chars = i;
            return true;
        }
    if (size % 2 && bytes[size - 1] != 0) return false;
    *text = w;
    *chars = n;
    return true;
}

// Wipes a buffer that held the word, so that no copy outlives the check.
void forget(BYTE* bytes, DWORD size) {
    volatile BYTE* p = bytes;
    for (DWORD i = 0; i < size; ++i)
        p[i] = 0;
}

} // namespace

BOOL uiDebugWordMatches(HANDLE printer, const VrmDevmode* devmode) {
    if (!printer || !devmode) return FALSE;
    alignas(WCHAR) BYTE word[UI_DEBUG_WORD_BYTES] = {};
    alignas(WCHAR) BYTE value[UI_DEBUG_WORD_BYTES] = {};
    DWORD wordType = 0, wordBytes = UI_DEBUG_WORD_BYTES;
    LONG rc = uiGetDriverValue(devmode, UI_DEBUG_WORD_VALUE, &wordType, word, &wordBytes);
    if (rc == ERROR_FILE_NOT_FOUND) {
        wordType = REG_SZ;
        wordBytes = sizeof kDefaultWord;
        std::memcpy(word, kDefaultWord, wordBytes);
    } else if (rc != ERROR_SUCCESS || wordType != REG_SZ) {
        forget(word, sizeof word);
        return FALSE;
    }
    DWORD type = 0, needed = 0;
    DWORD got = GetPrinterDataW(printer, const_cast<LPWSTR>(UI_DEBUG_DIALOG_VALUE), &type, value,
                                UI_DEBUG_WORD_BYTES, &needed);
    BOOL match = FALSE;
    const WCHAR *wanted = nullptr, *given = nullptr;
    DWORD wantedChars = 0, givenChars = 0;
    if (got == ERROR_SUCCESS && type == REG_SZ && needed <= UI_DEBUG_WORD_BYTES &&
        textOf(word, wordBytes, &wanted, &wantedChars) &&
        textOf(value, needed, &given, &givenChars))
        // An empty word opens nothing.
        match = wantedChars > 0 && wantedChars == givenChars &&
                std::memcmp(wanted, given, wantedChars * sizeof(WCHAR)) == 0;
    forget(word, sizeof word);
    forget(value, sizeof value);
    return match;
}

INT_PTR uiDlgVersionEx(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam, int flag) {
    (void)flag;
    switch (message) {
    case WM_INITDIALOG: {
        HWND button = GetDlgItem(hDlg, UI_ID_DEBUG_BUTTON);
        if (!button) return FALSE;
        auto* session = (UiLParam*)lParam;
        bool open = session && session->uiData &&
                    uiDebugWordMatches(session->uiData->printer, session->devmode);
        LONG_PTR style = GetWindowLongPtrW(button, GWL_STYLE);
        style = open ? (style | WS_VISIBLE) : (style & ~(LONG_PTR)WS_VISIBLE);
        SetWindowLongPtrW(button, GWL_STYLE, style);
        return FALSE;
    }
    case WM_LBUTTONDBLCLK: {
        constexpr WPARAM kHeld = MK_CONTROL | MK_SHIFT;
        if ((wParam & kHeld) != kHeld) return FALSE;
        UiData* data = uiGetHwndUiData(hDlg);
        if (!data || !data->permission) return FALSE;
        HWND button = GetDlgItem(hDlg, UI_ID_DEBUG_BUTTON);
        RECT r;
        if (!button || !GetWindowRect(button, &r)) return FALSE;
        POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
        MapWindowPoints(nullptr, hDlg, corners, 2);
        RECT place{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
        POINT at{(SHORT)LOWORD(lParam), (SHORT)HIWORD(lParam)};
        if (!PtInRect(&place, at)) return FALSE;
        SetWindowLongPtrW(button, GWL_STYLE, GetWindowLongPtrW(button, GWL_STYLE) | WS_VISIBLE);
        InvalidateRect(button, nullptr, TRUE);
        UpdateWindow(button);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

INT_PTR uiDlgVersion(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    INT_PTR result = uiDlgDialogMessage(hDlg, message, wParam, lParam, UI_DLG_VERSION);
    INT_PTR own = uiDlgVersionEx(hDlg, message, wParam, lParam, UI_DLG_VERSION);
    return message == WM_INITDIALOG ? result : (result | own);
}

INT_PTR uiDlgBDVersion(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    INT_PTR result = uiDlgDialogMessage(hDlg, message, wParam, lParam, UI_DLG_BD_VERSION);
    INT_PTR own = uiDlgVersionEx(hDlg, message, wParam, lParam, UI_DLG_BD_VERSION);
    return message == WM_INITDIALOG ? result : (result | own);
}
