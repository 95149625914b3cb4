// The spooler: printers with access rights, printer and driver information,
// printer data and the forms database. Every information call uses the
// size-then-data protocol: a buffer too small fails with
// ERROR_INSUFFICIENT_BUFFER and the size needed.
#pragma once

#include "win/errors.h"
#include "win/spooltypes.h"
#include "win/types.h"

// A null `defaults` or DesiredAccess 0 asks for PRINTER_ACCESS_USE; more than
// the user holds on the printer fails with ERROR_ACCESS_DENIED.
QOVA_API BOOL OpenPrinterW(LPWSTR printerName, PHANDLE printer, LPPRINTER_DEFAULTSW defaults);
QOVA_API BOOL ClosePrinter(HANDLE printer);
// Level 2.
QOVA_API BOOL GetPrinterW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD bytes, LPDWORD needed);
// Levels 1, 2 and 3; a null environment is the local one, "Windows NT x86".
QOVA_API BOOL GetPrinterDriverW(HANDLE printer, LPWSTR environment, DWORD level, LPBYTE buffer,
                                DWORD bytes, LPDWORD needed);
// Level 1: the environment's driver directory, without the version folder.
QOVA_API BOOL GetPrinterDriverDirectoryW(LPWSTR server, LPWSTR environment, DWORD level,
                                         LPBYTE buffer, DWORD bytes, LPDWORD needed);

// Printer data. These answer an error code; the last error is not set.
// A value larger than `bytes` answers ERROR_MORE_DATA with its size.
QOVA_API DWORD GetPrinterDataW(HANDLE printer, LPWSTR valueName, LPDWORD type, LPBYTE data,
                               DWORD bytes, LPDWORD needed);
// Changing printer data needs PRINTER_ACCESS_ADMINISTER on the handle.
QOVA_API DWORD SetPrinterDataW(HANDLE printer, LPWSTR valueName, DWORD type, LPBYTE data,
                               DWORD bytes);
QOVA_API DWORD DeletePrinterDataW(HANDLE printer, LPWSTR valueName);

// The forms database of the printer: the built-in forms in Windows' order
// (position n is paper size n: Letter 1, A4 9), then the added forms in the
// order they were added. Level 1. Changes need PRINTER_ACCESS_ADMINISTER;
// built-in forms cannot be changed or deleted.
QOVA_API BOOL EnumFormsW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD bytes, LPDWORD needed,
                         LPDWORD returned);
QOVA_API BOOL GetFormW(HANDLE printer, LPWSTR formName, DWORD level, LPBYTE buffer, DWORD bytes,
                       LPDWORD needed);
// A name in use fails with ERROR_FILE_EXISTS.
QOVA_API BOOL AddFormW(HANDLE printer, DWORD level, LPBYTE form);
QOVA_API BOOL SetFormW(HANDLE printer, LPWSTR formName, DWORD level, LPBYTE form);
QOVA_API BOOL DeleteFormW(HANDLE printer, LPWSTR formName);
