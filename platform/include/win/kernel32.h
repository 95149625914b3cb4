// Base services of the user-mode stand-in: memory, code pages, files and
// mapping, last error. Kernel-mode code must not see these.
#pragma once

#ifdef QOVA_KERNEL_MODE
#error "kernel-mode code may not call user-mode base services"
#endif

#include "win/errors.h"
#include "win/types.h"

#include <type_traits>

// Global memory.
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GMEM_INVALID_HANDLE 0x8000
#define GMEM_LOCKCOUNT 0x00FF
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)

QOVA_API HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
QOVA_API HGLOBAL GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags);
QOVA_API HGLOBAL GlobalFree(HGLOBAL mem);
QOVA_API LPVOID GlobalLock(HGLOBAL mem);
QOVA_API BOOL GlobalUnlock(HGLOBAL mem);
QOVA_API HGLOBAL GlobalHandle(LPCVOID p);
QOVA_API SIZE_T GlobalSize(HGLOBAL mem);
QOVA_API UINT GlobalFlags(HGLOBAL mem);

// Last error (per thread).
QOVA_API DWORD GetLastError(void);
QOVA_API void SetLastError(DWORD code);

// Code pages.
#define CP_ACP 0
#define CP_OEMCP 1
#define CP_UTF8 65001
#define MB_PRECOMPOSED 0x00000001
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_NO_BEST_FIT_CHARS 0x00000400

QOVA_API UINT GetACP(void);
QOVA_API int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcBytes, LPWSTR dst,
                                 int dstChars);
QOVA_API int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcChars, LPSTR dst,
                                 int dstBytes, LPCSTR defaultChar, LPBOOL usedDefault);
QOVA_API BOOL IsDBCSLeadByte(BYTE b);
QOVA_API BOOL IsDBCSLeadByteEx(UINT codePage, BYTE b);
QOVA_API int lstrlenW(LPCWSTR s);
QOVA_API int lstrlenA(LPCSTR s);
// Compares as the user locale sorts, case-sensitive: below 0, 0 or above 0.
QOVA_API int lstrcmpW(LPCWSTR a, LPCWSTR b);
// a x b / c with a 64-bit product, halves rounded away from zero; -1 when c
// is 0 or the result does not fit.
QOVA_API int MulDiv(int a, int b, int c);

// Files.
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5
#define FILE_ATTRIBUTE_NORMAL 0x00000080
// A file only its creator may open (owner-only on this platform).
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)
#define INVALID_SET_FILE_POINTER ((DWORD)-1)
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define PAGE_READONLY 0x02
#define FILE_MAP_READ 0x0004

// A handle opened with share mode 0 is the file's only one: it is refused
// (ERROR_SHARING_VIOLATION) while another CreateFileW handle of any process
// has the file open, and refuses every other open while it lives. A refused
// CREATE_ALWAYS or TRUNCATE_EXISTING leaves the file as it was.
QOVA_API HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD share, void* security,
                            DWORD disposition, DWORD attributes, HANDLE templateFile);
QOVA_API BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, void* overlapped);
QOVA_API BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written,
                        void* overlapped);
QOVA_API DWORD GetFileSize(HANDLE file, LPDWORD high);
// What a handle opened with CreateFileW is: a file on disk, a character
// device, a pipe, or unknown (FILE_TYPE_UNKNOWN, also for a bad handle).
#define FILE_TYPE_UNKNOWN 0x0000
#define FILE_TYPE_DISK 0x0001
#define FILE_TYPE_CHAR 0x0002
#define FILE_TYPE_PIPE 0x0003
QOVA_API DWORD GetFileType(HANDLE file);
QOVA_API DWORD SetFilePointer(HANDLE file, LONG distance, PLONG high, DWORD method);
// Ends the file at its file pointer.
QOVA_API BOOL SetEndOfFile(HANDLE file);
QOVA_API BOOL CloseHandle(HANDLE h);
QOVA_API BOOL DeleteFileW(LPCWSTR path);
QOVA_API DWORD GetFileAttributesW(LPCWSTR path);
QOVA_API BOOL CreateDirectoryW(LPCWSTR path, void* security);
QOVA_API HANDLE CreateFileMappingW(HANDLE file, void* security, DWORD protect, DWORD sizeHigh,
                                   DWORD sizeLow, LPCWSTR name);
QOVA_API LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow,
                              SIZE_T bytes);
QOVA_API BOOL UnmapViewOfFile(LPCVOID base);
QOVA_API UINT GetSystemDirectoryW(LPWSTR buffer, UINT size);
QOVA_API UINT GetWindowsDirectoryW(LPWSTR buffer, UINT size);

// Modules. A module is a shared library loaded with dlopen; a Windows path is
// mapped into the system root, a host absolute path is used as it stands and a
// bare file name is looked up in the system directory. The HMODULE is the
// loader's own handle, so loading a module twice gives the same value and
// counts a reference, as on Windows.
typedef INT_PTR (*FARPROC)(void);

QOVA_API HMODULE LoadLibraryW(LPCWSTR path);
QOVA_API HMODULE LoadLibraryA(LPCSTR path);
QOVA_API FARPROC GetProcAddress(HMODULE module, LPCSTR name);
QOVA_API BOOL FreeLibrary(HMODULE module);

// An export of `module` as the function type F it is called through; null
// for a null module or a name the module does not export. The one place an
// export's address changes type.
template <class F> F GetProcAddressAs(HMODULE module, LPCSTR name) {
    static_assert(std::is_pointer_v<F> && std::is_function_v<std::remove_pointer_t<F>>,
                  "an export binds to a function pointer");
    // Through the generic function type, which converts to any other.
    return module ? reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)))
                  : nullptr;
}

// Process and machine identity.
#ifndef ERROR_BUFFER_OVERFLOW
#define ERROR_BUFFER_OVERFLOW 111L
#endif
#define MAX_COMPUTERNAME_LENGTH 15
// The pseudo-handle of the calling process; closing it is not needed.
QOVA_API HANDLE GetCurrentProcess(void);
// `size` holds the buffer's characters; on success it receives the length
// without the terminator, when too small the length needed with it.
QOVA_API BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size);

// Module resources and module file names (the table format is in
// win/resources.h). An HRSRC names one data resource of a module; the data
// stay in the module's image until the module is freed, as on Windows.
#include "win/resources.h"

typedef struct HRSRC__* HRSRC;

QOVA_API HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
QOVA_API HGLOBAL LoadResource(HMODULE module, HRSRC resource);
QOVA_API LPVOID LockResource(HGLOBAL resourceData);
QOVA_API DWORD SizeofResource(HMODULE module, HRSRC resource);
// A module under the system root is named by its Windows path; any other by
// its host path written with backslashes, which every path function maps
// back to the same file. A null module is the program itself.
QOVA_API DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);

// Operating-system version: the stand-in is a Windows NT system (5.1) unless
// a test sets another (standin/kernel32_version.h).
#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2
struct OSVERSIONINFOW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
};
typedef OSVERSIONINFOW* LPOSVERSIONINFOW;
// dwOSVersionInfoSize must hold sizeof(OSVERSIONINFOW), else ERROR_INSUFFICIENT_BUFFER.
QOVA_API BOOL GetVersionExW(LPOSVERSIONINFOW info);

#include "win/kernel32_runtime.h"
