// Small text pieces of the page handlers, markers and tool tips: resource
// strings as text, numbers in decimal and the one "%s" of a message filled.
// None of them reads a text as a format.
#pragma once
#include "frame/ui_frame.h"

#include "common/dtf_presets.h"

#include <string>

// String `id` of the resource library, at most `limit` characters; empty
// when it is missing.
std::u16string uiLoadResString(UINT id, int limit = 255);
// A number in decimal, with "-" before a negative one.
std::u16string uiDecimal(long value);
// The text with its first "%s" replaced by `value`; every other character,
// "%" included, stays as it is.
std::u16string uiFillOneString(const std::u16string& text, const std::u16string& value);
// The preset the working DEVMODE's index selects; null without presets or
// for an index outside them (`index` then untouched).
const DocTypeFileW* uiSelectedPreset(const UiMsgInfo* info, int* index);
