// How the window stand-in makes the DCs of its windows: gdi32 knows nothing
// of windows, so user32 asks for a DC of the window kind that names its
// window. Such a DC measures like the screen (1024 x 768, 96 dpi, 32 bits),
// holds objects and records, and refuses drawing (ERROR_NOT_SUPPORTED).
// Freed with DeleteDC.
#pragma once

#include "win/gdi32.h"

QOVA_API HDC Standin_GdiCreateWindowDC(HWND window);
// The window a DC of the window kind was made for; null for any other DC.
QOVA_API HWND Standin_GdiWindowOfDC(HDC hdc);
