// UTF-16 to multi-byte text, bounded by the destination. User-mode builds.
#pragma once

#include "win/types.h"

// Converts `text` in code page `codePage` (0: the ANSI code page) character
// by character. outSize 0: only returns the bytes the whole text needs, NUL
// not counted. outSize > 0: writes as many whole characters as leave room
// for the NUL, appends it and returns the bytes written without it; a
// double-byte character is never cut. A negative size, or a positive size
// without a buffer, gives 0.
int copyWideCharStr2MultiByteStr(UINT codePage, const WCHAR* text, char* out, int outSize);
