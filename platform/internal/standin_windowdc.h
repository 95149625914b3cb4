// How the window stand-in makes the DCs of its windows: gdi32 knows nothing
// of windows, so user32 asks for a DC of the window kind that names its
// window. Such a DC measures like the screen (1024 x 768, 96 dpi, 32 bits)
// and holds objects and records; it draws once it is placed on the surface
// of its top-level window (until then drawing fails with
// ERROR_NOT_SUPPORTED). Freed with DeleteDC.
#pragma once

#include "win/gdi32.h"

QOVA_API HDC Standin_GdiCreateWindowDC(HWND window);
// The window a DC of the window kind was made for; null for any other DC.
QOVA_API HWND Standin_GdiWindowOfDC(HDC hdc);

// The 32-bit surface of a top-level window, white when new: made, or made
// anew when its size changed (DCs placed before keep the old one). FALSE
// for a size past 16384 pixels a side or 256 MiB.
QOVA_API BOOL Standin_GdiWindowSurface(HWND top, LONG width, LONG height);
// The surface goes with its window; DCs still placed on it keep it.
QOVA_API void Standin_GdiDropWindowSurface(HWND top);
// Places a window DC on the surface of `top`: its device pixels start at
// the top-left corner of `area` (surface pixels) and cover it, drawing only
// where the `count` rectangles of `visible` (surface pixels) lie.
QOVA_API BOOL Standin_GdiPlaceWindowDC(HDC hdc, HWND top, const RECT* area, const RECT* visible,
                                       UINT count);
