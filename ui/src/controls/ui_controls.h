// The control rows: a row of a control table shows one control of a page
// and binds it to its fields. Each control type has a handler here that
// reads the stored value into its control and sends what the user does
// through the framework's write path; push buttons, markers, the Default
// button and the own handlers of single rows sit beside them.
//
// The row handlers of the controls and the small functions they share: the
// range of a row, the binding of a field, item names with their help texts,
// and the margin conversions between the micrometre fields and the unit the
// margin dialog shows.
#pragma once

#include "frame/ui_frame.h"
#include "tables/ui_tables_handlers.h"

#include <string>
#include <string_view>

// ---- Handlers of the control types (the table of types names them) ----

int uiComboBox(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row);
int uiListBox(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row);
int uiEdit(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row);
int uiRadio(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row);
int uiCheckBox(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row);
int uiScroll(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row);
int uiSpin(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row);
int uiStaticString(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row);
int uiHelpText(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row);

// ---- Shared by the row handlers ----

// The range of the row's current field: a list gives 1..its item count, a
// range or a text input its items 0 and 1 as signed 16-bit numbers. FALSE
// (nothing written) without a list, for another method or a missing item.
BOOL uiGetMinMax(const UiIdTbl* row, LONG* min, LONG* max);

// The position of the binding of `id` in the row's bindings. FALSE, with
// index 0, when the row has none.
BOOL uiSerchDevSelNum(const UiIdTbl* row, DDMID id, int* index);

// An item's display name holds its help text after its last line feed: the
// part before it is what lists show. Without a line feed the whole name is
// shown and there is no help text.
struct UiItemNameParts {
    std::u16string_view shown;
    std::u16string_view help;
};
UiItemNameParts uiSplitItemName(const WCHAR* name);

// ---- Margins ----
//
// A margin is kept exactly in micrometres (DDMIDs 398 and 399) beside the
// tenths of a millimetre the rest of the system reads (269 and 270). The
// margin dialog shows it in its unit (DDMID 382): tenths of a millimetre
// (unit 0, one decimal place of millimetres) or hundredths of an inch (unit
// 1, two decimal places of inches).

constexpr WORD UI_MARGIN_MM = 0;
constexpr WORD UI_MARGIN_INCH = 1;

// The unit of the working DEVMODE. FALSE when it cannot be read or is
// neither unit.
BOOL uiMarginGetUnit(const UiMsgInfo* info, WORD* unit);
// Decimal places of the unit: 2 for inches, 1 for millimetres.
int uiMarginGetDotPos(WORD unit);
// The margin 269 or 270 in the unit, from its micrometre field: tenths of a
// millimetre (micrometres / 100) or hundredths of an inch (micrometres /
// 254, rounded half up). FALSE for another field, another unit or a failed
// read.
BOOL uiMarginGetTransData(const UiMsgInfo* info, DDMID id, WORD unit, DWORD* value);
// Writes the micrometre field of margin 269 or 270 from a value in the unit
// (tenths x 100, hundredths x 254). The margin itself is left as it is.
BOOL uiMarginSetTransData(UiMsgInfo* info, DDMID id, DWORD value, WORD unit);
// A margin in the unit as text with `places` decimal places (1: "12.5", 2:
// "0.05"), in moveable memory (cMoveMemAlloc) the caller frees.
BOOL uiMarginNumToStr(WCHAR** text, int places, DWORD value);
// Hundredths of an inch of a length in tenths of a millimetre (x 100 / 254,
// rounded half up), as the margin range text and the spin compare them.
DWORD uiMarginTenthsToHundredths(DWORD tenths);

// ---- Control ids the handlers treat apart ----

constexpr int UI_ID_PAPER_SIZE_LIST = 1006;
constexpr int UI_ID_OUTPUT_PAPER_LIST = 1008;
constexpr int UI_ID_GRAPHICS_MODE = 1079;
constexpr int UI_ID_DOC_TYPE_LIST = 1224;
constexpr int UI_ID_SHOW_ALL_PRESETS = 1801;
constexpr int UI_ID_BYPASS_SHORT_EDGE = 1804; // the bypass-tray feed pair
constexpr int UI_ID_BYPASS_LONG_EDGE = 1803;
constexpr int UI_ID_FRONT_MARGIN_EDIT = 1204; // its range is the margins' range

// ---- List and combo rows ----

// What a list box (index 0) and a combo box (index 1) are asked and answer.
struct UiLbCbCmdRow {
    UINT addString, setItemData, getItemData, getText, getCurSel, getTextLen, resetContent,
        setCurSel;
    UINT setTabStops;  // 0: none
    UINT selNotify;    // the notification that commits a selection
    UINT refillNotify; // the notification after which the control is filled again, 0 none
    LRESULT err, errSpace;
};
extern const UiLbCbCmdRow UiLbCbCmd[2];

// The handler of both: index 0 list box, 1 combo box.
int uiLbCbMessage(UiMsgInfo* info, UINT message, WPARAM wParam, LPARAM lParam, const UiIdTbl* row,
                  int index);
// The constraint states of every item of the row's current field.
BOOL uiLbCbConstUpData(UiMsgInfo* info, const UiIdTbl* row);
// Fills the control from the working data (and commits a substitute
// selection); FALSE when it cannot be filled.
BOOL uiLbCbDspApply(UiMsgInfo* info, const UiIdTbl* row, int index);
// The items of the current field: 0 failure, 1 filled, 2 filled with a
// substitute selection that must be committed.
int uiLbCbNormalDisp(UiMsgInfo* info, const UiIdTbl* row, int index, BOOL disabled);
// One line per field; FALSE when a line cannot be added.
BOOL uiLbCbManyDisp(UiMsgInfo* info, const UiIdTbl* row, int index);
// The picture or colour of item `item` of `sel` as the item data of line
// `pos` (only a swatch when `disabled`).
BOOL uiLbCbInsertBitmap(const UiIdTbl* row, const CdmSelectInfo* sel, int item, HWND control,
                        int index, LRESULT pos, BOOL disabled);
BOOL uiLbCbDrawItem(const UiIdTbl* row, const DRAWITEMSTRUCT* item, int index);
// Stores what the selected line stands for. FALSE on a failure.
BOOL uiLbCbSelEndOK(UiMsgInfo* info, const UiIdTbl* row, int index);
// The field of the selected line steps to its next named item.
BOOL uiLbCbToggle(UiMsgInfo* info, const UiIdTbl* row, int index);
// WM_VKEYTOITEM: -1 for keys a list keeps, else -2 (handled).
int uiLbCbVkeyToItem(UiMsgInfo* info, const UiIdTbl* row, int index, WPARAM wParam);

// ---- Radio rows ----

BOOL uiRadioDspApply(UiMsgInfo* info, const UiIdTbl* row);
BOOL uiRadioCommand(UiMsgInfo* info, const UiIdTbl* row);

// ---- The margin dialog ----

// The range text of the margins from limits in tenths of a millimetre, in
// the unit: "[0.0 - 30.0 mm]", "[0.00 - 1.18 in]".
BOOL uiMarginRangeText(WORD unit, LONG min, LONG max, std::u16string* text);
// The own handlers uiMarginValiLimit (the range text of 1207 and 1386) and
// uiMarginValiUnit (the unit name of 1208 and 1209) set their texts on
// PSN_SETACTIVE (ui_tables_handlers.h).
// Both margins snapped to the range of row 1204 of dialog `dlgNo` in the
// unit: at most 1 below the minimum is raised to it, at most 2 above the
// maximum lowered to it. FALSE at the first margin further out (those not
// yet looked at stay as they are), or when the range cannot be had.
BOOL uiMarginRoundUpDown(UiMsgInfo* info, const UiIdTbl* row, WORD unit, int dlgNo);

// ---- Edit, spin, scroll and static-text rows, the scale edit and the
// colour-balance selector ----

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
