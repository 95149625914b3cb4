// The output path of every operator: into the numbered temporary area being
// recorded, into the job recording, or to the port; and the replay of the
// recording at CloseDataSource in the order and number the printer cannot
// make by itself.
#include "spl/xl_record.h"
#include "spl/xl_settings.h"

#include "spl/xl_stages.h"
#include "spl/xlcom.h"

#include "win/kernel32_runtime.h"
#include "win/spooljob.h"

#include <cstring>

namespace {

XlRecordState& rs(XlComContext* ctx) {
    return ctx->record;
}

// Grows a zero-filled table to `wanted` entries; false when it cannot.
template <class T> bool growTable(XlComContext* ctx, T*& table, DWORD& capacity, DWORD wanted) {
    T* bigger = (T*)HeapAlloc(ctx->heap, HEAP_ZERO_MEMORY, sizeof(T) * (size_t)wanted);
    if (!bigger) return false;
    if (table) std::memcpy(bigger, table, sizeof(T) * (size_t)capacity);
    XlCom_HeapFree(ctx, table);
    table = bigger;
    capacity = wanted;
    return true;
}

void closeStore(XlComContext* ctx) {
    XlRecordState& r = rs(ctx);
    if (r.store) TempFile_Close(r.store);
    r.store = nullptr;
    XlCom_HeapFree(ctx, r.areas);
    r.areas = nullptr;
    r.areaCapacity = 0;
    r.storeOffset = 0;
    r.storing = 0;
}

// Appends to a temporary file; the offset is 32 bits wide, so a write that
// would carry it past 4 GiB fails rather than wrapping over earlier bytes.
LONG appendTo(TempFile* file, DWORD& offset, const BYTE* bytes, DWORD n) {
    if (n > 0xFFFFFFFFu - offset) {
        SetLastError(ERROR_WRITE_FAULT);
        return -1;
    }
    LONG w = TempFile_Write(file, offset, bytes, n);
    if (w < 0) return -1;
    offset += (DWORD)w;
    return w;
}

int copyRange(XlComContext* ctx, TempFile* file, DWORD from, DWORD to, bool intoStream) {
    if (!file) return 1;
    // Bytes still gathered reach the file before any is read back; when
    // they cannot, the recording is lost as with a failed write.
    if (TempFile_Flush(file) < 0) {
        DWORD error = GetLastError();
        XLSpl_Exit(ctx);
        XlCom_FailOutput(ctx, error);
        return 0;
    }
    BYTE piece[XLREC_COPY_PIECE];
    while (from < to) {
        DWORD want = to - from < XLREC_COPY_PIECE ? to - from : XLREC_COPY_PIECE;
        LONG got = TempFile_Read(file, from, piece, want);
        // A range lies inside what was written; a read that brings nothing
        // is a fault, never a reason to loop.
        if (got <= 0) {
            XLSpl_Exit(ctx);
            return 0;
        }
        LONG put =
            intoStream ? XLSpl_PutData(ctx, piece, (DWORD)got) : PutData(ctx, piece, (DWORD)got);
        if (put < got) {
            XLSpl_Exit(ctx);
            return 0;
        }
        from += (DWORD)got;
    }
    return 1;
}

} // namespace

int XLSpl_OutputArea(XlComContext* ctx, DWORD from, DWORD to, bool intoStream) {
    return copyRange(ctx, rs(ctx).recording, from, to, intoStream);
}

int XLSpl_OutputTmpBufArea(XlComContext* ctx, DWORD from, DWORD to, bool intoStream) {
    return copyRange(ctx, rs(ctx).store, from, to, intoStream);
}

bool XlPrinterCollates(const VrmDevmode* dm, const PrinterDataBlock* pd) {
    return XLGetBOOL(dm, pd, DDMID_PRINTER_COLLATES) || XLGetWORD(dm, pd, DDMID_COLLATION) == 2;
}

bool XlIsReverseBin(WORD bin) {
    return bin == 2 || bin == 12 || bin == 15;
}

int XLSpl_Init(XlComContext* ctx) {
    XlRecordState& r = rs(ctx);
    if (XlPrinterCollates(&ctx->devmode, &ctx->printerData)) {
        r.reverse = 0;
        r.collate = 0;
    } else {
        r.reverse = XlIsReverseBin(XlCom_GetWORD(ctx, DDMID_OUTPUT_BIN)) ? 1 : 0;
        r.collate = XlCom_GetBOOL(ctx, DDMID_PRIVATE_COLLATE) == 1 ? 1 : 0;
    }
    r.repeat = XlCom_GetWORD(ctx, DDMID_LAYOUT) == 2 ? 1 : 0;
    // A second BeginSession starts over; nothing of an earlier one is kept.
    if (r.recording) TempFile_Close(r.recording);
    r.recording = nullptr;
    XlCom_HeapFree(ctx, r.pages);
    r.pages = nullptr;
    r.pageCapacity = 0;
    r.recOffset = 0;
    r.pageCount = 0;
    r.renshaStart = r.renshaEnd = 0;
    closeStore(ctx);
    if (!(r.reverse || r.collate || r.repeat)) return 1;
    r.recording = TempFile_Open();
    if (!r.recording || !growTable(ctx, r.pages, r.pageCapacity, XLREC_TABLE_START)) {
        XLSpl_Exit(ctx);
        return 0;
    }
    return 1;
}

int XLSpl_Exit(XlComContext* ctx) {
    XlRecordState& r = rs(ctx);
    if (r.recording) TempFile_Close(r.recording);
    r.recording = nullptr;
    XlCom_HeapFree(ctx, r.pages);
    r.pages = nullptr;
    r.pageCapacity = 0;
    r.pageCount = 0;
    r.recOffset = 0;
    r.renshaStart = r.renshaEnd = 0;
    closeStore(ctx);
    return 1;
}

LONG XLSpl_PutData(XlComContext* ctx, const BYTE* bytes, DWORD n) {
    if (ctx->flags.load() & XLCOM_FLAG_ABORT) return -1;
    XlRecordState& r = rs(ctx);
    LONG w;
    if (r.store && r.storing)
        w = appendTo(r.store, r.storeOffset, bytes, n);
    else if (r.recording)
        w = appendTo(r.recording, r.recOffset, bytes, n);
    else
        return PutData(ctx, bytes, n);
    if (w < 0) {
        // The recording is lost: the job is cancelled, and a cancelled job
        // is a failed one for the spooler, never a printed one.
        DWORD error = GetLastError();
        XLSpl_Exit(ctx);
        XlCom_FailOutput(ctx, error);
        return -1;
    }
    return w;
}

LONG XLSpl_PutToken(XlComContext* ctx, const XLData* t) {
    const XlRecordState& r = rs(ctx);
    if ((r.store && r.storing) || r.recording) return XLSpl_PutData(ctx, t->raw(), t->rawSize);
    return PutToken(ctx, t); // refused after an abort, as PutData is
}

int XLSpl_PageStart(XlComContext* ctx, DWORD value) {
    XlRecordState& r = rs(ctx);
    if (!r.recording) return 1;
    if (r.pageCount == r.pageCapacity) {
        if (r.pageCapacity > 0x7FFFFFFF / sizeof(XlPageEntry) ||
            !growTable(ctx, r.pages, r.pageCapacity, r.pageCapacity * 2)) {
            // The recording goes with the table, and the pages in it with
            // it: the job cannot be completed.
            XLSpl_Exit(ctx);
            ctx->alive.store(0);
            return 0;
        }
    }
    r.pages[r.pageCount++] = {r.recOffset, value};
    return 1;
}

int XLSpl_EndPage(XlComContext*) {
    return 1;
}

namespace {

bool outputPage(XlComContext* ctx, DWORD j) {
    XlRecordState& r = rs(ctx);
    return XLSpl_OutputArea(ctx, r.pages[j].start, r.pages[j + 1].start, false) != 0;
}

// One copy of the pages [first, last) in the order the output bin needs.
bool outputCopy(XlComContext* ctx, DWORD first, DWORD last) {
    XlRecordState& r = rs(ctx);
    if (first >= last) return true;
    if (!r.reverse) {
        for (DWORD j = first; j < last; j++)
            if (!outputPage(ctx, j)) return false;
        return true;
    }
    if (XlCom_GetSHORT(ctx, DDMID_DUPLEX) == 1) {
        for (DWORD j = last; j-- > first;)
            if (!outputPage(ctx, j)) return false;
        return true;
    }
    // Sheets leave in reverse order, each back side behind its own front.
    for (DWORD j = last; j-- > first;) {
        if (r.pages[j].value != 1 && !outputPage(ctx, j)) return false;
        if (j + 1 < last && r.pages[j + 1].value == 1 && !outputPage(ctx, j + 1)) return false;
    }
    if (r.pages[first].value == 1 && !outputPage(ctx, first)) return false;
    return true;
}

bool replay(XlComContext* ctx) {
    XlRecordState& r = rs(ctx);
    // Never fewer than one copy: a job with no copies set still prints.
    SHORT copies = r.collate ? XlCom_GetSHORT(ctx, DDMID_COPIES) : 1;
    if (copies < 1) copies = 1;
    DWORD sessionEnd = r.pageCount ? r.pages[0].start : r.recOffset;
    if (!XLSpl_OutputArea(ctx, 0, sessionEnd, false)) return false;
    DWORD count = r.pageCount;
    if (!XLSpl_PageStart(ctx, 0) || !r.recording) return false;
    r.pageCount = count; // the end entry closes the last page without being one
    WORD position = XlCom_GetWORD(ctx, DDMID_BANNER_POSITION);
    bool bannerFirst = count > 0 && ((!r.reverse && position == 1) || (r.reverse && position == 2));
    bool bannerLast = count > 0 && ((!r.reverse && position == 2) || (r.reverse && position == 1));
    DWORD first = 0, last = count;
    if (bannerFirst) {
        if (!outputPage(ctx, 0)) return false;
        first = 1;
    } else if (bannerLast) {
        last = count - 1;
    }
    for (SHORT c = 0; c < copies; c++)
        if (!outputCopy(ctx, first, last)) return false;
    if (bannerLast && !outputPage(ctx, count - 1)) return false;
    return true;
}

} // namespace

int XLSpl_CloseDataSource(XlComContext* ctx) {
    if (!rs(ctx).recording) return 1;
    bool ok = replay(ctx);
    XLSpl_Exit(ctx);
    // Pages lost in a failed replay make the job a failed one.
    if (!ok) ctx->alive.store(0);
    return ok ? 1 : 0;
}

void XLSpl_StartSpoolRensha(XlComContext* ctx) {
    XlRecordState& r = rs(ctx);
    if (r.recording) r.renshaStart = r.recOffset;
}

void XLSpl_EndSpoolRensha(XlComContext* ctx) {
    XlRecordState& r = rs(ctx);
    if (r.recording) r.renshaEnd = r.recOffset;
}

void XLSpl_OutputRensha(XlComContext* ctx) {
    XlRecordState& r = rs(ctx);
    if (!r.recording) return;
    DWORD from = r.renshaStart, to = r.renshaEnd;
    if (to < from || r.recOffset < from || r.recOffset < to) {
        XLSpl_Exit(ctx);
        ctx->alive.store(0);
        return;
    }
    if (!XLSpl_OutputArea(ctx, from, to, true)) ctx->alive.store(0);
}

void XLSpl_CloseRensha(XlComContext* ctx) {
    XlRecordState& r = rs(ctx);
    if (r.recording) r.renshaStart = r.renshaEnd = 0;
}

void XLSpl_OpenTmpBuf(XlComContext* ctx) {
    XlRecordState& r = rs(ctx);
    // An open store is replaced, never leaked.
    closeStore(ctx);
    r.store = TempFile_Open();
    if (!r.store || !growTable(ctx, r.areas, r.areaCapacity, XLREC_TABLE_START)) {
        XLSpl_Exit(ctx);
        ctx->alive.store(0);
    }
}

void XLSpl_StartSpoolTmpBuf(XlComContext* ctx, DWORD area) {
    XlRecordState& r = rs(ctx);
    if (!r.store) return;
    if (area >= XLREC_MAX_AREAS) {
        XLSpl_Exit(ctx);
        ctx->alive.store(0);
        return;
    }
    if (area >= r.areaCapacity) {
        DWORD cap = r.areaCapacity;
        while (cap <= area)
            cap *= 2;
        if (!growTable(ctx, r.areas, r.areaCapacity, cap)) {
            XLSpl_Exit(ctx);
            ctx->alive.store(0);
            return;
        }
    }
    r.areas[area].start = r.storeOffset;
    r.areas[area].end = r.storeOffset;
    r.currentArea = area;
    r.storing = 1;
}

void XLSpl_EndSpoolTmpBuf(XlComContext* ctx) {
    XlRecordState& r = rs(ctx);
    if (!r.store || !r.storing) return;
    r.areas[r.currentArea].end = r.storeOffset;
    r.storing = 0;
}

void XLSpl_OutputTmpBuf(XlComContext* ctx, DWORD area) {
    XlRecordState& r = rs(ctx);
    if (!r.store || area >= r.areaCapacity) return;
    XlAreaEntry a = r.areas[area];
    DWORD storing = r.storing;
    r.storing = 0;
    int ok = XLSpl_OutputTmpBufArea(ctx, a.start, a.end, true);
    if (!ok) {
        ctx->alive.store(0);
        return;
    }
    r.storing = storing;
}

void XLSpl_CloseTmpBuf(XlComContext* ctx) {
    closeStore(ctx);
}
