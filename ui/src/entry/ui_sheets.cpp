// The document and device property sheets on the common property-sheet
// library: the callbacks it calls through a sheet's life, the pages they add,
// the result handed back to the caller, and the entry points that run them.
#include "frame/ui_frame.h"
#include "entry/ui_internal.h"

#include "common/cddd.h"
#include "common/pd_printerdata.h"

#include "win/advapi32.h"
#include "win/kernel32.h"
#include "win/winspool.h"

#include <cstring>

namespace {

constexpr DWORD kDevmodeBytes = sizeof(VrmDevmode);
constexpr ULONG_PTR kPrinterIconId = 64082;
constexpr WORD kTitleFlags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
constexpr LONG kFailed = -1;
// The result a sheet callback leaves for its caller when the sheet's
// outcome could not be delivered.
constexpr ULONG_PTR kResultFailed = (ULONG_PTR)(LONG_PTR)ERR_CPSUI_GETLASTERROR;

// What the two sheets differ in.
struct SheetKind {
    int pages;       // UI_SHEET_*
    BOOL device;     // the session's device-sheet flag
    BOOL permission; // the caller lets the user change settings
    HANDLE printer;
    const DEVMODEW* in;
};

// Ends INIT that failed after the session was built: the framework is
// stopped, the pages not handed to the library are destroyed and the session
// is released, so that nothing of it stays behind.
LONG failInit(UiLParam* session, HPROPSHEETPAGE* pages, int from, int count) {
    for (int i = from; pages && i < count; ++i)
        if (pages[i]) DestroyPropertySheetPage(pages[i]);
    if (pages) GlobalFree(pages);
    if (session->uiData->frameworkStarted) {
        ui_End();
        session->uiData->frameworkStarted = FALSE;
    }
    destroyUiLParam(session);
    return kFailed;
}

// The pages of the sheet made and handed to the library, their handles kept
// in page order.
LONG addPages(PROPSHEETUI_INFO* info, UiLParam* session, int kind) {
    UiData* data = session->uiData;
    int count = 0;
    PROPSHEETPAGEW* list = ui_PropSheetInit(kind, &count, data->monitorPage);
    if (!list || count <= 0) {
        ui_PropSheetDelete(list);
        return failInit(session, nullptr, 0, 0);
    }
    auto* pages = (HPROPSHEETPAGE*)GlobalAlloc(GPTR, size_t(count) * sizeof(HPROPSHEETPAGE));
    data->pageHandles = (HANDLE*)GlobalAlloc(GPTR, size_t(count) * sizeof(HANDLE));
    if (!pages || !data->pageHandles) {
        ui_PropSheetDelete(list);
        return failInit(session, pages, 0, 0);
    }
    for (int i = 0; i < count; ++i) {
        PROPSHEETPAGEW& page = list[i];
        page.dwFlags |= PSP_USECALLBACK;
        page.dwSize = PROPSHEETPAGEW_V1_SIZE32;
        page.hInstance = ghInstance;
        page.lParam = (LPARAM)session;
        page.pfnCallback = PrnPropSheetPageProc;
        pages[i] = CreatePropertySheetPageW(&page);
        if (!pages[i]) {
            ui_PropSheetDelete(list);
            return failInit(session, pages, 0, i);
        }
    }
    ui_PropSheetDelete(list);
    for (int i = 0; i < count; ++i) {
        auto handle = (HANDLE)info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE,
                                                    (LPARAM)pages[i], 0);
        // The pages added so far belong to the library, which ends them.
        if (!handle) return failInit(session, pages, i, count);
        data->pageHandles[i] = handle;
        data->pageCount = WORD(i + 1);
    }
    GlobalFree(pages);
    info->Result = 0;
    info->UserData = (ULONG_PTR)session;
    return 1;
}

LONG initSheet(PROPSHEETUI_INFO* info, const SheetKind& kind) {
    // Pages without their templates and texts cannot be shown.
    if (!ghInstance) return kFailed;
    UiLParam* session = FillUiLParam(kind.printer, kind.in);
    if (!session) return kFailed;
    UiData* data = session->uiData;
    data->deviceSheet = kind.device;
    if (CheckRegistryData(kind.printer, ghInstance, PD_CHECK_SPLNAME, 0))
        ValidateRegistryData(kind.printer, PD_CHECK_SPLNAME);
    ui_Init();
    data->frameworkStarted = TRUE;
    if (!data->ddd) data->ddd = cddd_Open(kind.printer);
    if (!data->ddd) return failInit(session, nullptr, 0, 0);
    data->pfnComPropSheet = info->pfnComPropSheet;
    data->hComPropSheet = info->hComPropSheet;
    data->permission = kind.permission;
    return addPages(info, session, kind.pages);
}

LONG infoHeader(LPARAM lParam, const UiLParam* session, LPWSTR title) {
    auto* header = (PROPSHEETUI_INFO_HEADER*)lParam;
    if (!header) return kFailed;
    header->Flags = kTitleFlags;
    // A request without a name (the printer's own sheet) takes the session's.
    header->pTitle = title ? title : session->printerName;
    header->hInst = ghInstance;
    header->IconID = kPrinterIconId;
    return 1;
}

LONG destroySheet(PROPSHEETUI_INFO* info, UiLParam* session) {
    if (session->uiData && session->uiData->frameworkStarted) {
        ui_End();
        session->uiData->frameworkStarted = FALSE;
    }
    destroyUiLParam(session);
    info->UserData = 0;
    return 1;
}

// The session of a reason other than INIT; null when there is none.
UiLParam* sessionOf(const PROPSHEETUI_INFO* info) {
    return (UiLParam*)info->UserData;
}

// The document sheet's result: the working DEVMODE into a caller's buffer
// that holds it, when the sheet was confirmed and the caller asked for it.
LONG documentResult(PROPSHEETUI_INFO* info, DOCUMENTPROPERTYHEADER* header, UiLParam* session,
                    LPARAM lParam) {
    auto* result = (SETRESULT_INFO*)lParam;
    if (!result) return kFailed;
    DWORD capacity = header->cbOut;
    if (result->Result == CPSUI_OK && (header->fMode & (DM_UPDATE | DM_COPY))) {
        if (!header->pdmOut || capacity < kDevmodeBytes) {
            info->Result = kResultFailed;
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return kFailed;
        }
        std::memcpy(header->pdmOut, session->devmode, kDevmodeBytes);
    }
    info->Result = (ULONG_PTR)result->Result;
    return 1;
}

// The device sheet's result: the printer data stored when the sheet was
// confirmed by a user who may change it.
LONG deviceResult(PROPSHEETUI_INFO* info, UiLParam* session, LPARAM lParam) {
    auto* result = (SETRESULT_INFO*)lParam;
    if (!result) return kFailed;
    if (result->Result == CPSUI_OK && session->uiData->permission &&
        !ntif_updateDeviceProperty(session)) {
        info->Result = kResultFailed;
        return kFailed;
    }
    info->Result = (ULONG_PTR)result->Result;
    return 1;
}

} // namespace

UINT PrnPropSheetPageProc(HWND hwnd, UINT message, PROPSHEETPAGEW* page) {
    (void)hwnd;
    (void)message;
    (void)page;
    return 1;
}

BOOL ntif_updateDeviceProperty(UiLParam* session) {
    if (!session || !session->uiData || !session->printerData) return FALSE;
    return pd_SetPrinterData(session->uiData->printer, session->printerData) == 1;
}

LONG CallCompstui(HWND hwnd, PFNPROPSHEETUI callback, LPARAM header, DWORD* result) {
    HMODULE library = LoadLibraryA("compstui.dll");
    if (!library) return kFailed;
    auto entry = GetProcAddressAs<PFNCOMMONPROPERTYSHEETUIW>(library, "CommonPropertySheetUIW");
    LONG answer = entry ? entry(hwnd, callback, header, result) : kFailed;
    FreeLibrary(library);
    return answer;
}

QOVA_API LONG DrvDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) {
    if (!info) return lParam ? SimpleDocumentProperties((DOCUMENTPROPERTYHEADER*)lParam) : kFailed;
    auto* header = (DOCUMENTPROPERTYHEADER*)info->lParamInit;
    if (!header) return kFailed;
    if (info->Reason == PROPSHEETUI_REASON_INIT)
        return initSheet(info,
                         SheetKind{UI_SHEET_DOCUMENT, FALSE, !(header->fMode & DM_NOPERMISSION),
                                   header->hPrinter, header->pdmIn});
    UiLParam* session = sessionOf(info);
    if (!session) return kFailed;
    switch (info->Reason) {
    case PROPSHEETUI_REASON_GET_INFO_HEADER:
        return infoHeader(lParam, session, header->pszPrinterName);
    case PROPSHEETUI_REASON_DESTROY:
        return destroySheet(info, session);
    case PROPSHEETUI_REASON_SET_RESULT:
        return documentResult(info, header, session, lParam);
    default:
        return kFailed;
    }
}

QOVA_API LONG DrvDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) {
    if (!info) return kFailed;
    auto* header = (DEVICEPROPERTYHEADER*)info->lParamInit;
    if (!header) return kFailed;
    if (info->Reason == PROPSHEETUI_REASON_INIT)
        return initSheet(info, SheetKind{UI_SHEET_DEVICE, TRUE, !(header->Flags & DPS_NOPERMISSION),
                                         header->hPrinter, nullptr});
    UiLParam* session = sessionOf(info);
    if (!session) return kFailed;
    session->uiData->deviceSheet = TRUE;
    switch (info->Reason) {
    case PROPSHEETUI_REASON_GET_INFO_HEADER:
        return infoHeader(lParam, session, header->pszPrinterName);
    case PROPSHEETUI_REASON_DESTROY:
        return destroySheet(info, session);
    case PROPSHEETUI_REASON_SET_RESULT:
        return deviceResult(info, session, lParam);
    default:
        return kFailed;
    }
}

QOVA_API BOOL PrinterProperties(HWND hwnd, HANDLE printer) {
    DEVICEPROPERTYHEADER header{sizeof(DEVICEPROPERTYHEADER), 0, printer, nullptr};
    // Whoever may not write the printer's data may look at it only.
    DWORD one = 1;
    WCHAR probe[] = u"Permission";
    if (SetPrinterDataW(printer, probe, REG_DWORD, (LPBYTE)&one, sizeof one) != ERROR_SUCCESS)
        header.Flags |= DPS_NOPERMISSION;
    DWORD result = 1;
    if (CallCompstui(hwnd, DrvDevicePropertySheets, (LPARAM)&header, &result) < 0) return FALSE;
    // The sheet ran; it failed only when its settings could not be stored.
    return result != (DWORD)kResultFailed;
}

QOVA_API LONG DrvAdvancedDocumentProperties(HWND hwnd, HANDLE printer, LPWSTR deviceName,
                                            DEVMODEW* out, DEVMODEW* in) {
    if (!out) return kDevmodeBytes;
    return PsDocumentProperties(hwnd, printer, deviceName, out, in,
                                DM_COPY | DM_PROMPT | DM_ADVANCED) > 0
               ? 1
               : 0;
}
