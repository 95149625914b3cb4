// The dialog procedures of the pages and child dialogs that only name their
// dialog number and hand the message to a common body.
#include "ui_frame.h"

// Each page procedure from here to uiDlgUserSetting passes its message to uiDlgMessage with the
// page's dialog number. That number is the only argument that differs between them.
INT_PTR uiDlgPaperOutput(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    return uiDlgMessage(hDlg, message, wParam, lParam, UI_DLG_PAPER);
}
INT_PTR uiDlgGraphics(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    return uiDlgMessage(hDlg, message, wParam, lParam, UI_DLG_GRAPHICS);
}
INT_PTR uiDlgWaterMark(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    // TODO(seam): the page's drag cursors 11920 and 11921 (loaded at
    // WM_INITDIALOG, destroyed at WM_DESTROY) come with the watermark editor.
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
// uiDlgBrightdesk passes UI_DLG_MONITOR, not a number matching its own name.
INT_PTR uiDlgBrightdesk(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    return uiDlgMessage(hDlg, message, wParam, lParam, UI_DLG_MONITOR);
}
INT_PTR uiDlgUserSetting(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    return uiDlgMessage(hDlg, message, wParam, lParam, UI_DLG_USER_SETTING);
}
// The colour and detail pages go through uiDlgTabMessage instead of uiDlgMessage.
INT_PTR uiDlgColor(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    return uiDlgTabMessage(hDlg, message, wParam, lParam, UI_DLG_COLOR);
}
INT_PTR uiDlgDetail(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    return uiDlgTabMessage(hDlg, message, wParam, lParam, UI_DLG_DETAIL);
}
// The OHP, extra-layout, MSI orient and margin child dialogs go through uiDlgDialogMessage with
// their numbers.
INT_PTR uiDlgOhpSheet(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    return uiDlgDialogMessage(hDlg, message, wParam, lParam, UI_DLG_OHP);
}
INT_PTR uiDlgExtraLayout(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    return uiDlgDialogMessage(hDlg, message, wParam, lParam, UI_DLG_EXTRA_LAYOUT);
}
INT_PTR uiDlgMsiOrient(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    return uiDlgDialogMessage(hDlg, message, wParam, lParam, UI_DLG_MSI_ORIENT);
}
// Like every procedure here, this one returns the body's INT_PTR result unchanged to the dialog
// manager.
INT_PTR uiDlgMargin(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    return uiDlgDialogMessage(hDlg, message, wParam, lParam, UI_DLG_MARGIN);
}
