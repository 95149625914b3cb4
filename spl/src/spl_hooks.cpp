// The spooler's hooks. Every one checks the job handle before it touches it.
#include "spl/xlcom.h"

#include "win/spooljob.h"

QOVA_API HANDLE DrvSplStartDoc(HANDLE printer, DWORD jobId) {
    return XlCom_StartDoc(printer, jobId, Parser);
}

QOVA_API BOOL DrvSplWritePrinter(HANDLE job, LPVOID buffer, DWORD bytes, LPDWORD written) {
    XlComContext* c = XlCom_FromHandle(job);
    if (!c) return FALSE;
    return DataAvail(c, static_cast<const BYTE*>(buffer), bytes, written);
}

// Pages are found in the stream itself.
QOVA_API BOOL DrvSplStartPage(HANDLE job) {
    return XlCom_FromHandle(job) ? TRUE : FALSE;
}

QOVA_API BOOL DrvSplEndPage(HANDLE job) {
    return XlCom_FromHandle(job) ? TRUE : FALSE;
}

// The parser has finished before the closing UEL goes out, so the UEL is the
// last byte of the job and only this thread touches the output.
QOVA_API BOOL DrvSplEndDoc(HANDLE job) {
    XlComContext* c = XlCom_FromHandle(job);
    if (!c) return FALSE;
    XlCom_EndInput(c);
    if (UmThroughFramed(c->umThroughMode)) {
        static const char kUel[] = "\x1B%-12345X";
        PutData(c, kUel, sizeof kUel - 1);
    }
    return TRUE;
}

// Input is still read to its end; only the output stops.
QOVA_API BOOL DrvSplAbort(HANDLE job) {
    XlComContext* c = XlCom_FromHandle(job);
    if (!c) return FALSE;
    c->flags.fetch_or(XLCOM_FLAG_ABORT);
    return TRUE;
}

QOVA_API void DrvSplClose(HANDLE job) {
    if (XlComContext* c = XlCom_FromHandle(job)) XlCom_Close(c);
}
