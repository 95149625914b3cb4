// The private messages the framework sends a page and its rows, beside the
// sheet's own notifications.
#pragma once

#include "win/user32.h"

constexpr UINT UIM_REFRESH =
    WM_USER + 1500; // wParam: id of the changing edit or 0; lParam: changed list
constexpr UINT UIM_PAGE_END = WM_USER + 1501;       // the session ends; sent with no UiMsgInfo
constexpr UINT UIM_RESET = WM_USER + 1503;          // rows go back to the saved values
constexpr UINT UIM_SHOW_CONST_MSG = WM_USER + 1504; // posted: show the pending constraint message
static_assert(UIM_REFRESH == 2524 && UIM_PAGE_END == 2525 && UIM_RESET == 2527 &&
              UIM_SHOW_CONST_MSG == 2528);
