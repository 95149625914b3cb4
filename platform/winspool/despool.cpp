// Printing an ended job. When the printer data names a user-mode driver the
// spooled data goes through its hooks, chunk by chunk, and the driver writes
// to the port on the spooler's own handle; otherwise the data goes to the
// port as it was spooled.
#include "jobs_internal.h"

#include "win/kernel32.h"

#include <algorithm>
#include "standin/winspool.h"

namespace spool {
namespace {

constexpr char16_t kUserModeDriverValue[] = u"SPLUserModePrinterDriver";
constexpr char16_t kDriverFiles[] = u"C:\\WINDOWS\\system32\\spool\\DRIVERS\\W32X86\\2\\";

void fail(Job& job, DWORD error) {
    std::lock_guard<std::mutex> l(job.m);
    if (!job.error) job.error = error;
}

// The value names a file of the driver directory: a bare name, nothing that
// climbs out of it. Empty: no user-mode driver. False: the value is unusable.
bool userModeDriver(HANDLE spooler, std::u16string& name) {
    name.clear();
    DWORD type = 0, needed = 0;
    DWORD rc = GetPrinterDataW(spooler, (LPWSTR)kUserModeDriverValue, &type, nullptr, 0, &needed);
    if (rc == ERROR_FILE_NOT_FOUND) return true;
    if (rc != ERROR_MORE_DATA && rc != ERROR_SUCCESS) return false;
    if (type != REG_SZ || needed > MAX_PATH * sizeof(WCHAR)) return false;
    std::u16string v(needed / 2, u'\0');
    if (needed && GetPrinterDataW(spooler, (LPWSTR)kUserModeDriverValue, &type, (LPBYTE)v.data(),
                                  needed, &needed) != ERROR_SUCCESS)
        return false;
    // Stored with or without its terminator.
    v.resize(std::char_traits<char16_t>::length(v.c_str()));
    if (v.empty()) return true;
    if (v == u"." || v == u".." || v.find_first_of(u"\\/:") != v.npos) return false;
    name = v;
    return true;
}

// Hands the spooled bytes on, piece by piece, as they reach the spool file;
// a piece taken in part is offered again from where it stopped. False when
// the receiver failed.
template <class Write> bool feed(Job& job, DWORD chunk, Write write, bool& cancelled) {
    std::vector<BYTE> piece(chunk);
    ULONGLONG off = 0;
    for (;;) {
        if (job.cancel.load()) {
            cancelled = true;
            return true;
        }
        const DWORD n = (DWORD)readSpool(job, off, piece.data(), chunk);
        if (n == 0) break;
        DWORD w = 0;
        if (!write(piece.data(), n, &w)) return false;
        if (w == 0 || w > n) return false; // no progress: stop rather than spin
        off += w;
    }
    cancelled = job.cancel.load();
    return true;
}

void printRaw(Job& job, DWORD chunk) {
    bool cancelled = false;
    bool ok = feed(
        job, chunk, [&](BYTE* p, DWORD n, DWORD* w) { return portWrite(job, p, n, w); }, cancelled);
    if (!ok) fail(job, GetLastError() ? GetLastError() : (DWORD)ERROR_WRITE_FAULT);
}

// The error a hook that answered FALSE left, as a spooler records it.
DWORD hookError() {
    DWORD e = GetLastError();
    return e ? e : (DWORD)ERROR_WRITE_FAULT;
}

template <class T> T hook(HMODULE lib, const char* name) {
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(lib, name)));
}

void printThroughDriver(Job& job, HANDLE spooler, const std::u16string& name, DWORD chunk) {
    std::u16string path = std::u16string(kDriverFiles) + name;
    HMODULE lib = LoadLibraryW((LPCWSTR)path.c_str());
    if (!lib) {
        fail(job, GetLastError() ? GetLastError() : (DWORD)ERROR_MOD_NOT_FOUND);
        return;
    }
    auto startDoc = hook<PFN_DrvSplStartDoc>(lib, "DrvSplStartDoc");
    auto writePrinter = hook<PFN_DrvSplWritePrinter>(lib, "DrvSplWritePrinter");
    auto endDoc = hook<PFN_DrvSplEndDoc>(lib, "DrvSplEndDoc");
    auto close = hook<PFN_DrvSplClose>(lib, "DrvSplClose");
    auto abort = hook<PFN_DrvSplAbort>(lib, "DrvSplAbort");
    if (!startDoc || !writePrinter || !endDoc || !close) {
        fail(job, ERROR_PROC_NOT_FOUND);
        FreeLibrary(lib);
        return;
    }
    {
        std::lock_guard<std::mutex> l(job.m);
        job.userMode = true;
    }
    SetLastError(NO_ERROR);
    HANDLE h = startDoc(spooler, job.id);
    if (!h) {
        // A driver that ran out of memory says so; any other refusal is the
        // spooler's own "cannot complete".
        const DWORD e = GetLastError();
        fail(job, e == ERROR_NOT_ENOUGH_MEMORY || e == ERROR_OUTOFMEMORY
                      ? e
                      : (DWORD)ERROR_CAN_NOT_COMPLETE);
        FreeLibrary(lib);
        return;
    }
    bool cancelled = false;
    bool ok = feed(
        job, chunk,
        [&](BYTE* p, DWORD n, DWORD* w) {
            SetLastError(NO_ERROR);
            return writePrinter(h, p, n, w);
        },
        cancelled);
    if (!ok) fail(job, hookError());
    // A cancel stops the feed; the driver learns it before the document ends.
    if (cancelled && abort) abort(h);
    // A driver that lost output says so when the document ends: the job
    // failed, whatever its writes answered.
    SetLastError(NO_ERROR);
    if (!endDoc(h)) fail(job, hookError());
    close(h);
    FreeLibrary(lib);
}

} // namespace

void despool(const std::shared_ptr<Job>& job) {
    PortConfig config = portConfig(job->printer);
    std::shared_ptr<std::mutex> fileLock;
    std::unique_lock<std::mutex> held;
    if (config.kind == STANDIN_PORT_FILE) {
        fileLock = filePortLock(job->printer);
        held = std::unique_lock<std::mutex>(*fileLock);
    }
    HANDLE spooler = openSpoolerHandle(job);
    std::u16string name;
    if (!openPort(*job, config)) {
        fail(*job, GetLastError());
    } else if (!userModeDriver(spooler, name)) {
        fail(*job, ERROR_INVALID_NAME);
    } else if (name.empty()) {
        printRaw(*job, config.chunk);
    } else {
        printThroughDriver(*job, spooler, name, config.chunk);
    }
    closePort(*job);
    ClosePrinter(spooler);
    std::lock_guard<std::mutex> l(job->m);
    job->status = job->cancel.load() ? JOB_STATUS_DELETED : JOB_STATUS_PRINTED;
    job->printed = true;
}

} // namespace spool
