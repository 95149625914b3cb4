// The printer-interface entry points of qovaui; the records and constants
// the spooler and applications hand them are in win/driverui.h.
// qovaui is loaded at run time by whoever calls it (LoadLibraryW, then
// GetProcAddress by these names); the loader starts it on the process's
// first load and stops it when the last reference goes.
#pragma once

#include "win/devmode.h"
#include "win/driverui.h"
#include "win/types.h"

// The record the common property-sheet library hands a sheet callback
// (win/compstui.h); kernel-mode builds of the tools see this header too.
struct PROPSHEETUI_INFO;

// The entry points, as callers bind them by name.
// DrvConvertDevMode takes the modes of common/cdm_convert.h: CDM_CONVERT (1),
// CDM_CONVERT351 (2) and CDM_DRIVER_DEFAULT (4).
typedef DWORD (*PFN_DrvDeviceCapabilities)(HANDLE printer, LPWSTR deviceName, WORD capability,
                                           void* output, DEVMODEW* devmode);
typedef BOOL (*PFN_DevQueryPrintEx)(PDEVQUERYPRINT_INFO info);
typedef BOOL (*PFN_DrvConvertDevMode)(LPWSTR printerName, DEVMODEW* in, DEVMODEW* out, LONG* size,
                                      DWORD mode);
typedef BOOL (*PFN_DrvUpgradePrinter)(DWORD level, BYTE* info);
typedef BOOL (*PFN_DrvPrinterEvent)(LPWSTR printerName, INT event, DWORD flags, LPARAM lParam);
typedef LONG (*PFN_DrvDocumentProperties)(HWND hwnd, HANDLE printer, LPWSTR deviceName,
                                          DEVMODEW* out, DEVMODEW* in, DWORD mode);
// The sheet callbacks the common property-sheet library calls (PFNPROPSHEETUI).
// With a null info record the document callback serves lParam, a
// DOCUMENTPROPERTYHEADER, without a user interface.
typedef LONG (*PFN_DrvDocumentPropertySheets)(PROPSHEETUI_INFO* info, LPARAM lParam);
typedef LONG (*PFN_DrvDevicePropertySheets)(PROPSHEETUI_INFO* info, LPARAM lParam);
// The document sheet as an application's advanced settings: 1 when the
// user confirmed it and the DEVMODE was written, 0 otherwise; the DEVMODE
// size for a null output.
typedef LONG (*PFN_DrvAdvancedDocumentProperties)(HWND hwnd, HANDLE printer, LPWSTR deviceName,
                                                  DEVMODEW* out, DEVMODEW* in);
// The printer's own sheet; FALSE when it could not be shown or its settings
// not stored. A user who may not write the printer's data sees them only.
typedef BOOL (*PFN_PrinterProperties)(HWND hwnd, HANDLE printer);

#ifdef QOVA_UI_BUILD
// The window procedure of the preview picture controls: paints the picture
// of the control id on WM_PAINT, then hands every message to the control's
// previous procedure.
typedef LRESULT (*PFN_bmp_ControlPaintProc)(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
QOVA_API LRESULT bmp_ControlPaintProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The watermark preview's window procedure: dragging the text with the mouse.
typedef LRESULT (*PFN_uiWMPreviewCtlProc)(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
QOVA_API LRESULT uiWMPreviewCtlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

QOVA_API DWORD DrvDeviceCapabilities(HANDLE printer, LPWSTR deviceName, WORD capability,
                                     void* output, DEVMODEW* devmode);
QOVA_API BOOL DevQueryPrintEx(PDEVQUERYPRINT_INFO info);
QOVA_API BOOL DrvConvertDevMode(LPWSTR printerName, DEVMODEW* in, DEVMODEW* out, LONG* size,
                                DWORD mode);
QOVA_API BOOL DrvUpgradePrinter(DWORD level, BYTE* info);
QOVA_API BOOL DrvPrinterEvent(LPWSTR printerName, INT event, DWORD flags, LPARAM lParam);
QOVA_API LONG DrvDocumentProperties(HWND hwnd, HANDLE printer, LPWSTR deviceName, DEVMODEW* out,
                                    DEVMODEW* in, DWORD mode);
QOVA_API LONG DrvDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam);
QOVA_API LONG DrvDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam);
QOVA_API LONG DrvAdvancedDocumentProperties(HWND hwnd, HANDLE printer, LPWSTR deviceName,
                                            DEVMODEW* out, DEVMODEW* in);
QOVA_API BOOL PrinterProperties(HWND hwnd, HANDLE printer);
#endif
