// Document events: the calls GDI makes into a printer's user-interface
// library (its DrvDocumentEvent export) around what an application does on a
// printer DC. The library answers DOCUMENTEVENT_FAILURE to stop the call the
// event announces; any other answer lets it go on.
#pragma once

#include "win/devmode.h"
#include "win/types.h"

#define DOCUMENTEVENT_CREATEDCPRE 1
#define DOCUMENTEVENT_CREATEDCPOST 2
#define DOCUMENTEVENT_RESETDCPRE 3
#define DOCUMENTEVENT_RESETDCPOST 4
#define DOCUMENTEVENT_STARTDOC 5
#define DOCUMENTEVENT_STARTDOCPRE DOCUMENTEVENT_STARTDOC
#define DOCUMENTEVENT_STARTPAGE 6
#define DOCUMENTEVENT_ENDPAGE 7
#define DOCUMENTEVENT_ENDDOC 8
#define DOCUMENTEVENT_ENDDOCPRE DOCUMENTEVENT_ENDDOC
#define DOCUMENTEVENT_ABORTDOC 9
#define DOCUMENTEVENT_DELETEDC 10
#define DOCUMENTEVENT_ESCAPE 11
#define DOCUMENTEVENT_ENDDOCPOST 12
#define DOCUMENTEVENT_STARTDOCPOST 13

#define DOCUMENTEVENT_SUCCESS 1
#define DOCUMENTEVENT_UNSUPPORTED 0
#define DOCUMENTEVENT_FAILURE (-1)

// What comes with each event (the DC is null for DOCUMENTEVENT_CREATEDCPRE,
// and for DOCUMENTEVENT_CREATEDCPOST when the DC could not be made):
//   CREATEDCPRE   in: DOCEVENT_CREATEDCPRE; out: a DEVMODEW* the library may
//                 set to a DEVMODE the DC is to be made with instead
//   CREATEDCPOST  in: that DEVMODEW* (null when none was set)
//   RESETDCPRE    in: the application's DEVMODEW*; out: a DEVMODEW* as above
//   RESETDCPOST   in: the DEVMODEW* set at RESETDCPRE
//   STARTDOCPRE   in: the application's DOCINFOW*
//   STARTDOCPOST  in: the job id (LONG)
//   ESCAPE        in: DOCEVENT_ESCAPE; out: the application's output buffer
//   the others    nothing
struct DOCEVENT_CREATEDCPRE {
    PWSTR pszDriver;
    PWSTR pszDevice;
    DEVMODEW* pdm;
    BOOL bIC;
};
struct DOCEVENT_ESCAPE {
    int iEscape;
    int cjInput;
    PVOID pvInData;
};

typedef INT (*PFN_DrvDocumentEvent)(HANDLE hPrinter, HDC hdc, INT iEsc, ULONG cbIn, PVOID pvIn,
                                    ULONG cbOut, PVOID pvOut);
