// Device contexts of windows. A null window or the desktop gets a new screen
// DC each call; a window gets a DC of gdi32's window kind placed on the
// 32-bit surface of its top-level window: its client area there, drawing
// only where the window shows within its ancestors. ReleaseDC frees only
// DCs handed out here.
#include "standin/gdi32.h"
#include "standin_windowdc.h"
#include "user32_internal.h"
#include "win/gdi32.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

namespace u32 {

namespace {

std::mutex g_lock;
// The DCs handed out and not yet released, with their window (null for the
// screen's).
std::map<HDC, HWND>& handedOut() {
    static auto* m = new std::map<HDC, HWND>;
    return *m;
}
// Windows whose DCs record, and the records of their released DCs.
std::set<HWND>& recorded() {
    static auto* s = new std::set<HWND>;
    return *s;
}
std::map<HWND, std::vector<STANDIN_GDI_RECORD>>& kept() {
    static auto* m = new std::map<HWND, std::vector<STANDIN_GDI_RECORD>>;
    return *m;
}

HDC handOut(HDC dc, HWND window) {
    if (!dc) return nullptr;
    bool record;
    {
        std::lock_guard<std::mutex> g(g_lock);
        handedOut()[dc] = window;
        record = window && recorded().count(window);
    }
    if (record) Standin_GdiSetRecording(dc, TRUE);
    return dc;
}

// Puts a window's DC on its top-level window's surface: the window's
// rectangle there, cut by each ancestor's and by `within` (client
// coordinates) when given, and nothing of a hidden window.
void place(HDC dc, const WindowPtr& w, const RECT* within = nullptr) {
    std::vector<WindowPtr> chain{w}; // the window up to its top-level one
    while (chain.back()->parent) {
        WindowPtr up = find(chain.back()->parent);
        if (!up) return;
        chain.push_back(up);
    }
    const WindowPtr& top = chain.back();
    const LONG width = top->rect.right - top->rect.left, height = top->rect.bottom - top->rect.top;
    if (!Standin_GdiWindowSurface(top->handle, width, height)) return;
    // Each window's rectangle on the surface, from the top down.
    RECT shows{0, 0, width, height}, area = shows;
    POINT at{0, 0};
    for (size_t i = chain.size() - 1; i-- > 0;) {
        const RECT& r = chain[i]->rect;
        at.x += r.left, at.y += r.top;
        area = {at.x, at.y, at.x + r.right - r.left, at.y + r.bottom - r.top};
        IntersectRect(&shows, &shows, &area);
    }
    if (within) {
        RECT cut = *within;
        OffsetRect(&cut, area.left, area.top);
        IntersectRect(&shows, &shows, &cut);
    }
    const bool visible = visibleChain(*w) && !IsRectEmpty(&shows);
    Standin_GdiPlaceWindowDC(dc, top->handle, &area, &shows, visible ? 1 : 0);
}

HDC windowDc(HWND window, const RECT* within = nullptr) {
    if (!window || isDesktop(window))
        return handOut(CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr), nullptr);
    WindowPtr w = findOwn(window, "GetDC");
    if (!w) return nullptr;
    HDC dc = Standin_GdiCreateWindowDC(window);
    if (dc) place(dc, w, within);
    return handOut(dc, window);
}

// Keeps the records of a window's DC before it goes.
void keepRecords(HDC dc, HWND window) {
    ULONG n = Standin_GdiRecords(dc, nullptr, 0);
    if (!n) return;
    std::vector<STANDIN_GDI_RECORD> r(n);
    n = Standin_GdiRecords(dc, r.data(), n);
    r.resize(n);
    std::lock_guard<std::mutex> g(g_lock);
    auto& k = kept()[window];
    k.insert(k.end(), r.begin(), r.end());
}

int release(HDC dc) {
    HWND window;
    {
        std::lock_guard<std::mutex> g(g_lock);
        auto it = handedOut().find(dc);
        if (it == handedOut().end()) return 0;
        window = it->second;
        handedOut().erase(it);
    }
    if (window) keepRecords(dc, window);
    return DeleteDC(dc) ? 1 : 0;
}

} // namespace

void releaseWindowDCs(HWND window) {
    std::vector<HDC> dcs;
    {
        std::lock_guard<std::mutex> g(g_lock);
        for (auto& [dc, w] : handedOut())
            if (w == window) dcs.push_back(dc);
    }
    for (HDC dc : dcs)
        release(dc);
    Standin_GdiDropWindowSurface(window);
    std::lock_guard<std::mutex> g(g_lock);
    recorded().erase(window);
    kept().erase(window);
}

} // namespace u32

using namespace u32;

QOVA_API HDC GetDC(HWND window) {
    return windowDc(window);
}

QOVA_API HDC GetWindowDC(HWND window) {
    return windowDc(window);
}

QOVA_API int ReleaseDC(HWND window, HDC hdc) {
    (void)window;
    return release(hdc);
}

QOVA_API HDC BeginPaint(HWND window, PAINTSTRUCT* ps) {
    if (!ps) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    *ps = PAINTSTRUCT{};
    if (!window || isDesktop(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // The DC draws only within what waited for the paint, which is then
    // valid: a second BeginPaint of the same WM_PAINT (a subclass that
    // painted, then the class procedure) draws nothing.
    WindowPtr w = find(window);
    RECT update = w ? takeUpdate(*w) : RECT{};
    HDC dc = windowDc(window, &update);
    if (!dc) return nullptr;
    ps->hdc = dc;
    ps->rcPaint = update;
    ps->fErase = !IsRectEmpty(&update);
    return dc;
}

QOVA_API BOOL EndPaint(HWND window, const PAINTSTRUCT* ps) {
    (void)window;
    if (!ps || !ps->hdc) return FALSE;
    return release(ps->hdc) ? TRUE : FALSE;
}

QOVA_API BOOL Standin_RecordWindowDCs(HWND window, BOOL on) {
    if (!find(window)) return FALSE;
    std::vector<HDC> live;
    {
        std::lock_guard<std::mutex> g(g_lock);
        if (on)
            recorded().insert(window);
        else
            recorded().erase(window);
        for (auto& [dc, w] : handedOut())
            if (w == window) live.push_back(dc);
    }
    for (HDC dc : live)
        Standin_GdiSetRecording(dc, on);
    return TRUE;
}

QOVA_API ULONG Standin_WindowDCRecords(HWND window, STANDIN_GDI_RECORD* records, ULONG max) {
    std::lock_guard<std::mutex> g(g_lock);
    auto it = kept().find(window);
    if (it == kept().end()) return 0;
    ULONG n = (ULONG)it->second.size();
    for (ULONG i = 0; records && i < n && i < max; ++i)
        records[i] = it->second[i];
    return n;
}
