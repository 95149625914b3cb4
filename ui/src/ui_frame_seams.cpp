// The handlers of the control types and the page hooks that the framework
// calls but other pieces of the user interface build. Each answers as a page
// without the feature needs.
#include "ui_frame.h"

// TODO(seam): the handlers of the help-text rows, and of the edit, scroll,
// spin and static-text rows, are built with their controls; until then a
// row of these types answers 0 and does nothing.
int uiEdit(UiMsgInfo*, UINT, WPARAM, LPARAM, const UiIdTbl*) {
    return 0;
}
int uiScroll(UiMsgInfo*, UINT, WPARAM, LPARAM, const UiIdTbl*) {
    return 0;
}
int uiSpin(UiMsgInfo*, UINT, WPARAM, LPARAM, const UiIdTbl*) {
    return 0;
}
int uiStaticString(UiMsgInfo*, UINT, WPARAM, LPARAM, const UiIdTbl*) {
    return 0;
}
int uiHelpText(UiMsgInfo*, UINT, WPARAM, LPARAM, const UiIdTbl*) {
    return 0;
}

// TODO(seam): the change markers with their tool tips come with the
// markers; until then a page has no markers.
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
// TODO(seam): the change markers come later; until then no marker is
// repainted.
void uiMarkerInvalidate(int) {}
