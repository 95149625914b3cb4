// What the font substitution and user paper dialogs share: their session,
// the warning box, help through the driver's help file, and the box shown
// when OK could not store the settings.
#pragma once

#include "entry/ui_session.h"

#include "win/types.h"

// The session kept in the dialog's DWLP_USER.
UiLParam* uiModalSession(HWND dlg);
// A warning box over `dlg`: caption string 265, the text string `textId`
// (or `text` when given), MB_ICONWARNING. Nothing without the caption.
void uiModalWarn(HWND dlg, UINT textId, const WCHAR* text = nullptr);
// The settings could not be stored: the warning with its string.
void uiModalNotStored(HWND dlg);
// WM_HELP and WM_CONTEXTMENU through `table` (pairs of control and topic,
// ended by 0, 0), and the Help button's `context`; FALSE when there is no
// help file.
BOOL uiModalHelp(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam, const DWORD* table);
BOOL uiModalHelpContext(HWND dlg, DWORD context);
// An owner-drawn combo box item with strings, drawn as a plain one: its
// text on the window colour, or highlighted when selected. FALSE for an
// item of another kind of control.
struct DRAWITEMSTRUCT;
BOOL uiModalDrawComboText(const DRAWITEMSTRUCT* item);

// The dialogs' help tables.
extern const DWORD fontSubstDialogHelpID[];
extern const DWORD userDefineDialogHelpID[];
