// Help for the pages, child dialogs and nested-sheet pages through the
// driver's help file.
#pragma once

#include "win/user32.h"

// Help for dialog n through the driver's help file: PSN_HELP opens the
// contents on a tab page and the dialog's topic elsewhere, WM_HELP and
// WM_CONTEXTMENU the topic of a control from the dialog's help table. 0
// when nothing was opened (no table, no help file).
int uiHelp(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, int n);
