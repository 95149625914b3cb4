// Graphics-engine services that kernel-mode driver code may call.
#pragma once

#include "win/errors.h"
#include "win/types.h"

#define FL_ZERO_MEMORY 0x00000001
#define FL_NONPAGED_MEMORY 0x00000002

// Pool memory, tagged as the engine tags it.
QOVA_API PVOID EngAllocMem(ULONG flags, ULONG bytes, ULONG tag);
QOVA_API void EngFreeMem(PVOID p);

// Module services: a whole file loaded read-only.
QOVA_API HANDLE EngLoadModule(LPWSTR path);
QOVA_API PVOID EngMapModule(HANDLE module, PULONG size);
QOVA_API void EngFreeModule(HANDLE module);
// A resource of a module loaded with EngLoadModule, by numeric name and type;
// the data stay valid until the module is freed.
QOVA_API PVOID EngFindResource(HANDLE module, int name, int type, PULONG size);

// Text conversion. The counts are in bytes; the result is the number of bytes
// written to the destination, or -1.
QOVA_API INT EngMultiByteToWideChar(UINT codePage, LPWSTR wide, INT wideBytes, LPSTR mb,
                                    INT mbBytes);
QOVA_API INT EngWideCharToMultiByte(UINT codePage, LPWSTR wide, INT wideBytes, LPSTR mb,
                                    INT mbBytes);
QOVA_API void EngMultiByteToUnicodeN(LPWSTR uni, ULONG maxBytes, PULONG bytesOut, PCHAR mb,
                                     ULONG mbBytes);
QOVA_API void EngUnicodeToMultiByteN(PCHAR mb, ULONG maxBytes, PULONG bytesOut, PWSTR uni,
                                     ULONG uniBytes);
// The system's OEM and ANSI code pages.
QOVA_API void EngGetCurrentCodePage(PUSHORT oemCodePage, PUSHORT ansiCodePage);
// The local time, from the base services' clock.
typedef struct _ENG_TIME_FIELDS {
    USHORT usYear;
    USHORT usMonth;
    USHORT usDay;
    USHORT usHour;
    USHORT usMinute;
    USHORT usSecond;
    USHORT usMilliseconds;
    USHORT usWeekday; // Sunday 0
} ENG_TIME_FIELDS, *PENG_TIME_FIELDS;
QOVA_API void EngQueryLocalTime(PENG_TIME_FIELDS out);
QOVA_API ULONG EngGetLastError(void);
QOVA_API void EngSetLastError(ULONG code);

// Printer services of the engine: the spooler's printer handle as the driver
// received it, and the engine's device behind a printer DC.
#include "win/spooltypes.h"

typedef struct HDEV__* HDEV;

// As GetPrinterW, GetPrinterDataW, EnumFormsW and GetFormW.
QOVA_API BOOL EngGetPrinter(HANDLE printer, DWORD level, LPBYTE buffer, DWORD bytes,
                            LPDWORD needed);
QOVA_API DWORD EngGetPrinterData(HANDLE printer, LPWSTR valueName, LPDWORD type, LPBYTE data,
                                 DWORD bytes, LPDWORD needed);
QOVA_API BOOL EngEnumForms(HANDLE printer, DWORD level, LPBYTE buffer, DWORD bytes, LPDWORD needed,
                           LPDWORD returned);
QOVA_API BOOL EngGetForm(HANDLE printer, LPWSTR formName, DWORD level, LPBYTE buffer, DWORD bytes,
                         LPDWORD needed);
// The full paths of the printer's data file and graphics driver file. The
// strings belong to the device and live as long as it; null when unknown.
QOVA_API LPWSTR EngGetPrinterDataFileName(HDEV device);
QOVA_API LPWSTR EngGetDriverName(HDEV device);
