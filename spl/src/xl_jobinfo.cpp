// The job information of the PJL job header: who printed the job, from which
// computer, into which output bin, and the document monitor's identifier.
#include "spl/xl_jobinfo.h"

#include "spl/bdjw_session.h"
#include "spl/xl_pjl.h"
#include "spl/xl_settings.h"

#include "common/cddd.h"
#include "common/ddd_query.h"
#include "common/ddm_field.h"
#include "common/jbw_loader.h"
#include "common/textconv.h"

#include "win/advapi32.h"
#include "win/kernel32_runtime.h"
#include "win/spooljob.h"

#include <cstring>
#include <string_view>

namespace {

// Capacity in WCHARs of the name buffers filled by the registry read, GetUserNameW and
// GetComputerNameW below; it is also the count those calls are told they may write.
constexpr DWORD kNameChars = 256;
// processUser asks for the account name at most this many times while the answer is SYSTEM,
// sleeping 1 ms between asks.
constexpr int kSystemTries = 3;

// Copies at most room-1 bytes and then terminates, so the result is cut rather than refused: with
// room 8, "UnknownUser" becomes "Unknown". An empty view writes an empty string, and zero room
// writes nothing.
void copyText(char* out, size_t room, std::string_view text) {
    if (!room) return;
    size_t n = text.size() < room - 1 ? text.size() : room - 1;
    if (n) std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// The conversion is bounded by room; with zero room nothing is written.
void toAnsi(char* out, size_t room, const WCHAR* text) {
    if (room) CopyUnicode2Str(out, text, (int)room);
}

// Reads at most b.size()+1 characters of a, so a longer string is found unequal without scanning
// all of it: "SYSTEMX" is cut at 7 characters and fails against the 6 of "SYSTEM". A null a is
// never equal.
bool same(const WCHAR* a, std::u16string_view b) {
    return a && std::u16string_view(a, cmn_WcsLen(a, b.size() + 1)) == b;
}

// A text setting of the devmode copy or the printer data, or null.
const void* textSetting(XlComContext* ctx, DDMID id) {
    return ddm_GetText(id, &ctx->devmode, &ctx->printerData);
}

// The user the spooler recorded for the job, unless it did not know.
bool jobUser(XlComContext* ctx, char* out, size_t room) {
    // The first call only sizes the record. A result smaller than JOB_INFO_1W means the job could
    // not be read, and false lets the caller try the next source.
    DWORD needed = 0;
    GetJobW(ctx->printer, ctx->jobId, 1, nullptr, 0, &needed);
    if (needed < sizeof(JOB_INFO_1W)) return false;
    void* block = HeapAlloc(ctx->heap, HEAP_ZERO_MEMORY, needed);
    if (!block) return false;
    bool found = false;
    if (GetJobW(ctx->printer, ctx->jobId, 1, (LPBYTE)block, needed, &needed)) {
        const WCHAR* user = static_cast<const JOB_INFO_1W*>(block)->pUserName;
        // An empty name and the literal "UNKNOWN" both count as not found, so the registry is
        // tried next.
        if (user && *user && !same(user, u"UNKNOWN")) {
            toAnsi(out, room, user);
            found = true;
        }
    }
    HeapFree(ctx->heap, 0, block);
    return found;
}

bool defaultUser(char* out, size_t room) {
    HKEY key = nullptr;
    // The machine-wide default log-on name; if the key cannot be opened, the process account is
    // tried instead.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                      u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", 0, KEY_READ,
                      &key) != ERROR_SUCCESS)
        return false;
    WCHAR name[kNameChars] = {};
    DWORD type = 0, bytes = sizeof name - sizeof(WCHAR); // room for a terminator of our own
    LONG rc = RegQueryValueExW(key, u"DefaultUserName", nullptr, &type, (LPBYTE)name, &bytes);
    RegCloseKey(key);
    // Only REG_SZ is accepted; any other type falls through to the process account.
    if (rc != ERROR_SUCCESS || type != REG_SZ) return false;
    // bytes/2 is the index just after the last character returned; an odd byte count rounds down.
    name[bytes / sizeof(WCHAR)] = u'\0';
    if (!name[0]) return false;
    toAnsi(out, room, name);
    return true;
}

// The account the process runs as. Right after log-on it can still be the
// system account; that answer is taken only after the last try.
bool processUser(char* out, size_t room) {
    WCHAR name[kNameChars];
    // The loop ends when the name is not SYSTEM or on the third try, whichever comes first. A
    // failing GetUserNameW returns false at once and leaves out untouched.
    for (int attempt = 1;; ++attempt) {
        // Reset on each try, because GetUserNameW overwrites n with the length it used.
        DWORD n = kNameChars;
        if (!GetUserNameW(name, &n)) return false;
        if (!same(name, u"SYSTEM") || attempt == kSystemTries) break;
        Sleep(1);
    }
    toAnsi(out, room, name);
    return true;
}

} // namespace

// The sources are tried in order: the spooler's job user, then the registry default, then the
// process account. The first one that writes stops the chain. If all fail, destination keeps
// whatever the caller put there and FALSE is returned.
BOOL XlGetUserNameSub(XlComContext* ctx, char* destination, size_t room) {
    return jobUser(ctx, destination, room) || defaultUser(destination, room) ||
           processUser(destination, room);
}

// Source 0 looks the name up with "UnknownUser" as the fallback. Source 1 takes the configured
// wide text. Any other value leaves the empty string written first.
void XlGetUserName(XlComContext* ctx, char* destination, size_t room) {
    copyText(destination, room, {});
    switch (XlCom_GetWORD(ctx, DDMID_JOB_USER_NAME_SOURCE)) {
    case 0:
        copyText(destination, room, "UnknownUser");
        XlGetUserNameSub(ctx, destination, room);
        break;
    case 1:
        toAnsi(destination, room, (const WCHAR*)textSetting(ctx, DDMID_JOB_USER_NAME));
        break;
    default:
        break;
    }
}

// Unlike the user name, no source setting applies here: the lookup always runs, with "Unknown
// UserID" as the fallback.
void XlGetUserID(XlComContext* ctx, char* destination, size_t room) {
    copyText(destination, room, "Unknown UserID");
    XlGetUserNameSub(ctx, destination, room);
}

// Source 0 uses the computer name with "UnknownHost" as the fallback, source 1 the configured
// text, and any other value an empty string.
void XlGetHostName(XlComContext* ctx, char* destination, size_t room) {
    copyText(destination, room, {});
    switch (XlCom_GetWORD(ctx, DDMID_JOB_HOST_NAME_SOURCE)) {
    case 0: {
        copyText(destination, room, "UnknownHost");
        WCHAR name[kNameChars];
        DWORD n = kNameChars;
        if (GetComputerNameW(name, &n)) toAnsi(destination, room, name);
        break;
    }
    case 1:
        toAnsi(destination, room, (const WCHAR*)textSetting(ctx, DDMID_JOB_HOST_NAME));
        break;
    default:
        break;
    }
}

// Looks up the name record of the selected output bin in the device data. Any failed step leaves
// "UnknownTray", and the handle is closed on every path once it is open.
void XlGetDestName(XlComContext* ctx, char* destination, size_t room) {
    copyText(destination, room, "UnknownTray");
    DddHandle* ddd = cddd_Open(ctx->printer);
    if (!ddd) return;
    WORD bin = XlCom_GetWORD(ctx, DDMID_OUTPUT_BIN);
    WORD category = 0;
    void* record = nullptr;
    // The record is required to be non-null even after DDD_OK, and it is freed only when it was
    // fetched.
    if (ddma_GetDataX(1, ddd->main, ddd->linked, DDMID_BIN, &bin, &category, &record) == DDD_OK &&
        record) {
        const WCHAR* name = ddd_GetNameFromData(record);
        if (name && *name) toAnsi(destination, room, name);
        ddd_Free(&record, DDD_CAT_ANY);
    }
    cddd_Close(ddd);
}

// With both monitor settings on and the session module valid, a new session supplies the
// identifier. Only when the job monitor setting is 0 is the configured identifier used instead.
// jobClientId must hold XLPJL_JOBCLIENTID_BYTES, and it stays empty on any other path.
void XlGetJobClientID(XlComContext* ctx, const char* userName, const char* printerName,
                      const char* destName, const char* docName, const char* portName,
                      char* jobClientId) {
    jobClientId[0] = '\0';
    // Read once and used for both tests below.
    const DWORD jobMonitor = XlCom_GetBOOL(ctx, DDMID_JOB_DOC_MONITOR);
    if (XlCom_GetBOOL(ctx, DDMID_DOC_MONITOR) == 1 && jobMonitor == 1 && bdjw_IsValid()) {
        // A second BeginSession starts the job's session over.
        XlCom_EndMonitorSession(ctx, false);
        HBDJW session = nullptr;
        char id[BDJW_JOBCLIENTID_BYTES] = {};
        // Only a result of 1 stores the session and the identifier. Any other result still returns
        // without an identifier and does not fall back to the configured one.
        if (bdjw_Ready(&session, id, portName, docName, destName, printerName, userName) == 1) {
            XlCom_SetHBDJW(ctx, session);
            // The identifier may fill its buffer without a terminator, hence strnlen bounded by
            // the buffer; copyText then cuts it to XLPJL_JOBCLIENTID_BYTES-1.
            copyText(jobClientId, XLPJL_JOBCLIENTID_BYTES, {id, strnlen(id, sizeof id)});
        }
        return;
    }
    // A job monitor setting that is on while the monitor cannot run gives no identifier at all.
    if (jobMonitor != 0) return;
    // Null and empty settings both leave the identifier empty.
    const char* given = (const char*)textSetting(ctx, DDMID_JOB_CLIENT_ID);
    if (!given || !*given) return;
    copyText(jobClientId, XLPJL_JOBCLIENTID_BYTES, given);
    // The identifier belongs to this one job.
    std::memset(ctx->devmode.jobClientId, 0, sizeof ctx->devmode.jobClientId);
}
