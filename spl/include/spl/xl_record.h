// Job recording and replay: the whole job kept in a temporary file so that
// its sheet sides can leave in another order or number, and the numbered
// temporary areas that the renderer's layouts record once and replay.
#pragma once

#include "win/types.h"

struct XlComContext;

constexpr DWORD XLREC_TABLE_START = 512; // first capacity of page table and area index
// Highest area count the store keeps: a larger number from the stream fails
// the job rather than growing the index without limit.
constexpr DWORD XLREC_MAX_AREAS = 65536;
constexpr DWORD XLREC_COPY_PIECE = 1024; // read-back piece of a range copy
constexpr size_t XLREC_PATH_CHARS = 260;

// Bytes a temporary file gathers before they go to the file.
constexpr DWORD XLREC_WRITE_BEHIND = 65536;

// One temporary file, deleted when it is closed. Writes that follow each
// other are gathered in a write-behind buffer; a write elsewhere, a read, a
// full buffer or TempFile_Flush writes them out, at the offsets they were
// given.
struct TempFile {
    HANDLE file;
    WCHAR path[XLREC_PATH_CHARS];
    BYTE* pending; // XLREC_WRITE_BEHIND bytes once the first write needs it
    DWORD pendingAt;
    DWORD pendingBytes;
};

struct XlPageEntry {
    DWORD start; // offset of the sheet side in the recording
    DWORD value; // 1 back side, 0 front side
};

struct XlAreaEntry {
    DWORD start;
    DWORD end;
};

// The recording and store state of a job; all zero when nothing is recorded.
struct XlRecordState {
    DWORD reverse;
    DWORD collate;
    DWORD repeat;
    TempFile* recording;
    DWORD recOffset;
    XlPageEntry* pages;
    DWORD pageCapacity;
    DWORD pageCount;
    DWORD renshaStart;
    DWORD renshaEnd;
    TempFile* store;
    DWORD storeOffset;
    XlAreaEntry* areas;
    DWORD areaCapacity;
    DWORD currentArea;
    DWORD storing;
};

TempFile* TempFile_Open();
int TempFile_Close(TempFile* file);
LONG TempFile_Read(TempFile* file, DWORD offset, void* buffer, DWORD n);
LONG TempFile_Write(TempFile* file, DWORD offset, const void* bytes, DWORD n);
// Writes out what the file gathers: 1, or -1 with the last error set as a
// failed TempFile_Write sets it (the disk-full box has been answered).
int TempFile_Flush(TempFile* file);
// The disk-full warning for a drive such as "C:": the button pressed.
int Ummb_DiskFull(const WCHAR* drive);

// Copy [from, to) of the recording (or of the store) to the output, or back
// into the stream through XLSpl_PutData when `intoStream` is set.
int XLSpl_OutputArea(XlComContext* ctx, DWORD from, DWORD to, bool intoStream);
int XLSpl_OutputTmpBufArea(XlComContext* ctx, DWORD from, DWORD to, bool intoStream);
