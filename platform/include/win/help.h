// Help and the shell: WinHelpW and ShellExecuteW, and the record WM_HELP
// carries.
#pragma once

#include "win/user32.h"

struct HELPINFO {
    UINT cbSize;
    int iContextType; // HELPINFO_*
    int iCtrlId;
    HANDLE hItemHandle;
    DWORD_PTR dwContextId;
    POINT MousePos;
};
typedef HELPINFO* LPHELPINFO;

#define HELPINFO_WINDOW 0x0001
#define HELPINFO_MENUITEM 0x0002

#define HELP_CONTEXT 0x0001u
#define HELP_QUIT 0x0002u
#define HELP_CONTEXTMENU 0x000Au
#define HELP_FINDER 0x000Bu
#define HELP_WM_HELP 0x000Cu

// HELP_WM_HELP and HELP_CONTEXTMENU take pairs of DWORDs, a control id and
// its topic, ending with a pair of zeros; HELP_CONTEXT a topic id.
QOVA_API BOOL WinHelpW(HWND window, LPCWSTR helpFile, UINT command, ULONG_PTR data);

// Above 32 on success; an error code (32 or less) otherwise.
QOVA_API HINSTANCE ShellExecuteW(HWND window, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters,
                                 LPCWSTR directory, INT show);
#define SE_ERR_FNF 2
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_NOASSOC 31
