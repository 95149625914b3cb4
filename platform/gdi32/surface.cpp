// The surfaces of top-level windows: one 32-bit bitmap a window, of its
// size, that the DCs of the window and of its children draw into, each at
// its own origin and within its visible region.
#include "gdi32_internal.h"

#include "standin_windowdc.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace gdi {
namespace {

// The largest side of a surface, and the most bytes one may take.
constexpr LONG kMaxSide = 16384;
constexpr size_t kMaxBytes = size_t(256) << 20;

std::mutex g_lock;
std::map<HWND, std::shared_ptr<Bitmap>>& surfaces() {
    static auto* m = new std::map<HWND, std::shared_ptr<Bitmap>>;
    return *m;
}

std::shared_ptr<Bitmap> surfaceOf(HWND top) {
    std::lock_guard<std::mutex> g(g_lock);
    auto it = surfaces().find(top);
    return it == surfaces().end() ? nullptr : it->second;
}

} // namespace

RECT pictureArea(const Dc& dc) {
    const Dib& d = dc.bitmap->dib;
    RECT all{0, 0, d.width, d.height};
    if (dc.type != Dc::Window) return all;
    RECT r{std::max(all.left, dc.area.left), std::max(all.top, dc.area.top),
           std::min(all.right, dc.area.right), std::min(all.bottom, dc.area.bottom)};
    if (r.left >= r.right || r.top >= r.bottom) r = RECT{0, 0, 0, 0};
    return r;
}

} // namespace gdi

using namespace gdi;

QOVA_API BOOL Standin_GdiWindowSurface(HWND top, LONG width, LONG height) {
    if (!top || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
        (size_t)width * height * 4 > kMaxBytes) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> g(g_lock);
    std::shared_ptr<Bitmap>& s = surfaces()[top];
    if (s && s->dib.width == width && s->dib.height == height) return TRUE;
    // A new size is a new surface: the DCs handed out keep the old one.
    try {
        auto b = std::make_shared<Bitmap>();
        b->dib.width = width;
        b->dib.height = height;
        b->dib.bitCount = 32;
        // White until the window paints itself.
        b->dib.bits.assign(Dib::stride(width, 32) * (size_t)height, 0xFF);
        s = std::move(b);
    } catch (const std::bad_alloc&) {
        surfaces().erase(top);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    return TRUE;
}

QOVA_API void Standin_GdiDropWindowSurface(HWND top) {
    std::lock_guard<std::mutex> g(g_lock);
    surfaces().erase(top);
}

QOVA_API BOOL Standin_GdiPlaceWindowDC(HDC hdc, HWND top, const RECT* area, const RECT* visible,
                                       UINT count) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return FALSE;
    std::shared_ptr<Bitmap> s = surfaceOf(top);
    if (dc->type != Dc::Window || !s || !area || (count && !visible)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    try {
        // The visible region in the DC's own pixels, within its rectangle
        // and the surface.
        Rgn shows;
        for (UINT i = 0; i < count; ++i)
            shows = combine(
                shows,
                Rgn::rect(visible[i].left, visible[i].top, visible[i].right, visible[i].bottom),
                RGN_OR);
        shows =
            combine(shows, Rgn::rect(area->left, area->top, area->right, area->bottom), RGN_AND);
        shows = combine(shows, Rgn::rect(0, 0, s->dib.width, s->dib.height), RGN_AND);
        dc->visible = moved(std::move(shows), -area->left, -area->top);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    dc->bitmap = std::move(s);
    dc->origin = {area->left, area->top};
    dc->area = *area;
    dc->fixedCaps.surfaceWidth = std::max<LONG>(0, area->right - area->left);
    dc->fixedCaps.surfaceHeight = std::max<LONG>(0, area->bottom - area->top);
    return TRUE;
}
