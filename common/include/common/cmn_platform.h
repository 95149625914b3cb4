// The device model library runs in three deliverables: two user-mode ones
// (global memory, file mapping) and the kernel-mode renderer (engine pool
// memory, engine module services). This is the one seam between them.
#pragma once

#include "win/types.h"

// Zero-filled memory of the build's kind; null when it runs out.
void* cmn_AllocZero(size_t bytes);
void cmn_Free(void* p);

// Code-page conversion (code page 0 = the system ANSI code page). With a null
// destination the result is the number of units the conversion needs; else the
// number written, which is never more than the capacity. 0 on failure.
int cmn_MbToWc(UINT codePage, const char* mb, int mbBytes, WCHAR* out, int outChars);
int cmn_WcToMb(UINT codePage, const WCHAR* w, int wChars, char* out, int outBytes);

// A read-only view of a whole file. `view` is what UNMAPFILE needs to release
// it again; the bytes at `base` stay valid until then.
BOOL MAPFILE(const WCHAR* path, HANDLE* view, void** base, DWORD* size);
void UNMAPFILE(HANDLE view, void* base);

// The printer-driver directory: the system directory followed by
// "\spool\drivers\w32x86\2", terminated. Characters written without the NUL;
// 0 when it does not fit or the build has no such directory (kernel mode,
// which never reads files of its own there).
UINT cmn_GetDriverDirectory(WCHAR* out, UINT capacity);
