// The edit, spin, scroll and static-text rows of the property pages, the
// scale edit of the paper page and the colour-balance row selector, with the
// plain pieces they are built from.
#pragma once

#include "ui_frame.h"

#include <string>

// ---- The descriptions the spin, scroll and static rows read ----
// (Until the control tables carry them: the same layouts and names.)

struct SpinTbl {
    DWORD flags; // UI_SPIN_TENS
    DWORD busy;  // run time, kept beside the table by the spin rows
};
constexpr DWORD UI_SPIN_TENS = 0x20; // the position counts in tens of the stored value

struct UiScrollTbl {
    DWORD orientation; // UI_SCROLL_HORIZONTAL, otherwise vertical
    DWORD pageStep;
};
constexpr DWORD UI_SCROLL_HORIZONTAL = 1;

struct StaticStringRec {
    const WCHAR* text;
    int stringId;
};

// ---- What a row keeps while a page is open ----

// An edit row's own state. The description (EditTbl) is shared by every row
// that uses it, so what changes at run time lives here, one per row.
struct UiEditRun {
    WORD places;     // decimal places in force (margin rows: from the unit)
    bool busy;       // the row commits its text
    bool suppressed; // the paired spin control changes the value
};
// The state of an edit row, made with the description's places on first use.
UiEditRun& uiEditRunOf(const UiIdTbl* row);
// A spin row's guard against a second step inside the first.
bool& uiSpinBusyOf(const UiIdTbl* row);

// ---- Edit rows ----

// Control ids of the name edits that accept an empty text.
constexpr int UI_ID_USER_NAME = 1343;
constexpr int UI_ID_HOST_NAME = 1498;
constexpr int UI_ID_BANNER_TITLE = 1347;
constexpr int UI_ID_WM_TEXT = 16106;
// The scale edit of the paper page.
constexpr int UI_ID_ZOOM_EDIT = 1010;
// The margin dialog's range and unit texts.
constexpr int UI_ID_MARGIN_LIMIT_FRONT = 1207;
constexpr int UI_ID_MARGIN_LIMIT_BACK = 1386;
constexpr int UI_ID_MARGIN_UNIT_FRONT = 1208;
constexpr int UI_ID_MARGIN_UNIT_BACK = 1209;

// Answers of uiEditGetInputData.
constexpr int UI_INPUT_VALID = 0;
constexpr int UI_INPUT_FAILED = -1;
constexpr int UI_INPUT_INVALID = -2;

// What a row's text reads as.
struct UiEditInput {
    bool hasValue = false; // a number, or a text row's text
    LONG number = 0;       // number rows: the value to store (scaled, signed)
    std::u16string text;   // text rows: the text
    bool empty = false;    // the control was empty
};

// The length of a text in ANSI bytes (a double-byte character counts two).
size_t uiEditAnsiLength(const WCHAR* text);
// How many characters of `text` fit in `maxBytes` ANSI bytes without cutting
// a double-byte character.
size_t uiEditCutToBytes(const WCHAR* text, size_t maxBytes);
// A decimal text as an integer times 10^places: an optional sign (with
// `signedRow`), digits with at most one point and at most `places` digits
// after it. FALSE for anything else or beyond the 32-bit range.
BOOL uiEditGetFloatData(const char* text, int places, BOOL signedRow, LONG* out);
// Whether a margin row (front or back margin field) is the current field.
BOOL uiEditIsMarginRow(const UiIdTbl* row);

// A number through the write path (uiSetRightData) in the field's own type
// and width.
int uiSetRightNumber(UiMsgInfo* info, const DevSel* field, LONG value, WORD** changed);

// Reads and checks the text of an edit row: 0 valid, -2 invalid (a number
// row then holds the field's maximum + 1 when that fits the field's type,
// else no value), -1 failure.
int uiEditGetInputData(UiMsgInfo* info, const UiIdTbl* row, UiEditInput* input);
// Shows the current value in an edit row, then its enabled state.
BOOL uiEditSetNowDataToControl(UiMsgInfo* info, const UiIdTbl* row);
// Commits an edit row's text: mode 1 while typing, 2 when the focus leaves.
// 1 accepted, 2 rejected, 3 unchanged or disabled, 0 or -1 failure.
constexpr int UI_COMMIT_TYPING = 1;
constexpr int UI_COMMIT_LEAVING = 2;
int uiEditKillChange(UiMsgInfo* info, const UiIdTbl* row, int mode);
// The warning box of an invalid text (caption 265); nothing for id -1.
void uiEditErrMsgWindow(HWND owner, int warning);
int uiEditSetActive(UiMsgInfo* info, const UiIdTbl* row);
int uiEditKillActive(UiMsgInfo* info, const UiIdTbl* row);
int uiEditCommand(UiMsgInfo* info, WPARAM wParam, LPARAM lParam, const UiIdTbl* row);

// ---- Spin rows ----

// The value of a field of type 5 or 6 (as a signed 16-bit number) or 10.
BOOL uiSpinGetNowData(const DevSel* field, LONG* value);
int uiSpinInit(UiMsgInfo* info, const UiIdTbl* row);
int uiSpinUpdate(UiMsgInfo* info, const UiIdTbl* row);
int uiSpinVscroll(UiMsgInfo* info, WPARAM wParam, const UiIdTbl* row);
// The buddy edit of a spin row: the first edit row of the dialog's table
// bound to the same field array; null without one.
const UiIdTbl* uiSpinBuddyOf(const UiMsgInfo* info, const UiIdTbl* row);

// ---- Scroll rows ----

// The value one scroll request gives, from `value` within [min, max]; FALSE
// for a request that changes nothing. `thumb` is the bar's thumb position
// (0-based when the minimum is negative).
BOOL uiScrollRequest(BOOL horizontal, int request, LONG value, LONG min, LONG max, LONG page,
                     int thumb, LONG* out);
int uiScrollInit(UiMsgInfo* info, const UiIdTbl* row);
int uiScrollUpdate(UiMsgInfo* info, const UiIdTbl* row);

// ---- Static-text rows ----

int uiStaticStringUpdate(UiMsgInfo* info, const UiIdTbl* row);
int uiStaticStringSetString(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam,
                            const UiIdTbl* row, const void* userData);
int uiStaticVersionNum(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam,
                       const UiIdTbl* row);
int uiStaticBDVDriver(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam,
                      const UiIdTbl* row);

// ---- The scale edit ----

// Scale tables by the difference of the size numbers, from -3.
extern const WORD uioScaleTable_AA[7];
extern const WORD uioScaleTable_AB[6];
extern const WORD uioScaleTable_BA[7];
// The scale of the A and B series pairs: TRUE and the percentage when both
// papers are ISO A3-A5 or JIS B4-B5.
BOOL uiZoomSeriesScale(WORD from, WORD to, WORD* scale);
// The scale of two imageable areas (0.1 mm): the smaller ratio of the
// widths and lengths; FALSE when either area is empty.
BOOL uiZoomAreaScale(LONG fromWidth, LONG fromLength, LONG toWidth, LONG toLength, WORD* scale);
// The automatic scale from paper `from` to output paper `to`.
WORD uiEditZoomGetScaleValue(UiMsgInfo* info, WORD from, WORD to);
BOOL uiEditZoomSetScale(UiMsgInfo* info, const UiIdTbl* row);
int uiEditZoom(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row);

// ---- The colour-balance selector ----

// The colour-balance field a control shows: by per-object adjustment (0
// off) and object type, offset by the control's group. 0 for an unknown
// object type or control.
DDMID uiHVCFieldOf(DWORD eachObject, DWORD objectType, int controlId);
int uiHVCSelectFuncID(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam,
                      const UiIdTbl* row, const void* userData);
