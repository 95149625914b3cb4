// Windows, messages, rectangles, dialogs and the DCs of windows. Included
// through win/user32.h.
#pragma once

#include "win/types.h"

typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef INT_PTR (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);
typedef struct HBRUSH__* HBRUSH;
typedef struct HFONT__* HFONT;

// ---- Rectangles and points ----------------------------------------------
QOVA_API BOOL SetRect(RECT* r, int left, int top, int right, int bottom);
QOVA_API BOOL SetRectEmpty(RECT* r);
QOVA_API BOOL CopyRect(RECT* dst, const RECT* src);
QOVA_API BOOL InflateRect(RECT* r, int dx, int dy);
QOVA_API BOOL OffsetRect(RECT* r, int dx, int dy);
// FALSE, and an empty result, when the two do not overlap.
QOVA_API BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b);
// An empty rectangle adds nothing; FALSE when both are empty.
QOVA_API BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b);
// Inside when left <= x < right and top <= y < bottom.
QOVA_API BOOL PtInRect(const RECT* r, POINT pt);
QOVA_API BOOL IsRectEmpty(const RECT* r);
QOVA_API BOOL EqualRect(const RECT* a, const RECT* b);

// ---- Messages -------------------------------------------------------------
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_SETCURSOR 0x0020
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_DELETEITEM 0x002D
#define WM_VKEYTOITEM 0x002E
#define WM_CHARTOITEM 0x002F
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_QUERYDRAGICON 0x0037
#define WM_COMPAREITEM 0x0039
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_NOTIFY 0x004E
#define WM_HELP 0x0053
#define WM_CONTEXTMENU 0x007B
#define WM_STYLECHANGED 0x007D
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_GETDLGCODE 0x0087
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_CTLCOLORMSGBOX 0x0132
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORLISTBOX 0x0134
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSCROLLBAR 0x0137
#define WM_CTLCOLORSTATIC 0x0138
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_CAPTURECHANGED 0x0215
#define WM_USER 0x0400
#define WM_APP 0x8000

// Mouse key flags of the mouse messages' wParam.
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define GET_X_LPARAM(lp) ((int)(SHORT)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(SHORT)HIWORD(lp))

// Virtual keys the stand-in's keyboard knows.
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28

// Synchronous: the window's procedure answers before the call returns, on
// the calling thread, which must be the window's. Sends nest up to
// QOVA_SEND_DEPTH_LIMIT deep; deeper ones fail (0, logged).
#define QOVA_SEND_DEPTH_LIMIT 256
QOVA_API LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Queued for the window's thread; delivered, in order, by a modal loop or
// by the stand-in's pump. A null window is refused.
QOVA_API BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
QOVA_API LRESULT CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wParam,
                                 LPARAM lParam);
QOVA_API LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ---- Classes and windows -------------------------------------------------
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_PARENTDC 0x0080
#define CS_GLOBALCLASS 0x4000

struct WNDCLASSEXW {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
    HICON hIconSm;
};
typedef WORD ATOM;
// The class's atom, 0 when the name is taken (ERROR_CLASS_ALREADY_EXISTS).
QOVA_API ATOM RegisterClassExW(const WNDCLASSEXW* wc);
QOVA_API BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);

#define WS_OVERLAPPED 0x00000000u
#define WS_POPUP 0x80000000u
#define WS_CHILD 0x40000000u
#define WS_MINIMIZE 0x20000000u
#define WS_VISIBLE 0x10000000u
#define WS_DISABLED 0x08000000u
#define WS_CLIPSIBLINGS 0x04000000u
#define WS_CLIPCHILDREN 0x02000000u
#define WS_CAPTION 0x00C00000u
#define WS_BORDER 0x00800000u
#define WS_DLGFRAME 0x00400000u
#define WS_VSCROLL 0x00200000u
#define WS_HSCROLL 0x00100000u
#define WS_SYSMENU 0x00080000u
#define WS_THICKFRAME 0x00040000u
#define WS_GROUP 0x00020000u
#define WS_TABSTOP 0x00010000u
#define WS_EX_DLGMODALFRAME 0x00000001u
#define WS_EX_NOPARENTNOTIFY 0x00000004u
#define WS_EX_TOPMOST 0x00000008u
#define WS_EX_TRANSPARENT 0x00000020u
#define WS_EX_TOOLWINDOW 0x00000080u
#define WS_EX_CLIENTEDGE 0x00000200u
#define WS_EX_CONTEXTHELP 0x00000400u
#define WS_EX_CONTROLPARENT 0x00010000u
#define WS_EX_STATICEDGE 0x00020000u
#define CW_USEDEFAULT ((int)0x80000000)

// Frames are not drawn: a window's client area is its whole rectangle.
// The parent of a WS_CHILD window is its parent; any other window's "parent"
// argument is its owner. A child's id is the menu argument.
QOVA_API HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style,
                              int x, int y, int width, int height, HWND parent, HMENU menu,
                              HINSTANCE instance, LPVOID param);
// WM_DESTROY reaches the window before its children; its owned windows go
// first, then the window and its children, last WM_NCDESTROY.
QOVA_API BOOL DestroyWindow(HWND window);
QOVA_API BOOL IsWindow(HWND window);
// The screen: not a window of any thread, never destroyed.
QOVA_API HWND GetDesktopWindow(void);

struct CREATESTRUCTW {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
};

#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWLP_ID (-12)
#define GWLP_USERDATA (-21)
// The dialog's slots follow the procedure's slot as on Windows.
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC ((LONG_PTR)sizeof(LRESULT))
#define DWLP_USER (DWLP_DLGPROC + (LONG_PTR)sizeof(DLGPROC))
#define DLGWINDOWEXTRA 30
#define GCLP_HCURSOR (-12)
#define GCLP_HICON (-14)
#define GCL_STYLE (-26)
// A style change through GWL_STYLE takes effect at once: clearing
// WS_VISIBLE hides, WS_DISABLED disables. Offsets 0 and up are the window's
// extra bytes (a dialog's DWLP_ slots among them).
QOVA_API LONG_PTR GetWindowLongPtrW(HWND window, int index);
QOVA_API LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value);
QOVA_API LONG GetWindowLongW(HWND window, int index);
QOVA_API LONG SetWindowLongW(HWND window, int index, LONG value);
QOVA_API ULONG_PTR GetClassLongPtrW(HWND window, int index);
QOVA_API ULONG_PTR SetClassLongPtrW(HWND window, int index, LONG_PTR value);
QOVA_API int GetClassNameW(HWND window, LPWSTR buffer, int size);

// Properties are named data of a window; one left at destruction is logged.
QOVA_API BOOL SetPropW(HWND window, LPCWSTR name, HANDLE data);
QOVA_API HANDLE GetPropW(HWND window, LPCWSTR name);
QOVA_API HANDLE RemovePropW(HWND window, LPCWSTR name);

#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
QOVA_API HWND GetWindow(HWND window, UINT relation);
QOVA_API HWND GetParent(HWND window);
QOVA_API BOOL IsChild(HWND parent, HWND window);

QOVA_API BOOL EnableWindow(HWND window, BOOL enable);
QOVA_API BOOL IsWindowEnabled(HWND window);
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOW 5
#define SW_SHOWNA 8
// Answers whether the window was visible before; visible means with every
// ancestor.
QOVA_API BOOL ShowWindow(HWND window, int command);
QOVA_API BOOL IsWindowVisible(HWND window);

QOVA_API BOOL SetWindowTextW(HWND window, LPCWSTR text);
QOVA_API int GetWindowTextW(HWND window, LPWSTR buffer, int size);
QOVA_API int GetWindowTextLengthW(HWND window);

QOVA_API BOOL GetClientRect(HWND window, RECT* r);
QOVA_API BOOL GetWindowRect(HWND window, RECT* r);
QOVA_API BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
#define SWP_NOSIZE 0x0001u
#define SWP_NOMOVE 0x0002u
#define SWP_NOZORDER 0x0004u
#define SWP_NOREDRAW 0x0008u
#define SWP_NOACTIVATE 0x0010u
#define SWP_SHOWWINDOW 0x0040u
#define SWP_HIDEWINDOW 0x0080u
QOVA_API BOOL SetWindowPos(HWND window, HWND after, int x, int y, int width, int height,
                           UINT flags);
QOVA_API BOOL ScreenToClient(HWND window, POINT* pt);
QOVA_API BOOL ClientToScreen(HWND window, POINT* pt);
// Answers the offset applied, x in the low word and y in the high word.
QOVA_API int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);

// A window's update rectangle gathers what InvalidateRect names (null: the
// whole client area; a new or newly shown window waits whole) until
// BeginPaint takes it: that DC draws only there, and a window painted
// without one draws nothing. UpdateWindow sends WM_PAINT to a window whose
// update rectangle is not empty, at once. GetUpdateRect answers whether it
// is, with the rectangle (empty when the window is valid).
QOVA_API BOOL InvalidateRect(HWND window, const RECT* r, BOOL erase);
QOVA_API BOOL UpdateWindow(HWND window);
QOVA_API BOOL GetUpdateRect(HWND window, RECT* r, BOOL erase);

// Answer the window that had the focus (capture) before.
QOVA_API HWND SetFocus(HWND window);
QOVA_API HWND GetFocus(void);
QOVA_API HWND SetCapture(HWND window);
QOVA_API BOOL ReleaseCapture(void);
QOVA_API HWND GetCapture(void);
QOVA_API HCURSOR SetCursor(HCURSOR cursor);
QOVA_API HCURSOR GetCursor(void);
// The innermost modal window of the thread, else its last top-level window.
QOVA_API HWND GetActiveWindow(void);

#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
#define COLOR_3DFACE COLOR_BTNFACE
#define COLOR_3DSHADOW COLOR_BTNSHADOW
#define COLOR_3DHILIGHT COLOR_BTNHIGHLIGHT
// One fixed table of colours; the brushes are stock objects (never deleted).
QOVA_API DWORD GetSysColor(int index);
QOVA_API HBRUSH GetSysColorBrush(int index);

// Painting rectangles on a DC. A brush may be a system colour as COLOR_* + 1.
QOVA_API int FillRect(HDC hdc, const RECT* r, HBRUSH brush);
// A frame one unit wide inside the rectangle.
QOVA_API int FrameRect(HDC hdc, const RECT* r, HBRUSH brush);
QOVA_API BOOL InvertRect(HDC hdc, const RECT* r);
// Every other pixel of the rectangle's frame inverted; drawn twice it is gone.
QOVA_API BOOL DrawFocusRect(HDC hdc, const RECT* r);

#define BDR_RAISEDOUTER 0x0001u
#define BDR_SUNKENOUTER 0x0002u
#define BDR_RAISEDINNER 0x0004u
#define BDR_SUNKENINNER 0x0008u
#define EDGE_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define EDGE_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
#define EDGE_ETCHED (BDR_SUNKENOUTER | BDR_RAISEDINNER)
#define EDGE_BUMP (BDR_RAISEDOUTER | BDR_SUNKENINNER)
#define BF_LEFT 0x0001u
#define BF_TOP 0x0002u
#define BF_RIGHT 0x0004u
#define BF_BOTTOM 0x0008u
#define BF_RECT (BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM)
#define BF_MIDDLE 0x0800u
#define BF_ADJUST 0x2000u
#define BF_FLAT 0x4000u
#define BF_MONO 0x8000u
// Up to two rings of one-pixel edges in the system's 3-D colours (outer
// ring first); BF_ADJUST leaves the rectangle inside them.
QOVA_API BOOL DrawEdge(HDC hdc, RECT* r, UINT edge, UINT flags);

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CXEDGE 45
#define SM_CYEDGE 46
#define SM_CXSMICON 49
#define SM_CYSMICON 50
QOVA_API int GetSystemMetrics(int index);
// Logged for tests to read; there is no sound.
QOVA_API BOOL MessageBeep(UINT type);

// ---- Dialogs ---------------------------------------------------------------
#define DS_ABSALIGN 0x01u
#define DS_SYSMODAL 0x02u
#define DS_LOCALEDIT 0x20u
#define DS_SETFONT 0x40u
#define DS_MODALFRAME 0x80u
#define DS_NOIDLEMSG 0x100u
#define DS_SETFOREGROUND 0x200u
#define DS_3DLOOK 0x0004u
#define DS_FIXEDSYS 0x0008u
#define DS_NOFAILCREATE 0x0010u
#define DS_CONTROL 0x0400u
#define DS_CENTER 0x0800u
#define DS_CENTERMOUSE 0x1000u
#define DS_CONTEXTHELP 0x2000u
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)

#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DC_HASDEFID 0x534B

// The classic layout: DLGTEMPLATE, then the menu, class and title (each a
// 0xFFFF-and-number or a terminated string), with DS_SETFONT the point size
// and face, then each item DWORD-aligned: DLGITEMTEMPLATE, class, title,
// creation-data size and data. The extended layout (DLGTEMPLATEEX, first
// words 1 and 0xFFFF) adds help ids, weight, italic and character set.
#pragma pack(push, 2)
struct DLGTEMPLATE {
    DWORD style;
    DWORD dwExtendedStyle;
    WORD cdit;
    short x;
    short y;
    short cx;
    short cy;
};
struct DLGITEMTEMPLATE {
    DWORD style;
    DWORD dwExtendedStyle;
    short x;
    short y;
    short cx;
    short cy;
    WORD id;
};
#pragma pack(pop)
static_assert(sizeof(DLGTEMPLATE) == 18 && sizeof(DLGITEMTEMPLATE) == 18, "dialog templates");
typedef const DLGTEMPLATE* LPCDLGTEMPLATEW;

// -1 (and ERROR_INVALID_PARAMETER, or the resource's error) when the
// template cannot be found or does not parse; otherwise EndDialog's result.
// A dialog left open after the stand-in declined it is destroyed and
// answers -1 (logged).
QOVA_API INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC proc,
                                 LPARAM param);
QOVA_API INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW tmpl, HWND owner,
                                         DLGPROC proc, LPARAM param);
// `size` bounds an indirect template; without one the parse trusts the
// pointer as Windows does, so system code passes resources it found.
QOVA_API HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC proc,
                                 LPARAM param);
QOVA_API HWND CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW tmpl, HWND owner,
                                         DLGPROC proc, LPARAM param);
QOVA_API BOOL EndDialog(HWND dialog, INT_PTR result);
// The dialog manager's procedure: the dialog procedure first; its non-zero
// answer means "handled, the result is DWLP_MSGRESULT", except for
// WM_INITDIALOG, WM_CHARTOITEM, WM_VKEYTOITEM, WM_COMPAREITEM, WM_CTLCOLOR*
// and WM_QUERYDRAGICON, whose answer is the result itself.
QOVA_API LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Dialog units to pixels with the dialog's font.
QOVA_API BOOL MapDialogRect(HWND dialog, RECT* r);
QOVA_API LONG GetDialogBaseUnits(void);

QOVA_API HWND GetDlgItem(HWND dialog, int id);
QOVA_API int GetDlgCtrlID(HWND window);
QOVA_API LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam,
                                     LPARAM lParam);
QOVA_API BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
QOVA_API UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int size);
QOVA_API BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
// Leading and trailing blanks are skipped; anything else that is not a digit,
// or a value out of range, is a failure (*ok FALSE, 0).
QOVA_API UINT GetDlgItemInt(HWND dialog, int id, BOOL* ok, BOOL isSigned);

// ---- DCs of windows ----------------------------------------------------
// A null window or the desktop: a new screen DC each call. A window's DC
// measures, holds objects and records, but does not draw
// (ERROR_NOT_SUPPORTED). ReleaseDC frees only a DC that GetDC,
// GetWindowDC or BeginPaint handed out (1); any other DC answers 0 and stays.
QOVA_API HDC GetDC(HWND window);
QOVA_API HDC GetWindowDC(HWND window);
QOVA_API int ReleaseDC(HWND window, HDC hdc);
struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};
QOVA_API HDC BeginPaint(HWND window, PAINTSTRUCT* ps);
QOVA_API BOOL EndPaint(HWND window, const PAINTSTRUCT* ps);
