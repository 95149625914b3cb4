// Test controls of the stand-in's files: a hook that stands for another
// process acting on a file in the moment after it was created, and a disk
// that fills up, under temporary files or under any file. Tools and tests use them; the system
// never does.
#pragma once

#include "win/types.h"

// Called with the host path of every file the stand-in has just created for
// its caller (a name claimed by GetTempFileNameW, a file made by CreateFileW
// with CREATE_NEW), before that call returns. Null removes the hook.
typedef void (*STANDIN_FILE_CREATED_HOOK)(const char* hostPath, void* context);
QOVA_API void Standin_SetFileCreatedHook(STANDIN_FILE_CREATED_HOOK hook, void* context);

// A write that would make a file opened with FILE_ATTRIBUTE_TEMPORARY longer
// than `bytes` fails with ERROR_DISK_FULL and writes nothing, as on a full
// disk. 0 removes the limit.
QOVA_API void Standin_SetTemporaryFileLimit(DWORD bytes);

// A write through WriteFile that would make any file longer than `bytes`
// writes what still fits, reports that count and fails with
// ERROR_DISK_FULL: a short write. 0 removes the limit.
QOVA_API void Standin_SetFileWriteLimit(DWORD bytes);
