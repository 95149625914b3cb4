// Output to the port. Small writes are gathered so that WritePrinter is
// called for at least 128 bytes at a time; once a write has failed or the job
// was aborted nothing more reaches the port.
#include "spl/xlcom.h"
#include "spl/xl_token.h"

#include "win/spooljob.h"

#include <cstring>

namespace {

bool aborted(const XlComContext* c) {
    return (c->flags.load() & XLCOM_FLAG_ABORT) != 0;
}

// A port that takes part of a write is offered the rest; one that takes
// nothing, or fails, ends the output and fails the job.
bool writeAll(XlComContext* c, const BYTE* p, DWORD n) {
    do {
        if (aborted(c)) return false;
        DWORD w = 0;
        if (!WritePrinter(c->printer, const_cast<BYTE*>(p), n, &w)) {
            DWORD error = GetLastError();
            XlCom_FailOutput(c, error ? error : (DWORD)ERROR_WRITE_FAULT);
            return false;
        }
        if (w > n || (n && !w)) {
            XlCom_FailOutput(c, ERROR_WRITE_FAULT);
            return false;
        }
        p += w;
        n -= w;
    } while (n);
    return true;
}

} // namespace

void PrnBufInit(XlComContext* c) {
    c->prnBufPos = c->prnBuf;
    c->prnBufCount = 0;
}

LONG PrnBufRestore(XlComContext* c) {
    DWORD n = c->prnBufCount;
    PrnBufInit(c);
    if (!writeAll(c, c->prnBuf, n)) return -1;
    return (LONG)n;
}

namespace {

// The n bytes just copied into the small-write buffer counted; the buffer
// written out once it reaches the mark.
LONG gathered(XlComContext* c, DWORD n) {
    c->prnBufPos += n;
    c->prnBufCount += n;
    if (c->prnBufCount >= XLCOM_PRNBUF_DIRECT && PrnBufRestore(c) < 0) return -1;
    return (LONG)n;
}

} // namespace

LONG PutData(XlComContext* c, const void* bytes, DWORD n) {
    if (aborted(c) || n > 0x7FFFFFFF || (!bytes && n)) return -1;
    if (n >= XLCOM_PRNBUF_DIRECT) {
        // What was gathered goes first; an empty buffer costs no call.
        if (c->prnBufCount && PrnBufRestore(c) < 0) return -1;
        if (!writeAll(c, static_cast<const BYTE*>(bytes), n)) return -1;
        return (LONG)n;
    }
    if (n) std::memcpy(c->prnBufPos, bytes, n);
    return gathered(c, n);
}

LONG PutToken(XlComContext* c, const XLData* t) {
    const DWORD n = t->rawSize;
    // A token in a pool slot has 32 bytes to read, and PrnBuf below the
    // mark where it is written out has room for them: a copy of fixed size.
    static_assert(XLCOM_PRNBUF_DIRECT + 32 <= XLCOM_PRNBUF_BYTES);
    if (t->slot >= 0 && n <= 32 && c->prnBufCount < XLCOM_PRNBUF_DIRECT && !aborted(c)) {
        std::memcpy(c->prnBufPos, t->raw(), 32);
        return gathered(c, n);
    }
    return PutData(c, t->raw(), n);
}
