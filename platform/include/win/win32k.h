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
QOVA_API ULONG EngGetLastError(void);
QOVA_API void EngSetLastError(ULONG code);
