// What the window stand-in tells GDI of the bitmaps it loads: the module and
// resource each came from, which Standin_GdiBitmapOrigin reports.
#pragma once

#include "win/gdi32.h"

QOVA_API BOOL Standin_GdiSetBitmapResource(HBITMAP bitmap, HMODULE module, LPCWSTR resource);
// A bitmap the system keeps (a shared icon's): DeleteObject leaves it and
// live counts leave it out, as they do stock objects; FALSE gives it back
// to deletion.
QOVA_API BOOL Standin_GdiKeepBitmap(HBITMAP bitmap, BOOL keep);
