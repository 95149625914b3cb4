// The device-data handle: the model's file pair opened from a printer, and
// the questions the field model, the user interface and the spool side ask
// of it. Each call reports TRUE or FALSE (or a pointer or null) and, where
// it takes one, an error code: 0 none, 1 failure or bad argument, 2 not
// found, 3 out of memory.
//
// In user mode a handle is opened from a spooler printer handle; in the
// kernel-mode build from the engine's device, whose data file the engine
// names. Handle, records and the names handed out are moveable memory of the
// field model (pool memory in kernel mode).
#pragma once

#include "common/cdm_value.h"
#include "common/ddd_file.h"
#include "common/ddd_records.h"

#ifdef QOVA_KERNEL_MODE
#include "win/win32k.h"
#endif

constexpr WORD CDDD_ERR_NONE = 0;
constexpr WORD CDDD_ERR_FAILED = 1;
constexpr WORD CDDD_ERR_NOTFOUND = 2;
constexpr WORD CDDD_ERR_NOMEMORY = 3;

// An opened device-data file pair; owns both records.
struct DddHandle {
    DddFile* main;
    DddFile* linked;
};

// A paper as cdddSamePaper compares and answers it. The name handed out is a
// moveable copy, released by cdddSamePaperFree.
struct CdddPaperInfo {
    WORD paperId;
    WORD width;
    WORD length;
    WCHAR* name;
};

// The error code for a failed device-data status: 2 -> 2, 4 -> 3, else 1.
// Also stored through `error` when it is given.
WORD cdddErrSet(WORD status, WORD* error);

// ---- Opening and closing ----

// A zero-filled handle with both file records; null when memory runs out.
DddHandle* cdddAllocFinfo();
// `error`, when given, receives the code of a failed open.
#ifdef QOVA_KERNEL_MODE
DddHandle* cddd_Open(HDEV device, WORD* error = nullptr);
#else
DddHandle* cddd_Open(HANDLE printer, WORD* error = nullptr);
// A new global copy of the printer driver's data-file path; null on failure.
WCHAR* cdddGetFileName(HANDLE printer);
// The printer's driver information or printer information at `level`, in a
// new zero-filled global block; null on failure.
void* MyGetPrinterDriver(HANDLE printer, DWORD level);
void* MyGetPrinter(HANDLE printer, DWORD level);
#endif
// Closes both files and frees the handle, whatever closing reports.
BOOL cddd_Close(DddHandle* handle);
// Frees the records and the handle, leaving the images to their owner.
void cddd_HandleFree(DddHandle* handle);

// ---- Settings ----

// The device-data default of a setting. Numbers come in the cell; a string
// (type 20) comes as the text itself, kept until cdddGetDefaultDataFree.
BOOL cdddGetDefaultDataInfo(DddHandle* handle, WORD ddmid, CdmValue* cell, WORD* type, WORD* error);
// Releases a string default and clears its cell; TRUE for numbers.
BOOL cdddGetDefaultDataFree(CdmValue* cell, WORD type);

// The option record of a setting with its selection method, item count and
// leading u32. The record is the caller's (cdddSelectItemInfoFree).
BOOL cdddGetSelectItemInfo(DddHandle* handle, WORD ddmid, WORD* kind, WORD* count, DWORD* lead,
                           void** record, WORD* error);
BOOL cdddSelectItemInfoFree(void* record);

// Choice `index` (1-based) of a setting: its value, display name and value
// type; both blocks are released by cdddSelectItemDataFree.
BOOL cdddGetSelectItemData(DddHandle* handle, WORD ddmid, WORD index, void** value, WCHAR** name,
                           WORD* type, WORD* error);
BOOL cdddSelectItemDataFree(void* value, WCHAR* name);

// TRUE when `value` is the value of one of the setting's choices.
BOOL cdddSearchItemData(DddHandle* handle, WORD ddmid, const void* value);

// ---- Printer information ----

WORD cdddGetMaxCopies(DddHandle* handle);
// The colour capability as a dmColor value: 2 colour, 1 monochrome; -1 when
// the device data says nothing or there is no handle.
SHORT cdddGetPrinterColor(DddHandle* handle);
SHORT cdddGetICMVersion(DddHandle* handle); // -1 when it cannot be read
// New moveable copy of the model name; null on failure.
WCHAR* cdddGetModelName(DddHandle* handle, WORD* error);

// ---- Papers ----
// `value` and `*type` are a setting's value and its type code.

// The paper record of the choice with that value (cdddGetPaperSizeInfoFree).
void* cdddGetPaperSizeInfo(DddHandle* handle, WORD ddmid, const void* value, const WORD* type,
                           WORD* error);
BOOL cdddGetPaperSizeInfoFree(void* paper);
// Sizes of that paper: the smallest size, and the largest (equal for a fixed
// paper). Each output may be null.
BOOL cdddGetPaperSize(DddHandle* handle, WORD ddmid, const void* value, WORD* width, WORD* length,
                      WORD* maxWidth, WORD* maxLength, const WORD* type, WORD* error);

// The value of the setting's default choice (cdddGetDefaultPDEVFree).
BOOL cdddGetDefaultPDEV(DddHandle* handle, WORD ddmid, void** value, WORD* error);
BOOL cdddGetDefaultPDEVFree(void* value);
BOOL cdddGetDefaultPaperSize(DddHandle* handle, WORD ddmid, WORD* width, WORD* length, WORD* error);
// New moveable copy of the default paper's name.
WCHAR* cdddGetDefaultPaperName(DddHandle* handle, WORD ddmid, WORD* error);

// Compare modes of cdddSamePaper.
constexpr WORD CDDD_SAME_ID = 1;
constexpr WORD CDDD_SAME_SIZE = 2;
constexpr WORD CDDD_SAME_NAME = 3;

// The first of the setting's papers that equals the key in the mode's terms.
BOOL cdddSamePaper(DddHandle* handle, WORD ddmid, WORD mode, const CdddPaperInfo* key,
                   CdddPaperInfo* answer, WORD* error);
void cdddSamePaperFree(CdddPaperInfo* answer);
