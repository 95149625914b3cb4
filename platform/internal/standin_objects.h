// Kernel-object handles for objects that other stand-in libraries own (the
// access token of advapi32), so that CloseHandle closes them as on Windows.
// Only the platform's own libraries use this.
#pragma once

#include "win/types.h"

typedef void (*STANDIN_CLOSE_PROC)(void* object);

// Registers `object`; CloseHandle later calls `close(object)` once.
QOVA_API HANDLE Standin_CreateObjectHandle(void* object, STANDIN_CLOSE_PROC close);
// The object behind a live handle created with the same close procedure,
// else null with ERROR_INVALID_HANDLE.
QOVA_API void* Standin_ObjectFromHandle(HANDLE h, STANDIN_CLOSE_PROC close);
