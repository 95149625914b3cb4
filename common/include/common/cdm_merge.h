// Merging a DEVMODE into the driver's record, and the public check that
// repairs the public fields afterwards. Callers merge in the order defaults,
// printer data, the printer's default DEVMODE, the application's DEVMODE.
#pragma once

#include "common/cdm_value.h"
#include "common/devmode.h"

#include "win/devmode.h"

struct DddHandle;

// Flags of cdm_ModifyDevmode; callers pass 15 (bit 8 has no effect).
constexpr WORD CDM_MODIFY_PUBLIC = 1;  // the public fields the input's dmFields selects
constexpr WORD CDM_MODIFY_PRIVATE = 2; // the input's private part, when it is one of ours
constexpr WORD CDM_MODIFY_CHECK = 4;   // cdmPublicCheck afterwards

// Merges `input` (any DEVMODE: a 188-byte 3.51 record, a public 220-byte one,
// or ours; it must hold dmSize + dmDriverExtra bytes) into `current`, which
// must pass cdm_IsDevmode. The input's texts are read bounded to their fields
// and cut to fit. 1 on success, 0 on failure; after a failure the record is
// partly merged and must be discarded.
int cdm_ModifyDevmode(DddHandle* ddd, VrmDevmode* current, const DEVMODEW* input,
                      PrinterDataBlock* printerData, HANDLE printer, WORD flags);

// Repairs copies, resolution, default source, duplex, orientation, TrueType
// option and ICM method, the colour, the zoom percentage (against its range
// in the device data), and the paper against the forms database
// (searched by `fields`, a dmFields value), then keeps the private font and
// collate settings in step. FALSE when any step fails.
BOOL cdmPublicCheck(DddHandle* ddd, VrmDevmode* devmode, PrinterDataBlock* printerData,
                    HANDLE printer, const CdmValue* fields, WORD type);
