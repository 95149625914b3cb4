// Default records.
#include "common/cdm_defaults.h"

#include "common/dtf_presets.h"
#include "common/textconv.h"

#include <cstring>

int cdm_SetDefaultDevmode(DddHandle* ddd, VrmDevmode* devmode, PrinterDataBlock* printerData,
                          const WCHAR* deviceName) {
    // TODO(seam): walk the field table for the defaults of every DDMID and
    // take the model's first document-type preset; until then the records
    // hold only their fixed numbers and the built-in document-type block.
    (void)ddd;
    if (!devmode || !printerData) return 0;
    std::memset(devmode, 0, sizeof *devmode);
    std::memset(printerData, 0, sizeof *printerData);
    if (deviceName) CopyStringW(devmode->dm.dmDeviceName, deviceName, 32);
    devmode->dm.dmSpecVersion = VRM_SPEC_VERSION;
    devmode->dm.dmDriverVersion = VRM_DRIVER_VERSION;
    devmode->dm.dmSize = VRM_PUBLIC_SIZE;
    devmode->dm.dmDriverExtra = VRM_EXTRA_SIZE;
    devmode->structVersion = VRM_STRUCT_VERSION;
    devmode->driverVersion = VRM_DRIVER_VERSION;
    SetDefaultDTF(devmode, nullptr);
    devmode->totalSize = VRM_DEVMODE_SIZE;
    SetDefaultDebugExtra(devmode);
    printerData->size = VRM_PRINTERDATA_SIZE;
    printerData->structVersion = VRM_STRUCT_VERSION;
    printerData->driverVersion = VRM_DRIVER_VERSION;
    return 1;
}
