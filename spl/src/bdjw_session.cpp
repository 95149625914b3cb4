// The document-monitor session of a job.
#include "spl/bdjw_session.h"

#include "common/jbw_loader.h"

#include "win/kernel32.h"

#include <cstring>
#include <ctime>

namespace {

// Binds a job to the document-monitor client: bdjw_Ready opens a session, has the client make a
// client id and a job id, and hands it a one-destination job record; bdjw_Go then runs the client
// for the job and ends the session, and bdjw_Reset ends it without running. The record is built in
// the version-4 layout; SetJbwDataEx gives a client without the version-4 entry a copy converted
// to the older layout. Every client call goes through a table of entry points fetched anew on each
// call, so a missing client makes each call fail with 0.
constexpr DWORD kStyle = 3, kParam = 11;
// The older head's style for the version-4 style 3.
constexpr DWORD kOlderStyle = 2;
// The only destination kind the older layout tells apart.
constexpr DWORD kKindWithFlag = 6;

// The bound entry points; all null without a client. They stay valid while
// the caller's session is open.
JbwApiTable api() {
    JbwApiTable t;
    GetJbwApiTable(&t);
    return t;
}

// One of the client's ids into a zeroed buffer; it must come back terminated
// and shorter than the buffer.
bool createId(BOOL (*create)(HBDJW, char*), HBDJW session, char (&id)[JBW_ID_BUFFER]) {
    // Zeroing first means an id the client leaves short still ends in a terminator; an id that
    // fills all JBW_ID_BUFFER bytes is refused.
    std::memset(id, 0, sizeof id);
    return create(session, id) && bdjw_GetStrLen(id, sizeof id) < sizeof id;
}

void fillRecord(BdjwJobRecord4& r, const char* portName, const char* docName, const char* destName,
                const char* printerName, const char* userName, const char* jobId) {
    // The zeroing leaves every field not set below, and the unused tail of each text field, at 0.
    std::memset(&r, 0, sizeof r);
    r.head.size = sizeof r.head;
    r.head.destCount = 1;
    r.head.style = kStyle;
    r.head.param = kParam;
    bdjw_CopyStr(r.head.portName, sizeof r.head.portName, portName);
    bdjw_CopyStr(r.head.printerName, sizeof r.head.printerName, printerName);
    bdjw_CopyStr(r.head.userName, sizeof r.head.userName, userName);
    BdjwDest4& d = r.dest[0];
    d.size = sizeof d;
    // Read for each job: jobs of one process are submitted at different times.
    d.submitTime = (DWORD)std::time(nullptr);
    bdjw_CopyStr(d.portName, sizeof d.portName, portName);
    bdjw_CopyStr(d.jobId, sizeof d.jobId, jobId);
    bdjw_CopyStr(d.docName, sizeof d.docName, docName);
    bdjw_CopyStr(d.destName, sizeof d.destName, destName);
}

// Bounded copy of a fixed field whose terminator the record may have lost.
template <size_t To, size_t From> void copyField(char (&to)[To], const char (&from)[From]) {
    static_assert(To >= From);
    // Counting stops at From - 1, so n never exceeds To - 1 and the terminator always fits; a
    // 32-byte source with no terminator gives 31 bytes and a 0.
    size_t n = bdjw_GetStrLen(from, From - 1);
    std::memcpy(to, from, n);
    to[n] = '\0';
}

} // namespace

size_t bdjw_GetStrLen(const char* text, size_t limit) {
    return text ? strnlen(text, limit) : 0;
}

BOOL bdjw_CopyStr(char* out, size_t room, const char* text) {
    if (!out || !room) return FALSE;
    // The output is emptied even when `text` is null, so a failed copy leaves an empty string
    // rather than stale text.
    out[0] = '\0';
    return bdjw_AppendStr(out, room, text);
}

BOOL bdjw_AppendStr(char* out, size_t room, const char* text) {
    if (!out || !room || !text) return FALSE;
    size_t have = bdjw_GetStrLen(out, room);
    if (have == room) return FALSE; // no terminator to append at
    // When accepted, text[n] is the terminator, so the n + 1 bytes copied end the string: with
    // room 8 and "abc", appending "defg" gives "abcdefg", while "defgh" makes 3 + 5 = 8 and is
    // refused with `out` unchanged.
    size_t n = bdjw_GetStrLen(text, room - have);
    if (have + n >= room) return FALSE;
    std::memcpy(out + have, text, n + 1);
    return TRUE;
}

BOOL ExecJobwatch(HBDJW session) {
    JbwApiTable t = api();
    return t.JbwExecJobwatch ? t.JbwExecJobwatch(session) : 0;
}

BOOL CreateJobId(HBDJW session, char* id) {
    JbwApiTable t = api();
    return t.JbwCreateJobId ? t.JbwCreateJobId(session, id) : 0;
}

BOOL CreateClientId(HBDJW session, char* id) {
    JbwApiTable t = api();
    return t.JbwCreateClientId ? t.JbwCreateClientId(session, id) : 0;
}

HGLOBAL ConvertJbw4To3(const BdjwJobRecord4* record) {
    if (!record) return nullptr;
    const BdjwHead4& h = record->head;
    constexpr size_t kHeld = sizeof record->dest / sizeof record->dest[0];
    // A count above what the version-4 record holds would read past its dest array.
    if (h.destCount > kHeld) return nullptr;
    // GHND gives a zeroed block, so the fields of the older layout not set below stay 0; the
    // caller owns the returned unlocked handle and must free it with GlobalFree.
    HGLOBAL block = GlobalAlloc(GHND, sizeof(BdjwHead3) + sizeof(BdjwDest3) * h.destCount);
    if (!block) return nullptr;
    auto* p = static_cast<BYTE*>(GlobalLock(block));
    if (!p) {
        GlobalFree(block);
        return nullptr;
    }
    auto* old = reinterpret_cast<BdjwHead3*>(p);
    old->destCount = h.destCount;
    old->style = h.style == kStyle ? kOlderStyle : 0;
    old->param = h.param;
    copyField(old->portName, h.portName);
    copyField(old->printerName, h.printerName);
    auto* dests = reinterpret_cast<BdjwDest3*>(p + sizeof(BdjwHead3));
    for (DWORD i = 0; i < h.destCount; ++i) {
        const BdjwDest4& s = record->dest[i];
        BdjwDest3& d = dests[i];
        d.size = sizeof d;
        d.kind = s.kind == kKindWithFlag ? 1 : 0;
        d.submitTime = s.submitTime;
        copyField(d.portName, s.portName);
        copyField(d.jobId, s.jobId);
        copyField(d.docName, s.docName);
        copyField(d.text1, s.text1);
        copyField(d.text2, s.text2);
    }
    GlobalUnlock(block);
    return block;
}

BOOL SetJbwDataEx(HBDJW session, const BdjwJobRecord4* record) {
    if (!record) return 0;
    JbwApiTable t = api();
    // A version-4 client takes the record as it is; otherwise the converted block is passed locked
    // and is freed whether or not the call succeeded.
    if (t.bBD40Client && t.JbwSetJbwDataEx)
        return t.JbwSetJbwDataEx(session, const_cast<BdjwJobRecord4*>(record));
    if (!t.JbwSetJbwData) return 0;
    HGLOBAL block = ConvertJbw4To3(record);
    if (!block) return 0;
    BOOL rc = 0;
    if (void* older = GlobalLock(block)) {
        rc = t.JbwSetJbwData(session, older);
        GlobalUnlock(block);
    }
    GlobalFree(block);
    return rc;
}

int bdjw_Ready(HBDJW* session, char* jobClientId, const char* portName, const char* docName,
               const char* destName, const char* printerName, const char* userName) {
    // Both outputs are cleared first, so on any failure the caller sees a null session and an
    // empty id.
    if (session) *session = nullptr;
    if (jobClientId) jobClientId[0] = '\0';
    // Results: 6 for a missing argument, 5 for a text too long for its field, 4 when no session
    // opens, 3 when the ids or the record fail, 1 on success.
    if (!session || !jobClientId || !portName || !docName || !destName || !printerName || !userName)
        return 6;
    // Each text must fit its field of the record whole.
    if (bdjw_GetStrLen(portName, BDJW_PORT_BYTES) >= BDJW_PORT_BYTES ||
        bdjw_GetStrLen(docName, BDJW_DOC_BYTES) >= BDJW_DOC_BYTES ||
        bdjw_GetStrLen(destName, BDJW_DEST_BYTES) >= BDJW_DEST_BYTES ||
        bdjw_GetStrLen(printerName, BDJW_PRINTER_BYTES) >= BDJW_PRINTER_BYTES ||
        bdjw_GetStrLen(userName, BDJW_USER_BYTES) >= BDJW_USER_BYTES)
        return 5;

    HBDJW s = InitializeJobwatch(0);
    if (!s) return 4;
    char clientId[JBW_ID_BUFFER], jobId[JBW_ID_BUFFER];
    char joined[BDJW_JOBCLIENTID_BYTES];
    BdjwJobRecord4 record;
    // The joined id is "<clientId>.<jobId>" and must fit BDJW_JOBCLIENTID_BYTES whole, or the job
    // fails.
    bool ok = createId(CreateClientId, s, clientId) && createId(CreateJobId, s, jobId) &&
              bdjw_CopyStr(joined, sizeof joined, clientId) &&
              bdjw_AppendStr(joined, sizeof joined, ".") &&
              bdjw_AppendStr(joined, sizeof joined, jobId);
    if (ok) {
        fillRecord(record, portName, docName, destName, printerName, userName, jobId);
        ok = SetJbwDataEx(s, &record) != 0;
    }
    if (!ok) {
        // Each failure after the session opened ends it here, so no session leaks.
        UnInitializeJobwatch(s);
        return 3;
    }
    // The caller's buffer must hold BDJW_JOBCLIENTID_BYTES; `joined` already fits that size.
    bdjw_CopyStr(jobClientId, BDJW_JOBCLIENTID_BYTES, joined);
    *session = s;
    return 1;
}

int bdjw_Go(HBDJW session) {
    if (!session) return 6;
    // The session ends whether or not the client took the job.
    BOOL ran = ExecJobwatch(session);
    BOOL ended = UnInitializeJobwatch(session);
    // The handle is ended in either case, so the caller must not use it again, even on 3.
    return ran && ended ? 1 : 3;
}

int bdjw_Reset(HBDJW session) {
    if (!session) return 6;
    return UnInitializeJobwatch(session) ? 1 : 3;
}
