// The downloaded-font cache and the font-stream cache of a device.
#pragma once

#include "gdi/xlpdev.h"

// Bytes of a downloaded font's name in its cache node, terminator included.
constexpr ULONG XLFONT_NAME_SIZE = 96;

void xlfont_InitCache(PXLPDEV pdev);
// A RemoveFont for every downloaded font; 0 or -1.
int xlfont_DeleteCache(PXLPDEV pdev);
BOOL fts_CreateCache(PXLPDEV pdev, DWORD size);
BOOL fts_ReleaseCache(PXLPDEV pdev);
