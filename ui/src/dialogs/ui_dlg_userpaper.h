// The five user-defined paper sizes as the user paper dialog edits them:
// their record, the units they are shown in, the parser of typed sizes, the
// snapping to the limits and the texts of the list and the warning boxes.
// Sizes are kept exactly in micrometres; the dialog shows them in tenths of
// a millimetre or hundredths of an inch.
#pragma once

#include "entry/ui_session.h"

#include "win/types.h"

#include <string>

constexpr WORD UI_UNIT_MM = 0;
constexpr WORD UI_UNIT_INCH = 1;
constexpr int UI_DEFINE_NAME_CHARS = 33; // form and display names, with the terminator
constexpr int UI_DEFINE_NAME_BYTES = 14; // ANSI bytes a display name may take

// One user-defined size; five in a list at the session while the dialog is
// open.
struct DefineInfo {
    WCHAR formName[UI_DEFINE_NAME_CHARS];
    WORD width, length; // tenths of a millimetre
    WCHAR displayName[UI_DEFINE_NAME_CHARS];
    LONG minWidth, minLength, maxWidth, maxLength; // tenths of a millimetre
    DefineInfo* next;
    DWORD widthExact, lengthExact; // micrometres
    WORD unit;                     // UI_UNIT_*, the same in every node
    LONG skipNextCheck;            // first node: skip the next focus-loss check once
};

// Micrometres of one step of the shown value: 100 or 254.
LONG uiUnitFactor(WORD unit);
// Decimal places of the shown value: 1 or 2.
int uiUnitPlaces(WORD unit);
// Micrometres shown in the unit, rounded half up.
LONG uiMicronsToUnit(DWORD microns, WORD unit);
// A limit in tenths of a millimetre shown in the unit, rounded half up.
LONG uiLimitToUnit(LONG tenths, WORD unit);

// A typed size in the unit's steps: digits with at most one point and no
// more fraction digits than the unit's places; an empty text is 0. FALSE for
// any other text, and for a number whose steps leave the 32-bit range.
BOOL uiParseDefineSize(const WCHAR* text, WORD unit, LONG* value);

// The size a value slightly outside its limits snaps to: min for the value
// just below it, max for the two just above it (the window the users of
// these sizes have always had). FALSE, `*snapped` unchanged, otherwise.
BOOL uiSnapToLimits(LONG value, LONG min, LONG max, LONG* snapped);

// A shown value as the dialog writes it: the integer part, a point and the
// unit's places ("210.0", "8.50").
std::u16string uiFormatUnitValue(LONG value, WORD unit);
// The size column of list 1286: "%3dx%3d mm" in millimetres, "%2d.%dx%2d.%d in"
// (whole inches and the tenths digit) in inches, the unit name as given.
std::u16string uiDefineSizeText(DWORD widthExact, DWORD lengthExact, WORD unit,
                                const WCHAR* unitName);
// The text of the range box: strings 281, 372 (width) or 373 (length), 261,
// the minimum, 262, the maximum and 263 of `resources`; each limit as " %d"
// of its integer part, string 374 and its fraction digits and a space.
std::u16string uiDefineRangeText(HINSTANCE resources, bool width, LONG min, LONG max, WORD unit);

// Results of a size check.
constexpr int UI_DEFINE_OK = 1;
constexpr int UI_DEFINE_RANGE = -1;   // not a size, or outside the limits
constexpr int UI_DEFINE_SHORTER = -2; // a length below the width
constexpr int UI_DEFINE_WIDER = -3;   // a width above the length
// The typed width (or length) of `node` in its unit: on success the exact
// size (and the tenths) take it and `*value` holds it in the unit.
int uiCheckDefineSize(DefineInfo* node, bool width, const WCHAR* text, LONG* value);
// Moves the width (or length) by `delta` steps of the unit from the typed
// value, clamped to the limits; a width above the length becomes the length
// (UI_DEFINE_WIDER), a length below the width the width (UI_DEFINE_SHORTER).
// The exact size takes the result either way, `*value` holds it in the unit.
// UI_DEFINE_RANGE, nothing changed, when the typed text is not a size.
int uiStepDefineSize(DefineInfo* node, bool width, const WCHAR* text, LONG delta, LONG* value);
// Sets the exact width (or length) and its tenths from a value in the unit.
void uiSetDefineSize(DefineInfo* node, bool width, LONG value);

// Snaps the size's width (or length) to its limits in `unit` as
// uiSnapToLimits does; with `upDown` the up-down control takes the new
// position. TRUE when the size was set.
BOOL uiDefineWidthRoundUpDown(HWND upDown, DefineInfo* node, WORD unit);
BOOL uiDefineLengthRoundUpDown(HWND upDown, DefineInfo* node, WORD unit);

// The dialog's checks of the typed width and length of the selected size,
// on focus loss and by OK: UI_DEFINE_OK, or the failed check's result after
// its box, with the stored value back in the edit and the focus on it. A
// failed OK's check suppresses the next focus-loss check once.
int uiUpdateDefineWidth(HWND dlg, bool focusLoss);
int uiUpdateDefineLength(HWND dlg, bool focusLoss);

// Whether a display name fits the printer data: at most 14 bytes in the
// ANSI code page (a double-byte character counts two).
BOOL uiDefineNameFits(const WCHAR* name);
