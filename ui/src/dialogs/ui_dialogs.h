// The dialogs with windows of their own, beyond what the control tables
// describe: the version and engine-switch dialogs, the colour-matching page,
// the TrueType substitution and user paper dialogs and the face-list file
// the substitution dialog reads.
//
// The version dialogs with their hidden debug button, the engine-switch
// dialog with the driver's file list, and the colour-matching page.
#pragma once

#include "controls/ui_buttons_nest.h"
#include "frame/ui_frame.h"

#include <string>

// An owner-drawn line of a list or combo box in the framework's colours,
// its text `textX` pixels in and centred vertically. FALSE for an item
// that is no line to draw.
BOOL uiDlgDrawTextLine(const DRAWITEMSTRUCT* item, int textX);

// ---- Version dialogs ----

// The printer-data value whose text opens the debug button, and the value of
// the driver key that holds the word it must equal (the default word when
// the value is absent).
inline constexpr WCHAR UI_DEBUG_DIALOG_VALUE[] = u"JV Debug Dialog";
inline constexpr WCHAR UI_DEBUG_WORD_VALUE[] = u"Debug Dialog Word";
// The most bytes either text is read in.
constexpr DWORD UI_DEBUG_WORD_BYTES = 256;
constexpr int UI_ID_DEBUG_BUTTON = 1653;

// TRUE when the printer's "JV Debug Dialog" value (REG_SZ, read in at most
// 256 bytes, its terminator optional) equals the driver's word exactly.
BOOL uiDebugWordMatches(HANDLE printer, const VrmDevmode* devmode);
// The part of the version dialogs after the framework body: the debug
// button hidden unless the word matches (WM_INITDIALOG), and shown by a
// double click on its place with Ctrl and Shift held, with permission.
INT_PTR uiDlgVersionEx(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam, int flag);

// ---- Engine-switch dialog ----

constexpr int UI_SWITCH_BITS = 32;
// Process-wide while the dialog is open: entry i is bit i of its word.
extern int ExtraFieldDataTbl[UI_SWITCH_BITS];
extern int DebugFieldDataTbl[UI_SWITCH_BITS];
// {Japanese, English} label of each bit.
extern const WCHAR* const ExtraFieldStrTbl[UI_SWITCH_BITS][2];
extern const WCHAR* const DebugFieldStrTbl[UI_SWITCH_BITS][2];

void Field2Table(DWORD field, int* table);
DWORD Table2Field(const int* table);

BOOL uiDbgExtra_InitDialog(HWND hDlg, WPARAM wParam, LPARAM lParam);
BOOL uiDbgExtra_Command(HWND hDlg, WPARAM wParam, LPARAM lParam);
BOOL uiDbgExtra_DrawItem(HWND hDlg, const DRAWITEMSTRUCT* item);
BOOL uiDbgExtra_MeasureItem(HWND hDlg, MEASUREITEMSTRUCT* item);
int uiDbgExtra_VkeyToItem(HWND hDlg, WPARAM wParam, LPARAM lParam);
// Flips the switch of the list's selected line and repaints the list.
BOOL uiDbgExtra_Toggle(HWND hDlg, int listId);

// The line of file list 1657 for one file: its name after the last
// backslash, a tab, its last-write date and time in local time, a tab and
// its "FileVersion" text (empty without one). FALSE when the file cannot be
// opened (no line) or memory runs out.
BOOL GetDrvFileListStr(std::u16string& line, const WCHAR* filePath);
// The first colour profile of the printer's DC: at most `*capacity` - 1
// characters into `buffer` (`*capacity` gets the characters with the
// terminator). FALSE without a profile or a DC.
BOOL GetIcmFileName(const WCHAR* printerName, DWORD* capacity, WCHAR* buffer);
constexpr DWORD UI_ICM_NAME_CHARS = 257; // 256 characters and the terminator
// EnumICMProfilesW's callback: copies the first name into the UI_ICM_NAME_CHARS
// buffer of lParam and stops.
int EnumICMProfilesProc(LPWSTR name, LPARAM buffer);

// ---- Colour-matching page ----

// {control, help context} of the page, ended by {0, 0}.
extern const UiHelpPair profileTabHelpID[];
constexpr int UI_ICC_HELP_CONTEXT = 2300;
// Characters of a stored profile path, its terminator included.
constexpr int UI_ICC_PATH_CHARS = 129;
// The most ANSI bytes a usable profile path takes.
constexpr int UI_ICC_PATH_ANSI = 128;
// The open-file dialog's buffer.
constexpr int UI_ICC_FILE_CHARS = 258;

// The file dialog loop for a profile: TRUE with the chosen path (at most 128
// characters, terminated) in `path` (UI_ICC_PATH_CHARS), FALSE when the
// user cancels.
BOOL uiGetICCProfileName(HWND page, HINSTANCE resources, WCHAR* path);
