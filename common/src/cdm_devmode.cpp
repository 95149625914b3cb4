// The default DEVMODE and PrinterDataBlock, built over the field table, and
// the test that a DEVMODE is one of ours.
#include "common/cdm_defaults.h"

#include "cdm_preset_platform.h"

#include "common/cdm_fields.h"
#include "common/ddm_field.h"
#include "common/dtf_presets.h"

#include <cstring>

// Builds the default record pair by writing each table row's default in table order. It then loads
// the model's document-type preset or falls back to the built-in block. cdm_IsDevmode accepts a
// DEVMODE only when five header fields pass their checks. Both records are zeroed before any
// write.
int cdm_SetDefaultDevmode(DddHandle* ddd, VrmDevmode* devmode, PrinterDataBlock* printerData,
                          const WCHAR* deviceName, BOOL presets) {
    if (!devmode || !printerData) return 0;
    std::memset(devmode, 0, sizeof *devmode);
    std::memset(printerData, 0, sizeof *printerData);

    for (const CdmDmDataFuncRow& row : CdmDmDataFunc) {
        CdmValue value{};
        WORD type = 0, status = 0;
        DWORD size = 0;
        if (!cdmGetDefaultDataInfo(ddd, printerData, deviceName, &row, &value, &type, &size,
                                   &status)) {
            if (status == CDM_DEF_NONE) continue; // the field keeps 0
            return 0;
        }
        BOOL written = cdm_SetValue(row.id, devmode, printerData, size, type, &value);
        cdmGetDefaultDataFree(&row, &value, type);
        // The value is freed before this test, so a failed write still releases it. Any error
        // other than a missing default ends the build with 0.
        if (!written) return 0;
    }

    bool failed = false;
    // With presets off, or when no preset loads, the built-in block is used. A load that sets
    // `failed` returns 0 instead.
    if (!presets || !cmn_LoadDefaultPreset(ddd, devmode, &failed)) {
        if (failed) return 0;
        SetDefaultDTF(devmode, nullptr);
    }
    devmode->totalSize = VRM_DEVMODE_SIZE;
    SetDefaultDebugExtra(devmode);
    return 1;
}

// Returns 1 only if every listed check passes; the size check, for instance, takes either the
// public or the full size.
int cdm_IsDevmode(DddHandle* ddd, VrmDevmode* devmode, PrinterDataBlock* printerData) {
    if (!devmode) return 0;
    static const DDMID kChecked[] = {DDMID_SPEC_VERSION, DDMID_DRIVER_VERSION, DDMID_SIZE,
                                     DDMID_DRIVER_EXTRA, DDMID_PRIVATE_DRIVER_VERSION};
    for (DDMID id : kChecked)
        if (!cdmCheckData(ddd, id, devmode, printerData)) return 0;
    return 1;
}
