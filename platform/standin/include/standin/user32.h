// Controls of the windows stand-in: the message boxes shown so far and
// the answers the next ones give. Tests use them; the system never does.
#pragma once

#include "win/types.h"

// One message box as it was shown. The texts stay valid until the next
// Standin_ResetMessageBoxes.
struct STANDIN_MESSAGEBOX {
    HWND owner;
    const WCHAR* caption; // "Error" when the caller gave none, as Windows shows it
    const WCHAR* text;
    UINT type;
    int answer;
};

// Clears the log and the script.
QOVA_API void Standin_ResetMessageBoxes(void);
// Queues the answers of the next boxes, in order. An answer of 0 makes that
// box fail as MessageBoxW fails. A box shown with the script empty answers for
// its button set as a user who declines would: IDOK for MB_OK, else IDCANCEL
// where there is a Cancel button, IDNO for MB_YESNO, IDABORT for
// MB_ABORTRETRYIGNORE.
QOVA_API void Standin_QueueMessageBoxAnswers(const int* answers, size_t count);
QOVA_API size_t Standin_MessageBoxCount(void);
// FALSE when there is no box with that index.
QOVA_API BOOL Standin_GetMessageBox(size_t index, STANDIN_MESSAGEBOX* out);

// ---- Windows ---------------------------------------------------------------

// Live windows of every thread (the desktop is not one).
QOVA_API size_t Standin_User32WindowCount(void);
// Destroys the calling thread's windows and clears the log, the classes
// registered, the modal scripts and the message boxes.
QOVA_API void Standin_User32Reset(void);
// Delivers the calling thread's posted messages, in order, until none is left.
QOVA_API BOOL Standin_PumpMessages(void);

// The log: "dlgitem" (GetDlgItem found no control), "refused" (a user action
// refused and why), "beep", "property" (one left at destruction), "trap" (a
// modal window that would not close), "template" (one that did not parse),
// "send" (sends nested too deep), "thread" (a window used from another
// thread). A null kind counts every entry. Texts stay valid until the reset.
QOVA_API size_t Standin_User32LogCount(const char* kind);
QOVA_API BOOL Standin_User32LogEntry(size_t index, const char** kind, const WCHAR** text);

// The GetDlgItem miss log: each id asked of a window that has no child of
// that id, in order, with the window's dialog template (0 for a window not
// made from one), kept for tests (at most 4096 entries; later misses are
// counted only). It is cleared by Standin_ResetDlgItemMisses alone, as the
// resource miss log is (standin/kernel32.h), so one count can span a
// Standin_User32Reset.
struct STANDIN_DLGITEM_MISS {
    HWND window;
    int templateId;
    int id;
};
QOVA_API void Standin_ResetDlgItemMisses(void);
QOVA_API size_t Standin_DlgItemMissCount(void);
// FALSE past the last entry kept.
QOVA_API BOOL Standin_DlgItemMiss(size_t index, STANDIN_DLGITEM_MISS* out);

// ---- Modal windows and their script ----------------------------------------

#define STANDIN_MODAL_DIALOG 1
#define STANDIN_MODAL_MESSAGEBOX 2
struct STANDIN_MODAL_INFO {
    int kind;       // STANDIN_MODAL_*
    int templateId; // the dialog resource's number, 0 for a named or indirect one
    size_t depth;   // 1 for the outermost modal window
};
// Called, re-entrantly, with every modal window the code opens, once it is
// shown. What the script leaves open is declined: WM_COMMAND IDCANCEL, as
// Esc. A dialog still open after that is destroyed and its call answers -1
// (logged as a trap).
typedef void (*STANDIN_MODAL_SCRIPT)(HWND window, const STANDIN_MODAL_INFO* info, void* context);
// One script for every modal window; null clears it and every script by id.
QOVA_API void Standin_SetModalScript(STANDIN_MODAL_SCRIPT script, void* context);
// A script for the dialogs of one template id, ahead of the general one.
QOVA_API void Standin_SetModalScriptFor(int templateId, STANDIN_MODAL_SCRIPT script, void* context);

// ---- A user's actions --------------------------------------------------------
// Each acts as a person would, within the innermost modal window of the
// thread (when one is open), and pumps the queue afterwards. An action on a
// hidden or disabled control (or one under a hidden or disabled ancestor), or
// outside the innermost modal window, is refused: FALSE, the reason logged.

// A click at the control's centre: the focus moves first (for a control that
// takes it); the click acts only if the control is still visible and enabled.
QOVA_API BOOL Standin_Click(HWND control);
QOVA_API BOOL Standin_DoubleClick(HWND control);
// Characters one by one, each as WM_CHAR to the focus, which first moves to
// the control.
QOVA_API BOOL Standin_Type(HWND control, const WCHAR* text);
// A key to the focused window's dialog: VK_TAB (backwards with shift),
// VK_RETURN (the default button), VK_ESCAPE (IDCANCEL), VK_SPACE (clicks a
// focused button), arrows (move within a radio group, or to the focus).
QOVA_API BOOL Standin_Key(HWND window, UINT key, BOOL shift);
// Steps of an up-down control: positive up, negative down; each step is
// sent even when the position is pinned at an end. Then SB_ENDSCROLL.
QOVA_API BOOL Standin_Spin(HWND upDown, int steps);
// A scroll bar control's parent hears the code (SB_THUMBPOSITION and
// SB_THUMBTRACK carry `pos`), then SB_ENDSCROLL.
QOVA_API BOOL Standin_Scroll(HWND scrollBar, int code, int pos);
// The mouse at a point of the window's client area: the deepest visible
// child under it hears (a static without SS_NOTIFY passes it to its parent;
// the capture takes everything). `message` is WM_MOUSEMOVE, WM_LBUTTONDOWN,
// WM_LBUTTONUP, WM_LBUTTONDBLCLK or the right-button forms; `keys` MK_ flags.
QOVA_API BOOL Standin_Mouse(HWND window, UINT message, POINT at, WPARAM keys);

// ---- Inspection ------------------------------------------------------------
struct STANDIN_WINDOW_INFO {
    HWND window;
    WCHAR className[64];
    int id;
    WCHAR text[128]; // cut to fit
    DWORD style;
    DWORD exStyle;
    BOOL visible; // with every ancestor
    BOOL enabled; // with every ancestor
    BOOL focused;
    UINT check;     // a button's BM_GETCHECK, else 0
    HCURSOR cursor; // the class's
};
// The window itself (index 0 with its own data), or its children in z-order
// with index >= 1; FALSE past the last.
QOVA_API BOOL Standin_WindowInfo(HWND window, size_t index, STANDIN_WINDOW_INFO* out);
// Makes the DCs handed out for a window record their calls; the records are
// kept after ReleaseDC until the window is destroyed or the next reset.
QOVA_API BOOL Standin_RecordWindowDCs(HWND window, BOOL on);
QOVA_API ULONG Standin_WindowDCRecords(HWND window, struct STANDIN_GDI_RECORD* records, ULONG max);
#include "standin/user32_lists.h"

// Icons (cursors with TRUE) made by LoadImageW and CopyImage and not yet
// destroyed; the shared ones of LoadIconW and LoadCursorW are not counted.
QOVA_API long Standin_User32LiveIcons(BOOL cursors);

// ---- Pictures of windows -----------------------------------------------------
// Each top-level window (a dialog, a sheet) has a 32-bit surface of its size
// that its DCs and those of its children draw into.

// Paints the window and its visible children, parents first, through the
// paint path: WM_ERASEBKGND and WM_PAINT to each (the built-in classes
// paint their plain look, owner-drawn controls send WM_DRAWITEM to their
// parent). FALSE for a window that is not one of the thread's.
QOVA_API BOOL Standin_PaintWindow(HWND window);
// The window's rectangle of its surface as painted so far, as a PNG at a
// host path (as Standin_SavePng writes it).
QOVA_API BOOL Standin_SaveWindowPng(HWND window, const char* hostPath);
// Standin_PaintWindow, then Standin_SaveWindowPng: a picture of a dialog,
// page or sheet as a person would see it.
QOVA_API BOOL Standin_SnapshotWindow(HWND window, const char* hostPath);
