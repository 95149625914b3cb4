// The change markers of the buttons whose dialogs hold settings their page
// does not show, and the tool tips listing the changed settings.
#pragma once
#include "frame/ui_frame.h"

#include <string>

constexpr int UI_MARKER_ROWS = 7;
constexpr int UI_MARKER_IDS = 30; // settings of a row, 0-terminated when fewer

// One marked button: its page, the marker window (process-wide: one sheet
// at a time) and the settings behind it, in the order the tip lists them.
struct MarkerRow {
    int buttonId; // 0 ends the table
    int dlgNo;
    HWND window;
    DDMID ids[UI_MARKER_IDS];
};
extern MarkerRow MarkerInfo[UI_MARKER_ROWS + 1];
extern const DDMID HintFunctionMnup[4];
extern const DDMID HintFunctionMargin[3];

// Answers of uiMarkerCompare; 0 when a value cannot be read.
constexpr int UI_MARKER_CHANGED = 1;
constexpr int UI_MARKER_UNCHANGED = 2;

// The row of a button, -1 (index) or null when none.
int uiMarkerTransID(int buttonId);
MarkerRow* uiMarkerGetButtonID(int buttonId);
// One marker window over the row's button, unless one lives already.
BOOL uiMarkerCreate(HWND page, MarkerRow* row);
// Whether the setting differs from its default while in force.
int uiMarkerCompare(HWND page, DDMID id);
// The frame of a marker item: green when shown, the button face otherwise.
void uiDrawMarker(const DRAWITEMSTRUCT* item, BOOL shown);

// ---- Page hooks ----

int uiMarkerCreateOnDlg(HWND page, int dlgNo);
BOOL uiMarkerDrawItem(HWND page, const DRAWITEMSTRUCT* item);
int uiMarkerJudge(HWND page, int buttonId);
void uiMarkerDeleteAll();
// Repaints the change marker of a button.
void uiMarkerInvalidate(int buttonId);

// ---- Tool tips ----

HWND uiMarkerHintCreateOnDlg(HWND page, int dlgNo);
BOOL uiMakerShowToolHintText(HWND page, int buttonId, NMTTDISPINFOW* request);

// N(id) without a value, V(id) with one; "-" when it cannot be formed.
std::u16string hintMsg_MakeFunctionItemName(HWND page, DDMID id, BOOL withValue);
// The tip text of a button: its changed settings, cut to 79 characters.
std::u16string uiMarkerHintText(HWND page, int buttonId);
// One tool of the tip window over a marked button.
BOOL uiMarkerHintADD(HWND tip, HWND page, int buttonId);
