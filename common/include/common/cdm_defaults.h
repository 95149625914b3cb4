// Default records: the driver DEVMODE and the PrinterDataBlock as a printer
// model starts them, and the test that a DEVMODE is one of this driver's.
#pragma once

#include "common/devmode.h"

struct DddHandle;

// Builds both default records for the model: every row of the field table in
// its order (a field without a default keeps 0), the document-type block, the
// total size and the engine switches. `presets` says whether the block comes
// from the model's first document-type preset file when it has one; without,
// it always takes the built-in defaults (the renderer reads no preset files).
// 1 on success, 0 on failure (either output null, a default that could not be
// obtained or written); after a failure the records must not be used.
int cdm_SetDefaultDevmode(DddHandle* ddd, VrmDevmode* devmode, PrinterDataBlock* printerData,
                          const WCHAR* deviceName, BOOL presets = TRUE);

// 1 when dmSpecVersion, dmDriverVersion, dmSize, dmDriverExtra and the
// private driver version pass their checks, in that order; 0 at the first
// that fails or for null. The record must hold at least the 224 bytes those
// fields cover.
int cdm_IsDevmode(DddHandle* ddd, VrmDevmode* devmode, PrinterDataBlock* printerData);
