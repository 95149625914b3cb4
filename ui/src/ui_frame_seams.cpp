// The handlers of the control types and the page hooks that the framework
// calls but other pieces of the user interface build. Each answers as a page
// without the feature needs.
#include "ui_frame.h"

// TODO(seam): the handlers of the edit, scroll, spin and static-text rows
// are built with their controls; until then a row of these types answers 0
// and does nothing.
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
