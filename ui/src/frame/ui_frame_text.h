// Small text helpers of the row handlers: numbers with decimal places, the
// check of typed text, the OEM form of a text, and the removal of stamp
// list entries.
#pragma once

#include "entry/ui_session.h"

// The value as text: with 0 places as cdmDmConvertStr gives it; otherwise
// split by 10^places into whole and fraction ("-" before the magnitude of a
// negative value when `isSigned`), the fraction padded to `places` digits.
// The text is moveable memory (cMoveMemAlloc) the caller frees. FALSE for a
// string value with places, more than 9 places or no memory.
BOOL uiNumtoStr(WCHAR** text, int places, BOOL isSigned, WORD type, const void* value);
// Flags of uiIsStr.
constexpr WORD UI_ISSTR_DECIMAL = 0x0010;  // one "." and at most `places` digits after it
constexpr WORD UI_ISSTR_SIGN = 0x0101;     // both bits: a leading "+" or "-" is skipped
constexpr WORD UI_ISSTR_NO_BLANK = 0x1000; // a text of white space only is refused
constexpr WORD UI_ISSTR_EMPTY_OK = 0x2000; // the answer for an empty remainder
// Checks an ANSI text: every character (after the sign and the decimal
// point the flags allow) in `allowed`, or without a set between low and high.
BOOL uiIsStr(const char* text, char low, char high, const char* allowed, WORD flags, int places);
// The text in the OEM code page, in new moveable memory the caller frees.
BOOL uiWideCharToMultiByte(const WCHAR* text, char** ansi);
// Unlinks and frees the i-th node (from 0) of a stamp list with its record.
BOOL uiWMRemoveAtList(StampList* list, int i);
// Removes the first node up to n times.
BOOL uiWMRemoveAllList(StampList* list, int n);
