// What the suites of the pictures share: the live GDI objects, to show that
// a picture frees what it made, and a pixel of a bitmap.
#pragma once

#include "standin/gdi32.h"
#include "win/gdi32.h"

namespace pt {

inline STANDIN_GDI_LIVE Live() {
    STANDIN_GDI_LIVE l{};
    Standin_GdiLiveObjects(&l);
    return l;
}

inline COLORREF Pixel(HBITMAP b, int x, int y) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, b);
    COLORREF c = GetPixel(dc, x, y);
    SelectObject(dc, old);
    DeleteDC(dc);
    return c;
}

} // namespace pt
