// What the window stand-in's suites share: a fresh window world per test
// (and none left after it), a dialog procedure that records what it hears,
// and small templates written with the template writer.
#pragma once

#include "internal/standin_dlg_template.h"
#include "standin/user32.h"
#include "win/gdi32.h"
#include "win/kernel32.h"
#include "win/user32.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace u32t {

struct Fresh {
    Fresh() { Standin_User32Reset(); }
    ~Fresh() {
        EXPECT_EQ(Standin_User32WindowCount(), 0u) << "a test left windows behind";
        Standin_User32Reset();
    }
};

struct Heard {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// A dialog procedure that records every message and lets a test answer.
struct Recorder {
    std::vector<Heard> heard;
    // Answers a message; unset answers FALSE.
    std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)> answer;
    std::vector<Heard> of(UINT message) const {
        std::vector<Heard> out;
        for (const Heard& h : heard)
            if (h.message == message) out.push_back(h);
        return out;
    }
    // WM_COMMAND notification codes from one control id, in order.
    std::vector<WORD> codes(int id) const {
        std::vector<WORD> out;
        for (const Heard& h : heard)
            if (h.message == WM_COMMAND && LOWORD(h.wParam) == id) out.push_back(HIWORD(h.wParam));
        return out;
    }
    size_t indexOf(UINT message) const {
        for (size_t i = 0; i < heard.size(); ++i)
            if (heard[i].message == message) return i;
        return SIZE_MAX;
    }
};

// The recorder of the dialog being made: messages before WM_INITDIALOG
// carry no parameter.
inline Recorder*& pendingRecorder() {
    static Recorder* r = nullptr;
    return r;
}

// The recorder rides in the dialog's WM_INITDIALOG parameter and DWLP_USER.
inline INT_PTR recorderProc(HWND d, UINT m, WPARAM w, LPARAM l) {
    auto* r = reinterpret_cast<Recorder*>(GetWindowLongPtrW(d, DWLP_USER));
    if (m == WM_INITDIALOG && !r && l) {
        r = reinterpret_cast<Recorder*>(l);
        SetWindowLongPtrW(d, DWLP_USER, l);
    }
    if (!r) r = pendingRecorder();
    if (!r) return FALSE;
    r->heard.push_back(Heard{m, w, l});
    return r->answer ? r->answer(d, m, w, l) : FALSE;
}

inline dlgt::Control control(uint16_t cls, std::u16string title, uint32_t style, uint32_t id,
                             int16_t x = 4, int16_t y = 4, int16_t cx = 40, int16_t cy = 12) {
    dlgt::Control c;
    c.cls = dlgt::NameOrId::number(cls);
    c.title = dlgt::NameOrId::text(std::move(title));
    c.style = style | WS_VISIBLE;
    c.id = id;
    c.x = x;
    c.y = y;
    c.cx = cx;
    c.cy = cy;
    return c;
}

inline dlgt::Control named(std::u16string cls, uint32_t style, uint32_t id) {
    dlgt::Control c = control(0, u"", style, id);
    c.cls = dlgt::NameOrId::text(std::move(cls));
    return c;
}

inline dlgt::Dialog dialog(std::vector<dlgt::Control> controls, uint32_t style = 0) {
    dlgt::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | style;
    d.cx = 200;
    d.cy = 100;
    d.title = u"Test";
    d.face = u"Sans";
    d.controls = std::move(controls);
    return d;
}

// A modeless dialog from a description; destroyed with the returned guard.
struct Modeless {
    std::vector<uint8_t> bytes;
    HWND hwnd = nullptr;
    Modeless(const dlgt::Dialog& d, Recorder* r, HWND owner = nullptr) : bytes(dlgt::writeEx(d)) {
        pendingRecorder() = r;
        hwnd = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()),
                                          owner, recorderProc, reinterpret_cast<LPARAM>(r));
        pendingRecorder() = nullptr;
    }
    ~Modeless() {
        if (IsWindow(hwnd)) DestroyWindow(hwnd);
    }
    HWND item(int id) const { return GetDlgItem(hwnd, id); }
};

// A top-level window of a plain class, for owners.
inline LRESULT plainProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    return DefWindowProcW(h, m, w, l);
}
inline HWND plainWindow(DWORD style = WS_POPUP | WS_VISIBLE, HWND parent = nullptr, int id = 0) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = plainProc;
    wc.lpszClassName = u"QovaTestPlain";
    RegisterClassExW(&wc); // registered once per reset; a second time fails harmlessly
    return CreateWindowExW(0, u"QovaTestPlain", u"plain", style, 0, 0, 100, 50, parent,
                           reinterpret_cast<HMENU>((UINT_PTR)id), nullptr, nullptr);
}

inline std::u16string textOf(HWND h) {
    WCHAR buf[512];
    GetWindowTextW(h, buf, 512);
    return buf;
}

inline size_t logged(const char* kind) {
    return Standin_User32LogCount(kind);
}

} // namespace u32t
