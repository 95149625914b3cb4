// The push buttons: the save slots of the nesting levels, and the child
// dialogs and nested sheets that push buttons open.
#pragma once

#include "frame/ui_frame.h"

// The deepest nesting level: the sheet (0) and two levels of children.
constexpr SHORT UI_MAX_LEVEL = UI_SAVE_SLOTS - 1;

// The handler of the push-button type.
int uiButton(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row);

// Push buttons of kinds 4 and 5: opens the child. TRUE when the click was
// handled (opened, refused by the page or dimmed by a constraint).
BOOL uiButtonMakeScreen(UiMsgInfo* info, const UiIdTbl* row);
// DialogBoxParamW's result, or -1.
INT_PTR uiButtonMakeDialog(UiMsgInfo* info, const UiIdTbl* row, UiLParam* session);
// 1 (applied), 2 (nothing saved) or -1.
int uiButtonMakeTabSheet(UiMsgInfo* info, const UiIdTbl* row, UiLParam* session);
// OK (kind 1) and Cancel (kind 2) inside a child dialog; 1.
int uiButtonEnd(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row);
// A push-button row's click by the kind of its ButtonInfo.
int uiButtonCommand(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam,
                    const UiIdTbl* row);

// Answers of uiButtonDefault.
constexpr int UI_DEFAULT_FAILED = 0;   // the working data as it was
constexpr int UI_DEFAULT_DONE = 1;     // the page's settings at their defaults
constexpr int UI_DEFAULT_DECLINED = 2; // the user kept the data as it was
// The Default button of the row's page: every setting the page shows at
// its default with the settings tied to it, the constraints resolved and
// their changes confirmed; the page refreshed in every case.
int uiButtonDefault(const UiIdTbl* row, UiMsgInfo* info);

// The longest document address a kind-6 button opens.
constexpr int UI_DOCUMENT_CHARS = 259;

// ---- Buttons and the dialogs they open ----

extern const DialogInfo DialogPprVersioin[1], DialogPprBDVersioin[1], DialogPprExtraLayout[1],
    DialogPprOhpSheet[1], DialogPprMargin[1], DialogPprMsiOrient[1], DialogGrpSetup[3],
    DialogIntSubFont[1], DialogIntUserDefine[1], DialogUsNewSetting[1], DialogUsChangeSetting[1],
    DialogDebugExtra[1];

extern const ButtonInfo ButtonPprVersion, ButtonPprBDVersion, ButtonPprExtraLayout,
    ButtonPprOhpSheet, ButtonPprMargin, ButtonPprMsiOrient, ButtonPprHomePage, ButtonGrpColor,
    ButtonGrpProfile, ButtonGrpDetAll, ButtonIntSubFont, ButtonIntUserDef, ButtonUsNewSetting,
    ButtonUsChangeSetting, ButtonVerExtra, ButtonWMPreview, ButtonWMRegist, ButtonUsReaction;

// The bypass-tray orientation dialog over the page; FALSE when it cannot be
// opened.
BOOL ShowMsiOrientDialog(UiMsgInfo* info);
// Opens the bypass-tray orientation dialog without a control.
extern const UiIdTbl UiIdTblMsiOrientButton;

// Dialog procedures of the dialogs the buttons open that are built with
// their own pieces.
INT_PTR uiDlgVersion(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR uiDlgBDVersion(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR uiDlgICCProfile(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR uiDlgFontSubst(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR uiDlgUserDefine(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR uiDlgDebugExtra(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
