// The common bodies of the dialog procedures and the dispatch of a message
// to every row or to the row of one control.
#pragma once

#include "frame/ui_frame_rows.h"

int uiAllControl(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* rows,
                 int count, int defaultResult);
// The row a message for one control goes to: the dialog's rows first, then
// the common buttons; null when none.
const UiIdTbl* uiFindControlRow(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam,
                                const UiIdTbl* rows, int count);
int uiCallFunc(UiMsgInfo* info, HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam,
               const UiIdTbl* rows, int count);
INT_PTR uiDlgMessage(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam, int n);
INT_PTR uiDlgDialogMessage(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam, int n);
INT_PTR uiDlgTabMessage(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam, int n);
