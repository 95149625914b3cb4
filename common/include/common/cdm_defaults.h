// Default records: the driver DEVMODE and the PrinterDataBlock as a printer
// model starts them.
#pragma once

#include "common/devmode.h"

struct DddHandle;

// Builds both default records for the model; 1 on success, 0 on failure
// (either output null, a default that could not be obtained or written).
int cdm_SetDefaultDevmode(DddHandle* ddd, VrmDevmode* devmode, PrinterDataBlock* printerData,
                          const WCHAR* deviceName);
