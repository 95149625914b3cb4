// Dialogs: creation in Windows' order from written templates and from a
// module's resources, the dialog manager's rule for answers, bad templates,
// modal runs with the script, nesting and a dialog that cannot be closed.
#include "test_support.h"
#include "user32_fixture.h"

using namespace u32t;

namespace {

constexpr int IDC_EDIT = 10, IDC_CHECK = 11, IDC_LABEL = 12;

dlgt::Dialog threeControls() {
    return dialog({
        control(dlgt::kStatic, u"Label", SS_LEFT, IDC_LABEL),
        control(dlgt::kEdit, u"text", WS_TABSTOP | ES_AUTOHSCROLL, IDC_EDIT, 4, 20),
        control(dlgt::kButton, u"Check", WS_TABSTOP | BS_AUTOCHECKBOX, IDC_CHECK, 4, 40),
        control(dlgt::kButton, u"OK", WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 4, 60),
    });
}

struct Module {
    HMODULE h = LoadLibraryW(qt::W(qt::buildDir() + "/lib/libqova_test_dlgmod.so").c_str());
    ~Module() {
        if (h) FreeLibrary(h);
    }
};

} // namespace

TEST(Dialogs, CreationFollowsWindowsOrder) {
    Fresh f;
    Recorder r;
    std::vector<HWND> atInit;
    HFONT fontAtInit = nullptr;
    r.answer = [&](HWND d, UINT m, WPARAM, LPARAM) -> INT_PTR {
        if (m != WM_INITDIALOG) return FALSE;
        for (int id : {IDC_LABEL, IDC_EDIT, IDC_CHECK, IDOK})
            atInit.push_back(GetDlgItem(d, id));
        fontAtInit = reinterpret_cast<HFONT>(SendDlgItemMessageW(d, IDC_EDIT, WM_GETFONT, 0, 0));
        return TRUE;
    };
    Modeless m(threeControls(), &r);
    ASSERT_NE(m.hwnd, nullptr);
    // The dialog's font first, then WM_INITDIALOG with every control made
    // and given that font; the focus goes to the first tab stop.
    ASSERT_NE(r.indexOf(WM_SETFONT), SIZE_MAX);
    EXPECT_LT(r.indexOf(WM_SETFONT), r.indexOf(WM_INITDIALOG));
    EXPECT_EQ(r.of(WM_INITDIALOG).size(), 1u);
    for (HWND h : atInit)
        EXPECT_NE(h, nullptr);
    EXPECT_EQ(r.of(WM_INITDIALOG)[0].wParam, (WPARAM)m.item(IDC_EDIT));
    EXPECT_NE(fontAtInit, nullptr);
    EXPECT_EQ(fontAtInit, reinterpret_cast<HFONT>(SendMessageW(m.hwnd, WM_GETFONT, 0, 0)));
    EXPECT_EQ(GetFocus(), m.item(IDC_EDIT));
    EXPECT_EQ(r.codes(IDC_EDIT), (std::vector<WORD>{EN_SETFOCUS}));
    // Children in template order, their text and the dialog's title.
    EXPECT_EQ(GetWindow(m.hwnd, GW_CHILD), m.item(IDC_LABEL));
    EXPECT_EQ(GetWindow(m.item(IDC_LABEL), GW_HWNDNEXT), m.item(IDC_EDIT));
    EXPECT_EQ(textOf(m.item(IDC_EDIT)), u"text");
    EXPECT_EQ(textOf(m.hwnd), u"Test");
    // Dialog units come from the font: MapDialogRect scales by its average
    // character, and the controls were placed with it.
    RECT du{4, 20, 44, 32}, px = du;
    ASSERT_TRUE(MapDialogRect(m.hwnd, &px));
    EXPECT_GT(px.right - px.left, 40);
    RECT wr, dr;
    GetWindowRect(m.item(IDC_EDIT), &wr);
    GetWindowRect(m.hwnd, &dr);
    OffsetRect(&wr, -dr.left, -dr.top);
    EXPECT_TRUE(EqualRect(&wr, &px));
    // A missed control is logged, and goes into the miss log with its window
    // (made from no template resource) and id; a control found does not.
    Standin_ResetDlgItemMisses();
    EXPECT_EQ(GetDlgItem(m.hwnd, 999), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_CONTROL_ID_NOT_FOUND);
    EXPECT_EQ(logged("dlgitem"), 1u);
    EXPECT_NE(GetDlgItem(m.hwnd, IDC_EDIT), nullptr);
    ASSERT_EQ(Standin_DlgItemMissCount(), 1u);
    STANDIN_DLGITEM_MISS miss{};
    ASSERT_TRUE(Standin_DlgItemMiss(0, &miss));
    EXPECT_EQ(miss.window, m.hwnd);
    EXPECT_EQ(miss.templateId, 0);
    EXPECT_EQ(miss.id, 999);
    EXPECT_FALSE(Standin_DlgItemMiss(1, &miss));
    Standin_ResetDlgItemMisses();
    EXPECT_EQ(Standin_DlgItemMissCount(), 0u);
    EXPECT_FALSE(Standin_DlgItemMiss(0, &miss));
    // Closing the dialog looks for its IDCANCEL as the dialog manager does,
    // which is no ask of the dialog's code.
    SendMessageW(m.hwnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(Standin_DlgItemMissCount(), 0u);
}

TEST(Dialogs, AFalseInitAnswerLeavesTheFocusAlone) {
    Fresh f;
    Recorder r; // answers FALSE to everything
    Modeless m(threeControls(), &r);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_TRUE(r.codes(IDC_EDIT).empty());
}

TEST(Dialogs, TheDialogManagersRuleForAnswers) {
    Fresh f;
    Recorder r;
    r.answer = [](HWND d, UINT, WPARAM, LPARAM) -> INT_PTR {
        SetWindowLongPtrW(d, DWLP_MSGRESULT, 77);
        return 5; // non-zero: handled
    };
    Modeless m(dialog({}), &r);
    struct Case {
        UINT message;
        LRESULT want;
    } cases[] = {
        {WM_USER + 7, 77},   {WM_NOTIFY, 77},     {WM_COMMAND, 77},       {WM_CHARTOITEM, 5},
        {WM_VKEYTOITEM, 5},  {WM_COMPAREITEM, 5}, {WM_CTLCOLORSTATIC, 5}, {WM_CTLCOLOREDIT, 5},
        {WM_CTLCOLORDLG, 5}, {WM_CTLCOLORBTN, 5}, {WM_QUERYDRAGICON, 5},  {WM_INITDIALOG, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SendMessageW(m.hwnd, c.message, 0, 0), c.want) << std::hex << c.message;
    // Unhandled: the dialog manager's own answers.
    r.answer = nullptr;
    EXPECT_EQ(SendMessageW(m.hwnd, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));
    SendMessageW(m.hwnd, DM_SETDEFID, 42, 0);
    EXPECT_EQ(LOWORD(SendMessageW(m.hwnd, DM_GETDEFID, 0, 0)), 42);
    EXPECT_NE(SendMessageW(m.hwnd, WM_CTLCOLORSTATIC, 0, 0), 0); // a system brush
    // WM_CLOSE is IDCANCEL, not a destruction.
    SendMessageW(m.hwnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(m.hwnd));
    EXPECT_EQ(r.codes(IDCANCEL), (std::vector<WORD>{BN_CLICKED}));
}

TEST(Dialogs, TemplatesFromAModuleAndBothLayouts) {
    Fresh f;
    Module mod;
    ASSERT_NE(mod.h, nullptr);
    // The writer's bytes are the module's bytes for the same description.
    dlgt::Dialog d;
    d.style = WS_POPUP | WS_CAPTION;
    d.cx = 100;
    d.cy = 50;
    d.title = u"Res";
    d.pointSize = 9;
    d.face = u"Sans";
    dlgt::Control ok =
        control(dlgt::kButton, u"OK", WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 5, 5, 40, 14);
    dlgt::Control cancel = control(dlgt::kButton, u"Cancel", WS_TABSTOP, IDCANCEL, 5, 5, 40, 14);
    d.controls = {ok, cancel};
    HRSRC res = FindResourceW(mod.h, MAKEINTRESOURCEW(100), RT_DIALOG);
    ASSERT_NE(res, nullptr);
    auto* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(mod.h, res)));
    std::vector<uint8_t> fromModule(bytes, bytes + SizeofResource(mod.h, res));
    EXPECT_EQ(dlgt::writeEx(d), fromModule);

    Recorder r;
    r.answer = [](HWND dlg, UINT m, WPARAM w, LPARAM) -> INT_PTR {
        if (m == WM_COMMAND) EndDialog(dlg, LOWORD(w) + 100);
        return FALSE;
    };
    Standin_SetModalScript(
        [](HWND dlg, const STANDIN_MODAL_INFO* info, void*) {
            EXPECT_EQ(info->templateId, 100);
            EXPECT_EQ(GetWindowLongPtrW(dlg, GWLP_HINSTANCE) != 0, true);
            EXPECT_TRUE(Standin_Click(GetDlgItem(dlg, IDOK)));
        },
        nullptr);
    EXPECT_EQ(DialogBoxParamW(mod.h, MAKEINTRESOURCEW(100), nullptr, recorderProc, (LPARAM)&r),
              IDOK + 100);
    Standin_SetModalScript(nullptr, nullptr);

    // The classic layout makes the same dialog.
    std::vector<uint8_t> classic = dlgt::writeClassic(d);
    Recorder c;
    HWND h = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(classic.data()),
                                        nullptr, recorderProc, (LPARAM)&c);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(textOf(GetDlgItem(h, IDCANCEL)), u"Cancel");
    EXPECT_EQ(textOf(h), u"Res");
    DestroyWindow(h);
}

TEST(Dialogs, BadTemplatesFailTheCreation) {
    Fresh f;
    Module mod;
    ASSERT_NE(mod.h, nullptr);
    Recorder r;
    // Counts past the data, a template cut short, an unterminated title.
    for (int id : {101, 102, 103}) {
        EXPECT_EQ(DialogBoxParamW(mod.h, MAKEINTRESOURCEW(id), nullptr, recorderProc, (LPARAM)&r),
                  -1)
            << id;
        EXPECT_EQ(
            CreateDialogParamW(mod.h, MAKEINTRESOURCEW(id), nullptr, recorderProc, (LPARAM)&r),
            nullptr)
            << id;
    }
    EXPECT_TRUE(r.heard.empty()); // nothing was made
    EXPECT_EQ(logged("template"), 6u);
    // A missing resource and an unknown class fail as well.
    EXPECT_EQ(DialogBoxParamW(mod.h, MAKEINTRESOURCEW(999), nullptr, recorderProc, 0), -1);
    Modeless unknown(dialog({named(u"NoSuchClass", 0, 5)}), &r);
    EXPECT_EQ(unknown.hwnd, nullptr);
    EXPECT_EQ(Standin_User32WindowCount(), 0u);
}

namespace {

struct Nest {
    std::vector<uint8_t> inner =
        dlgt::writeEx(dialog({control(dlgt::kButton, u"OK", WS_TABSTOP, IDOK)}));
    std::vector<size_t> depths;
    BOOL outerEnabledInside = TRUE;
    HWND outer = nullptr;
    INT_PTR innerResult = 0;
    BOOL outerClickRefused = FALSE;
};
Nest* g_nest = nullptr;

INT_PTR outerProc(HWND d, UINT m, WPARAM w, LPARAM) {
    if (m == WM_COMMAND && LOWORD(w) == IDOK) {
        // A nested modal dialog with the outer one as its owner.
        g_nest->innerResult = DialogBoxIndirectParamW(
            nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(g_nest->inner.data()), d,
            [](HWND i, UINT mm, WPARAM ww, LPARAM) -> INT_PTR {
                if (mm == WM_COMMAND && LOWORD(ww) == IDOK) EndDialog(i, 7);
                return FALSE;
            },
            0);
        EndDialog(d, 1);
    }
    return FALSE;
}

void nestScript(HWND d, const STANDIN_MODAL_INFO* info, void*) {
    g_nest->depths.push_back(info->depth);
    if (info->depth == 1) {
        g_nest->outer = d;
        Standin_Click(GetDlgItem(d, IDOK));
        return;
    }
    g_nest->outerEnabledInside = IsWindowEnabled(g_nest->outer);
    // The outer dialog is out of reach while the inner one is up.
    g_nest->outerClickRefused = !Standin_Click(GetDlgItem(g_nest->outer, IDOK));
    Standin_Click(GetDlgItem(d, IDOK));
    // EndDialog hid it; it goes when control is back in its modal loop.
    EXPECT_TRUE(IsWindow(d));
    EXPECT_FALSE(IsWindowVisible(d));
}

} // namespace

TEST(ModalRuns, NestedDialogsDisableTheirOwnerAndReturnInTurn) {
    Fresh f;
    Nest n;
    g_nest = &n;
    Standin_SetModalScript(nestScript, nullptr);
    std::vector<uint8_t> outer =
        dlgt::writeEx(dialog({control(dlgt::kButton, u"Open", WS_TABSTOP, IDOK)}));
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(outer.data()),
                                      nullptr, outerProc, 0),
              1);
    EXPECT_EQ(n.innerResult, 7);
    EXPECT_EQ(n.depths, (std::vector<size_t>{1, 2}));
    EXPECT_FALSE(n.outerEnabledInside);
    EXPECT_TRUE(n.outerClickRefused);
    EXPECT_GE(logged("refused"), 1u);
    g_nest = nullptr;
}

TEST(ModalRuns, WhatTheScriptLeavesOpenIsDeclined) {
    Fresh f;
    Recorder r;
    r.answer = [](HWND d, UINT m, WPARAM w, LPARAM) -> INT_PTR {
        if (m == WM_COMMAND && LOWORD(w) == IDCANCEL) EndDialog(d, 33);
        return FALSE;
    };
    std::vector<uint8_t> t = dlgt::writeEx(threeControls());
    HWND owner = plainWindow();
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(t.data()), owner,
                                      recorderProc, (LPARAM)&r),
              33);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(logged("trap"), 0u);
    DestroyWindow(owner);
}

TEST(ModalRuns, ADialogThatCannotBeClosedIsDestroyedAndAnswersMinusOne) {
    Fresh f;
    Recorder r; // ignores IDCANCEL
    std::vector<uint8_t> t = dlgt::writeEx(threeControls());
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(t.data()), nullptr,
                                      recorderProc, (LPARAM)&r),
              -1);
    EXPECT_EQ(logged("trap"), 1u);
    EXPECT_NE(r.indexOf(WM_DESTROY), SIZE_MAX);
}

TEST(ModalRuns, AStaleOwnerIsRefused) {
    Fresh f;
    HWND owner = plainWindow();
    DestroyWindow(owner);
    Recorder r;
    std::vector<uint8_t> t = dlgt::writeEx(threeControls());
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(t.data()), owner,
                                      recorderProc, (LPARAM)&r),
              -1);
    EXPECT_TRUE(r.heard.empty());
}
