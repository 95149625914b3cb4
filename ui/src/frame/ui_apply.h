// Apply and Cancel of the pages: the one-time conversions of the top-level
// sheet and the save slots of the nesting levels.
#pragma once

#include "frame/ui_frame_rows.h"

// Apply and Cancel (kind 1 tab page, 2 nested-sheet page).
int uiApply(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* rows,
            int count, int kind);
int uiReset(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* rows,
            int count, int kind);

// Apply of a tab page (one-time conversions, the save of the current level,
// the result for the page) and of a page of a nested sheet. PSNRET_NOERROR
// or PSNRET_INVALID.
int uiParentApply(UiMsgInfo* info, UiLParam* session);
int uiChildApply(UiMsgInfo* info);
// The slot of the current level back into the working data.
BOOL uiChildCancel(UiMsgInfo* info);
