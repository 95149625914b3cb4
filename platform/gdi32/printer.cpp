// Printer DCs: the printer's graphics driver driven through the DDI host,
// and the printer's user-interface library called with the document events
// before and after what the driver is asked, in GDI's order.
#include "fonts_internal.h"
#include "gdi32_internal.h"

#include "standin/winspool.h"
#include "win/winspool.h"

#include <cstring>
#include <string>

using namespace gdi;

namespace {

// A document event; without the library's export the event is not sent and
// counts as success.
INT documentEvent(Dc& dc, HDC hdc, INT event, ULONG cbIn, PVOID in, ULONG cbOut, PVOID out) {
    // The printer handle goes with every event. hdc is null for CREATEDCPRE because the DC has no
    // handle yet.
    if (!dc.documentEvent) return DOCUMENTEVENT_SUCCESS;
    return dc.documentEvent(dc.printer, hdc, event, cbIn, in, cbOut, out);
}

// Only DOCUMENTEVENT_FAILURE stops the call; every other answer lets it go on.
bool refused(INT answer) {
    if (answer != DOCUMENTEVENT_FAILURE) return false;
    SetLastError(ERROR_CANCELLED);
    return true;
}

struct DriverFiles {
    std::u16string name, driver, ui;
};

bool driverFiles(HANDLE printer, DriverFiles& out) {
    DWORD needed = 0;
    GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
    if (!needed) return false;
    // The buffer is made of void* so the DRIVER_INFO_2W at its start is aligned for its pointers,
    // with one extra element to cover the rounding down.
    std::vector<void*> buf(needed / sizeof(void*) + 1);
    auto* info = reinterpret_cast<DRIVER_INFO_2W*>(buf.data());
    if (!GetPrinterDriverW(printer, nullptr, 2, reinterpret_cast<LPBYTE>(buf.data()),
                           (DWORD)(buf.size() * sizeof(void*)), &needed))
        return false;
    if (!info->pDriverPath || !*info->pDriverPath) {
        SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
        return false;
    }
    // The name and the user-interface file may be null; they become empty strings, and an empty ui
    // later means no library is loaded.
    out.name = info->pName ? info->pName : u"";
    out.driver = info->pDriverPath;
    out.ui = info->pConfigFile ? info->pConfigFile : u"";
    return true;
}

// The application's DEVMODE, bounded by its own sizes, for the library to
// read (it may not change the application's).
std::vector<BYTE> devmodeCopy(const DEVMODEW* dm) {
    // dmSize must reach past dmFields. The copy then spans the public part plus the driver's extra
    // bytes, and callers pass an empty result as a null DEVMODE.
    if (!dm || dm->dmSize < offsetof(DEVMODEW, dmFields) + sizeof(DWORD)) return {};
    const BYTE* b = reinterpret_cast<const BYTE*>(dm);
    return std::vector<BYTE>(b, b + dm->dmSize + dm->dmDriverExtra);
}

int failed(DWORD error) {
    SetLastError(error);
    return SP_ERROR;
}

// The DC of a document call: a printer's or a recording DC's.
std::shared_ptr<Dc> documentDc(HDC hdc) {
    // Screen and window DCs are refused. A null from dcOf passes straight through, and every other
    // type goes on to the document calls.
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (dc && (dc->type == Dc::Screen || dc->type == Dc::Window)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return dc;
}

// The ABORTDOC answer is ignored. Both flags are cleared even when the host's abort fails, which
// then returns SP_ERROR.
int abortDocument(Dc& dc) {
    if (!dc.inDoc) return failed(ERROR_INVALID_PARAMETER);
    BOOL ok = TRUE;
    if (dc.type == Dc::Printer) {
        documentEvent(dc, handleOf(dc), DOCUMENTEVENT_ABORTDOC, 0, nullptr, 0, nullptr);
        ok = Standin_DdiHostAbortDoc(dc.host);
    }
    dc.inDoc = dc.inPage = false;
    return ok ? 1 : SP_ERROR;
}

} // namespace

namespace gdi {

// Teardown runs host DC, driver, printer, then library. Nulling each member makes a second call do
// nothing, and documentEvent is cleared with the library because it points into it.
void closePrinter(Dc& dc) {
    if (dc.host) Standin_DdiHostDeleteDC(dc.host);
    if (dc.driver) Standin_DdiHostUnloadDriver(dc.driver);
    if (dc.printer) ClosePrinter(dc.printer);
    if (dc.uiLibrary) FreeLibrary(dc.uiLibrary);
    dc.host = nullptr;
    dc.driver = nullptr;
    dc.printer = nullptr;
    dc.uiLibrary = nullptr;
    dc.documentEvent = nullptr;
}

// An open document is aborted first, and DELETEDC is sent while the library is still loaded,
// before closePrinter frees it.
void endPrinterDC(Dc& dc) {
    if (dc.inDoc) abortDocument(dc);
    documentEvent(dc, handleOf(dc), DOCUMENTEVENT_DELETEDC, 0, nullptr, 0, nullptr);
    closePrinter(dc);
}

HDC createPrinterDC(LPCWSTR device, const DEVMODEW* devmode) {
    auto dc = std::make_shared<Dc>();
    dc->type = Dc::Printer;
    std::u16string name = device;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    if (!OpenPrinterW(name.data(), &dc->printer, &defaults)) return nullptr;
    DriverFiles files;
    if (!driverFiles(dc->printer, files)) return nullptr; // the DC closes the printer
    // The event entry comes from the driver's config file; when the library or the export is
    // missing, every event counts as success.
    if (!files.ui.empty() && (dc->uiLibrary = LoadLibraryW(files.ui.c_str())))
        dc->documentEvent = reinterpret_cast<PFN_DrvDocumentEvent>(
            reinterpret_cast<void*>(GetProcAddress(dc->uiLibrary, "DrvDocumentEvent")));

    std::vector<BYTE> dm = devmodeCopy(devmode);
    // The library sees a copy of the application's DEVMODE, and may answer with a DEVMODE of its
    // own in replaced, which then goes to the driver instead.
    DOCEVENT_CREATEDCPRE pre{files.name.data(), name.data(),
                             dm.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(dm.data()), FALSE};
    DEVMODEW* replaced = nullptr;
    if (refused(documentEvent(*dc, nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre,
                              sizeof replaced, &replaced)))
        return nullptr;
    const DEVMODEW* use = replaced ? replaced : devmode;
    HDC hdc = nullptr;
    if ((dc->driver = Standin_DdiHostLoadDriver(files.driver.c_str(), 0, 0)) &&
        (dc->host = Standin_DdiHostCreateDC(dc->driver, name.c_str(), use))) {
        defaultObjects(dc->st);
        hdc = reinterpret_cast<HDC>(add(dc));
    }
    // CREATEDCPOST is sent whether or not creation succeeded, with a null hdc on failure. The last
    // error is kept across it. A DC that was never added is released when this returns.
    DWORD error = GetLastError();
    documentEvent(*dc, hdc, DOCUMENTEVENT_CREATEDCPOST, sizeof replaced, &replaced, 0, nullptr);
    SetLastError(error);
    return hdc;
}

} // namespace gdi

// Only printer DCs can be reset, and never inside a page. RESETDCPRE gets a pointer to the copied
// DEVMODE's pointer, so a null copy reaches the library as a null pointer.
QOVA_API HDC ResetDCW(HDC hdc, const DEVMODEW* devmode) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return nullptr;
    Call call(dc.get(), "ResetDCW", "%s", hex(devmode).c_str());
    if (dc->type != Dc::Printer) {
        SetLastError(ERROR_INVALID_HANDLE);
        return call(HDC(nullptr));
    }
    if (dc->inPage) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return call(HDC(nullptr));
    }
    std::vector<BYTE> dm = devmodeCopy(devmode);
    DEVMODEW* given = dm.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(dm.data());
    DEVMODEW* replaced = nullptr;
    if (refused(documentEvent(*dc, hdc, DOCUMENTEVENT_RESETDCPRE, sizeof given, &given,
                              sizeof replaced, &replaced)))
        return call(HDC(nullptr));
    BOOL ok = Standin_DdiHostResetDC(dc->host, replaced ? replaced : devmode);
    DWORD error = GetLastError();
    documentEvent(*dc, hdc, DOCUMENTEVENT_RESETDCPOST, sizeof replaced, &replaced, 0, nullptr);
    SetLastError(error);
    return call(ok ? hdc : HDC(nullptr));
}

QOVA_API int StartDocW(HDC hdc, const DOCINFOW* info) {
    std::shared_ptr<Dc> dc = documentDc(hdc);
    if (!dc) return SP_ERROR;
    Call call(dc.get(), "StartDocW", "%s", hex(info).c_str());
    checkFontFolder(); // fonts installed since the last document
    // The name is read only when the size given covers it.
    if (!info || info->cbSize < (int)(offsetof(DOCINFOW, lpszDocName) + sizeof(LPCWSTR)))
        return call(failed(ERROR_INVALID_PARAMETER));
    // A document already started on this DC makes the call fail.
    if (dc->inDoc) return call(failed(ERROR_INVALID_PARAMETER));
    // A recording DC only marks the document open and returns 1, sending no events and no driver
    // call.
    if (dc->type == Dc::Recording) {
        dc->inDoc = true;
        return call(1);
    }
    const DOCINFOW* given = info;
    if (refused(
            documentEvent(*dc, hdc, DOCUMENTEVENT_STARTDOCPRE, sizeof given, &given, 0, nullptr)))
        return call(SP_ERROR);
    DWORD job = Standin_DdiHostStartDoc(dc->host, info->lpszDocName);
    if (!job) return call(SP_ERROR);
    dc->inDoc = true;
    // The library receives the job id as a LONG. If it refuses STARTDOCPOST, the fresh document is
    // aborted, which also sends ABORTDOC.
    LONG id = (LONG)job;
    if (refused(documentEvent(*dc, hdc, DOCUMENTEVENT_STARTDOCPOST, sizeof id, &id, 0, nullptr))) {
        abortDocument(*dc);
        return call(failed(ERROR_CANCELLED));
    }
    return call((int)job);
}

QOVA_API int StartPage(HDC hdc) {
    std::shared_ptr<Dc> dc = documentDc(hdc);
    if (!dc) return SP_ERROR;
    Call call(dc.get(), "StartPage");
    if (!dc->inDoc || dc->inPage) return call(failed(ERROR_INVALID_PARAMETER));
    // The STARTPAGE event goes before the driver is told, and inPage is set only when both
    // succeed.
    if (dc->type == Dc::Printer) {
        if (refused(documentEvent(*dc, hdc, DOCUMENTEVENT_STARTPAGE, 0, nullptr, 0, nullptr)) ||
            !Standin_DdiHostStartPage(dc->host))
            return call(SP_ERROR);
    }
    dc->inPage = true;
    return call(1);
}

QOVA_API int EndPage(HDC hdc) {
    std::shared_ptr<Dc> dc = documentDc(hdc);
    if (!dc) return SP_ERROR;
    Call call(dc.get(), "EndPage");
    if (!dc->inPage) return call(failed(ERROR_INVALID_PARAMETER));
    BOOL ok = TRUE;
    if (dc->type == Dc::Printer) {
        // The user interface draws its part of the page (a watermark) before
        // the page goes to the driver; when it refuses, the page stays open.
        if (refused(documentEvent(*dc, hdc, DOCUMENTEVENT_ENDPAGE, 0, nullptr, 0, nullptr)))
            return call(SP_ERROR);
        ok = Standin_DdiHostEndPage(dc->host);
    }
    // The page counts as closed even when the driver fails to end it.
    dc->inPage = false;
    return call(ok ? 1 : SP_ERROR);
}

QOVA_API int EndDoc(HDC hdc) {
    std::shared_ptr<Dc> dc = documentDc(hdc);
    if (!dc) return SP_ERROR;
    Call call(dc.get(), "EndDoc");
    // A document cannot end while a page is open.
    if (!dc->inDoc || dc->inPage) return call(failed(ERROR_INVALID_PARAMETER));
    BOOL ok = TRUE;
    if (dc->type == Dc::Printer) {
        if (refused(documentEvent(*dc, hdc, DOCUMENTEVENT_ENDDOCPRE, 0, nullptr, 0, nullptr)))
            return call(SP_ERROR);
        ok = Standin_DdiHostEndDoc(dc->host);
        DWORD error = GetLastError();
        // inDoc is cleared before ENDDOCPOST so the library sees the document ended, and the
        // driver's last error is kept across the event.
        dc->inDoc = false;
        documentEvent(*dc, hdc, DOCUMENTEVENT_ENDDOCPOST, 0, nullptr, 0, nullptr);
        SetLastError(error);
    }
    dc->inDoc = false;
    return call(ok ? 1 : SP_ERROR);
}

QOVA_API int AbortDoc(HDC hdc) {
    std::shared_ptr<Dc> dc = documentDc(hdc);
    if (!dc) return SP_ERROR;
    Call call(dc.get(), "AbortDoc");
    return call(abortDocument(*dc));
}

QOVA_API int ExtEscape(HDC hdc, int escape, int cjInput, LPCSTR inData, int cjOutput,
                       LPSTR outData) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return -1;
    Call call(dc.get(), "ExtEscape", "%d, %d, %d", escape, cjInput, cjOutput);
    if (cjInput < 0 || cjOutput < 0 || (cjInput > 0 && !inData) || (cjOutput > 0 && !outData)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return call(-1);
    }
    // Other DCs report 0 for every escape once the parameters have passed the check.
    if (dc->type != Dc::Printer) return call(0);
    DOCEVENT_ESCAPE esc{escape, cjInput, const_cast<char*>(inData)};
    if (refused(documentEvent(*dc, hdc, DOCUMENTEVENT_ESCAPE, sizeof esc, &esc, (ULONG)cjOutput,
                              outData)))
        return call(-1);
    return call((int)Standin_DdiHostEscape(dc->host, (ULONG)escape, (ULONG)cjInput,
                                           const_cast<char*>(inData), (ULONG)cjOutput, outData));
}

// Profile names arrive as one run of null-terminated strings, ended by an empty one. The result is
// 0 on error or when a callback returns 0; otherwise it is the last callback's answer, or -1 if
// there were no names.
QOVA_API int EnumICMProfilesW(HDC hdc, ICMENUMPROCW proc, LPARAM data) {
    std::shared_ptr<Dc> dc = dcOf(hdc);
    if (!dc) return 0;
    if (!proc || dc->type != Dc::Printer || !dc->printer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    DWORD needed = 0;
    Standin_GetColorProfiles(dc->printer, nullptr, 0, &needed);
    if (needed == 0) return 0;
    std::u16string list(needed, u'\0');
    if (!Standin_GetColorProfiles(dc->printer, list.data(), needed, &needed)) return 0;
    int answer = -1;
    for (size_t at = 0; at < list.size() && list[at];) {
        size_t end = list.find(u'\0', at);
        // The callback gets a copy of its own, which it may change.
        std::u16string name = list.substr(at, end - at);
        answer = proc(name.data(), data);
        if (answer == 0) break;
        at = end + 1;
    }
    return answer;
}
