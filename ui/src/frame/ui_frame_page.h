// A page's life in the framework: initialisation, the notifications of the
// sheet, becoming active and being left, the reload of its lists for
// another printer, and the start and end of a session with its page list.
#pragma once

#include "frame/ui_frame_rows.h"

#include "win/propsheet.h"

int uiInitDialog(UiMsgInfo* info, HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam,
                 const UiIdTbl* rows, int n, UiLParam* session, int count);
// kind 1 for tab pages, 2 for pages of nested sheets.
int uiNotify(UiMsgInfo* info, HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam,
             const UiIdTbl* rows, int count, int kind, HWND toolTip);
int uiSetActive(UiMsgInfo* info, HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam,
                const UiIdTbl* rows, int count, int kind);
int uiKillActive(UiMsgInfo* info, HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam,
                 const UiIdTbl* rows, int count);
// Fetches the lists of every binding while the dialog's lists are loaded for
// no printer and the dialog has its session.
void uiFetchUnloadedSelectInfo(HWND hDlg, int n, const UiIdTbl* rows, int count);
// A PSN_SETACTIVE pass over the rows, as the sheet would send it.
int uiSetActivePass(UiMsgInfo* info, const UiIdTbl* rows, int count);
int uiKillActivePass(UiMsgInfo* info, const UiIdTbl* rows, int count);

// 1 when the dialog's lists were not loaded for the session's printer (the
// marker then holds it), else 0.
int CheckMyIconName(UiMsgInfo* info);
void uiLoadCommonPic(HINSTANCE resources);

// ---- Session start and end, page list ----

void ui_Init();
void ui_End();
PROPSHEETPAGEW* ui_PropSheetInit(int kind, int* count, BOOL monitor);
void ui_PropSheetDelete(PROPSHEETPAGEW* pages);
