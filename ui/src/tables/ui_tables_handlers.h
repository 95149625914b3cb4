// The own handlers and sub-function callbacks that rows of the control
// tables name, with the row-handler and sub-function signatures of the
// framework. Each is declared here unless its own area's header does: the
// picture rows' uiBitmap and uiBmpTransParency in pictures/ui_bmp.h, the
// scale edit, the colour-balance selector and the version statics in
// controls/ui_controls.h, the user-settings page's in
// usersettings/ui_usersetting.h.
#pragma once

#include "frame/ui_frame.h"

// ---- Own handlers ----

// Paper and output page.
int uiMargify(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row);
int uiPoInputPaper(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row);
int uiPoOutputPaper(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam,
                    const UiIdTbl* row);
int uiPoVersion(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row);

// Graphics page.
int uiGrDocType(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row);
int uiGrDTComment(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row);

// Watermark page.
int uiWMPreview(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row);
int uiWMComment(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row);
int uiWMStringsEdit(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam,
                    const UiIdTbl* row);
int uiListWMDispStrings(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam,
                        const UiIdTbl* row);
int uiButtonWMRegist(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam,
                     const UiIdTbl* row);
int uiButtonWMDelRegist(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam,
                        const UiIdTbl* row);
int uiWMFontFace(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row);
int uiWMFontSizeEdit(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam,
                     const UiIdTbl* row);
int uiWMFontSizeSpin(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam,
                     const UiIdTbl* row);
int uiWMFontStyle(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row);
int uiCbWMPreviewUpDate(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam,
                        const UiIdTbl* row);
int uiCheckWMCenter(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam,
                    const UiIdTbl* row);
int uiEditWMPrevewUpDate(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam,
                         const UiIdTbl* row);
int uiWMButtonDefault(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam,
                      const UiIdTbl* row);

// Margin dialog.
int uiMarginValiLimit(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam,
                      const UiIdTbl* row);
int uiMarginValiUnit(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam,
                     const UiIdTbl* row);

// ---- Sub-function callbacks ----

// Each answers 0 to skip the row's own handler for the message.
int uiMarkerOHPCnst(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row,
                    const void* userData);
int uiMarkerMarginCnst(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam,
                       const UiIdTbl* row, const void* userData);
int uiMarkerNupCnst(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row,
                    const void* userData);
int uiColorDTFCnst(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row,
                   const void* userData);
int uiConstSelectFuncID(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam,
                        const UiIdTbl* row, const void* userData);
int uiShowWindow(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row,
                 const void* userData);
int uiShowWindowBannerTitle(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam,
                            const UiIdTbl* row, const void* userData);
int uiShowWindowExLayout(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam,
                         const UiIdTbl* row, const void* userData);
