// Export of qovajpeg: one band of packed R, G, B rows compressed to a complete
// baseline JPEG stream in the caller's buffer.
#pragma once

#include "win/types.h"

// Returns the bytes written to out, 0 on any failure (bad arguments, an
// unknown quality selector, a stream longer than capacity, out of memory).
// Quality selector: 1 high, 2 normal, 3 low.
QOVA_API DWORD JVXZJC(BYTE* out, const BYTE* rgb, WORD height, WORD width, WORD quality,
                      DWORD capacity);

// The export as its callers bind it by name.
typedef decltype(&JVXZJC) PFN_JVXZJC;
