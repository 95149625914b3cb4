// The predefined controls: buttons, edits, statics and scroll bars, and the
// up-down control of the common controls. Included through win/user32.h.
#pragma once

#include "win/types.h"

// Notifications through WM_NOTIFY start with this header.
struct NMHDR {
    // hwndFrom and idFrom name the sending control and code names the notification. Every
    // notification structure in these headers opens with this header, so a receiver reads code
    // before it picks a cast.
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};

// What a control asks of the dialog manager's keyboard (WM_GETDLGCODE).
#define DLGC_WANTARROWS 0x0001
// The WM_GETDLGCODE answer is a set of these bits. For example, DLGC_WANTARROWS | DLGC_HASSETSEL |
// DLGC_WANTCHARS is 0x0089.
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

// ---- Buttons ("Button") -----------------------------------------------------
#define BS_PUSHBUTTON 0x0000u
// Button types are values in the low four bits, not flags. BS_AUTOCHECKBOX (3) has the bits of
// both BS_CHECKBOX (2) and BS_DEFPUSHBUTTON (1), so test with (style & BS_TYPEMASK) == type.
#define BS_DEFPUSHBUTTON 0x0001u
#define BS_CHECKBOX 0x0002u
#define BS_AUTOCHECKBOX 0x0003u
#define BS_RADIOBUTTON 0x0004u
#define BS_3STATE 0x0005u
#define BS_AUTO3STATE 0x0006u
#define BS_GROUPBOX 0x0007u
#define BS_AUTORADIOBUTTON 0x0009u
#define BS_OWNERDRAW 0x000Bu
#define BS_TYPEMASK 0x000Fu
// BS_LEFTTEXT and the bits above it are flags that are ORed with one type.
#define BS_LEFTTEXT 0x0020u
#define BS_ICON 0x0040u
#define BS_BITMAP 0x0080u
#define BS_NOTIFY 0x4000u

#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_GETSTATE 0x00F2
#define BM_SETSTATE 0x00F3
#define BM_SETSTYLE 0x00F4
#define BM_CLICK 0x00F5
#define BM_GETIMAGE 0x00F6
#define BM_SETIMAGE 0x00F7
// The first three are check values for BM_SETCHECK and CheckDlgButton. BST_PUSHED and BST_FOCUS
// are bits that BM_GETSTATE reports on top of them.
#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#define BST_INDETERMINATE 0x0002
#define BST_PUSHED 0x0004
#define BST_FOCUS 0x0008

// BN_ codes arrive in the high word of WM_COMMAND's wParam, with the control's id in the low word.
#define BN_CLICKED 0
#define BN_DOUBLECLICKED 5
#define BN_SETFOCUS 6
#define BN_KILLFOCUS 7

QOVA_API BOOL CheckDlgButton(HWND dialog, int id, UINT check);
// Answers a BST_ value, so a three-state box may answer 2 rather than TRUE.
QOVA_API UINT IsDlgButtonChecked(HWND dialog, int id);
// Checks `check` and clears the others from `first` to `last`, by id.
QOVA_API BOOL CheckRadioButton(HWND dialog, int first, int last, int check);

// ---- Edits ("Edit") ---------------------------------------------------------
#define ES_LEFT 0x0000u
// ES_LEFT is 0, so text is left-aligned unless ES_CENTER or ES_RIGHT is set; the other ES_ values
// are independent bits.
#define ES_CENTER 0x0001u
#define ES_RIGHT 0x0002u
#define ES_MULTILINE 0x0004u
#define ES_UPPERCASE 0x0008u
#define ES_LOWERCASE 0x0010u
#define ES_PASSWORD 0x0020u
#define ES_AUTOVSCROLL 0x0040u
#define ES_AUTOHSCROLL 0x0080u
#define ES_NOHIDESEL 0x0100u
#define ES_READONLY 0x0800u
#define ES_WANTRETURN 0x1000u
#define ES_NUMBER 0x2000u

#define EM_GETSEL 0x00B0
#define EM_SETSEL 0x00B1
#define EM_GETLINECOUNT 0x00BA
#define EM_REPLACESEL 0x00C2
#define EM_LIMITTEXT 0x00C5
// The same message number under its second name.
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_SETREADONLY 0x00CF
#define EM_GETLIMITTEXT 0x00D5

// EN_ codes arrive in the high word of WM_COMMAND's wParam, just as BN_ codes do.
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_MAXTEXT 0x0501

// ---- Statics ("Static") -----------------------------------------------------
#define SS_LEFT 0x0000u
// SS_ types are values. SS_ETCHEDFRAME (0x12) needs bit 4, so SS_TYPEMASK is five bits wide;
// masking with 0xF alone would read it as 2, which is SS_RIGHT.
#define SS_CENTER 0x0001u
#define SS_RIGHT 0x0002u
#define SS_ICON 0x0003u
#define SS_BLACKRECT 0x0004u
#define SS_GRAYRECT 0x0005u
#define SS_WHITERECT 0x0006u
#define SS_BLACKFRAME 0x0007u
#define SS_GRAYFRAME 0x0008u
#define SS_WHITEFRAME 0x0009u
#define SS_SIMPLE 0x000Bu
#define SS_LEFTNOWORDWRAP 0x000Cu
#define SS_OWNERDRAW 0x000Du
#define SS_BITMAP 0x000Eu
#define SS_ETCHEDFRAME 0x0012u
#define SS_TYPEMASK 0x001Fu
#define SS_NOPREFIX 0x0080u
#define SS_NOTIFY 0x0100u
#define SS_CENTERIMAGE 0x0200u
#define SS_SUNKEN 0x1000u

// The IMAGE_ values below are the wParam of STM_SETIMAGE and STM_GETIMAGE, and also the type
// argument of LoadImageW and CopyImage.
#define STM_SETICON 0x0170
#define STM_GETICON 0x0171
#define STM_SETIMAGE 0x0172
#define STM_GETIMAGE 0x0173
#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2
#define STN_CLICKED 0
#define STN_DBLCLK 1

// ---- Scroll bars ("ScrollBar", and the bars of a window) --------------------
#define SBS_HORZ 0x0000u
#define SBS_VERT 0x0001u
// These pick the bar for the scroll functions below, which accept only SB_CTL.
#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2
// Each LINE/PAGE/edge pair shares a number: WM_VSCROLL and WM_HSCROLL use one set of request
// codes, read along their own axis.
#define SB_LINEUP 0
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGELEFT 2
#define SB_PAGEDOWN 3
#define SB_PAGERIGHT 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_LEFT 6
#define SB_BOTTOM 7
#define SB_RIGHT 7
#define SB_ENDSCROLL 8

// SIF_ALL is 0x17 and leaves out SIF_DISABLENOSCROLL, the one SIF_ bit that names no SCROLLINFO
// field.
#define SIF_RANGE 0x0001u
#define SIF_PAGE 0x0002u
#define SIF_POS 0x0004u
#define SIF_DISABLENOSCROLL 0x0008u
#define SIF_TRACKPOS 0x0010u
#define SIF_ALL (SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS)
// The caller sets cbSize to sizeof(SCROLLINFO). For example, with nMin 0, nMax 99 and nPage 10,
// nPos is held between 0 and 99 - 10 + 1 = 90.
struct SCROLLINFO {
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    UINT nPage;
    int nPos;
    int nTrackPos;
};
#define SBM_SETPOS 0x00E0
#define SBM_GETPOS 0x00E1
#define SBM_SETRANGE 0x00E2
#define SBM_GETRANGE 0x00E3
#define SBM_SETSCROLLINFO 0x00E9
#define SBM_GETSCROLLINFO 0x00EA

// Only SB_CTL: the window must be a scroll bar control. The position stays
// within [min, max - page + 1] (max when there is no page).
QOVA_API int SetScrollPos(HWND window, int bar, int pos, BOOL redraw);
QOVA_API int GetScrollPos(HWND window, int bar);
QOVA_API BOOL SetScrollRange(HWND window, int bar, int min, int max, BOOL redraw);
QOVA_API BOOL GetScrollRange(HWND window, int bar, int* min, int* max);
QOVA_API int SetScrollInfo(HWND window, int bar, const SCROLLINFO* info, BOOL redraw);
QOVA_API BOOL GetScrollInfo(HWND window, int bar, SCROLLINFO* info);

// ---- Up-down controls ("msctls_updown32") -----------------------------------
#define UPDOWN_CLASSW u"msctls_updown32"
#define UDS_WRAP 0x0001u
#define UDS_SETBUDDYINT 0x0002u
#define UDS_ALIGNRIGHT 0x0004u
#define UDS_ALIGNLEFT 0x0008u
#define UDS_AUTOBUDDY 0x0010u
#define UDS_ARROWKEYS 0x0020u
#define UDS_HORZ 0x0040u
#define UDS_NOTHOUSANDS 0x0080u

#define UDM_SETRANGE (WM_USER + 101)
#define UDM_GETRANGE (WM_USER + 102)
#define UDM_SETPOS (WM_USER + 103)
#define UDM_GETPOS (WM_USER + 104)
#define UDM_SETBUDDY (WM_USER + 105)
#define UDM_GETBUDDY (WM_USER + 106)
#define UDM_SETRANGE32 (WM_USER + 111)
#define UDM_GETRANGE32 (WM_USER + 112)
#define UDM_SETPOS32 (WM_USER + 113)
#define UDM_GETPOS32 (WM_USER + 114)
// UD_MAXVAL is 32767, and UD_MINVAL is -32767, one above the 16-bit minimum. Wider bounds need
// UDM_SETRANGE32 and UDM_SETPOS32.
#define UD_MAXVAL 0x7fff
#define UD_MINVAL (-UD_MAXVAL)

#define UDN_FIRST (0U - 721U)
// UDN_FIRST is 0U - 721U, so UDN_DELTAPOS is 0U - 722U; the int 1 is converted to unsigned before
// the subtraction.
#define UDN_DELTAPOS (UDN_FIRST - 1)
// UDN_DELTAPOS: a non-zero answer keeps the position.
struct NMUPDOWN {
    NMHDR hdr;
    int iPos;
    int iDelta;
};
