// The single write path of every control and the refresh of a page after a
// change.
#pragma once

#include "frame/ui_frame_rows.h"

// Answers of uiSetRightData.
constexpr int UI_SET_FAILED = -1;
constexpr int UI_SET_FOLLOW_UP_FAILED = 0; // the change stands, a follow-up write failed
constexpr int UI_SET_ACCEPTED = 1;
constexpr int UI_SET_REFUSED = 2;
constexpr int UI_SET_UNCHANGED = 3;

// The one way a control changes a setting: `value` (in `type`, as cdmSetData
// takes it) for the field, checked by the constraint engine with the page as
// the owner of its messages. 1: stored with every consequence and follow-up,
// `*changed` the settings that changed (0-terminated, global memory); 0: as
// 1, but a follow-up write failed; 2: refused, the working data as it was; 3:
// the value in force already; -1: failure, the working data as it was. The
// caller hands the list to uiUpdateDisplay on 1 and 0. Nothing a page holds
// (a binding's list, a constraint state) may be kept across the call: the
// bypass-tray orientation dialog it may open leaves and activates the page.
int uiSetRightData(UiMsgInfo* info, const DevSel* field, WORD type, const void* value,
                   WORD** changed);
// The refresh after a change: the sheet marked changed, every binding read
// again, the constraint states of the changed bindings recomputed, UIM_REFRESH
// to every row (wParam the changing row's id when it is a live edit), the
// labels; the list freed. FALSE when the fields or states cannot be had.
BOOL uiUpdateDisplay(const UiIdTbl* row, WORD* changed, UiMsgInfo* info);
