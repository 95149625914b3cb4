// Device contexts of windows: the screen's, for measuring and for listing
// fonts. There are no windows to draw in yet.
#include "win/gdi32.h"
#include "win/kernel32.h"
#include "win/user32.h"

QOVA_API HDC GetDC(HWND window) {
    if (window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
}

QOVA_API int ReleaseDC(HWND window, HDC hdc) {
    (void)window;
    // Only a DC GetDC gave out: the screen's.
    if (GetDeviceCaps(hdc, TECHNOLOGY) != DT_RASDISPLAY) return 0;
    return DeleteDC(hdc) ? 1 : 0;
}
