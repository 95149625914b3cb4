// Controls of the spooler stand-in: installing printers and their access
// rights, where a port's bytes go, write faults, and what a job spooled and
// printed. Tools and tests use them; the system never sees them.
#pragma once

#include "win/spooljob.h"
#include "win/winspool.h"

// Installing a printer. The files
// are expected in the driver directory already; nothing is copied. File
// names without a path are taken from the driver directory.
struct STANDIN_PRINTER_SETUP {
    LPCWSTR pPrinterName;
    LPCWSTR pDriverName;
    LPCWSTR pPortName;
    LPCWSTR pDataFile;
    LPCWSTR pDriverPath;      // optional: the graphics driver file
    LPCWSTR pConfigFile;      // optional: the user-interface file
    LPCWSTR pHelpFile;        // optional: the driver key's "Help File"
    LPCWSTR pDependentFiles;  // optional: names, each ended by NUL, the list by another
    const DEVMODEW* pDevMode; // optional: the printer's default DEVMODE (dmSize + dmDriverExtra)
    DWORD Attributes;         // 0: PRINTER_ATTRIBUTE_LOCAL
};
// FALSE with ERROR_PRINTER_ALREADY_EXISTS, ERROR_INVALID_PRINTER_NAME or
// ERROR_INVALID_PARAMETER.
QOVA_API BOOL Standin_AddPrinterEx(const STANDIN_PRINTER_SETUP* setup);
QOVA_API BOOL Standin_AddPrinter(LPCWSTR printerName, LPCWSTR driverName, LPCWSTR dataFile,
                                 LPCWSTR portName);
// The rights a user holds on a printer, in place of the default
// (administrators PRINTER_ALL_ACCESS, other users PRINTER_READ).
QOVA_API BOOL Standin_SetPrinterAccess(LPCWSTR printerName, LPCWSTR userName, ACCESS_MASK rights);

// Colour profiles associated with a printer (none until one is), as
// EnumICMProfilesW lists them for a DC of the printer: `profile` is the
// profile's path. The profiles of a printer handle as a list of texts each
// ended by NUL and the list by another (`needed` characters); FALSE with
// ERROR_INSUFFICIENT_BUFFER when they do not fit.
QOVA_API BOOL Standin_AssociateColorProfile(LPCWSTR printerName, LPCWSTR profile);
QOVA_API BOOL Standin_GetColorProfiles(HANDLE printer, LPWSTR buffer, DWORD chars, LPDWORD needed);

// Port and job settings belong to a printer of the current system root and apply to jobs that start
// printing afterwards.

// Where the port's bytes go. Memory (the default): kept with each job, read
// with Standin_GetJobData. A file: created afresh for each job; a Windows
// path lands inside the system root, a host path starts with '/'; paths with
// ".." components or without a root are refused with ERROR_INVALID_NAME.
// Jobs to a file port print one after another.
#define STANDIN_PORT_MEMORY 0
#define STANDIN_PORT_FILE 1
struct STANDIN_PORT_SINK {
    DWORD Kind;
    LPCWSTR pPath;
};
QOVA_API BOOL Standin_SetPortSink(LPCWSTR printerName, const STANDIN_PORT_SINK* sink);

// Write faults, counted per job from its first write. FailCall: index of the
// first write that fails (with Error, default ERROR_WRITE_FAULT); it and every
// later one fail. ShortCall: index of a write that takes only ShortBytes.
// MaxBytesPerCall: no write takes more. -1 and 0 switch a fault off.
struct STANDIN_WRITE_FAULTS {
    LONG FailCall;
    LONG ShortCall;
    DWORD ShortBytes;
    DWORD MaxBytesPerCall;
    DWORD Error;
};
// Faults of writes to the port, and of writes into the spooled data
// (WritePrinter on a document, EngWritePrinter). Null clears them.
QOVA_API BOOL Standin_SetPortFaults(LPCWSTR printerName, const STANDIN_WRITE_FAULTS* faults);
QOVA_API BOOL Standin_SetSpoolFaults(LPCWSTR printerName, const STANDIN_WRITE_FAULTS* faults);
// The size of the pieces handed to DrvSplWritePrinter (default 65536).
QOVA_API BOOL Standin_SetDespoolChunk(LPCWSTR printerName, DWORD bytes);

// A job's spooled data, or what its memory port received; size-then-data.
#define STANDIN_JOB_SPOOLED 0
#define STANDIN_JOB_PORT 1
QOVA_API BOOL Standin_GetJobData(DWORD jobId, DWORD which, LPBYTE buffer, DWORD bytes,
                                 LPDWORD needed);

// How a job printed. Error is the first failure: ERROR_INVALID_NAME (the
// value names no file of the driver directory), ERROR_MOD_NOT_FOUND or
// ERROR_PROC_NOT_FOUND (library or hook missing), ERROR_CAN_NOT_COMPLETE
// (DrvSplStartDoc gave no job), ERROR_WRITE_FAULT (DrvSplWritePrinter failed),
// the port's error, or ERROR_PRINT_CANCELLED.
struct STANDIN_JOB_RESULT {
    DWORD Status;
    DWORD Error;
    BOOL UserModeDriver;
    ULONGLONG SpooledBytes;
    ULONGLONG PortBytes;
};
QOVA_API BOOL Standin_GetJobResult(DWORD jobId, STANDIN_JOB_RESULT* result);

// Forgets a job that is over (printed or deleted): it leaves the queue with
// its spool file, and its data and result can no longer be read. For a
// process that runs many jobs on one machine, whose queue would otherwise
// keep every one. FALSE with ERROR_INVALID_PARAMETER for a job it does not
// know, ERROR_BUSY for one still spooling or printing.
QOVA_API BOOL Standin_ForgetJob(DWORD jobId);
