// The hand-off between the spooler's thread and the job's parser thread, and
// the parser thread itself. The spooler's thread publishes a buffer and waits
// until the parser has taken all of it, so the parser reads it in place and
// the two never touch the input at the same time.
#include "spl/bdjw_session.h"
#include "spl/xl_cgsfilter.h"
#include "spl/xl_parse.h"
#include "spl/xl_stages.h"
#include "spl/xlcom.h"

#include <algorithm>
#include <cstring>

namespace {

// The input length is a signed word (-1 ends the input): larger buffers go
// over in pieces.
constexpr DWORD kMaxPiece = 0x7FFFFFFF;

// The chunk of the byte-copying modes follows the published buffer.
constexpr LONG kMaxChunk = 1024;

// Takes hold of the next published buffer that has bytes (or the end of
// input) without reading from it; a zero-length buffer is given back at once.
// False when the parser has failed and GetData is to answer for it.
bool holdInput(XlComContext* c) {
    while (!c->held) {
        if (!c->alive.load()) return false;
        WaitForSingleObject(c->hDataAvailEvent, INFINITE);
        const LONG length = c->inputLength.load();
        c->readPos = c->input;
        c->readEnd = length > 0 ? c->input + length : c->input;
        c->held = 1;
        if (length != 0) return true;
        c->held = 0;
        SetEvent(c->hDataConsumedEvent);
    }
    return true;
}

// The chunk is what is left of the buffer this thread holds, so a read never
// waits for bytes of a later buffer while it has taken some of this one: once
// a writer is let go, every byte it gave has been passed on, and nothing of
// the next buffer has.
void passBytes(XlComContext* c, bool copy) {
    BYTE chunk[kMaxChunk];
    for (;;) {
        holdInput(c);
        const size_t left = c->held ? size_t(c->readEnd - c->readPos) : 0;
        const DWORD want = (DWORD)std::clamp<size_t>(left, 1, kMaxChunk);
        DWORD got = GetData(c, chunk, want);
        if (copy && got) PutData(c, chunk, got);
        if (got < want) return;
    }
}

} // namespace

void XlCom_EndMonitorSession(XlComContext* c, bool run) {
    HBDJW session = c->hbdjw;
    if (!session) return;
    c->hbdjw = nullptr;
    if (run)
        bdjw_Go(session);
    else
        bdjw_Reset(session);
}

BOOL DataAvail(XlComContext* c, const BYTE* buffer, DWORD bytes, DWORD* written) {
    if (written) *written = 0;
    if (!c->alive.load() || c->parserEnded.load() || c->inputEnded) return FALSE;
    if (!buffer && bytes) return FALSE;
    DWORD done = 0;
    do {
        DWORD piece = std::min(bytes - done, kMaxPiece);
        c->input = buffer ? buffer + done : nullptr;
        c->inputLength.store((LONG)piece);
        SetEvent(c->hDataAvailEvent);
        WaitForSingleObject(c->hDataConsumedEvent, INFINITE);
        // Released without having taken everything: failed, or ended early.
        if (!c->alive.load() || c->inputLength.load() != 0) return FALSE;
        done += piece;
    } while (done < bytes);
    if (written) *written = bytes;
    return TRUE;
}

DWORD GetData(XlComContext* c, BYTE* destination, DWORD n) {
    if (!c->alive.load()) {
        SetEvent(c->hDataConsumedEvent); // a writer that waits is let go
        XlCom_EndMonitorSession(c, false);
        return 0;
    }
    if (c->flags.load() & XLCOM_FLAG_ABORT) XlCom_EndMonitorSession(c, false);
    if (n == 0) return 0;
    DWORD delivered = 0;
    for (;;) {
        if (!c->held) {
            WaitForSingleObject(c->hDataAvailEvent, INFINITE);
            c->held = 1;
            LONG length = c->inputLength.load();
            c->readPos = c->input;
            c->readEnd = length > 0 ? c->input + length : c->input;
            if (length < 0) break;
        } else if (c->readPos == c->readEnd) {
            break; // a buffer is given back as soon as it is used up: this is the end
        }
        DWORD take = (DWORD)std::min<size_t>(n, size_t(c->readEnd - c->readPos));
        if (take) {
            std::memcpy(destination + delivered, c->readPos, take);
            c->readPos += take;
        }
        delivered += take;
        n -= take;
        if (c->readPos == c->readEnd) {
            c->held = 0;
            c->inputLength.store(0);
            SetEvent(c->hDataConsumedEvent);
        }
        if (n == 0) return delivered;
    }
    // The end of input.
    XlCom_EndMonitorSession(c, true);
    return delivered;
}

DWORD Parser(XlComContext* c) {
    DWORD mode = c->umThroughMode;
    switch (mode) {
    case UM_THROUGH_COPY:
    case UM_THROUGH_DISCARD:
        passBytes(c, mode == UM_THROUGH_COPY);
        return 0;
    case UM_THROUGH_TOKENS:
    case UM_THROUGH_NOTOKENS:
        XlParseStream(c, (int)mode);
        return 0;
    case UM_THROUGH_LISTS:
    case UM_THROUGH_NOLISTS:
        XlParseStream(c, (int)mode);
        break;
    default:
        XlParseStream(c, XLPARSE_FULL);
        break;
    }
    // The clean-up of full processing, in the stages' order.
    PrnBufRestore(c);
    FreeRGBtoRGB(c);
    ExitXLCC(c);
    ExitXLCGS(c);
    XLSpl_Exit(c);
    return 0;
}
