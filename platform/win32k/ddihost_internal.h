// What the DDI host's pieces share: the loaded driver with its table and
// call log, a DC with its PDEV, and the way a call into the driver is made
// and logged (when tests ask for the log).
#pragma once

#include "engine.h"

#include "standin/ddihost.h"
#include "win/kernel32.h"

#include <atomic>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

struct STANDIN_DDI_DRIVER {
    HMODULE lib = nullptr;
    long loads = 0;
    long dcs = 0;
    DRVENABLEDATA ded{};
    PFN fn[INDEX_LAST] = {};
    std::mutex logLock;
    std::vector<STANDIN_DDI_CALL> log;
};

namespace host {

struct Pdev {
    DHPDEV dhpdev = nullptr;
    HDEV hdev = nullptr;
    HSURF hsurf = nullptr;
    GDIINFO gdiinfo{};
    DEVINFO devinfo{};
    HSURF patterns[STANDIN_DDI_PATTERNS] = {};
    // Fonts realised for this PDEV (their iUniq): the engine asks the driver
    // for a font's glyph mode once, before the font's first text call.
    std::unordered_set<ULONG> realisedFonts;
};

} // namespace host

struct STANDIN_DDI_DC {
    STANDIN_DDI_DRIVER* driver = nullptr;
    HANDLE printer = nullptr;
    std::u16string printerName;
    std::u16string port;
    host::Pdev pdev;
    bool inDoc = false;
    bool inPage = false;
    DWORD jobId = 0;
    std::u16string docName;
    bool hasDocName = false;
};

namespace host {

// False with ERROR_INVALID_HANDLE for a DC that is not live.
bool liveDc(STANDIN_DDI_DC* dc);

// Whether calls are logged (Standin_DdiHostRecordCalls): tests switch it on.
extern std::atomic<bool> recording;

// Logs a call with the last error as it stands, when the host records;
// `refused`: the host did not make it.
inline void record(STANDIN_DDI_DRIVER* d, ULONG index, DHPDEV pdev, INT_PTR result,
                   BOOL refused = FALSE) {
    if (!recording.load(std::memory_order_relaxed)) return;
    std::lock_guard<std::mutex> l(d->logLock);
    d->log.push_back({index, pdev, result, GetLastError(), refused});
}

// A call whose result tells success; a failure without an error of the
// driver's own is reported as a general failure.
template <class R, class F> R call(STANDIN_DDI_DRIVER* d, ULONG index, DHPDEV pdev, F f) {
    SetLastError(0);
    R r = f();
    record(d, index, pdev, (INT_PTR)r);
    if (!r && GetLastError() == 0) SetLastError(ERROR_GEN_FAILURE);
    return r;
}

template <class F> void callVoid(STANDIN_DDI_DRIVER* d, ULONG index, DHPDEV pdev, F f) {
    DWORD saved = GetLastError();
    SetLastError(0);
    f();
    record(d, index, pdev, 0);
    SetLastError(saved);
}

template <class T> T entry(STANDIN_DDI_DRIVER* d, ULONG index) {
    return reinterpret_cast<T>(
        reinterpret_cast<void*>(index < INDEX_LAST ? d->fn[index] : nullptr));
}

// Keeps the error of a failure across the clean-up after it.
struct KeepError {
    DWORD e = GetLastError();
    ~KeepError() { SetLastError(e); }
};

inline SURFOBJ* surfobj(HSURF h) {
    eng::Surface* s = eng::surface(h);
    return s ? &s->so : nullptr;
}

} // namespace host
