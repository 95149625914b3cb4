// The forms services of the build: the spooler's in user mode, the graphics
// engine's in kernel mode. Both behave as EnumFormsW and GetFormW.
#pragma once

#include "win/spooltypes.h"

BOOL cmn_EnumForms(HANDLE printer, DWORD level, LPBYTE buffer, DWORD bytes, LPDWORD needed,
                   LPDWORD returned);
BOOL cmn_GetForm(HANDLE printer, LPWSTR name, DWORD level, LPBYTE buffer, DWORD bytes,
                 LPDWORD needed);
