// Per-printer settings in the spooler's printer data: blobs stored as a size
// value and numbered chunks, the PrinterDataBlock kept that way, and the
// value that tells the spooler which spool-side module to load.
//
// A blob with base name N is the REG_DWORD size value and REG_BINARY chunks
// of 768 bytes each but the last, k below 100, in one of two generations:
// generation 0 is the chunks N1, N2, ... Nk and a size value holding the
// length (the layout of every store before generations), generation 1 the
// chunks N.1, N.2, ... N.k and a size value holding the length with
// PD_SIZE_GENERATION set. A save writes the chunks of the generation that is
// not current, then the size value, which switches readers to them in one
// write, and only then removes the other generation's chunks: a reader finds
// the old blob whole until the new one is, and a failed save leaves the old.
// Readers take only the chunks the size value names.
#pragma once

#include "common/devmode.h"
#include "win/types.h"

struct DddHandle;

// Indices of printerRegInfo.
constexpr DWORD PD_REG_FONTSUBTABLE = 0;  // TrueType substitution table
constexpr DWORD PD_REG_SYSTTFONTLIST = 1; // a reserved pair: nothing reads or writes it
constexpr DWORD PD_REG_PRINTERDATA = 2;   // the PrinterDataBlock
constexpr DWORD PD_REG_COUNT = 3;

constexpr DWORD PD_CHUNK_BYTES = 768;
constexpr DWORD PD_MAX_CHUNKS = 99;
constexpr DWORD PD_MAX_BLOB_BYTES = PD_CHUNK_BYTES * PD_MAX_CHUNKS; // 76,032

struct PrinterRegInfo {
    const WCHAR* sizeName;  // REG_DWORD: the blob's length in bytes
    const WCHAR* chunkBase; // followed by the chunk number from 1
};
extern const PrinterRegInfo printerRegInfo[PD_REG_COUNT];

// The size value's generation bit; the rest is the blob's length.
constexpr DWORD PD_SIZE_GENERATION = 0x80000000;

// The name of chunk n (from 1) of blob `index` in `generation` (0 or 1):
// "PrinterData2", "PrinterData.2", ...
constexpr size_t PD_CHUNK_NAME_CHARS = 32;
void pd_ChunkName(WCHAR out[PD_CHUNK_NAME_CHARS], DWORD index, DWORD generation, DWORD n);

// Flags of jvGetPrinterDataFromRegistry.
constexpr DWORD PD_READ_ALLOC = 0;  // a new zero-filled block of the stored length
constexpr DWORD PD_READ_BUFFER = 1; // the caller's buffer of `capacity` bytes

// Writes every chunk and then the size value through a handle opened again
// with PRINTER_ALL_ACCESS: the first blob in generation 0, each later one in
// the generation that is not current. FALSE for an index outside 0..2, no
// printer, no data, a length of 0 or one needing 100 chunks or more, a user
// without the right, or a failed write of a chunk or of the size value; the
// stored blob is then the old one, the chunks already written are removed
// again as far as the store lets them, and the last error is the store's
// (ERROR_INVALID_PARAMETER for the arguments). The old generation's chunks
// that cannot be removed once the size value is written stay unread until
// the next save. `flag` is not interpreted.
BOOL jvSavePrinterDataToRegistry(HANDLE printer, const void* data, DWORD length, DWORD index,
                                 DWORD flag);

// Reads a blob with the given handle. PD_READ_ALLOC: *buffer receives a new
// block (freed by the caller with cmn_Free). PD_READ_BUFFER: *buffer is the
// caller's and must hold the stored length (`capacity` bytes). *length
// receives the stored length. FALSE, with nothing allocated, when the size
// value is missing, not a DWORD, 0 or needs 100 chunks or more, when a chunk
// is missing or of the wrong size, or when the buffer is too small.
BOOL jvGetPrinterDataFromRegistry(HANDLE printer, DWORD* length, DWORD index, void** buffer,
                                  DWORD flag, DWORD capacity);

// The printer's PrinterDataBlock: the stored one (its first 1204 bytes, the
// rest zero when it is shorter), else with device data the default block.
// 1 on success, 0 on failure; `out` is zeroed first either way.
int pd_GetPrinterData(HANDLE printer, PrinterDataBlock* out, DddHandle* ddd);

// The spooler's printer-data read of this build (GetPrinterDataW in user
// mode, EngGetPrinterData in the kernel build): an error code as those give.
DWORD pd_QueryPrinterValue(HANDLE printer, const WCHAR* name, DWORD* type, BYTE* data, DWORD bytes,
                           DWORD* needed);

#ifndef QOVA_KERNEL_MODE

// The printer opened again by its name (printer information level 2) with
// PRINTER_ALL_ACCESS, for writing; closed with ClosePrinter. Null when the
// user does not hold those rights or the name cannot be read.
HANDLE pd_OpenPrinterForWriting(HANDLE printer);

// Stores the block (and rewrites "SPLUserModePrinterDriver" first, whose
// result does not count). 1 on success, 0 on failure.
int pd_SetPrinterData(HANDLE printer, const PrinterDataBlock* block);

// "SPLUserModePrinterDriver": the file name of the spool-side module,
// device-data message 3501, stored as REG_SZ without a terminator.
extern const WCHAR kSplUserModeValue[];
BOOL SetSPLUMName(HANDLE printer);
// A new global copy of message 3501 (terminated), or null.
WCHAR* MakeUMDllName(HANDLE printer);

constexpr WORD PD_CHECK_SPLNAME = 8;
// With PD_CHECK_SPLNAME: when the value is missing, empty or unreadable, two
// warning boxes with texts of the resource library `resources` (one pair for
// administrators, one for other users); answers PD_CHECK_SPLNAME then, else 0.
WORD CheckRegistryData(HANDLE printer, HINSTANCE resources, WORD flags, DWORD reserved);
// With PD_CHECK_SPLNAME writes the value again; TRUE when nothing was asked
// or the write succeeded.
BOOL ValidateRegistryData(HANDLE printer, WORD flags);

#endif
