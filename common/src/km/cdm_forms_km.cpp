// Kernel-mode forms services: the engine's, for the printer handle the
// engine gave the renderer.
#include "../cdm_forms_platform.h"

#include "win/win32k.h"

BOOL cmn_EnumForms(HANDLE printer, DWORD level, LPBYTE buffer, DWORD bytes, LPDWORD needed,
                   LPDWORD returned) {
    return EngEnumForms(printer, level, buffer, bytes, needed, returned);
}

BOOL cmn_GetForm(HANDLE printer, LPWSTR name, DWORD level, LPBYTE buffer, DWORD bytes,
                 LPDWORD needed) {
    return EngGetForm(printer, name, level, buffer, bytes, needed);
}
