// The model's default records for a printer, as every entry point without a
// session starts them.
#include "entry/ui_internal.h"

#include "common/cddd.h"
#include "common/cdm_defaults.h"

#include "win/kernel32.h"
#include "win/spooltypes.h"

BOOL uiDefaultRecords(HANDLE printer, DddHandle* ddd, VrmDevmode* devmode,
                      PrinterDataBlock* printerData) {
    if (!printer || !ddd || !devmode || !printerData) return FALSE;
    auto* driver = (DRIVER_INFO_2W*)MyGetPrinterDriver(printer, 2);
    if (!driver) return FALSE;
    BOOL ok =
        cdm_SetDefaultDevmode(ddd, devmode, printerData, driver->pName ? driver->pName : u"") == 1;
    GlobalFree(driver);
    return ok;
}
