// Property sheets: pages made from dialog templates, and the sheet that
// holds them behind a row of tabs with OK, Cancel, Apply and Help.
#pragma once

#include "win/gdi32.h"
#include "win/user32.h"

#include <cstddef>

struct PROPSHEETPAGEW;
typedef UINT (*LPFNPSPCALLBACKW)(HWND window, UINT message, PROPSHEETPAGEW* page);

// Page flags.
#define PSP_DEFAULT 0x00000000u
#define PSP_DLGINDIRECT 0x00000001u
#define PSP_USEHICON 0x00000002u
#define PSP_USEICONID 0x00000004u
#define PSP_USETITLE 0x00000008u
#define PSP_RTLREADING 0x00000010u
#define PSP_HASHELP 0x00000020u
#define PSP_USEREFPARENT 0x00000040u
#define PSP_USECALLBACK 0x00000080u
#define PSP_PREMATURE 0x00000400u

// The page callback's messages. PSPCB_CREATE answering 0 leaves the page out.
#define PSPCB_ADDREF 0
#define PSPCB_RELEASE 1
#define PSPCB_CREATE 2

struct PROPSHEETPAGEW {
    DWORD dwSize; // one of the PROPSHEETPAGEW_V*_SIZE, or 40 (read as the first)
    DWORD dwFlags;
    HINSTANCE hInstance;
    union {
        LPCWSTR pszTemplate;
        LPCDLGTEMPLATEW pResource; // PSP_DLGINDIRECT
    };
    union {
        HICON hIcon;
        LPCWSTR pszIcon;
    };
    LPCWSTR pszTitle; // PSP_USETITLE: a string or a string id of hInstance
    DLGPROC pfnDlgProc;
    LPARAM lParam;
    LPFNPSPCALLBACKW pfnCallback;
    UINT* pcRefParent;
    // Second layout.
    LPCWSTR pszHeaderTitle;
    LPCWSTR pszHeaderSubTitle;
    // Third layout.
    HANDLE hActCtx;
    // Fourth layout.
    union {
        HBITMAP hbmHeader;
        LPCWSTR pszbmHeader;
    };
};
typedef PROPSHEETPAGEW* LPPROPSHEETPAGEW;
typedef const PROPSHEETPAGEW* LPCPROPSHEETPAGEW;

#define PROPSHEETPAGEW_V1_SIZE (offsetof(PROPSHEETPAGEW, pcRefParent) + sizeof(UINT*))
#define PROPSHEETPAGEW_V2_SIZE (offsetof(PROPSHEETPAGEW, pszHeaderSubTitle) + sizeof(LPCWSTR))
#define PROPSHEETPAGEW_V3_SIZE (offsetof(PROPSHEETPAGEW, hActCtx) + sizeof(HANDLE))
#define PROPSHEETPAGEW_V4_SIZE sizeof(PROPSHEETPAGEW)
// The first layout's size where pointers have 32 bits; it stands for the
// first layout of this platform.
#define PROPSHEETPAGEW_V1_SIZE32 40u

// Sheet flags.
#define PSH_DEFAULT 0x00000000u
#define PSH_PROPTITLE 0x00000001u
#define PSH_USEHICON 0x00000002u
#define PSH_USEICONID 0x00000004u
#define PSH_PROPSHEETPAGE 0x00000008u
#define PSH_WIZARD 0x00000020u
#define PSH_USEPSTARTPAGE 0x00000040u
#define PSH_NOAPPLYNOW 0x00000080u
#define PSH_USECALLBACK 0x00000100u
#define PSH_HASHELP 0x00000200u
#define PSH_MODELESS 0x00000400u

#define MAXPROPPAGES 100

typedef int (*PFNPROPSHEETCALLBACK)(HWND sheet, UINT message, LPARAM lParam);

struct PROPSHEETHEADERW {
    DWORD dwSize;
    DWORD dwFlags;
    HWND hwndParent;
    HINSTANCE hInstance;
    union {
        HICON hIcon;
        LPCWSTR pszIcon;
    };
    LPCWSTR pszCaption; // a string or a string id of hInstance
    UINT nPages;
    union {
        UINT nStartPage;
        LPCWSTR pStartPage; // PSH_USEPSTARTPAGE: the start page's title
    };
    union {
        LPCPROPSHEETPAGEW ppsp; // PSH_PROPSHEETPAGE: nPages records of ppsp[0].dwSize each
        HPROPSHEETPAGE* phpage;
    };
    PFNPROPSHEETCALLBACK pfnCallback;
};
typedef PROPSHEETHEADERW* LPPROPSHEETHEADERW;
typedef const PROPSHEETHEADERW* LPCPROPSHEETHEADERW;

// Notifications to pages: WM_NOTIFY with a PSHNOTIFY from the sheet.
#define PSN_FIRST (0u - 200u)
#define PSN_SETACTIVE (PSN_FIRST - 0u)
#define PSN_KILLACTIVE (PSN_FIRST - 1u)
#define PSN_APPLY (PSN_FIRST - 2u)
#define PSN_RESET (PSN_FIRST - 3u)
#define PSN_HELP (PSN_FIRST - 5u)
#define PSN_QUERYCANCEL (PSN_FIRST - 9u)

struct PSHNOTIFY {
    NMHDR hdr;
    LPARAM lParam; // PSN_APPLY: TRUE for OK, FALSE for Apply; PSN_RESET: TRUE for the close box
};
typedef PSHNOTIFY* LPPSHNOTIFY;

// A page's answer to PSN_APPLY.
#define PSNRET_NOERROR 0
#define PSNRET_INVALID 1
#define PSNRET_INVALID_NOCHANGEPAGE 2

// Messages to the sheet.
#define PSM_SETCURSEL (WM_USER + 101)
#define PSM_CHANGED (WM_USER + 104)
#define PSM_CANCELTOCLOSE (WM_USER + 107)
#define PSM_QUERYSIBLINGS (WM_USER + 108)
#define PSM_UNCHANGED (WM_USER + 109)
#define PSM_PRESSBUTTON (WM_USER + 113)
#define PSM_GETCURRENTPAGEHWND (WM_USER + 118)

#define PSBTN_OK 3
#define PSBTN_APPLYNOW 4
#define PSBTN_CANCEL 5
#define PSBTN_HELP 6

// The sheet's own controls.
#define IDC_PS_TABS 0x3020
#define IDC_PS_APPLYNOW 0x3021
#ifndef IDHELP
#define IDHELP 9
#endif

// PropertySheetW's answers besides 1 (applied) and 0 (nothing saved).
#define ID_PSRESTARTWINDOWS 0x2
#define ID_PSREBOOTSYSTEM (ID_PSRESTARTWINDOWS | 0x1)

QOVA_API HPROPSHEETPAGE CreatePropertySheetPageW(LPCPROPSHEETPAGEW page);
QOVA_API BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page);
// Modal: 1 when OK or an earlier Apply applied the pages, 0 when nothing
// was saved, -1 on failure.
QOVA_API INT_PTR PropertySheetW(LPCPROPSHEETHEADERW header);
