// Device contexts of windows: the screen's, for measuring and for listing
// fonts, through a null window or the desktop window. There are no windows
// to draw in yet.
#include "win/gdi32.h"
#include "win/kernel32.h"
#include "win/user32.h"

namespace {
// The desktop window is a handle of its own that stands for the screen.
char g_desktop;
HWND desktopWindow() {
    return reinterpret_cast<HWND>(&g_desktop);
}
} // namespace

QOVA_API HWND GetDesktopWindow(void) {
    return desktopWindow();
}

QOVA_API HDC GetDC(HWND window) {
    if (window && window != desktopWindow()) {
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
