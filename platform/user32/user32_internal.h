// What the pieces of the window stand-in share: the handle table of windows,
// the classes, the thread's modal and focus state, and the log. Every window
// belongs to the thread that made it and is only ever changed there; the
// table itself is shared and locked.
#pragma once

#include "standin/user32.h"
#include "win/kernel32.h"
#include "win/user32.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace u32 {

// What a built-in control keeps beside the window (controls.cpp).
struct ControlState {
    virtual ~ControlState() = default;
};

struct WndClass {
    std::u16string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int clsExtra = 0, wndExtra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    ATOM atom = 0;
    bool builtin = false;
};

struct Window {
    HWND handle = nullptr;
    std::shared_ptr<WndClass> cls;
    std::thread::id thread;
    bool alive = true;
    bool destroying = false;
    DWORD style = 0, exStyle = 0;
    UINT_PTR id = 0;
    HWND parent = nullptr;      // a child's parent
    HWND owner = nullptr;       // a top-level window's owner
    std::vector<HWND> children; // z-order, top first (creation order)
    std::u16string text;
    RECT rect{}; // in the parent's client coordinates; the screen's for a top-level window
    HFONT font = nullptr;
    HFONT ownedFont = nullptr; // a dialog's font from its template, deleted with it
    WNDPROC proc = nullptr;
    LONG_PTR userData = 0;
    HINSTANCE instance = nullptr;
    // What waits for the next WM_PAINT, in client coordinates: the union of
    // the rectangles invalidated since BeginPaint last took it (empty: the
    // window is valid). The whole area reaches past any client size, so a
    // window resized meanwhile is still painted whole.
    RECT update{};
    std::vector<BYTE> extra;
    std::vector<std::pair<std::u16string, HANDLE>> props;
    // A dialog's.
    bool dialog = false;
    bool modal = false;
    bool ended = false;
    INT_PTR endResult = 0;
    int defId = IDOK;
    int baseX = 4, baseY = 8; // pixels per 4 horizontal and 8 vertical dialog units
    int templateId = 0;       // the resource's number, 0 for a named or indirect one
    std::unique_ptr<ControlState> control;
};
using WindowPtr = std::shared_ptr<Window>;

// The WM_CTLCOLOR* messages, which run from WM_CTLCOLORMSGBOX to
// WM_CTLCOLORSTATIC.
inline bool isCtlColor(UINT message) {
    return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC;
}

// Class and property names compare without regard to ASCII case.
bool sameName(std::u16string_view a, std::u16string_view b);

// The live window behind a handle, or null with ERROR_INVALID_WINDOW_HANDLE.
// The desktop window is not in the table.
WindowPtr find(HWND handle);
// As find, and refused (ERROR_WINDOW_OF_OTHER_THREAD, logged) for a window
// of another thread.
WindowPtr findOwn(HWND handle, const char* what);
// For lookups of many windows at once (a walk over a dialog's controls):
// the table's lock, and, while it is held, the live window behind a handle
// as find answers it but without a reference of its own.
std::recursive_mutex& tableLock();
Window* peek(HWND handle);
HWND desktop();
bool isDesktop(HWND handle);

// Every live window, oldest first.
std::vector<WindowPtr> allWindows();

// The log tests read (Standin_User32Log*).
void log(const char* kind, const std::u16string& text);
void logf(const char* kind, const char* format, ...);
// The child of `dialog` with control id `id`, as GetDlgItem finds it, but
// neither logged nor counted as a miss when there is none: the dialog
// manager's own lookups (the IDCANCEL of Esc, the default button of Enter)
// are no asks of the code under test.
HWND dialogItem(HWND dialog, int id);
std::u16string widen(const char* s);

// Built-in classes (controls.cpp): a window procedure, extra bytes, whether
// the class is known.
std::shared_ptr<WndClass> builtinClass(std::u16string_view name);
// A dialog template's predefined class numbers.
std::u16string_view predefinedClassName(WORD number);
// The class a control's window procedure belongs to, for behaviour checks.
bool isClass(const Window& w, std::u16string_view name);

// Sends with the re-entrancy bound, on the window's own thread.
LRESULT send(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Posts and pumps (messages.cpp). The pump delivers what the thread's queue
// holds, in order, until it is empty.
void pump();
void dropQueued(HWND window);

// Focus (windows.cpp): moves the focus with Windows' messages: the old
// window's WM_KILLFOCUS first, then the new one's WM_SETFOCUS.
HWND setFocus(HWND window);
// Whether the window and every ancestor are visible (enabled).
bool visibleChain(const Window& w);
bool enabledChain(const Window& w);

// The update rectangle (windows.cpp): `r` (null: the whole client area)
// joins what waits for WM_PAINT; takeUpdate answers what waits, cut to the
// client area, and leaves the window valid.
void invalidate(Window& w, const RECT* r);
RECT takeUpdate(Window& w);
// The first WS_TABSTOP control of a dialog, visible and enabled, or null.
HWND firstTabStop(HWND dialog);
// The control after (or before) one in tab order, wrapping.
HWND nextTabStop(HWND dialog, HWND from, bool backwards);

// The thread's modal windows, innermost last (dialogs.cpp).
std::vector<HWND>& modalStack();
// Runs a modal window until it ends or is declined: the owner disabled,
// the script called, posted messages pumped. Answers the end result, or -1
// for a window the script left open that would not close.
INT_PTR runModal(HWND window, HWND owner, int kind);

// Dialog creation from a template in memory of `size` bytes (SIZE_MAX when
// the caller gave no size).
// `asPage` makes it a child of `owner` whatever the template's style says,
// as a property sheet's page is made.
HWND createDialog(HINSTANCE instance, const void* tmpl, size_t size, HWND owner, DLGPROC proc,
                  LPARAM param, int templateId, bool modal, bool asPage = false);
// A template's size in pixels in its own font; false when it does not parse.
bool templatePixels(const void* tmpl, size_t size, SIZE& px);
// A template's caption; false when it does not parse.
bool templateCaption(const void* tmpl, size_t size, std::u16string& caption);

// Clears what the sheets, common dialogs, help and shell calls recorded
// (Standin_User32Reset).
void resetSheetsAndShell();

// The shared icons and cursors of modules (icons.cpp) let go at a reset;
// the system's stay.
void resetIcons();

// The plain look of the built-in controls (paint_controls.cpp): a control
// painted into its DC, false for a class without a look of its own; the
// parent's WM_CTLCOLOR* brush (the system's without an answer), with the
// DC's text colour set; text drawn as a control shows it ("&" marking a
// mnemonic where `prefixes` holds), grey when disabled; the control's font
// selected (the previous one answered); a button face raised or sunken; an
// arrow pointing up (0), right (1), down (2) or left (3).
bool paintBuiltin(HWND window, HDC dc);
// WM_ERASEBKGND as DefWindowProcW answers it (messages.cpp).
LRESULT eraseBackground(const Window& w, HDC dc);
HBRUSH controlBrush(const Window& w, HDC dc, UINT message);
void plainText(HDC dc, const std::u16string& text, RECT& r, UINT format, bool enabled,
               bool prefixes);
HGDIOBJ selectControlFont(const Window& w, HDC dc);
void paintFace(HDC dc, RECT r, bool sunken);
void paintArrow(HDC dc, const RECT& r, int way, bool enabled);
// The sheet's row of tabs (propsheet.cpp), painted into the DC of the tab
// row's control; false for a control that is not a sheet's tab row.
bool paintSheetTabs(HWND tabs, HDC dc);

// Window DCs handed out (dc.cpp): freed with their window.
void releaseWindowDCs(HWND window);

// Notifies a control's parent: WM_COMMAND with the control's id and code.
void notifyParent(const Window& control, WORD code);

// A window's text as a message reads it.
LRESULT getText(HWND window, LPWSTR buffer, int size);

} // namespace u32
