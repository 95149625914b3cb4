// Windows, dialogs and resources of the user interface, as far as the system
// asks for them.
#pragma once

#ifdef QOVA_KERNEL_MODE
#error "kernel-mode code may not call the user interface"
#endif

#include "win/errors.h"
#include "win/resources.h"
#include "win/types.h"

#include <cstdarg>

// Strings of a module's string table. With size 0 the buffer receives a
// read-only pointer to the text itself; otherwise at most size - 1 characters
// are copied and terminated. The result is the number of characters, 0 for a
// missing string (whose text is then empty).
QOVA_API int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int size);

// Message boxes. The type is a button set, an icon, a default button and a
// modality; the answer is the id of the button chosen, or 0 on failure.
#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_ABORTRETRYIGNORE 0x00000002u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_RETRYCANCEL 0x00000005u
#define MB_CANCELTRYCONTINUE 0x00000006u
#define MB_ICONHAND 0x00000010u
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x00000040u
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON1 0x00000000u
#define MB_DEFBUTTON2 0x00000100u
#define MB_DEFBUTTON3 0x00000200u
#define MB_DEFBUTTON4 0x00000300u
#define MB_APPLMODAL 0x00000000u
#define MB_SYSTEMMODAL 0x00001000u
#define MB_TASKMODAL 0x00002000u
#define MB_SETFOREGROUND 0x00010000u
#define MB_TOPMOST 0x00040000u
#define MB_TYPEMASK 0x0000000Fu
#define MB_ICONMASK 0x000000F0u
#define MB_DEFMASK 0x00000F00u
#define MB_MODEMASK 0x00003000u

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDTRYAGAIN 10
#define IDCONTINUE 11

QOVA_API int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

// Formats into out (at most 1024 characters with the terminator, as on
// Windows) and returns the characters written without it. Directives:
// %[-][0][width][.precision][l|h]{s c d i u x X} and %%; %s and %ls take a
// wide string (null prints "(null)"), %hs a narrow one; %c a wide character.
// A directive the stand-in does not know prints its letter.
QOVA_API int wsprintfW(LPWSTR out, LPCWSTR format, ...);
QOVA_API int wvsprintfW(LPWSTR out, LPCWSTR format, va_list args);

#ifndef ERROR_INVALID_WINDOW_HANDLE
#define ERROR_INVALID_WINDOW_HANDLE 1400L
#endif
#define ERROR_CANNOT_FIND_WND_CLASS 1407L
#define ERROR_CLASS_ALREADY_EXISTS 1410L
#define ERROR_CLASS_DOES_NOT_EXIST 1411L
#define ERROR_WINDOW_OF_OTHER_THREAD 1408L
#define ERROR_STACK_OVERFLOW 1001L
#define ERROR_TLW_WITH_WSCHILD 1406L
#define ERROR_CLASS_HAS_WINDOWS 1412L
#define ERROR_INVALID_INDEX 1413L
#define ERROR_CONTROL_ID_NOT_FOUND 1421L

#include "win/user32_window.h"
#include "win/user32_controls.h"
#include "win/user32_lists.h"
#include "win/user32_common.h"
#include "win/user32_images.h"
