// The spooler's hooks. Every one checks the job handle before it touches it.
#include "spl/xlcom.h"

#include "win/spooljob.h"

QOVA_API HANDLE DrvSplStartDoc(HANDLE printer, DWORD jobId) {
    return XlCom_StartDoc(printer, jobId, Parser);
}

namespace {

// A job that has failed says so, with its error, on every hook that answers.
BOOL failed(XlComContext* c, LPDWORD written) {
    DWORD error = XlCom_JobError(c);
    if (!error) return FALSE;
    if (written) *written = 0;
    SetLastError(error);
    return TRUE;
}

} // namespace

QOVA_API BOOL DrvSplWritePrinter(HANDLE job, LPVOID buffer, DWORD bytes, LPDWORD written) {
    XlComContext* c = XlCom_FromHandle(job);
    if (!c) return FALSE;
    // Once output is lost the rest of the job is not worth handing over.
    if (failed(c, written)) return FALSE;
    BOOL ok = DataAvail(c, static_cast<const BYTE*>(buffer), bytes, written);
    return failed(c, written) ? FALSE : ok;
}

// Pages are found in the stream itself.
QOVA_API BOOL DrvSplStartPage(HANDLE job) {
    return XlCom_FromHandle(job) ? TRUE : FALSE;
}

QOVA_API BOOL DrvSplEndPage(HANDLE job) {
    return XlCom_FromHandle(job) ? TRUE : FALSE;
}

// The parser has finished before the closing UEL goes out, so the UEL is the
// last byte of the job and only this thread touches the output. What is
// still gathered goes out here, so that the answer covers the whole job.
QOVA_API BOOL DrvSplEndDoc(HANDLE job) {
    XlComContext* c = XlCom_FromHandle(job);
    if (!c) return FALSE;
    XlCom_EndInput(c);
    if (UmThroughFramed(c->umThroughMode)) {
        static const char kUel[] = "\x1B%-12345X";
        PutData(c, kUel, sizeof kUel - 1);
    }
    if (c->prnBufCount) PrnBufRestore(c);
    return failed(c, nullptr) ? FALSE : TRUE;
}

// Input is still read to its end; only the output stops.
QOVA_API BOOL DrvSplAbort(HANDLE job) {
    XlComContext* c = XlCom_FromHandle(job);
    if (!c) return FALSE;
    c->flags.fetch_or(XLCOM_FLAG_ABORT | XLCOM_FLAG_SPOOLER_ABORT);
    return TRUE;
}

QOVA_API void DrvSplClose(HANDLE job) {
    if (XlComContext* c = XlCom_FromHandle(job)) XlCom_Close(c);
}
