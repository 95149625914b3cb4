// Controls under a user's hands: focus order with the edit committing on
// EN_KILLFOCUS, radio groups, typing against limits, up-downs at both ends,
// scroll bars, the mouse, keys, and the actions a person could not take.
#include "user32_fixture.h"

using namespace u32t;

namespace {

constexpr int IDC_EDIT = 10, IDC_APPLY = 11, IDC_R1 = 20, IDC_R2 = 21, IDC_R3 = 22, IDC_OTHER = 23,
              IDC_SPIN = 30, IDC_BUDDY = 31, IDC_LABEL = 40, IDC_NOTE = 41, IDC_BAR = 50;

dlgt::Dialog form() {
    return dialog({
        control(dlgt::kEdit, u"", WS_TABSTOP, IDC_EDIT, 4, 4),
        control(dlgt::kButton, u"Apply", WS_TABSTOP, IDC_APPLY, 4, 20),
        control(dlgt::kButton, u"One", WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, IDC_R1, 60, 4),
        control(dlgt::kButton, u"Two", BS_AUTORADIOBUTTON, IDC_R2, 60, 16),
        control(dlgt::kButton, u"Three", BS_AUTORADIOBUTTON, IDC_R3, 60, 28),
        control(dlgt::kButton, u"Other", WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON, IDC_OTHER, 60,
                40),
        control(dlgt::kButton, u"OK", WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 120, 4),
        control(dlgt::kButton, u"Cancel", WS_TABSTOP, IDCANCEL, 120, 20),
    });
}

} // namespace

TEST(Controls, AnEditCommitsWhenAnotherControlIsClicked) {
    Fresh f;
    Recorder r;
    std::u16string committed;
    bool disableOnCommit = false;
    r.answer = [&](HWND d, UINT m, WPARAM w, LPARAM) -> INT_PTR {
        if (m == WM_COMMAND && LOWORD(w) == IDC_EDIT && HIWORD(w) == EN_KILLFOCUS) {
            WCHAR buf[32];
            GetDlgItemTextW(d, IDC_EDIT, buf, 32);
            committed = buf;
            if (disableOnCommit) EnableWindow(GetDlgItem(d, IDC_APPLY), FALSE);
        }
        return FALSE;
    };
    Modeless m(form(), &r);
    ShowWindow(m.hwnd, SW_SHOW);
    ASSERT_TRUE(Standin_Type(m.item(IDC_EDIT), u"12"));
    r.heard.clear();
    ASSERT_TRUE(Standin_Click(m.item(IDC_APPLY)));
    EXPECT_EQ(committed, u"12");
    // The edit's loss comes before the button's click.
    EXPECT_EQ(r.codes(IDC_EDIT), (std::vector<WORD>{EN_KILLFOCUS}));
    EXPECT_EQ(r.codes(IDC_APPLY), (std::vector<WORD>{BN_CLICKED}));
    EXPECT_EQ(GetFocus(), m.item(IDC_APPLY));

    // The commit disables the button being clicked: the commit happens, the
    // click does not.
    Standin_Click(m.item(IDC_EDIT));
    Standin_Type(m.item(IDC_EDIT), u"3");
    disableOnCommit = true;
    r.heard.clear();
    EXPECT_FALSE(Standin_Click(m.item(IDC_APPLY)));
    EXPECT_EQ(committed, u"123");
    EXPECT_TRUE(r.codes(IDC_APPLY).empty());
    EXPECT_EQ(logged("refused"), 1u);
}

// An edit that refuses its text takes the focus back while it loses it, as
// an edit row does after its warning: the click that moved the focus is
// lost, for a push button, a double-click and a check box alike, and the
// edit keeps the focus; once the text is taken the same click goes through.
TEST(Controls, AClickWhoseFocusMoveIsRefusedIsLost) {
    Fresh f;
    Recorder r;
    r.answer = [&](HWND d, UINT m, WPARAM w, LPARAM) -> INT_PTR {
        if (m == WM_COMMAND && LOWORD(w) == IDC_EDIT && HIWORD(w) == EN_KILLFOCUS &&
            GetDlgItemInt(d, IDC_EDIT, nullptr, FALSE) == 0)
            SetFocus(GetDlgItem(d, IDC_EDIT));
        return FALSE;
    };
    Modeless m(form(), &r);
    ShowWindow(m.hwnd, SW_SHOW);
    ASSERT_TRUE(Standin_Type(m.item(IDC_EDIT), u"0"));
    const size_t lost = logged("lost");
    for (int id : {IDOK, IDC_APPLY, IDC_R2}) {
        r.heard.clear();
        EXPECT_TRUE(Standin_Click(m.item(id))) << id;
        EXPECT_TRUE(r.codes(id).empty()) << id;
        EXPECT_EQ(GetFocus(), m.item(IDC_EDIT)) << id;
    }
    EXPECT_EQ(SendMessageW(m.item(IDC_R2), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    r.heard.clear();
    EXPECT_TRUE(Standin_DoubleClick(m.item(IDC_APPLY)));
    EXPECT_TRUE(r.codes(IDC_APPLY).empty());
    EXPECT_EQ(logged("lost"), lost + 4);

    SendMessageW(m.item(IDC_EDIT), EM_SETSEL, 0, -1);
    ASSERT_TRUE(Standin_Type(m.item(IDC_EDIT), u"5"));
    r.heard.clear();
    ASSERT_TRUE(Standin_Click(m.item(IDOK)));
    EXPECT_EQ(r.codes(IDOK), (std::vector<WORD>{BN_CLICKED}));
    EXPECT_EQ(GetFocus(), m.item(IDOK));
}

TEST(Controls, RadioGroupsKeepOneCheckedWithinTheGroup) {
    Fresh f;
    Recorder r;
    Modeless m(form(), &r);
    ShowWindow(m.hwnd, SW_SHOW);
    CheckDlgButton(m.hwnd, IDC_OTHER, BST_CHECKED); // another group, untouched below
    Standin_Click(m.item(IDC_R2));
    Standin_Click(m.item(IDC_R3));
    auto checks = [&] {
        std::vector<UINT> v;
        for (int id : {IDC_R1, IDC_R2, IDC_R3, IDC_OTHER})
            v.push_back(IsDlgButtonChecked(m.hwnd, id));
        return v;
    };
    EXPECT_EQ(checks(), (std::vector<UINT>{0, 0, 1, 1}));
    // Arrows move within the group, wrapping, and select as they go.
    Standin_Key(m.hwnd, VK_DOWN, FALSE);
    EXPECT_EQ(GetFocus(), m.item(IDC_R1));
    EXPECT_EQ(checks(), (std::vector<UINT>{1, 0, 0, 1}));
    Standin_Key(m.hwnd, VK_UP, FALSE);
    EXPECT_EQ(GetFocus(), m.item(IDC_R3));
    // Programmatic changes do not notify.
    r.heard.clear();
    CheckRadioButton(m.hwnd, IDC_R1, IDC_R3, IDC_R2);
    EXPECT_EQ(checks(), (std::vector<UINT>{0, 1, 0, 1}));
    EXPECT_TRUE(r.of(WM_COMMAND).empty());
    // BM_CLICK does, as on Windows.
    SendDlgItemMessageW(m.hwnd, IDC_R1, BM_CLICK, 0, 0);
    EXPECT_EQ(r.codes(IDC_R1), (std::vector<WORD>{BN_CLICKED}));
    EXPECT_EQ(checks(), (std::vector<UINT>{1, 0, 0, 1}));
}

TEST(Controls, TypingAgainstTheLimitAndReadOnly) {
    Fresh f;
    Recorder r;
    Modeless m(dialog({control(dlgt::kEdit, u"", WS_TABSTOP, IDC_EDIT),
                       control(dlgt::kEdit, u"", WS_TABSTOP | ES_MULTILINE, IDC_NOTE, 4, 20)}),
               &r);
    ShowWindow(m.hwnd, SW_SHOW);
    HWND e = m.item(IDC_EDIT);
    SendMessageW(e, EM_LIMITTEXT, 3, 0);
    EXPECT_EQ(SendMessageW(e, EM_GETLIMITTEXT, 0, 0), 3);
    r.heard.clear();
    EXPECT_TRUE(Standin_Type(e, u"abcd"));
    EXPECT_EQ(textOf(e), u"abc");
    EXPECT_EQ(r.codes(IDC_EDIT), (std::vector<WORD>{EN_SETFOCUS, EN_UPDATE, EN_CHANGE, EN_UPDATE,
                                                    EN_CHANGE, EN_UPDATE, EN_CHANGE, EN_MAXTEXT}));
    // A replaced selection makes room again.
    SendMessageW(e, EM_SETSEL, 1, 2);
    DWORD a = 0, b = 0;
    SendMessageW(e, EM_GETSEL, (WPARAM)&a, (LPARAM)&b);
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 2u);
    Standin_Type(e, u"X");
    EXPECT_EQ(textOf(e), u"aXc");
    // Read-only takes nothing; WM_SETTEXT on a single-line edit tells, on a
    // multi-line one it does not.
    SendMessageW(e, EM_SETREADONLY, TRUE, 0);
    Standin_Type(e, u"z");
    EXPECT_EQ(textOf(e), u"aXc");
    EXPECT_EQ(logged("beep"), 1u);
    r.heard.clear();
    SetDlgItemTextW(m.hwnd, IDC_EDIT, u"long text past the limit");
    EXPECT_EQ(textOf(e), u"long text past the limit"); // WM_SETTEXT is not limited
    EXPECT_EQ(r.codes(IDC_EDIT), (std::vector<WORD>{EN_UPDATE, EN_CHANGE}));
    SetDlgItemTextW(m.hwnd, IDC_NOTE, u"a\r\nb");
    EXPECT_TRUE(r.codes(IDC_NOTE).empty());
    EXPECT_EQ(SendDlgItemMessageW(m.hwnd, IDC_NOTE, EM_GETLINECOUNT, 0, 0), 2);
    // Numbers through the dialog's helpers.
    SetDlgItemInt(m.hwnd, IDC_EDIT, (UINT)-42, TRUE);
    BOOL ok = FALSE;
    EXPECT_EQ((int)GetDlgItemInt(m.hwnd, IDC_EDIT, &ok, TRUE), -42);
    EXPECT_TRUE(ok);
    GetDlgItemInt(m.hwnd, IDC_EDIT, &ok, FALSE);
    EXPECT_FALSE(ok);
}

namespace {

struct Spun {
    std::vector<int> deltaPos; // iPos of each UDN_DELTAPOS
    std::vector<std::pair<WORD, int>> scrolls;
    bool veto = false;
};

} // namespace

TEST(Controls, UpDownAtBothEnds) {
    Fresh f;
    Recorder r;
    Spun s;
    r.answer = [&](HWND d, UINT m, WPARAM w, LPARAM l) -> INT_PTR {
        if (m == WM_NOTIFY) {
            auto* nm = reinterpret_cast<NMUPDOWN*>(l);
            if (nm->hdr.code == UDN_DELTAPOS) s.deltaPos.push_back(nm->iPos);
            if (s.veto) {
                SetWindowLongPtrW(d, DWLP_MSGRESULT, TRUE);
                return TRUE;
            }
        }
        if (m == WM_VSCROLL) {
            EXPECT_EQ((HWND)l, GetDlgItem(d, IDC_SPIN));
            s.scrolls.push_back({LOWORD(w), (SHORT)HIWORD(w)});
        }
        return FALSE;
    };
    dlgt::Control spin = named(UPDOWN_CLASSW, UDS_SETBUDDYINT | UDS_AUTOBUDDY, IDC_SPIN);
    spin.style |= WS_VISIBLE;
    Modeless m(dialog({control(dlgt::kEdit, u"", WS_TABSTOP, IDC_BUDDY), spin}), &r);
    ShowWindow(m.hwnd, SW_SHOW);
    HWND ud = m.item(IDC_SPIN);
    ASSERT_NE(ud, nullptr);
    EXPECT_EQ((HWND)SendMessageW(ud, UDM_GETBUDDY, 0, 0), m.item(IDC_BUDDY));
    SendMessageW(ud, UDM_SETRANGE32, 0, 3);
    SendMessageW(ud, UDM_SETPOS32, 0, 2);
    EXPECT_EQ(textOf(m.item(IDC_BUDDY)), u"2");
    ASSERT_TRUE(Standin_Spin(ud, 3)); // one step to the top, two more pinned there
    EXPECT_EQ(s.deltaPos, (std::vector<int>{2, 3, 3}));
    using P = std::pair<WORD, int>;
    EXPECT_EQ(s.scrolls, (std::vector<P>{{SB_THUMBPOSITION, 3},
                                         {SB_THUMBPOSITION, 3},
                                         {SB_THUMBPOSITION, 3},
                                         {SB_ENDSCROLL, 0}}));
    s = Spun{};
    Standin_Spin(ud, -5);
    EXPECT_EQ(SendMessageW(ud, UDM_GETPOS32, 0, 0), 0);
    EXPECT_EQ(s.deltaPos.size(), 5u);
    // A vetoed step keeps the position.
    s = Spun{};
    s.veto = true;
    Standin_Spin(ud, 1);
    EXPECT_EQ(SendMessageW(ud, UDM_GETPOS32, 0, 0), 0);
    // The buddy's text is read back, with an error flag when it is no
    // position of the range.
    SetWindowTextW(m.item(IDC_BUDDY), u"abc");
    BOOL error = FALSE;
    SendMessageW(ud, UDM_GETPOS32, 0, (LPARAM)&error);
    EXPECT_TRUE(error);
    EXPECT_NE(HIWORD(SendMessageW(ud, UDM_GETPOS, 0, 0)), 0);
    SetWindowTextW(m.item(IDC_BUDDY), u"1");
    EXPECT_EQ(SendMessageW(ud, UDM_GETPOS, 0, 0), MAKELONG(1, 0));
    // The 16-bit range comes as (max, min).
    SendMessageW(ud, UDM_SETRANGE, 0, MAKELPARAM(10, -10));
    EXPECT_EQ(SendMessageW(ud, UDM_GETRANGE, 0, 0), MAKELONG(10, (WORD)(SHORT)-10));
}

TEST(Controls, ScrollBarsClampAndTellTheirParent) {
    Fresh f;
    Recorder r;
    std::vector<WPARAM> heard;
    r.answer = [&](HWND, UINT m, WPARAM w, LPARAM) -> INT_PTR {
        if (m == WM_HSCROLL) heard.push_back(w);
        return FALSE;
    };
    Modeless m(dialog({control(dlgt::kScrollBar, u"", SBS_HORZ, IDC_BAR)}), &r);
    ShowWindow(m.hwnd, SW_SHOW);
    HWND bar = m.item(IDC_BAR);
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 500, 0};
    EXPECT_EQ(SetScrollInfo(bar, SB_CTL, &si, TRUE), 90); // max - page + 1
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 90);
    SetScrollPos(bar, SB_CTL, -3, TRUE);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0);
    SetLastError(0);
    EXPECT_EQ(GetScrollPos(m.hwnd, SB_VERT), 0); // a window's own bars are not kept
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_SUPPORTED);
    Standin_Scroll(bar, SB_THUMBPOSITION, 42);
    EXPECT_EQ(heard, (std::vector<WPARAM>{MAKEWPARAM(SB_THUMBPOSITION, 42), SB_ENDSCROLL}));
}

TEST(Controls, TheMouseFindsTheDeepestVisibleWindow) {
    Fresh f;
    Recorder r;
    Modeless m(dialog({control(dlgt::kStatic, u"plain", SS_LEFT, IDC_LABEL, 0, 0, 40, 20),
                       control(dlgt::kStatic, u"note", SS_NOTIFY, IDC_NOTE, 0, 40, 40, 20),
                       control(dlgt::kButton, u"Hidden", WS_TABSTOP, IDC_APPLY, 0, 40, 40, 20)}),
               &r);
    ShowWindow(m.hwnd, SW_SHOW);
    ShowWindow(m.item(IDC_APPLY), SW_HIDE);
    RECT plain, note;
    GetWindowRect(m.item(IDC_LABEL), &plain);
    GetWindowRect(m.item(IDC_NOTE), &note);
    RECT d;
    GetWindowRect(m.hwnd, &d);
    POINT inPlain{plain.left - d.left + 2, plain.top - d.top + 2};
    POINT inNote{note.left - d.left + 2, note.top - d.top + 2};
    // A static without SS_NOTIFY passes the click to its parent.
    r.heard.clear();
    Standin_Mouse(m.hwnd, WM_LBUTTONDOWN, inPlain, MK_LBUTTON);
    ASSERT_EQ(r.of(WM_LBUTTONDOWN).size(), 1u);
    EXPECT_EQ(GET_X_LPARAM(r.of(WM_LBUTTONDOWN)[0].lParam), inPlain.x);
    // One with it answers, above the hidden button in the same place.
    Standin_Mouse(m.hwnd, WM_LBUTTONUP, inNote, 0);
    EXPECT_EQ(r.codes(IDC_NOTE), (std::vector<WORD>{STN_CLICKED}));
    EXPECT_TRUE(r.codes(IDC_APPLY).empty());
    // The capture takes every mouse message, in its own coordinates.
    SetCapture(m.item(IDC_NOTE));
    r.heard.clear();
    Standin_Mouse(m.hwnd, WM_LBUTTONUP, inPlain, 0);
    EXPECT_EQ(r.codes(IDC_NOTE), (std::vector<WORD>{STN_CLICKED}));
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST(Controls, KeysTabEnterAndEscape) {
    Fresh f;
    Recorder r;
    Modeless m(form(), &r);
    ShowWindow(m.hwnd, SW_SHOW);
    SetFocus(m.item(IDC_EDIT));
    EnableWindow(m.item(IDC_APPLY), FALSE); // skipped by Tab
    Standin_Key(m.hwnd, VK_TAB, FALSE);
    EXPECT_EQ(GetFocus(), m.item(IDC_R1));
    Standin_Key(m.hwnd, VK_TAB, TRUE);
    EXPECT_EQ(GetFocus(), m.item(IDC_EDIT));
    Standin_Key(m.hwnd, VK_TAB, TRUE); // wraps to the last
    EXPECT_EQ(GetFocus(), m.item(IDCANCEL));
    SetFocus(m.item(IDC_EDIT));
    r.heard.clear();
    Standin_Key(m.hwnd, VK_RETURN, FALSE); // the default button
    Standin_Key(m.hwnd, VK_ESCAPE, FALSE);
    EXPECT_EQ(r.codes(IDOK), (std::vector<WORD>{BN_CLICKED}));
    EXPECT_EQ(r.codes(IDCANCEL), (std::vector<WORD>{BN_CLICKED}));
}

TEST(Controls, ActionsAPersonCouldNotTakeAreRefused) {
    Fresh f;
    Recorder r;
    Modeless m(form(), &r);
    // The dialog itself is still hidden.
    EXPECT_FALSE(Standin_Click(m.item(IDOK)));
    ShowWindow(m.hwnd, SW_SHOW);
    EnableWindow(m.item(IDC_APPLY), FALSE);
    EXPECT_FALSE(Standin_Click(m.item(IDC_APPLY)));
    EnableWindow(m.item(IDC_APPLY), TRUE);
    EnableWindow(m.hwnd, FALSE); // a disabled ancestor
    EXPECT_FALSE(Standin_Type(m.item(IDC_EDIT), u"x"));
    EnableWindow(m.hwnd, TRUE);
    EXPECT_FALSE(Standin_Spin(m.item(IDC_EDIT), 1)); // not an up-down
    EXPECT_FALSE(Standin_Click(reinterpret_cast<HWND>((uintptr_t)0x4321)));
    EXPECT_EQ(logged("refused"), 5u);
    EXPECT_TRUE(r.codes(IDC_APPLY).empty()); // nothing reached the refused button
    EXPECT_TRUE(textOf(m.item(IDC_EDIT)).empty());
    // Inspection sees the children with their states.
    STANDIN_WINDOW_INFO info;
    ASSERT_TRUE(Standin_WindowInfo(m.hwnd, 2, &info));
    EXPECT_EQ(info.id, IDC_APPLY);
    EXPECT_EQ(std::u16string(info.className), u"Button");
    EXPECT_EQ(std::u16string(info.text), u"Apply");
    EXPECT_TRUE(info.visible);
    EXPECT_TRUE(info.enabled);
    EXPECT_FALSE(Standin_WindowInfo(m.hwnd, 9, &info));
}
