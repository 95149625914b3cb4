// What the suites of the control rows share: the pages they put rows of
// their own on, the framework started over a directory of those pages, a
// page made active as the sheet makes it and acted on as a user would, and
// a number field read back at its own width.
#pragma once

#include "support/ui_frame_support.h"

#include "common/ddm_field.h"

#include "standin/user32.h"

#include <initializer_list>
#include <string>

namespace ft {

// A page or child dialog with a table of the suite's rows.
struct PageKind {
    int templateId;
    DLGPROC proc;
    int dlgNo;
    const UiIdTbl* rows;
    int count;
    bool child;
};

// The framework over `directory` holding `kinds`, the message boxes cleared.
inline void startPages(UiControlInfo (&directory)[UI_DIALOG_COUNT],
                       std::initializer_list<const PageKind*> kinds) {
    startFrame(directory, [&](UiControlInfo(&d)[UI_DIALOG_COUNT]) {
        for (const PageKind* k : kinds)
            d[k->dlgNo] = {k->rows, (WORD)k->count, 0, 0};
    });
    Standin_ResetMessageBoxes();
}

// A page of the session, made active as the sheet makes it.
struct Page {
    Page(Session& s, const PageKind& k) : kind(k) {
        hwnd = makePage(k.templateId, k.proc, s, k.child);
        ShowWindow(hwnd, SW_SHOW);
        uiInitMsgInfo(hwnd, GetParent(hwnd), k.dlgNo, &info);
        uiSetActivePass(&info, k.rows, k.count);
    }
    ~Page() { DestroyWindow(hwnd); }
    HWND item(int id) const { return GetDlgItem(hwnd, id); }
    std::u16string text(int id) const { return windowText(item(id)); }
    // The user replaces the edit's text (and may then leave it for `next`).
    void type(int id, const char16_t* typed) const {
        HWND control = item(id);
        SetFocus(control);
        SendMessageW(control, EM_SETSEL, 0, -1);
        SendMessageW(control, WM_CHAR, VK_BACK, 0);
        if (*typed) Standin_Type(control, typed);
    }
    void leave(int id, int next) const {
        ASSERT_EQ(GetFocus(), item(id));
        SetFocus(item(next));
    }
    int position(int id) const { return (SHORT)LOWORD(SendMessageW(item(id), UDM_GETPOS, 0, 0)); }
    int kill() { return uiKillActivePass(&info, kind.rows, kind.count); }
    const PageKind& kind;
    HWND hwnd;
    UiMsgInfo info;
};

// A number field of the session's working data, signed at its own width.
inline LONG number(Session& s, DDMID id) {
    DWORD width = 0, v = ddm_GetNumber(id, s.dm(), s.pd());
    ddm_ReadNumber(id, s.dm(), s.pd(), &v, &width);
    return width == 2 ? (LONG)(SHORT)v : (LONG)v;
}

} // namespace ft
