// The handle layer in kernel mode: the graphics engine names the data file
// of the device.
#include "common/cddd.h"

#include "../cddd_open.h"

DddHandle* cddd_Open(HDEV device, WORD* error) {
    // The engine's string belongs to the device and outlives the open.
    LPWSTR path = device ? EngGetPrinterDataFileName(device) : nullptr;
    if (!path) {
        if (error) *error = CDDD_ERR_FAILED;
        return nullptr;
    }
    return cdddOpenPath(path, error);
}
