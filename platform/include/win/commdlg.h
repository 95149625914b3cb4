// The common dialogs: choosing a colour, a file to open or a file to save.
#pragma once

#include "win/user32.h"

typedef UINT_PTR (*LPCCHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
typedef UINT_PTR (*LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

struct CHOOSECOLORW {
    DWORD lStructSize;
    HWND hwndOwner;
    HWND hInstance;
    COLORREF rgbResult;     // CC_RGBINIT: the colour first shown
    COLORREF* lpCustColors; // 16 colours, required
    DWORD Flags;
    LPARAM lCustData;
    LPCCHOOKPROC lpfnHook;
    LPCWSTR lpTemplateName;
};
typedef CHOOSECOLORW* LPCHOOSECOLORW;

#define CC_RGBINIT 0x00000001u
#define CC_FULLOPEN 0x00000002u
#define CC_PREVENTFULLOPEN 0x00000004u
#define CC_SHOWHELP 0x00000008u
#define CC_ENABLEHOOK 0x00000010u
#define CC_ENABLETEMPLATE 0x00000020u
#define CC_SOLIDCOLOR 0x00000080u
#define CC_ANYCOLOR 0x00000100u

// The colour dialog's controls.
#define COLOR_RED 706
#define COLOR_GREEN 707
#define COLOR_BLUE 708
#define COLOR_ADD 712
#define COLOR_MIX 719
#define COLOR_CUSTOM1 721 // the 16 custom colour boxes, 721 to 736

struct OPENFILENAMEW {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCWSTR lpstrFilter; // pairs of description and pattern, ending with an empty string
    LPWSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex; // 1-based
    LPWSTR lpstrFile;   // in: the name first shown; out: the path chosen
    DWORD nMaxFile;
    LPWSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCWSTR lpstrInitialDir;
    LPCWSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    LPCWSTR lpstrDefExt;
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook;
    LPCWSTR lpTemplateName;
    void* pvReserved;
    DWORD dwReserved;
    DWORD FlagsEx;
};
typedef OPENFILENAMEW* LPOPENFILENAMEW;

#define OFN_READONLY 0x00000001u
#define OFN_OVERWRITEPROMPT 0x00000002u
#define OFN_HIDEREADONLY 0x00000004u
#define OFN_NOCHANGEDIR 0x00000008u
#define OFN_PATHMUSTEXIST 0x00000800u
#define OFN_FILEMUSTEXIST 0x00001000u
#define OFN_NONETWORKBUTTON 0x00020000u
#define OFN_EXPLORER 0x00080000u

// The file dialog's controls.
#define IDC_FILE_TYPE 0x0441 // stc2: the filter's description
#define IDC_FILE_NAME 0x0480 // edt1

// CommDlgExtendedError's answers.
#define CDERR_STRUCTSIZE 0x0001u
#define CDERR_INITIALIZATION 0x0002u
#define CDERR_DIALOGFAILURE 0xFFFFu
#define FNERR_BUFFERTOOSMALL 0x3003u
#define CCERR_CHOOSECOLORCODES 0x5000u

// TRUE with the colour chosen, FALSE when cancelled or failed.
QOVA_API BOOL ChooseColorW(LPCHOOSECOLORW cc);
// TRUE with the path chosen, FALSE when cancelled or failed.
QOVA_API BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn);
QOVA_API BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn);
// The last common dialog's failure on this thread, 0 after a success or a cancel.
QOVA_API DWORD CommDlgExtendedError(void);
