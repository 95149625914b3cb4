// Installation and driver upgrade: the model's papers become spooler forms
// and the stored printer data is rewritten in the current version, which
// also names the spool-side module for the spooler again.
#include "entry/ui_internal.h"

#include "common/cddd.h"
#include "common/ddm_field.h"
#include "common/pd_printerdata.h"
#include "common/ttsb_subst.h"

#include "win/kernel32.h"
#include "win/winspool.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr WORD kCurrentVersion = 0x1001;

bool readWord(const PrinterDataBlock* block, DDMID id, WORD* out) {
    DWORD value = 0, width = 0;
    if (!ddm_ReadNumber(id, nullptr, block, &value, &width) || width != sizeof(WORD)) return false;
    *out = (WORD)value;
    return true;
}

HANDLE openForChange(LPWSTR printerName) {
    if (!printerName) return nullptr;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    return OpenPrinterW(printerName, &printer, &defaults) ? printer : nullptr;
}

} // namespace

BOOL UpgradeTrueTypeSubstTable(HANDLE printer, DddHandle* ddd) {
    WCHAR* table = ttsb_DefaultTrueTypeSubstTable(ddd);
    if (!table) return FALSE;
    BOOL ok = ttsb_SetTrueTypeSubstTable(printer, 0, table);
    ttsb_FreeTrueTypeSubstTable(table);
    return ok;
}

BOOL UpgradePrinterProperties(HANDLE printer, DddHandle* ddd) {
    if (!printer || !ddd) return FALSE;
    PrinterDataBlock block{};
    if (!pd_GetPrinterData(printer, &block, nullptr)) {
        if (!pd_GetPrinterData(printer, &block, ddd)) return FALSE;
        // Without a stored table every reader takes the model's own, so a
        // table that could not be stored loses nothing.
        UpgradeTrueTypeSubstTable(printer, ddd);
    }
    WORD version = 0, size = 0;
    if (!readWord(&block, DDMID_BLOCK_DRIVER_VERSION, &version) ||
        !readWord(&block, DDMID_BLOCK_SIZE, &size))
        return FALSE;
    if (version < kCurrentVersion) {
        // An older block keeps what it had; the fields it did not have start
        // at zero.
        PrinterDataBlock migrated{};
        std::memcpy(&migrated, &block, std::min<size_t>(size, sizeof migrated));
        WORD blockSize = sizeof(PrinterDataBlock);
        cdm_SetValue(DDMID_BLOCK_DRIVER_VERSION, nullptr, &migrated, sizeof(WORD), CDM_TYPE_WORD,
                     &kCurrentVersion);
        if (!cdm_SetValue(DDMID_BLOCK_SIZE, nullptr, &migrated, sizeof(WORD), CDM_TYPE_WORD,
                          &blockSize))
            return FALSE;
        block = migrated;
    }
    return pd_SetPrinterData(printer, &block) == 1;
}

QOVA_API BOOL DrvUpgradePrinter(DWORD level, BYTE* info) {
    HANDLE printer =
        level == 1 && info ? openForChange(((DRIVER_UPGRADE_INFO_1W*)info)->pPrinterName) : nullptr;
    if (!printer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    BOOL ok = FALSE;
    if (DddHandle* ddd = cddd_Open(printer)) {
        AddPrinterForms(printer, ddd);
        ok = UpgradePrinterProperties(printer, ddd);
        cddd_Close(ddd);
    }
    ClosePrinter(printer);
    return ok;
}

QOVA_API BOOL DrvPrinterEvent(LPWSTR printerName, INT event, DWORD flags, LPARAM lParam) {
    (void)flags;
    (void)lParam;
    if (event != PRINTER_EVENT_INITIALIZE) return TRUE;
    HANDLE printer = openForChange(printerName);
    if (!printer) return TRUE;
    if (DddHandle* ddd = cddd_Open(printer)) {
        UpgradePrinterProperties(printer, ddd);
        AddPrinterForms(printer, ddd);
        cddd_Close(ddd);
    }
    ClosePrinter(printer);
    return TRUE;
}
