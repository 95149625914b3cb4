// The predefined controls: Button, Edit, Static, ScrollBar and the up-down
// control, with Windows' messages and notifications. Programmatic changes
// notify only where Windows does (README).
#include "lists_internal.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace u32 {

// Does nothing when the parent is gone. The control id goes in the low word and the notification
// code in the high word, with the control's handle as lParam, the form WM_COMMAND handlers expect.
void notifyParent(const Window& control, WORD code) {
    if (!control.parent || !find(control.parent)) return;
    send(control.parent, WM_COMMAND, MAKEWPARAM((WORD)control.id, code), (LPARAM)control.handle);
}

namespace {

// Creates the state on first use and casts it on every later use, so each window must be asked for
// one state type only.
template <class T> T& state(Window& w) {
    if (!w.control) w.control = std::make_unique<T>();
    return static_cast<T&>(*w.control);
}

// ---- Button ----------------------------------------------------------------

struct ButtonState : ControlState {
    // One of BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE. The auto three-state button cycles
    // it 0, 1, 2, 0.
    UINT check = BST_UNCHECKED;
    // Set by a press and cleared by release or focus loss. A click is reported only on a release
    // that finds it set.
    bool pushed = false;
    HANDLE image = nullptr;
};

UINT buttonType(const Window& w) {
    return w.style & BS_TYPEMASK;
}
bool isRadio(const Window& w) {
    return isClass(w, u"Button") &&
           (buttonType(w) == BS_RADIOBUTTON || buttonType(w) == BS_AUTORADIOBUTTON);
}

// The controls of the group a control belongs to: from the WS_GROUP control
// at or before it up to the next WS_GROUP one.
std::vector<HWND> groupOf(const Window& w) {
    // The start is the nearest WS_GROUP child at or before the control, or the first child.
    // Collection runs forward and stops before the next WS_GROUP child. Siblings no longer found
    // are skipped.
    std::vector<HWND> out;
    WindowPtr p = w.parent ? find(w.parent) : nullptr;
    if (!p) return out;
    const auto& c = p->children;
    auto at = std::find(c.begin(), c.end(), w.handle);
    if (at == c.end()) return out;
    auto start = at;
    while (start != c.begin()) {
        WindowPtr s = find(*start);
        if (s && (s->style & WS_GROUP)) break;
        --start;
    }
    for (auto it = start; it != c.end(); ++it) {
        WindowPtr s = find(*it);
        if (!s) continue;
        if (it != start && (s->style & WS_GROUP)) break;
        out.push_back(*it);
    }
    return out;
}

void setCheck(Window& w, UINT check) {
    state<ButtonState>(w).check = check;
}

// A click: the auto forms change their state (a radio button clears the
// others of its group), then the parent hears BN_CLICKED.
void buttonClicked(HWND button) {
    WindowPtr w = find(button);
    if (!w) return;
    ButtonState& s = state<ButtonState>(*w);
    switch (buttonType(*w)) {
    case BS_AUTOCHECKBOX:
        s.check = s.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
        break;
    case BS_AUTO3STATE:
        s.check = (s.check + 1) % 3;
        break;
    case BS_AUTORADIOBUTTON:
        for (HWND h : groupOf(*w)) {
            WindowPtr o = find(h);
            // Only other auto radio buttons are cleared. A plain BS_RADIOBUTTON in the same group
            // keeps its check.
            if (o && h != button && isRadio(*o) && buttonType(*o) == BS_AUTORADIOBUTTON)
                setCheck(*o, BST_UNCHECKED);
        }
        s.check = BST_CHECKED;
        break;
    default:
        break;
    }
    // The parent hears BN_CLICKED for every button type, after the state has changed, so a handler
    // reading the check sees the new value.
    notifyParent(*w, BN_CLICKED);
}

LRESULT buttonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowPtr w = find(window);
    if (!w) return 0;
    ButtonState& s = state<ButtonState>(*w);
    switch (message) {
    case BM_GETCHECK:
        return s.check;
    case BM_SETCHECK:
        // Push, default, group-box and owner-draw buttons ignore BM_SETCHECK.
        if (buttonType(*w) == BS_PUSHBUTTON || buttonType(*w) == BS_DEFPUSHBUTTON ||
            buttonType(*w) == BS_GROUPBOX || buttonType(*w) == BS_OWNERDRAW)
            return 0;
        // Values above BST_INDETERMINATE count as checked, so wParam 5 checks the button.
        s.check = (UINT)wParam > BST_INDETERMINATE ? BST_CHECKED : (UINT)wParam;
        // Only a three-state button holds the indeterminate state.
        if (s.check == BST_INDETERMINATE && buttonType(*w) != BS_3STATE &&
            buttonType(*w) != BS_AUTO3STATE)
            s.check = BST_CHECKED;
        return 0;
    case BM_GETSTATE:
        // BM_GETSTATE combines the check value with the pushed and focus bits.
        return s.check | (s.pushed ? BST_PUSHED : 0) | (GetFocus() == window ? BST_FOCUS : 0);
    case BM_SETSTATE:
        s.pushed = wParam != 0;
        return 0;
    case BM_SETSTYLE:
        // Only the low 16 style bits are replaced. The window-style bits above them stay as they
        // were.
        w->style = (w->style & ~0xFFFFu) | (DWORD)(wParam & 0xFFFF);
        return 0;
    case BM_CLICK:
        // As a mouse click, without moving the focus.
        buttonClicked(window);
        return 0;
    case BM_SETIMAGE: {
        HANDLE old = s.image;
        s.image = reinterpret_cast<HANDLE>(lParam);
        return reinterpret_cast<LRESULT>(old);
    }
    case BM_GETIMAGE:
        return reinterpret_cast<LRESULT>(s.image);
    case WM_GETDLGCODE:
        switch (buttonType(*w)) {
        case BS_DEFPUSHBUTTON:
            return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_PUSHBUTTON:
        case BS_OWNERDRAW:
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX:
            return DLGC_STATIC;
        default:
            return DLGC_BUTTON;
        }
    case WM_LBUTTONDOWN:
        if (buttonType(*w) == BS_GROUPBOX) return 0;
        SetFocus(window);
        // SetFocus can run code that destroys the button, so pushed is set only if it still
        // exists.
        if (find(window)) s.pushed = true;
        return 0;
    case WM_LBUTTONUP:
        if (!s.pushed) return 0;
        s.pushed = false;
        buttonClicked(window);
        return 0;
    case WM_LBUTTONDBLCLK:
        // With BS_NOTIFY, owner-draw or radio styles, a double click is reported as
        // BN_DOUBLECLICKED. Other buttons treat it as a second click.
        if (w->style & BS_NOTIFY || buttonType(*w) == BS_OWNERDRAW ||
            buttonType(*w) == BS_RADIOBUTTON || buttonType(*w) == BS_AUTORADIOBUTTON)
            notifyParent(*w, BN_DOUBLECLICKED);
        else
            buttonClicked(window);
        return 0;
    case WM_SETFOCUS:
        if (w->style & BS_NOTIFY) notifyParent(*w, BN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        if (w->style & BS_NOTIFY) notifyParent(*w, BN_KILLFOCUS);
        // Clearing pushed here means a release after focus has moved produces no click.
        s.pushed = false;
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// ---- Edit --------------------------------------------------------------------

struct EditState : ControlState {
    // The text stops growing at this many characters. EM_LIMITTEXT with 0 raises it to 0x7FFFFFFE.
    size_t limit = 30000;
    // selStart may exceed selEnd after EM_SETSEL, so readers take the min and max of the pair.
    size_t selStart = 0, selEnd = 0;
};

bool multiline(const Window& w) {
    return (w.style & ES_MULTILINE) != 0;
}

void editChanged(Window& w) {
    // The handle is kept because the EN_UPDATE handler may destroy the edit. EN_CHANGE is sent
    // only if the window is still found.
    HWND h = w.handle;
    notifyParent(w, EN_UPDATE);
    if (WindowPtr again = find(h)) notifyParent(*again, EN_CHANGE);
}

// Replaces the selection with as much of `text` as the limit leaves room
// for; false when nothing fits.
bool replaceSelection(Window& w, std::u16string text, bool& cut) {
    EditState& s = state<EditState>(w);
    size_t a = std::min(s.selStart, s.selEnd), b = std::max(s.selStart, s.selEnd);
    a = std::min(a, w.text.size());
    b = std::min(b, w.text.size());
    // Room is the limit minus the text left outside the selection. With a limit of 10, 8
    // characters of text and 2 selected, room is 4, and a 6-character insert keeps 4 and sets cut.
    size_t room = s.limit > w.text.size() - (b - a) ? s.limit - (w.text.size() - (b - a)) : 0;
    cut = text.size() > room;
    if (cut) text.resize(room);
    // An empty insert over an empty selection changes nothing and returns false, so no change is
    // reported.
    if (text.empty() && a == b) return false;
    w.text.replace(a, b - a, text);
    // The caret ends just after the inserted text, with no selection.
    s.selStart = s.selEnd = a + text.size();
    return true;
}

LRESULT editProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowPtr w = find(window);
    if (!w) return 0;
    EditState& s = state<EditState>(*w);
    switch (message) {
    case WM_CREATE:
        s.selStart = s.selEnd = 0;
        return 0;
    case WM_SETTEXT: {
        w->text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
        s.selStart = s.selEnd = 0;
        // A single-line edit tells of a new text, as on Windows.
        if (!multiline(*w)) editChanged(*w);
        return TRUE;
    }
    case EM_GETSEL: {
        DWORD a = (DWORD)std::min(s.selStart, s.selEnd), b = (DWORD)std::max(s.selStart, s.selEnd);
        if (wParam) *reinterpret_cast<DWORD*>(wParam) = a;
        if (lParam) *reinterpret_cast<DWORD*>(lParam) = b;
        // The pointers receive the full 32-bit ends, while the return value packs each end clamped
        // to 0xFFFF.
        return MAKELONG(std::min<DWORD>(a, 0xFFFF), std::min<DWORD>(b, 0xFFFF));
    }
    case EM_SETSEL: {
        long a = (long)(int)wParam, b = (long)(int)lParam;
        long n = (long)w->text.size();
        if (a < 0) {
            s.selStart = s.selEnd = (size_t)n; // -1 removes the selection
            return 0;
        }
        // An end below 0 or past the text means the end of the text. A start past the end is
        // pulled back to it.
        if (b < 0 || b > n) b = n;
        s.selStart = (size_t)std::min(a, n);
        s.selEnd = (size_t)b;
        return 0;
    }
    case EM_REPLACESEL: {
        bool cut = false;
        std::u16string t = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
        if (replaceSelection(*w, t, cut)) editChanged(*w);
        // EN_MAXTEXT goes out even after a partial insert, but only while the edit still exists
        // after EN_CHANGE.
        if (cut && find(window)) notifyParent(*w, EN_MAXTEXT);
        return 0;
    }
    case EM_LIMITTEXT:
        s.limit = wParam ? (size_t)wParam : 0x7FFFFFFE;
        return 0;
    case EM_GETLIMITTEXT:
        return (LRESULT)s.limit;
    case EM_SETREADONLY:
        if (wParam)
            w->style |= ES_READONLY;
        else
            w->style &= ~ES_READONLY;
        return TRUE;
    case EM_GETLINECOUNT: {
        if (!multiline(*w)) return 1;
        // The count is newlines plus one, so empty text has one line.
        return 1 + std::count(w->text.begin(), w->text.end(), u'\n');
    }
    case WM_CHAR: {
        if (w->style & ES_READONLY) {
            MessageBeep(0);
            return 0;
        }
        WCHAR c = (WCHAR)wParam;
        if (c == VK_BACK) {
            // Backspace with no selection widens the selection one character back and deletes it.
            // At position 0 nothing is removed or reported.
            if (s.selStart == s.selEnd && s.selStart > 0) --s.selStart;
            bool cut = false;
            if (replaceSelection(*w, u"", cut)) editChanged(*w);
            return 0;
        }
        if (c == u'\r' && !multiline(*w)) return 0;
        // Control characters are dropped silently, except carriage return in a multiline edit and
        // tab.
        if (c < 0x20 && c != u'\r' && c != u'\t') return 0;
        if ((w->style & ES_NUMBER) && (c < u'0' || c > u'9')) {
            MessageBeep(0);
            return 0;
        }
        // Case folding covers ASCII letters only.
        if (w->style & ES_UPPERCASE && c >= u'a' && c <= u'z') c = (WCHAR)(c - 32);
        if (w->style & ES_LOWERCASE && c >= u'A' && c <= u'Z') c = (WCHAR)(c + 32);
        // Enter in a multiline edit inserts "\r\n" as a pair.
        std::u16string t = c == u'\r' ? std::u16string(u"\r\n") : std::u16string(1, c);
        bool cut = false;
        if (!replaceSelection(*w, t, cut) || cut) {
            // Nothing of it fits: the text stays and the parent hears of the limit.
            notifyParent(*w, EN_MAXTEXT);
            return 0;
        }
        editChanged(*w);
        return 0;
    }
    case WM_GETDLGCODE:
        return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS |
               (multiline(*w) ? DLGC_WANTALLKEYS : 0);
    case WM_LBUTTONDOWN:
        SetFocus(window);
        return 0;
    case WM_SETFOCUS:
        notifyParent(*w, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        notifyParent(*w, EN_KILLFOCUS);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// ---- Static ------------------------------------------------------------------

struct StaticState : ControlState {
    HANDLE image = nullptr;
    UINT imageType = IMAGE_BITMAP;
    bool ownsBitmap = false; // loaded by the control from its name
};

LRESULT staticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowPtr w = find(window);
    if (!w) return 0;
    StaticState& s = state<StaticState>(*w);
    UINT type = w->style & SS_TYPEMASK;
    switch (message) {
    case WM_CREATE: {
        // An icon or bitmap static names its picture in its text, as a
        // dialog template gives it: loaded from the creating module.
        auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        LPCWSTR name = cs ? cs->lpszName : nullptr;
        // Nothing is loaded for a null or empty name or without a module. An ordinal name passes
        // the emptiness test.
        if (!name || (!IS_INTRESOURCE(name) && !*name) || !cs->hInstance) return 0;
        if (type == SS_ICON) {
            s.image = LoadIconW(cs->hInstance, name);
            s.imageType = IMAGE_ICON;
        } else if (type == SS_BITMAP) {
            s.image = LoadBitmapW(cs->hInstance, name);
            s.imageType = IMAGE_BITMAP;
            // Only a bitmap it loaded is marked as its own. A loaded icon is not released on
            // destroy.
            s.ownsBitmap = s.image != nullptr;
        }
        return 0;
    }
    case WM_DESTROY:
        if (s.ownsBitmap) DeleteObject(reinterpret_cast<HBITMAP>(s.image));
        s.image = nullptr;
        s.ownsBitmap = false;
        return 0;
    case STM_SETICON:
    case STM_SETIMAGE: {
        UINT want = message == STM_SETICON ? IMAGE_ICON : (UINT)wParam;
        HANDLE image = reinterpret_cast<HANDLE>(message == STM_SETICON ? wParam : lParam);
        // An icon static takes icons or cursors and a bitmap static takes bitmaps. Every other
        // static type refuses both messages and returns 0.
        if ((type == SS_ICON && want != IMAGE_ICON && want != IMAGE_CURSOR) ||
            (type == SS_BITMAP && want != IMAGE_BITMAP) || (type != SS_ICON && type != SS_BITMAP))
            return 0;
        HANDLE old = s.image;
        s.image = image;
        s.imageType = want;
        // A bitmap it loaded is the caller's once handed back.
        s.ownsBitmap = false;
        return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETICON:
        return type == SS_ICON ? reinterpret_cast<LRESULT>(s.image) : 0;
    case STM_GETIMAGE:
        // The image comes back only when the asked type matches the one stored.
        return (UINT)wParam == s.imageType ? reinterpret_cast<LRESULT>(s.image) : 0;
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_LBUTTONUP:
        if (w->style & SS_NOTIFY) notifyParent(*w, STN_CLICKED);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (w->style & SS_NOTIFY) notifyParent(*w, STN_DBLCLK);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// ---- ScrollBar ---------------------------------------------------------------

struct ScrollState : ControlState {
    int min = 0, max = 100;
    UINT page = 0;
    int pos = 0;
    int trackPos = 0;
    int clamp(int p) const {
        // The highest position leaves a full page in view: min 0, max 100 and page 10 give a top
        // of 91. The top never falls below min.
        int top = page ? max - (int)page + 1 : max;
        if (top < min) top = min;
        return std::clamp(p, min, top);
    }
};

LRESULT scrollProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowPtr w = find(window);
    if (!w) return 0;
    ScrollState& s = state<ScrollState>(*w);
    switch (message) {
    case SBM_SETPOS: {
        int old = s.pos;
        s.pos = s.clamp((int)wParam);
        return old;
    }
    case SBM_GETPOS:
        return s.pos;
    case SBM_SETRANGE: {
        int old = s.pos;
        s.min = (int)wParam;
        s.max = (int)lParam;
        s.pos = s.clamp(s.pos);
        return old;
    }
    case SBM_GETRANGE:
        if (wParam) *reinterpret_cast<int*>(wParam) = s.min;
        if (lParam) *reinterpret_cast<int*>(lParam) = s.max;
        return 0;
    case SBM_SETSCROLLINFO: {
        auto* si = reinterpret_cast<const SCROLLINFO*>(lParam);
        if (!si) return s.pos;
        if (si->fMask & SIF_RANGE) {
            s.min = si->nMin;
            s.max = si->nMax;
        }
        if (si->fMask & SIF_PAGE) {
            long span = (long)s.max - s.min + 1;
            // The page is capped at the range's span, so with range 0..49 a page of 80 becomes 50.
            // An empty or reversed range gives 0.
            s.page = span <= 0 ? 0 : (UINT)std::min<long>(si->nPage, span);
        }
        if (si->fMask & SIF_POS) s.pos = si->nPos;
        // Any change of range or page re-clamps the current position, even without SIF_POS.
        s.pos = s.clamp(s.pos);
        return s.pos;
    }
    case SBM_GETSCROLLINFO: {
        auto* si = reinterpret_cast<SCROLLINFO*>(lParam);
        if (!si) return FALSE;
        if (si->fMask & SIF_RANGE) {
            si->nMin = s.min;
            si->nMax = s.max;
        }
        if (si->fMask & SIF_PAGE) si->nPage = s.page;
        if (si->fMask & SIF_POS) si->nPos = s.pos;
        if (si->fMask & SIF_TRACKPOS) si->nTrackPos = s.trackPos;
        return TRUE;
    }
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// ---- Up-down -----------------------------------------------------------------

struct UpDownState : ControlState {
    // min may exceed max. Clamping always uses the smaller and larger of the pair.
    int min = 100, max = 0; // Windows' default range: up runs from 100 down to 0
    int pos = 0;
    HWND buddy = nullptr;
};

// The position as the buddy's text gives it with UDS_SETBUDDYINT; false when
// the text is not a number within the range.
bool buddyPos(const Window& w, const UpDownState& s, int& out) {
    out = s.pos;
    if (!(w.style & UDS_SETBUDDYINT) || !s.buddy || !find(s.buddy)) return true;
    WCHAR buf[64];
    GetWindowTextW(s.buddy, buf, 64);
    long long v = 0;
    bool neg = false, digits = false;
    const WCHAR* p = buf;
    // Leading spaces and one minus sign are accepted. Commas are skipped unless UDS_NOTHOUSANDS is
    // set, so "1,234" reads as 1234. Any other character fails.
    while (*p == u' ')
        ++p;
    if (*p == u'-') {
        neg = true;
        ++p;
    }
    for (; *p; ++p) {
        if (*p == u',' && !(w.style & UDS_NOTHOUSANDS)) continue;
        if (*p < u'0' || *p > u'9') return false;
        v = v * 10 + (*p - u'0');
        digits = true;
        // The check runs before the sign is applied, so even -2147483648 is rejected.
        if (v > INT_MAX) return false;
    }
    if (!digits) return false;
    if (neg) v = -v;
    if (v < std::min(s.min, s.max) || v > std::max(s.min, s.max)) return false;
    out = (int)v;
    return true;
}

void setBuddyText(const Window& w, const UpDownState& s) {
    if (!(w.style & UDS_SETBUDDYINT) || !s.buddy || !find(s.buddy)) return;
    WCHAR buf[16];
    wsprintfW(buf, u"%d", s.pos);
    SetWindowTextW(s.buddy, buf);
}

LRESULT upDownProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowPtr w = find(window);
    if (!w) return 0;
    UpDownState& s = state<UpDownState>(*w);
    auto clamp = [&](int p) {
        return std::clamp(p, std::min(s.min, s.max), std::max(s.min, s.max));
    };
    switch (message) {
    case UDM_SETRANGE:
        // The low word carries the maximum and the high word the minimum, each sign-extended from
        // 16 bits.
        s.max = (SHORT)LOWORD(lParam);
        s.min = (SHORT)HIWORD(lParam);
        return 0;
    case UDM_GETRANGE:
        return MAKELONG((WORD)(SHORT)s.max, (WORD)(SHORT)s.min);
    case UDM_SETRANGE32:
        s.min = (int)wParam;
        s.max = (int)lParam;
        return 0;
    case UDM_GETRANGE32:
        if (wParam) *reinterpret_cast<int*>(wParam) = s.min;
        if (lParam) *reinterpret_cast<int*>(lParam) = s.max;
        return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
        int old = s.pos;
        s.pos = clamp(message == UDM_SETPOS ? (int)(SHORT)LOWORD(lParam) : (int)lParam);
        setBuddyText(*w, s);
        // The 16-bit form returns the old position sign-extended from its low word.
        return message == UDM_SETPOS ? (LRESULT)(SHORT)old : old;
    }
    case UDM_GETPOS:
    case UDM_GETPOS32: {
        int p;
        bool ok = buddyPos(*w, s, p);
        // A valid buddy text replaces the stored position. An invalid one leaves it and reports
        // the error.
        if (ok) s.pos = p;
        if (message == UDM_GETPOS32) {
            // The BOOL is TRUE on error. The 16-bit form returns the error flag as 1 in the high
            // word instead.
            if (lParam) *reinterpret_cast<BOOL*>(lParam) = ok ? FALSE : TRUE;
            return s.pos;
        }
        return MAKELONG((WORD)(SHORT)s.pos, ok ? 0 : 1);
    }
    case UDM_SETBUDDY: {
        HWND old = s.buddy;
        s.buddy = reinterpret_cast<HWND>(wParam);
        return reinterpret_cast<LRESULT>(old);
    }
    case UDM_GETBUDDY:
        return reinterpret_cast<LRESULT>(s.buddy);
    case WM_CREATE:
        if (w->style & UDS_AUTOBUDDY) {
            // The control before it in z-order is its buddy.
            if (HWND prev = GetWindow(window, GW_HWNDPREV)) s.buddy = prev;
        }
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

struct Builtin {
    const char16_t* name;
    WNDPROC proc;
};
const Builtin kBuiltins[] = {
    {u"Button", buttonProc},    {u"Edit", editProc},         {u"Static", staticProc},
    {u"ScrollBar", scrollProc}, {UPDOWN_CLASSW, upDownProc},
};
// The list-type and common controls (lists.cpp, commctrl.cpp).
const Builtin kListBuiltins[] = {
    {u"ListBox", listBoxProc},    {u"ComboBox", comboBoxProc},  {TOOLTIPS_CLASSW, toolTipProc},
    {WC_TREEVIEWW, treeViewProc}, {WC_LISTVIEWW, listViewProc},
};

} // namespace

std::shared_ptr<WndClass> dialogClass();

std::shared_ptr<WndClass> builtinClass(std::u16string_view name) {
    // The classes are built once on first call and never freed. The dialog class is appended last,
    // and lookup returns the first entry whose name matches.
    static auto* classes = [] {
        auto* v = new std::vector<std::shared_ptr<WndClass>>;
        std::vector<Builtin> all(std::begin(kBuiltins), std::end(kBuiltins));
        all.insert(all.end(), std::begin(kListBuiltins), std::end(kListBuiltins));
        for (const Builtin& b : all) {
            auto c = std::make_shared<WndClass>();
            c->name = b.name;
            c->proc = b.proc;
            c->builtin = true;
            c->style = CS_DBLCLKS | CS_GLOBALCLASS;
            v->push_back(c);
        }
        v->push_back(dialogClass());
        return v;
    }();
    for (auto& c : *classes)
        if (sameName(c->name, name)) return c;
    return nullptr;
}

std::u16string_view predefinedClassName(WORD number) {
    // These are the class ordinals dialog templates use for the predefined controls. Any other
    // number gives an empty view.
    switch (number) {
    case 0x0080:
        return u"Button";
    case 0x0081:
        return u"Edit";
    case 0x0082:
        return u"Static";
    case 0x0083:
        return u"ListBox";
    case 0x0084:
        return u"ScrollBar";
    case 0x0085:
        return u"ComboBox";
    default:
        return {};
    }
}

// The built-in state of a button, for the user's click (actions.cpp).
void clickButton(HWND button) {
    buttonClicked(button);
}
std::vector<HWND> radioGroup(HWND button) {
    WindowPtr w = find(button);
    std::vector<HWND> out;
    if (!w) return out;
    // The result holds every radio button of the group, auto or plain, in child order.
    for (HWND h : groupOf(*w)) {
        WindowPtr o = find(h);
        if (o && isRadio(*o)) out.push_back(h);
    }
    return out;
}
bool upDownStep(HWND window, int delta) {
    WindowPtr w = find(window);
    if (!w || !isClass(*w, UPDOWN_CLASSW)) return false;
    UpDownState& s = state<UpDownState>(*w);
    int p;
    // The buddy's text, when valid, becomes the position before stepping.
    if (buddyPos(*w, s, p)) s.pos = p;
    // Up moves toward the range's maximum, whichever way round it is stored.
    int step = s.max >= s.min ? delta : -delta;
    NMUPDOWN nm{{window, w->id, UDN_DELTAPOS}, s.pos, step};
    HWND parent = w->parent;
    // A nonzero reply to UDN_DELTAPOS cancels the step. The parent may also rewrite iDelta, and
    // the new value is used below.
    if (parent && send(parent, WM_NOTIFY, (WPARAM)w->id, (LPARAM)&nm)) return true;
    if (!(w = find(window))) return false;
    long next = (long)s.pos + nm.iDelta;
    int lo = std::min(s.min, s.max), hi = std::max(s.min, s.max);
    // Wrapping jumps to the other end once: in range 0..10 at 10, a step of +1 gives 0. Without
    // UDS_WRAP the result is clamped.
    if (w->style & UDS_WRAP) {
        if (next > hi) next = lo;
        if (next < lo) next = hi;
    }
    s.pos = (int)std::clamp<long>(next, lo, hi);
    setBuddyText(*w, s);
    if (parent && find(parent))
        send(parent, (w->style & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL,
             MAKEWPARAM(SB_THUMBPOSITION, (WORD)(SHORT)s.pos), (LPARAM)window);
    // Returns whether the control survived the parent's handlers.
    return find(window) != nullptr;
}
void upDownEnd(HWND window) {
    WindowPtr w = find(window);
    if (!w || !w->parent) return;
    // Ends a run of steps with SB_ENDSCROLL, on the same axis upDownStep used.
    send(w->parent, (w->style & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL, SB_ENDSCROLL, (LPARAM)window);
}

} // namespace u32

using namespace u32;

QOVA_API BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND b = GetDlgItem(dialog, id);
    if (!b) return FALSE;
    // Returns TRUE whenever the control exists, even if its type ignores BM_SETCHECK.
    SendMessageW(b, BM_SETCHECK, check, 0);
    return TRUE;
}

QOVA_API UINT IsDlgButtonChecked(HWND dialog, int id) {
    HWND b = GetDlgItem(dialog, id);
    return b ? (UINT)SendMessageW(b, BM_GETCHECK, 0, 0) : 0;
}

QOVA_API BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
    WindowPtr d = find(dialog);
    if (!d) return FALSE;
    bool found = false;
    // Works on a copy of the child list because BM_SETCHECK handlers may add or remove children.
    // Every child with an id in range gets BM_SETCHECK, whatever its class, and no BN_CLICKED is
    // sent.
    for (HWND c : std::vector<HWND>(d->children)) {
        WindowPtr w = find(c);
        if (!w) continue;
        int id = (int)w->id;
        if (id < first || id > last) continue;
        found = true;
        SendMessageW(c, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    return found;
}

namespace {

WindowPtr scrollBar(HWND window, int bar) {
    if (bar != SB_CTL) {
        // The bars of a window are not kept.
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    WindowPtr w = find(window);
    // A window that is not found returns null without setting an error. A window of another class
    // sets ERROR_INVALID_PARAMETER.
    if (w && !isClass(*w, u"ScrollBar")) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return w;
}

} // namespace

QOVA_API int SetScrollPos(HWND window, int bar, int pos, BOOL redraw) {
    (void)redraw;
    return scrollBar(window, bar) ? (int)SendMessageW(window, SBM_SETPOS, (WPARAM)pos, 0) : 0;
}

QOVA_API int GetScrollPos(HWND window, int bar) {
    return scrollBar(window, bar) ? (int)SendMessageW(window, SBM_GETPOS, 0, 0) : 0;
}

QOVA_API BOOL SetScrollRange(HWND window, int bar, int min, int max, BOOL redraw) {
    (void)redraw;
    if (!scrollBar(window, bar)) return FALSE;
    SendMessageW(window, SBM_SETRANGE, (WPARAM)min, (LPARAM)max);
    return TRUE;
}

QOVA_API BOOL GetScrollRange(HWND window, int bar, int* min, int* max) {
    if (!scrollBar(window, bar)) return FALSE;
    SendMessageW(window, SBM_GETRANGE, (WPARAM)min, (LPARAM)max);
    return TRUE;
}

QOVA_API int SetScrollInfo(HWND window, int bar, const SCROLLINFO* info, BOOL redraw) {
    (void)redraw;
    // cbSize is checked before the bar, so a bad structure reports ERROR_INVALID_PARAMETER even
    // for a window's own bar.
    if (!info || (info->cbSize != sizeof(SCROLLINFO))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return scrollBar(window, bar)
               ? (int)SendMessageW(window, SBM_SETSCROLLINFO, redraw, (LPARAM)info)
               : 0;
}

QOVA_API BOOL GetScrollInfo(HWND window, int bar, SCROLLINFO* info) {
    if (!info || info->cbSize != sizeof(SCROLLINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Returns FALSE without touching the structure when the bar is not a scroll-bar control.
    return scrollBar(window, bar) ? (BOOL)SendMessageW(window, SBM_GETSCROLLINFO, 0, (LPARAM)info)
                                  : FALSE;
}
