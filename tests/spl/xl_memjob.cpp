#include "xl_memjob.h"

#include "xl_job.h"

#include "spl/xl_stages.h"

#include "common/cddd.h"
#include "common/pd_printerdata.h"
#include "standin/kernel32.h"
#include "win/kernel32_runtime.h"
#include "win/spooljob.h"
#include "win/winspool.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// The context of the stream being run, and the rest of its input. Only the
// thread that runs it touches them.
XlComContext* gRun = nullptr;
const uint8_t* gNext = nullptr;
size_t gLeft = 0;
size_t gChunk = 0;
std::vector<uint8_t>* gSink = nullptr;

// Publishes the next buffer, or the end of input once all are taken: what
// the spooler's thread does when the parser has given a buffer back.
void publishNext(XlComContext* c) {
    if (c->inputLength.load() != 0) return; // the buffer is still held
    if (!gLeft) {
        c->input = nullptr;
        c->inputLength.store(XLCOM_END_OF_INPUT);
        return;
    }
    const size_t n = std::min(gChunk, gLeft);
    c->input = gNext;
    c->inputLength.store((LONG)n);
    gNext += n;
    gLeft -= n;
}

template <typename F> F next(const char* name) {
    void* f = dlsym(RTLD_NEXT, name);
    if (!f) std::abort();
    return reinterpret_cast<F>(f);
}

// What never changes between streams: the printer (open for the program,
// without a document: its writes go to memory), its printer data and names.
struct Fixed {
    HANDLE printer = nullptr;
    HANDLE avail = nullptr;
    HANDLE consumed = nullptr;
    PrinterDataBlock printerData{};
    DWORD mode = 0;
    WCHAR portName[XLCOM_NAME_CHARS] = {};
    WCHAR printerName[XLCOM_NAME_CHARS] = {};
};

DWORD noParser(XlComContext*) {
    return 0;
}

const Fixed& fixed() {
    static const Fixed* f = [] {
        auto* x = new Fixed();
        x->printer = xlt::openMachinePrinter();
        if (!x->printer) std::abort();
        // A job context made the product's way once, for what it reads
        // from the printer.
        XlComContext* c = XlCom_StartDoc(x->printer, 0, noParser);
        if (!c) std::abort();
        XlCom_EndInput(c);
        x->printerData = c->printerData;
        x->mode = c->umThroughMode;
        std::memcpy(x->portName, c->portName, sizeof x->portName);
        std::memcpy(x->printerName, c->printerName, sizeof x->printerName);
        c->flags.fetch_or(XLCOM_FLAG_ABORT); // its empty flush goes nowhere
        XlCom_Close(c);
        x->avail = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        x->consumed = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        if (!x->avail || !x->consumed) std::abort();
        return x;
    }();
    return *f;
}

alignas(XlComContext) unsigned char gStorage[sizeof(XlComContext)];

} // namespace

// The parser waits for the spooler's next buffer: in the calling thread it
// is published at once. Every other wait is the stand-in's.
QOVA_API DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
    static auto real = next<DWORD (*)(HANDLE, DWORD)>("WaitForSingleObject");
    if (gRun && object == gRun->hDataAvailEvent) {
        publishNext(gRun);
        return WAIT_OBJECT_0;
    }
    return real(object, milliseconds);
}

// The port of the run: its writes land in memory.
QOVA_API BOOL WritePrinter(HANDLE printer, LPVOID buffer, DWORD bytes, LPDWORD written) {
    static auto real = next<BOOL (*)(HANDLE, LPVOID, DWORD, LPDWORD)>("WritePrinter");
    if (gRun && printer == gRun->printer && gSink) {
        if (!written || (!buffer && bytes)) return FALSE;
        const auto* p = static_cast<const uint8_t*>(buffer);
        gSink->insert(gSink->end(), p, p + bytes);
        *written = bytes;
        return TRUE;
    }
    return real(printer, buffer, bytes, written);
}

namespace xlt {

std::vector<uint8_t> runInMemory(const std::vector<uint8_t>& stream, size_t chunk,
                                 const std::function<void(XlComContext*)>& settings) {
    const Fixed& f = fixed();
    std::vector<uint8_t> out;
    auto* c = new (gStorage) XlComContext{};
    std::memcpy(c->tag, XLCOM_TAG, sizeof c->tag);
    c->printer = f.printer;
    // No job of the spooler's: what the header says of the job's user comes
    // from the machine, the same for every run.
    c->jobId = 0;
    c->umThroughMode = f.mode;
    c->heap = HeapCreate(0, 1, 0);
    if (!c->heap) std::abort();
    std::memcpy(c->portName, f.portName, sizeof c->portName);
    std::memcpy(c->printerName, f.printerName, sizeof c->printerName);
    c->hDataAvailEvent = f.avail;
    c->hDataConsumedEvent = f.consumed;
    c->inputLength.store(0);
    c->alive.store(1);
    PrnBufInit(c);
    c->printerData = f.printerData;
    c->objectType = 0xFF;
    if (settings) settings(c);

    // The job's header says when it was made: each run is made at the same
    // moment, and the host's clock is given back after it.
    static const SYSTEMTIME kMoment = {2026, 3, 0, 14, 9, 26, 53, 0};
    Standin_SetClock(&kMoment, 0, 1000);
    gRun = c;
    gSink = &out;
    gNext = stream.data();
    gLeft = stream.size();
    gChunk = chunk ? chunk : std::max<size_t>(stream.size(), 1);
    // What the parser thread does, then what closing the job does.
    Parser(c);
    XlCom_EndMonitorSession(c, false);
    c->parserEnded.store(1);
    c->inputEnded = true;
    PrnBufRestore(c);
    FreeRGBtoRGB(c);
    ExitXLCC(c);
    FreeDitherPattern(c);
    gRun = nullptr;
    gSink = nullptr;
    Standin_SetClock(nullptr, 0, 0);
    HeapDestroy(c->heap);
    c->~XlComContext();
    return out;
}

void expectSameAgain(const std::vector<uint8_t>& first, const std::vector<uint8_t>& stream,
                     size_t chunk, const std::function<void(XlComContext*)>& settings) {
    const std::vector<uint8_t> again = runInMemory(stream, chunk, settings);
    if (again == first) return;
    size_t at = 0;
    while (at < first.size() && at < again.size() && first[at] == again[at])
        ++at;
    std::fprintf(stderr, "the stream gave %zu bytes, then %zu, the first difference at %zu\n",
                 first.size(), again.size(), at);
    for (const auto* v : {&first, &again}) {
        for (size_t i = at > 16 ? at - 16 : 0; i < std::min(v->size(), at + 48); ++i)
            std::fprintf(stderr, "%02x", (*v)[i]);
        std::fprintf(stderr, "\n");
    }
    std::abort();
}

} // namespace xlt
