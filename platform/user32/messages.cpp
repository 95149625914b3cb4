// Messages: synchronous sends through the window's current procedure, the
// thread's queue of posted messages and its pump, and the default procedure.
#include "user32_internal.h"
#include "win/gdi32.h"

#include <algorithm>
#include <cstring>
#include <deque>

namespace u32 {

namespace {

// A post held until pump delivers it: the target handle and the message's arguments as
// PostMessageW received them.
struct Posted {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// Each thread keeps its own queue and its own count of nested sends, so posts and nesting on one
// thread never touch another thread's.
thread_local std::deque<Posted> t_queue;
thread_local int t_depth = 0;

} // namespace

// Calls the procedure the window holds at the moment of the send, so one replaced through
// GWLP_WNDPROC answers every later send; a handle findOwn rejects answers 0.
LRESULT send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowPtr w = findOwn(window, "SendMessageW");
    if (!w) return 0;
    // A procedure that keeps sending to itself stops at the limit: the refused send answers 0 and
    // sets ERROR_STACK_OVERFLOW instead of recursing deeper.
    if (t_depth >= QOVA_SEND_DEPTH_LIMIT) {
        logf("send", "message 0x%x to %p refused: sends nested %d deep", message, (void*)window,
             t_depth);
        SetLastError(ERROR_STACK_OVERFLOW);
        return 0;
    }
    WNDPROC proc = w->proc;
    ++t_depth;
    LRESULT r = proc(window, message, wParam, lParam);
    --t_depth;
    return r;
}

// Delivers in arrival order, including posts made while pumping, until the queue is empty; a post
// whose window is gone by its turn is dropped unsent.
void pump() {
    while (!t_queue.empty()) {
        // Copied and popped before the send, so a procedure that posts more or calls dropQueued
        // never disturbs the entry being delivered.
        Posted p = t_queue.front();
        t_queue.pop_front();
        if (find(p.window)) send(p.window, p.message, p.wParam, p.lParam);
    }
}

// Removes every post aimed at the window and keeps the others in their order.
void dropQueued(HWND window) {
    t_queue.erase(std::remove_if(t_queue.begin(), t_queue.end(),
                                 [&](const Posted& p) { return p.window == window; }),
                  t_queue.end());
}

LRESULT getText(HWND window, LPWSTR buffer, int size) {
    WindowPtr w = find(window);
    if (!w || !buffer || size <= 0) return 0;
    // Copies at most size - 1 characters and always ends with a terminator: a 10-character text
    // into a buffer of 4 gives 3 characters and returns 3.
    size_t n = std::min(w->text.size(), (size_t)size - 1);
    std::memcpy(buffer, w->text.data(), n * sizeof(WCHAR));
    buffer[n] = 0;
    return (LRESULT)n;
}

// The background in the class's brush (a system colour as COLOR_* + 1), a
// dialog's in the brush it answers to WM_CTLCOLORDLG: 1 when erased.
LRESULT eraseBackground(const Window& w, HDC dc) {
    HBRUSH brush = w.cls->background;
    if (w.dialog) {
        HWND h = w.handle;
        brush = reinterpret_cast<HBRUSH>(
            send(h, WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(h)));
        // The dialog's procedure may destroy it while answering; the erase then counts as done and
        // nothing else touches the window.
        if (!find(h)) return 1;
    }
    if (!brush || !dc) return 0;
    // Values up to COLOR_INFOBK + 1 are colour indices plus one: a brush of COLOR_WINDOW + 1
    // becomes GetSysColorBrush(COLOR_WINDOW); larger values are used as real brushes.
    if ((uintptr_t)brush <= COLOR_INFOBK + 1) brush = GetSysColorBrush((int)(uintptr_t)brush - 1);
    RECT r;
    GetClientRect(w.handle, &r);
    FillRect(dc, &r, brush);
    return 1;
}

} // namespace u32

using namespace u32;

QOVA_API LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return send(window, message, wParam, lParam);
}

QOVA_API BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!window) {
        // A thread message: nothing of the stand-in reads one.
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!findOwn(window, "PostMessageW")) return FALSE;
    // Only queued; the procedure sees it at the thread's next pump.
    t_queue.push_back(Posted{window, message, wParam, lParam});
    return TRUE;
}

QOVA_API LRESULT CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wParam,
                                 LPARAM lParam) {
    // Calls the procedure directly, outside the nesting count that send keeps.
    if (!proc) return 0;
    return proc(window, message, wParam, lParam);
}

QOVA_API LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowPtr w = find(window);
    if (!w) return 0;
    switch (message) {
    case WM_NCCREATE:
        return TRUE;
    case WM_SETTEXT:
        // A null lParam clears the text.
        w->text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
        return TRUE;
    case WM_GETTEXT:
        return getText(window, reinterpret_cast<LPWSTR>(lParam), (int)wParam);
    case WM_GETTEXTLENGTH:
        return (LRESULT)w->text.size();
    case WM_SETFONT:
        w->font = reinterpret_cast<HFONT>(wParam);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(w->font);
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_PAINT: {
        // The built-in classes paint their plain look.
        PAINTSTRUCT ps;
        if (BeginPaint(window, &ps)) {
            paintBuiltin(window, ps.hdc);
            EndPaint(window, &ps);
        }
        return 0;
    }
    case WM_ERASEBKGND:
        return eraseBackground(*w, reinterpret_cast<HDC>(wParam));
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
        return -1; // the list box's own handling of the key

    case WM_SETCURSOR:
        if (w->cls->cursor) SetCursor(w->cls->cursor);
        return TRUE;
    default:
        // Default WM_CTLCOLOR* answer: edits and list boxes get the window colour's brush, every
        // other kind the button face's.
        if (isCtlColor(message))
            return reinterpret_cast<LRESULT>(GetSysColorBrush(
                message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX ? COLOR_WINDOW
                                                                            : COLOR_BTNFACE));
        return 0;
    }
}

// Delivers everything posted on the calling thread; always answers TRUE.
QOVA_API BOOL Standin_PumpMessages(void) {
    pump();
    return TRUE;
}
