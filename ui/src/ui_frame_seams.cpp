// The handlers of the control types and the page hooks that the framework
// calls but other pieces of the user interface build. Each answers as a page
// without the feature needs.
#include "ui_frame.h"

// TODO(seam): the handlers of the list, combo, radio, button, check and
// help-text rows are built with their controls; until then a row of these
// types answers 0 and does nothing.
int uiComboBox(UiMsgInfo*, UINT, WPARAM, LPARAM, const UiIdTbl*) {
    return 0;
}
int uiListBox(UiMsgInfo*, UINT, WPARAM, LPARAM, const UiIdTbl*) {
    return 0;
}
int uiRadio(UiMsgInfo*, UINT, WPARAM, LPARAM, const UiIdTbl*) {
    return 0;
}
int uiCheckBox(UiMsgInfo*, UINT, WPARAM, LPARAM, const UiIdTbl*) {
    return 0;
}
int uiHelpText(UiMsgInfo*, UINT, WPARAM, LPARAM, const UiIdTbl*) {
    return 0;
}

// TODO(seam): the saved-settings list and the change markers with their
// tool tips come with the saved user settings and the markers; until then a
// page has no settings list and no markers.
BOOL uiInitUserSetting(UiMsgInfo*) {
    return TRUE;
}
void UsUpdateItems(UiMsgInfo*) {}
int uiMarkerCreateOnDlg(HWND, int) {
    return 0;
}
HWND uiMarkerHintCreateOnDlg(HWND, int) {
    return nullptr;
}
BOOL uiMarkerDrawItem(HWND, const DRAWITEMSTRUCT*) {
    return FALSE;
}
int uiMarkerJudge(HWND, int) {
    return 0;
}
BOOL uiMakerShowToolHintText(HWND, int, NMTTDISPINFOW* request) {
    if (request) request->lpszText = nullptr;
    return FALSE;
}
void uiMarkerDeleteAll() {}
