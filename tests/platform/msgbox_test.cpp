// MessageBoxW: every box is logged with its owner, caption, text and flags,
// and answered from the answer queue, from the modal script (a box with an
// owner is a modal window), or as a user who declines.
#include "standin/user32.h"
#include "win/kernel32.h"
#include "win/user32.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

struct Fresh {
    Fresh() { Standin_User32Reset(); }
    ~Fresh() {
        EXPECT_EQ(Standin_User32WindowCount(), 0u);
        Standin_User32Reset();
    }
};

// Hands every message to the default procedure; the owner only needs to exist and be enabled or
// disabled.
LRESULT ownerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    return DefWindowProcW(h, m, w, l);
}

// A live top-level window to own boxes.
HWND ownerWindow() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = ownerProc;
    wc.lpszClassName = u"QovaTestOwner";
    RegisterClassExW(&wc);
    return CreateWindowExW(0, u"QovaTestOwner", u"owner", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100,
                           nullptr, nullptr, nullptr, nullptr);
}

// Fetches log entry i; when there is no such entry the EXPECT fails and a zeroed struct is
// returned.
STANDIN_MESSAGEBOX box(size_t i) {
    STANDIN_MESSAGEBOX b{};
    EXPECT_TRUE(Standin_GetMessageBox(i, &b));
    return b;
}

} // namespace

TEST(MessageBox, LogsWhatWasShown) {
    Fresh f;
    HWND owner = ownerWindow();
    std::u16string text = u"first text";
    // Nothing is queued or scripted, so the box is answered as a user who declines; for MB_OK that
    // is IDOK.
    EXPECT_EQ(MessageBoxW(owner, text.c_str(), u"Caption", MB_OK | MB_ICONWARNING), IDOK);
    text = u"changed after the call"; // the log keeps its own copy
    // A null text and caption are logged as an empty text and the caption "Error".
    EXPECT_EQ(MessageBoxW(nullptr, nullptr, nullptr, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2),
              IDNO);

    ASSERT_EQ(Standin_MessageBoxCount(), 2u);
    STANDIN_MESSAGEBOX a = box(0), b = box(1);
    EXPECT_EQ(a.owner, owner);
    EXPECT_EQ(std::u16string(a.caption), u"Caption");
    EXPECT_EQ(std::u16string(a.text), u"first text");
    EXPECT_EQ(a.type, MB_OK | MB_ICONWARNING);
    EXPECT_EQ(a.answer, IDOK);
    EXPECT_EQ(b.owner, nullptr);
    EXPECT_EQ(std::u16string(b.caption), u"Error"); // what Windows shows without a caption
    EXPECT_EQ(std::u16string(b.text), u"");
    EXPECT_EQ(b.type, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    STANDIN_MESSAGEBOX none;
    // Index 2 is past the two boxes logged, and a null output pointer is refused as well.
    EXPECT_FALSE(Standin_GetMessageBox(2, &none));
    EXPECT_FALSE(Standin_GetMessageBox(0, nullptr));

    Standin_ResetMessageBoxes();
    EXPECT_EQ(Standin_MessageBoxCount(), 0u);
    DestroyWindow(owner);
}

namespace {

// What the modal script saw while the box was up; `press` is the ID of the button to click.
struct BoxSeen {
    HWND owner;
    int kind = 0;
    BOOL ownerEnabled = TRUE;
    std::u16string text;
    int press = IDNO; // 0 leaves the box open
};

// Runs while the box is shown and modal; its text is read from item 0xFFFF, which test
// ABoxWithAnOwnerIsAModalWindowForTheScript expects to hold the message.
void answerBox(HWND box, const STANDIN_MODAL_INFO* info, void* context) {
    auto* seen = static_cast<BoxSeen*>(context);
    seen->kind = info->kind;
    seen->ownerEnabled = IsWindowEnabled(seen->owner);
    WCHAR text[64];
    GetDlgItemTextW(box, 0xFFFF, text, 64);
    seen->text = text;
    // Clicking the button whose ID is the answer wanted closes the box with that answer.
    if (seen->press) Standin_Click(GetDlgItem(box, seen->press));
}

} // namespace

TEST(MessageBox, ABoxWithAnOwnerIsAModalWindowForTheScript) {
    Fresh f;
    BoxSeen seen;
    seen.owner = ownerWindow();
    Standin_SetModalScript(answerBox, &seen);
    // The script clicks No, so the box returns IDNO; the kind reported says it was a message box.
    EXPECT_EQ(MessageBoxW(seen.owner, u"Replace it?", u"c", MB_YESNOCANCEL), IDNO);
    EXPECT_EQ(seen.kind, STANDIN_MODAL_MESSAGEBOX);
    EXPECT_FALSE(seen.ownerEnabled); // disabled while the box is up
    // The owner is enabled again once the box has closed.
    EXPECT_TRUE(IsWindowEnabled(seen.owner));
    EXPECT_EQ(seen.text, u"Replace it?");
    // Left open, it is declined as with Esc.
    seen.press = 0;
    EXPECT_EQ(MessageBoxW(seen.owner, u"t", u"c", MB_YESNO), IDNO);
    // Left open, a box with Cancel declines as IDCANCEL, while one without Cancel declines as
    // IDNO.
    EXPECT_EQ(MessageBoxW(seen.owner, u"t", u"c", MB_OKCANCEL), IDCANCEL);
    // Queued answers still come first, without a window.
    const int yes[] = {IDYES};
    Standin_QueueMessageBoxAnswers(yes, 1);
    seen.kind = 0;
    // A queued answer is taken before any window is made, so the script never runs and kind stays
    // 0.
    EXPECT_EQ(MessageBoxW(seen.owner, u"t", u"c", MB_YESNO), IDYES);
    EXPECT_EQ(seen.kind, 0);
    // Four boxes were shown in this test, and each of them was logged, queued ones included.
    EXPECT_EQ(Standin_MessageBoxCount(), 4u);
    DestroyWindow(seen.owner);
}

TEST(MessageBox, AStaleOwnerFailsTheBox) {
    Fresh f;
    HWND owner = ownerWindow();
    DestroyWindow(owner);
    SetLastError(0);
    // An owner destroyed before the call makes the box fail with ERROR_INVALID_WINDOW_HANDLE, and
    // nothing is logged.
    EXPECT_EQ(MessageBoxW(owner, u"t", u"c", MB_OK), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_EQ(Standin_MessageBoxCount(), 0u);
}

TEST(MessageBox, UnscriptedBoxesDecline) {
    Fresh f;
    struct Case {
        UINT type;
        int answer;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL, IDCANCEL},
        {MB_ABORTRETRYIGNORE, IDABORT},
        {MB_YESNOCANCEL, IDCANCEL},
        {MB_YESNO, IDNO},
        {MB_RETRYCANCEL, IDCANCEL},
        {MB_CANCELTRYCONTINUE, IDCANCEL},
        {MB_YESNO | MB_DEFBUTTON1 | MB_ICONERROR | MB_TASKMODAL, IDNO}, // only buttons matter
    };
    // Declining picks Cancel where the set has it, otherwise No, Abort or OK; flags other than the
    // button set do not change the answer.
    for (const Case& c : cases)
        EXPECT_EQ(MessageBoxW(nullptr, u"t", u"c", c.type), c.answer) << c.type;
}

TEST(MessageBox, ScriptedAnswersComeInOrderThenTheDefault) {
    Fresh f;
    const int first[] = {IDYES, IDCANCEL};
    const int second[] = {IDRETRY};
    // Each queue call appends, so the answers run IDYES, IDCANCEL, IDRETRY; the fourth box finds
    // the queue empty and declines.
    Standin_QueueMessageBoxAnswers(first, 2);
    Standin_QueueMessageBoxAnswers(second, 1);
    EXPECT_EQ(MessageBoxW(nullptr, u"1", u"c", MB_YESNOCANCEL), IDYES);
    EXPECT_EQ(MessageBoxW(nullptr, u"2", u"c", MB_YESNOCANCEL), IDCANCEL);
    EXPECT_EQ(MessageBoxW(nullptr, u"3", u"c", MB_RETRYCANCEL), IDRETRY);
    EXPECT_EQ(MessageBoxW(nullptr, u"4", u"c", MB_YESNOCANCEL), IDCANCEL);
    // The log records the answer each box gave.
    EXPECT_EQ(box(2).answer, IDRETRY);

    // A scripted 0 is a box that fails; a reset drops what is left of a script.
    const int fail[] = {0, IDYES};
    Standin_QueueMessageBoxAnswers(fail, 2);
    SetLastError(0);
    // A queued 0 makes this box fail with a nonzero last error; the reset below drops the IDYES
    // still queued, so box 6 declines.
    EXPECT_EQ(MessageBoxW(nullptr, u"5", u"c", MB_OK), 0);
    EXPECT_NE(GetLastError(), 0u);
    Standin_ResetMessageBoxes();
    EXPECT_EQ(MessageBoxW(nullptr, u"6", u"c", MB_YESNO), IDNO);
}

TEST(MessageBox, AnUnknownButtonSetFailsUnshown) {
    Fresh f;
    const int yes[] = {IDYES};
    Standin_QueueMessageBoxAnswers(yes, 1);
    SetLastError(0);
    // 7 is not a known button set, so the box fails before it is logged and before it takes a
    // queued answer.
    EXPECT_EQ(MessageBoxW(nullptr, u"t", u"c", 7), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_MSGBOX_STYLE);
    EXPECT_EQ(Standin_MessageBoxCount(), 0u);
    EXPECT_EQ(MessageBoxW(nullptr, u"t", u"c", MB_YESNO), IDYES); // the script is untouched
}

TEST(MessageBox, BoxesFromSeveralThreadsAreAllLoggedAndAnswered) {
    Fresh f;
    // 400 answers for 600 boxes (4 threads times 150): the first 400 boxes get IDYES and the rest
    // decline as IDNO.
    std::vector<int> script(400, IDYES);
    Standin_QueueMessageBoxAnswers(script.data(), script.size());
    std::vector<std::thread> threads;
    std::vector<int> yes(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &yes] {
            // Each thread counts only in its own slot of `yes`, so the counters are not shared
            // between threads.
            for (int i = 0; i < 150; ++i)
                if (MessageBoxW(nullptr, u"t", u"c", MB_YESNO) == IDYES) ++yes[t];
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(Standin_MessageBoxCount(), 600u);
    EXPECT_EQ(yes[0] + yes[1] + yes[2] + yes[3], 400); // each answer given once
}

TEST(FormatText, WideStringsNumbersAndTheLimit) {
    WCHAR out[1100];
    // The count leaves out the terminator; %x gives lower-case hex, so 255 becomes "ff" and the
    // whole text is 21 characters.
    EXPECT_EQ(wsprintfW(out, u"a %s b %d %u %x %c %%", u"path", -12, 7u, 255u, (int)u'Z'), 21);
    EXPECT_EQ(std::u16string(out), u"a path b -12 7 ff Z %");
    // A null %s is written as "(null)", which with the brackets makes 8 characters.
    EXPECT_EQ(wsprintfW(out, u"[%s]", (const WCHAR*)nullptr), 8);
    EXPECT_EQ(std::u16string(out), u"[(null)]");
    // At most 1023 characters and the terminator, as on Windows.
    std::u16string longText(1500, u'x');
    // 1500 characters are cut to 1023; the 1100-character buffer holds them and the terminator at
    // index 1023.
    EXPECT_EQ(wsprintfW(out, u"%s", longText.c_str()), 1023);
    EXPECT_EQ(out[1023], 0);
}
