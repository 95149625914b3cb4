// Painting windows on demand: a window and its visible children through
// the paint path (WM_ERASEBKGND, then WM_PAINT), and pictures of what they
// painted on their top-level window's surface.
#include "standin/gdi32.h"
#include "user32_internal.h"
#include "win/gdi32.h"

namespace u32 {
namespace {

void paintTree(HWND window) {
    WindowPtr w = find(window);
    if (!w || !(w->style & WS_VISIBLE)) return;
    if (HDC dc = GetDC(window)) {
        send(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        ReleaseDC(window, dc);
    }
    WindowPtr shown = find(window);
    if (!shown) return;
    invalidate(*shown, nullptr); // painted whole, as a window newly shown
    send(window, WM_PAINT, 0, 0);
    // The children in the order they were made, each over those before it.
    WindowPtr again = find(window);
    if (!again) return;
    const std::vector<HWND> children = again->children;
    for (HWND child : children)
        paintTree(child);
}

} // namespace
} // namespace u32

using namespace u32;

QOVA_API BOOL Standin_PaintWindow(HWND window) {
    if (!findOwn(window, "Standin_PaintWindow")) return FALSE;
    paintTree(window);
    return TRUE;
}

QOVA_API BOOL Standin_SaveWindowPng(HWND window, const char* hostPath) {
    if (!findOwn(window, "Standin_SaveWindowPng")) return FALSE;
    HDC dc = GetDC(window);
    if (!dc) return FALSE;
    const BOOL ok = Standin_SavePng(dc, hostPath);
    ReleaseDC(window, dc);
    return ok;
}

QOVA_API BOOL Standin_SnapshotWindow(HWND window, const char* hostPath) {
    return Standin_PaintWindow(window) && Standin_SaveWindowPng(window, hostPath);
}
