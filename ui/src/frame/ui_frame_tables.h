// The framework's own tables and their directory: the page list, the
// handlers of the control types, the common buttons, the permission dimming
// lists, the installed-option bindings and, by dialog number, each dialog's
// control table and help table.
#pragma once

#include "frame/ui_frame_aux.h"
#include "frame/ui_frame_rows.h"

extern const UiMsgBit UiMsgFlg[2];    // UIM_REFRESH -> 1, WM_NOTIFY -> 2
extern const UiMsgBit UiSubMsgFlg[2]; // PSN_SETACTIVE -> 1, PSN_KILLACTIVE -> 2
constexpr int UI_TAB_SHEET_ROWS = 8;
extern const UiTabSheet uiTabSheet[UI_TAB_SHEET_ROWS];
extern const UiControlFuncRow uiControlFunc[];
extern const ButtonInfo ButtonOk, ButtonCancel, ButtonDefault, ButtonHelp;

// The buttons every dialog shares, searched after its own rows.
constexpr int UI_COM_BUTTON_ROWS = 5;
extern const UiIdTbl UiIdTblComButton[UI_COM_BUTTON_ROWS];

// Controls disabled without permission, by dialog number; -1 ends a list.
extern const int* const lpuiAdminDimOut[19];

// The installed-option bindings of the option page.
constexpr int UI_OPTION_FIELDS = 32;
extern const DevSel DevSelOptList[UI_OPTION_FIELDS];

// ---- The directory ----

// The table and row count of dialog n; null and 0 for a number outside it
// or a dialog without rows.
const UiIdTbl* uiGetControlInfo(int n);
WORD uiGetControlInfoNum(int n);
int uiGetControlInfoHelpContext(int n);
// The help table of dialog n, null without one.
const UiHelpPair* uiGetHelpTable(int n);
