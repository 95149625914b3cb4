// The DDI host: the graphics engine's half of a printer driver. It loads the
// driver, keeps its table and calls the entry points in GDI's order for each
// device context, logging every call with its result while tests record.
#include "ddihost_internal.h"

#include "standin/ddihost.h"
#include "win/kernel32.h"
#include "win/spooljob.h"
#include "win/winspool.h"

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// Guards `drivers()`, `dcs()` and each driver's `loads` and `dcs` counters. A driver's call log
// has its own `logLock`.
std::mutex g_lock;
// Keyed by module handle, so loading the same library again finds the existing record.
std::unordered_map<HMODULE, STANDIN_DDI_DRIVER*>& drivers() {
    static auto* m = new std::unordered_map<HMODULE, STANDIN_DDI_DRIVER*>;
    return *m;
}
std::unordered_set<STANDIN_DDI_DC*>& dcs() {
    static auto* s = new std::unordered_set<STANDIN_DDI_DC*>;
    return *s;
}

// A linear search over the records, matching by pointer value. An unknown handle answers
// `ERROR_INVALID_HANDLE`.
bool liveDriver(STANDIN_DDI_DRIVER* d) {
    std::lock_guard<std::mutex> g(g_lock);
    for (auto& [lib, drv] : drivers())
        if (drv == d) return true;
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
}

} // namespace

// Set by `Standin_DdiHostRecordCalls`.
std::atomic<bool> host::recording{false};

bool host::liveDc(STANDIN_DDI_DC* dc) {
    std::lock_guard<std::mutex> g(g_lock);
    if (dcs().count(dc)) return true;
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
}

using namespace host;

namespace {

// Files each `DRVFN` into `fn` by its index. The table is refused for a null array, a count of 0
// or above `INDEX_LAST`, an index out of range, a null entry, or an index given twice. The five
// PDEV and surface entries are then required.
bool checkTable(STANDIN_DDI_DRIVER* d) {
    const DRVENABLEDATA& ded = d->ded;
    if (!ded.pdrvfn || ded.c == 0 || ded.c > INDEX_LAST) return false;
    for (ULONG i = 0; i < ded.c; ++i) {
        const DRVFN& f = ded.pdrvfn[i];
        if (f.iFunc >= INDEX_LAST || !f.pfn || d->fn[f.iFunc]) return false;
        d->fn[f.iFunc] = f.pfn;
    }
    for (ULONG need : {INDEX_DrvEnablePDEV, INDEX_DrvCompletePDEV, INDEX_DrvDisablePDEV,
                       INDEX_DrvEnableSurface, INDEX_DrvDisableSurface})
        if (!d->fn[need]) return false;
    return true;
}

// A null devmode is valid and yields an empty copy. Otherwise `dmSize` must reach past `dmFields`,
// and the copy takes `dmSize + dmDriverExtra` bytes; for example, 220 + 100 gives 320 bytes.
std::vector<BYTE> copyDevmode(const DEVMODEW* dm, bool& ok) {
    ok = true;
    if (!dm) return {};
    if (dm->dmSize < offsetof(DEVMODEW, dmFields) + sizeof(DWORD)) {
        ok = false;
        return {};
    }
    const BYTE* b = reinterpret_cast<const BYTE*>(dm);
    return std::vector<BYTE>(b, b + dm->dmSize + dm->dmDriverExtra);
}

// Uses the usual two-call `GetPrinterW`. The buffer is made of `void*` elements for pointer
// alignment and rounded up; for example, needed = 100 on 64-bit gives 13 elements, or 104 bytes.
// Any failure yields an empty port.
std::u16string portName(HANDLE printer) {
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    if (!needed) return {};
    std::vector<void*> buf(needed / sizeof(void*) + 1);
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
    if (!GetPrinterW(printer, 2, (LPBYTE)buf.data(), (DWORD)(buf.size() * sizeof(void*)),
                     &needed) ||
        !info->pPortName)
        return {};
    return info->pPortName;
}

// Tears down in reverse order: surface, then PDEV, then the engine device. Only the parts that
// were created are disabled, and resetting `p` afterwards makes a second call skip both driver
// calls.
void disablePdev(STANDIN_DDI_DC* dc, Pdev& p) {
    STANDIN_DDI_DRIVER* d = dc->driver;
    if (p.hsurf)
        callVoid(d, INDEX_DrvDisableSurface, p.dhpdev,
                 [&] { entry<PFN_DrvDisableSurface>(d, INDEX_DrvDisableSurface)(p.dhpdev); });
    if (p.dhpdev)
        callVoid(d, INDEX_DrvDisablePDEV, p.dhpdev,
                 [&] { entry<PFN_DrvDisablePDEV>(d, INDEX_DrvDisablePDEV)(p.dhpdev); });
    eng::deleteDevice(p.hdev);
    p = Pdev{};
}

// What CreateDC and ResetDC do for a new PDEV: enable, complete, surface.
bool enablePdev(STANDIN_DDI_DC* dc, const std::vector<BYTE>& devmode, Pdev& p) {
    STANDIN_DDI_DRIVER* d = dc->driver;
    // Starts from a blank PDEV, so a failure leaves nothing half-filled in `p`.
    p = Pdev{};
    p.hdev = eng::createDevice(dc->printer);
    std::vector<BYTE> dm = devmode; // the driver may not keep or change the caller's copy
    // An empty port is passed as null. `p.patterns` receives the driver's `STANDIN_DDI_PATTERNS`
    // standard pattern handles.
    p.dhpdev = call<DHPDEV>(d, INDEX_DrvEnablePDEV, nullptr, [&] {
        return entry<PFN_DrvEnablePDEV>(d, INDEX_DrvEnablePDEV)(
            dm.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(dm.data()),
            dc->port.empty() ? nullptr : dc->port.data(), STANDIN_DDI_PATTERNS, p.patterns,
            sizeof(GDIINFO), reinterpret_cast<ULONG*>(&p.gdiinfo), sizeof(DEVINFO), &p.devinfo,
            p.hdev, dc->printerName.data(), dc->printer);
    });
    if (!p.dhpdev) {
        KeepError k;
        eng::deleteDevice(p.hdev);
        p = Pdev{};
        return false;
    }
    // The device learns its `dhpdev` before `DrvCompletePDEV` and before any simulated copy is
    // routed to the driver.
    eng::setDevicePdev(p.hdev, p.dhpdev);
    // What the engine simulates on the device it reads and writes through
    // the driver's DrvCopyBits.
    if (auto copy = entry<PFN_DrvCopyBits>(d, INDEX_DrvCopyBits))
        eng::setDeviceCopyBits(p.hdev,
                               [d, copy, dhpdev = p.dhpdev](SURFOBJ* t, SURFOBJ* s, CLIPOBJ* c,
                                                            XLATEOBJ* x, RECTL* r, POINTL* at) {
                                   return call<BOOL>(d, INDEX_DrvCopyBits, dhpdev,
                                                     [&] { return copy(t, s, c, x, r, at); });
                               });
    callVoid(d, INDEX_DrvCompletePDEV, p.dhpdev,
             [&] { entry<PFN_DrvCompletePDEV>(d, INDEX_DrvCompletePDEV)(p.dhpdev, p.hdev); });
    p.hsurf = call<HSURF>(d, INDEX_DrvEnableSurface, p.dhpdev, [&] {
        return entry<PFN_DrvEnableSurface>(d, INDEX_DrvEnableSurface)(p.dhpdev);
    });
    eng::Surface* s = p.hsurf ? eng::surface(p.hsurf) : nullptr;
    // Refused if the surface is unknown to the engine, was not associated, or belongs to another
    // device. A null `hsurf` also falls through to the teardown below, keeping the driver's error.
    if (p.hsurf && (!s || !s->associated || s->so.hdev != p.hdev)) {
        // GDI draws on a surface only through the device it belongs to.
        SetLastError(ERROR_BAD_DRIVER);
    } else if (p.hsurf) {
        return true;
    }
    KeepError k;
    // Both failing paths tear down the PDEV that was just enabled.
    disablePdev(dc, p);
    return false;
}

bool startDoc(STANDIN_DDI_DC* dc) {
    STANDIN_DDI_DRIVER* d = dc->driver;
    auto fn = entry<PFN_DrvStartDoc>(d, INDEX_DrvStartDoc);
    // `DrvStartDoc` is optional; a driver without it starts every document.
    if (!fn) return true;
    SURFOBJ* so = surfobj(dc->pdev.hsurf);
    return call<BOOL>(d, INDEX_DrvStartDoc, dc->pdev.dhpdev, [&] {
        // Passes null rather than an empty string when no document name was given.
        return fn(so, dc->hasDocName ? dc->docName.data() : nullptr, dc->jobId);
    });
}

// `flags` is 0 for a normal end or `ED_ABORTDOC` from `Standin_DdiHostAbortDoc`. A driver without
// `DrvEndDoc` always succeeds.
BOOL endDoc(STANDIN_DDI_DC* dc, FLONG flags) {
    STANDIN_DDI_DRIVER* d = dc->driver;
    auto fn = entry<PFN_DrvEndDoc>(d, INDEX_DrvEndDoc);
    if (!fn) return TRUE;
    SURFOBJ* so = surfobj(dc->pdev.hsurf);
    return call<BOOL>(d, INDEX_DrvEndDoc, dc->pdev.dhpdev, [&] { return fn(so, flags); });
}

} // namespace

QOVA_API STANDIN_DDI_DRIVER* Standin_DdiHostLoadDriver(LPCWSTR path, ULONG engineVersion,
                                                       ULONG cjEnableData) {
    HMODULE lib = LoadLibraryW(path);
    if (!lib) return nullptr;
    {
        std::lock_guard<std::mutex> g(g_lock);
        auto it = drivers().find(lib);
        if (it != drivers().end()) {
            // GDI enables a driver once however many DCs use it.
            ++it->second->loads;
            // `LoadLibraryW` took another module reference. Dropping it keeps exactly one
            // reference per record, and the caller owes one `Standin_DdiHostUnloadDriver` per
            // load.
            FreeLibrary(lib);
            return it->second;
        }
    }
    auto enable = reinterpret_cast<PFN_DrvEnableDriver>(
        reinterpret_cast<void*>(GetProcAddress(lib, "DrvEnableDriver")));
    if (!enable) {
        FreeLibrary(lib);
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    auto* d = new STANDIN_DDI_DRIVER;
    d->lib = lib;
    d->loads = 1;
    // Zero for either argument selects the engine's own version or the full `DRVENABLEDATA` size.
    ULONG version = engineVersion ? engineVersion : STANDIN_ENGINE_VERSION;
    ULONG cj = cjEnableData ? cjEnableData : (ULONG)sizeof(DRVENABLEDATA);
    // Logged under `STANDIN_DDI_ENABLE_DRIVER` with no PDEV, since none exists yet.
    BOOL ok = call<BOOL>(d, STANDIN_DDI_ENABLE_DRIVER, nullptr,
                         [&] { return enable(version, cj, &d->ded); });
    // The table is checked only when `DrvEnableDriver` succeeded.
    if (ok && !checkTable(d)) {
        SetLastError(ERROR_BAD_DRIVER);
        ok = FALSE;
    }
    if (!ok) {
        KeepError k;
        FreeLibrary(lib);
        delete d;
        return nullptr;
    }
    std::lock_guard<std::mutex> g(g_lock);
    drivers()[lib] = d;
    return d;
}

QOVA_API BOOL Standin_DdiHostUnloadDriver(STANDIN_DDI_DRIVER* d) {
    {
        std::lock_guard<std::mutex> g(g_lock);
        auto it = d ? drivers().find(d->lib) : drivers().end();
        if (it == drivers().end() || it->second != d) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // Only the last unload is refused while DCs exist; earlier unloads just lower the count.
        if (d->loads == 1 && d->dcs) {
            SetLastError(ERROR_BUSY);
            return FALSE;
        }
        if (--d->loads) return TRUE;
        drivers().erase(it);
    }
    // `DrvDisableDriver` is optional and runs outside the lock, after the record has left the map.
    if (auto fn = entry<PFN_DrvDisableDriver>(d, INDEX_DrvDisableDriver))
        callVoid(d, INDEX_DrvDisableDriver, nullptr, [&] { fn(); });
    FreeLibrary(d->lib);
    delete d;
    return TRUE;
}

QOVA_API const DRVENABLEDATA* Standin_DdiHostEnableData(STANDIN_DDI_DRIVER* d) {
    return liveDriver(d) ? &d->ded : nullptr;
}

QOVA_API PFN Standin_DdiHostFunction(STANDIN_DDI_DRIVER* d, ULONG index) {
    return liveDriver(d) && index < INDEX_LAST ? d->fn[index] : nullptr;
}

QOVA_API ULONG Standin_DdiHostCalls(STANDIN_DDI_DRIVER* d, STANDIN_DDI_CALL* calls, ULONG max) {
    if (!liveDriver(d)) return 0;
    std::lock_guard<std::mutex> l(d->logLock);
    // Copies at most `max` entries but returns the full count, so a null buffer just asks for the
    // size. For example, a log of 5 with `max` 3 copies 3 and answers 5.
    for (ULONG i = 0; calls && i < max && i < d->log.size(); ++i)
        calls[i] = d->log[i];
    return (ULONG)d->log.size();
}

QOVA_API void Standin_DdiHostClearCalls(STANDIN_DDI_DRIVER* d) {
    if (!liveDriver(d)) return;
    std::lock_guard<std::mutex> l(d->logLock);
    d->log.clear();
}

QOVA_API void Standin_DdiHostRecordCalls(BOOL on) {
    // Any nonzero BOOL turns recording on.
    recording = on != FALSE;
}

QOVA_API STANDIN_DDI_DC* Standin_DdiHostCreateDC(STANDIN_DDI_DRIVER* d, LPCWSTR printerName,
                                                 const DEVMODEW* devmode) {
    if (!liveDriver(d)) return nullptr;
    bool ok;
    // The devmode and name are validated before the printer is opened, so a bad argument leaves
    // nothing to undo.
    std::vector<BYTE> dm = copyDevmode(devmode, ok);
    if (!ok || !printerName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* dc = new STANDIN_DDI_DC;
    dc->driver = d;
    dc->printerName = printerName;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    if (!OpenPrinterW(dc->printerName.data(), &dc->printer, &defaults)) {
        delete dc;
        return nullptr;
    }
    // A failed lookup leaves the port empty, which `enablePdev` passes as null.
    dc->port = portName(dc->printer);
    if (!enablePdev(dc, dm, dc->pdev)) {
        KeepError k;
        ClosePrinter(dc->printer);
        delete dc;
        return nullptr;
    }
    // The DC is counted and registered only after its PDEV is fully enabled.
    std::lock_guard<std::mutex> g(g_lock);
    ++d->dcs;
    dcs().insert(dc);
    return dc;
}

QOVA_API void Standin_DdiHostDeleteDC(STANDIN_DDI_DC* dc) {
    if (!liveDc(dc)) return;
    // An open document is aborted first, so the driver sees `DrvEndDoc` while the PDEV still
    // exists.
    if (dc->inDoc) Standin_DdiHostAbortDoc(dc);
    disablePdev(dc, dc->pdev);
    ClosePrinter(dc->printer);
    {
        std::lock_guard<std::mutex> g(g_lock);
        dcs().erase(dc);
        // The count is lowered under the lock that `Standin_DdiHostUnloadDriver` reads it under.
        --dc->driver->dcs;
    }
    delete dc;
}

QOVA_API BOOL Standin_DdiHostResetDC(STANDIN_DDI_DC* dc, const DEVMODEW* devmode) {
    if (!liveDc(dc)) return FALSE;
    bool ok;
    std::vector<BYTE> dm = copyDevmode(devmode, ok);
    // Reset is refused mid-page but allowed between the pages of a document.
    if (!ok || dc->inPage) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    STANDIN_DDI_DRIVER* d = dc->driver;
    Pdev fresh;
    // The new PDEV is built before the old one is touched; if it fails, the DC keeps its old PDEV.
    if (!enablePdev(dc, dm, fresh)) return FALSE;
    // `DrvResetPDEV` lets the driver move state from the old PDEV to the new one. It is optional,
    // and its failure discards only the new PDEV.
    if (auto reset = entry<PFN_DrvResetPDEV>(d, INDEX_DrvResetPDEV)) {
        BOOL moved = call<BOOL>(d, INDEX_DrvResetPDEV, fresh.dhpdev,
                                [&] { return reset(dc->pdev.dhpdev, fresh.dhpdev); });
        if (!moved) {
            KeepError k;
            disablePdev(dc, fresh);
            return FALSE;
        }
    }
    // The old PDEV is disabled only after the reset succeeded.
    disablePdev(dc, dc->pdev);
    dc->pdev = fresh;
    // The job goes on in the new PDEV.
    return dc->inDoc ? startDoc(dc) : TRUE;
}

QOVA_API DWORD Standin_DdiHostStartDoc(STANDIN_DDI_DC* dc, LPCWSTR docName) {
    if (!liveDc(dc)) return 0;
    if (dc->inDoc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Remembers whether a name was given, so a null name is not confused with an empty one.
    dc->hasDocName = docName != nullptr;
    dc->docName = docName ? docName : u"";
    DOC_INFO_1W info{dc->hasDocName ? dc->docName.data() : nullptr, nullptr, nullptr};
    DWORD job = StartDocPrinterW(dc->printer, 1, reinterpret_cast<LPBYTE>(&info));
    // The spooler job comes first; its failure answers 0 with the spooler's error.
    if (!job) return 0;
    dc->jobId = job;
    if (!startDoc(dc)) {
        KeepError k;
        // If the driver refuses the document, the spool job it opened is aborted.
        AbortPrinter(dc->printer);
        return 0;
    }
    // The document counts as open only after both the spooler and the driver accepted it.
    dc->inDoc = true;
    return job;
}

QOVA_API BOOL Standin_DdiHostStartPage(STANDIN_DDI_DC* dc) {
    if (!liveDc(dc)) return FALSE;
    if (!dc->inDoc || dc->inPage) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    STANDIN_DDI_DRIVER* d = dc->driver;
    BOOL ok = TRUE;
    if (auto fn = entry<PFN_DrvStartPage>(d, INDEX_DrvStartPage)) {
        SURFOBJ* so = surfobj(dc->pdev.hsurf);
        ok = call<BOOL>(d, INDEX_DrvStartPage, dc->pdev.dhpdev, [&] { return fn(so); });
    }
    // A failed `DrvStartPage` leaves no page open.
    dc->inPage = ok;
    return ok;
}

QOVA_API BOOL Standin_DdiHostEndPage(STANDIN_DDI_DC* dc) {
    if (!liveDc(dc)) return FALSE;
    if (!dc->inPage) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The page is closed before `DrvSendPage`, so a failed send still ends it.
    dc->inPage = false;
    STANDIN_DDI_DRIVER* d = dc->driver;
    auto fn = entry<PFN_DrvSendPage>(d, INDEX_DrvSendPage);
    if (!fn) return TRUE;
    SURFOBJ* so = surfobj(dc->pdev.hsurf);
    return call<BOOL>(d, INDEX_DrvSendPage, dc->pdev.dhpdev, [&] { return fn(so); });
}

QOVA_API BOOL Standin_DdiHostEndDoc(STANDIN_DDI_DC* dc) {
    if (!liveDc(dc)) return FALSE;
    if (!dc->inDoc || dc->inPage) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    BOOL drv = endDoc(dc, 0);
    // `EndDocPrinter` is always called and may overwrite the last error. The driver's error is
    // saved so that, when the driver failed, its error is the one reported.
    DWORD error = GetLastError();
    dc->inDoc = false;
    BOOL spool = EndDocPrinter(dc->printer);
    if (!drv) SetLastError(error);
    return drv && spool;
}

QOVA_API BOOL Standin_DdiHostAbortDoc(STANDIN_DDI_DC* dc) {
    if (!liveDc(dc)) return FALSE;
    if (!dc->inDoc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    BOOL drv = endDoc(dc, ED_ABORTDOC);
    DWORD error = GetLastError();
    // Abort is allowed mid-page and clears both states whatever the driver or spooler answer.
    dc->inDoc = dc->inPage = false;
    BOOL spool = AbortPrinter(dc->printer);
    if (!drv) SetLastError(error);
    return drv && spool;
}

QOVA_API ULONG Standin_DdiHostEscape(STANDIN_DDI_DC* dc, ULONG iEsc, ULONG cjIn, PVOID pvIn,
                                     ULONG cjOut, PVOID pvOut) {
    if (!liveDc(dc)) return 0;
    STANDIN_DDI_DRIVER* d = dc->driver;
    auto fn = entry<PFN_DrvEscape>(d, INDEX_DrvEscape);
    if (!fn) return 0;
    SURFOBJ* so = surfobj(dc->pdev.hsurf);
    // Cleared so the last error afterwards is the driver's. `DrvEscape` is not hook-checked; it is
    // logged through `record`, and the cast through `LONG` sign-extends, so 0xFFFFFFFF is logged
    // as -1.
    SetLastError(0);
    ULONG r = fn(so, iEsc, cjIn, pvIn, cjOut, pvOut);
    record(d, INDEX_DrvEscape, dc->pdev.dhpdev, (INT_PTR)(LONG)r);
    return r;
}

QOVA_API SURFOBJ* Standin_DdiHostSurface(STANDIN_DDI_DC* dc) {
    // Each accessor answers null or 0 for a DC that is not live.
    return liveDc(dc) ? surfobj(dc->pdev.hsurf) : nullptr;
}
QOVA_API DHPDEV Standin_DdiHostPdev(STANDIN_DDI_DC* dc) {
    return liveDc(dc) ? dc->pdev.dhpdev : nullptr;
}
QOVA_API HDEV Standin_DdiHostDevice(STANDIN_DDI_DC* dc) {
    return liveDc(dc) ? dc->pdev.hdev : nullptr;
}
QOVA_API HANDLE Standin_DdiHostPrinter(STANDIN_DDI_DC* dc) {
    return liveDc(dc) ? dc->printer : nullptr;
}
QOVA_API const GDIINFO* Standin_DdiHostGdiInfo(STANDIN_DDI_DC* dc) {
    return liveDc(dc) ? &dc->pdev.gdiinfo : nullptr;
}
QOVA_API const DEVINFO* Standin_DdiHostDevInfo(STANDIN_DDI_DC* dc) {
    return liveDc(dc) ? &dc->pdev.devinfo : nullptr;
}
QOVA_API DWORD Standin_DdiHostJobId(STANDIN_DDI_DC* dc) {
    return liveDc(dc) ? dc->jobId : 0;
}
