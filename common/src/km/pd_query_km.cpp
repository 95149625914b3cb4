// Kernel-mode printer-data read: the graphics engine's printer service.
#include "common/pd_printerdata.h"

#include "win/win32k.h"

DWORD pd_QueryPrinterValue(HANDLE printer, const WCHAR* name, DWORD* type, BYTE* data, DWORD bytes,
                           DWORD* needed) {
    return EngGetPrinterData(printer, (LPWSTR)name, type, data, bytes, needed);
}
