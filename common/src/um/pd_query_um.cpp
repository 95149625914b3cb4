// User-mode printer-data read: the spooler's own.
#include "common/pd_printerdata.h"

#include "win/winspool.h"

DWORD pd_QueryPrinterValue(HANDLE printer, const WCHAR* name, DWORD* type, BYTE* data, DWORD bytes,
                           DWORD* needed) {
    return GetPrinterDataW(printer, (LPWSTR)name, type, data, bytes, needed);
}
