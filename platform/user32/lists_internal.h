// What the list-type and common controls share with the rest of the window
// stand-in: their window procedures, registered beside the other built-in
// classes, the count of items alive and the reset of their state.
#pragma once

#include "user32_internal.h"

#include <atomic>

namespace u32 {

LRESULT listBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT comboBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT toolTipProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT treeViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT listViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Items alive in every list, combo, tree and list view.
extern std::atomic<long> g_items;

// Clears what the lists keep beside their windows (the add failures, the
// tool-tip texts shown); called by Standin_User32Reset.
void resetLists();
void resetCommonControls();

// A text handed in, copied up to `max` characters (a callback marker or null
// copies nothing); texts compared ignoring case as the lists sort them.
std::u16string boundedText(LPCWSTR text, size_t max);
int compareText(const std::u16string& a, const std::u16string& b);

// Pumps the queue whatever way a user's action ends.
struct PumpAfter {
    ~PumpAfter() { pump(); }
};

// Sends WM_NOTIFY from a control to its parent; answers the parent's answer.
LRESULT notifyCode(HWND control, NMHDR& header, UINT code);

// Whether a person could act on the window now; refusals are logged
// (actions.cpp).
WindowPtr reachable(HWND window, const char* action);
bool refuse(HWND window, const char* action, const char* why);

} // namespace u32
