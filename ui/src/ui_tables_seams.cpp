// The own handlers and sub-function callbacks of the control tables that the
// controls they belong to have not brought yet. Each answers as the
// dispatch does without it: a handler 0, a sub-function 1 (the row's own
// handler follows).
#include "ui_tables_handlers.h"

// TODO(seam): the own handlers of the paper, graphics, version and margin
// rows come with their controls; until then such a row does nothing.
int uiEditZoom(UiMsgInfo*, UINT, WPARAM, LPARAM, const UiIdTbl*) {
    return 0;
}
int uiMargify(UiMsgInfo*, UINT, WPARAM, LPARAM, const UiIdTbl*) {
    return 0;
}
// TODO(seam): the paper lists do not yet name the user-defined sizes after
// their dimensions; they behave as combo boxes.
int uiPoInputPaper(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam,
                   const UiIdTbl* row) {
    return uiComboBox(info, message, wParam, lParam, row);
}
int uiPoOutputPaper(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam,
                    const UiIdTbl* row) {
    return uiComboBox(info, message, wParam, lParam, row);
}
int uiPoVersion(UiMsgInfo*, UINT, WPARAM, LPARAM, const UiIdTbl*) {
    return 0;
}
int uiGrDTComment(UiMsgInfo*, UINT, WPARAM, LPARAM, const UiIdTbl*) {
    return 0;
}
int uiStaticVersionNum(UiMsgInfo*, UINT, WPARAM, LPARAM, const UiIdTbl*) {
    return 0;
}
int uiStaticBDVDriver(UiMsgInfo*, UINT, WPARAM, LPARAM, const UiIdTbl*) {
    return 0;
}

// TODO(seam): the sub-functions (markers, rows shown for one setting, the
// colour-balance and current-field selectors, the operating-system text)
// come with their controls; until then the row's own handler always follows.
int uiStaticStringSetString(UiMsgInfo*, UINT, WPARAM, LPARAM, const UiIdTbl*, const void*) {
    return 1;
}
int uiMarkerOHPCnst(UiMsgInfo*, UINT, WPARAM, LPARAM, const UiIdTbl*, const void*) {
    return 1;
}
int uiMarkerMarginCnst(UiMsgInfo*, UINT, WPARAM, LPARAM, const UiIdTbl*, const void*) {
    return 1;
}
int uiMarkerNupCnst(UiMsgInfo*, UINT, WPARAM, LPARAM, const UiIdTbl*, const void*) {
    return 1;
}
int uiColorDTFCnst(UiMsgInfo*, UINT, WPARAM, LPARAM, const UiIdTbl*, const void*) {
    return 1;
}
int uiConstSelectFuncID(UiMsgInfo*, UINT, WPARAM, LPARAM, const UiIdTbl*, const void*) {
    return 1;
}
int uiShowWindow(UiMsgInfo*, UINT, WPARAM, LPARAM, const UiIdTbl*, const void*) {
    return 1;
}
int uiShowWindowBannerTitle(UiMsgInfo*, UINT, WPARAM, LPARAM, const UiIdTbl*, const void*) {
    return 1;
}
int uiShowWindowExLayout(UiMsgInfo*, UINT, WPARAM, LPARAM, const UiIdTbl*, const void*) {
    return 1;
}
int uiHVCSelectFuncID(UiMsgInfo*, UINT, WPARAM, LPARAM, const UiIdTbl*, const void*) {
    return 1;
}
