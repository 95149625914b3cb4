// Message boxes without a screen. Each box is logged for tests to read. One
// with an owner is a modal window of buttons and its text, shown to the
// modal script; the answer queue, when it holds answers, answers first. A
// box without an owner touches no window and may come from any thread: it
// answers from the queue, or as a user who declines would.
#include "standin/user32.h"
#include "user32_internal.h"
#include "win/kernel32.h"
#include "win/user32.h"

#include <deque>
#include <mutex>
#include <string>

namespace {

struct Shown {
    HWND owner;
    std::u16string caption;
    std::u16string text;
    UINT type;
    int answer;
};

std::mutex g_lock;
// A deque keeps the texts of earlier boxes in place while later ones arrive.
std::deque<Shown>& shown() {
    static auto* d = new std::deque<Shown>;
    return *d;
}
std::deque<int>& script() {
    static auto* d = new std::deque<int>;
    return *d;
}

int declined(UINT buttons) {
    switch (buttons) {
    case MB_OK:
        return IDOK;
    case MB_YESNO:
        return IDNO;
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    default: // every other set has a Cancel button
        return IDCANCEL;
    }
}

// The buttons of each set, in order.
std::vector<int> buttonsOf(UINT buttons) {
    switch (buttons) {
    case MB_OK:
        return {IDOK};
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    case MB_RETRYCANCEL:
        return {IDRETRY, IDCANCEL};
    default:
        return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    }
}

const char16_t* labelOf(int id) {
    switch (id) {
    case IDOK:
        return u"OK";
    case IDCANCEL:
        return u"Cancel";
    case IDABORT:
        return u"&Abort";
    case IDRETRY:
        return u"&Retry";
    case IDIGNORE:
        return u"&Ignore";
    case IDYES:
        return u"&Yes";
    case IDNO:
        return u"&No";
    case IDTRYAGAIN:
        return u"&Try Again";
    default:
        return u"&Continue";
    }
}

// The box's procedure: a button ends it with its id; Esc (IDCANCEL) with
// the answer of a user who declines.
LRESULT boxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        int id = LOWORD(wParam);
        if (id == IDCANCEL && !u32::dialogItem(window, IDCANCEL))
            id = declined((UINT)GetWindowLongPtrW(window, GWLP_USERDATA));
        EndDialog(window, id);
        return 0;
    }
    return DefDlgProcW(window, message, wParam, lParam);
}

int showWindow(HWND owner, const std::u16string& text, const std::u16string& caption, UINT type) {
    UINT buttons = type & MB_TYPEMASK;
    HWND box = CreateWindowExW(WS_EX_DLGMODALFRAME, u"#32770", caption.c_str(),
                               WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 300, 120, owner, nullptr,
                               nullptr, nullptr);
    if (!box) return 0;
    SetWindowLongPtrW(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(boxProc));
    SetWindowLongPtrW(box, GWLP_USERDATA, (LONG_PTR)buttons);
    if (auto w = u32::find(box)) {
        w->dialog = true;
        w->templateId = 0;
    }
    // The text's static has the id Windows gives it.
    CreateWindowExW(0, u"Static", text.c_str(), WS_CHILD | WS_VISIBLE | SS_NOPREFIX, 10, 10, 280,
                    60, box, reinterpret_cast<HMENU>((UINT_PTR)0xFFFF), nullptr, nullptr);
    std::vector<int> ids = buttonsOf(buttons);
    size_t def = ((type & MB_DEFMASK) >> 8) < ids.size() ? (type & MB_DEFMASK) >> 8 : 0;
    int x = 10;
    HWND first = nullptr;
    for (size_t i = 0; i < ids.size(); ++i, x += 80) {
        DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP |
                      (i == def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | (i == 0 ? WS_GROUP : 0);
        HWND b = CreateWindowExW(0, u"Button", labelOf(ids[i]), style, x, 80, 75, 23, box,
                                 reinterpret_cast<HMENU>((UINT_PTR)ids[i]), nullptr, nullptr);
        if (i == def) first = b;
    }
    SendMessageW(box, DM_SETDEFID, (WPARAM)ids[def], 0);
    if (first) SetFocus(first);
    INT_PTR r = u32::runModal(box, owner, STANDIN_MODAL_MESSAGEBOX);
    return r < 0 ? 0 : (int)r;
}

} // namespace

QOVA_API int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    UINT buttons = type & MB_TYPEMASK;
    if (buttons > MB_CANCELTRYCONTINUE) {
        SetLastError(ERROR_INVALID_MSGBOX_STYLE);
        return 0;
    }
    if (owner && !u32::findOwn(owner, "MessageBoxW")) {
        // A box needs a live owner of this thread; the error is the window's.
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    Shown s{owner, caption ? caption : u"Error", text ? text : u"", type, 0};
    bool queued = false;
    {
        std::lock_guard<std::mutex> g(g_lock);
        if (!script().empty()) {
            s.answer = script().front();
            script().pop_front();
            queued = true;
        }
    }
    if (!queued) {
        if (owner) {
            s.answer = showWindow(owner, s.text, s.caption, type);
            if (s.answer == 0) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        } else {
            s.answer = declined(buttons);
        }
    }
    std::lock_guard<std::mutex> g(g_lock);
    shown().push_back(s);
    if (s.answer == 0 && queued) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return s.answer;
}

QOVA_API void Standin_ResetMessageBoxes(void) {
    std::lock_guard<std::mutex> g(g_lock);
    shown().clear();
    script().clear();
}

QOVA_API void Standin_QueueMessageBoxAnswers(const int* answers, size_t count) {
    if (!answers) return;
    std::lock_guard<std::mutex> g(g_lock);
    script().insert(script().end(), answers, answers + count);
}

QOVA_API size_t Standin_MessageBoxCount(void) {
    std::lock_guard<std::mutex> g(g_lock);
    return shown().size();
}

QOVA_API BOOL Standin_GetMessageBox(size_t index, STANDIN_MESSAGEBOX* out) {
    std::lock_guard<std::mutex> g(g_lock);
    if (!out || index >= shown().size()) return FALSE;
    const Shown& s = shown()[index];
    *out = STANDIN_MESSAGEBOX{s.owner, s.caption.c_str(), s.text.c_str(), s.type, s.answer};
    return TRUE;
}
