// Document properties without a user interface and DEVMODE conversion. The
// job DEVMODE is always the model's defaults with the printer's settings,
// the printer's default DEVMODE and then the caller's merged into it.
#include "entry/ui_internal.h"

#include "common/cddd.h"
#include "common/cdm_convert.h"
#include "common/cdm_defaults.h"
#include "common/cdm_merge.h"
#include "common/pd_printerdata.h"

#include "win/kernel32.h"
#include "win/user32.h"
#include "win/winspool.h"

#include <cstring>

namespace {

constexpr DWORD kDevmodeBytes = sizeof(VrmDevmode);

// Writes the printer's default DEVMODE into `out`, which holds a whole one.
bool writeDefaultDevmode(LPWSTR printerName, DEVMODEW* out) {
    HANDLE printer = nullptr;
    if (!printerName || !OpenPrinterW(printerName, &printer, nullptr)) return false;
    bool ok = false;
    if (DddHandle* ddd = cddd_Open(printer)) {
        VrmDevmode devmode{};
        PrinterDataBlock printerData{};
        ok = uiDefaultRecords(printer, ddd, &devmode, &printerData);
        if (ok) std::memcpy(out, &devmode, sizeof devmode);
        cddd_Close(ddd);
    }
    ClosePrinter(printer);
    return ok;
}

} // namespace

BOOL uiMergeJobDevmode(HANDLE printer, DddHandle* ddd, const PRINTER_INFO_2W* info,
                       const DEVMODEW* in, VrmDevmode* devmode, PrinterDataBlock* printerData) {
    BOOL ok = info &&
              cdm_SetDefaultDevmode(ddd, devmode, printerData,
                                    info->pDriverName ? info->pDriverName : u"") == 1 &&
              pd_GetPrinterData(printer, printerData, ddd) == 1;
    if (ok && info->pDevMode)
        ok = cdm_ModifyDevmode(ddd, devmode, info->pDevMode, printerData, printer, UI_MERGE_ALL);
    if (ok && in) ok = cdm_ModifyDevmode(ddd, devmode, in, printerData, printer, UI_MERGE_ALL);
    // A user without the right to add forms still gets his settings; the
    // forms come with the next session of someone who has it.
    if (ok) AddPrinterForms(printer, ddd);
    return ok;
}

BOOL uiBuildJobDevmode(HANDLE printer, const DEVMODEW* in, VrmDevmode* devmode,
                       PrinterDataBlock* printerData) {
    if (!printer || !devmode || !printerData) return FALSE;
    DddHandle* ddd = cddd_Open(printer);
    if (!ddd) return FALSE;
    auto* info = (PRINTER_INFO_2W*)MyGetPrinter(printer, 2);
    BOOL ok = uiMergeJobDevmode(printer, ddd, info, in, devmode, printerData);
    if (info) GlobalFree(info);
    cddd_Close(ddd);
    return ok;
}

LONG SimpleDocumentProperties(DOCUMENTPROPERTYHEADER* header) {
    if (!header) return -1;
    DWORD capacity = header->cbOut;
    header->cbOut = kDevmodeBytes;
    if (!header->fMode || !header->pdmOut) return kDevmodeBytes;
    VrmDevmode devmode{};
    PrinterDataBlock printerData{};
    if (!uiBuildJobDevmode(header->hPrinter, header->pdmIn, &devmode, &printerData)) return -1;
    if (header->fMode & (DM_UPDATE | DM_COPY)) {
        if (capacity < kDevmodeBytes) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return -1;
        }
        std::memcpy(header->pdmOut, &devmode, kDevmodeBytes);
    }
    if (!bCheckedReg) {
        if (CheckRegistryData(header->hPrinter, ghInstance, PD_CHECK_SPLNAME, 0))
            ValidateRegistryData(header->hPrinter, PD_CHECK_SPLNAME);
        bCheckedReg = TRUE;
    }
    return 1;
}

LONG PsDocumentProperties(HWND hwnd, HANDLE printer, LPWSTR deviceName, DEVMODEW* out, DEVMODEW* in,
                          DWORD mode) {
    // The caller's buffer holds the DEVMODE whose size the size query gave.
    DOCUMENTPROPERTYHEADER header{
        sizeof(DOCUMENTPROPERTYHEADER), 0, printer, deviceName, in, out, kDevmodeBytes, mode};
    if (!(mode & DM_PROMPT)) return SimpleDocumentProperties(&header);
    DWORD result = 0;
    LONG answer = CallCompstui(hwnd, DrvDocumentPropertySheets, (LPARAM)&header, &result);
    if (answer < 0) return answer;
    if (answer == CPSUI_CANCEL) return 0;
    // Confirmed: the sheet's result says whether the caller got the
    // DEVMODE, which fails only for want of room.
    if ((LONG)result < 0) SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return (LONG)result;
}

QOVA_API LONG DrvDocumentProperties(HWND hwnd, HANDLE printer, LPWSTR deviceName, DEVMODEW* out,
                                    DEVMODEW* in, DWORD mode) {
    if (!mode || !out) return kDevmodeBytes;
    LONG r = PsDocumentProperties(hwnd, printer, deviceName, out, in, mode);
    return r > 0 ? IDOK : r == 0 ? IDCANCEL : r;
}

QOVA_API BOOL DrvConvertDevMode(LPWSTR printerName, DEVMODEW* in, DEVMODEW* out, LONG* size,
                                DWORD mode) {
    // This driver writes no 3.51 records: such a request gets its default.
    if (mode == CDM_CONVERT351) mode = CDM_DRIVER_DEFAULT;
    const CdmDriverVersionInfo info{0x1001, 1852, 0, 0};
    int r = CommonDrvConvertDevmode(printerName, in, out, size, mode, &info);
    if (r == 2 && mode == CDM_DRIVER_DEFAULT) {
        // The conversion checked that the output holds the whole record.
        r = out && *size >= (LONG)kDevmodeBytes && writeDefaultDevmode(printerName, out) ? 1 : 0;
        if (!r) SetLastError(ERROR_INVALID_PARAMETER);
    }
    return r == 1;
}
