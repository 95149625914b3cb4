// A user-mode printer driver for the spooler's tests: it records every hook
// call per job and echoes the data it is handed to the port with
// WritePrinter, offering the rest again after a partial write. FakeSpl_Set
// switches failures on by name; FakeSpl_Log reads a job's record.
#include "win/spooljob.h"
#include "win/winspool.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr DWORD kTag = 0x4C505346; // "FSPL"

struct FakeJob {
    DWORD tag = kTag;
    HANDLE printer = nullptr;
    DWORD id = 0;
    int writes = 0;
    bool aborted = false;
};

std::mutex g_lock;
// Destroyed with the library, so an unloaded fake leaves nothing behind.
std::map<DWORD, std::string>& logs() {
    static std::map<DWORD, std::string> m;
    return m;
}
int g_failStartDoc = 0, g_failWriteAt = -1, g_cancelAt = -1;

void note(DWORD job, const std::string& s) {
    std::lock_guard<std::mutex> g(g_lock);
    std::string& l = logs()[job];
    if (!l.empty()) l += ' ';
    l += s;
}

FakeJob* job(HANDLE h) {
    auto* j = static_cast<FakeJob*>(h);
    return j && j->tag == kTag ? j : nullptr;
}

std::string narrow(const WCHAR* w) {
    std::string s;
    for (; w && *w; ++w)
        s.push_back(*w < 0x80 ? (char)*w : '?');
    return s;
}

} // namespace

#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT void FakeSpl_Set(const char* name, int value) {
    std::string n = name;
    if (n == "failStartDoc") g_failStartDoc = value;
    if (n == "failWriteAt") g_failWriteAt = value;
    if (n == "cancelAt") g_cancelAt = value;
}

// Copies the job's record, terminated, and answers its full length.
EXPORT size_t FakeSpl_Log(DWORD jobId, char* out, size_t size) {
    std::lock_guard<std::mutex> g(g_lock);
    const std::string& l = logs()[jobId];
    if (out && size) {
        size_t n = l.size() < size - 1 ? l.size() : size - 1;
        std::memcpy(out, l.data(), n);
        out[n] = 0;
    }
    return l.size();
}

EXPORT HANDLE DrvSplStartDoc(HANDLE printer, DWORD jobId) {
    // The document name comes from the queue, as the real driver finds it.
    std::string doc = "?";
    DWORD needed = 0;
    if (!GetJobW(printer, jobId, 1, nullptr, 0, &needed) &&
        GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        std::vector<void*> buf(needed / sizeof(void*) + 1);
        auto* info = reinterpret_cast<JOB_INFO_1W*>(buf.data());
        if (GetJobW(printer, jobId, 1, (LPBYTE)buf.data(), (DWORD)(buf.size() * sizeof(void*)),
                    &needed))
            doc = narrow(info->pDocument);
    }
    note(jobId, "start(" + doc + ")");
    if (g_failStartDoc) return nullptr;
    auto* j = new FakeJob;
    j->printer = printer;
    j->id = jobId;
    return j;
}

EXPORT BOOL DrvSplWritePrinter(HANDLE h, LPVOID buffer, DWORD bytes, LPDWORD written) {
    FakeJob* j = job(h);
    if (!j || !written) return FALSE;
    int index = j->writes++;
    note(j->id, "write(" + std::to_string(bytes) + ")");
    if (index == g_cancelAt) SetJobW(j->printer, j->id, 0, nullptr, JOB_CONTROL_CANCEL);
    if (index == g_failWriteAt) {
        *written = 0;
        return FALSE;
    }
    const BYTE* p = static_cast<const BYTE*>(buffer);
    DWORD left = bytes;
    while (left && !j->aborted) {
        DWORD w = 0;
        if (!WritePrinter(j->printer, const_cast<BYTE*>(p), left, &w) || w == 0) {
            note(j->id, "port-failed");
            break;
        }
        p += w;
        left -= w;
    }
    *written = bytes;
    return TRUE;
}

EXPORT BOOL DrvSplEndDoc(HANDLE h) {
    FakeJob* j = job(h);
    if (!j) return FALSE;
    note(j->id, "end");
    return TRUE;
}

EXPORT BOOL DrvSplAbort(HANDLE h) {
    FakeJob* j = job(h);
    if (!j) return FALSE;
    j->aborted = true;
    note(j->id, "abort");
    return TRUE;
}

EXPORT void DrvSplClose(HANDLE h) {
    FakeJob* j = job(h);
    if (!j) return;
    note(j->id, "close");
    j->tag = 0;
    delete j;
}
