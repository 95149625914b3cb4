// What the spooler and applications hand a printer's user-interface
// library: the requests of the document-properties, device-capability,
// printer-event, upgrade and print-check calls, with their modes and
// answers.
#pragma once

#include "win/devmode.h"
#include "win/types.h"

// fMode bits of the document-properties calls.
#define DM_UPDATE 1
#define DM_COPY 2
#define DM_PROMPT 4
#define DM_MODIFY 8
#define DM_IN_BUFFER DM_MODIFY
#define DM_OUT_BUFFER DM_COPY
#define DM_IN_PROMPT DM_PROMPT
#define DM_OUT_DEFAULT DM_UPDATE
#define DM_ADVANCED 0x10
#define DM_NOPERMISSION 0x20

// Device-capability indices of DrvDeviceCapabilities.
#define DC_FIELDS 1
#define DC_PAPERS 2
#define DC_PAPERSIZE 3
#define DC_MINEXTENT 4
#define DC_MAXEXTENT 5
#define DC_BINS 6
#define DC_DUPLEX 7
#define DC_SIZE 8
#define DC_EXTRA 9
#define DC_VERSION 10
#define DC_DRIVER 11
#define DC_BINNAMES 12
#define DC_ENUMRESOLUTIONS 13
#define DC_FILEDEPENDENCIES 14
#define DC_TRUETYPE 15
#define DC_PAPERNAMES 16
#define DC_ORIENTATION 17
#define DC_COPIES 18

// DC_TRUETYPE answers.
#define DCTT_BITMAP 0x1
#define DCTT_DOWNLOAD 0x2
#define DCTT_SUBDEV 0x4

// Characters of one DC_BINNAMES and one DC_PAPERNAMES entry; a name that
// fills its entry has no terminator.
#define CCHBINNAME 24
#define CCHPAPERNAME 64

// DrvPrinterEvent events.
#define PRINTER_EVENT_ADD_CONNECTION 1
#define PRINTER_EVENT_DELETE_CONNECTION 2
#define PRINTER_EVENT_INITIALIZE 3
#define PRINTER_EVENT_DELETE 4
#define PRINTER_EVENT_CACHE_REFRESH 5
#define PRINTER_EVENT_CACHE_DELETE 6

// What the spooler asks a driver to check before a job prints. The error
// text buffer holds cchErrorStr characters; cchNeeded receives the length
// of the whole text with its terminator.
struct DEVQUERYPRINT_INFO {
    WORD cbSize;
    WORD Level;
    HANDLE hPrinter;
    DEVMODEW* pDevMode;
    LPWSTR pszErrorStr;
    DWORD cchErrorStr;
    DWORD cchNeeded;
};
typedef DEVQUERYPRINT_INFO* PDEVQUERYPRINT_INFO;

struct DRIVER_UPGRADE_INFO_1W {
    LPWSTR pPrinterName;
    LPWSTR pOldDriverDirectory;
};
typedef DRIVER_UPGRADE_INFO_1W* PDRIVER_UPGRADE_INFO_1W;

// The document-properties request. cbOut is the size of the buffer at
// pdmOut; the driver sets it to the size of its DEVMODE.
struct DOCUMENTPROPERTYHEADER {
    WORD cbSize;
    WORD Reserved;
    HANDLE hPrinter;
    LPWSTR pszPrinterName;
    DEVMODEW* pdmIn;
    DEVMODEW* pdmOut;
    DWORD cbOut;
    DWORD fMode;
};
typedef DOCUMENTPROPERTYHEADER* PDOCUMENTPROPERTYHEADER;

// The device-properties request: the printer whose settings the sheet shows.
// cbSize is the record's size (12 where pointers have 32 bits).
struct DEVICEPROPERTYHEADER {
    WORD cbSize;
    WORD Flags; // DPS_* bits
    HANDLE hPrinter;
    LPWSTR pszPrinterName;
};
typedef DEVICEPROPERTYHEADER* PDEVICEPROPERTYHEADER;
// The caller may not change the printer's settings.
#define DPS_NOPERMISSION 0x0001
