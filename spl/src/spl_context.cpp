// The job context: built by DrvSplStartDoc, checked on every hook, freed by
// DrvSplClose; and the accessors through which the later stages read it.
#include "spl/xlcom.h"
#include "spl/xl_stages.h"

#include "common/cddd.h"
#include "common/cmn_bytes.h"
#include "common/ddm_field.h"
#include "common/pd_printerdata.h"

#include "win/spooljob.h"
#include "win/winspool.h"

#include <cstring>
#include <new>

namespace {

constexpr char16_t kUmThroughModeValue[] = u"UmThroughMode";

// The mode stays 0 unless the value reads as exactly four bytes.
DWORD readThroughMode(HANDLE printer) {
    DWORD mode = 0, type = 0, needed = 0;
    if (GetPrinterDataW(printer, (LPWSTR)kUmThroughModeValue, &type, (LPBYTE)&mode, sizeof mode,
                        &needed) != ERROR_SUCCESS ||
        needed != sizeof mode)
        return 0;
    return mode;
}

void copyName(WCHAR (&out)[XLCOM_NAME_CHARS], const WCHAR* in) {
    size_t n = 0;
    if (in)
        while (n < XLCOM_NAME_CHARS - 1 && in[n])
            ++n;
    if (n) std::memcpy(out, in, n * sizeof(WCHAR));
    out[n] = u'\0';
}

// The port and printer names; they stay empty when the spooler cannot say.
void readNames(XlComContext* c) {
    DWORD needed = 0;
    if (GetPrinterW(c->printer, 2, nullptr, 0, &needed) ||
        GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed < sizeof(PRINTER_INFO_2W))
        return;
    void* block = HeapAlloc(c->heap, HEAP_ZERO_MEMORY, needed);
    if (!block) return;
    if (GetPrinterW(c->printer, 2, (LPBYTE)block, needed, &needed)) {
        auto* info = static_cast<const PRINTER_INFO_2W*>(block);
        copyName(c->portName, info->pPortName);
        copyName(c->printerName, info->pPrinterName);
    }
    HeapFree(c->heap, 0, block);
}

void release(XlComContext* c) {
    if (c->parserThread) CloseHandle(c->parserThread);
    if (c->hDataConsumedEvent) CloseHandle(c->hDataConsumedEvent);
    if (c->hDataAvailEvent) CloseHandle(c->hDataAvailEvent);
    FreeDitherPattern(c);
    if (c->heap) HeapDestroy(c->heap);
    std::memset(c->tag, 0, sizeof c->tag); // a stale handle is refused, not reused
    c->~XlComContext();
    GlobalFree(c);
}

// Whatever the procedure does, the thread says when it ends, so a writer
// still waiting for its buffer to be taken is released.
DWORD parserMain(LPVOID param) {
    auto* c = static_cast<XlComContext*>(param);
    c->parserProc(c);
    // The allocation that failed set the thread's error; nothing else says
    // why the parser stopped.
    const DWORD error = GetLastError();
    if (!c->alive.load() && (error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY))
        c->parserError.store(error);
    // A job that failed or stopped before the end of input left its session
    // open: it still ends, without the client running for the job.
    XlCom_EndMonitorSession(c, false);
    c->parserEnded.store(1);
    SetEvent(c->hDataConsumedEvent);
    return 0;
}

void writeThroughHeader(XlComContext* c) {
    static const char kHeader[] = "\x1B%-12345X"
                                  "@PJL SET PAPER=A4\n"
                                  "@PJL ENTER LANGUAGE=PCLXL\n"
                                  ") HP-PCL XL;2;0;\n";
    static_assert(sizeof kHeader - 1 == 9 + 18 + 26 + 17);
    PutData(c, kHeader, sizeof kHeader - 1);
}

} // namespace

XlComContext* XlCom_FromHandle(HANDLE job) {
    // Only a live fixed block of our size is read at all.
    if (!job || GlobalHandle(job) != job || GlobalSize(job) != sizeof(XlComContext)) return nullptr;
    auto* c = static_cast<XlComContext*>(job);
    return std::memcmp(c->tag, XLCOM_TAG, sizeof c->tag) == 0 ? c : nullptr;
}

XlComContext* XlCom_StartDoc(HANDLE printer, DWORD jobId, XlComParserProc parser) {
    if (!parser) return nullptr;
    void* mem = GlobalAlloc(GPTR, sizeof(XlComContext));
    if (!mem) return nullptr;
    auto* c = new (mem) XlComContext{};
    c->umThroughMode = readThroughMode(printer);
    c->jobId = jobId;
    std::memcpy(c->tag, XLCOM_TAG, sizeof c->tag);
    c->printer = printer;
    c->heap = HeapCreate(0, 1, 0);
    if (!c->heap) {
        release(c);
        return nullptr;
    }
    readNames(c);
    c->hDataAvailEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    c->hDataConsumedEvent =
        c->hDataAvailEvent ? CreateEventW(nullptr, FALSE, FALSE, nullptr) : nullptr;
    if (!c->hDataConsumedEvent) {
        release(c);
        return nullptr;
    }
    c->input = nullptr;
    c->inputLength.store(0);
    c->held = 0;
    c->readPos = c->readEnd = nullptr;
    c->alive.store(1);
    PrnBufInit(c);

    DddHandle* ddd = cddd_Open(printer);
    int read = ddd ? pd_GetPrinterData(printer, &c->printerData, ddd) : 0;
    if (ddd) cddd_Close(ddd);
    if (!read) {
        release(c);
        return nullptr;
    }
    c->objectType = 0xFF;
    // The header is only gathered here (it is smaller than one direct
    // write); it goes before the thread starts so that only one thread has
    // touched the output buffer at any time.
    if (UmThroughFramed(c->umThroughMode)) writeThroughHeader(c);

    c->parserProc = parser;
    c->parserThread = CreateThread(nullptr, 0, parserMain, c, 0, nullptr);
    if (!c->parserThread) {
        release(c);
        return nullptr;
    }
    return c;
}

void XlCom_EndInput(XlComContext* c) {
    if (c->inputEnded) return;
    c->inputEnded = true;
    // The last write has returned, so no buffer is published any more.
    c->inputLength.store(XLCOM_END_OF_INPUT);
    SetEvent(c->hDataAvailEvent);
    WaitForSingleObject(c->parserThread, INFINITE);
}

void XlCom_Close(XlComContext* c) {
    XlCom_EndInput(c);
    PrnBufRestore(c);
    // Whatever of the colour stage the thread's procedure left behind (the
    // heap goes with the context, the engine and held tokens do not).
    FreeRGBtoRGB(c);
    ExitXLCC(c);
    release(c);
}

PrinterDataBlock* XlCom_GetPrinterData(XlComContext* c) {
    return &c->printerData;
}
VrmDevmode* XlCom_GetVrmDevmode(XlComContext* c) {
    return &c->devmode;
}
HANDLE XlCom_GetHeapHandle(XlComContext* c) {
    return c->heap;
}

void XlCom_HeapFree(XlComContext* c, void* block) {
    if (block) HeapFree(c->heap, 0, block);
}
WCHAR* XlCom_GetDocName(XlComContext* c) {
    return c->docName;
}
DWORD XlCom_GetJobId(XlComContext* c) {
    return c->jobId;
}
HANDLE XlCom_GetPrinterHandle(XlComContext* c) {
    return c->printer;
}
WCHAR* XlCom_GetPortName(XlComContext* c) {
    return c->portName;
}
WCHAR* XlCom_GetPrinterName(XlComContext* c) {
    return c->printerName;
}
DWORD XlCom_GetAbortFlag(XlComContext* c) {
    return (c->flags.load() & XLCOM_FLAG_ABORT) ? 1 : 0;
}
HBDJW XlCom_GetHBDJW(XlComContext* c) {
    return c->hbdjw;
}
void XlCom_SetHBDJW(XlComContext* c, HBDJW session) {
    c->hbdjw = session;
}
LONG XlCom_PutData(XlComContext* c, const void* bytes, DWORD n) {
    return PutData(c, bytes, n);
}

void XlCom_FailOutput(XlComContext* c, DWORD error) {
    DWORD none = 0;
    c->outputError.compare_exchange_strong(none, error ? error : (DWORD)ERROR_WRITE_FAULT);
    c->flags.fetch_or(XLCOM_FLAG_ABORT);
}

DWORD XlCom_JobError(XlComContext* c) {
    // The spooler's own abort keeps the answers of a job that prints.
    if (c->flags.load() & XLCOM_FLAG_SPOOLER_ABORT) return 0;
    if (DWORD e = c->outputError.load()) return e;
    if (c->alive.load()) return 0;
    // A parser that failed ends without waiting for input; once it has, it
    // has said whether memory was short.
    WaitForSingleObject(c->parserThread, INFINITE);
    if (DWORD e = c->parserError.load()) return e;
    return ERROR_CAN_NOT_COMPLETE;
}

WORD XLGetWORD(const VrmDevmode* dm, const PrinterDataBlock* pd, DDMID id) {
    return (WORD)ddm_GetNumberOfWidth(id, dm, pd, 2);
}

DWORD XLGetBOOL(const VrmDevmode* dm, const PrinterDataBlock* pd, DDMID id) {
    return ddm_GetNumberOfWidth(id, dm, pd, 4);
}

SHORT XlCom_GetSHORT(XlComContext* c, DDMID id) {
    return (SHORT)XLGetWORD(&c->devmode, &c->printerData, id);
}

WORD XlCom_GetWORD(XlComContext* c, DDMID id) {
    return XLGetWORD(&c->devmode, &c->printerData, id);
}

DWORD XlCom_GetBOOL(XlComContext* c, DDMID id) {
    return XLGetBOOL(&c->devmode, &c->printerData, id);
}

DWORD DDMS_GetBool(XlComContext* c, DDMID id) {
    return ddm_GetBool(id, &c->devmode, &c->printerData);
}

DWORD XLGetDevmodeDWORD(const VrmDevmode* devmode, DWORD offset) {
    if (offset > sizeof *devmode - 4) return 0;
    const BYTE* dm = reinterpret_cast<const BYTE*>(devmode);
    return cmn_GetLE32(dm + offset);
}

WORD XLGetDevmodeWord(const VrmDevmode* devmode, DWORD offset) {
    if (offset > sizeof *devmode - 2) return 0;
    const BYTE* dm = reinterpret_cast<const BYTE*>(devmode);
    return cmn_GetLE16(dm + offset);
}

WORD XlCom_GetDevmodeWord(XlComContext* c, DWORD offset) {
    return XLGetDevmodeWord(&c->devmode, offset);
}
