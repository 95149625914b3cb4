// The dialog procedures of the pages and child dialogs that only name their
// dialog number and hand the message to a common body.
#pragma once

#include "win/user32.h"

INT_PTR uiDlgPaperOutput(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR uiDlgGraphics(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR uiDlgWaterMark(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR uiDlgFont(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR uiDlgInit(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR uiDlgOption(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR uiDlgBrightdesk(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR uiDlgUserSetting(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR uiDlgColor(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR uiDlgDetail(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR uiDlgOhpSheet(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR uiDlgExtraLayout(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR uiDlgMsiOrient(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR uiDlgMargin(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
// The watermark page's drag cursors (0: over a text, 1: dragging it),
// loaded while the page lives; null otherwise.
HCURSOR uiGetWMDragCursor(int i);
