// The framework's run-time state as the handlers reach it: what the constant
// tables learn while a sheet is open, kept in one process-wide block
// (frame/ui_frame_state.h) and cleared by ui_Init.
#pragma once

#include "frame/ui_frame_rows.h"

BOOL uiGetEndCopy();
void uiSetEndCopy(BOOL value);
// The run-time state of a binding and a row's current binding.
DevSelRun* uiDevSelRun(const DevSel* field);
int uiGetNowDevSelPos(const UiIdTbl* row);
// The kind of the open sheet (UI_SHEET_*), as ui_PropSheetInit stored it.
int uiGetKeepTabType();
// The custom colours of the colour chooser.
COLORREF* uiGetCustomColors();
// The common pictures (bitmaps 224 and 223, icons 252 and 253), null until
// loaded.
HBITMAP uiGetCommonBitmap(int i);
HICON uiGetCommonIcon(int i);
