// The framework's process-wide run-time block: what the constant tables
// learn while a sheet is open. One sheet at a time per process; ui_Init
// clears it.
#pragma once

#include "frame/ui_frame_dlgno.h"
#include "frame/ui_frame_run.h"

#include <string>
#include <unordered_map>

constexpr int UI_MODEL_TAG_CHARS = 32;
constexpr int UI_CUSTOM_COLORS = 16;
// The longest printer name a loaded-for marker keeps; a longer one is never
// taken as loaded, so its page reloads its lists every time.
constexpr size_t UI_MARKER_NAME_CHARS = 260;

struct UiFrameState {
    std::unordered_map<const DevSel*, DevSelRun> fields;
    std::unordered_map<const UiIdTbl*, int> current;
    // Loaded-for markers of the directory: the printer name the dialog's
    // lists were loaded for, a copy of its own.
    bool loaded[UI_DIALOG_COUNT];
    std::u16string loadedFor[UI_DIALOG_COUNT];
    int keepTabType;
    BOOL endCopy;
    WCHAR modelTag[UI_MODEL_TAG_CHARS];
    HBITMAP commonBitmap[2];
    HICON commonIcon[2];
    COLORREF customColors[UI_CUSTOM_COLORS];
    // The marker tool-tip window of each tab page, null without one.
    HWND toolTip[UI_TAB_PAGE_COUNT];
};

UiFrameState& uiFrameState();
// Forgets every binding's and row's state and every marker.
void uiFrameClearRunState();
