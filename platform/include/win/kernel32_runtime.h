// Threads, events, private heaps, temporary files, file search and time of
// the base-service stand-in. Included from kernel32.h.
#pragma once

#include "win/errors.h"
#include "win/types.h"

#ifndef ERROR_NO_MORE_FILES
#define ERROR_NO_MORE_FILES 18L
#endif
#ifndef ERROR_BUFFER_OVERFLOW
#define ERROR_BUFFER_OVERFLOW 111L
#endif
#ifndef ERROR_DIRECTORY
#define ERROR_DIRECTORY 267L
#endif

// Threads and events. A thread handle is signalled when the thread has ended
// (its thread-local data already released); an auto-reset event releases one
// waiter per set and does not count sets.
#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu
#define STILL_ACTIVE 0x00000103u

typedef DWORD (*LPTHREAD_START_ROUTINE)(LPVOID param);

// Only flags 0 is supported (the thread runs at once); a stack size of 0 is
// the default.
QOVA_API HANDLE CreateThread(void* security, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                             LPVOID param, DWORD flags, LPDWORD threadId);
QOVA_API BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
QOVA_API DWORD GetCurrentThreadId(void);
QOVA_API void Sleep(DWORD milliseconds);
// Events are unnamed; a name is refused with ERROR_NOT_SUPPORTED.
QOVA_API HANDLE CreateEventW(void* security, BOOL manualReset, BOOL initialState, LPCWSTR name);
QOVA_API BOOL SetEvent(HANDLE event);
QOVA_API BOOL ResetEvent(HANDLE event);
QOVA_API DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);

// Private heaps. A heap handle is not a kernel handle: HeapDestroy ends it
// and frees every block still in it.
#define HEAP_NO_SERIALIZE 0x00000001
#define HEAP_ZERO_MEMORY 0x00000008
#define HEAP_REALLOC_IN_PLACE_ONLY 0x00000010

QOVA_API HANDLE HeapCreate(DWORD options, SIZE_T initialSize, SIZE_T maximumSize);
QOVA_API BOOL HeapDestroy(HANDLE heap);
QOVA_API HANDLE GetProcessHeap(void);
QOVA_API LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
QOVA_API LPVOID HeapReAlloc(HANDLE heap, DWORD flags, LPVOID mem, SIZE_T bytes);
QOVA_API BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID mem);
QOVA_API SIZE_T HeapSize(HANDLE heap, DWORD flags, LPCVOID mem);

// Temporary files. The temporary directory is the spooler's: "temp" in the
// system root, named C:\WINDOWS\temp\ with its closing backslash and created
// on first use.
QOVA_API DWORD GetTempPathW(DWORD bufferChars, LPWSTR buffer);
// `buffer` holds at least MAX_PATH characters.
QOVA_API UINT GetTempFileNameW(LPCWSTR pathName, LPCWSTR prefix, UINT unique, LPWSTR buffer);

// File search over one directory; '*' and '?' match case-insensitively.
struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    WCHAR cFileName[MAX_PATH];
    WCHAR cAlternateFileName[14];
};
typedef WIN32_FIND_DATAW* LPWIN32_FIND_DATAW;
static_assert(sizeof(WIN32_FIND_DATAW) == 592, "WIN32_FIND_DATAW layout");
static_assert(offsetof(WIN32_FIND_DATAW, nFileSizeHigh) == 28, "WIN32_FIND_DATAW layout");
static_assert(offsetof(WIN32_FIND_DATAW, cFileName) == 44, "WIN32_FIND_DATAW layout");
static_assert(offsetof(WIN32_FIND_DATAW, cAlternateFileName) == 564, "WIN32_FIND_DATAW layout");

QOVA_API HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data);
QOVA_API BOOL FindNextFileW(HANDLE search, LPWIN32_FIND_DATAW data);
QOVA_API BOOL FindClose(HANDLE search);

// Time.
struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek; // 0 = Sunday
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
typedef SYSTEMTIME* LPSYSTEMTIME;
static_assert(sizeof(SYSTEMTIME) == 16, "SYSTEMTIME layout");

QOVA_API void GetLocalTime(LPSYSTEMTIME out);
QOVA_API void GetSystemTime(LPSYSTEMTIME out);
// Milliseconds since the machine started; wraps after about 49.7 days.
QOVA_API DWORD GetTickCount(void);

// File times (100-ns intervals since 1601-01-01 UTC). Local time is the
// fixed clock's zone while a test fixes it, else the host's zone at that
// time. FALSE with ERROR_INVALID_PARAMETER for a null pointer or a time with
// its top bit set.
QOVA_API BOOL FileTimeToLocalFileTime(const FILETIME* utc, LPFILETIME local);
QOVA_API BOOL FileTimeToSystemTime(const FILETIME* time, LPSYSTEMTIME out);

// Dates and times as text. The stand-in has one locale, whose short formats
// are "yyyy/MM/dd" and "HH:mm:ss"; only those (a null format, any locale,
// flags 0 or LOCALE_NOUSEROVERRIDE) are written. A null time is the local
// time now. The answer counts the characters with the terminator (needed
// when `chars` is 0); 0 with ERROR_INSUFFICIENT_BUFFER when they do not fit,
// ERROR_INVALID_PARAMETER for an invalid time or a format given,
// ERROR_INVALID_FLAGS for other flags.
typedef DWORD LCID;
#define LOCALE_SYSTEM_DEFAULT 0x0800
#define LOCALE_USER_DEFAULT 0x0400
#define LOCALE_NOUSEROVERRIDE 0x80000000u
#ifndef ERROR_INVALID_FLAGS
#define ERROR_INVALID_FLAGS 1004L
#endif
QOVA_API int GetDateFormatW(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCWSTR format,
                            LPWSTR out, int chars);
QOVA_API int GetTimeFormatW(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR format,
                            LPWSTR out, int chars);
