// The five user-defined paper sizes: their paper ids, display names and the
// printer-data fields that hold their width, length and name.
#pragma once

#include "common/cdm_userpaper.h"
#include "common/devmode.h"

struct DddHandle;

struct CdmUserNameRow {
    WORD paperId;      // 262 + n - 1: a dmPaperSize and an output-paper value
    const WCHAR* name; // display name, set by CdmSetCdmUserName
    DDMID nameId;      // 1042 + n
    DDMID lengthId;    // 1037 + n
    DDMID widthId;     // 1032 + n
};

// One table per thread, as the names it points to are kept per thread.
extern thread_local CdmUserNameRow CdmUserName[CDM_USER_PAPERS];

// 5.
WORD cdmGetMaxDefineNum();

// Points the table's names at the display names of this file pair; 1.
BOOL CdmSetCdmUserName(DddFile* main, DddFile* linked);

// TRUE when the value (a pointer to the number, read as `type` says) is one
// of the paper ids 262..266; then the outputs, each of which may be null,
// receive that size's field ids and display name.
BOOL cdmSearchDefineId(DddHandle* handle, const void* value, WORD type, DDMID* widthId,
                       DDMID* lengthId, DDMID* nameId, const WCHAR** name);

// What the printer data holds for one user-defined size.
struct CdmDefineInfo {
    WORD paperId;
    WORD width;
    WORD length;
    WCHAR name[15]; // the stored name, at most 14 characters
};

// As cdmSearchDefineId, also reading that size's width, length and name from
// the printer data. FALSE when the value is no user size or a field cannot be
// read.
BOOL cdmSearchDefineInfo(DddHandle* handle, VrmDevmode* devmode, PrinterDataBlock* printerData,
                         const void* value, WORD type, CdmDefineInfo* info, const WCHAR** name);
