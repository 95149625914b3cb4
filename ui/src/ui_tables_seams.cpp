// The own handlers and sub-function callbacks of the control tables that the
// controls they belong to have not brought yet. Each answers as the
// dispatch does without it: a handler 0, a sub-function 1 (the row's own
// handler follows).
#include "ui_tables_handlers.h"

// TODO(seam): the own handlers of the paper, graphics, watermark,
// user-settings, version and margin rows come with their controls; until
// then such a row does nothing.
int uiEditZoom(UiMsgInfo*, UINT, WPARAM, LPARAM, const UiIdTbl*) {
    return 0;
}
int uiMargify(UiMsgInfo*, UINT, WPARAM, LPARAM, const UiIdTbl*) {
    return 0;
}
int uiPoInputPaper(UiMsgInfo*, UINT, WPARAM, LPARAM, const UiIdTbl*) {
    return 0;
}
int uiPoOutputPaper(UiMsgInfo*, UINT, WPARAM, LPARAM, const UiIdTbl*) {
    return 0;
}
int uiPoVersion(UiMsgInfo*, UINT, WPARAM, LPARAM, const UiIdTbl*) {
    return 0;
}
int uiGrDocType(UiMsgInfo*, UINT, WPARAM, LPARAM, const UiIdTbl*) {
    return 0;
}
int uiGrDTComment(UiMsgInfo*, UINT, WPARAM, LPARAM, const UiIdTbl*) {
    return 0;
}
int uiWMPreview(UiMsgInfo*, UINT, WPARAM, LPARAM, const UiIdTbl*) {
    return 0;
}
int uiWMComment(UiMsgInfo*, UINT, WPARAM, LPARAM, const UiIdTbl*) {
    return 0;
}
int uiWMStringsEdit(UiMsgInfo*, UINT, WPARAM, LPARAM, const UiIdTbl*) {
    return 0;
}
int uiListWMDispStrings(UiMsgInfo*, UINT, WPARAM, LPARAM, const UiIdTbl*) {
    return 0;
}
int uiButtonWMRegist(UiMsgInfo*, UINT, WPARAM, LPARAM, const UiIdTbl*) {
    return 0;
}
int uiButtonWMDelRegist(UiMsgInfo*, UINT, WPARAM, LPARAM, const UiIdTbl*) {
    return 0;
}
int uiWMFontFace(UiMsgInfo*, UINT, WPARAM, LPARAM, const UiIdTbl*) {
    return 0;
}
int uiWMFontSizeEdit(UiMsgInfo*, UINT, WPARAM, LPARAM, const UiIdTbl*) {
    return 0;
}
int uiWMFontSizeSpin(UiMsgInfo*, UINT, WPARAM, LPARAM, const UiIdTbl*) {
    return 0;
}
int uiWMFontStyle(UiMsgInfo*, UINT, WPARAM, LPARAM, const UiIdTbl*) {
    return 0;
}
int uiCbWMPreviewUpDate(UiMsgInfo*, UINT, WPARAM, LPARAM, const UiIdTbl*) {
    return 0;
}
int uiCheckWMCenter(UiMsgInfo*, UINT, WPARAM, LPARAM, const UiIdTbl*) {
    return 0;
}
int uiEditWMPrevewUpDate(UiMsgInfo*, UINT, WPARAM, LPARAM, const UiIdTbl*) {
    return 0;
}
int uiWMButtonDefault(UiMsgInfo*, UINT, WPARAM, LPARAM, const UiIdTbl*) {
    return 0;
}
int uiUserSettingList(UiMsgInfo*, UINT, WPARAM, LPARAM, const UiIdTbl*) {
    return 0;
}
int uiUserSettingDelete(UiMsgInfo*, UINT, WPARAM, LPARAM, const UiIdTbl*) {
    return 0;
}
int uiUserSettingReaction(UiMsgInfo*, UINT, WPARAM, LPARAM, const UiIdTbl*) {
    return 0;
}
int uiStaticVersionNum(UiMsgInfo*, UINT, WPARAM, LPARAM, const UiIdTbl*) {
    return 0;
}
int uiStaticBDVDriver(UiMsgInfo*, UINT, WPARAM, LPARAM, const UiIdTbl*) {
    return 0;
}
int uiMarginValiLimit(UiMsgInfo*, UINT, WPARAM, LPARAM, const UiIdTbl*) {
    return 0;
}
int uiMarginValiUnit(UiMsgInfo*, UINT, WPARAM, LPARAM, const UiIdTbl*) {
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
