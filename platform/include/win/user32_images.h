// Pictures of the window stand-in: bitmaps, icons and cursors loaded from a
// module's resources (or the system's own icons and cursors for a null
// module), copied, and drawn through their masks.
#pragma once

#include "win/gdi32.h"
#include "win/types.h"

// A bitmap resource (RT_BITMAP) as a 32-bit bitmap of the screen's format;
// null with the resource's error (logged as a miss of the module) when the
// module has none of that name.
QOVA_API HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name);

#define IDI_APPLICATION MAKEINTRESOURCEW(32512)
#define IDI_HAND MAKEINTRESOURCEW(32513)
#define IDI_QUESTION MAKEINTRESOURCEW(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCEW(32515)
#define IDI_ASTERISK MAKEINTRESOURCEW(32516)
#define IDI_WINLOGO MAKEINTRESOURCEW(32517)
#define IDI_SHIELD MAKEINTRESOURCEW(32518)
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_ERROR IDI_HAND
#define IDI_INFORMATION IDI_ASTERISK

#define IDC_ARROW MAKEINTRESOURCEW(32512)
#define IDC_IBEAM MAKEINTRESOURCEW(32513)
#define IDC_WAIT MAKEINTRESOURCEW(32514)
#define IDC_CROSS MAKEINTRESOURCEW(32515)
#define IDC_UPARROW MAKEINTRESOURCEW(32516)
#define IDC_SIZENWSE MAKEINTRESOURCEW(32642)
#define IDC_SIZENESW MAKEINTRESOURCEW(32643)
#define IDC_SIZEWE MAKEINTRESOURCEW(32644)
#define IDC_SIZENS MAKEINTRESOURCEW(32645)
#define IDC_SIZEALL MAKEINTRESOURCEW(32646)
#define IDC_NO MAKEINTRESOURCEW(32648)
#define IDC_HAND MAKEINTRESOURCEW(32649)
#define IDC_APPSTARTING MAKEINTRESOURCEW(32650)
#define IDC_HELP MAKEINTRESOURCEW(32651)

// The module's icon or cursor group of that name at the system's size (32
// x 32), or with a null module one of the system's (IDI_*, IDC_*). The
// handle is shared: every call for the same picture gives it, and
// DestroyIcon leaves it be.
QOVA_API HICON LoadIconW(HINSTANCE instance, LPCWSTR name);
QOVA_API HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);

#define LR_DEFAULTCOLOR 0x00000000u
#define LR_MONOCHROME 0x00000001u
#define LR_COPYRETURNORG 0x00000004u
#define LR_COPYDELETEORG 0x00000008u
#define LR_LOADFROMFILE 0x00000010u
#define LR_DEFAULTSIZE 0x00000040u
#define LR_CREATEDIBSECTION 0x00002000u
#define LR_SHARED 0x00008000u
// IMAGE_BITMAP, IMAGE_ICON or IMAGE_CURSOR (win/user32_controls.h) from the
// module: a bitmap as LoadBitmapW gives it; an icon or cursor of the
// group's image nearest `cx` x `cy` (0: the image's own size, or the
// system's with LR_DEFAULTSIZE), scaled to that size. LR_SHARED gives the
// shared handle LoadIconW gives; others are the caller's to destroy. Files
// (LR_LOADFROMFILE) are not read: ERROR_NOT_SUPPORTED.
QOVA_API HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags);
// A copy of a bitmap, icon or cursor at `cx` x `cy` (0: its own size), each
// pixel the one under its centre; LR_COPYDELETEORG destroys the original,
// LR_COPYRETURNORG answers it when no scaling is asked.
QOVA_API HANDLE CopyImage(HANDLE image, UINT type, int cx, int cy, UINT flags);

// Frees an icon or cursor the caller owns; a shared one stays. FALSE with
// ERROR_INVALID_CURSOR_HANDLE for a handle that is none.
QOVA_API BOOL DestroyIcon(HICON icon);
QOVA_API BOOL DestroyCursor(HCURSOR cursor);

struct ICONINFO {
    BOOL fIcon;
    DWORD xHotspot; // an icon's centre
    DWORD yHotspot;
    HBITMAP hbmMask;  // 1 bit: 1 where the picture is transparent
    HBITMAP hbmColor; // 32 bits: black where it is transparent
};
// The icon's hot spot and copies of its bitmaps, which the caller deletes.
QOVA_API BOOL GetIconInfo(HICON icon, ICONINFO* info);

#define DI_MASK 0x0001u
#define DI_IMAGE 0x0002u
#define DI_NORMAL 0x0003u
#define DI_COMPAT 0x0004u
#define DI_DEFAULTSIZE 0x0008u
#define DI_NOMIRROR 0x0010u
// The icon at `cx` x `cy` (0: its own size; the system's with
// DI_DEFAULTSIZE): its mask ANDed over the DC (DI_MASK), then its colours
// XORed (DI_IMAGE), so that what the mask holds as transparent keeps the
// DC's pixels. With a brush the rectangle is filled with it first. `step`
// (an animated cursor's frame) is not used.
QOVA_API BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH brush,
                         UINT flags);
// DrawIconEx at the system's icon size, DI_NORMAL.
QOVA_API BOOL DrawIcon(HDC hdc, int x, int y, HICON icon);
