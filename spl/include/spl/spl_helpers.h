// The helper libraries of the spool side: loaded from the library's own
// directory when it is attached, their entry points bound by name, freed when
// it is detached. Every pointer is null when its library or its entry point
// is missing, and the feature that needs it is then off. Written once at
// attach, only read afterwards.
#pragma once

// The helpers' entry-point types come with their own headers; the helpers
// are still bound by name at run time, never linked.
#include "qovadlut.h"
#include "qovaimg.h"
#include "qovajpeg.h"
#include "qovanet.h"

#include "win/types.h"

// The string ids of the helper libraries' file names.
constexpr UINT IDS_DLL_DLUT = 1000;
constexpr UINT IDS_DLL_JPEG = 1001;
constexpr UINT IDS_DLL_IMG = 1002;
constexpr UINT IDS_DLL_NET = 1003;

extern HINSTANCE hInst;
extern HMODULE hDllModuleDlut, hDllModuleJpeg, hDllModuleImg, hDllModuleNet;
extern PFN_IsSupportMMX gpfnIsSupportMMX;
extern PFN_IsSupportCPUID gpfnIsSupportCPUID;
extern PFN_DLUTFunc gpfnDLUTFunc, gpfnDLUTFuncMMX;
extern PFN_JVXZJC gpfnJVXZJC;
extern PFN_TPE_LoadTPE32 gpfnTPE_LoadTPE32;
extern PFN_TPE_FreeTPE32 gpfnTPE_FreeTPE32;
extern PFN_TPE_ColorConvert32 gpfnTPE_ColorConvert32;
extern PFN_TPE_CreateParam32 gpfnTPE_CreateParam32;
extern PFN_TPE_DeleteParam32 gpfnTPE_DeleteParam32;
extern PFN_TPE_CreateParam_Begin32 gpfnTPE_CreateParam_Begin32;
extern PFN_TPE_CreateParam_End32 gpfnTPE_CreateParam_End32;
extern PFN_JvGetIpAddress gpfnJvGetIpAddress;

// The library's entry point: process attach loads the helpers (TRUE whatever
// failed), process detach frees them; other reasons do nothing.
BOOL DllEntryPoint(HINSTANCE instance, DWORD reason, LPVOID reserved);
