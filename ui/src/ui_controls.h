// The row handlers of the controls and the small functions they share: the
// range of a row, the binding of a field, item names with their help texts,
// and the margin conversions between the micrometre fields and the unit the
// margin dialog shows.
#pragma once

#include "ui_frame.h"

#include <string_view>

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
