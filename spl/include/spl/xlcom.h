// The job context of the spool side: one XlComContext per job, handed to the
// spooler as the job handle; the hand-off between the spooler's thread, which
// pushes buffers, and the job's parser thread, which pulls bytes; and the
// output primitive through which every byte reaches the port.
#pragma once

#include "common/devmode.h"
#include "common/jbw_client.h"

#include "gdi/dither.h"

#include "spl/xl_cgsfilter.h"
#include "spl/xl_colour.h"
#include "spl/xl_record.h"
#include "spl/xl_token.h"

#include "win/kernel32.h"

#include <atomic>
#include <cstring>

// The tag at the head of every live context: the letters "GSRD".
constexpr BYTE XLCOM_TAG[4] = {'G', 'S', 'R', 'D'};

// Bits of the flags word.
constexpr DWORD XLCOM_FLAG_ABORT = 4;         // no more output reaches the port
constexpr DWORD XLCOM_FLAG_SPOOLER_ABORT = 8; // the spooler itself aborted the job

// Input length that marks the end of input.
constexpr LONG XLCOM_END_OF_INPUT = -1;

// The small-write buffer: output below XLCOM_PRNBUF_DIRECT bytes is gathered
// and written once the buffer holds that much.
constexpr DWORD XLCOM_PRNBUF_BYTES = 256;
constexpr DWORD XLCOM_PRNBUF_DIRECT = 128;

constexpr size_t XLCOM_NAME_CHARS = 260;    // port and printer name
constexpr size_t XLCOM_DOCNAME_CHARS = 261; // document name

// The pass-through modes of the printer-data value "UmThroughMode".
constexpr DWORD UM_THROUGH_FULL = 0;     // full processing
constexpr DWORD UM_THROUGH_COPY = 1;     // bytes copied
constexpr DWORD UM_THROUGH_DISCARD = 2;  // bytes read and dropped
constexpr DWORD UM_THROUGH_LISTS = 3;    // operator lists written unchanged
constexpr DWORD UM_THROUGH_NOLISTS = 4;  // operator lists dropped
constexpr DWORD UM_THROUGH_TOKENS = 5;   // tokens written unchanged
constexpr DWORD UM_THROUGH_NOTOKENS = 6; // tokens dropped
// Modes 1 to 6 frame the output with their own header and UEL; any other
// non-zero value runs full processing without it.
constexpr bool UmThroughFramed(DWORD mode) {
    return mode >= UM_THROUGH_COPY && mode <= UM_THROUGH_NOTOKENS;
}

struct XlComContext;
struct XLData;
// The procedure the job's thread runs (Parser for every real job).
typedef DWORD (*XlComParserProc)(XlComContext* context);

// Fields in the order of the job record; the groups that the later stages
// own (colour and image state, graphics-state cache, pending image, job
// recording, temporary areas, dither cache and output tables, token pool)
// join at their places as those stages arrive. Words that both threads touch
// are atomics.
struct XlComContext {
    BYTE tag[4];
    HANDLE printer; // the spooler's handle: WritePrinter and every query
    DWORD jobId;
    std::atomic<DWORD> flags;
    HANDLE heap; // the job heap, destroyed with the context
    HANDLE hDataAvailEvent;
    HANDLE hDataConsumedEvent;
    // The published buffer: the spooler's own, read in place.
    const BYTE* input;
    std::atomic<LONG> inputLength; // its length; 0 once taken; XLCOM_END_OF_INPUT at the end
    DWORD held;                    // parser thread only: 1 while it holds a buffer
    // Parser thread only: the unread part of the held buffer. The parser
    // reads it without touching what the spooler's thread shares; the
    // buffer goes back (inputLength 0, hDataConsumedEvent) once used up.
    const BYTE* readPos;
    const BYTE* readEnd;
    std::atomic<DWORD> alive; // cleared by any failure of the parser thread
    BYTE* prnBufPos;
    DWORD prnBufCount;
    PrinterDataBlock printerData;
    HANDLE parserThread;
    VrmDevmode devmode; // filled by the stream's senddevmode
    WCHAR docName[XLCOM_DOCNAME_CHARS];
    XlCgsCache cgs;   // the printer's graphics state as the filter knows it
    BYTE objectType;  // current ObjectType, 0xFF before the first
    XlColourState cc; // held SetColorSpace, adjustment blocks, output tables
    DWORD umThroughMode;
    BYTE prnBuf[XLCOM_PRNBUF_BYTES];
    HBDJW hbdjw; // open document-monitor session, or null
    WCHAR portName[XLCOM_NAME_CHARS];
    WCHAR printerName[XLCOM_NAME_CHARS];
    XlReaderState reader; // token pool and time-stamp base
    XlRecordState record; // job recording and the numbered temporary areas
    DitherCache dither;   // the halftone pattern of the DEVMODE's document type

    // Spooler thread only: the input has been ended and the parser joined.
    bool inputEnded;
    // Set by the parser thread as it ends.
    std::atomic<DWORD> parserEnded;
    // The first error through which output was lost (a port that failed or
    // took nothing, a tail that could not be built, a recording the user
    // gave up); 0 while the output is whole.
    std::atomic<DWORD> outputError;
    // Set by the parser thread as it ends when it failed for memory that
    // could not be had (its allocation's error); 0 otherwise.
    std::atomic<DWORD> parserError;
    XlComParserProc parserProc;
};

// The context behind a job handle: null unless it is a live context block
// carrying the tag.
XlComContext* XlCom_FromHandle(HANDLE job);

// Builds the context and starts `parser` on it, as DrvSplStartDoc does with
// Parser; null when any step fails, with everything released.
XlComContext* XlCom_StartDoc(HANDLE printer, DWORD jobId, XlComParserProc parser);
// Ends the input and waits for the parser thread (once; later calls return
// at once).
void XlCom_EndInput(XlComContext* context);
// Ends the input when that has not happened, flushes the small-write buffer
// and frees the job.
void XlCom_Close(XlComContext* context);

// The spooler-thread half of the hand-off: publishes the buffer and waits
// until the parser has taken all of it. FALSE with 0 written once the parser
// has failed or ended. `written` may be null.
BOOL DataAvail(XlComContext* context, const BYTE* buffer, DWORD bytes, DWORD* written);
// The parser-thread half: copies n bytes into `destination`, waiting for the
// spooler as needed. Fewer only at the end of input; 0 after a failure.
DWORD GetData(XlComContext* context, BYTE* destination, DWORD n);

// GetData for the token reader: n bytes straight from the held buffer when
// it holds more than that and the job goes on, else through GetData.
inline DWORD XlCom_ReadInput(XlComContext* c, BYTE* destination, DWORD n) {
    if (size_t(c->readEnd - c->readPos) > n && c->alive.load(std::memory_order_relaxed) &&
        !(c->flags.load(std::memory_order_relaxed) & XLCOM_FLAG_ABORT)) {
        std::memcpy(destination, c->readPos, n);
        c->readPos += n;
        return n;
    }
    return GetData(c, destination, n);
}

// Output: bytes accepted, or -1 when output is refused (after an abort or a
// failed write, which sets the abort flag). A count above 0x7FFFFFFF cannot
// be reported and is refused.
LONG PutData(XlComContext* context, const void* bytes, DWORD n);
// PutData of one token's bytes.
LONG PutToken(XlComContext* context, const XLData* token);
void PrnBufInit(XlComContext* context);
// Writes the small-write buffer with WritePrinter (also when it is empty) and
// empties it: the bytes written, or -1. After an abort the bytes are dropped.
LONG PrnBufRestore(XlComContext* context);

// The job's thread procedure: the pass-through modes or full processing by
// "UmThroughMode". Returns 0.
DWORD Parser(XlComContext* context);
// Parser thread only: ends the job's open document-monitor session, running
// the client for the job first when `run`. The handle is cleared, so each
// session ends once; without a session nothing happens.
void XlCom_EndMonitorSession(XlComContext* context, bool run);

// Output was lost with `error`: nothing more goes out, and the job is one
// the spooler must see failed. The first error is kept.
void XlCom_FailOutput(XlComContext* context, DWORD error);
// What the spooler's hooks report for the job so far: 0 while it prints (or
// once the spooler aborted it itself), else the error through which it
// failed.
DWORD XlCom_JobError(XlComContext* context);

// Accessors of the later stages.
PrinterDataBlock* XlCom_GetPrinterData(XlComContext* context);
VrmDevmode* XlCom_GetVrmDevmode(XlComContext* context);
HANDLE XlCom_GetHeapHandle(XlComContext* context);
// Frees a block of the job heap; null is ignored.
void XlCom_HeapFree(XlComContext* context, void* block);
WCHAR* XlCom_GetDocName(XlComContext* context);
DWORD XlCom_GetJobId(XlComContext* context);
HANDLE XlCom_GetPrinterHandle(XlComContext* context);
WCHAR* XlCom_GetPortName(XlComContext* context);
WCHAR* XlCom_GetPrinterName(XlComContext* context);
DWORD XlCom_GetAbortFlag(XlComContext* context);
HBDJW XlCom_GetHBDJW(XlComContext* context);
void XlCom_SetHBDJW(XlComContext* context, HBDJW session);
LONG XlCom_PutData(XlComContext* context, const void* bytes, DWORD n);
// A 16-bit setting of the devmode copy or the printer data; 0 when it cannot
// be read or is not 2 bytes wide.
SHORT XlCom_GetSHORT(XlComContext* context, DDMID id);
WORD XlCom_GetWORD(XlComContext* context, DDMID id);
// A 32-bit setting likewise; 0 unless it is 4 bytes wide.
DWORD XlCom_GetBOOL(XlComContext* context, DDMID id);
// The same reads of a devmode and printer-data block outside a context.
WORD XLGetWORD(const VrmDevmode* devmode, const PrinterDataBlock* printerData, DDMID id);
DWORD XLGetBOOL(const VrmDevmode* devmode, const PrinterDataBlock* printerData, DDMID id);
// A Boolean setting of any width: 1 when its number is not 0, else 0 (as
// the renderer's DDMS_GetBool).
DWORD DDMS_GetBool(XlComContext* context, DDMID id);
// The little-endian 16- and 32-bit words at a byte offset of a devmode (the
// document-type block has no DDMIDs); 0 for an offset past its end.
WORD XLGetDevmodeWord(const VrmDevmode* devmode, DWORD offset);
DWORD XLGetDevmodeDWORD(const VrmDevmode* devmode, DWORD offset);
// The same of the job's devmode copy.
WORD XlCom_GetDevmodeWord(XlComContext* context, DWORD offset);
