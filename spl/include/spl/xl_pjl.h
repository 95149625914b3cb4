// The PJL job header and its closing UEL: the value tables that turn a
// setting into its PJL word, the cleaning of texts that come from outside,
// and the header text built from a devmode and a printer-data block. The
// header goes to the port at BeginSession and the tail after EndSession
// (OutputPJL and OutputUEL, xl_stages.h).
#pragma once

#include "common/devmode.h"

#include "win/types.h"

#include <cstddef>

// One row of a value table; a table ends with {-1, nullptr}.
struct XlPjlTbl {
    LONG id;
    const char* str;
};

extern const XlPjlTbl NupTBL[];
extern const XlPjlTbl PaperDirectionTBL[];
extern const XlPjlTbl SlipSheetTBL[];
extern const XlPjlTbl SlipSheetFeederTBL[];
extern const XlPjlTbl CollateTBL[];
extern const XlPjlTbl CBannerTBL[];
extern const XlPjlTbl MediaTypeTBL[];
extern const XlPjlTbl RenderModeTBL[];
extern const XlPjlTbl RopProtectTBL[];
extern const XlPjlTbl PrintQualityTBL[];
extern const XlPjlTbl ColorCorrectTBL[];
extern const XlPjlTbl XlLossyTBL[];
extern const XlPjlTbl PhotoEnhanceTBL[];
extern const XlPjlTbl GrossTBL[];
extern const XlPjlTbl ImagingModeTBL[];
extern const XlPjlTbl QciTBL[];
extern const XlPjlTbl TrappingTBL[];
extern const XlPjlTbl FastCmsTBL[];
extern const XlPjlTbl TonerSaveTBL[];
extern const XlPjlTbl GrayCmsTBL[];
extern const XlPjlTbl SmoothingTBL[];
extern const XlPjlTbl SaveWhitePaperTBL[];
extern const XlPjlTbl FastPrintTBL[];
extern const XlPjlTbl SubstituteTrayTBL[];

// The word of the first row whose number is `value`; the first row's word
// when none is; null only for an empty table.
const char* XlPjlId2Str(const XlPjlTbl* table, LONG value);

// Room of the job information's texts (ANSI), terminator included.
constexpr size_t XLPJL_DOCNAME_BYTES = 260;
constexpr size_t XLPJL_NAME_BYTES = 256; // user, host and user id
constexpr size_t XLPJL_PATH_BYTES = 260; // port and printer name
constexpr size_t XLPJL_DEST_BYTES = 80;
constexpr size_t XLPJL_JOBCLIENTID_BYTES = 49; // up to 48 characters

// The UEL that opens the header and is the whole tail.
constexpr char XLPJL_UEL[] = "\x1B%-12345X";
constexpr DWORD XLPJL_UEL_BYTES = sizeof XLPJL_UEL - 1;

// Sizes of the header and tail buffers.
DWORD xlpcl_bufferSizeHead(const VrmDevmode* devmode, const PrinterDataBlock* printerData);
DWORD xlpcl_bufferSizeTail(const VrmDevmode* devmode, const PrinterDataBlock* printerData);

// The header text for the job's settings and information into `buffer`
// (`capacity` bytes), terminated: its length without the terminator, or 0
// when it does not fit. Every text is cleaned (RemoveCtrlCode) and bounded
// before it goes into a line; empty texts leave their line out. The local
// time and the IP address are read here, once per call.
DWORD xlpcl_getQJCLCommandsHead(const VrmDevmode* devmode, const PrinterDataBlock* printerData,
                                const char* docName, const char* userName, const char* hostName,
                                const char* userId, const char* jobClientId, char* buffer,
                                DWORD capacity);
// The tail (the UEL) into `buffer`: its length, or 0 when it does not fit.
DWORD xlpcl_getQJCLCommandsTail(const VrmDevmode* devmode, const PrinterDataBlock* printerData,
                                char* buffer, DWORD capacity);

// A document name without the application's name: for a name longer than
// 16 bytes, the part after its first " - " unless that part is empty; else
// the name itself.
const char* RemoveAppName(const char* name);
// Copies `source` into `destination` (`room` bytes, terminated), up to its
// first byte 0x00-0x1F or 0x7F and without double quotes, so that the text
// can neither end a PJL line nor close a quoted value. Bytes from 0x80 up
// are kept. The length copied.
size_t RemoveCtrlCode(char* destination, size_t room, const char* source);
