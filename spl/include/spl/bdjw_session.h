// The document-monitor session of a job: opened while the job header is
// built, run when the whole stream has been read, or ended without running
// after a failure or an abort; and the two layouts of the job record that the
// client is handed. Every call of one session comes from the job's parser
// thread; sessions of different jobs run at once.
#pragma once

#include "common/jbw_client.h"

#include "win/types.h"

#include <cstddef>

// Fields of the job records, terminator included.
constexpr size_t BDJW_PORT_BYTES = 260;
constexpr size_t BDJW_PRINTER_BYTES = 256;
constexpr size_t BDJW_USER_BYTES = 64;
constexpr size_t BDJW_DOC_BYTES = 260;
constexpr size_t BDJW_DEST_BYTES = 80;
constexpr size_t BDJW_JOBID_BYTES = 64;
// The job-client identifier: the client id, "." and the job id.
constexpr size_t BDJW_JOBCLIENTID_BYTES = 48;

// The job records are the client's 32-bit layouts: texts ANSI and
// NUL-terminated, integers 32-bit little-endian. A head names the number of
// destination records and carries a 4-byte slot for their address; a 32-bit
// slot cannot hold an address here, so it holds 0 and the destination
// records follow the head in the same block, each as long as its first word
// says (the head's first word is the head's own length).
#pragma pack(push, 1)

// Version-4 destination record.
struct BdjwDest4 {
    DWORD size;       // 812
    DWORD kind;       // 0
    DWORD submitTime; // seconds since 1 January 1970, UTC
    char portName[BDJW_PORT_BYTES];
    char jobId[BDJW_JOBID_BYTES];
    char docName[BDJW_DOC_BYTES];
    char text1[32]; // empty
    char text2[32]; // empty
    DWORD value1;   // 0
    DWORD value2;   // 0
    char text3[64]; // empty
    char destName[BDJW_DEST_BYTES];
};
static_assert(sizeof(BdjwDest4) == 812, "version-4 destination record");
static_assert(offsetof(BdjwDest4, submitTime) == 8 && offsetof(BdjwDest4, portName) == 12 &&
                  offsetof(BdjwDest4, jobId) == 272 && offsetof(BdjwDest4, docName) == 336 &&
                  offsetof(BdjwDest4, text1) == 596 && offsetof(BdjwDest4, text2) == 628 &&
                  offsetof(BdjwDest4, value1) == 660 && offsetof(BdjwDest4, text3) == 668 &&
                  offsetof(BdjwDest4, destName) == 732,
              "version-4 destination record layout");

// Version-4 head.
struct BdjwHead4 {
    DWORD size;      // 600
    DWORD destCount; // destination records that follow
    DWORD style;     // 3
    DWORD param;     // 11
    char portName[BDJW_PORT_BYTES];
    char printerName[BDJW_PRINTER_BYTES];
    char userName[BDJW_USER_BYTES];
    DWORD destinations; // address slot: 0, the records follow the head
};
static_assert(sizeof(BdjwHead4) == 600, "version-4 head");
static_assert(offsetof(BdjwHead4, portName) == 16 && offsetof(BdjwHead4, printerName) == 276 &&
                  offsetof(BdjwHead4, userName) == 532 && offsetof(BdjwHead4, destinations) == 596,
              "version-4 head layout");

// The version-4 job record of one job: its head and its one destination.
struct BdjwJobRecord4 {
    BdjwHead4 head;
    BdjwDest4 dest[1];
};
static_assert(sizeof(BdjwJobRecord4) == 1412 && offsetof(BdjwJobRecord4, dest) == 600,
              "version-4 job record");

// Older destination record: the version-4 one up to its second empty text.
struct BdjwDest3 {
    DWORD size; // 660
    DWORD kind;
    DWORD submitTime;
    char portName[BDJW_PORT_BYTES];
    char jobId[BDJW_JOBID_BYTES];
    char docName[BDJW_DOC_BYTES];
    char text1[32];
    char text2[32];
};
static_assert(sizeof(BdjwDest3) == 660, "older destination record");
static_assert(offsetof(BdjwDest3, portName) == 12 && offsetof(BdjwDest3, jobId) == 272 &&
                  offsetof(BdjwDest3, docName) == 336 && offsetof(BdjwDest3, text1) == 596 &&
                  offsetof(BdjwDest3, text2) == 628,
              "older destination record layout");

// Older head; its destination records follow at offset 532. It has no user
// name.
struct BdjwHead3 {
    DWORD destCount;
    DWORD style;
    DWORD param;
    char portName[BDJW_PORT_BYTES];
    char printerName[BDJW_PRINTER_BYTES];
    DWORD destinations; // address slot: 0, the records follow the head
};
static_assert(sizeof(BdjwHead3) == 532, "older head");
static_assert(offsetof(BdjwHead3, portName) == 12 && offsetof(BdjwHead3, printerName) == 272 &&
                  offsetof(BdjwHead3, destinations) == 528,
              "older head layout");

#pragma pack(pop)

// At BeginSession: opens a client session for the job, has the client create
// its ids and hands the job record over. `session` receives the session and
// `jobClientId` (BDJW_JOBCLIENTID_BYTES) its identifier. 1 success, 3 the
// client refused (the session is ended again), 4 no session, 5 a text too
// long for its field (nothing opened), 6 a null argument; on any failure the
// identifier is empty and the session null.
int bdjw_Ready(HBDJW* session, char* jobClientId, const char* portName, const char* docName,
               const char* destName, const char* printerName, const char* userName);
// At the end of input: runs the client for the job, then ends the session.
// 1 when both succeeded, 3 when not, 6 without a session.
int bdjw_Go(HBDJW session);
// After a failure or an abort: ends the session without running the client.
// 1, 3, or 6 without a session.
int bdjw_Reset(HBDJW session);

// The client's entry points for an open session; 0 when the entry point is
// not bound. The id buffers hold JBW_ID_BUFFER bytes.
BOOL ExecJobwatch(HBDJW session);
BOOL CreateJobId(HBDJW session, char* id);
BOOL CreateClientId(HBDJW session, char* id);
// Hands the job record over: as it is to a client that takes the version-4
// record, converted to the older layout to one that does not.
BOOL SetJbwDataEx(HBDJW session, const BdjwJobRecord4* record);
// The older record of a version-4 one in a new zero-filled moveable block of
// 532 + 660 bytes for each destination, unlocked; the caller frees it. Null
// when the head names more destinations than the record holds or memory
// runs out.
HGLOBAL ConvertJbw4To3(const BdjwJobRecord4* record);

// ANSI text. The length of `text` up to `limit` (`limit` when no terminator
// comes before it; 0 for null).
size_t bdjw_GetStrLen(const char* text, size_t limit);
// Copies or appends the whole of `text` with its terminator into `out` of
// `room` bytes; FALSE, with nothing copied (a copy leaves `out` empty), when
// it does not fit.
BOOL bdjw_CopyStr(char* out, size_t room, const char* text);
BOOL bdjw_AppendStr(char* out, size_t room, const char* text);
