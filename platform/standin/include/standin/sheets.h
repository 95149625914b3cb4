// Controls of the property sheets, common dialogs, help and shell calls of
// the window stand-in. Tests and tools use them; the system never does.
#pragma once

#include "standin/user32.h"

// The kinds the modal script sees beside STANDIN_MODAL_DIALOG and
// STANDIN_MODAL_MESSAGEBOX.
#define STANDIN_MODAL_SHEET 3
#define STANDIN_MODAL_COLOR 4
#define STANDIN_MODAL_FILE 5

// A user's actions on a property sheet, refused (FALSE, logged) as every
// user action is when the tab row or the button is hidden, disabled or
// outside the innermost modal window. Selecting a page asks the current one
// first (PSN_KILLACTIVE); a page left out is not selectable.
QOVA_API BOOL Standin_SheetSelect(HWND sheet, int index);
QOVA_API BOOL Standin_SheetSelectTitle(HWND sheet, const WCHAR* title);
// PSBTN_OK, PSBTN_APPLYNOW, PSBTN_CANCEL or PSBTN_HELP, clicked.
QOVA_API BOOL Standin_SheetPress(HWND sheet, int button);
// The sheet's tab titles in order, and the current page's index (-1 for
// none); FALSE for a window that is not a sheet or an index past the last.
QOVA_API BOOL Standin_SheetTab(HWND sheet, int index, const WCHAR** title);
QOVA_API int Standin_SheetCurrent(HWND sheet);

// The next `count` CPSFUNC_ADD_* calls of the common property-sheet host fail
// (answer 0). The host takes them one by one.
QOVA_API void Standin_FailComPropSheetAdds(unsigned count);
QOVA_API BOOL Standin_TakeComPropSheetAddFailure(void);

// WinHelpW calls as made; nothing is opened.
struct STANDIN_HELPCALL {
    HWND window;
    const WCHAR* file; // empty for none
    UINT command;
    ULONG_PTR data;     // HELP_CONTEXT's topic; else the table's address
    const DWORD* pairs; // HELP_WM_HELP and HELP_CONTEXTMENU: control and topic ids
    size_t pairCount;   // without the ending pair of zeros
};
QOVA_API size_t Standin_HelpCallCount(void);
QOVA_API BOOL Standin_GetHelpCall(size_t index, STANDIN_HELPCALL* out);

// ShellExecuteW calls as made; nothing is run.
struct STANDIN_SHELLCALL {
    HWND window;
    const WCHAR* verb; // empty for none
    const WCHAR* file;
    const WCHAR* parameters;
    const WCHAR* directory;
    INT show;
    INT_PTR result;
};
// The answer of the next calls: above 32 for success (42 by default), or an
// error code.
QOVA_API void Standin_SetShellExecuteResult(INT_PTR result);
QOVA_API size_t Standin_ShellCallCount(void);
QOVA_API BOOL Standin_GetShellCall(size_t index, STANDIN_SHELLCALL* out);
