// A user's actions on the headless windows, and what tests see of them.
// Each action checks what a person could reach, acts through the messages
// Windows would send, and pumps the queue afterwards.
#include "standin/gdi32.h"
#include "lists_internal.h"

#include <algorithm>
#include <cstring>

namespace u32 {
// Helpers the actions below call: clickButton presses a button for Space and for arrow keys onto
// an automatic radio button, radioGroup lists a radio button's group in order for the arrow keys,
// and upDownStep and upDownEnd drive Standin_Spin.
void clickButton(HWND button);
std::vector<HWND> radioGroup(HWND button);
bool upDownStep(HWND window, int delta);
void upDownEnd(HWND window);
} // namespace u32

using namespace u32;

namespace {

// Pumps the queue whatever way the action ends.
struct Pump {
    // The pump runs in the destructor, after the return value is computed, so every action pumps
    // the queue on early refusals as well as on success, and messages posted before a refusal are
    // still delivered before the action returns.
    ~Pump() { pump(); }
};

} // namespace

// What the list controls' actions share (lists_internal.h).
namespace u32 {

// Always answers false, so a BOOL action can end with `return refuse(...)` and report FALSE with
// the reason logged.
bool refuse(HWND window, const char* action, const char* why) {
    logf("refused", "%s on %p: %s", action, (void*)window, why);
    return false;
}

// The window's top-level ancestor.
HWND topOf(const Window& w) {
    // Climbs by parent handles. When a parent handle no longer finds a window, the climb stops and
    // that handle is answered.
    HWND h = w.handle;
    for (WindowPtr x = find(h); x && x->parent; x = find(x->parent))
        h = x->parent;
    return h;
}

// Whether a person could act on the window now.
WindowPtr reachable(HWND window, const char* action) {
    // The checks run in this order, so the log names the first reason a person could not act.
    // Visibility and enabling are checked through the whole chain of ancestors, not only on the
    // window itself.
    WindowPtr w = findOwn(window, action);
    if (!w) {
        refuse(window, action, "no such window");
        return nullptr;
    }
    if (!visibleChain(*w)) {
        refuse(window, action, "hidden");
        return nullptr;
    }
    if (!enabledChain(*w)) {
        refuse(window, action, "disabled");
        return nullptr;
    }
    // While modal windows are open, only windows whose top-level ancestor is the innermost modal
    // window pass. A window of another top-level window is refused even when it is visible and
    // enabled.
    auto& m = modalStack();
    if (!m.empty()) {
        HWND inner = m.back();
        HWND top = topOf(*w);
        if (top != inner) {
            refuse(window, action, "outside the innermost modal window");
            return nullptr;
        }
    }
    return w;
}

} // namespace u32

namespace {

// Statics, scroll bars, up-down controls, group boxes and top-level windows (no parent) do not
// take the focus when clicked. Every other child does.
bool takesFocus(const Window& w) {
    if (isClass(w, u"Static") || isClass(w, u"ScrollBar") || isClass(w, UPDOWN_CLASSW))
        return false;
    if (isClass(w, u"Button") && (w.style & BS_TYPEMASK) == BS_GROUPBOX) return false;
    return w.parent != nullptr;
}

// Half the window's width and height, relative to its own top-left corner. A control 100 by 40 is
// pressed at (50, 20).
LPARAM centre(const Window& w) {
    return MAKELPARAM((w.rect.right - w.rect.left) / 2, (w.rect.bottom - w.rect.top) / 2);
}

// A static without SS_NOTIFY lets the mouse through to its parent.
HWND mouseTarget(HWND window) {
    // Climbs through statics without SS_NOTIFY to the first ancestor that is not one. A top-level
    // static keeps the mouse itself. Answers null when the window is gone.
    WindowPtr w = find(window);
    while (w && w->parent && isClass(*w, u"Static") && !(w->style & SS_NOTIFY))
        w = find(w->parent);
    return w ? w->handle : nullptr;
}

// The window itself or its nearest ancestor marked as a dialog. Answers null when there is none,
// for example for a plain top-level window.
HWND dialogOf(HWND window) {
    WindowPtr w = find(window);
    while (w && !w->dialog && w->parent)
        w = find(w->parent);
    return w && w->dialog ? w->handle : nullptr;
}

// Whether the focus moved to the control reached it. A loser that takes
// the focus back (an edit refusing its value, with its warning) keeps it,
// and the mouse press is lost as on the desktop, where the warning took the
// button's capture.
bool focusReached(HWND control, const char* action) {
    // A window inside the control, such as an inner edit, also counts as reached.
    HWND now = GetFocus();
    if (now == control || (now && IsChild(control, now))) return true;
    logf("lost", "%s on %p: the focus stayed on %p", action, (void*)control, (void*)now);
    return false;
}

// A hidden or disabled button only beeps, and nothing is sent. An id with no control still sends
// the WM_COMMAND, with a null lParam, so a dialog without an OK button still hears IDOK.
bool press(HWND dialog, int id) {
    HWND b = dialogItem(dialog, id);
    WindowPtr bw = b ? find(b) : nullptr;
    if (bw && !(visibleChain(*bw) && enabledChain(*bw))) {
        MessageBeep(0);
        return false;
    }
    send(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)b);
    return true;
}

} // namespace

QOVA_API BOOL Standin_Click(HWND control) {
    Pump p;
    WindowPtr w = reachable(control, "click");
    if (!w) return FALSE;
    // The focus moves first; its loser may change what the click finds.
    const bool focusing = takesFocus(*w);
    if (focusing) setFocus(control);
    // Looked up again because the focus change runs other windows' handlers, which may destroy,
    // hide or disable the control.
    w = find(control);
    if (!w || !visibleChain(*w) || !enabledChain(*w))
        return refuse(control, "click", "gone, hidden or disabled when the focus moved");
    // A press lost to the focus still reports TRUE: the user acted, and only the log tells that
    // the press went nowhere.
    if (focusing && !focusReached(control, "click")) return TRUE;
    HWND target = mouseTarget(control);
    if (!target) return FALSE;
    LPARAM at = centre(*w);
    send(target, WM_LBUTTONDOWN, MK_LBUTTON, at);
    // The button-down handler may destroy the target (a button that closes its dialog), so the
    // release is only sent to a window that still exists.
    if (find(target)) send(target, WM_LBUTTONUP, 0, at);
    return TRUE;
}

QOVA_API BOOL Standin_DoubleClick(HWND control) {
    Pump p;
    WindowPtr w = reachable(control, "double-click");
    if (!w) return FALSE;
    const bool focusing = takesFocus(*w);
    if (focusing) setFocus(control);
    w = find(control);
    if (!w || !visibleChain(*w) || !enabledChain(*w))
        return refuse(control, "double-click", "gone, hidden or disabled when the focus moved");
    if (focusing && !focusReached(control, "double-click")) return TRUE;
    HWND target = mouseTarget(control);
    if (!target) return FALSE;
    LPARAM at = centre(*w);
    WindowPtr t = find(target);
    // Without CS_DBLCLKS the target gets two plain clicks, as Windows sends them.
    bool dbl = t && (t->cls->style & CS_DBLCLKS);
    // The first click, then the second as a double-click where the class
    // asks for them.
    send(target, WM_LBUTTONDOWN, MK_LBUTTON, at);
    if (find(target)) send(target, WM_LBUTTONUP, 0, at);
    if (find(target)) send(target, dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, MK_LBUTTON, at);
    if (find(target)) send(target, WM_LBUTTONUP, 0, at);
    return TRUE;
}

QOVA_API BOOL Standin_Type(HWND control, const WCHAR* text) {
    Pump p;
    WindowPtr w = reachable(control, "type");
    if (!w) return FALSE;
    // The focus moves only when the control lacks it, so typing into an already focused edit sends
    // no focus messages.
    if (GetFocus() != control) setFocus(control);
    if (GetFocus() != control) return refuse(control, "type", "did not take the focus");
    // A null text types nothing and still succeeds.
    for (const WCHAR* c = text ? text : u""; *c; ++c) {
        w = find(control);
        // Each character rechecks the control, because a WM_CHAR handler may move the focus or
        // remove the control midway. lParam 1 is a repeat count of one.
        if (!w || !visibleChain(*w) || !enabledChain(*w) || GetFocus() != control)
            return refuse(control, "type", "lost the focus while typing");
        send(control, WM_CHAR, (WPARAM)*c, 1);
    }
    return TRUE;
}

QOVA_API BOOL Standin_Key(HWND window, UINT key, BOOL shift) {
    Pump p;
    WindowPtr w = reachable(window, "key");
    if (!w) return FALSE;
    HWND dialog = dialogOf(window);
    HWND focus = GetFocus();
    // A focus outside the key's dialog is ignored, so keys never reach another window's control.
    if (focus && !IsChild(dialog, focus)) focus = nullptr;
    // The focused control is asked, with the key in wParam, which keys it handles itself. That
    // answer steers Tab, Enter, Space and the arrows below.
    LRESULT code = focus ? send(focus, WM_GETDLGCODE, key, 0) : 0;
    if (!dialog) {
        if (focus) send(focus, WM_KEYDOWN, key, 1);
        return TRUE;
    }
    switch (key) {
    case VK_TAB:
        // A control that wants Tab gets it as a key press through the end of the switch.
        if (code & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) break;
        // Shift moves backwards. When there is no next tab stop, the focus stays.
        if (HWND next = nextTabStop(dialog, focus, shift != FALSE)) setFocus(next);
        return TRUE;
    case VK_RETURN: {
        if (code & DLGC_WANTALLKEYS) break;
        // The focused push button, else the default one.
        if (focus && (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)))
            return press(dialog, GetDlgCtrlID(focus));
        // For example, an answer of MAKELRESULT(IDRETRY, DC_HASDEFID) presses IDRETRY. Without
        // DC_HASDEFID in the high word, IDOK is pressed.
        LRESULT def = send(dialog, DM_GETDEFID, 0, 0);
        return press(dialog, HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK);
    }
    case VK_ESCAPE:
        // Escape sends IDCANCEL whether or not a cancel button exists or can be reached, unlike
        // Enter's press.
        send(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
             (LPARAM)dialogItem(dialog, IDCANCEL));
        return TRUE;
    case VK_SPACE:
        if (focus && (code & DLGC_BUTTON)) {
            clickButton(focus);
            return TRUE;
        }
        break;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        // The arrows move within the radio group, wrapping around and skipping hidden or disabled
        // buttons. In a group of 4 with the focus at index 1, Left or Up tries index (1 + 3) % 4 =
        // 0 first, and Right or Down tries index 2. When no other button can be reached, nothing
        // changes and the key still reports TRUE.
        if (focus && (code & DLGC_RADIOBUTTON)) {
            std::vector<HWND> group = radioGroup(focus);
            auto at = std::find(group.begin(), group.end(), focus);
            bool back = key == VK_LEFT || key == VK_UP;
            for (size_t k = 1; at != group.end() && k < group.size(); ++k) {
                size_t i = (size_t)(at - group.begin());
                HWND next = group[(i + (back ? group.size() - k : k)) % group.size()];
                WindowPtr n = find(next);
                if (!n || !visibleChain(*n) || !enabledChain(*n)) continue;
                setFocus(next);
                // Moving onto an automatic radio button selects it.
                if (GetFocus() == next && ((n->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON))
                    clickButton(next);
                return TRUE;
            }
            return TRUE;
        }
        break;
    default:
        break;
    }
    if (focus) {
        // Other keys reach the focused control as a press and a release, with no WM_CHAR. The
        // release is skipped if the press destroyed the control.
        send(focus, WM_KEYDOWN, key, 1);
        if (find(focus)) send(focus, WM_KEYUP, key, 1);
    }
    return TRUE;
}

QOVA_API BOOL Standin_Spin(HWND upDown, int steps) {
    Pump p;
    WindowPtr w = reachable(upDown, "spin");
    if (!w) return FALSE;
    if (!isClass(*w, UPDOWN_CLASSW)) return refuse(upDown, "spin", "not an up-down control");
    // Steps go one at a time in the sign's direction, stopping at the first refused step. Zero
    // steps still ends the spin with upDownEnd.
    int delta = steps >= 0 ? 1 : -1;
    for (int i = 0; i < (steps >= 0 ? steps : -steps); ++i)
        if (!upDownStep(upDown, delta)) break;
    upDownEnd(upDown);
    return TRUE;
}

QOVA_API BOOL Standin_Scroll(HWND scrollBar, int code, int pos) {
    Pump p;
    WindowPtr w = reachable(scrollBar, "scroll");
    if (!w) return FALSE;
    if (!isClass(*w, u"ScrollBar")) return refuse(scrollBar, "scroll", "not a scroll bar");
    // A scroll bar without a parent has no one to notify, so the action fails without a log line.
    if (!w->parent) return FALSE;
    UINT message = (w->style & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
    // Thumb codes carry the position in the high word as a signed 16-bit value: -5 travels as
    // 0xFFFB, and positions outside the short range are cut.
    WPARAM wp = (code == SB_THUMBPOSITION || code == SB_THUMBTRACK)
                    ? MAKEWPARAM(code, (WORD)(SHORT)pos)
                    : (WPARAM)code;
    HWND parent = w->parent;
    send(parent, message, wp, (LPARAM)scrollBar);
    // A real drag ends with SB_ENDSCROLL, so one follows, unless that was the code given or the
    // bar or its parent went meanwhile.
    if (code != SB_ENDSCROLL && find(scrollBar) && find(parent))
        send(parent, message, SB_ENDSCROLL, (LPARAM)scrollBar);
    return TRUE;
}

namespace {

// The deepest visible child under a point of the window's client area.
HWND hit(HWND window, POINT& pt) {
    // The first visible child in list order that contains the point wins. Only the child's own
    // WS_VISIBLE is tested, because reachable already vouched for its ancestors.
    WindowPtr w = find(window);
    if (!w) return nullptr;
    for (HWND c : w->children) {
        WindowPtr x = find(c);
        if (!x || !(x->style & WS_VISIBLE)) continue;
        if (PtInRect(&x->rect, pt)) {
            // The point becomes relative to the child found. (30, 40) over a child at (10,
            // 10)-(100, 50) goes on as (20, 30).
            pt.x -= x->rect.left;
            pt.y -= x->rect.top;
            return hit(c, pt);
        }
    }
    return window;
}

} // namespace

QOVA_API BOOL Standin_Mouse(HWND window, UINT message, POINT at, WPARAM keys) {
    Pump p;
    WindowPtr w = reachable(window, "mouse");
    if (!w) return FALSE;
    POINT pt = at;
    HWND target;
    if (HWND cap = GetCapture()) {
        // The capture takes everything, in its own client coordinates.
        MapWindowPoints(window, cap, &pt, 1);
        target = cap;
    } else {
        target = hit(window, pt);
        HWND passed = mouseTarget(target);
        if (passed != target) {
            MapWindowPoints(target, passed, &pt, 1);
            target = passed;
        }
        WindowPtr t = find(target);
        // Only the window that finally gets the message must be enabled along its chain.
        if (!t || !enabledChain(*t)) return refuse(target, "mouse", "disabled");
    }
    if (message == WM_LBUTTONDBLCLK) {
        WindowPtr t = find(target);
        // A class without CS_DBLCLKS sees a double-click as a plain press, as Windows sends it.
        if (t && !(t->cls->style & CS_DBLCLKS)) message = WM_LBUTTONDOWN;
    }
    // Coordinates are packed as signed 16-bit words, so negative points outside a capturing window
    // survive a GET_X_LPARAM read.
    send(target, message, keys, MAKELPARAM((WORD)(SHORT)pt.x, (WORD)(SHORT)pt.y));
    return TRUE;
}

QOVA_API BOOL Standin_WindowInfo(HWND window, size_t index, STANDIN_WINDOW_INFO* out) {
    WindowPtr w = find(window);
    if (!w || !out) return FALSE;
    // Index 0 describes the window itself, and index k its k-th child counting from 1. A child
    // handle that no longer finds a window fails.
    if (index > 0) {
        if (index > w->children.size()) return FALSE;
        w = find(w->children[index - 1]);
        if (!w) return FALSE;
    }
    *out = STANDIN_WINDOW_INFO{};
    out->window = w->handle;
    size_t n = std::min(w->cls->name.size(), (size_t)63);
    std::memcpy(out->className, w->cls->name.data(), n * sizeof(WCHAR));
    out->id = (int)w->id;
    size_t t = std::min(w->text.size(), (size_t)127);
    std::memcpy(out->text, w->text.data(), t * sizeof(WCHAR));
    out->style = w->style;
    out->exStyle = w->exStyle;
    out->visible = visibleChain(*w);
    out->enabled = enabledChain(*w);
    out->focused = GetFocus() == w->handle;
    // The check state is asked with BM_GETCHECK, so reading a button's info runs its window
    // procedure. Other classes report 0.
    out->check = isClass(*w, u"Button") ? (UINT)send(w->handle, BM_GETCHECK, 0, 0) : 0;
    out->cursor = w->cls->cursor;
    return TRUE;
}
