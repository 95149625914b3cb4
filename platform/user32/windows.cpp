// Windows: the checked handle table, classes, creation and destruction, the
// stored state (styles, text, rectangles, slots, properties), relations,
// focus, capture and the log.
#include "lists_internal.h"
#include "win/gdi32.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace u32 {

namespace {

// Recursive, because code holding it calls find, allWindows and log, which take it again.
std::recursive_mutex g_lock;
// Handles are never reused: a stale one finds nothing.
uintptr_t g_next = 0x10010;
// Allocated once and never deleted, so the table stays usable during static destruction.
std::unordered_map<uintptr_t, WindowPtr>& table() {
    static auto* t = new std::unordered_map<uintptr_t, WindowPtr>;
    return *t;
}
std::vector<std::shared_ptr<WndClass>>& classes() {
    static auto* c = new std::vector<std::shared_ptr<WndClass>>;
    return *c;
}
// Atoms are handed out in rising order, one per registration. An atom is not reused after
// UnregisterClassW.
ATOM g_nextAtom = 0xC000;

// Windows looked up lately, under the lock, by their handle's low bits
// (handles are handed out in steps of 4, so that a dialog and its controls
// mostly fall in places of their own); emptied when a window leaves the
// table. The table's entries stay where they are as it grows.
struct Recent {
    uintptr_t key = 0;
    // Points at the value inside the table's node. It remains valid while the map rehashes, but
    // not after that entry is erased.
    WindowPtr* slot = nullptr;
};
constexpr size_t kRecent = 128;
Recent g_recent[kRecent];
// Where GetWindow's last step among siblings ended, under the lock.
size_t g_lastStep = 0;

// The caller must hold g_lock. The cache slot is (handle >> 2) % 128, so handle 0x1004 uses slot
// 1. On a cache miss the table is searched and the slot is overwritten.
WindowPtr* slotOf(HWND handle) {
    const auto key = reinterpret_cast<uintptr_t>(handle);
    Recent& r = g_recent[(key >> 2) % kRecent];
    if (r.slot && r.key == key) return r.slot;
    auto it = table().find(key);
    if (it == table().end()) return nullptr;
    r = Recent{key, &it->second};
    return &it->second;
}

struct LogEntry {
    std::string kind;
    std::u16string text;
};
std::vector<LogEntry>& logEntries() {
    static auto* l = new std::vector<LogEntry>;
    return *l;
}

// Only the address of this variable matters: it serves as the desktop handle. The desktop has no
// table entry, so find fails for it, and callers test isDesktop first.
char g_desktop;

// Per thread: the focus, the capture, the cursor, the last top-level window.
thread_local HWND t_focus = nullptr;
thread_local HWND t_capture = nullptr;
thread_local HCURSOR t_cursor = nullptr;

// Matches an atom for an integer name and a case-insensitive name otherwise. The class must belong
// to the instance, be CS_GLOBALCLASS, or be searched with a null instance. Built-in classes are
// tried only for string names and only after every registered class.
std::shared_ptr<WndClass> findClass(LPCWSTR name, HINSTANCE instance) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    for (auto& c : classes()) {
        bool match =
            IS_INTRESOURCE(name) ? c->atom == (ATOM)(ULONG_PTR)name : sameName(c->name, name);
        if (match && (c->instance == instance || (c->style & CS_GLOBALCLASS) || !instance))
            return c;
    }
    if (IS_INTRESOURCE(name)) return nullptr;
    return builtinClass(name);
}

void destroyTree(const WindowPtr& w);

} // namespace

// Strings of different lengths never match. Otherwise every character is compared after foldAscii.
bool sameName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (qova_res::foldAscii(a[i]) != qova_res::foldAscii(b[i])) return false;
    return true;
}

HWND desktop() {
    return reinterpret_cast<HWND>(&g_desktop);
}
bool isDesktop(HWND handle) {
    return handle == desktop();
}

std::recursive_mutex& tableLock() {
    return g_lock;
}

// Unlike find, it takes no lock and returns a bare pointer, so the caller must hold tableLock()
// for as long as the pointer is used.
Window* peek(HWND handle) {
    WindowPtr* slot = slotOf(handle);
    if (!slot || !(*slot)->alive) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return slot->get();
}

// Dead entries can still sit in the table while gone() is tearing them down, so alive is checked
// as well as presence.
WindowPtr find(HWND handle) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    WindowPtr* slot = slotOf(handle);
    if (!slot || !(*slot)->alive) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return *slot;
}

// Only the owning thread passes. A live window of another thread is refused, logged under
// "thread", and returns null.
WindowPtr findOwn(HWND handle, const char* what) {
    WindowPtr w = find(handle);
    if (w && w->thread != std::this_thread::get_id()) {
        logf("thread", "%s refused: window %p belongs to another thread", what, (void*)handle);
        SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
        return nullptr;
    }
    return w;
}

std::vector<WindowPtr> allWindows() {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    std::vector<WindowPtr> out;
    for (auto& [k, w] : table())
        if (w->alive) out.push_back(w);
    // Handles are handed out in ascending order: oldest first.
    std::sort(out.begin(), out.end(), [](const WindowPtr& a, const WindowPtr& b) {
        return reinterpret_cast<uintptr_t>(a->handle) < reinterpret_cast<uintptr_t>(b->handle);
    });
    return out;
}

// Widens one byte per character without decoding, in the same way as the ascii helper for
// wsprintfW.
std::u16string widen(const char* s) {
    std::u16string out;
    for (; *s; ++s)
        out.push_back((char16_t)(unsigned char)*s);
    return out;
}

void log(const char* kind, const std::u16string& text) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    logEntries().push_back(LogEntry{kind, text});
}

// Messages longer than the 512-byte buffer are cut off by vsnprintf before they are logged.
void logf(const char* kind, const char* format, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    log(kind, widen(buf));
}

bool isClass(const Window& w, std::u16string_view name) {
    return w.cls && sameName(w.cls->name, name);
}

// Climbs the parent chain. A parent that no longer exists counts as hidden, just as a parent
// without WS_VISIBLE does.
bool visibleChain(const Window& w) {
    if (!(w.style & WS_VISIBLE)) return false;
    for (HWND p = w.parent; p;) {
        WindowPtr pw = find(p);
        if (!pw || !(pw->style & WS_VISIBLE)) return false;
        p = pw->parent;
    }
    return true;
}

// A window is enabled only if it and every ancestor lack WS_DISABLED. A vanished parent counts as
// disabled.
bool enabledChain(const Window& w) {
    if (w.style & WS_DISABLED) return false;
    for (HWND p = w.parent; p;) {
        WindowPtr pw = find(p);
        if (!pw || (pw->style & WS_DISABLED)) return false;
        p = pw->parent;
    }
    return true;
}

// Setting the focus to the window that already has it sends nothing. A null window only takes the
// focus away from the old one.
HWND setFocus(HWND window) {
    HWND old = t_focus;
    if (old == window) return old;
    // The old window hears first, and may change the world (disable the
    // new one, even destroy it) before the new one gains the focus.
    t_focus = window;
    if (old && find(old)) send(old, WM_KILLFOCUS, (WPARAM)window, 0);
    // If the WM_KILLFOCUS handler moved the focus elsewhere, t_focus no longer equals window and
    // WM_SETFOCUS is skipped. If it destroyed the new window, the focus ends up null.
    if (window && t_focus == window) {
        if (find(window))
            send(window, WM_SETFOCUS, (WPARAM)old, 0);
        else
            t_focus = nullptr;
    }
    return old;
}

namespace {

// A control the keyboard can reach: its own style decides, so that a dialog
// not shown yet still has its first tab stop.
bool tabStop(const Window& w) {
    return (w.style & (WS_TABSTOP | WS_VISIBLE | WS_DISABLED)) == (WS_TABSTOP | WS_VISIBLE);
}

} // namespace

// Searches the dialog's children in their stored order, which is creation order unless
// SetWindowPos reorders them.
HWND firstTabStop(HWND dialog) {
    WindowPtr d = find(dialog);
    if (!d) return nullptr;
    for (HWND c : d->children) {
        WindowPtr w = find(c);
        if (w && tabStop(*w)) return c;
    }
    return nullptr;
}

HWND nextTabStop(HWND dialog, HWND from, bool backwards) {
    WindowPtr d = find(dialog);
    if (!d || d->children.empty()) return nullptr;
    std::vector<HWND> order = d->children;
    if (backwards) std::reverse(order.begin(), order.end());
    auto at = std::find(order.begin(), order.end(), from);
    // When `from` is not a child, the search starts as though from the last entry, so k=1 tries
    // the first child: the last child when going backwards.
    size_t start = at == order.end() ? order.size() - 1 : (size_t)(at - order.begin());
    // Example: children [A,B,C], from B. Forwards tries C, A, B. Backwards uses [C,B,A] and tries
    // A, C, B. A sole tab stop finds itself.
    for (size_t k = 1; k <= order.size(); ++k) {
        WindowPtr w = find(order[(start + k) % order.size()]);
        if (w && tabStop(*w)) return w->handle;
    }
    return nullptr;
}

namespace {

// Removes only this window from its parent's child list. Its descendants are erased from the table
// directly and are not unlinked one by one.
void unlink(const WindowPtr& w) {
    if (!w->parent) return;
    if (WindowPtr p = find(w->parent)) {
        auto& c = p->children;
        c.erase(std::remove(c.begin(), c.end(), w->handle), c.end());
    }
}

// destroying is set first, so a DestroyWindow reached again from a handler returns TRUE without
// starting a second teardown.
void destroyTree(const WindowPtr& w) {
    w->destroying = true;
    // Owned windows go with their owner, before it.
    for (WindowPtr o : allWindows())
        if (o->owner == w->handle && !o->destroying) DestroyWindow(o->handle);
    // Focus is dropped through setFocus, so a focused window in this tree still receives
    // WM_KILLFOCUS before WM_DESTROY. Capture is cleared without any message.
    if (t_focus == w->handle || IsChild(w->handle, t_focus)) setFocus(nullptr);
    if (t_capture == w->handle || IsChild(w->handle, t_capture)) t_capture = nullptr;
    // WM_DESTROY reaches the parent before its children...
    std::function<void(HWND)> destroyed = [&](HWND h) {
        WindowPtr x = find(h);
        if (!x) return;
        x->destroying = true;
        send(h, WM_DESTROY, 0, 0);
        // The child list is copied because a WM_DESTROY handler may add or remove children while
        // the loop runs.
        std::vector<HWND> kids = x->children;
        for (HWND k : kids)
            destroyed(k);
    };
    destroyed(w->handle);
    // ...and WM_NCDESTROY the children before their parent, the last message.
    std::function<void(HWND)> gone = [&](HWND h) {
        WindowPtr x = find(h);
        if (!x) return;
        std::vector<HWND> kids = x->children;
        for (HWND k : kids)
            gone(k);
        // WM_NCDESTROY is sent while the window is still in the table, so its handler can still
        // query the window.
        send(h, WM_NCDESTROY, 0, 0);
        for (auto& [name, data] : x->props)
            logf("property", "window %p destroyed with property \"%s\" left", (void*)h,
                 std::string(name.begin(), name.end()).c_str());
        // Window DCs, the dialog's own font and any queued messages go before the entry does, so
        // that nothing delivers to a handle that no longer exists.
        releaseWindowDCs(h);
        if (x->ownedFont) DeleteObject(x->ownedFont);
        dropQueued(h);
        std::lock_guard<std::recursive_mutex> g(g_lock);
        x->alive = false;
        x->control.reset();
        // Every cached slot is cleared because the table's erase below frees the node that one of
        // them may point to.
        for (Recent& r : g_recent)
            r = Recent{};
        table().erase(reinterpret_cast<uintptr_t>(h));
    };
    gone(w->handle);
    // Unlinking comes last. Until then the parent's child list still names this window, whose
    // entry is already gone.
    unlink(w);
}

} // namespace

} // namespace u32

using namespace u32;

QOVA_API HWND GetDesktopWindow(void) {
    return desktop();
}

// The class's extra bytes and window extra bytes must not be negative, and the window extra bytes
// are limited to 4096. A class needs a name and a window procedure.
QOVA_API ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
    if (!wc || wc->cbSize != sizeof(WNDCLASSEXW) || !wc->lpszClassName || !wc->lpfnWndProc ||
        wc->cbClsExtra < 0 || wc->cbWndExtra < 0 || wc->cbWndExtra > 4096) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The same name may be registered again under a different instance. Only a repeated name and
    // instance pair is refused.
    std::lock_guard<std::recursive_mutex> g(g_lock);
    for (auto& c : classes())
        if (sameName(c->name, wc->lpszClassName) && c->instance == wc->hInstance) {
            SetLastError(ERROR_CLASS_ALREADY_EXISTS);
            return 0;
        }
    auto c = std::make_shared<WndClass>();
    c->name = wc->lpszClassName;
    c->style = wc->style;
    c->proc = wc->lpfnWndProc;
    c->clsExtra = wc->cbClsExtra;
    c->wndExtra = wc->cbWndExtra;
    c->instance = wc->hInstance;
    c->icon = wc->hIcon;
    c->cursor = wc->hCursor;
    c->background = wc->hbrBackground;
    c->atom = g_nextAtom++;
    classes().push_back(c);
    return c->atom;
}

// Matches by atom or case-insensitive name with exactly this instance. The class is kept while any
// live window uses it.
QOVA_API BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    auto& cs = classes();
    for (auto it = cs.begin(); it != cs.end(); ++it) {
        bool match = IS_INTRESOURCE(className) ? (*it)->atom == (ATOM)(ULONG_PTR)className
                                               : sameName((*it)->name, className);
        if (!match || (*it)->instance != instance) continue;
        for (auto& [k, w] : table())
            if (w->alive && w->cls == *it) {
                SetLastError(ERROR_CLASS_HAS_WINDOWS);
                return FALSE;
            }
        // Windows hold the class through shared_ptr, so erasing it here never frees a class that a
        // window still uses.
        cs.erase(it);
        return TRUE;
    }
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
}

QOVA_API HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style,
                              int x, int y, int width, int height, HWND parent, HMENU menu,
                              HINSTANCE instance, LPVOID param) {
    if (!className) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::shared_ptr<WndClass> cls = findClass(className, instance);
    if (!cls) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    WindowPtr parentWindow;
    // The desktop, or no parent at all, makes a top-level window. Any other parent must be a live
    // window of this thread.
    if (parent && !isDesktop(parent)) {
        parentWindow = findOwn(parent, "CreateWindowExW");
        if (!parentWindow) return nullptr;
    }
    if ((style & WS_CHILD) && !parentWindow) {
        // WS_CHILD with a desktop parent fails with ERROR_INVALID_WINDOW_HANDLE. With no parent it
        // fails with ERROR_TLW_WITH_WSCHILD.
        SetLastError(parent ? ERROR_INVALID_WINDOW_HANDLE : ERROR_TLW_WITH_WSCHILD);
        return nullptr;
    }
    // CW_USEDEFAULT in x zeroes both x and y. CW_USEDEFAULT in width zeroes both width and height.
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) width = height = 0;
    auto w = std::make_shared<Window>();
    w->cls = cls;
    w->thread = std::this_thread::get_id();
    w->style = style;
    w->exStyle = exStyle;
    w->text = windowName && !IS_INTRESOURCE(windowName) ? windowName : u"";
    // Negative sizes are clamped to zero, so x=10, width=-5 gives left=right=10, an empty
    // rectangle.
    w->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    invalidate(*w, nullptr); // a new window is painted whole
    w->proc = cls->proc;
    w->instance = instance;
    w->extra.assign((size_t)cls->wndExtra, 0);
    // For a child, the menu argument carries the control id. For a top-level window, a parent
    // argument becomes its owner.
    if (style & WS_CHILD) {
        w->parent = parent;
        w->id = reinterpret_cast<UINT_PTR>(menu);
    } else if (parentWindow) {
        // The owner of a top-level window is itself top-level.
        WindowPtr o = parentWindow;
        // Climbs to the root, so passing a dialog's control as the parent makes the dialog's
        // top-level ancestor the owner.
        while (o->parent)
            o = find(o->parent);
        w->owner = o->handle;
    }
    {
        std::lock_guard<std::recursive_mutex> g(g_lock);
        // Handles grow in steps of 4 under the lock, which keeps them unique and keeps allWindows'
        // sort by handle equal to creation order.
        w->handle = reinterpret_cast<HWND>(g_next);
        g_next += 4;
        table()[reinterpret_cast<uintptr_t>(w->handle)] = w;
    }
    // The new child goes after its older siblings, which is also the order firstTabStop and
    // nextTabStop walk.
    if (parentWindow && (style & WS_CHILD)) parentWindow->children.push_back(w->handle);
    HWND h = w->handle;
    // Fields in CREATESTRUCTW order: create parameter, instance, menu, parent, cy, cx, y, x,
    // style, name, class and extended style.
    CREATESTRUCTW cs{param, instance, menu,        parent,     height,    width,
                     y,     x,        (LONG)style, windowName, className, exStyle};
    // Creation fails if WM_NCCREATE returns 0, if its handler destroyed the window, or if
    // WM_CREATE returns -1. A window that still exists is then destroyed.
    if (!send(h, WM_NCCREATE, 0, (LPARAM)&cs) || !find(h) ||
        send(h, WM_CREATE, 0, (LPARAM)&cs) == -1) {
        if (find(h)) DestroyWindow(h);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A WM_CREATE handler may have destroyed the window itself, in which case the caller gets
    // null.
    return find(h) ? h : nullptr;
}

QOVA_API BOOL DestroyWindow(HWND window) {
    WindowPtr w = findOwn(window, "DestroyWindow");
    if (!w) return FALSE;
    if (w->destroying) return TRUE;
    destroyTree(w);
    return TRUE;
}

QOVA_API BOOL IsWindow(HWND window) {
    return isDesktop(window) || find(window) != nullptr;
}

namespace {

// The slot must fit entirely within the extra bytes. With 8 extra bytes, index 4 works for a
// 4-byte LONG but fails for an 8-byte LONG_PTR.
bool extraSlot(Window& w, int index, size_t width, BYTE*& at) {
    if (index < 0 || (size_t)index + width > w.extra.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return false;
    }
    at = w.extra.data() + index;
    return true;
}

// Reads go through find rather than findOwn, so any thread may read a window's values. Writes are
// limited to the owning thread.
LONG_PTR getLong(HWND window, int index, size_t width) {
    WindowPtr w = find(window);
    if (!w) return 0;
    switch (index) {
    case GWL_STYLE:
        return (LONG)w->style;
    case GWL_EXSTYLE:
        return (LONG)w->exStyle;
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT:
        // The parent for a child and the owner for a top-level window. GetParent gives the same
        // answer.
        return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
    case GWLP_ID:
        return (LONG_PTR)w->id;
    case GWLP_USERDATA:
        return w->userData;
    default: {
        BYTE* at;
        if (!extraSlot(*w, index, width, at)) return 0;
        if (width == sizeof(LONG)) {
            LONG v;
            std::memcpy(&v, at, sizeof v);
            return v;
        }
        LONG_PTR v;
        // memcpy reads the bytes at any alignment, which the extra bytes' offsets do not
        // guarantee.
        std::memcpy(&v, at, sizeof v);
        return v;
    }
    }
}

LONG_PTR setLong(HWND window, int index, LONG_PTR value, size_t width) {
    WindowPtr w = findOwn(window, "SetWindowLongPtrW");
    if (!w) return 0;
    LONG_PTR old = 0;
    // Clearing the error first lets a caller tell a genuine old value of 0 from a failure, which
    // sets the error.
    SetLastError(0);
    switch (index) {
    case GWL_STYLE: {
        old = (LONG)w->style;
        DWORD was = w->style;
        w->style = (DWORD)value;
        // The stored style is the state: WS_VISIBLE and WS_DISABLED act at once.
        if ((was ^ w->style) & WS_DISABLED) {
            // Only the focus is updated here: changing the style sends no WM_ENABLE or
            // WM_SHOWWINDOW and marks nothing for repainting.
            if (w->style & WS_DISABLED && (GetFocus() == window || IsChild(window, GetFocus())))
                setFocus(nullptr);
        }
        if ((was & WS_VISIBLE) && !(w->style & WS_VISIBLE) &&
            (GetFocus() == window || IsChild(window, GetFocus())))
            setFocus(nullptr);
        return old;
    }
    case GWL_EXSTYLE:
        old = (LONG)w->exStyle;
        w->exStyle = (DWORD)value;
        return old;
    case GWLP_WNDPROC:
        old = reinterpret_cast<LONG_PTR>(w->proc);
        // A null window procedure is refused, returns 0 and leaves the old one in place.
        if (!value) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        w->proc = reinterpret_cast<WNDPROC>(value);
        return old;
    case GWLP_HINSTANCE:
        old = reinterpret_cast<LONG_PTR>(w->instance);
        w->instance = reinterpret_cast<HINSTANCE>(value);
        return old;
    case GWLP_ID:
        old = (LONG_PTR)w->id;
        w->id = (UINT_PTR)value;
        return old;
    case GWLP_USERDATA:
        old = w->userData;
        w->userData = value;
        return old;
    // Every other index, GWLP_HWNDPARENT included, falls through to the extra bytes, so negative
    // indices fail with ERROR_INVALID_INDEX.
    default: {
        BYTE* at;
        if (!extraSlot(*w, index, width, at)) return 0;
        if (width == sizeof(LONG)) {
            LONG v = (LONG)value, o;
            std::memcpy(&o, at, sizeof o);
            std::memcpy(at, &v, sizeof v);
            return o;
        }
        std::memcpy(&old, at, sizeof old);
        std::memcpy(at, &value, sizeof value);
        return old;
    }
    }
}

} // namespace

QOVA_API LONG_PTR GetWindowLongPtrW(HWND window, int index) {
    return getLong(window, index, sizeof(LONG_PTR));
}
QOVA_API LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
    return setLong(window, index, value, sizeof(LONG_PTR));
}
QOVA_API LONG GetWindowLongW(HWND window, int index) {
    return (LONG)getLong(window, index, sizeof(LONG));
}
QOVA_API LONG SetWindowLongW(HWND window, int index, LONG value) {
    return (LONG)setLong(window, index, value, sizeof(LONG));
}

// Only the cursor, icon and style are readable. Any other index returns 0 with
// ERROR_INVALID_INDEX.
QOVA_API ULONG_PTR GetClassLongPtrW(HWND window, int index) {
    WindowPtr w = find(window);
    if (!w) return 0;
    switch (index) {
    case GCLP_HCURSOR:
        return reinterpret_cast<ULONG_PTR>(w->cls->cursor);
    case GCLP_HICON:
        return reinterpret_cast<ULONG_PTR>(w->cls->icon);
    case GCL_STYLE:
        return w->cls->style;
    default:
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
}

QOVA_API ULONG_PTR SetClassLongPtrW(HWND window, int index, LONG_PTR value) {
    WindowPtr w = findOwn(window, "SetClassLongPtrW");
    if (!w) return 0;
    // The old value is read before the switch. An unknown index has already set
    // ERROR_INVALID_INDEX inside this call.
    ULONG_PTR old = GetClassLongPtrW(window, index);
    switch (index) {
    case GCLP_HCURSOR:
        // The class is shared, so the change reaches every window of the class, on every thread.
        w->cls->cursor = reinterpret_cast<HCURSOR>(value);
        return old;
    case GCLP_HICON:
        w->cls->icon = reinterpret_cast<HICON>(value);
        return old;
    case GCL_STYLE:
        w->cls->style = (UINT)value;
        return old;
    default:
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
}

QOVA_API int GetClassNameW(HWND window, LPWSTR buffer, int size) {
    WindowPtr w = find(window);
    if (!w || !buffer || size <= 0) return 0;
    // Truncates to size-1 characters and returns the number copied.
    size_t n = std::min(w->cls->name.size(), (size_t)size - 1);
    std::memcpy(buffer, w->cls->name.data(), n * sizeof(WCHAR));
    buffer[n] = 0;
    return (int)n;
}

QOVA_API BOOL SetPropW(HWND window, LPCWSTR name, HANDLE data) {
    WindowPtr w = findOwn(window, "SetPropW");
    if (!w) return FALSE;
    // Only string names are accepted. An atom name is refused with ERROR_INVALID_PARAMETER.
    if (!name || IS_INTRESOURCE(name)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Names compare case-insensitively, so setting "Data" after "DATA" replaces that entry's value
    // instead of adding a second one.
    for (auto& [n, d] : w->props)
        if (sameName(n, name)) {
            d = data;
            return TRUE;
        }
    w->props.emplace_back(name, data);
    return TRUE;
}

QOVA_API HANDLE GetPropW(HWND window, LPCWSTR name) {
    WindowPtr w = find(window);
    if (!w || !name || IS_INTRESOURCE(name)) return nullptr;
    for (auto& [n, d] : w->props)
        if (sameName(n, name)) return d;
    return nullptr;
}

// Returns the removed value, or null when there is no entry with that name.
QOVA_API HANDLE RemovePropW(HWND window, LPCWSTR name) {
    WindowPtr w = findOwn(window, "RemovePropW");
    if (!w || !name || IS_INTRESOURCE(name)) return nullptr;
    for (auto it = w->props.begin(); it != w->props.end(); ++it)
        if (sameName(it->first, name)) {
            HANDLE d = it->second;
            w->props.erase(it);
            return d;
        }
    return nullptr;
}

QOVA_API HWND GetParent(HWND window) {
    WindowPtr w = find(window);
    if (!w) return nullptr;
    return w->parent ? w->parent : w->owner;
}

// Follows parents only. An owned window is not a child of its owner, and a window is not its own
// child.
QOVA_API BOOL IsChild(HWND parent, HWND window) {
    if (!parent || !window) return FALSE;
    for (WindowPtr w = find(window); w && w->parent; w = find(w->parent))
        if (w->parent == parent) return TRUE;
    return FALSE;
}

QOVA_API HWND GetWindow(HWND window, UINT relation) {
    // Under the table's lock throughout, without references of its own: a
    // walk over a dialog's controls asks this once for each of them.
    std::lock_guard<std::recursive_mutex> g(g_lock);
    Window* w = peek(window);
    if (!w) return nullptr;
    auto siblings = [&]() -> std::vector<HWND> {
        // A child's siblings are its parent's children. A top-level window's siblings are the
        // top-level windows of its own thread, oldest first.
        if (Window* p = w->parent ? peek(w->parent) : nullptr) return p->children;
        std::vector<HWND> top;
        for (WindowPtr o : allWindows())
            if (!o->parent && o->thread == w->thread) top.push_back(o->handle);
        return top;
    };
    switch (relation) {
    // Gives the first child in the stored order, or null when there are none.
    case GW_CHILD:
        return w->children.empty() ? nullptr : w->children.front();
    case GW_OWNER:
        return w->owner;
    case GW_HWNDFIRST:
    case GW_HWNDLAST: {
        auto s = siblings();
        if (s.empty()) return nullptr;
        return relation == GW_HWNDFIRST ? s.front() : s.back();
    }
    case GW_HWNDNEXT:
    case GW_HWNDPREV: {
        // A child's siblings are read in place, starting where the last
        // step of a walk ended.
        std::vector<HWND> top;
        Window* p = w->parent ? peek(w->parent) : nullptr;
        if (!p) top = siblings();
        const std::vector<HWND>& s = p ? p->children : top;
        // Example: children [A,B,C]. GW_HWNDNEXT from A stores 1, so the next step from B finds
        // s[1]==B without searching.
        auto it = g_lastStep < s.size() && s[g_lastStep] == window
                      ? s.begin() + (ptrdiff_t)g_lastStep
                      : std::find(s.begin(), s.end(), window);
        if (it == s.end()) return nullptr;
        // GW_HWNDPREV from the first entry wraps the stored index to the largest size_t. That
        // fails the bound check above, so the following call searches instead.
        g_lastStep = (size_t)(it - s.begin()) + (relation == GW_HWNDNEXT ? 1 : -1);
        if (relation == GW_HWNDNEXT) return it + 1 == s.end() ? nullptr : *(it + 1);
        return it == s.begin() ? nullptr : *(it - 1);
    }
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

// Returns the previous state, nonzero when the window was disabled. If nothing changes, no
// WM_ENABLE is sent.
QOVA_API BOOL EnableWindow(HWND window, BOOL enable) {
    WindowPtr w = findOwn(window, "EnableWindow");
    if (!w) return FALSE;
    BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
    if (enable && wasDisabled) {
        w->style &= ~WS_DISABLED;
        send(window, WM_ENABLE, TRUE, 0);
    } else if (!enable && !wasDisabled) {
        w->style |= WS_DISABLED;
        // A disabled window loses the focus, after it heard of the change.
        send(window, WM_ENABLE, FALSE, 0);
        // The WM_ENABLE handler may have destroyed the window, so it is looked up again before the
        // focus is moved.
        if (find(window) && (GetFocus() == window || IsChild(window, GetFocus())))
            setFocus(nullptr);
    }
    return wasDisabled;
}

QOVA_API BOOL IsWindowEnabled(HWND window) {
    WindowPtr w = find(window);
    return w && !(w->style & WS_DISABLED);
}

QOVA_API BOOL ShowWindow(HWND window, int command) {
    WindowPtr w = findOwn(window, "ShowWindow");
    if (!w) return FALSE;
    BOOL was = (w->style & WS_VISIBLE) ? TRUE : FALSE;
    bool show = command != SW_HIDE;
    // Any command other than SW_HIDE shows the window. If visibility would not change, no message
    // is sent.
    if (show == (bool)was) return was;
    send(window, WM_SHOWWINDOW, show, 0);
    // WM_SHOWWINDOW arrives before the style changes. If its handler destroyed the window, nothing
    // more is done.
    if (!find(window)) return was;
    if (show) {
        w->style |= WS_VISIBLE;
        // A window that becomes visible is marked to be painted whole.
        invalidate(*w, nullptr);
    } else {
        w->style &= ~WS_VISIBLE;
        if (GetFocus() == window || IsChild(window, GetFocus())) setFocus(nullptr);
    }
    return was;
}

QOVA_API BOOL IsWindowVisible(HWND window) {
    WindowPtr w = find(window);
    return w && visibleChain(*w);
}

QOVA_API BOOL SetWindowTextW(HWND window, LPCWSTR text) {
    if (!find(window)) return FALSE;
    // The text passes through the window procedure, so a subclass or control decides what is
    // stored. A null text is sent as an empty one.
    return (BOOL)SendMessageW(window, WM_SETTEXT, 0, (LPARAM)(text ? text : u""));
}

QOVA_API int GetWindowTextW(HWND window, LPWSTR buffer, int size) {
    if (!buffer || size <= 0) return 0;
    // The buffer is terminated first, so any failure leaves an empty string in it.
    buffer[0] = 0;
    if (!find(window)) return 0;
    return (int)SendMessageW(window, WM_GETTEXT, (WPARAM)size, (LPARAM)buffer);
}

QOVA_API int GetWindowTextLengthW(HWND window) {
    if (!find(window)) return 0;
    return (int)SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
}

namespace {

// The window's client origin on the screen.
POINT origin(const Window& w) {
    // Each window's rect is relative to its parent's client area. Example: a child at (10,20) in a
    // top-level window at (100,50) gives (110,70).
    POINT p{w.rect.left, w.rect.top};
    for (HWND h = w.parent; h;) {
        WindowPtr pw = find(h);
        if (!pw) break;
        p.x += pw->rect.left;
        p.y += pw->rect.top;
        h = pw->parent;
    }
    return p;
}

} // namespace

QOVA_API BOOL GetClientRect(HWND window, RECT* r) {
    if (!r) return FALSE;
    // The desktop's fixed 1024×768 matches SM_CXSCREEN and SM_CYSCREEN below.
    if (isDesktop(window)) return SetRect(r, 0, 0, 1024, 768);
    WindowPtr w = find(window);
    if (!w) return FALSE;
    return SetRect(r, 0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top);
}

QOVA_API BOOL GetWindowRect(HWND window, RECT* r) {
    if (!r) return FALSE;
    if (isDesktop(window)) return SetRect(r, 0, 0, 1024, 768);
    WindowPtr w = find(window);
    if (!w) return FALSE;
    POINT o = origin(*w);
    return SetRect(r, o.x, o.y, o.x + w->rect.right - w->rect.left,
                   o.y + w->rect.bottom - w->rect.top);
}

QOVA_API BOOL SetWindowPos(HWND window, HWND after, int x, int y, int width, int height,
                           UINT flags) {
    WindowPtr w = findOwn(window, "SetWindowPos");
    if (!w) return FALSE;
    RECT r = w->rect;
    // Moves while keeping the size. Only SWP_NOSIZE-free calls change the width and height,
    // clamped at zero.
    if (!(flags & SWP_NOMOVE)) OffsetRect(&r, x - r.left, y - r.top);
    if (!(flags & SWP_NOSIZE)) {
        r.right = r.left + std::max(width, 0);
        r.bottom = r.top + std::max(height, 0);
    }
    bool sized = r.right - r.left != w->rect.right - w->rect.left ||
                 r.bottom - r.top != w->rect.bottom - w->rect.top;
    w->rect = r;
    // Z-order changes apply only to children. HWND_TOP moves to the front, HWND_BOTTOM to the end,
    // and any other `after` places the window behind that sibling, or at the end if `after` is not
    // a sibling.
    if (!(flags & SWP_NOZORDER) && w->parent) {
        if (WindowPtr p = find(w->parent)) {
            auto& c = p->children;
            c.erase(std::remove(c.begin(), c.end(), window), c.end());
            if (after == HWND_TOP) {
                c.insert(c.begin(), window);
            } else if (after == HWND_BOTTOM) {
                c.push_back(window);
            } else {
                auto it = std::find(c.begin(), c.end(), after);
                c.insert(it == c.end() ? c.end() : it + 1, window);
            }
        }
    }
    if (flags & SWP_SHOWWINDOW) ShowWindow(window, SW_SHOWNA);
    if (flags & SWP_HIDEWINDOW) ShowWindow(window, SW_HIDE);
    // WM_SIZE carries the new width in the low word and the height in the high word, and is sent
    // only when the size changed, after any show or hide.
    if (sized && find(window))
        send(window, WM_SIZE, 0, MAKELPARAM(r.right - r.left, r.bottom - r.top));
    return TRUE;
}

// The repaint argument has no effect. The window is moved and sized without changing the z-order.
QOVA_API BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
    (void)repaint;
    return SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

namespace {

bool screenOrigin(HWND window, POINT& o) {
    o = POINT{0, 0};
    // A null or desktop window has its origin at the screen's (0,0), so MapWindowPoints can map to
    // or from screen coordinates.
    if (!window || isDesktop(window)) return true;
    WindowPtr w = find(window);
    if (!w) return false;
    o = origin(*w);
    return true;
}

} // namespace

QOVA_API BOOL ScreenToClient(HWND window, POINT* pt) {
    POINT o;
    // Unlike MapWindowPoints, a null window is refused here.
    if (!pt || !window || !screenOrigin(window, o)) return FALSE;
    pt->x -= o.x;
    pt->y -= o.y;
    return TRUE;
}

QOVA_API BOOL ClientToScreen(HWND window, POINT* pt) {
    POINT o;
    if (!pt || !window || !screenOrigin(window, o)) return FALSE;
    pt->x += o.x;
    pt->y += o.y;
    return TRUE;
}

QOVA_API int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
    POINT a, b;
    if (!screenOrigin(from, a) || !screenOrigin(to, b)) return 0;
    // Example: a source at (110,70) and a target at (100,50) give dx=10 and dy=20. The points move
    // by that much, and the result packs 10 in the low word and 20 in the high word.
    LONG dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // Clearing the error lets a caller tell a genuine zero offset from a failed lookup.
    SetLastError(0);
    return MAKELONG((WORD)(SHORT)dx, (WORD)(SHORT)dy);
}

namespace u32 {
namespace {

// Used as both the right and bottom edges for a null rectangle; waiting cuts it down to the client
// size.
constexpr LONG kWhole = 0x3FFFFFFF;

// IntersectRect zeroes r when nothing remains, so a valid window or one with no area yields an
// empty rectangle.
RECT waiting(const Window& w) {
    RECT client{0, 0, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top}, r{};
    IntersectRect(&r, &w.update, &client);
    return r;
}

} // namespace

void invalidate(Window& w, const RECT* r) {
    RECT add = r ? *r : RECT{0, 0, kWhole, kWhole};
    // An empty rectangle adds nothing. Example: a waiting {10,10,20,20} joined with {0,0,5,5}
    // becomes {0,0,20,20}.
    if (IsRectEmpty(&add)) return;
    if (IsRectEmpty(&w.update))
        w.update = add;
    else
        UnionRect(&w.update, &w.update, &add);
}

// Example: a 200×100 window invalidated whole returns {0,0,200,100} and is left with nothing
// waiting.
RECT takeUpdate(Window& w) {
    RECT r = waiting(w);
    w.update = RECT{};
    return r;
}

} // namespace u32

QOVA_API BOOL InvalidateRect(HWND window, const RECT* r, BOOL erase) {
    (void)erase;
    // The rectangle (null: the whole client area) waits for the next
    // WM_PAINT: UpdateWindow sends it, BeginPaint takes it. A null window
    // stands for every window, which nothing here repaints; any other
    // window must exist.
    if (!window) return TRUE;
    WindowPtr w = find(window);
    if (!w) return FALSE;
    invalidate(*w, r);
    return TRUE;
}

QOVA_API BOOL UpdateWindow(HWND window) {
    WindowPtr w = find(window);
    if (!w) return FALSE;
    RECT r = waiting(*w);
    // Sends WM_PAINT only when something waits, and does not clear it: the painting code's
    // BeginPaint does that through takeUpdate.
    if (!IsRectEmpty(&r)) send(window, WM_PAINT, 0, 0);
    return TRUE;
}

// Only reads what waits. An unknown window gives an empty rectangle and FALSE.
QOVA_API BOOL GetUpdateRect(HWND window, RECT* r, BOOL erase) {
    (void)erase;
    WindowPtr w = find(window);
    RECT update = w ? waiting(*w) : RECT{};
    if (r) *r = update;
    return IsRectEmpty(&update) ? FALSE : TRUE;
}

QOVA_API HWND SetFocus(HWND window) {
    if (window) {
        WindowPtr w = findOwn(window, "SetFocus");
        // A disabled window, or a window of another thread, is refused with null and the focus
        // stays where it was. Visibility is not checked.
        if (!w || (w->style & WS_DISABLED)) return nullptr;
    }
    return setFocus(window);
}

// A focus whose window has since been destroyed reads as null.
QOVA_API HWND GetFocus(void) {
    return t_focus && find(t_focus) ? t_focus : nullptr;
}

QOVA_API HWND SetCapture(HWND window) {
    if (!findOwn(window, "SetCapture")) return nullptr;
    HWND old = t_capture;
    t_capture = window;
    // Only the window losing the capture hears of it, with the new holder in lParam. Capturing the
    // same window again sends nothing.
    if (old && old != window && find(old)) send(old, WM_CAPTURECHANGED, 0, (LPARAM)window);
    return old;
}

QOVA_API BOOL ReleaseCapture(void) {
    HWND old = t_capture;
    t_capture = nullptr;
    // Always succeeds, even when nothing held the capture.
    if (old && find(old)) send(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

QOVA_API HWND GetCapture(void) {
    return t_capture && find(t_capture) ? t_capture : nullptr;
}

// Only stored per thread and given back by GetCursor. Nothing is drawn.
QOVA_API HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR old = t_cursor;
    t_cursor = cursor;
    return old;
}

QOVA_API HCURSOR GetCursor(void) {
    return t_cursor;
}

// The innermost modal window that still exists wins. Otherwise the newest visible top-level window
// of this thread does, because allWindows lists the oldest first.
QOVA_API HWND GetActiveWindow(void) {
    auto& m = modalStack();
    for (auto it = m.rbegin(); it != m.rend(); ++it)
        if (find(*it)) return *it;
    HWND last = nullptr;
    for (WindowPtr w : allWindows())
        if (!w->parent && w->thread == std::this_thread::get_id() && (w->style & WS_VISIBLE))
            last = w->handle;
    return last;
}

namespace {

// One fixed scheme: the classic grey one.
constexpr COLORREF kSysColors[] = {
    0xC8C8C8, 0x000000, 0x800000, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x000000, 0x000000, 0x000000,
    0xFFFFFF, 0xC0C0C0, 0xC0C0C0, 0x808080, 0x800000, 0xFFFFFF, 0xC0C0C0, 0x808080, 0x808080,
    0x000000, 0xC0C0C0, 0xFFFFFF, 0x000000, 0xC0C0C0, 0x000000, 0xE1FFFF,
};
constexpr int kSysColorCount = (int)(sizeof kSysColors / sizeof kSysColors[0]);

} // namespace

// An index outside the table returns 0.
QOVA_API DWORD GetSysColor(int index) {
    if (index < 0 || index >= kSysColorCount) return 0;
    return kSysColors[index];
}

QOVA_API HBRUSH GetSysColorBrush(int index) {
    if (index < 0 || index >= kSysColorCount) return nullptr;
    // Created on the first call and kept for the life of the process. Every caller gets the same
    // shared brush.
    static HBRUSH* brushes = [] {
        auto* b = new HBRUSH[kSysColorCount];
        for (int i = 0; i < kSysColorCount; ++i)
            b[i] = CreateSolidBrush(kSysColors[i]);
        return b;
    }();
    return brushes[index];
}

// Any metric not listed here returns 0.
QOVA_API int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN:
        return 1024;
    case SM_CYSCREEN:
        return 768;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
        return 16;
    case SM_CYCAPTION:
        return 19;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 3;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return 4;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    default:
        return 0;
    }
}

// The beep is only logged under "beep", with its type in hexadecimal.
QOVA_API BOOL MessageBeep(UINT type) {
    logf("beep", "0x%x", type);
    return TRUE;
}

// ---- Test controls ---------------------------------------------------------

QOVA_API size_t Standin_User32WindowCount(void) {
    // Counts the live windows of every thread.
    return allWindows().size();
}

// A null kind counts every entry.
QOVA_API size_t Standin_User32LogCount(const char* kind) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    size_t n = 0;
    for (auto& e : logEntries())
        if (!kind || e.kind == kind) ++n;
    return n;
}

QOVA_API BOOL Standin_User32LogEntry(size_t index, const char** kind, const WCHAR** text) {
    std::lock_guard<std::recursive_mutex> g(g_lock);
    if (index >= logEntries().size()) return FALSE;
    if (kind) *kind = logEntries()[index].kind.c_str();
    if (text) *text = logEntries()[index].text.c_str();
    return TRUE;
}

// Destroys only this thread's windows and leaves other threads' windows alive.
QOVA_API void Standin_User32Reset(void) {
    // Unowned top-level windows go first and take their children and owned windows with them.
    for (WindowPtr w : allWindows())
        if (!w->parent && !w->owner && w->thread == std::this_thread::get_id())
            DestroyWindow(w->handle);
    // This second pass destroys whatever of this thread's windows the first pass left behind.
    for (WindowPtr w : allWindows())
        if (w->thread == std::this_thread::get_id()) DestroyWindow(w->handle);
    std::lock_guard<std::recursive_mutex> g(g_lock);
    logEntries().clear();
    auto& cs = classes();
    // Drops every registered class of every thread. Windows still alive elsewhere keep their own
    // class through shared_ptr.
    cs.clear();
    t_focus = t_capture = nullptr;
    t_cursor = nullptr;
    modalStack().clear();
    Standin_SetModalScript(nullptr, nullptr);
    Standin_ResetMessageBoxes();
    resetLists();
    resetCommonControls();
    resetSheetsAndShell();
    resetIcons();
}
