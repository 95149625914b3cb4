// A user's actions on list boxes, combo boxes, tool tips, tree views and list
// views, and what tests see of them. Included through standin/user32.h; the
// actions are refused as the others are (hidden, disabled, outside the
// innermost modal window) and pump the queue afterwards.
#pragma once

#include "win/user32.h"

// Items alive in every list, combo, tree and list view of every thread.
QOVA_API size_t Standin_User32ItemCount(void);
// After `after` more successful adds or inserts (of any list or combo), each
// fails with LB_ERRSPACE/CB_ERRSPACE until the next call; a negative value
// ends the failures. The reset ends them too.
QOVA_API void Standin_FailListAdds(long after);

// A list or combo: the user picks an item by index. A list box takes a click
// on the item (LBN_SELCHANGE with LBS_NOTIFY when the selection changes); a
// combo drops down, the item is chosen and the list closes: CBN_DROPDOWN,
// CBN_SELCHANGE (when it changes), CBN_SELENDOK, CBN_CLOSEUP.
QOVA_API BOOL Standin_SelectItem(HWND control, int index);
// As Standin_SelectItem for the first item whose text matches, ignoring case.
QOVA_API BOOL Standin_SelectItemText(HWND control, const WCHAR* text);
// A combo dropped down and closed without a choice: CBN_DROPDOWN,
// CBN_SELENDCANCEL, CBN_CLOSEUP.
QOVA_API BOOL Standin_DropDownCancel(HWND combo);
// A double-click on a list box item: it is selected, then LBN_DBLCLK with
// LBS_NOTIFY.
QOVA_API BOOL Standin_DoubleClickItem(HWND list, int index);
// A key on a list box, whose focus it takes first: WM_VKEYTOITEM to the owner
// with LBS_WANTKEYBOARDINPUT, then the list box's own move.
QOVA_API BOOL Standin_ListKey(HWND list, UINT key);
// The mouse resting over a window: every active tool tip with a tool for it
// that watches the window (TTF_SUBCLASS) shows its text (TTN_GETDISPINFOW for
// a callback text, then TTN_SHOW; an empty text shows nothing); the tip shown
// before pops (TTN_POP).
QOVA_API BOOL Standin_Hover(HWND window);
// A tree item clicked (TVC_BYMOUSE) or its button toggled.
QOVA_API BOOL Standin_SelectTreeItem(HWND tree, HTREEITEM item);
QOVA_API BOOL Standin_ToggleTreeItem(HWND tree, HTREEITEM item);
// A list-view row clicked or double-clicked: it becomes the selected and
// focused row, then NM_CLICK (and NM_DBLCLK).
QOVA_API BOOL Standin_ClickListRow(HWND listView, int row);
QOVA_API BOOL Standin_DoubleClickListRow(HWND listView, int row);

// ---- Inspection ------------------------------------------------------------
struct STANDIN_LIST_ITEM {
    WCHAR text[256]; // cut to fit; empty for an item without a string
    ULONG_PTR data;
    BOOL selected;
    UINT height; // as measured (owner-drawn variable) or the list's own
};
// An item of a list box or combo; FALSE past the last or for another window.
QOVA_API BOOL Standin_ListItem(HWND control, size_t index, STANDIN_LIST_ITEM* out);
// A combo's selection field height as measured, 0 for another window.
QOVA_API UINT Standin_ComboFieldHeight(HWND combo);
// A tree as text: one line per item, two spaces of indent per level, then
// " [+]" for an expanded item and " *" for the selected one; each line ends
// with '\n'. Answers the characters the whole text needs; writes at most
// size - 1 of them and a terminator.
QOVA_API size_t Standin_TreeText(HWND tree, WCHAR* out, size_t size);
// A list view as text: the column titles, then each row's cells, separated by
// '\t', each line ending with '\n' and a selected row's with " *". Sizes as
// Standin_TreeText.
QOVA_API size_t Standin_ListViewText(HWND listView, WCHAR* out, size_t size);
// The tool-tip texts shown since the reset, oldest first; null past the last.
// Valid until the reset.
QOVA_API size_t Standin_ToolTipShownCount(void);
QOVA_API const WCHAR* Standin_ToolTipShown(size_t index);
