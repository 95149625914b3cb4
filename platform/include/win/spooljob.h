// The spooler's job path: documents started on a printer handle, their
// spooled data, and the hand-off of that data to the printer's port, either
// unchanged or through the user-mode driver that the printer-data value
// "SPLUserModePrinterDriver" names.
//
// A job is printed when its document ends: the spooler opens a handle of its
// own on the printer, loads the user-mode driver from the driver directory
// by full path and calls DrvSplStartDoc, DrvSplWritePrinter for each chunk of
// the spooled data, DrvSplEndDoc and DrvSplClose; a cancel while the job
// prints calls DrvSplAbort first. WritePrinter on the spooler's handle goes
// to the port. Without the value the spooled data goes to the port as it is.
#pragma once

#include "win/errors.h"
#include "win/kernel32.h" // SYSTEMTIME
#include "win/spooltypes.h"
#include "win/types.h"

#ifndef ERROR_WRITE_FAULT
#define ERROR_WRITE_FAULT 29L
#endif
#ifndef ERROR_PRINT_CANCELLED
#define ERROR_PRINT_CANCELLED 63L
#endif
#ifndef ERROR_BUSY
#define ERROR_BUSY 170L
#endif
#ifndef ERROR_CAN_NOT_COMPLETE
#define ERROR_CAN_NOT_COMPLETE 1003L
#endif
#ifndef ERROR_INVALID_DATATYPE
#define ERROR_INVALID_DATATYPE 1804L
#endif
#ifndef ERROR_SPL_NO_STARTDOC
#define ERROR_SPL_NO_STARTDOC 3004L
#endif

struct DOC_INFO_1W {
    LPWSTR pDocName;
    LPWSTR pOutputFile;
    LPWSTR pDatatype;
};
typedef DOC_INFO_1W* LPDOC_INFO_1W;

#define JOB_STATUS_PAUSED 0x00000001u
#define JOB_STATUS_ERROR 0x00000002u
#define JOB_STATUS_DELETING 0x00000004u
#define JOB_STATUS_SPOOLING 0x00000008u
#define JOB_STATUS_PRINTING 0x00000010u
#define JOB_STATUS_PRINTED 0x00000080u
#define JOB_STATUS_DELETED 0x00000100u

#define JOB_CONTROL_CANCEL 3
#define JOB_CONTROL_DELETE 5

struct JOB_INFO_1W {
    DWORD JobId;
    LPWSTR pPrinterName;
    LPWSTR pMachineName;
    LPWSTR pUserName;
    LPWSTR pDocument;
    LPWSTR pDatatype;
    LPWSTR pStatus;
    DWORD Status;
    DWORD Priority;
    DWORD Position;
    DWORD TotalPages;
    DWORD PagesPrinted;
    SYSTEMTIME Submitted;
};
typedef JOB_INFO_1W* PJOB_INFO_1W;

// Level 1; the data type must be null or "RAW", and output is never
// redirected to a file (pOutputFile must be null). The job id, or 0.
QOVA_API DWORD StartDocPrinterW(HANDLE printer, DWORD level, LPBYTE docInfo);
// Ends the document and prints the job before returning. A job that fails
// while it prints still ends the document: GetJobW tells the failure.
QOVA_API BOOL EndDocPrinter(HANDLE printer);
// Deletes the document started on the handle; nothing is printed.
QOVA_API BOOL AbortPrinter(HANDLE printer);
// On a handle with a document: appends to the spooled data. On the handle
// the spooler gives the user-mode driver: writes to the port. A write that
// takes fewer bytes answers TRUE with the count; after a failed write every
// later one fails too.
QOVA_API BOOL WritePrinter(HANDLE printer, LPVOID buffer, DWORD bytes, LPDWORD written);
// Level 1, size-then-data protocol. Printed jobs are kept until deleted.
QOVA_API BOOL GetJobW(HANDLE printer, DWORD jobId, DWORD level, LPBYTE buffer, DWORD bytes,
                      LPDWORD needed);
// Level 0 with JOB_CONTROL_CANCEL or JOB_CONTROL_DELETE only.
QOVA_API BOOL SetJobW(HANDLE printer, DWORD jobId, DWORD level, LPBYTE job, DWORD command);

// The hooks of a user-mode driver.
typedef HANDLE (*PFN_DrvSplStartDoc)(HANDLE printer, DWORD jobId);
typedef BOOL (*PFN_DrvSplWritePrinter)(HANDLE job, LPVOID buffer, DWORD bytes, LPDWORD written);
typedef BOOL (*PFN_DrvSplEndDoc)(HANDLE job);
typedef BOOL (*PFN_DrvSplAbort)(HANDLE job);
typedef void (*PFN_DrvSplClose)(HANDLE job);
