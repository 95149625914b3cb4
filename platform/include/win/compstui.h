// The common property-sheet host (compstui.dll): a caller's function adds
// pages through the host's function and hears the reasons of a sheet's life.
#pragma once

#include "win/propsheet.h"

typedef LONG_PTR (*PFNCOMPROPSHEET)(HANDLE hComPropSheet, UINT function, LPARAM lParam1,
                                    LPARAM lParam2);

struct PROPSHEETUI_INFO {
    WORD cbSize;
    WORD Version;
    WORD Flags;
    WORD Reason; // PROPSHEETUI_REASON_*
    HANDLE hComPropSheet;
    PFNCOMPROPSHEET pfnComPropSheet;
    LPARAM lParamInit;
    ULONG_PTR UserData; // kept between calls
    ULONG_PTR Result;   // kept between calls; the final one reaches the caller
};
typedef PROPSHEETUI_INFO* PPROPSHEETUI_INFO;

typedef LONG (*PFNPROPSHEETUI)(PPROPSHEETUI_INFO info, LPARAM lParam);

#define PROPSHEETUI_INFO_VERSION 0x0100
#define PROPSHEETUI_REASON_INIT 0
#define PROPSHEETUI_REASON_GET_INFO_HEADER 1
#define PROPSHEETUI_REASON_DESTROY 2
#define PROPSHEETUI_REASON_SET_RESULT 3

// GET_INFO_HEADER's record.
#define PSUIHDRF_NOAPPLYNOW 0x0002
#define PSUIHDRF_PROPTITLE 0x0004
#define PSUIHDRF_USEHICON 0x0008

struct PROPSHEETUI_INFO_HEADER {
    WORD cbSize;
    WORD Flags;
    LPWSTR pTitle;
    HWND hWndParent;
    HINSTANCE hInst;
    union {
        HICON hIcon;
        ULONG_PTR IconID;
    };
};
typedef PROPSHEETUI_INFO_HEADER* PPROPSHEETUI_INFO_HEADER;

// SET_RESULT's record: the handle the page was added under, and its result.
struct SETRESULT_INFO {
    WORD cbSize;
    WORD wReserved;
    HANDLE hSetResult;
    LRESULT Result;
};
typedef SETRESULT_INFO* PSETRESULT_INFO;

// The host function's services.
#define CPSFUNC_ADD_HPROPSHEETPAGE 0   // lParam1: an HPROPSHEETPAGE
#define CPSFUNC_ADD_PROPSHEETPAGEW 1   // lParam1: a PROPSHEETPAGEW
#define CPSFUNC_DELETE_HCOMPROPSHEET 6 // lParam1: a handle an ADD answered
#define CPSFUNC_SET_RESULT 9           // lParam1: a handle an ADD answered; lParam2: the result

// CommonPropertySheetUIW's answers.
#define CPSUI_CANCEL 0
#define CPSUI_OK 1
#define ERR_CPSUI_GETLASTERROR (-1)
#define ERR_CPSUI_ALLOCMEM_FAILED (-2)
#define ERR_CPSUI_INVALID_PDATA (-3)
#define ERR_CPSUI_INVALID_LPARAM (-4)
#define ERR_CPSUI_NO_PROPSHEETPAGE (-8)
#define ERR_CPSUI_TOO_MANY_PROPSHEETPAGES (-9)
#define ERR_CPSUI_CREATEPROPPAGE_FAILED (-10)

typedef LONG (*PFNCOMMONPROPERTYSHEETUIW)(HWND owner, PFNPROPSHEETUI function, LPARAM lParam,
                                          LPDWORD result);
