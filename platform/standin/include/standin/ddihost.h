// The graphics engine's side of a printer driver, for tests and tools: it
// loads a driver library, enables it and drives device contexts through the
// driver's table in the order GDI uses. A document started on a device
// context starts a spooler job on its printer; what the driver writes with
// EngWritePrinter is that job's spooled data, printed when the document ends.
//
// Creating a DC: DrvEnablePDEV, DrvCompletePDEV, DrvEnableSurface. A document:
// StartDocPrinterW and DrvStartDoc; per page DrvStartPage ... DrvSendPage;
// DrvEndDoc and EndDocPrinter. ResetDC: DrvEnablePDEV, DrvCompletePDEV and
// DrvEnableSurface for the new PDEV, DrvResetPDEV (old, new), then
// DrvDisableSurface and DrvDisablePDEV for the old one, and DrvStartDoc again
// on the new surface when a document is open. Deleting a DC: DrvDisableSurface,
// DrvDisablePDEV.
//
// Calls on one DC come from one thread at a time, as GDI serialises them.
// Failures answer FALSE (or null, or 0) with the last error the driver set,
// or ERROR_GEN_FAILURE when it set none.
#pragma once

#include "win/winddi.h"

#ifndef ERROR_GEN_FAILURE
#define ERROR_GEN_FAILURE 31L
#endif
#ifndef ERROR_BAD_DRIVER
#define ERROR_BAD_DRIVER 2001L
#endif
#ifndef ERROR_BUSY
#define ERROR_BUSY 170L
#endif

// The engine version the host reports to DrvEnableDriver by default.
#define STANDIN_ENGINE_VERSION DDI_DRIVER_VERSION_NT4
// The pattern surfaces offered to DrvEnablePDEV.
#define STANDIN_DDI_PATTERNS 6

struct STANDIN_DDI_DRIVER;
struct STANDIN_DDI_DC;

// Loads the driver library by path (as LoadLibraryW maps it) and calls
// DrvEnableDriver with `engineVersion` and `cjEnableData` (0: the defaults,
// STANDIN_ENGINE_VERSION and sizeof(DRVENABLEDATA)). The table must hold
// DrvEnablePDEV, DrvCompletePDEV, DrvDisablePDEV, DrvEnableSurface and
// DrvDisableSurface, each index once and below INDEX_LAST, else the load fails
// with ERROR_BAD_DRIVER. Loading the same library again shares the driver.
QOVA_API STANDIN_DDI_DRIVER* Standin_DdiHostLoadDriver(LPCWSTR path, ULONG engineVersion,
                                                       ULONG cjEnableData);
// Calls DrvDisableDriver when the table has it and unloads the library when
// the last load is undone. FALSE with ERROR_BUSY while DCs exist.
QOVA_API BOOL Standin_DdiHostUnloadDriver(STANDIN_DDI_DRIVER* driver);
QOVA_API const DRVENABLEDATA* Standin_DdiHostEnableData(STANDIN_DDI_DRIVER* driver);
// The table's entry point for a function index, or null.
QOVA_API PFN Standin_DdiHostFunction(STANDIN_DDI_DRIVER* driver, ULONG index);

// Every call the host made into the driver, in order, while the host
// records (Standin_DdiHostRecordCalls): a test's record, kept off for jobs,
// whose calls would otherwise pile up for the process's life. DrvEnableDriver
// is logged with the index STANDIN_DDI_ENABLE_DRIVER. The result of a call
// without one is 0; the error is the last error after the call.
#define STANDIN_DDI_ENABLE_DRIVER 0xFFFFFFFFu
struct STANDIN_DDI_CALL {
    ULONG iFunc;
    DHPDEV dhpdev; // the PDEV the call was for, null for driver-wide calls
    INT_PTR result;
    ULONG error;
    BOOL refused; // the host did not call the driver (not hooked, not claimed)
};
// Copies up to `max` records and answers how many there are.
QOVA_API ULONG Standin_DdiHostCalls(STANDIN_DDI_DRIVER* driver, STANDIN_DDI_CALL* calls, ULONG max);
QOVA_API void Standin_DdiHostClearCalls(STANDIN_DDI_DRIVER* driver);
// Whether the host logs the calls of every driver of the process from now
// on (off at the start); turning it off keeps what was logged.
QOVA_API void Standin_DdiHostRecordCalls(BOOL on);

// A printer DC on the printer `printerName` (opened with PRINTER_ACCESS_USE
// for the DC's life) with the application's DEVMODE (null: none), copied
// bounded by its dmSize and dmDriverExtra.
QOVA_API STANDIN_DDI_DC* Standin_DdiHostCreateDC(STANDIN_DDI_DRIVER* driver, LPCWSTR printerName,
                                                 const DEVMODEW* devmode);
// Aborts an open document first.
QOVA_API void Standin_DdiHostDeleteDC(STANDIN_DDI_DC* dc);
// Not while a page is open (ERROR_INVALID_PARAMETER). When DrvResetPDEV fails
// the new PDEV is dropped and the DC keeps the old one.
QOVA_API BOOL Standin_DdiHostResetDC(STANDIN_DDI_DC* dc, const DEVMODEW* devmode);

// The job id, or 0.
QOVA_API DWORD Standin_DdiHostStartDoc(STANDIN_DDI_DC* dc, LPCWSTR docName);
QOVA_API BOOL Standin_DdiHostStartPage(STANDIN_DDI_DC* dc);
// EndPage: DrvSendPage; the page is closed whatever the driver answers.
QOVA_API BOOL Standin_DdiHostEndPage(STANDIN_DDI_DC* dc);
// Not while a page is open. The job is ended (and printed) whatever DrvEndDoc
// answers; the result is FALSE when either failed.
QOVA_API BOOL Standin_DdiHostEndDoc(STANDIN_DDI_DC* dc);
// DrvEndDoc with ED_ABORTDOC, then AbortPrinter: nothing is printed.
QOVA_API BOOL Standin_DdiHostAbortDoc(STANDIN_DDI_DC* dc);
// DrvEscape on the DC's surface; 0 when the driver has none.
QOVA_API ULONG Standin_DdiHostEscape(STANDIN_DDI_DC* dc, ULONG iEsc, ULONG cjIn, PVOID pvIn,
                                     ULONG cjOut, PVOID pvOut);

// The DC's current PDEV and what came with it.
QOVA_API SURFOBJ* Standin_DdiHostSurface(STANDIN_DDI_DC* dc);
QOVA_API DHPDEV Standin_DdiHostPdev(STANDIN_DDI_DC* dc);
QOVA_API HDEV Standin_DdiHostDevice(STANDIN_DDI_DC* dc);
QOVA_API HANDLE Standin_DdiHostPrinter(STANDIN_DDI_DC* dc);
QOVA_API const GDIINFO* Standin_DdiHostGdiInfo(STANDIN_DDI_DC* dc);
QOVA_API const DEVINFO* Standin_DdiHostDevInfo(STANDIN_DDI_DC* dc);
// The job of the open document, else of the last one; 0 before the first.
QOVA_API DWORD Standin_DdiHostJobId(STANDIN_DDI_DC* dc);

// Live engine objects, for leak checks around a driver's life.
QOVA_API long Standin_EngLiveSurfaces(void);
QOVA_API long Standin_EngLivePalettes(void);
