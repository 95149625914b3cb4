// Message boxes without a screen: each box is logged for tests to read and
// answered from their script, or as a user who declines would answer.
#include "standin/user32.h"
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

} // namespace

QOVA_API int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    UINT buttons = type & MB_TYPEMASK;
    if (buttons > MB_CANCELTRYCONTINUE) {
        SetLastError(ERROR_INVALID_MSGBOX_STYLE);
        return 0;
    }
    std::lock_guard<std::mutex> g(g_lock);
    int answer = declined(buttons);
    if (!script().empty()) {
        answer = script().front();
        script().pop_front();
    }
    shown().push_back(Shown{owner, caption ? caption : u"Error", text ? text : u"", type, answer});
    if (answer == 0) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return answer;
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
