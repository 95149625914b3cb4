// The dialog procedures of the pages and child dialogs that only name their
// dialog number and hand the message to a common body.
#include "frame/ui_frame_dlgproc.h"
#include "frame/ui_frame.h"
#include "entry/ui_internal.h"

#include "ui/uires.h"

namespace {

// The watermark page's drag cursors while the page lives.
HCURSOR g_wmCursors[2];

} // namespace

// Only indices 0 and 1 are valid; any other index returns null.
HCURSOR uiGetWMDragCursor(int i) {
    return i == 0 || i == 1 ? g_wmCursors[i] : nullptr;
}

// Each page procedure only binds its dialog number; all behaviour lives in the common body it
// calls.
INT_PTR uiDlgPaperOutput(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    return uiDlgMessage(hDlg, message, wParam, lParam, UI_DLG_PAPER);
}
INT_PTR uiDlgGraphics(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    return uiDlgMessage(hDlg, message, wParam, lParam, UI_DLG_GRAPHICS);
}
INT_PTR uiDlgWaterMark(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    // The cursors are loaded before the body handles WM_INITDIALOG, so the rows can fetch them
    // while they initialise.
    if (message == WM_INITDIALOG) {
        g_wmCursors[0] = LoadCursorW(ghInstance, MAKEINTRESOURCEW(IDC_CURSOR_ON_TEXT));
        g_wmCursors[1] = LoadCursorW(ghInstance, MAKEINTRESOURCEW(IDC_CURSOR_DRAG_TEXT));
    } else if (message == WM_DESTROY) {
        // The cursors are freed before the body sees WM_DESTROY and then nulled, so
        // uiGetWMDragCursor returns null once the page is gone.
        for (HCURSOR& cursor : g_wmCursors) {
            if (cursor) DestroyCursor(cursor);
            cursor = nullptr;
        }
    }
    return uiDlgMessage(hDlg, message, wParam, lParam, UI_DLG_WATERMARK);
}
INT_PTR uiDlgFont(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    return uiDlgMessage(hDlg, message, wParam, lParam, UI_DLG_FONT);
}
INT_PTR uiDlgInit(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    return uiDlgMessage(hDlg, message, wParam, lParam, UI_DLG_INIT);
}
INT_PTR uiDlgOption(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    return uiDlgMessage(hDlg, message, wParam, lParam, UI_DLG_OPTION);
}
// Serves the UI_DLG_MONITOR page.
INT_PTR uiDlgBrightdesk(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    return uiDlgMessage(hDlg, message, wParam, lParam, UI_DLG_MONITOR);
}
INT_PTR uiDlgUserSetting(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    return uiDlgMessage(hDlg, message, wParam, lParam, UI_DLG_USER_SETTING);
}
// The color and detail dialogs use the nested-sheet body, uiDlgTabMessage.
INT_PTR uiDlgColor(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    return uiDlgTabMessage(hDlg, message, wParam, lParam, UI_DLG_COLOR);
}
INT_PTR uiDlgDetail(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    return uiDlgTabMessage(hDlg, message, wParam, lParam, UI_DLG_DETAIL);
}
// These child dialogs use uiDlgDialogMessage, which takes the session directly from the
// WM_INITDIALOG lParam.
INT_PTR uiDlgOhpSheet(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    return uiDlgDialogMessage(hDlg, message, wParam, lParam, UI_DLG_OHP);
}
INT_PTR uiDlgExtraLayout(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    return uiDlgDialogMessage(hDlg, message, wParam, lParam, UI_DLG_EXTRA_LAYOUT);
}
INT_PTR uiDlgMsiOrient(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    return uiDlgDialogMessage(hDlg, message, wParam, lParam, UI_DLG_MSI_ORIENT);
}
INT_PTR uiDlgMargin(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    return uiDlgDialogMessage(hDlg, message, wParam, lParam, UI_DLG_MARGIN);
}
